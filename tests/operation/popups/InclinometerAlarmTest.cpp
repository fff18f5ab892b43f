// The inclinometer alarm (page 22) and its records page (page 11): the choice to the controller,
// the ring of 100 records in InclAlarRecdTxt.vorn and the list of ten rows a page.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#include "machine/LittleEndian.h"
#include "operation/InclAlarmDlg.h"
#include "operation/InclAlarmRecordDlg.h"
#include "platform/Kernel.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the alarm page and the records page against real files in a temporary folder and compares
// file bytes, shared machine state and screen pixels. Helpers build ring images, the fixture
// creates the two dialogs on demand, and keys and timers reach them as window messages. On the
// alarm page, entry reads the file and a key sends the choice, then writes count and record back.
// On the records page, each entry reads the file again and returns to the first list page. Several
// tests make storage or file fail between those steps, so their order is what is tested.
constexpr size_t kImageBytes = 2804;

// The members stand in file order, seven 32-bit values or 28 bytes. Choice 1 belongs to F1 and is
// listed as 忽略, choice 0 to F2 and is listed as 接受.
struct Record {
    DWORD year, month, day, hour, minute, second, choice;
};

// A record file: the count, then record k of the ring at 4 + 28 k.
std::vector<uint8_t> Image(DWORD count, const std::vector<std::pair<int, Record>>& records)
{
    // The size is fixed whatever the count: 4 + 100 * 28 = 2804. Unused slots stay zero.
    std::vector<uint8_t> bytes(kImageBytes, 0);
    PutU32(bytes.data(), count);
    // Slots are not checked and must lie in 0 to 99. Slot 99 starts at 4 + 2772 = 2776 and ends
    // with the last byte of the image.
    for (const auto& [slot, r] : records) {
        const DWORD fields[7] = {r.year, r.month, r.day, r.hour, r.minute, r.second, r.choice};
        for (int f = 0; f < 7; ++f)
            PutU32(bytes.data() + 4 + 28 * slot + 4 * f, fields[f]);
    }
    return bytes;
}

// count records, record n (from 0) in slot n mod 100, dated 2024-06-(n mod 28 + 1), choice by n.
std::vector<uint8_t> RingOf(DWORD count)
{
    std::vector<std::pair<int, Record>> records;
    // Only the newest 100 records survive in a ring. For a count of 150, n runs from 50 to 149,
    // which fills slots 50 to 99 and then 0 to 49.
    for (DWORD n = count > 100 ? count - 100 : 0; n < count; ++n)
        records.push_back({static_cast<int>(n % 100), Record{2024, 6, n % 28 + 1, 8, n % 60, 30, n % 2}});
    return Image(count, records);
}

// Gives each test its own device root and a cleared alarm history. The dialogs are not created
// here, so a test can prepare the file or the storage state first.
class InclinometerPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep runs that go on at the same time out of each other's
        // folders.
        m_root = fs::temp_directory_path() / ("incl-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        // Static, so the pictures and the template are registered once per process and not again
        // for each test.
        static bool pictures = false;
        if (!pictures) {
            RegisterGeneratedPictures();
            RegisterPlainPageTemplate();
            pictures = true;
        }
        EnsureAllSharedFonts();
        ResetMachineForRunPage();
        // The machine state is global, and the alarm page writes its file from this memory. A
        // count left by an earlier test would move the slot of the next record.
        theMachineState.InclAlarmCount = 0;
        for (auto& r : theMachineState.InclAlarmRecords)
            r = InclAlarmRecord{};
    }
    void TearDown() override
    {
        // The dialogs go first, while the fonts, pictures and folder they may use still exist; the
        // loop then settles before the files are removed.
        alarm.reset();
        records.reset();
        SetStorageReady(true);
        SettleLoop();
        std::error_code ignored;
        // A test may have ended early with the file's permissions taken away. A file that does not
        // exist just sets the ignored error code.
        fs::permissions(FilePath(), fs::perms::owner_all, ignored);
        fs::remove_all(m_root, ignored);
    }
    fs::path FilePath() const { return m_root / "VornKW" / "InclAlarRecdTxt.vorn"; }
    void WriteFile(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadFile() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Reads one value at 4 + 28 * slot + 4 * field; slot 39, field 4 is at byte 1112. The image
    // must be whole, as nothing checks its length here.
    static DWORD Field(const std::vector<uint8_t>& image, int slot, int field)
    {
        return GetU32(image.data() + 4 + 28 * slot + 4 * field);
    }
    // Creates the window without entering the page, so the tests call OnEnterPage themselves and
    // can check its result. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    void MakeAlarm()
    {
        alarm = std::make_unique<CInclAlarmDlg>();
        ASSERT_TRUE(alarm->Create(INCL_ALARM_TEMPLATE, nullptr));
    }
    void MakeRecords()
    {
        records = std::make_unique<CInclAlarmRecordDlg>();
        ASSERT_TRUE(records->Create(INCL_RECORD_TEMPLATE, nullptr));
        records->ShowWindow(SW_SHOW);
    }
    // The upper 24 bits are set on purpose: the page has to take the key code from the low byte
    // alone.
    void AlarmKey(BYTE code) { alarm->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }
    void RecordsKey(BYTE code) { records->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }
    CString Row(int r) const { return records->m_rows[r].m_strText; }

    fs::path m_root;
    std::unique_ptr<CInclAlarmDlg> alarm;
    std::unique_ptr<CInclAlarmRecordDlg> records;
};

