// The USB disk's folders walked from the disk's folder, one part at a time, never through a link.
#include "platform/kernel/UsbDisk.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

UsbParent::UsbParent(const std::wstring& devicePath)
{
    std::vector<std::string> parts = UsbPathParts(devicePath);
    int fd = OpenUsbDiskFolder();
    if (fd < 0)
        return;
    if (!parts.empty()) {
        m_leaf = std::move(parts.back());
        parts.pop_back();
    }
    for (const std::string& part : parts) {
        // A link gives ELOOP, a file ENOTDIR.
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        if (next < 0) {
            errno = error;
            return;
        }
        fd = next;
    }
    m_fd = fd;
}

UsbParent::~UsbParent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
