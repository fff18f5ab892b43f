// The IP helper queries, answered from the host (read only) or from what a test set.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <vector>
#include "platform/Kernel.h"
#include "platform/net/NetInternal.h"

namespace {
// The lock is held just long enough to copy the answers in or out; queries then work on their own
// copy, so a test can change the answers while a query runs.
struct TestAnswers {
    std::mutex lock;
    NetworkTestAnswers answers;
};

TestAnswers& Answers()
{
    static TestAnswers* answers = new TestAnswers;  // read by worker threads until the end
    return *answers;
}

// Counts every call of GetAdaptersInfo, those refused and those that only ask for the size
// included.
std::atomic<unsigned> g_adapterQueries{0};

// The defaults matter for adapters set by a test: those fill in name, index, address, up and ip,
// so they count as Ethernet and have no mask.
struct AdapterFacts {
    std::string name;
    unsigned index = 0;
    BYTE address[6] = {};
    bool up = true;
    bool ethernet = true;
    std::string ip;    // "" none
    std::string mask;
};

// The interfaces with a six-byte hardware address, the loopback left out, in index order.
std::vector<AdapterFacts> HostAdapters()
{
    std::vector<AdapterFacts> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;
    // getifaddrs lists an interface once for each of its addresses. This pass takes the link-layer
    // entries, which carry the hardware address; the next one adds the IPv4 address to the
    // adapters found here.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        sockaddr_ll link{};
        std::memcpy(&link, a->ifa_addr, sizeof link);
        if (link.sll_halen != 6)
            continue;
        AdapterFacts facts;
        facts.name = a->ifa_name;
        facts.index = static_cast<unsigned>(link.sll_ifindex);
        std::memcpy(facts.address, link.sll_addr, 6);
        facts.up = (a->ifa_flags & IFF_UP) != 0;
        facts.ethernet = link.sll_hatype == ARPHRD_ETHER;
        adapters.push_back(facts);
    }
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        for (AdapterFacts& facts : adapters) {
            // Only the first IPv4 address of an interface is kept; further ones find ip already
            // filled.
            if (facts.name != a->ifa_name || !facts.ip.empty())
                continue;
            char text[INET_ADDRSTRLEN] = {};
            sockaddr_in in{};
            std::memcpy(&in, a->ifa_addr, sizeof in);
            inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            facts.ip = text;
            if (a->ifa_netmask) {
                std::memcpy(&in, a->ifa_netmask, sizeof in);
                inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
                facts.mask = text;
            }
        }
    }
    freeifaddrs(list);
    std::sort(adapters.begin(), adapters.end(),
              [](const AdapterFacts& a, const AdapterFacts& b) { return a.index < b.index; });
    return adapters;
}

// The adapter the panel's Ethernet stands for goes first; the others keep their order.
void PutPrimaryFirst(std::vector<AdapterFacts>& adapters)
{
    // InterfaceState's loopback stays false, because HostAdapters has already left the loopback
    // out.
    std::vector<InterfaceState> states;
    for (const AdapterFacts& a : adapters) {
        InterfaceState state;
        state.index = a.index;
        state.up = a.up;
        state.ethernet = a.ethernet;
        std::memcpy(state.address, a.address, 6);
        states.push_back(state);
    }
    const int primary = PrimaryInterface(states);
    // Moves one element and shifts those before it: with primary 2, A B C D becomes C A B D. For 0
    // the order is right already, and -1 means that there is no candidate.
    if (primary > 0)
        std::rotate(adapters.begin(), adapters.begin() + primary, adapters.begin() + primary + 1);
}

// Cuts a text that is too long and still ends it with a zero, so a fixed-size field is never
// overrun.
void CopyText(char* target, size_t size, const std::string& text)
{
    std::snprintf(target, size, "%s", text.c_str());
}

// The interface has a carrier (a link that is up and plugged in).
bool HasCarrier(const std::string& name)
{
    std::ifstream carrier("/sys/class/net/" + name + "/carrier");
    int value = 0;
    if (carrier >> value)
        return value == 1;
    // Without sysfs, the flags tell.
    const unsigned index = if_nametoindex(name.c_str());
    return index != 0;
}

// An address of an interface that is up, or 127.0.0.0/8 while the loopback is up.
bool IsLocalAddress(in_addr_t destination)
{
    const bool loopbackNet = (ntohl(destination) >> 24) == 127;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool local = false;
    for (ifaddrs* a = list; a && !local; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP))
            continue;
        sockaddr_in in{};
        std::memcpy(&in, a->ifa_addr, sizeof in);
        local = in.sin_addr.s_addr == destination || (loopbackNet && (a->ifa_flags & IFF_LOOPBACK));
    }
    freeifaddrs(list);
    return local;
}

