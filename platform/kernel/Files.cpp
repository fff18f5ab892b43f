// Files, directories, C stdio and stream devices on device paths.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "platform/Files.h"
#include "platform/kernel/HostErrors.h"
#include "platform/kernel/HostIo.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/UsbDisk.h"

namespace {
// After a failed call on hostPath: ENOENT becomes "path not found" when the folder is missing.
void SetPathError(const std::string& hostPath)
{
    // Taken first, because the stat below may overwrite errno.
    const int error = errno;
    if (error == ENOENT) {
        const size_t slash = hostPath.rfind('/');
        struct stat info{};
        // A slash at position 0 means that the folder is the root, which needs no check. For
        // "/data/a/b.txt" the folder looked at is "/data/a": if it is missing or not a folder, the
        // path is at fault, otherwise the file is.
        if (slash != std::string::npos && slash > 0 &&
            (stat(hostPath.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return;
        }
    }
    SetLastError(ErrorFromErrno(error));
}

bool IsStreamDeviceName(const std::wstring& name)
{
    // Letters, one digit, a colon: "CAN1:", "KEY1:".
    size_t letters = 0;
    while (letters < name.size() && ((name[letters] >= L'A' && name[letters] <= L'Z') ||
                                     (name[letters] >= L'a' && name[letters] <= L'z')))
        ++letters;
    // The length is compared before the last two characters are read, so both indexes are in
    // range. "CAN1:" has 3 letters and 5 characters; "CAN12:" and "CAN1" fail and are taken as
    // file paths.
    return letters > 0 && name.size() == letters + 2 && name[letters] >= L'0' && name[letters] <= L'9' &&
           name[letters + 1] == L':';
}

// A handle's read or write as the panel reports it: the count done, and on failure the error.
BOOL ReportTransfer(const HostTransfer& transfer, DWORD* done)
{
    // Set on failure as well, so the caller learns how much was moved before the error.
    if (done)
        *done = static_cast<DWORD>(transfer.done);
    if (transfer.error != 0) {
        SetLastError(ErrorFromErrno(transfer.error));
        return FALSE;
    }
    return TRUE;
}

BOOL FullWrite(int fd, const void* buffer, DWORD count, DWORD* written)
{
    return ReportTransfer(WriteWhole(fd, buffer, count), written);
}

// What a ReadFile or WriteFile goes to, with the count done zeroed first; null with the error
// set for a bad handle or a missing buffer.
std::shared_ptr<KernelObject> TransferObject(HANDLE handle, const void* buffer, DWORD count, DWORD* done)
{
    if (done)
        *done = 0;
    // Holding the shared pointer keeps the object alive through the transfer, even if the handle
    // is released meanwhile.
    std::shared_ptr<KernelObject> object = LookupHandle(handle);
    // A null buffer is accepted only for a transfer of zero bytes.
    if (!object || (!buffer && count > 0)) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

// Owns an open descriptor and closes it when the last shared pointer to the object goes. Calls
// that need a real file, such as SetFilePointer, look for this type by dynamic cast and so refuse
// stream devices and searches.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd) : m_fd(fd) {}
    ~FileObject() override { ::close(m_fd); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    // Reads up to count bytes; 0 at the end of the file.
    BOOL Read(void* buffer, DWORD count, DWORD* read) override
    {
        return ReportTransfer(ReadWhole(m_fd, buffer, count), read);
    }
    BOOL Write(const void* buffer, DWORD count, DWORD* written) override
    {
        return FullWrite(m_fd, buffer, count, written);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The result of a search, taken in full by FindFirstFile. FindNextFile only walks through it, so
// later changes in the folder do not show.
class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};

// '*' any run of characters, '?' one character.
bool MatchWildcard(const wchar_t* pattern, const wchar_t* name)
{
    // Only the last '*' is remembered. On a mismatch the pattern goes back to just after it, and
    // the star takes one more character of the name. For "*.txt" and "a.b.txt" the first dot
    // matches but 'b' does not, so the star grows to "a.b" and the rest then fits. Letters are
    // compared with regard to case.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name) {
        if (*pattern == L'?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (*pattern == L'*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty rest.
    while (*pattern == L'*')
        ++pattern;
    return *pattern == L'\0';
}

void FillFindData(WIN32_FIND_DATA& data, const std::wstring& name, const struct stat& info)
{
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data.nFileSizeLow = S_ISDIR(info.st_mode) ? 0 : static_cast<DWORD>(info.st_size);
    // A long name is cut to MAX_PATH - 1 characters; the terminating zero comes from the memset
    // above.
    const size_t length = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), data.cFileName);
}

// Copies a regular file through a temporary beside the target, so a failed copy leaves an
// existing target as it was. The target is toName in the folder toDir (AT_FDCWD: a path); with
// noFollow neither it nor the temporary is reached through a link, and a link there fails.
bool CopyHostFile(const std::string& from, int toDir, const std::string& toName, bool failIfExists,
                  bool noFollow = false)
{
    struct stat source{};
    if (stat(from.c_str(), &source) != 0) {
        SetPathError(from);
        return false;
    }
    if (!S_ISREG(source.st_mode)) {
        IsIrregularFile(from);  // named on standard error
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const int lookup = noFollow ? AT_SYMLINK_NOFOLLOW : 0;
    struct stat target{};
    if (fstatat(toDir, toName.c_str(), &target, lookup) == 0) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        // The same device and inode mean one file, even under two different names.
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
            SetLastError(ERROR_SHARING_VIOLATION);  // a file copied onto itself
            return false;
        }
        // What is there is never replaced unless a regular file (a link only where links are followed).
        if (!S_ISREG(target.st_mode)) {
            if (!S_ISLNK(target.st_mode))
                ReportIrregularFile(toName, target.st_mode);
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    int in = OpenRegularFile(from, O_RDONLY);
    if (in < 0) {
        SetPathError(from);
        return false;
    }
    // The temporary lies in the target's own folder, so the rename at the end stays on one file
    // system and swaps the file in one step. For "a.txt" it is "a.txt.copy~".
    const std::string temporary = toName + ".copy~";
    // O_TRUNC empties a temporary left behind by an interrupted copy. The new file asks for the
    // permission bits of the source.
    int out = OpenRegularFileAt(toDir, temporary, O_WRONLY | O_CREAT | O_TRUNC | (noFollow ? O_NOFOLLOW : 0),
                                source.st_mode & 0777);
    if (out < 0) {
        // With AT_FDCWD the name is a path whose folder can be checked; below a folder descriptor
        // it is only a leaf, so errno is translated directly.
        if (toDir == AT_FDCWD)
            SetPathError(temporary);
        else
            SetLastErrorFromErrno();
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const HostTransfer chunk = ReadWhole(in, buffer, sizeof buffer);
        if (chunk.error != 0) {
            SetLastError(ErrorFromErrno(chunk.error));
            ok = false;
            break;
        }
        // No bytes and no error is the end of the source.
        if (chunk.done == 0)
            break;
        if (!FullWrite(out, buffer, static_cast<DWORD>(chunk.done), nullptr)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // Close can still report a write that failed late. An earlier error is kept, as it is the
    // first cause.
    if (::close(out) != 0 && ok) {
        SetLastErrorFromErrno();
        ok = false;
    }
    // Looked up again, since the target may have appeared while the bytes were being copied.
    if (ok && failIfExists && fstatat(toDir, toName.c_str(), &target, lookup) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        ok = false;
    }
    // A link put there meanwhile is replaced itself, never written through.
    if (ok && ::renameat(toDir, temporary.c_str(), toDir, toName.c_str()) != 0) {
        SetLastErrorFromErrno();
        ok = false;
    }
    // The last error is already set by now, so removing the temporary does not hide the cause.
    if (!ok)
        ::unlinkat(toDir, temporary.c_str(), 0);
    return ok;
}

bool CopyHostFile(const std::string& from, const std::string& to, bool failIfExists)
{
    return CopyHostFile(from, AT_FDCWD, to, failIfExists);
}

// Keeps the mode letters that the host's stdio knows and drops others: "rt, ccs=UTF-8" becomes
// "r", while "rb" stays. A null mode gives an empty text.
std::string ModeText(const wchar_t* mode)
{
    std::string text;
    for (const wchar_t* m = mode; m && *m; ++m) {
        if (*m == L'r' || *m == L'w' || *m == L'a' || *m == L'+' || *m == L'b' || *m == L'x')
            text += static_cast<char>(*m);
        else if (*m == L',')
            break;  // ", ccs=..." is not taken
    }
    return text;
}
}  // namespace

// Until the device table is linked in, no stream device exists.
__attribute__((weak)) std::shared_ptr<KernelObject> OpenStreamDevice(const std::wstring&, DWORD)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

// A null path is reported through errno, as C stdio does, not through SetLastError.
FILE* _wfopen(const wchar_t* devicePath, const wchar_t* mode)
{
    if (!devicePath) {
        errno = EINVAL;
        return nullptr;
    }
    return OpenRegularStream(DevicePathToHost(devicePath), ModeText(mode).c_str());
}

// Works like _wfopen, but opens through the bounded stream with WHOLE_FILE_LIMIT, the same limit
// that IsWholeReadableFile checks.
FILE* OpenWholeFile(const wchar_t* devicePath, const wchar_t* mode)
{
    if (!devicePath) {
        errno = EINVAL;
        return nullptr;
    }
    return OpenBoundedStream(DevicePathToHost(devicePath), ModeText(mode).c_str(), WHOLE_FILE_LIMIT);
}

BOOL IsWholeReadableFile(LPCTSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string host = DevicePathToHost(path);
    const int error = CheckBoundedFile(host, WHOLE_FILE_LIMIT);
    if (error == 0)
        return TRUE;
    // The check returns its error as a value, while SetPathError reads errno, so it is put there
    // first.
    errno = error;
    SetPathError(host);
    return FALSE;
}

DWORD GetFileAttributes(LPCTSTR path)
{
    if (path && IsUsbDevicePath(path)) {
        // On the stick a link is no folder.
        UsbParent parent(path);
        struct stat info{};
        // An empty leaf means that the path names the folder already opened by parent, so that
        // descriptor is examined itself. Otherwise the leaf is looked up within it without
        // following a link.
        if (!parent.IsOpen() || (parent.Leaf().empty() ? fstat(parent.Fd(), &info)
                                                       : fstatat(parent.Fd(), parent.Leaf().c_str(), &info,
                                                                 AT_SYMLINK_NOFOLLOW)) != 0) {
            // ENOENT from opening the parent means that a folder on the way is missing; from the
            // lookup of the leaf it means that only the last name is.
            SetLastError(errno == ENOENT && !parent.IsOpen() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
            return INVALID_FILE_ATTRIBUTES;
        }
        return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    }
    const std::string host = DevicePathToHost(path);
    struct stat info{};
    if (stat(host.c_str(), &info) != 0) {
        SetPathError(host);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

namespace {
// Without a stick the USB disk's folders are not there.
bool OnAbsentUsbDisk(LPCTSTR path)
{
    if (!path || !IsUsbDevicePath(path) || IsUsbDiskPresent())
        return false;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return true;
}
}  // namespace

BOOL CopyFile(LPCTSTR existing, LPCTSTR target, BOOL failIfExists)
{
    // Both ends are checked before anything is opened, so a copy from or to a missing stick fails
    // with "path not found".
    if (OnAbsentUsbDisk(existing) || OnAbsentUsbDisk(target))
        return FALSE;
    if (target && IsUsbDevicePath(target)) {
        UsbParent parent(target);
        // With no leaf the target is a folder that is already open, which a file cannot replace,
        // so the copy is denied.
        if (!parent.IsOpen() || parent.Leaf().empty()) {
            SetLastError(parent.IsOpen() ? ERROR_ACCESS_DENIED : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
            return FALSE;
        }
        // On the stick the target is reached through the folder's descriptor and with noFollow
        // set, unlike the plain path copy below.
        return CopyHostFile(DevicePathToHost(existing), parent.Fd(), parent.Leaf(), failIfExists != FALSE, true) ? TRUE
                                                                                                                  : FALSE;
    }
    return CopyHostFile(DevicePathToHost(existing), DevicePathToHost(target), failIfExists != FALSE) ? TRUE : FALSE;
}

BOOL DeleteFile(LPCTSTR path)
{
    const std::string host = DevicePathToHost(path);
    struct stat info{};
    // lstat looks at the name itself, so a link to a folder does not count as a folder, and unlink
    // removes just the link.
    if (lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(host.c_str()) != 0) {
        SetPathError(host);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFile(LPCTSTR existing, LPCTSTR target)
{
    const std::string from = DevicePathToHost(existing);
    const std::string to = DevicePathToHost(target);
    struct stat info{};
    if (lstat(from.c_str(), &info) != 0) {
        SetPathError(from);
        return FALSE;
    }
    struct stat other{};
    // With lstat even a broken link at the target counts as existing and stops the move.
    if (lstat(to.c_str(), &other) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);  // never replaces a file
        return FALSE;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    // rename cannot cross file systems and gives EXDEV. Only regular files are then copied; a
    // folder falls through to the error below.
    if (errno == EXDEV && S_ISREG(info.st_mode)) {
        // To another disk (the USB folder): copy, then remove the original.
        if (!CopyHostFile(from, to, true))
            return FALSE;
        if (::unlink(from.c_str()) != 0) {
            SetPathError(from);
            return FALSE;
        }
        return TRUE;
    }
    // The source was found above, so ENOENT most likely comes from the target's folder, and that
    // path is examined.
    SetPathError(errno == ENOENT ? to : from);
    return FALSE;
}

BOOL CreateDirectory(LPCTSTR path, void*)
{
    if (OnAbsentUsbDisk(path))
        return FALSE;
    if (path && IsUsbDevicePath(path)) {
        UsbParent parent(path);
        if (!parent.IsOpen()) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
            return FALSE;
        }
        // An empty leaf is the folder that parent has already opened, hence "already exists".
        // Testing it first keeps mkdirat from being called with an empty name.
        if (parent.Leaf().empty() || ::mkdirat(parent.Fd(), parent.Leaf().c_str(), 0777) != 0) {
            SetLastError(parent.Leaf().empty() ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    }
    const std::string host = DevicePathToHost(path);
    if (::mkdir(host.c_str(), 0777) != 0) {
        SetPathError(host);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCTSTR path)
{
    // rmdir removes only an empty folder; one with entries in it fails and stays.
    const std::string host = DevicePathToHost(path);
    if (::rmdir(host.c_str()) != 0) {
        SetPathError(host);
        return FALSE;
    }
    return TRUE;
}

HANDLE FindFirstFile(LPCTSTR pattern, WIN32_FIND_DATA* data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring text(pattern);
    const size_t separator = text.find_last_of(L"\\/");
    // The separator stays with the folder: "\Data\*.txt" gives "\Data\" and "*.txt". Wildcards
    // work only in the last part, as the folder is opened by its exact name.
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : text.substr(0, separator + 1);
    std::wstring name = separator == std::wstring::npos ? text : text.substr(separator + 1);
    if (name == L"*.*")
        name = L"*";  // every name, with or without a dot
    // A pattern that ends in a separator names nothing to search for.
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string hostFolder = DevicePathToHost(folder);
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    std::vector<std::pair<std::wstring, struct stat>> found;
    while (dirent* entry = ::readdir(dir)) {
        // The entries for the folder itself and its parent are left out, so even an empty folder
        // gives "file not found" for "*".
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::wstring entryName = Utf8ToWide(entry->d_name);
        if (!MatchWildcard(name.c_str(), entryName.c_str()))
            continue;
        struct stat info{};
        if (stat((hostFolder + "/" + entry->d_name).c_str(), &info) != 0)
            continue;  // vanished meanwhile or a broken link
        found.emplace_back(entryName, info);
    }
    ::closedir(dir);
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order; sorting by name makes the results come the same way each time.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    find->entries.resize(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        FillFindData(find->entries[i], found[i].first, found[i].second);
    *data = find->entries[0];
    // Entry 0 goes to the caller now, so FindNextFile starts at 1.
    find->next = 1;
    return MakeHandle(find);
}

BOOL FindNextFile(HANDLE handle, WIN32_FIND_DATA* data)
{
    auto find = std::dynamic_pointer_cast<FindObject>(LookupHandle(handle));
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // ERROR_NO_MORE_FILES is the normal end of a search, by which callers tell it from a bad
    // handle.
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // The cast keeps FindClose from releasing a handle that belongs to a file or a device.
    if (!std::dynamic_pointer_cast<FindObject>(LookupHandle(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ReleaseHandle(handle);
    return TRUE;
}

// Opens a stream device or a regular file and wraps it in a handle. The share mode, security,
// flags and template arguments have no names here and no effect. The last error is set on success
// too, since it carries the news that an existing file was opened.
HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring name(path);
    // Device names are tested before the path is mapped to the host, so a file with a name like
    // "CAN1:" cannot be opened here.
    if (IsStreamDeviceName(name)) {
        std::shared_ptr<KernelObject> device = OpenStreamDevice(name, access);
        if (!device)
            return INVALID_HANDLE_VALUE;
        SetLastError(ERROR_SUCCESS);
        return MakeHandle(device);
    }

    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    // Without GENERIC_READ or GENERIC_WRITE the file is opened for reading.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        // Truncating changes the file, so it is refused without write access.
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }

    const std::string host = DevicePathToHost(name);
    struct stat before{};
    // Must be asked before the open, which may create the file and so hide that it was missing.
    const bool existed = stat(host.c_str(), &before) == 0;
    int fd = OpenRegularFile(host, flags);
    if (fd < 0) {
        // O_EXCL, set for CREATE_NEW, gives EEXIST when the name is already there.
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetPathError(host);
        return INVALID_HANDLE_VALUE;
    }
    // As on the panel: "already exists" tells the caller that an existing file was opened.
    const bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    HANDLE handle = MakeHandle(std::make_shared<FileObject>(fd));
    // Set after MakeHandle, so that nothing done there can replace the value the caller is to
    // read.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void*)
{
    std::shared_ptr<KernelObject> object = TransferObject(handle, buffer, count, read);
    // The object decides what reading means: a FileObject reads its descriptor, and a stream
    // device brings its own Read.
    return object ? object->Read(buffer, count, read) : FALSE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written, void*)
{
    std::shared_ptr<KernelObject> object = TransferObject(handle, buffer, count, written);
    return object ? object->Write(buffer, count, written) : FALSE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method)
{
    auto file = std::dynamic_pointer_cast<FileObject>(LookupHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With distanceHigh the two halves form one signed 64-bit offset: high -1 and low -10 join to
    // 0xFFFFFFFFFFFFFFF6, which is -10. Without it the sign of distance alone is extended.
    int64_t offset = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                         static_cast<uint32_t>(distance))
                                  : static_cast<int64_t>(distance);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The target is worked out before anything moves, so a refused seek leaves the position as it
    // was. From position 100, a FILE_CURRENT move of -150 gives -50 and ERROR_NEGATIVE_SEEK.
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = ::lseek(file->fd(), 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        struct stat info{};
        base = fstat(file->fd(), &info) == 0 ? info.st_size : -1;
    }
    if (base < 0) {
        SetLastErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    const int64_t position = static_cast<int64_t>(base) + offset;
    if (position < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(file->fd(), static_cast<off_t>(position), SEEK_SET) < 0) {
        SetLastErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // The low half of a large valid position can equal INVALID_SET_FILE_POINTER. The cleared last
    // error then tells the caller that the call worked. Position 0x100000010 returns 0x10, with 1
    // in distanceHigh.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(position));
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh)
{
    auto file = std::dynamic_pointer_cast<FileObject>(LookupHandle(handle));
    struct stat info{};
    if (!file || fstat(file->fd(), &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // A size whose low half is 0xFFFFFFFF looks like the failure value, so success is marked in
    // the last error. For 5 GiB the result is 0x40000000, with 1 in sizeHigh.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = std::dynamic_pointer_cast<FileObject>(LookupHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // fsync returns only after the host has passed the file's data on to the disk, so this call
    // may take a while.
    if (::fsync(file->fd()) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}
