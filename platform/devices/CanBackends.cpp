// The registry of CAN backend schemes and the built-in "sim" stand-in.
#include "platform/devices/DeviceInternal.h"

namespace {
// Until the simulator registers itself: a bus that takes every frame and sends none.
class NullCanBackend : public CanBackend {
public:
    bool Receive(CanFrameRecord&) override { return false; }
    bool Send(const CanFrameRecord&) override { return true; }
};

NamedRegistry<CanBackendFactory>& Registry()
{
    // Outlives the worker threads.
    static auto* registry = new NamedRegistry<CanBackendFactory>({
        {"sim", OpenNullCanBackend},
        {"unix", OpenUnixCanBackend},
        {"tcp", OpenTcpCanBackend},
        {"socketcan", OpenSocketCanBackend},
    });
    return *registry;
}
}  // namespace

std::unique_ptr<CanBackend> OpenNullCanBackend(const std::string&, std::string*)
{
    return std::make_unique<NullCanBackend>();
}

void RegisterCanBackend(const std::string& scheme, CanBackendFactory factory)
{
    Registry().Set(scheme, std::move(factory));
}

std::unique_ptr<CanBackend> OpenCanBackend(const std::string& spec, std::string* error)
{
    return OpenRegisteredBackend(Registry(), "CAN", spec, error);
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
