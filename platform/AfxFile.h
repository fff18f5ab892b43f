#pragma once
// The class library's binary file and its buffered archive, as the settings-file block reader
// and writer use them.
#include <cstdint>
#include <vector>
#include "platform/WinTypes.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate creates the file (and empties it unless modeNoTruncate); without it the file
    // must exist. Share flags are accepted and not enforced.
    BOOL Open(LPCTSTR devicePath, UINT openFlags);
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t GetLength() const;
    // Returns the new position; a seek before the start stays where it was and returns it.
    uint64_t Seek(int64_t offset, UINT from);
    uint64_t SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    uint64_t GetPosition() const;
    // Returns the bytes read (0 at the end of the file).
    UINT Read(void* buffer, UINT count);
    // Returns the bytes written; a short write is reported on standard error.
    UINT Write(const void* buffer, UINT count);
    void Flush();
    void Close();

private:
    int m_fd = -1;
};

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    // A loading archive reads from the file's position at its first Read; a storing archive
    // writes at the file's position when its buffer fills, on Flush and on Close.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    // Flushes a storing archive and detaches it from the file (the file stays open).
    void Close();

private:
    CFile* m_file;
    bool m_loading;
    std::vector<uint8_t> m_buffer;
    size_t m_used = 0;  // storing: bytes waiting; loading: bytes held
    size_t m_next = 0;  // loading: the next byte to hand out
};