// ---------------------------------------------------------------- page 22
TEST_F(InclinometerPages, ChoiceGoesToTheControllerAndIntoTheNextSlotOfTheRing)
{
    // The slot is the old count modulo 100, so 100 goes to slot 0 and 257 to slot 57. F1 records
    // choice 1 and sets flag 0x20; F2 records 0 and clears it.
    struct Case {
        DWORD countBefore;
        BYTE key;
        int slot;
        DWORD choice;
        BYTE flags;
    } cases[] = {
        {0, KEYCODE_F1, 0, 1, 0x20},  {0, KEYCODE_F2, 0, 0, 0x00},    {57, KEYCODE_F1, 57, 1, 0x20},
        {99, KEYCODE_F2, 99, 0, 0x00}, {100, KEYCODE_F1, 0, 1, 0x20}, {257, KEYCODE_F2, 57, 0, 0x00},
    };
    for (const Case& c : cases) {
        WriteFile(RingOf(c.countBefore));
        // Starts with the opposite of the expected flag, so the key has to change it in every
        // case.
        theMachineState.OperatorCommandFlags = c.key == KEYCODE_F1 ? 0x00 : 0x20;
        theMachineState.RequestedPage = 22;
        theMachineState.InclAlarmShown = 1;
        MakeAlarm();
        ASSERT_TRUE(alarm->OnEnterPage());
        // Taken just before the key. Only the date is compared later, since the seconds may move
        // on in between.
        SYSTEMTIME before{};
        GetLocalTime(&before);
        AlarmKey(c.key);
        EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
        EXPECT_EQ(theMachineState.OperatorCommandFlags.load(), c.flags);
        EXPECT_EQ(theMachineState.InclAlarmShown.load(), 1) << "not raised again until the fault ends";
        EXPECT_EQ(alarm->m_nLastSlot, c.slot);
        const auto image = ReadFile();
        ASSERT_EQ(image.size(), kImageBytes);
        // The stored count goes on past 100, from 257 to 258. It is the total ever written, not
        // the number of records held.
        EXPECT_EQ(GetU32(image.data()), c.countBefore + 1);
        EXPECT_EQ(Field(image, c.slot, 0), before.wYear);
        EXPECT_EQ(Field(image, c.slot, 1), before.wMonth);
        EXPECT_EQ(Field(image, c.slot, 2), before.wDay);
        EXPECT_EQ(Field(image, c.slot, 6), c.choice);
        // Every other slot is the file's own.
        const auto old = RingOf(c.countBefore);
        for (int s = 0; s < 100; ++s) {
            if (s == c.slot)
                continue;
            for (int f = 0; f < 7; ++f)
                ASSERT_EQ(Field(image, s, f), Field(old, s, f)) << s;
        }
        // The next case needs a fresh dialog that has not read this case's file.
        alarm.reset();
    }
}

