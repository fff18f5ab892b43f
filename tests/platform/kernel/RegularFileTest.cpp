// What may stand where the display expects a file: only regular files (links followed) are
// opened, whatever opens them, and files read whole are bounded. Nothing else is opened in a
// way that waits, truncated or written.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <vector>
#include <unistd.h>
#include "TempRoot.h"
#include "platform/AfxFile.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/kernel/RegularFile.h"

namespace fs = std::filesystem;

namespace {

// Ends the test program with a clear word when the body does not return in time: an open that
// waits on a FIFO would otherwise hang the run.
void WithinTime(const std::string& what, const std::function<void()>& body)
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    // The body stays on the calling thread and only the timer runs here, since a thread stuck in a
    // blocking open cannot be stopped from outside. That is why running out of time ends the whole
    // process.
    std::thread watch([&] {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers a body that finishes before this wait begins, when the notification
        // would go unheard, and also spurious wakeups.
        if (!ended.wait_for(guard, std::chrono::seconds(30), [&] { return done; })) {
            std::fprintf(stderr, "FAILED: %s waited (an open or read blocked)\n", what.c_str());
            std::abort();
        }
    });
    body();
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    ended.notify_one();
    // The watcher uses the mutex, condition and flag by reference, so it must end before these
    // locals go. The body therefore has to return normally.
    watch.join();
}

// A unix socket bound at path; the descriptor stays open for the test.
int BindSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // If the bind fails, the descriptor is closed before -1 is returned. If socket itself failed,
    // its negative result passes straight through to the return below.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// lstat does not follow links, so a link reports as a link. A writer that replaced the link with a
