// Only regular files are opened as the display's files; see RegularFile.h.
#include "platform/kernel/RegularFile.h"
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names the kind for the refusal message. The file type bits of a mode hold one value, so at most
// one test matches and their order is free; a symbolic link's mode, for one, falls through to the
// last line.
const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "not a regular file";
}

// One line on standard error for each path and reason, however often the path is tried.
void ReportOnce(const std::string& hostPath, const std::string& why)
{
    // Guards the set below, since files may be opened on several threads at once.
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    // insert reports true only for a new pair. A path refused first as a folder and later as a
    // FIFO gives two lines, a second try at the same folder none.
    if (reported.insert(hostPath + '\n' + why).second)
        std::fprintf(stderr, "%s: %s; not read\n", hostPath.c_str(), why.c_str());
}

// Reports a path that is no regular file; errno as IsIrregularFile sets it.
void RefuseKind(const std::string& hostPath, mode_t mode)
{
    ReportOnce(hostPath, std::string(KindOf(mode)) + ", not a regular file");
    // Set after the report, because writing to standard error may change errno and callers read it
    // as the reason.
    errno = S_ISDIR(mode) ? EISDIR : EACCES;
}

// The length is part of the reported reason, so a file refused at 70000 bytes and again at 80000
// is named twice, while retries at one length stay silent.
void RefuseLength(const std::string& hostPath, uint64_t length, uint64_t limit)
{
    ReportOnce(hostPath, std::to_string(length) + " bytes, more than the " + std::to_string(limit) +
                             " bytes a settings or text file may hold");
    errno = EFBIG;
}

// The open(2) flags of an fopen mode, and the mode fdopen takes for them.
bool StreamFlags(const char* mode, int& flags, std::string& streamMode)
{
    // Only the first letter chooses between reading, truncating and appending; a null or empty
    // mode fails here too.
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        return false;
    bool update = false;
    bool exclusive = false;
    // Letters other than "+" and "x", such as "b", are skipped without an error.
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+')
            update = true;
        else if (*m == 'x')
            exclusive = true;
    }
    // For "w+x" access is O_RDWR, the next line adds O_CREAT and O_TRUNC, then O_EXCL follows, and
    // streamMode becomes "w+b". For plain "a" the flags are O_WRONLY, O_CREAT and O_APPEND.
    const int access = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    flags = access | (mode[0] == 'w' ? O_CREAT | O_TRUNC : mode[0] == 'a' ? O_CREAT | O_APPEND : 0);
    if (exclusive && mode[0] != 'r')
        flags |= O_EXCL;
    // The "x" is left out: O_EXCL has done its work by the time fdopen wraps the descriptor.
    streamMode = std::string(1, mode[0]) + (update ? "+" : "") + "b";
    return true;
}

}  // namespace

bool IsIrregularFile(const std::string& hostPath)
{
    struct stat info{};
    // Any failure of stat counts as not irregular, not just a missing path, so the caller's own
    // open has to report that error. stat follows links, so the target's kind decides.
    if (::stat(hostPath.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return false;
    RefuseKind(hostPath, info.st_mode);
    return true;
}

void ReportIrregularFile(const std::string& hostPath, mode_t mode) { RefuseKind(hostPath, mode); }

int OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode)
{
    struct stat info{};
    // The look has to treat a final link as the open will: with O_NOFOLLOW it examines the link
    // itself, otherwise the target.
    const int lookup = (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
    // A failed look is no refusal, so O_CREAT can still make a missing file and openat supplies
    // errno for the rest. A link seen under O_NOFOLLOW is let through for openat to reject with
    // ELOOP.
    if (::fstatat(folder, name.c_str(), &info, lookup) == 0 && !S_ISREG(info.st_mode) &&
        !(lookup && S_ISLNK(info.st_mode))) {
        RefuseKind(name, info.st_mode);
        return -1;
    }
    // Not blocking, in case the path was swapped for a FIFO since the look above.
    const int fd = ::openat(folder, name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    // The descriptor is checked this time, not the name, so the answer holds for what was really
    // opened.
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Closing comes first so that the errno set by RefuseKind is the one the caller sees.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        RefuseKind(name, info.st_mode);
        return -1;
    }
    // O_NONBLOCK was added only for the open; it is taken off again unless the caller asked for
    // it, leaving the other status flags as they are.
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenRegularFile(const std::string& hostPath, int flags, mode_t mode)
{
    return OpenRegularFileAt(AT_FDCWD, hostPath, flags, mode);
}

FILE* OpenRegularStream(const std::string& hostPath, const char* mode)
{
    int flags = 0;
    std::string streamMode;
    if (!StreamFlags(mode, flags, streamMode)) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenRegularFile(hostPath, flags);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, streamMode.c_str());
    // On success the stream owns fd and fclose closes it. On failure fd is still ours and is
    // closed here, with the errno of fdopen kept across the close.
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

FILE* OpenBoundedStream(const std::string& hostPath, const char* mode, uint64_t limit)
{
    FILE* stream = OpenRegularStream(hostPath, mode);
    if (!stream)
        return nullptr;
    struct stat info{};
    // The size comes from the open stream, so a later swap of the path cannot change which file is
    // measured. A file of exactly limit bytes passes.
    if (::fstat(::fileno(stream), &info) == 0 && static_cast<uint64_t>(info.st_size) <= limit)
        return stream;
    std::fclose(stream);
    RefuseLength(hostPath, static_cast<uint64_t>(info.st_size), limit);
    return nullptr;
}

// Opens nothing, so the answer describes the path only at the time of the call; OpenBoundedStream
// measures the file it has opened.
int CheckBoundedFile(const std::string& hostPath, uint64_t limit)
{
    struct stat info{};
    if (::stat(hostPath.c_str(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode)) {
        RefuseKind(hostPath, info.st_mode);
        // RefuseKind has just set errno to EISDIR or EACCES; nothing may come between the two
        // lines.
        return errno;
    }
    if (static_cast<uint64_t>(info.st_size) > limit) {
        RefuseLength(hostPath, static_cast<uint64_t>(info.st_size), limit);
        return errno;
    }
    return 0;
}