// A failed read at entry must not leave the key working on an empty image. That would put the
// record into slot 0 and write zeros over the 140 records in the file.
TEST_F(InclinometerPages, ImageNotReadAtEntryIsReadAgainBeforeTheSlotIsChosen)
{
    MakeAlarm();
    SetStorageReady(false);
    EXPECT_FALSE(alarm->OnEnterPage());
    SetStorageReady(true);
    WriteFile(RingOf(140));  // what the file holds by the time of the key
    AlarmKey(KEYCODE_F1);
    const auto image = ReadFile();
    EXPECT_EQ(GetU32(image.data()), 141u);
    // With 140 records before it, the new one goes to slot 140 mod 100 = 40. Slot 39 still holds n
    // = 139 with minute 19.
    EXPECT_EQ(alarm->m_nLastSlot, 40);
    EXPECT_EQ(Field(image, 39, 4), 139u % 60) << "the older records stay";
}

// A file of the wrong length cannot be read as an image. The one key press therefore writes a full
// file from the cleared memory, with a count of 1 rather than 5 + 1.
TEST_F(InclinometerPages, ShortFileIsWrittenWholeFromMemory)
{
    auto shortImage = RingOf(5);
    shortImage.resize(100);
    WriteFile(shortImage);
    MakeAlarm();
    EXPECT_FALSE(alarm->OnEnterPage());
    AlarmKey(KEYCODE_F2);
    const auto image = ReadFile();
    ASSERT_EQ(image.size(), kImageBytes);
    EXPECT_EQ(GetU32(image.data()), 1u);
    EXPECT_EQ(Field(image, 0, 6), 0u);
}

// Root reads any file: this thread gives up the override of file permissions for a while.
class WithoutFileOverride {
public:
    // If either call fails, m_active stays false and nothing has been changed. The header's pid of
    // 0 means the calling thread.
    WithoutFileOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        // Version 3 splits the capability bits over two 32-bit elements; both bits cleared here
        // lie in the first.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Only the effective set is reduced. The permitted set keeps both bits, which is what lets
        // the destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &header, reduced) == 0;
    }
    // Puts the saved sets back, but only if the constructor changed them.
    ~WithoutFileOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (m_active)
            syscall(SYS_capset, &header, m_saved);
    }
    // Also true for a user other than root, who is held to the file permissions without giving
    // anything up.
    bool Active() const { return m_active || geteuid() != 0; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_active = false;
};

// Unlike a short file, a file that exists but cannot be opened may hold good records, so it must
// stay as it is byte for byte.
TEST_F(InclinometerPages, WholeFileThatCannotBeReadIsNotOverwritten)
{
    const auto original = RingOf(42);
    WriteFile(original);
    {
        // Neither the entry nor the key may empty or replace a file they cannot read.
        fs::permissions(FilePath(), fs::perms::none);
        WithoutFileOverride unprivileged;
        // The skip leaves the test at once, with the file still locked; TearDown gives the
        // permissions back.
        if (!unprivileged.Active())
            GTEST_SKIP() << "the permission override could not be given up";
        MakeAlarm();
        EXPECT_FALSE(alarm->OnEnterPage());
        AlarmKey(KEYCODE_F1);
    }
    EXPECT_EQ(theMachineState.OperatorCommandFlags.load(), 0x20) << "the choice still goes to the controller";
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    // The capabilities came back at the end of the block above. The permissions are restored too,
    // so the comparison can also read the file as an ordinary user.
    fs::permissions(FilePath(), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(), original);
}

TEST_F(InclinometerPages, StorageNotReadyRecordsNothingButTheChoiceGoesOut)
{
    WriteFile(RingOf(3));
    MakeAlarm();
    SetStorageReady(false);
    EXPECT_FALSE(alarm->OnEnterPage());
    AlarmKey(KEYCODE_F1);
    EXPECT_EQ(theMachineState.OperatorCommandFlags.load(), 0x20);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    // The helper opens the file directly and does not ask whether storage is ready, so it can look
    // while storage is still off.
    EXPECT_EQ(ReadFile(), RingOf(3));
}

