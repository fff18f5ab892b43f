// "KEY1:": the key device. Each read returns the 4-byte key state (idle 0x000000FF) and waits
// at most about 100 ms for a change.
#include <cstdio>
#include <mutex>
#include "platform/devices/DeviceInternal.h"

namespace {
// Serves reads of the key device and holds the backend spec it is opened with. ConfigureKeyDevice
// stores the spec in a table shared by the process; OpenKeyStreamDevice copies it, opens that
// backend and gives it to a new KeyHandleObject. A changed spec therefore reaches only devices
// opened later.
constexpr DWORD kKeyStateSize = 4;

class KeyHandleObject : public StreamHandleObject {
public:
    KeyHandleObject(std::unique_ptr<KeyBackend> backend, DWORD access)
        : StreamHandleObject(access), m_backend(std::move(backend))
    {
    }

    BOOL Read(void* buffer, DWORD count, DWORD* read) override
    {
        if (!Admit(GENERIC_READ, buffer, count, kKeyStateSize, read))
            return FALSE;
        uint32_t state = 0;
        {
            // One read at a time uses the backend, so a second thread on this handle waits for the
            // first.
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_backend->ReadState(state))
                return Fail(ERROR_READ_FAULT);
        }
        // Lowest byte first: the idle state 0x000000FF becomes FF 00 00 00.
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (DWORD i = 0; i < kKeyStateSize; ++i)
            bytes[i] = static_cast<uint8_t>(state >> (8 * i));
        if (read)
            *read = kKeyStateSize;
        return TRUE;
    }

private:
    std::mutex m_lock;
    std::unique_ptr<KeyBackend> m_backend;
};

struct KeyDeviceTable {
    std::mutex lock;
    std::string spec = "bench";
};

KeyDeviceTable& Table()
{
    static KeyDeviceTable* table = new KeyDeviceTable;  // outlives the worker threads at exit
    return *table;
}
}  // namespace

void ConfigureKeyDevice(const std::string& spec)
{
    KeyDeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.spec = spec;
}

std::shared_ptr<KernelObject> OpenKeyStreamDevice(DWORD access)
{
    std::string spec;
    {
        // The lock covers just the copy, so a slow open does not hold up ConfigureKeyDevice.
        KeyDeviceTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        spec = table.spec;
    }
    std::string error;
    std::unique_ptr<KeyBackend> backend = OpenKeyBackend(spec, &error);
    if (!backend) {
        std::fprintf(stderr, "KEY1: %s\n", error.c_str());
        // Set after the output, which could itself change the last error.
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    return std::make_shared<KeyHandleObject>(std::move(backend), access);
}
