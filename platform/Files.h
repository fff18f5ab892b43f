#pragma once
// The device's file system on a folder of the host: path mapping, files, directories, C stdio
// and the stream devices opened by name ("CAN1:", "KEY1:").
#include <cstdio>
#include <string>
#include "platform/WinTypes.h"

// ---- the device root and the path mapping
// "\VornKW\x" is <root>/VornKW/x; a relative "VornKW\Fault.db" is relative to the root;
// "\硬盘\x" is <usb>/x. Backslashes and slashes both separate; names keep their case.
// A ".." never climbs above "\", as in a root folder, so no device path leaves the root or
// the USB folder ("\..\x" is "\x", "\硬盘\..\x" is "\x").
void SetDeviceRoot(const std::string& hostDir);
const std::string& GetDeviceRoot();
void SetUsbDiskDir(const std::string& hostDir);  // default <root>/硬盘
const std::string& GetUsbDiskDir();
// Whether a stick is in: a folder given with --usb counts only when it is a mount point (so that
// nothing lands on the panel's own storage), the default <root>/硬盘 when it exists.
bool IsUsbDiskPresent();
// Whether a device path lies on the USB disk ("\硬盘\...").
bool IsUsbDevicePath(const std::wstring& devicePath);
std::string DevicePathToHost(const wchar_t* devicePath);
std::string DevicePathToHost(const std::wstring& devicePath);

// ---- text conversion (wide text is UTF-32 here; files and SQLite see UTF-8 or UTF-16)
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::u16string WideToUtf16(const std::wstring& text);
std::wstring Utf16ToWide(const std::u16string& text);

// ---- C stdio on device paths
FILE* _wfopen(const wchar_t* devicePath, const wchar_t* mode);

// ---- what may stand where the display expects a file
// _wfopen, CreateFile, CFile::Open, CopyFile and the database open take only a regular file (a
// link to one included). A FIFO, a device, a socket or a folder in its place fails as a file
// that cannot be read (errno EACCES, EISDIR for a folder; ERROR_ACCESS_DENIED): it is never
// opened in a way that waits, never truncated and never written. Standard error names it once.
// A settings or text file that is read whole holds at most this many bytes; a longer one counts
// as a file that cannot be read.
constexpr DWORD WHOLE_FILE_LIMIT = 1024 * 1024;
// _wfopen for a file that is read whole: one longer than WHOLE_FILE_LIMIT fails (errno EFBIG).
FILE* OpenWholeFile(const wchar_t* devicePath, const wchar_t* mode);
// Whether a file that is read whole can be taken: a regular file of at most WHOLE_FILE_LIMIT
// bytes. FALSE otherwise, GetLastError saying why (ERROR_FILE_NOT_FOUND when it is not there,
// ERROR_ACCESS_DENIED, ERROR_FILE_TOO_LARGE).
BOOL IsWholeReadableFile(LPCTSTR path);

// ---- files and directories
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
DWORD GetFileAttributes(LPCTSTR path);
BOOL CopyFile(LPCTSTR existing, LPCTSTR target, BOOL failIfExists);
BOOL DeleteFile(LPCTSTR path);
BOOL MoveFile(LPCTSTR existing, LPCTSTR target);
BOOL CreateDirectory(LPCTSTR path, void* security);
BOOL RemoveDirectory(LPCTSTR path);

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};
// Pattern: a folder followed by "*", "*.*" or a name with '*' and '?' wildcards.
HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// ---- handles on files and stream devices
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
// A path of the form "NAME1:" opens a stream device ("CAN1:", "KEY1:"), anything else a file.
HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                  DWORD attributes, HANDLE templateFile);
// On "CAN1:" one whole 12-byte frame record per call (count 8 or 12, buffer of 12 bytes);
// a read with nothing waiting returns TRUE with 0 bytes. On "KEY1:" one 4-byte key state.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh);
BOOL FlushFileBuffers(HANDLE handle);