// The longest-prefix route of the host's main IPv4 table (/proc/net/route holds the fields in
// the host's byte order of the network-order values).
bool HostRoute(in_addr_t destination, MIB_IPFORWARDROW* route)
{
    // Asked first because the host keeps routes to its own addresses in a separate table, which
    // /proc/net/route does not show.
    if (IsLocalAddress(destination)) {
        route->dwForwardDest = destination;
        route->dwForwardMask = 0xFFFFFFFFu;
        route->dwForwardNextHop = destination;
        route->dwForwardIfIndex = if_nametoindex("lo");
        route->dwForwardType = MIB_IPROUTE_TYPE_DIRECT;
        return true;
    }
    std::ifstream table("/proc/net/route");
    std::string line;
    std::getline(table, line);  // the header
    bool found = false;
    uint32_t bestMask = 0;
    while (std::getline(table, line)) {
        char name[IF_NAMESIZE + 1] = {};
        // The first eight columns of the table: addresses, flags and mask are hexadecimal, the
        // three counters between them decimal. A line that does not give all eight is passed over.
        unsigned dest = 0, gateway = 0, flags = 0, refs = 0, use = 0, metric = 0, mask = 0;
        if (std::sscanf(line.c_str(), "%16s %x %x %x %u %u %u %x", name, &dest, &gateway, &flags, &refs, &use,
                        &metric, &mask) != 8)
            continue;
        const unsigned kRouteUp = 0x1, kRouteGateway = 0x2;
        // Both sides are in the same byte order, so the masks apply without conversion. The
        // default route has destination 0 and mask 0 and matches everything.
        if (!(flags & kRouteUp) || (destination & mask) != dest)
            continue;
        // In host order a longer prefix is the larger number: /24 is 0xFFFFFF00 and /16 is
        // 0xFFFF0000. Of two equal prefixes the first listed stays. The found flag is what lets a
        // default route, with prefix 0, be taken at all.
        const uint32_t prefix = ntohl(mask);
        if (found && prefix <= bestMask)
            continue;
        // Tested before the route is recorded, so that a long prefix on an unplugged interface
        // does not hide a shorter one that works.
        if (!HasCarrier(name))
            continue;
        found = true;
        bestMask = prefix;
        route->dwForwardDest = dest;
        route->dwForwardMask = mask;
        // A route without a gateway reaches its destination directly, so the next hop is the
        // destination itself.
        route->dwForwardNextHop = (flags & kRouteGateway) ? gateway : destination;
        route->dwForwardIfIndex = if_nametoindex(name);
        route->dwForwardType = (flags & kRouteGateway) ? MIB_IPROUTE_TYPE_INDIRECT : MIB_IPROUTE_TYPE_DIRECT;
        route->dwForwardMetric1 = metric;
    }
    return found;
}
}  // namespace

// One pass keeps two candidates, each with the lowest index so far, so the list need not be
// sorted. With index 2 down and index 4 up on Ethernet with a non-zero address, the position of
// index 4 is returned; were both down, that of index 2.
int PrimaryInterface(const std::vector<InterfaceState>& interfaces)
{
    int usable = -1, fallback = -1;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        const InterfaceState& s = interfaces[i];
        if (s.loopback)
            continue;
        if (fallback < 0 || s.index < interfaces[static_cast<size_t>(fallback)].index)
            fallback = static_cast<int>(i);
        const bool nonZero = std::any_of(s.address, s.address + 6, [](BYTE b) { return b != 0; });
        if (s.up && s.ethernet && nonZero &&
            (usable < 0 || s.index < interfaces[static_cast<size_t>(usable)].index))
            usable = static_cast<int>(i);
    }
    return usable >= 0 ? usable : fallback;
}

NetworkTestAnswers CurrentNetworkTestAnswers()
{
    TestAnswers& state = Answers();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.answers;
}

void SetNetworkTestAnswers(const NetworkTestAnswers& answers)
{
    {
        TestAnswers& state = Answers();
        std::lock_guard<std::mutex> guard(state.lock);
        state.answers = answers;
    }
    // Called after the answers' lock is released. SaveHive takes the registry's lock first and the
    // answers' lock inside it; holding them here in the opposite order could deadlock.
    ResetRegistryWriteCount();
}

void ResetNetworkTestAnswers() { SetNetworkTestAnswers(NetworkTestAnswers{}); }

unsigned AdapterInfoQueryCount() { return g_adapterQueries.load(); }

