// The registry of key backend schemes, the key state the bench holds ("bench") and "none".
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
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

struct KeyBackendRegistry {
    std::mutex lock;
    std::map<std::string, KeyBackendFactory> factories{
        {"bench", OpenBenchKeyBackend},
        {"evdev", OpenEvdevKeyBackend},
        {"none", OpenNoKeyBackend},
    };
};

KeyBackendRegistry& Registry()
{
    static KeyBackendRegistry* registry = new KeyBackendRegistry;  // outlives the worker threads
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
    KeyBackendRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.factories[scheme] = std::move(factory);
}

std::unique_ptr<KeyBackend> OpenKeyBackend(const std::string& spec, std::string* error)
{
    std::string scheme;
    std::string argument;
    SplitBackendSpec(spec, scheme, argument);
    KeyBackendFactory factory;
    {
        KeyBackendRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.factories.find(scheme);
        if (it != registry.factories.end())
            factory = it->second;
    }
    if (!factory) {
        if (error)
            *error = "unknown key backend \"" + PrintableForLog(spec) + "\"";
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<KeyBackend> backend = factory(argument, &reason);
    if (!backend && error)
        *error = "key backend " + PrintableForLog(spec) + ": " + (reason.empty() ? "cannot be opened" : reason);
    return backend;
}
