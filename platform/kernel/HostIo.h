#pragma once
// Internal to the platform: a whole read or write of a host file or socket, through EINTR.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

// The bytes moved, and the host's errno where it failed (0 when it did not).
struct HostTransfer {
    size_t done = 0;
    int error = 0;
};

// Calls step(offset, length) until count bytes are moved, the host fails, or a step moves
// nothing (the end of the file).
template <class Step>
HostTransfer TransferWhole(size_t count, Step step)
{
    HostTransfer transfer;
    while (transfer.done < count) {
        const ssize_t n = step(transfer.done, count - transfer.done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            transfer.error = errno;
            break;
        }
        if (n == 0)
            break;
        transfer.done += static_cast<size_t>(n);
    }
    return transfer;
}

// Reads until count bytes are in or the file ends.
inline HostTransfer ReadWhole(int fd, void* buffer, size_t count)
{
    char* bytes = static_cast<char*>(buffer);
    return TransferWhole(count, [&](size_t offset, size_t length) { return ::read(fd, bytes + offset, length); });
}

// Writes until all count bytes are out.
inline HostTransfer WriteWhole(int fd, const void* buffer, size_t count)
{
    const char* bytes = static_cast<const char*>(buffer);
    return TransferWhole(count, [&](size_t offset, size_t length) { return ::write(fd, bytes + offset, length); });
}
