/*
 * Gives files on device paths a CFile interface over a host descriptor, and puts a buffered
 * one-way stream, CArchive, on top of it. CFile answers calls on a closed file with 0 or no
 * action, and m_fd is -1 while nothing is open. CArchive has one buffer for both directions: when
 * loading, the bytes from m_next to m_used are still to be handed out; when storing, the first
 * m_used bytes are still to be written. The archive only borrows its CFile, so it must be closed
 * or destroyed before that file is closed.
 */
#include "platform/AfxFile.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/Files.h"
#include "platform/kernel/HostIo.h"
#include "platform/kernel/RegularFile.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCTSTR devicePath, UINT openFlags)
{
    // Closing first means that even a failed Open leaves no earlier file open.
    Close();
    if (!devicePath)
        return FALSE;
    // The low two bits choose the direction; anything but the two writing modes opens for reading
    // only.
    const UINT access = openFlags & 0x3;
    int flags = (access == modeReadWrite ? O_RDWR : access == modeWrite ? O_WRONLY : O_RDONLY);
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    m_fd = OpenRegularFile(DevicePathToHost(devicePath), flags);
    return m_fd >= 0 ? TRUE : FALSE;
}

uint64_t CFile::GetLength() const
{
    struct stat info{};
    if (m_fd < 0 || fstat(m_fd, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

uint64_t CFile::GetPosition() const
{
    if (m_fd < 0)
        return 0;
    off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

uint64_t CFile::Seek(int64_t offset, UINT from)
{
    if (m_fd < 0)
        return 0;
    // An origin other than current or end counts from the start of the file.
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        std::fprintf(stderr, "CFile::Seek: %s\n", std::strerror(errno));
        // A failed lseek does not move the file, so the caller gets the old position.
        return GetPosition();
    }
    return static_cast<uint64_t>(at);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0 || !buffer)
        return 0;
    const HostTransfer transfer = ReadWhole(m_fd, buffer, count);
    if (transfer.error != 0)
        std::fprintf(stderr, "CFile::Read: %s\n", std::strerror(transfer.error));
    return static_cast<UINT>(transfer.done);
}

UINT CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0 || (!buffer && count > 0)) {
        std::fprintf(stderr, "CFile::Write: the file is not open\n");
        return 0;
    }
    const HostTransfer transfer = WriteWhole(m_fd, buffer, count);
    const UINT done = static_cast<UINT>(transfer.done);
    if (transfer.error != 0)
        std::fprintf(stderr, "CFile::Write: %u of %u bytes written: %s\n", done, count, std::strerror(transfer.error));
    return done;
}

void CFile::Flush()
{
    if (m_fd >= 0)
        ::fsync(m_fd);
}

void CFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_file(file), m_loading(mode & load), m_buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 4096))
{
}

CArchive::~CArchive() { Close(); }

UINT CArchive::Read(void* buffer, UINT count)
{
    if (!m_file || !m_loading || !buffer)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    UINT done = 0;
    while (done < count) {
        // The buffer is refilled only when used up. With a 4096-byte buffer holding 100 unread
        // bytes, a request for 5000 copies those 100 and reads the other 4900 directly, which
        // keeps the order because nothing is buffered then.
        if (m_next == m_used) {
            const UINT wanted = count - done;
            if (wanted >= m_buffer.size())  // large reads go straight to the caller
                return done + m_file->Read(out + done, wanted);
            m_used = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            m_next = 0;
            if (m_used == 0)
                break;
        }
        const size_t take = std::min(static_cast<size_t>(count - done), m_used - m_next);
        std::memcpy(out + done, m_buffer.data() + m_next, take);
        m_next += take;
        done += static_cast<UINT>(take);
    }
    return done;
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (!m_file || m_loading || (!buffer && count > 0))
        return;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        // Fills what room is left: with 4000 of 4096 bytes used, 200 new ones go in as 96, a
        // flush, and then 104.
        const size_t take = std::min(static_cast<size_t>(count), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, in, take);
        m_used += take;
        in += take;
        count -= static_cast<UINT>(take);
        if (m_used == m_buffer.size())
            Flush();
    }
}

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (m_loading) {
        // Give back what was read ahead, so the file stands after the bytes handed out.
        if (m_used > m_next)
            m_file->Seek(-static_cast<int64_t>(m_used - m_next), CFile::current);
        m_used = m_next = 0;
        return;
    }
    if (m_used > 0) {
        m_file->Write(m_buffer.data(), static_cast<UINT>(m_used));
        m_used = 0;
    }
}

void CArchive::Close()
{
    Flush();
    // Ends all use of the file without closing it. Later reads give 0, later writes do nothing,
    // and a second Close stops at the null check in Flush.
    m_file = nullptr;
}
