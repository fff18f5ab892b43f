// The device root, the mapping of device paths to host paths, and text conversion.
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <vector>
#include "platform/Files.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/UsbDisk.h"

namespace {
struct Roots {
    std::string root = "./device";
    std::string usb;  // empty: <root>/硬盘
    std::string usbEffective = "./device/硬盘";
};

Roots& Paths()
{
    static Roots* roots = new Roots;  // read by worker threads until the process ends
    return *roots;
}

std::atomic<unsigned> g_rootGeneration{0};
std::mutex g_rootLock;  // the roots are set at start; paths are mapped on every thread

std::string CleanHostDir(const std::string& hostDir)
{
    std::string dir = hostDir.empty() ? std::string(".") : hostDir;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(dir, error);
    if (!error)
        dir = absolute.lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

void UpdateUsb(Roots& roots)
{
    roots.usbEffective = roots.usb.empty() ? roots.root + "/硬盘" : roots.usb;
}

const wchar_t kUsbFolder[] = L"硬盘";

void AppendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
// The parts of a device path after "." and ".." are resolved; a ".." never climbs above "\".
std::vector<std::wstring> DeviceParts(const std::wstring& devicePath)
{
    std::vector<std::wstring> parts;
    std::wstring part;
    auto endPart = [&] {
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (wchar_t c : devicePath) {
        if (c == L'\\' || c == L'/')
            endPart();
        else
            part += c;
    }
    endPart();
    return parts;
}
}  // namespace

unsigned DeviceRootGeneration() { return g_rootGeneration.load(); }

void SetDeviceRoot(const std::string& hostDir)
{
    std::string root = CleanHostDir(hostDir);
    Roots& roots = Paths();
    std::lock_guard<std::mutex> guard(g_rootLock);
    roots.root = std::move(root);
    UpdateUsb(roots);
    g_rootGeneration.fetch_add(1);
}

const std::string& GetDeviceRoot() { return Paths().root; }

void SetUsbDiskDir(const std::string& hostDir)
{
    std::string usb = hostDir.empty() ? std::string() : CleanHostDir(hostDir);
    Roots& roots = Paths();
    std::lock_guard<std::mutex> guard(g_rootLock);
    roots.usb = std::move(usb);
    UpdateUsb(roots);
}

const std::string& GetUsbDiskDir() { return Paths().usbEffective; }

namespace {
// A mount point: listed in the mount table (its octal escapes undone), or on another device
// than its parent.
bool IsMountPoint(const std::string& dir)
{
    struct stat self{};
    struct stat parent{};
    if (stat(dir.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (stat((dir + "/..").c_str(), &parent) == 0 && parent.st_dev != self.st_dev)
        return true;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parentId, device, root, mountPoint;
        if (!(fields >> id >> parentId >> device >> root >> mountPoint))
            continue;
        std::string unescaped;
        for (size_t i = 0; i < mountPoint.size(); ++i) {
            if (mountPoint[i] == '\\' && i + 3 < mountPoint.size()) {
                unescaped += static_cast<char>(std::stoi(mountPoint.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                unescaped += mountPoint[i];
            }
        }
        if (unescaped == dir)
            return true;
    }
    return false;
}
}  // namespace

namespace {
// The --usb folder as given (empty without one) and the folder that stands for the disk.
struct UsbFolders {
    std::string given;
    std::string effective;
};

UsbFolders CurrentUsbFolders()
{
    const Roots& roots = Paths();
    std::lock_guard<std::mutex> guard(g_rootLock);
    return {roots.usb, roots.usbEffective};
}
}  // namespace

bool IsUsbDiskPresent()
{
    const auto [usb, effective] = CurrentUsbFolders();
    if (usb.empty()) {
        // The root's own folder stands in only as a real folder: a link could lead anywhere.
        struct stat info{};
        return lstat(effective.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return IsMountPoint(usb);
}

bool IsUsbDevicePath(const std::wstring& devicePath)
{
    // The first part after the resolution of "." and ".." decides, as in DevicePathToHost.
    const std::vector<std::wstring> parts = DeviceParts(devicePath);
    return !parts.empty() && parts[0] == kUsbFolder;
}

std::vector<std::string> UsbPathParts(const std::wstring& devicePath)
{
    const std::vector<std::wstring> parts = DeviceParts(devicePath);
    std::vector<std::string> below;
    for (size_t i = 1; i < parts.size(); ++i)
        below.push_back(WideToUtf8(parts[i]));
    return below;
}

int OpenUsbDiskFolder()
{
    const auto [usb, effective] = CurrentUsbFolders();
    // The folder given with --usb is the user's choice and may be reached through a link.
    return ::open(effective.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (usb.empty() ? O_NOFOLLOW : 0));
}

// The device has one tree below "\": the path is resolved there first (a ".." never climbs above
// "\", as in a root folder), then "\硬盘\..." goes to the USB disk's folder, the rest to the root.
std::string DevicePathToHost(const std::wstring& devicePath)
{
    const std::vector<std::wstring> parts = DeviceParts(devicePath);
    size_t first = 0;
    std::string host;
    {
        const Roots& roots = Paths();
        std::lock_guard<std::mutex> guard(g_rootLock);
        host = roots.root;
        if (!parts.empty() && parts[0] == kUsbFolder) {
            host = roots.usbEffective;
            first = 1;
        }
    }
    for (size_t i = first; i < parts.size(); ++i) {
        host += '/';
        host += WideToUtf8(parts[i]);
    }
    return host;
}

std::string DevicePathToHost(const wchar_t* devicePath)
{
    return DevicePathToHost(std::wstring(devicePath ? devicePath : L""));
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

// Invalid or overlong sequences become U+FFFD, one per bad byte.
std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
            minimum = 0x10000;
        }
        bool ok = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; ok && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += static_cast<size_t>(length);
    }
    return out;
}

std::u16string WideToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::wstring Utf16ToWide(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += static_cast<wchar_t>(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += L'\xFFFD';
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}
