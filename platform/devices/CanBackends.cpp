// The registry of CAN backend schemes and the built-in "sim" stand-in.
#include <cstdio>
#include <map>
#include <mutex>
#include "platform/devices/DeviceInternal.h"

namespace {
// Until the simulator registers itself: a bus that takes every frame and sends none.
class NullCanBackend : public CanBackend {
public:
    bool Receive(CanFrameRecord&) override { return false; }
    bool Send(const CanFrameRecord&) override { return true; }
};

struct CanBackendRegistry {
    std::mutex lock;
    std::map<std::string, CanBackendFactory> factories{
        {"sim", OpenNullCanBackend},
        {"unix", OpenUnixCanBackend},
        {"tcp", OpenTcpCanBackend},
        {"socketcan", OpenSocketCanBackend},
    };
};

CanBackendRegistry& Registry()
{
    static CanBackendRegistry* registry = new CanBackendRegistry;  // outlives the worker threads
    return *registry;
}
}  // namespace

std::unique_ptr<CanBackend> OpenNullCanBackend(const std::string&, std::string*)
{
    return std::make_unique<NullCanBackend>();
}

void RegisterCanBackend(const std::string& scheme, CanBackendFactory factory)
{
    CanBackendRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.factories[scheme] = std::move(factory);
}

std::unique_ptr<CanBackend> OpenCanBackend(const std::string& spec, std::string* error)
{
    std::string scheme;
    std::string argument;
    SplitBackendSpec(spec, scheme, argument);
    CanBackendFactory factory;
    {
        CanBackendRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.factories.find(scheme);
        if (it != registry.factories.end())
            factory = it->second;
    }
    if (!factory) {
        if (error)
            *error = "unknown CAN backend \"" + PrintableForLog(spec) + "\"";
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<CanBackend> backend = factory(argument, &reason);
    if (!backend && error)
        *error = "CAN backend " + PrintableForLog(spec) + ": " + (reason.empty() ? "cannot be opened" : reason);
    return backend;
}

std::string CanLogInterfaceName(const std::string& spec)
{
    std::string scheme;
    std::string argument;
    SplitBackendSpec(spec, scheme, argument);
    if (scheme == "socketcan" && !argument.empty())
        return argument;
    return "can0";
}