TEST_F(InclinometerPages, PageClosesOnTheSlowTickOnceTheFaultEnded)
{
    MakeAlarm();
    theMachineState.InclAlarmShown = 1;
    // 0x20 is the choice and 0x01 stands for some other command. When the fault ends, only the
    // choice may be cleared, which leaves 0x01.
    theMachineState.OperatorCommandFlags = 0x21;
    theMachineState.RequestedPage = 22;
    // Bit 0x04 of item 52 is what the page watches: while it is set the page stays, and once it is
    // clear the next tick of timer 3 closes it.
    theMachineState.RxData[0][52] = 0x04;
    alarm->SendMessage(WM_TIMER, 3, 0);
    alarm->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 22) << "the fault goes on";
    theMachineState.RxData[0][52] = 0x00;
    alarm->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 22) << "only the slow timer looks";
    alarm->SendMessage(WM_TIMER, 3, 0);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(theMachineState.InclAlarmShown.load(), 0);
    EXPECT_EQ(theMachineState.OperatorCommandFlags.load(), 0x01);
}

TEST_F(InclinometerPages, OtherKeysDoNothingAndThePictureFillsThePopup)
{
    MakeAlarm();
    alarm->ShowWindow(SW_SHOW);
    SettleLoop();
    // Set to the alarm page's own number, so any key that wrongly closed the page would show as a
    // change.
    theMachineState.RequestedPage = 22;
    for (BYTE code : {KEYCODE_F3, KEYCODE_F4, KEYCODE_F5, KEYCODE_F6, KEYCODE_NONE, BYTE{0xF3}})
        AlarmKey(code);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 22);
    EXPECT_EQ(theMachineState.InclAlarmCount, 0u);
    RECT r;
    alarm->GetWindowRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 420);
    // The popup spans rows 30 to 449, so 240 is half way down. Column 1 falls on the frame and
    // column 20 inside it.
    EXPECT_EQ(RunScreenColor(1, 240), 0xFFFFFFu);   // the white frame
    EXPECT_EQ(RunScreenColor(20, 240), 0x000000u);  // black inside
}

// ---------------------------------------------------------------- page 11
TEST_F(InclinometerPages, ListPagesAtZeroTwentyThreeAndOneHundredFifty)
{
    // Pages are the records held, at most 100, divided by ten and rounded up. 23 gives 3 pages
    // with 3 rows on the last, while 150 gives 10 full pages although the footer still says 150.
    struct Case {
        DWORD count;
        int pages;
        int lastPageRows;
    } cases[] = {{0, 0, 0}, {23, 3, 3}, {150, 10, 10}};
    MakeRecords();
    for (const Case& c : cases) {
        WriteFile(RingOf(c.count));
        // One dialog serves all cases, so each entry must reset the list page that the case before
        // left at its end.
        records->OnEnterPage();
        EXPECT_EQ(records->m_nPageCount, c.pages) << c.count;
        EXPECT_EQ(records->m_nListPage, 0);
        CString footer;
        footer.Format(L"第1页/共%d页 共%u条", c.pages, static_cast<unsigned>(c.count));
        EXPECT_EQ(Row(10), footer);
        EXPECT_EQ(records->m_keys[3].m_strText, CString(L""));
        EXPECT_EQ(records->m_keys[4].m_strText, CString(c.pages > 1 ? L"下页" : L""));
        for (int p = 1; p < c.pages; ++p)
            RecordsKey(KEYCODE_F5);
        // With no records there are no pages, yet the list page stays 0 and the footer reads page
        // 1 of 0.
        const int last = c.pages > 0 ? c.pages - 1 : 0;
        EXPECT_EQ(records->m_nListPage, last);
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(Row(r).IsEmpty(), r >= c.lastPageRows) << c.count << " row " << r;
        RecordsKey(KEYCODE_F5);  // nothing further
        EXPECT_EQ(records->m_nListPage, last);
        EXPECT_EQ(records->m_keys[4].m_strText, CString(L"")) << "the last list page";
        // Releases the key, so the next case does not begin with F5 held down.
        RecordsKey(KEYCODE_NONE);
    }
}

