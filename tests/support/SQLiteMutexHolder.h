#pragma once
// Tests of the Fault.db readers and writers: SQLiteMutex held by another thread, and whether
// anybody kept it.
#include <atomic>
#include <chrono>
#include <thread>

#include "operation/SQLiteMutex.h"
#include "platform/Kernel.h"

namespace testsupport {

// Holds SQLiteMutex on a thread of its own until released (at the latest when the object goes).
class MutexHolder {
public:
    MutexHolder()
    {
        m_thread = std::thread([this] {
            if (WaitForSingleObject(SQLiteMutex, 5000) != WAIT_OBJECT_0)
                return;
            m_held = true;
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ReleaseMutex(SQLiteMutex);
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_held && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~MutexHolder() { Release(); }
    MutexHolder(const MutexHolder&) = delete;
    MutexHolder& operator=(const MutexHolder&) = delete;

    void Release()
    {
        if (!m_thread.joinable())
            return;
        m_release = true;
        m_thread.join();
    }
    bool Held() const { return m_held; }

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// Whether another thread can take the mutex (nobody kept it).
inline bool MutexIsFree()
{
    bool taken = false;
    std::thread other([&] {
        if (WaitForSingleObject(SQLiteMutex, 1000) == WAIT_OBJECT_0) {
            taken = true;
            ReleaseMutex(SQLiteMutex);
        }
    });
    other.join();
    return taken;
}

}  // namespace testsupport
