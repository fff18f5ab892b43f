/*
 * Checks the Windows-style file calls on a Linux file system, from stdio opening and folder
 * operations to searches and handles. Most tests put files into a temporary root, call the
 * functions with device paths such as \VornKW\a.vorn, and then look at the host files as well as
 * at the return value. GetLastError is compared right after a failing call, since a later call may
 * change it. The USB disk is redirected by a setting shared by the whole process, which its tests
 * set before use.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <set>
#include <string>
#include <vector>
#include "TempRoot.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/kernel/KernelObject.h"

namespace {
// Collects the names in the order the search gives them. A search that finds nothing returns an
// empty list, which looks the same for a missing folder and for a pattern without matches.
std::vector<std::wstring> FindAll(const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFile has already filled in the first match, so the name is taken before the next
    // one is asked for.
    do
        names.push_back(data.cFileName);
    while (FindNextFile(find, &data));
    // Has to come before FindClose, which could change the last error. It shows that the loop
    // ended because the names ran out.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
}

// Follows one file through creation, overwriting and reading. The path is written with
// backslashes, without a leading separator and with forward slashes, and each form must reach the
// same file.
TEST(Stdio, RecordWriterModesOnDevicePaths)
{
    TempRoot root;
    // Creates the folder, since opening a file does not create its parents.
    root.write("VornKW/.keep", "");
    // "r+b" fails on a missing file; "w+b" creates it.
    EXPECT_EQ(_wfopen(L"\\VornKW\\ModifyFlag.vorn", L"r+b"), nullptr);
    FILE* file = _wfopen(L"\\VornKW\\ModifyFlag.vorn", L"w+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite("0123456789", 1, 10, file), 10u);
    std::fclose(file);
    EXPECT_EQ(root.read("VornKW/ModifyFlag.vorn"), "0123456789");

    // "r+b" writes from the start and keeps a longer file's tail.
    file = _wfopen(L"VornKW\\ModifyFlag.vorn", L"r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite("ab", 1, 2, file), 2u);
    std::fclose(file);
    EXPECT_EQ(root.read("VornKW/ModifyFlag.vorn"), "ab23456789");

    file = _wfopen(L"/VornKW/ModifyFlag.vorn", L"rb");
    ASSERT_NE(file, nullptr);
    char bytes[16] = {};
    // Asks for 16 bytes and gets 10, so the short write of "ab" did not shorten the file.
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 10u);
    std::fclose(file);

    file = _wfopen(L"\\VornKW\\ModifyFlag.vorn", L"r");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // A missing folder, a folder as a file, or no mode at all.
    EXPECT_EQ(_wfopen(L"\\NoSuchFolder\\x.vorn", L"w+b"), nullptr);
    EXPECT_EQ(_wfopen(L"\\VornKW", L"r+b"), nullptr);
    EXPECT_EQ(_wfopen(L"\\VornKW\\ModifyFlag.vorn", L""), nullptr);
}

// The device root is put one level below the temporary folder. A path that climbed out would then
// leave its file in that folder, where the test can see it.
TEST(Stdio, DotDotCannotReachOutsideTheRoot)
{
    TempRoot outer;
    const std::string rootDir = outer.host("device");
    std::filesystem::create_directories(rootDir);
    SetDeviceRoot(rootDir);
    FILE* file = _wfopen(L"\\..\\escaped.txt", L"wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_FALSE(outer.exists("escaped.txt"));
    // At the root ".." stays at the root, so the file is still created, but inside.
    EXPECT_TRUE(outer.exists("device/escaped.txt"));
}

// Runs one after the other on the same two files, so each step depends on the state left by those
// before it.
TEST(FileOps, AttributesCopyMoveDelete)
{
    TempRoot root;
    root.write("VornKW/a.vorn", "alpha");
    EXPECT_EQ(GetFileAttributes(L"\\VornKW\\a.vorn"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(L"\\VornKW"), FILE_ATTRIBUTE_DIRECTORY);
    // The error depends on the parent: a missing name in an existing folder is "file not found",
    // while a missing folder is "path not found".
    EXPECT_EQ(GetFileAttributes(L"\\VornKW\\missing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes(L"\\Nowhere\\missing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // TRUE as the last argument makes the copy fail if the target exists. Here there is none yet,
    // so it succeeds.
    EXPECT_TRUE(CopyFile(L"\\VornKW\\a.vorn", L"\\VornKW\\b.vorn", TRUE));
    EXPECT_EQ(root.read("VornKW/b.vorn"), "alpha");
    // Different content in the target shows whether the next two copies replace it: with TRUE it
    // must stay, with FALSE it must change.
    root.write("VornKW/b.vorn", "older");
    EXPECT_FALSE(CopyFile(L"\\VornKW\\a.vorn", L"\\VornKW\\b.vorn", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(root.read("VornKW/b.vorn"), "older");
    EXPECT_TRUE(CopyFile(L"\\VornKW\\a.vorn", L"\\VornKW\\b.vorn", FALSE));
    EXPECT_EQ(root.read("VornKW/b.vorn"), "alpha");
    // A file copied onto itself keeps its content.
    EXPECT_FALSE(CopyFile(L"\\VornKW\\a.vorn", L"VornKW/a.vorn", FALSE));
    EXPECT_EQ(root.read("VornKW/a.vorn"), "alpha");
    EXPECT_FALSE(CopyFile(L"\\VornKW\\missing", L"\\VornKW\\c.vorn", FALSE));
    // A copy that fails for want of a source must not leave an empty target behind.
    EXPECT_FALSE(root.exists("VornKW/c.vorn"));
    EXPECT_FALSE(CopyFile(L"\\VornKW\\a.vorn", L"\\Nowhere\\c.vorn", FALSE));
    EXPECT_EQ(FindAll(L"\\VornKW\\*"), (std::vector<std::wstring>{L"a.vorn", L"b.vorn"}));  // no leftovers

    // Moving never replaces a file.
    EXPECT_FALSE(MoveFile(L"\\VornKW\\a.vorn", L"\\VornKW\\b.vorn"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFile(L"\\VornKW\\a.vorn", L"\\VornKW\\renamed.vorn"));
    EXPECT_FALSE(root.exists("VornKW/a.vorn"));
    EXPECT_EQ(root.read("VornKW/renamed.vorn"), "alpha");
    // The source was renamed just above, so this move has nothing to work on.
    EXPECT_FALSE(MoveFile(L"\\VornKW\\a.vorn", L"\\VornKW\\x.vorn"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(DeleteFile(L"\\VornKW\\renamed.vorn"));
    EXPECT_FALSE(root.exists("VornKW/renamed.vorn"));
    EXPECT_FALSE(DeleteFile(L"\\VornKW\\renamed.vorn"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFile(L"\\VornKW"));  // a folder is not deleted as a file
    EXPECT_TRUE(root.exists("VornKW/b.vorn"));
}

// Builds a folder inside a folder and takes it down again. The inner path is given once with a
// trailing backslash and once without, and both must mean the same folder.
TEST(FileOps, DirectoriesCreateAndRemove)
{
    TempRoot root;
    EXPECT_TRUE(CreateDirectory(L"\\VornKW", nullptr));
    EXPECT_TRUE(CreateDirectory(L"\\VornKW\\BoomMotionLog\\", nullptr));
    EXPECT_FALSE(CreateDirectory(L"\\VornKW\\BoomMotionLog", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectory(L"\\A\\B", nullptr));  // parents are not made
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    root.write("VornKW/BoomMotionLog/20240101.db", "x");
    // A folder with content is refused and its file stays. Only after the file is deleted does the
    // same call succeed.
    EXPECT_FALSE(RemoveDirectory(L"\\VornKW\\BoomMotionLog"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(root.exists("VornKW/BoomMotionLog/20240101.db"));
    EXPECT_TRUE(DeleteFile(L"\\VornKW\\BoomMotionLog\\20240101.db"));
    EXPECT_TRUE(RemoveDirectory(L"\\VornKW\\BoomMotionLog"));
    EXPECT_EQ(GetFileAttributes(L"\\VornKW\\BoomMotionLog"), INVALID_FILE_ATTRIBUTES);
}

// Moves the USB disk between four places: a folder in the root, a plain folder, a mount point and
// a missing folder. Files may be written in the first case, and in the second and last the calls
// must fail.
TEST(FileOps, UsbDiskCopyAcrossFolders)
{
    TempRoot root;
    root.write("VornKW/BoomMotionLog/20240101.db", "records");
    // Without --usb the root's own folder stands in for the disk.
    std::filesystem::create_directories(root.host("硬盘"));
    SetUsbDiskDir("");
    // An ASSERT, because the copy below needs this folder as its target.
    ASSERT_TRUE(CreateDirectory(L"\\硬盘\\1234", nullptr));
    EXPECT_TRUE(CopyFile(L"\\VornKW\\BoomMotionLog\\20240101.db", L"\\硬盘\\1234\\20240101.db", FALSE));
    EXPECT_EQ(root.read("硬盘/1234/20240101.db"), "records");
    // A folder given as the disk that is no mount point is no stick: nothing lands on the panel.
    std::filesystem::create_directories(root.host("usb"));
    SetUsbDiskDir(root.host("usb"));
    EXPECT_FALSE(IsUsbDiskPresent());
    EXPECT_FALSE(CreateDirectory(L"\\硬盘\\1234", nullptr));
    EXPECT_FALSE(CopyFile(L"\\VornKW\\BoomMotionLog\\20240101.db", L"\\硬盘\\x.db", FALSE));
    // Looks at the host folder too, since a refused call could still have left something there.
    EXPECT_FALSE(root.exists("usb/1234"));
    // A mount point is a stick.
    SetUsbDiskDir("/proc");
    // On Linux /proc is a mount point of its own, so it serves as a stick without one being
    // plugged in.
    EXPECT_TRUE(IsUsbDiskPresent());
    // The disk is absent when its folder is missing.
    SetUsbDiskDir(root.host("no-stick"));
    EXPECT_EQ(GetFileAttributes(L"\\硬盘"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CopyFile(L"\\VornKW\\BoomMotionLog\\20240101.db", L"\\硬盘\\x.db", FALSE));
}

// Puts links on the disk that lead to a folder outside it, then tries to create or copy through
// each of them. The calls must fail and the outside folder must keep its one file unchanged, while
// real folders and files on the same disk go on working.
TEST(FileOps, UsbDiskLinksAreNeverFollowed)
{
    namespace fs = std::filesystem;
    TempRoot root;
    root.write("VornKW/log.db", "records");
    root.write("outside/kept.db", "kept");
    fs::create_directories(root.host("硬盘/real"));
    fs::create_directory_symlink(root.host("outside"), root.host("硬盘/folder"));
    fs::create_symlink(root.host("outside/kept.db"), root.host("硬盘/real/file.db"));
    // A copy to next.db first writes under this temporary name. With a link already there, the
    // data would land in the outside file if the link were followed.
    fs::create_symlink(root.host("outside/kept.db"), root.host("硬盘/real/next.db.copy~"));
    SetUsbDiskDir("");
    ASSERT_TRUE(IsUsbDiskPresent());
    // The call is stored and not run when the table is built, so the state outside can be checked
    // after each one.
    struct Case {
        const char* what;
        std::function<BOOL()> call;
    };
    const Case refused[] = {
        {"folder in a linked folder", [] { return CreateDirectory(L"\\硬盘\\folder\\x", nullptr); }},
        {"folder over a link", [] { return CreateDirectory(L"\\硬盘\\folder", nullptr); }},
        {"file in a linked folder", [] { return CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\folder\\x.db", FALSE); }},
        {"file over a link", [] { return CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\real\\file.db", FALSE); }},
        {"temporary a link", [] { return CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\real\\next.db", FALSE); }},
        {"file through .. into a link", [] { return CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\real\\..\\folder\\y", FALSE); }},
    };
    for (const Case& c : refused) {
        // Adds the description of the case to a failure message, as the checks in the loop are the
        // same for each case.
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(root.read("outside/kept.db"), "kept");
        // Counts the entries of the outside folder. It started with one file, so a second would be
        // something written through a link.
        EXPECT_EQ(std::distance(fs::directory_iterator(root.host("outside")), fs::directory_iterator()), 1);
    }
    // The link must still be a link: replacing it with a real file would also have left the
    // outside file unchanged.
    EXPECT_TRUE(fs::is_symlink(root.host("硬盘/real/file.db")));
    // A link on the stick is no folder; real folders and files are.
    EXPECT_EQ(GetFileAttributes(L"\\硬盘\\folder"), FILE_ATTRIBUTE_NORMAL);
    // The file does exist behind the link, so finding nothing here shows that reading attributes
    // does not pass through links either.
    EXPECT_EQ(GetFileAttributes(L"\\硬盘\\folder\\kept.db"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(L"\\硬盘\\real"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(L"\\硬盘"), FILE_ATTRIBUTE_DIRECTORY);
    // The same calls on real folders must succeed, or the refusals above could come from a disk
    // that refuses everything.
    EXPECT_TRUE(CreateDirectory(L"\\硬盘\\real\\day", nullptr));
    EXPECT_TRUE(CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\real\\day\\log.db", FALSE));
    EXPECT_TRUE(CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\real\\day\\log.db", FALSE));  // over a real file
    EXPECT_EQ(root.read("硬盘/real/day/log.db"), "records");

    // The root's own folder as a link is no disk.
    fs::remove_all(root.host("硬盘"));
    fs::create_directory_symlink(root.host("outside"), root.host("硬盘"));
    // A linked folder does not count as the disk even though its target exists, so the calls below
    // fail as they do without a stick.
    EXPECT_FALSE(IsUsbDiskPresent());
    EXPECT_FALSE(CreateDirectory(L"\\硬盘\\x", nullptr));
    EXPECT_FALSE(CopyFile(L"\\VornKW\\log.db", L"\\硬盘\\x.db", FALSE));
    EXPECT_EQ(GetFileAttributes(L"\\硬盘\\kept.db"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(std::distance(fs::directory_iterator(root.host("outside")), fs::directory_iterator()), 1);
    // The folder named by --usb may be reached through a link (here to a mount point).
    fs::create_directory_symlink("/proc", root.host("stick"));
    SetUsbDiskDir(root.host("stick"));
    EXPECT_TRUE(IsUsbDiskPresent());
    // /proc/sys is a folder on Linux, so finding it shows that the path really goes through the
    // link to the mount point.
    EXPECT_EQ(GetFileAttributes(L"\\硬盘\\sys"), FILE_ATTRIBUTE_DIRECTORY);
    // The setting outlives the test, so it is put back for those that follow.
    SetUsbDiskDir("");
}

// A rename cannot cross file systems, so this move has to copy the file and then delete the
// source. That needs a second file system, for which /dev/shm is used if it differs from the one
// holding the temporary root.
TEST(FileOps, MoveToAnotherDiskCopiesAndRemoves)
{
    TempRoot root;
    char pattern[] = "/dev/shm/kernel-usb-XXXXXX";
    struct stat shm{};
    struct stat tmp{};
    // The order matters: mkdtemp comes last, so no folder is created when an earlier condition
    // already skips the test. It also replaces the X characters in pattern with the real name used
    // below.
    if (stat("/dev/shm", &shm) != 0 || stat(root.dir().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        !mkdtemp(pattern))
        GTEST_SKIP() << "no second file system here";
    SetUsbDiskDir(pattern);
    root.write("VornKW/log.db", "rows");
    EXPECT_TRUE(MoveFile(L"\\VornKW\\log.db", L"\\硬盘\\log.db"));
    EXPECT_FALSE(root.exists("VornKW/log.db"));
    std::ifstream moved(std::string(pattern) + "/log.db");
    std::string content;
    // Reads one word, which is enough because the content has no spaces.
    moved >> content;
    EXPECT_EQ(content, "rows");
    root.write("VornKW/log.db", "again");
    EXPECT_FALSE(MoveFile(L"\\VornKW\\log.db", L"\\硬盘\\log.db"));  // never replaces
    // A refused move has to leave the source where it was.
    EXPECT_TRUE(root.exists("VornKW/log.db"));
    // This folder lies outside the temporary root and is removed here by hand.
    std::filesystem::remove_all(pattern);
}

// The names are listed in the order in which the search must return them.
struct FindCase {
    const wchar_t* pattern;
    std::vector<std::wstring> names;
};

// The expected order is by character code: digits, capitals, small letters and then Chinese. That
// is why Sub and Upper.DB come before a.b.txt.
TEST(FindFiles, PatternsSelectNamesInOrder)
{
    TempRoot root;
    for (const char* name : {"VornKW/BoomMotionLog/20240101.db", "VornKW/BoomMotionLog/20240102.db",
                             "VornKW/BoomMotionLog/notes", "VornKW/BoomMotionLog/a.b.txt",
                             "VornKW/BoomMotionLog/Upper.DB", "VornKW/BoomMotionLog/日志.db"})
        root.write(name, "12345");
    std::filesystem::create_directories(root.host("VornKW/BoomMotionLog/Sub"));

    // "*.*" also selects names without a dot, such as notes and Sub. "*.db" leaves out Upper.DB
    // because the case of letters counts, and "?" stands for one character, so 2024010?.db selects
    // both dated files.
    const FindCase cases[] = {
        {L"\\VornKW\\BoomMotionLog\\*.*",
         {L"20240101.db", L"20240102.db", L"Sub", L"Upper.DB", L"a.b.txt", L"notes", L"日志.db"}},
        {L"\\VornKW\\BoomMotionLog\\*",
         {L"20240101.db", L"20240102.db", L"Sub", L"Upper.DB", L"a.b.txt", L"notes", L"日志.db"}},
        {L"\\VornKW\\BoomMotionLog\\*.db", {L"20240101.db", L"20240102.db", L"日志.db"}},  // names keep their case
        {L"/VornKW/BoomMotionLog/2024010?.db", {L"20240101.db", L"20240102.db"}},
        {L"VornKW\\BoomMotionLog\\*0102*", {L"20240102.db"}},
        {L"\\VornKW\\BoomMotionLog\\*.txt", {L"a.b.txt"}},
        {L"\\VornKW\\BoomMotionLog\\notes", {L"notes"}},
        {L"\\VornKW\\BoomMotionLog\\*.xls", {}},
        {L"\\VornKW\\*", {L"BoomMotionLog"}},
        {L"\\VornKW\\Missing\\*.*", {}},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(FindAll(c.pattern), c.names) << WideToUtf8(c.pattern);
}

// Steps through a search by hand to check the data of each entry and the error codes. The folder
// comes first because "D" sorts before "o".
TEST(FindFiles, DataAndErrors)
{
    TempRoot root;
    root.write("VornKW/Log/one.db", "12345");
    std::filesystem::create_directories(root.host("VornKW/Log/Day"));
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(L"\\VornKW\\Log\\*.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, L"Day");
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(FindNextFile(find, &data));
    EXPECT_STREQ(data.cFileName, L"one.db");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_FALSE(FindNextFile(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    // The handle is already closed, so closing it again must report failure.
    EXPECT_FALSE(FindClose(find));

    // An existing folder without a match and a missing folder both give no handle, and only the
    // error code tells them apart.
    EXPECT_EQ(FindFirstFile(L"\\VornKW\\Log\\*.xls", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFile(L"\\VornKW\\Gone\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// One way of opening, tried with or without an existing file. An opened file may still come with
// an error code: opening an old file with CREATE_ALWAYS or OPEN_ALWAYS reports
// ERROR_ALREADY_EXISTS.
struct DispositionCase {
    DWORD disposition;
    bool fileBefore;
    bool opens;
    DWORD error;         // GetLastError after the call
    const char* after;   // content afterwards (null: no file)
};

TEST(CreateFileHandles, DispositionsOnRegularFiles)
{
    const DispositionCase cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const DispositionCase& c : cases) {
        // A new root for each case, so that a file left by one cannot be the existing file of the
        // next.
        TempRoot root;
        if (c.fileBefore)
            root.write("f.bin", "old");
        // Sets a value that no case expects, so a call that leaves the last error alone is
        // noticed, even where ERROR_SUCCESS is expected.
        SetLastError(12345);
        HANDLE file = CreateFile(L"\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // Taken at once, because the checks and CloseHandle below could change it.
        const DWORD error = GetLastError();
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << "disposition " << c.disposition << " file " << c.fileBefore;
        EXPECT_EQ(error, c.error) << "disposition " << c.disposition << " file " << c.fileBefore;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (c.after)
            EXPECT_EQ(root.read("f.bin"), c.after) << "disposition " << c.disposition;
        else
            EXPECT_FALSE(root.exists("f.bin"));
    }
}

// Follows the file position through one handle, where each expected number builds on the call
// before. The handle is then reopened for reading only to show that writing fails.
TEST(CreateFileHandles, ReadWriteSeekSize)
{
    TempRoot root;
    HANDLE file = CreateFile(L"\\data.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);

    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    char bytes[16] = {};
    ASSERT_TRUE(ReadFile(file, bytes, 3, &done, nullptr));
    EXPECT_EQ(std::string(bytes, done), "234");
    // The read of 3 bytes from position 2 ended at 5, and one further is 6.
    EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_CURRENT), 6u);
    // Two before the end of 10 bytes is 8, so the next read gets only "89" of the 16 bytes asked
    // for.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(file, bytes, 16, &done, nullptr));
    EXPECT_EQ(std::string(bytes, done), "89");
    ASSERT_TRUE(ReadFile(file, bytes, 16, &done, nullptr));  // at the end: TRUE with nothing
    EXPECT_EQ(done, 0u);

    // 20 back from position 10 would be before the start, which is refused.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Moving by 0 from the current position is the way to ask for it.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 10u);  // the position stayed

    // Holds the upper half of a 64-bit distance on the way in and of the new position on the way
    // out, and is 0 for small files.
    LONG high = 0;
    EXPECT_EQ(SetFilePointer(file, 4, &high, FILE_BEGIN), 4u);
    EXPECT_EQ(high, 0);
    // Replaces the two bytes at 4 and 5 only, which gives "0123xy6789".
    ASSERT_TRUE(WriteFile(file, "xy", 2, &done, nullptr));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(root.read("data.bin"), "0123xy6789");

    // Read-only handles cannot write.
    file = CreateFile(L"\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(file, "z", 1, &done, nullptr));
    // The count still held a value from earlier calls, so a failed write has to set it to 0.
    EXPECT_EQ(done, 0u);
    CloseHandle(file);
    EXPECT_EQ(root.read("data.bin"), "0123xy6789");

    EXPECT_EQ(CreateFile(L"\\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(nullptr, bytes, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A stand-in stream object: ReadFile and WriteFile on its handle reach it.
class CountingStream : public KernelObject {
public:
    // Delivers the full count each time, so the caller's count shows that the request arrived
    // unchanged.
    BOOL Read(void* buffer, DWORD count, DWORD* read) override
    {
        // The value differs from the zeros in the caller's buffer, so a read that never got here
        // would be noticed.
        std::memset(buffer, 0xA5, count);
        *read = count;
        ++reads;
        return TRUE;
    }
    // Keeps only the length, as the test checks that the call arrives and not what it carries.
    BOOL Write(const void*, DWORD count, DWORD* written) override
    {
        *written = count;
        lastWrite = count;
        return TRUE;
    }
    int reads = 0;
    DWORD lastWrite = 0;
};

// The test keeps its own shared pointer to the stream, so the counters can still be read after the
// handle is closed.
TEST(CreateFileHandles, StreamHandlesDispatchToTheirObject)
{
    auto stream = std::make_shared<CountingStream>();
    HANDLE handle = MakeHandle(stream);
    unsigned char record[12] = {};
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(handle, record, 8, &done, nullptr));
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(record[0], 0xA5);
    ASSERT_TRUE(WriteFile(handle, record, 12, &done, nullptr));
    EXPECT_EQ(stream->lastWrite, 12u);
    // Seeking makes sense only for files, so a stream handle is refused.
    EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);  // not a file
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(ReadFile(handle, record, 8, &done, nullptr));
    // The read after CloseHandle failed without reaching the object, so only the first one was
    // counted.
    EXPECT_EQ(stream->reads, 1);
}

// XYZ9: has three letters, a digit and a colon, and is taken as a device. AB12: has two letters
// and two digits, and becomes an ordinary file with the colon in its name.
TEST(CreateFileHandles, DeviceNamesNeverBecomeFiles)
{
    TempRoot root;
    // An unknown device fails as a driver that is not there; it is not a file in the root.
    HANDLE handle = CreateFile(L"XYZ9:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    // Nothing at all may have been created in the root by the failed open.
    EXPECT_TRUE(std::filesystem::is_empty(root.dir()));
    // Other names with a colon are files.
    handle = CreateFile(L"AB12:", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(root.exists("AB12:"));
}
}  // namespace
