// The start-up purge and size budget, the folder tree removal and the export's tree copy.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include "BoomLogTestSupport.h"

namespace boomlogtest {
namespace {

using Folders = BoomLogFixture;
constexpr size_t kMiB = 1024 * 1024;

// Sets or clears the immutable attribute (a folder that even root cannot empty); false where the
// file system has none.
bool SetImmutable(const fs::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TEST_F(Folders, TheBudgetKeepsTheNewestDaysUpToTheOneThatPassesIt)
{
    WriteSizedFile(DayDb("20260504"), 3 * kMiB);
    WriteSizedFile(DayDb("20260505"), 5 * kMiB);
    WriteSizedFile(DayDb("20260506"), 7 * kMiB);
    WriteSizedFile(DayDb("20260507"), 10 * kMiB);
    WriteSizedFile(LogDir() / "20260503" / "BoomMotion_V2.db", 1);
    WriteSizedFile(LogDir() / "20260502" / "note.txt", 1);  // kept: not empty after the database goes
    // Not days: left alone whatever their size.
    WriteSizedFile(LogDir() / "backup" / "BoomMotion_V2.db", 20 * kMiB);
    WriteSizedFile(LogDir() / "20261332" / "BoomMotion_V2.db", 1);
    WriteSizedFile(LogDir() / "2026050" / "BoomMotion_V2.db", 1);
    ApplyLogSizeBudget();
    EXPECT_TRUE(fs::exists(DayDb("20260507")));
    EXPECT_TRUE(fs::exists(DayDb("20260506")));
    EXPECT_TRUE(fs::exists(DayDb("20260505")));
    EXPECT_FALSE(fs::exists(LogDir() / "20260504"));
    EXPECT_FALSE(fs::exists(LogDir() / "20260503"));
    EXPECT_TRUE(fs::exists(LogDir() / "20260502" / "note.txt"));
    EXPECT_TRUE(fs::exists(LogDir() / "backup" / "BoomMotion_V2.db"));
    EXPECT_TRUE(fs::exists(LogDir() / "20261332" / "BoomMotion_V2.db"));
    EXPECT_TRUE(fs::exists(LogDir() / "2026050" / "BoomMotion_V2.db"));
    EXPECT_EQ(ListLogDays(), (std::vector<DWORD>{20260502, 20260505, 20260506, 20260507}));
}

TEST_F(Folders, OneOldFormatFileRemovesTheWholeLog)
{
    const char* const oldNames[] = {"BoomMotion.db", "BoomMotion_V1.db"};
    for (const char* name : oldNames) {
        SCOPED_TRACE(name);
        WriteSizedFile(DayDb("20260507"), 100);
        WriteSizedFile(DayDb("20260501"), 100);
        WriteSizedFile(LogDir() / "20260501" / name, 100);
        PurgeOldFormatLogs();
        EXPECT_FALSE(fs::exists(LogDir()));
        ASSERT_TRUE(EnsureLogFolder());
    }
    // Only the current format, or an old name in a folder that is no day: nothing goes.
    WriteSizedFile(DayDb("20260507"), 100);
    WriteSizedFile(LogDir() / "old" / "BoomMotion.db", 100);
    PurgeOldFormatLogs();
    EXPECT_TRUE(fs::exists(DayDb("20260507")));
    EXPECT_TRUE(fs::exists(LogDir() / "old" / "BoomMotion.db"));
}

TEST_F(Folders, EnsureLogFolderTakesOnlyTheExactName)
{
    fs::remove_all(LogDir());
    fs::create_directories(m_root / "VornKW" / "boommotionlog");
    EXPECT_TRUE(EnsureLogFolder());
    EXPECT_TRUE(fs::is_directory(LogDir()));
    EXPECT_TRUE(fs::is_directory(m_root / "VornKW" / "boommotionlog"));
    // A file of the name is replaced by the folder.
    fs::remove_all(LogDir());
    WriteSizedFile(LogDir(), 5);
    EXPECT_TRUE(EnsureLogFolder());
    EXPECT_TRUE(fs::is_directory(LogDir()));
}

TEST_F(Folders, DeleteFolderTreeEndsOnAFolderThatCannotGo)
{
    WriteSizedFile(LogDir() / "20260507" / "BoomMotion_V2.db", 10);
    WriteSizedFile(LogDir() / "20260506" / "a" / "b" / "c.txt", 10);
    WriteSizedFile(LogDir() / "locked" / "kept.txt", 10);
    if (!SetImmutable(LogDir() / "locked", true))
        GTEST_SKIP() << "no immutable attribute on this file system";
    DeleteFolderTree(L"\\VornKW\\BoomMotionLog");  // must return
    SetImmutable(LogDir() / "locked", false);
    EXPECT_TRUE(fs::exists(LogDir() / "locked" / "kept.txt"));
    EXPECT_FALSE(fs::exists(LogDir() / "20260507"));
    EXPECT_FALSE(fs::exists(LogDir() / "20260506"));
    DeleteFolderTree(L"\\VornKW\\BoomMotionLog");
    EXPECT_FALSE(fs::exists(LogDir()));
    DeleteFolderTree(L"");  // nothing
    EXPECT_TRUE(fs::exists(m_root / "VornKW"));
}

TEST_F(Folders, CopyFolderTreeCopiesIntoAnExistingTree)
{
    WriteSizedFile(DayDb("20260507"), 100);
    WriteSizedFile(LogDir() / "20260506" / "sub" / "x.bin", 7);
    const fs::path usb = m_root / "硬盘";
    fs::create_directories(usb);
    EXPECT_TRUE(CopyFolderTree(L"\\硬盘\\01BC00000042", kBoomLogFolder));
    EXPECT_EQ(fs::file_size(usb / "01BC00000042" / "20260507" / "BoomMotion_V2.db"), 100u);
    EXPECT_EQ(fs::file_size(usb / "01BC00000042" / "20260506" / "sub" / "x.bin"), 7u);
    // A second export over the first: existing folders are fine and files are replaced.
    WriteSizedFile(DayDb("20260507"), 300);
    EXPECT_TRUE(CopyFolderTree(L"\\硬盘\\01BC00000042", kBoomLogFolder));
    EXPECT_EQ(fs::file_size(usb / "01BC00000042" / "20260507" / "BoomMotion_V2.db"), 300u);
    // A file in place of a folder stops the copy.
    fs::remove_all(usb / "01BC00000042" / "20260506");
    WriteSizedFile(usb / "01BC00000042" / "20260506", 1);
    EXPECT_FALSE(CopyFolderTree(L"\\硬盘\\01BC00000042", kBoomLogFolder));
    EXPECT_FALSE(CopyFolderTree(L"", kBoomLogFolder));
    EXPECT_FALSE(CopyFolderTree(L"\\硬盘\\x", L""));
}

TEST_F(Folders, NoDiskNoCopy)
{
    WriteSizedFile(DayDb("20260507"), 100);
    ASSERT_FALSE(fs::exists(m_root / "硬盘"));
    EXPECT_FALSE(CopyFolderTree(L"\\硬盘\\01BC00000042", kBoomLogFolder));
    EXPECT_FALSE(fs::exists(m_root / "硬盘"));
}

}  // namespace
}  // namespace boomlogtest
