#pragma once
// The panel's network calls: the IP helper queries (interface count, adapter information, best
// route, address-change notice), the registry, and the NDIS driver's rebind request.
//
// Everything here only reads the host's network: the registry is the file .registry in the
// device root, a rebind is a line in .ndis there (and an address-change notice), and the queries
// read if_nameindex, getifaddrs and the routing table. Nothing of the host is ever changed.
#include <optional>
#include <string>
#include <vector>
#include "platform/WinTypes.h"

// ---- results of the IP helper calls
#define NO_ERROR 0u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_NO_DATA 232u
#define ERROR_NOT_FOUND 1168u
#define ERROR_IO_PENDING 997u
#define ERROR_GEN_FAILURE 31u
#define ERROR_MORE_DATA 234u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_BAD_NETPATH 53u

// ---- number of interfaces (the loopback included)
DWORD GetNumberOfInterfaces(DWORD* count);

// ---- adapter information
#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_ETHERNET 6u

struct IP_ADDRESS_STRING {
    char String[16];  // dotted IPv4 text
};
struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_ADDRESS_STRING IpMask;
    DWORD Context;
};
struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
};
// The network adapters with a six-byte hardware address, the loopback left out, in index order
// but for the one that stands for the panel's Ethernet adapter, which comes first: the first
// that is up with a non-zero Ethernet address (when none is, the first). With a buffer
// smaller than *size needs (or none), ERROR_BUFFER_OVERFLOW and *size set to what it needs;
// ERROR_NO_DATA when there is no adapter.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* adapters, ULONG* size);

// ---- best route
#define MIB_IPROUTE_TYPE_OTHER 1u
#define MIB_IPROUTE_TYPE_INVALID 2u
#define MIB_IPROUTE_TYPE_DIRECT 3u
#define MIB_IPROUTE_TYPE_INDIRECT 4u
struct MIB_IPFORWARDROW {
    DWORD dwForwardDest;     // network byte order, as inet_addr gives it
    DWORD dwForwardMask;
    DWORD dwForwardPolicy;
    DWORD dwForwardNextHop;
    DWORD dwForwardIfIndex;
    DWORD dwForwardType;     // 3 direct or local, 4 through a gateway
    DWORD dwForwardProto;
    DWORD dwForwardAge;
    DWORD dwForwardNextHopAS;
    DWORD dwForwardMetric1;
};
// The route the host would take to destination (network byte order): local addresses and
// 127.0.0.0/8 are direct; an interface without carrier gives no route (ERROR_NOT_FOUND).
DWORD GetBestRoute(DWORD destination, DWORD source, MIB_IPFORWARDROW* route);

// ---- address-change notice: the event is set once at the next change of the host's
// addresses or links, or at the next rebind of the stand-in driver; then it must be registered
// again. Returns ERROR_IO_PENDING with an overlapped event, as the panel does.
struct OVERLAPPED {
    HANDLE hEvent;
};
DWORD NotifyAddrChange(HANDLE* handle, OVERLAPPED* overlapped);

// ---- registry (HKEY_LOCAL_MACHINE only, REG_SZ and REG_DWORD values)
struct HKEY__;
typedef HKEY__* HKEY;
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_DWORD 4u
#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u
#define KEY_ALL_ACCESS 0xF003Fu
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
// Opens the key, creating it (and writing the file) when it is not there.
LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options, DWORD access,
                    void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD options, DWORD access, HKEY* result);
// REG_SZ: size in bytes, the terminating zero included; REG_DWORD: 4 bytes. Each write rewrites
// the file through a temporary file and a rename.
LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// With data null only the type and size are given; ERROR_MORE_DATA when size is too small.
LONG RegQueryValueEx(HKEY key, LPCTSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

// ---- the NDIS driver "NDS0:" (opened with CreateFile)
#define IOCTL_NDIS_REBIND_ADAPTER 0x17002Eu
// The rebind request takes the adapter name as wide text ended by two zero characters.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     void* overlapped);

// ---- for tests: the answers the host would give, replaced until reset (nullopt: the host's)
struct NetworkTestAnswers {
    std::optional<DWORD> interfaceCount;   // GetNumberOfInterfaces; 0 makes the call fail
    std::optional<DWORD> routeType;        // GetBestRoute: 3 or 4, or 0 for no route
    // GetAdaptersInfo: these hardware addresses (six bytes each) with their IPv4 address text
    // ("" none); an empty list is a device without adapters.
    struct Adapter {
        BYTE address[6];
        std::string ip;
        bool up = true;
    };
    std::optional<std::vector<Adapter>> adapters;
    bool ndisPresent = true;               // "NDS0:" can be opened
    int registryWritesLeft = -1;           // file writes that succeed before the rest fail; -1 all
    bool socketLayer = true;               // AfxSocketInit succeeds
};
void SetNetworkTestAnswers(const NetworkTestAnswers& answers);
void ResetNetworkTestAnswers();
// How often GetAdaptersInfo has been called in this process.
unsigned AdapterInfoQueryCount();
// How often the address-change notice has been raised in this process.
unsigned AddressChangeCount();
