// The NDIS driver "NDS0:": a rebind request is recorded as a line in <root>/.ndis holding the
// adapter's name, and raises the address-change notice at once, as the real rebind does.
#include <cstdio>
#include <mutex>
#include <string>
#include "platform/Files.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/RegularFile.h"
#include "platform/net/NetInternal.h"

namespace {
class NdisDevice : public KernelObject {};

std::mutex g_ndisLock;

// The adapter name: wide text ended by two zero characters within size bytes.
bool ReadAdapterName(const void* in, DWORD size, std::wstring& name)
{
    if (!in || size < 2 * sizeof(wchar_t) || size % sizeof(wchar_t) != 0)
        return false;
    const wchar_t* chars = static_cast<const wchar_t*>(in);
    const size_t count = size / sizeof(wchar_t);
    size_t length = 0;
    while (length < count && chars[length] != 0)
        ++length;
    if (length == 0 || length + 1 >= count || chars[length + 1] != 0)
        return false;
    name.assign(chars, length);
    return name.find_first_of(L"\r\n") == std::wstring::npos;
}

bool RecordRebind(const std::wstring& adapter)
{
    std::lock_guard<std::mutex> guard(g_ndisLock);
    FILE* log = OpenRegularStream(GetDeviceRoot() + "/.ndis", "ab");
    if (!log)
        return false;
    const std::string line = WideToUtf8(adapter) + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), log) == line.size();
    return std::fclose(log) == 0 && written;
}
}  // namespace

std::shared_ptr<KernelObject> OpenNdisStreamDevice()
{
    if (!CurrentNetworkTestAnswers().ndisPresent) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<NdisDevice>();
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void*, DWORD, DWORD* returned, void*)
{
    if (returned)
        *returned = 0;
    if (!std::dynamic_pointer_cast<NdisDevice>(LookupHandle(device))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (code != IOCTL_NDIS_REBIND_ADAPTER) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::wstring adapter;
    if (!ReadAdapterName(in, inSize, adapter)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!RecordRebind(adapter)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    RaiseAddressChange();
    return TRUE;
}
