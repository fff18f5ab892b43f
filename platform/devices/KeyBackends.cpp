// The registry of key backend schemes, the key state the bench holds ("bench") and "none".
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include "platform/devices/DeviceInternal.h"

namespace {
// Every change of the shared key state reaches every open "bench" reader in order, so that a
// press and its release between two reads are both seen, as the panel's key driver delivers them.
constexpr size_t kMaxQueuedChanges = 64;
constexpr auto kReadWait = std::chrono::milliseconds(100);

class BenchKeyBackend;

struct SharedKeys {
    std::mutex lock;
    std::condition_variable changed;
    uint32_t state = KEY_STATE_IDLE;
    std::set<BenchKeyBackend*> readers;
};

SharedKeys& Shared()
{
    static SharedKeys* shared = new SharedKeys;  // outlives the worker threads at exit
    return *shared;
}

class BenchKeyBackend : public KeyBackend {
public:
    BenchKeyBackend()
    {
        SharedKeys& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.readers.insert(this);
    }
    ~BenchKeyBackend() override
    {
        SharedKeys& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.readers.erase(this);
    }
    BenchKeyBackend(const BenchKeyBackend&) = delete;
    BenchKeyBackend& operator=(const BenchKeyBackend&) = delete;

    // With the shared lock held.
    void Queue(uint32_t state)
    {
        if (m_pending.size() == kMaxQueuedChanges)
            m_pending.pop_front();
        m_pending.push_back(state);
    }

    bool ReadState(uint32_t& state) override
    {
        SharedKeys& shared = Shared();
        std::unique_lock<std::mutex> lock(shared.lock);
        shared.changed.wait_for(lock, kReadWait, [this] { return !m_pending.empty(); });
        if (m_pending.empty()) {
            state = shared.state;
        } else {
            state = m_pending.front();
            m_pending.pop_front();
        }
        return true;
    }

private:
    std::deque<uint32_t> m_pending;
};

std::unique_ptr<KeyBackend> OpenNoKeyBackend(const std::string&, std::string* error)
{
    if (error)
        *error = "no key device (--keys none)";
    return nullptr;
}

NamedRegistry<KeyBackendFactory>& Registry()
{
    // Outlives the worker threads.
    static auto* registry = new NamedRegistry<KeyBackendFactory>({
        {"bench", OpenBenchKeyBackend},
        {"evdev", OpenEvdevKeyBackend},
        {"none", OpenNoKeyBackend},
    });
    return *registry;
}
}  // namespace

std::unique_ptr<KeyBackend> OpenBenchKeyBackend(const std::string&, std::string*)
{
    return std::make_unique<BenchKeyBackend>();
}

void SetSharedKeyState(uint32_t state)
{
    SharedKeys& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    if (state == shared.state)
        return;
    shared.state = state;
    for (BenchKeyBackend* reader : shared.readers)
        reader->Queue(state);
    shared.changed.notify_all();
}

uint32_t GetSharedKeyState()
{
    SharedKeys& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.state;
}

void RegisterKeyBackend(const std::string& scheme, KeyBackendFactory factory)
{
    Registry().Set(scheme, std::move(factory));
}

std::unique_ptr<KeyBackend> OpenKeyBackend(const std::string& spec, std::string* error)
{
    return OpenRegisteredBackend(Registry(), "key", spec, error);
}