TEST_F(InclinometerPages, RowsShowTheRecordsInSlotOrder)
{
    // The list follows the slots, not the age. Slots 0 to 49 hold the newer records n = 100 to
    // 149, so the oldest one, n = 50, appears only on the sixth list page.
    WriteFile(RingOf(150));
    MakeRecords();
    records->OnEnterPage();
    // Slot 0 holds record 101 (the 101st written), dated from n = 100.
    EXPECT_EQ(Row(0), CString(L"  1、  2024- 6-17    8:40:30          接受"));
    EXPECT_EQ(Row(1), CString(L"  2、  2024- 6-18    8:41:30          忽略"));
    RecordsKey(KEYCODE_F5);
    EXPECT_EQ(records->m_keys[3].m_strText, CString(L"上页"));
    // Row 0 of the second page is slot 10, which holds n = 110: day 110 mod 28 + 1 = 27, minute
    // 50, and an even n, so choice 0.
    EXPECT_EQ(Row(0), CString(L"  11、  2024- 6-27    8:50:30          接受"));
    EXPECT_EQ(Row(10), CString(L"第2页/共10页 共150条"));
    RecordsKey(KEYCODE_F4);
    EXPECT_EQ(records->m_nListPage, 0);
    EXPECT_EQ(records->m_keys[3].m_strText, CString(L""));
    EXPECT_EQ(records->m_keys[4].m_strText, CString(L"下页"));
}

TEST_F(InclinometerPages, RecordsPageKeysAndItsNextEntry)
{
    WriteFile(RingOf(60));
    MakeRecords();
    records->OnEnterPage();
    RecordsKey(KEYCODE_F5);
    RecordsKey(KEYCODE_F5);
    RecordsKey(KEYCODE_F5);
    EXPECT_EQ(records->m_nListPage, 3);
    EXPECT_EQ(records->m_keys[4].m_crBack, LABEL_RED) << "a key that stays on the page is red until released";
    RecordsKey(KEYCODE_NONE);
    EXPECT_EQ(records->m_keys[4].m_crBack, LABEL_NAVY);
    RecordsKey(KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 56);
    // Entering again goes back to the first list page, although the page was left on the fourth.
    records->OnEnterPage();
    EXPECT_EQ(records->m_nListPage, 0);
    RecordsKey(KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    // A file that cannot be read keeps the count and the rows shown.
    const CString row0 = Row(0);
    // Ten bytes are too short for an image. The entry must keep what it last read, 60 records on 6
    // pages, instead of showing an empty list.
    WriteFile(std::vector<uint8_t>(10, 0));
    records->OnEnterPage();
    EXPECT_EQ(records->m_nPageCount, 6);
    EXPECT_EQ(Row(0), row0);
}

TEST_F(InclinometerPages, TitleCaptionsAndTheFooterAboveRowNine)
{
    WriteFile(RingOf(100));
    MakeRecords();
    records->OnEnterPage();
    EXPECT_EQ(records->m_title.m_strText, CString(L"水平仪故障处理记录"));
    EXPECT_EQ(records->m_captions[1].m_strText, CString(L"操作时间"));
    // Row 9 drawn red after the footer: the footer still covers its part of the row.
    records->DrawRow(9, LABEL_RED, LABEL_BLACK);
    SettleLoop();
    RECT footer;
    records->m_rows[10].GetWindowRect(&footer);
    int red = 0;
    // Looks at each pixel of the footer's rectangle, since a single red one would mean that row 9
    // was painted over it.
    for (int y = footer.top; y < footer.bottom; ++y)
        for (int x = footer.left; x < footer.right; ++x)
            red += RunScreenColor(x, y) == LABEL_RED ? 1 : 0;
    EXPECT_EQ(red, 0);
    // In another language the title stays Chinese and the captions are empty.
    theMachineState.Language = 1;
    // The captions are chosen again by Relayout, so the new language does not show before this
    // call.
    records->Relayout();
    EXPECT_EQ(records->m_title.m_strText, CString(L"水平仪故障处理记录"));
    EXPECT_TRUE(records->m_captions[0].m_strText.IsEmpty());
}

}  // namespace
