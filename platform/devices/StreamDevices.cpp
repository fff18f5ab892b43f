// The stream devices that CreateFile opens by name.
#include <cwctype>
#include "platform/devices/DeviceInternal.h"
#include "platform/net/NetInternal.h"

namespace {
// Device names are matched without regard to case, as on the panel.
bool SameName(const std::wstring& name, const wchar_t* device)
{
    size_t i = 0;
    for (; i < name.size() && device[i]; ++i)
        if (std::towupper(static_cast<wint_t>(name[i])) != static_cast<wint_t>(device[i]))
            return false;
    return i == name.size() && device[i] == 0;
}
}  // namespace

std::shared_ptr<KernelObject> OpenStreamDevice(const std::wstring& name, DWORD access)
{
    if (SameName(name, L"CAN1:"))
        return OpenCanStreamDevice(access);
    if (SameName(name, L"KEY1:"))
        return OpenKeyStreamDevice(access);
    if (SameName(name, L"NDS0:"))
        return OpenNdisStreamDevice();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}
