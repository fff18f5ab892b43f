// The Ethernet settings library. Each setter: open "NDS0:", open the adapter's key, write its
// values in order, close the key, ask the driver to rebind the adapter, close the driver.
#include "emac/KavoEmacSetting.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>
#include "emac/EmacAddresses.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Net.h"

namespace {
const wchar_t kAdapterKey[] = L"Comm\\EMACB1\\Parms\\TcpIp";
// The adapter name as the rebind request takes it: wide text ended by two zero characters.
const wchar_t kAdapterName[] = L"EMACB1\0";
const DWORD kVersion = 0x100;

struct RegistryValue {
    const wchar_t* name;
    DWORD type;
    const wchar_t* text;  // REG_SZ
    DWORD number;         // REG_DWORD
};

LONG WriteValue(HKEY key, const RegistryValue& value)
{
    if (value.type == REG_DWORD)
        return RegSetValueEx(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                             sizeof value.number);
    const wchar_t* text = value.text ? value.text : L"";
    // The byte length counts the terminating zero character.
    const DWORD size = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueEx(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

// The six steps every setter takes; 1 when the values were written and the rebind succeeded.
int ApplyAdapterValues(const std::vector<RegistryValue>& values)
{
    HANDLE ndis = CreateFile(L"NDS0:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (ndis == INVALID_HANDLE_VALUE)
        return 0;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kAdapterKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                       &disposition) != static_cast<LONG>(ERROR_SUCCESS)) {
        CloseHandle(ndis);
        return 0;
    }
    bool written = true;
    for (const RegistryValue& value : values) {
        if (WriteValue(key, value) != static_cast<LONG>(ERROR_SUCCESS)) {
            written = false;  // the rest of this call's values stay unwritten
            break;
        }
    }
    RegCloseKey(key);
    // An adapter rebound on half its values would come up on a mix of old and new settings,
    // and the caller must learn that they were not stored.
    if (!written) {
        CloseHandle(ndis);
        return 0;
    }
    DWORD returned = 0;
    const BOOL rebound = DeviceIoControl(ndis, IOCTL_NDIS_REBIND_ADAPTER, const_cast<wchar_t*>(kAdapterName),
                                         sizeof kAdapterName, nullptr, 0, &returned, nullptr);
    CloseHandle(ndis);
    return rebound ? 1 : 0;
}
// Adapter records enough for size bytes.
size_t AdapterSlots(ULONG size) { return (size + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO); }
}  // namespace

extern "C" {

char* KavoCurrentIPRead()
{
    static std::mutex lock;
    static char address[16];
    std::lock_guard<std::mutex> guard(lock);
    address[0] = '\0';
    // 640 bytes first, as the panel's adapter table takes; more when the platform asks for it.
    ULONG size = 640;
    std::vector<IP_ADAPTER_INFO> adapters(AdapterSlots(size));
    DWORD result = GetAdaptersInfo(adapters.data(), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        adapters.assign(AdapterSlots(size), IP_ADAPTER_INFO{});
        result = GetAdaptersInfo(adapters.data(), &size);
    }
    if (result == NO_ERROR && adapters[0].CurrentIpAddress) {
        std::memcpy(address, adapters[0].CurrentIpAddress->IpAddress.String, sizeof address);
        address[sizeof address - 1] = '\0';
    }
    return address;
}

int KavoEmacDHCPDisable()
{
    // Bad values were reported by the link library's start, which read the file just before.
    const EmacAddresses defaults = ReadEmacAddresses(false);
    return ApplyAdapterValues({
        {L"DefaultGateway", REG_SZ, defaults.defaultGateway.c_str(), 0},
        {L"IpAddress", REG_SZ, defaults.ipAddress.c_str(), 0},
        {L"Subnetmask", REG_SZ, defaults.subnetMask.c_str(), 0},
        {L"EnableDHCP", REG_DWORD, nullptr, 0},
    });
}

int KavoEmacDHCPEnable()
{
    return ApplyAdapterValues({{L"EnableDHCP", REG_DWORD, nullptr, 1}});
}

int KavoEmacIPchange(LPCTSTR ipAddress, LPCTSTR gateway, LPCTSTR subnetMask, LPCTSTR dns, LPCTSTR wins)
{
    return ApplyAdapterValues({
        {L"DefaultGateway", REG_SZ, gateway, 0},
        {L"IpAddress", REG_SZ, ipAddress, 0},
        {L"WINS", REG_SZ, wins, 0},
        {L"DNS", REG_SZ, dns, 0},
        {L"Subnetmask", REG_SZ, subnetMask, 0},
        {L"EnableDHCP", REG_DWORD, nullptr, 0},
    });
}

DWORD KavoEmacReadVer() { return kVersion; }

}  // extern "C"