DWORD GetNumberOfInterfaces(DWORD* count)
{
    if (!count)
        return ERROR_INVALID_PARAMETER;
    const NetworkTestAnswers answers = CurrentNetworkTestAnswers();
    // A count set by a test replaces the host's. Zero is still written to count, but comes with an
    // error.
    if (answers.interfaceCount) {
        *count = *answers.interfaceCount;
        return *count == 0 ? ERROR_NOT_SUPPORTED : NO_ERROR;
    }
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return ERROR_NOT_SUPPORTED;
    DWORD n = 0;
    // The array ends with an entry whose index is 0. The loopback is counted here, though
    // GetAdaptersInfo leaves it out.
    for (struct if_nameindex* i = names; i->if_index != 0; ++i)
        ++n;
    if_freenameindex(names);
    *count = n;
    return NO_ERROR;
}

// Meant to be called twice: with a null buffer it stores the bytes needed in size and gives
// ERROR_BUFFER_OVERFLOW, and with a buffer of that size it fills in the records. The adapters are
// gathered anew each time, so the need can grow between the calls.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* adapters, ULONG* size)
{
    g_adapterQueries.fetch_add(1);
    if (!size)
        return ERROR_INVALID_PARAMETER;
    const NetworkTestAnswers answers = CurrentNetworkTestAnswers();
    std::vector<AdapterFacts> facts;
    if (answers.adapters) {
        // Test adapters are numbered from 2: the first is eth0 with index 2, the next eth1 with
        // index 3.
        unsigned index = 2;
        for (const NetworkTestAnswers::Adapter& a : *answers.adapters) {
            AdapterFacts f;
            f.name = "eth" + std::to_string(index - 2);
            f.index = index++;
            std::memcpy(f.address, a.address, 6);
            f.up = a.up;
            f.ip = a.ip;
            facts.push_back(f);
        }
    } else {
        facts = HostAdapters();
    }
    if (facts.empty())
        return ERROR_NO_DATA;
    PutPrimaryFirst(facts);
    const ULONG needed = static_cast<ULONG>(facts.size() * sizeof(IP_ADAPTER_INFO));
    if (!adapters || *size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < facts.size(); ++i) {
        IP_ADAPTER_INFO& info = adapters[i];
        std::memset(&info, 0, sizeof info);
        // The links point into the caller's own buffer, so a copy of the records elsewhere would
        // still link to the first buffer.
        info.Next = i + 1 < facts.size() ? &adapters[i + 1] : nullptr;
        info.ComboIndex = facts[i].index;
        CopyText(info.AdapterName, sizeof info.AdapterName, facts[i].name);
        CopyText(info.Description, sizeof info.Description, facts[i].name);
        info.AddressLength = 6;
        std::memcpy(info.Address, facts[i].address, 6);
        info.Index = facts[i].index;
        // The same for each record, also for an adapter whose hardware type is not Ethernet.
        info.Type = MIB_IF_TYPE_ETHERNET;
        CopyText(info.IpAddressList.IpAddress.String, sizeof info.IpAddressList.IpAddress.String,
                 facts[i].ip.empty() ? "0.0.0.0" : facts[i].ip);
        CopyText(info.IpAddressList.IpMask.String, sizeof info.IpAddressList.IpMask.String,
                 facts[i].mask.empty() ? "0.0.0.0" : facts[i].mask);
        CopyText(info.GatewayList.IpAddress.String, sizeof info.GatewayList.IpAddress.String, "0.0.0.0");
        CopyText(info.GatewayList.IpMask.String, sizeof info.GatewayList.IpMask.String, "0.0.0.0");
        info.CurrentIpAddress = facts[i].ip.empty() ? nullptr : &info.IpAddressList;
    }
    return NO_ERROR;
}

// Addresses are in network byte order. The unnamed second parameter has no influence on the
// result.
DWORD GetBestRoute(DWORD destination, DWORD, MIB_IPFORWARDROW* route)
{
    if (!route)
        return ERROR_INVALID_PARAMETER;
    std::memset(route, 0, sizeof *route);
    const NetworkTestAnswers answers = CurrentNetworkTestAnswers();
    // Three cases: not set asks the host, 0 plays a destination without a route, and another value
    // becomes the type of a route to just this host. Its interface index and metric stay 0 from
    // the clearing above.
    if (answers.routeType) {
        if (*answers.routeType == 0)
            return ERROR_NOT_FOUND;
        route->dwForwardDest = destination;
        route->dwForwardMask = 0xFFFFFFFFu;
        route->dwForwardNextHop = destination;
        route->dwForwardType = *answers.routeType;
        return NO_ERROR;
    }
    return HostRoute(destination, route) ? NO_ERROR : ERROR_NOT_FOUND;
}