// plain file would change the result. 0 means nothing could be examined at that path.
mode_t KindOf(const std::string& hostPath)
{
    struct stat info{};
    return ::lstat(hostPath.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// One kind of thing to put at the tested path, with the outcome expected of it. The two flags
// differ for a file over the size limit: it opens as a regular file but is refused when it is to
// be read whole.
struct Case {
    const char* what;
    // Makes the thing at host path; false when the host cannot make it.
    std::function<bool(TempRoot&, const std::string&)> make;
    bool regular;  // opened as a file
    bool whole;    // taken as a file read whole
};

// Must not be empty, because the reader test takes one byte from each regular file.
const std::string kSmall = "[TcpIp]\nIpAddress=10.0.0.1\n";

bool MakeRegular(TempRoot& root, const std::string&) { root.write("VornZN/x.ini", kSmall); return true; }

// The descriptions also become test names through CaseName, so they must stay distinct once other
// characters turn into underscores.
const Case kCases[] = {
    {"a regular file", MakeRegular, true, true},
    {"a FIFO", [](TempRoot&, const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, false, false},
    {"a folder", [](TempRoot&, const std::string& p) { return fs::create_directory(p); }, false, false},
    {"a link to a character device",
     [](TempRoot&, const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }, false, false},
    {"a socket", [](TempRoot&, const std::string& p) { return BindSocket(p) >= 0; }, false, false},
    {"a link to a regular file",
     [](TempRoot& root, const std::string& p) {
         root.write("VornZN/target.ini", kSmall);
         // The target is relative to the folder that holds the link, so target.ini is looked up in
         // VornZN.
         return ::symlink("target.ini", p.c_str()) == 0;
     },
     true, true},
    {"a link to a FIFO",
     [](TempRoot& root, const std::string& p) {
         return ::mkfifo(root.host("VornZN/pipe").c_str(), 0644) == 0 && ::symlink("pipe", p.c_str()) == 0;
     },
     false, false},
    {"a regular file of exactly 1 MiB",
     [](TempRoot& root, const std::string&) {
         // The limit is inclusive: a file of exactly WHOLE_FILE_LIMIT bytes is taken, and the next
         // case, one byte longer, is not.
         root.write("VornZN/x.ini", std::string(WHOLE_FILE_LIMIT, 'a'));
         return true;
     },
     true, true},
    {"a regular file over 1 MiB",
     [](TempRoot& root, const std::string&) {
         root.write("VornZN/x.ini", std::string(WHOLE_FILE_LIMIT + 1, 'a'));
         return true;
     },
     true, false},
};

class RegularFileTest : public ::testing::TestWithParam<Case> {
protected:
    // The order matters: mkfifo, symlink and bind do not create parent folders, and the kind and
    // content can be recorded only once the thing exists.
    void SetUp() override
    {
        fs::create_directories(root.host("VornZN"));
        ASSERT_TRUE(GetParam().make(root, host)) << "cannot make " << GetParam().what;
        kind = KindOf(host);
        // Content is read only for regular files, since reading a FIFO could wait for a writer and
        // /dev/zero has no end.
        before = GetParam().regular ? root.read("VornZN/x.ini") : std::string();
    }
    // The thing is still what it was, with what it held.
    void ExpectUntouched()
    {
        EXPECT_EQ(KindOf(host), kind);
        if (GetParam().regular) {
            EXPECT_EQ(root.read("VornZN/x.ini"), before);
        }
    }

    // Must be declared before host, whose initializer calls it; members are initialized in order
    // of declaration.
    TempRoot root;
    // The device form of the same place that host names on the host: calls under test use path,
    // and the checks use host.
    const wchar_t* path = L"\\VornZN\\x.ini";
    std::string host = root.host("VornZN/x.ini");
    mode_t kind = 0;
    std::string before;
};

TEST_P(RegularFileTest, ReadersOpenOnlyARegularFile)
{
    const Case& c = GetParam();
    WithinTime(c.what, [&] {
        // r+b opens for update but neither creates nor truncates, so it belongs with the readers
        // and must leave the content as it was.
        for (const wchar_t* mode : {L"rb", L"r", L"r+b"}) {
            FILE* file = _wfopen(path, mode);
            EXPECT_EQ(file != nullptr, c.regular) << WideToUtf8(mode);
            if (file) {
                char byte = 0;
                EXPECT_EQ(std::fread(&byte, 1, 1, file), 1u);
                std::fclose(file);
            } else {
                EXPECT_TRUE(errno == EACCES || errno == EISDIR) << std::strerror(errno);
            }
        }
        CFile cfile;
        EXPECT_EQ(cfile.Open(path, CFile::modeRead | CFile::typeBinary) != FALSE, c.regular);
        cfile.Close();
        // OPEN_EXISTING takes only what is already there, so a refusal here is about the kind of
        // thing found.
        HANDLE handle = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE, c.regular);
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        else
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // Here the tested thing is the source, so a FIFO or device must be refused before any
        // copying could wait or run without end.
        EXPECT_EQ(CopyFile(path, L"\\VornZN\\copy.ini", FALSE) != FALSE, c.regular);
    });
    ExpectUntouched();
}

// Writers over what is no regular file (a regular file is written: the file tests cover that).
class IrregularFileTest : public RegularFileTest {};

TEST_P(IrregularFileTest, WritersNeitherWaitNorReplaceIt)
{
    const Case& c = GetParam();
    WithinTime(c.what, [&] {
        // A record writer: the file as it is, else a new one.
        FILE* file = _wfopen(path, L"r+b");
        // Falling through to w+b covers the mode that would create or truncate, and the result
        // must be null after both attempts.
        if (!file)
            file = _wfopen(path, L"w+b");
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(_wfopen(path, L"ab"), nullptr);
        CFile cfile;
        EXPECT_FALSE(cfile.Open(path, CFile::modeWrite | CFile::modeNoTruncate | CFile::typeBinary));
        // modeCreate without modeNoTruncate would empty an existing file, while the next call asks
        // to keep the content; both must be refused.
        EXPECT_FALSE(cfile.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        EXPECT_FALSE(cfile.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        HANDLE handle = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        // A valid source, so that only the destination can be the reason the copy fails.
        root.write("VornZN/new.ini", kSmall);
        EXPECT_FALSE(CopyFile(L"\\VornZN\\new.ini", path, FALSE));
        CppSQLite3DB db;
        // SQLite opens files by its own calls, so the database wrapper needs its own check. It
        // must throw and leave the object closed.
        EXPECT_THROW(db.open(path), CppSQLite3Exception);
        EXPECT_FALSE(db.isOpen());
    });
    ExpectUntouched();
}

TEST_P(RegularFileTest, AFileReadWholeIsTakenUpToOneMebibyte)
{
    const Case& c = GetParam();
    WithinTime(c.what, [&] {
        FILE* file = OpenWholeFile(path, L"rb");
        EXPECT_EQ(file != nullptr, c.whole);
        if (file)
            std::fclose(file);
        else
            EXPECT_TRUE(errno == EACCES || errno == EISDIR || errno == EFBIG) << std::strerror(errno);
        EXPECT_EQ(IsWholeReadableFile(path) != FALSE, c.whole);
        // Only the oversized file is regular but not whole, so this error code separates "too
        // large" from "wrong kind".
        if (c.regular && !c.whole) {
            EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
        }
    });
    ExpectUntouched();
}

// GoogleTest accepts only letters, digits and underscores here, so "a FIFO" becomes a_FIFO. The
// cast is needed because isalnum is undefined for negative char values.
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Selects by the regular flag, so the oversized file stays out: writers may open it.
std::vector<Case> IrregularCases()
{
    std::vector<Case> cases;
    for (const Case& c : kCases)
        if (!c.regular)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegularFileTest, ::testing::ValuesIn(kCases), CaseName);
// A derived fixture does not inherit the base's TEST_P bodies, so this runs only the writer test,
// over the irregular kinds.
INSTANTIATE_TEST_SUITE_P(Kinds, IrregularFileTest, ::testing::ValuesIn(IrregularCases()), CaseName);

TEST(RegularFile, AMissingFileIsCreatedByAWriterAndNotByAReader)
{
    TempRoot root;
    fs::create_directories(root.host("VornKW"));
    // The reader goes first: had it created the file, the ERROR_FILE_NOT_FOUND check below would
    // fail.
    EXPECT_EQ(_wfopen(L"\\VornKW\\a.vorn", L"rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(IsWholeReadableFile(L"\\VornKW\\a.vorn"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // w+b creates the file but not its folder, which is why VornKW is made beforehand.
    FILE* file = _wfopen(L"\\VornKW\\a.vorn", L"w+b");
    ASSERT_NE(file, nullptr);
    // The stream blocks as a file does: nothing of the non-blocking open is left.
    EXPECT_EQ(fcntl(fileno(file), F_GETFL) & O_NONBLOCK, 0);
    std::fclose(file);
    EXPECT_TRUE(root.exists("VornKW/a.vorn"));
}

TEST(RegularFile, EachRefusedPathIsNamedOnceOnStandardError)
{
    TempRoot root;
    fs::create_directories(root.host("VornKW"));
    ASSERT_EQ(::mkfifo(root.host("VornKW/TimeQuery.vorn").c_str(), 0644), 0);
    ::testing::internal::CaptureStderr();
    // Three refusals of one path must give a single message; the comparison below takes the whole
    // captured text, so a repeated line would fail it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(_wfopen(L"\\VornKW\\TimeQuery.vorn", L"r+b"), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The message names the host path, not the device path passed to _wfopen.
    const std::string line = root.host("VornKW/TimeQuery.vorn") + ": a FIFO, not a regular file; not read\n";
    EXPECT_EQ(said, line);
}

}  // namespace
