#pragma once
// Internal to the platform: the USB disk's folders and files, reached without following a
// symbolic link below the disk's folder. A stick holds no links; one found there is refused, so
// nothing meant for the stick lands elsewhere.
#include <string>
#include <vector>

// The disk's folder opened: the folder given with --usb as named (it may be reached through a
// link), <root>/硬盘 only when it is a real folder; -1 with errno otherwise.
int OpenUsbDiskFolder();
// The parts of a "\硬盘\..." path below the disk, after "." and ".." are resolved.
std::vector<std::string> UsbPathParts(const std::wstring& devicePath);

// The folder that holds the last part of a "\硬盘\..." path, opened part by part without
// following a link, and the last part's name (empty for the disk's folder itself).
class UsbParent {
public:
    explicit UsbParent(const std::wstring& devicePath);
    ~UsbParent();
    UsbParent(const UsbParent&) = delete;
    UsbParent& operator=(const UsbParent&) = delete;

    // False with errno set when a part is missing, is no folder or is a link.
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Leaf() const { return m_leaf; }

private:
    int m_fd = -1;
    std::string m_leaf;
};
