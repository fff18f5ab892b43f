// The recorder's frame intake, its record assembly, the writer's day databases and the queries.
#include <atomic>
#include <map>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include "BoomLogTestSupport.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

namespace boomlogtest {
namespace {

using Intake = BoomLogFixture;
using Writer = BoomLogFixture;
using Queries = BoomLogFixture;

const Clock kNoon{2026, 5, 7, 12, 30, 15};

// A record is complete once all six frame numbers of its sequence have arrived, whatever their
// order, so the acknowledgement must come with the last frame and not before.
TEST_F(Intake, SixFramesInAnyOrderGiveOneRecordAndOneAck)
{
    const std::vector<std::vector<int>> orders = {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {3, 6, 1, 5, 2, 4}};
    BYTE sequence = 5;
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        Acks().clear();
        RecordFrames record(sequence, kNoon);
        const size_t before = log.QueuedRecords();
        for (size_t i = 0; i < order.size(); ++i) {
            log.OnCanFrame(record.Frame(order[i]));
            EXPECT_EQ(Acks().size(), i + 1 == order.size() ? 1u : 0u);
        }
        EXPECT_EQ(Acks(), std::vector<BYTE>{sequence});
        EXPECT_EQ(log.QueuedRecords(), before + 1);
        // The controller repeats a frame when the acknowledgement got lost: acknowledged again only.
        log.OnCanFrame(record.Frame(3));
        EXPECT_EQ(Acks(), (std::vector<BYTE>{sequence, sequence}));
        EXPECT_EQ(log.QueuedRecords(), before + 1);
        ++sequence;
    }
}

// Neither identifier belongs to the record frames 0x9C1F1831 to 0x9C1F1836. The foreign frame is
// sent six times so that an intake that merely counted frames would show up.
TEST_F(Intake, OtherFramesAreIgnored)
{
    RecordFrames record(1, kNoon);
    CAN_FRAME ack = record.Frame(1);
    ack.SetId(0x9C1F1830u);  // the acknowledgement's own identifier
    log.OnCanFrame(ack);
    CAN_FRAME other = record.Frame(1);
    other.SetId(0x9C1F1731u);
    for (int i = 0; i < 6; ++i)
        log.OnCanFrame(other);
    EXPECT_TRUE(Acks().empty());
    EXPECT_EQ(log.QueuedRecords(), 0u);
}

// The intake assembles one sequence at a time: a frame of 8 throws away what 7 had gathered.
// Frames 1 to 3 of one record and 4 to 6 of the other would make a false whole if the old arrivals
// still counted.
TEST_F(Intake, ANewSequenceDiscardsAnUnfinishedOne)
{
    RecordFrames first(7, kNoon);
    // The first byte after the sequence in frame 1 is ucState, so 0x11 and 0x01 tell which of the
    // two records was stored.
    first.bytes[0][1] = 0x11;
    Feed(first, {1, 2, 3});
    RecordFrames second(8, {2026, 5, 7, 13, 0, 0});
    second.bytes[0][1] = 0x01;
    Feed(second, {4, 5, 6});
    EXPECT_TRUE(Acks().empty());  // the first three frames of 8 were never sent
    Feed(second, {1, 2, 3});
    EXPECT_EQ(Acks(), std::vector<BYTE>{8});
    // The rest of 7 arriving late does not complete 7 from its old frames.
    Feed(first, {4, 5, 6});
    EXPECT_EQ(Acks(), std::vector<BYTE>{8});
    log.WriteQueuedRecords();
    const auto rows = Rows("20260507");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "1");   // ucState of sequence 8
    EXPECT_EQ(rows[0][2], "13");  // its hour
}

TEST_F(Intake, ZeroAndImpossibleDatesAreAcknowledgedAndDropped)
{
    // The dates fail in one way each: a zero month, day and year, then month 13, day 32, 29
    // February in the common year 2026, hour 24, minute 60 and second 60. The last is a real date
    // but lies before 1970, where dwTime starts.
    const Clock dates[] = {
        {2026, 0, 7, 12, 0, 0},  {2026, 5, 0, 12, 0, 0},  {0, 5, 7, 12, 0, 0},   {2026, 13, 7, 12, 0, 0},
        {2026, 5, 32, 12, 0, 0}, {2026, 2, 29, 12, 0, 0}, {2026, 5, 7, 24, 0, 0}, {2026, 5, 7, 12, 60, 0},
        {2026, 5, 7, 12, 0, 60}, {1969, 12, 31, 23, 0, 0},
    };
    BYTE sequence = 20;
    for (const Clock& date : dates) {
        SCOPED_TRACE(testing::Message() << date.year << "-" << date.month << "-" << date.day << " " << date.hour
                                        << ":" << date.minute << ":" << date.second);
        Acks().clear();
        RecordFrames record(sequence, date);
        Feed(record);
        EXPECT_EQ(Acks(), std::vector<BYTE>{sequence});
        // It counts as handled: a repeat is only acknowledged.
        log.OnCanFrame(record.Frame(6));
        EXPECT_EQ(Acks().size(), 2u);
        ++sequence;
    }
    EXPECT_EQ(log.QueuedRecords(), 0u);
    EXPECT_EQ(log.DroppedRecords(), std::size(dates));  // each once, not its repeat
    // A leap day is a real date.
    RecordFrames leap(99, {2024, 2, 29, 23, 59, 59});
    Feed(leap);
    EXPECT_EQ(log.QueuedRecords(), 1u);
}

// dwTime counts seconds from 1970 in 32 bits. One second past 2106-02-07 06:28:15 would wrap to 0
// and file the record under 1970, so such a date is refused before it reaches the queue, yet still
// acknowledged.
TEST_F(Intake, DatesBeyondThe32BitSecondsAreDroppedAndCounted)
{
    struct Case {
        Clock clock;
        bool stored;
    };
    const Case cases[] = {
        {{2106, 2, 7, 6, 28, 15}, true},  // 0xFFFFFFFF, the last second dwTime holds
        {{2106, 2, 7, 6, 28, 16}, false},
        {{2106, 3, 1, 0, 0, 0}, false},
        {{2200, 1, 1, 12, 0, 0}, false},
        {{65535, 12, 31, 23, 59, 59}, false},
    };
    BYTE sequence = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock.year);
        Acks().clear();
        const DWORD dropped = log.DroppedRecords();
        const size_t queued = log.QueuedRecords();
        Feed(RecordFrames(sequence, c.clock));
        EXPECT_EQ(Acks(), std::vector<BYTE>{sequence});
        EXPECT_EQ(log.QueuedRecords(), queued + (c.stored ? 1 : 0));
        EXPECT_EQ(log.DroppedRecords(), dropped + (c.stored ? 0 : 1));
        ++sequence;
    }
    log.WriteQueuedRecords();
    // Nothing lands in a day of the wrapped seconds.
    std::vector<std::string> days;
    for (const auto& entry : fs::directory_iterator(LogDir()))
        days.push_back(entry.path().filename().string());
    EXPECT_EQ(days, std::vector<std::string>{"21060207"});
    const auto rows = Rows("21060207");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "4294967295");
}

TEST_F(Intake, BytesGoIntoTheirColumns)
{
    RecordFrames record(3, {2026, 5, 7, 9, 8, 7});
    // Bit 5 of the state, 0x20, is the sign of the slewing angle and ends up in bit 15: 0x8000 + 5
    // = 32773. The state itself is stored unchanged as 32.
    const BYTE f1[] = {0x20, 0xF0, 0x81, 0x82, 0x83, 0x84, 0x85};  // state (negative slew), remotes
    // The slewing PWMs come first, 0x21 and 0x22, followed by open and close of the sections in
    // turn. Section 3 is split: its open byte 0x27 ends this frame and its close byte 0x31 starts
    // the next.
    const BYTE f2[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
    const BYTE f3[] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};
    // Words go low byte first. The slewing angle is 05 00 and the boom angle 10 03. Relative angle
    // 2 straddles two frames, with its low byte 0x30 last here and its high byte 0x05 first in the
    // next, giving 0x0530 = 1328.
    const BYTE f4[] = {0x05, 0x00, 0x10, 0x03, 0x20, 0x04, 0x30};
    const BYTE f5[] = {0x05, 0x40, 0x06, 0x50, 0x07, 0x86, 0x0C};
    const BYTE* frames[] = {f1, f2, f3, f4, f5};
    for (int f = 0; f < 5; ++f)
        for (int i = 0; i < 7; ++i)
            record.bytes[f][i + 1] = frames[f][i];
    Feed(record);
    log.WriteQueuedRecords();
    const auto rows = Rows("20260507");
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string> expected = {
        "1",
        std::to_string(BoomLogLocalSeconds(2026, 5, 7, 9, 8, 7)),
        "9",
        "32",                                    // ucState
        "129", "35", "36", "784",                // section 1: remote, open, close, angle 0x0310
        "130", "37", "38",                       // section 2
        "131", "39", "49",                       // section 3
        "132", "50", "51",                       // section 4
        "133", "52", "53",                       // section 5
        "134", "54", "55",                       // section 6
        "1056", "1328", "1600", "1872", "0",     // relative angles 0x0420 0x0530 0x0640 0x0750, none
        "240", "33", "34",                       // slewing remote, left and right PWM
        "32773",                                 // 5 with the sign bit from the state
        "12",
    };
    EXPECT_EQ(rows[0], expected);
    // The query reads the same record back into the same fields.
    BoomMotionRecord back;
    ASSERT_TRUE(CBoomMotionLog::QueryById({2026, 5, 7}, 1, back));
    EXPECT_EQ(back.wRotaryAngle, 32773);
    EXPECT_EQ(back.ucBoomRemoteControl6, 0x86);
    EXPECT_EQ(back.wRelativeAngle2, 0x0530);
    EXPECT_EQ(back.ucCloseBoomPWM6, 0x37);
    EXPECT_EQ(back.ucIntelligentBoomState, 0x0C);
    EXPECT_EQ(back.ucHour, 9);
}

// The limit is tested before a record is added: 201 records pile up, the 202nd finds more than 200
// and clears them, then goes in alone. It is number 201 counted from zero, 3 minutes and 21
// seconds after 10:00, which is the row checked at the end.
TEST_F(Intake, AQueueOverTwoHundredIsClearedForTheNewRecord)
{
    for (int i = 0; i < 202; ++i)
        Feed(RecordFrames(static_cast<BYTE>(i), {2026, 5, 7, 10, i / 60, i % 60}));
    EXPECT_EQ(Acks().size(), 202u);
    EXPECT_EQ(log.QueuedRecords(), 1u);
    testing::internal::CaptureStderr();
    log.WriteQueuedRecords();
    // Acknowledged records lost so are not lost without a word.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "boom motion log: the writer fell behind; 201 queued record(s) dropped (201 since the start)\n");
    const auto rows = Rows("20260507");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], std::to_string(BoomLogLocalSeconds(2026, 5, 7, 10, 3, 21)));
}

// The intake does not wait until a held queue mutex is free. The record is then lost though
// acknowledged, and its sequence is not marked as handled.
TEST_F(Intake, ABusyQueueLockLosesTheRecordButAcknowledgesIt)
{
    HANDLE lock = CreateMutex(nullptr, FALSE, L"KAVO BOOMMOTIONLOG MUTEX");
    // A mutex can be taken again by the thread that owns it, so a second thread has to hold it for
    // the intake here to find it busy.
    std::thread holder([lock] {
        WaitForSingleObject(lock, INFINITE);
        Sleep(300);
        ReleaseMutex(lock);
    });
    Sleep(50);
    RecordFrames record(4, kNoon);
    Feed(record);
    EXPECT_EQ(Acks(), std::vector<BYTE>{4});
    holder.join();
    EXPECT_EQ(log.QueuedRecords(), 0u);
    // Not handled: the next frame of the sequence assembles again.
    log.OnCanFrame(record.Frame(2));
    // One frame is enough because the bytes of the other five are still kept.
    EXPECT_EQ(log.QueuedRecords(), 1u);
    CloseHandle(lock);
}

TEST_F(Writer, TheTableIsMadeByItsStatement)
{
    Feed(RecordFrames(1, kNoon));
    log.WriteQueuedRecords();
    const auto rows = Rows("20260507", "SELECT sql FROM sqlite_master WHERE name='tblBoomMotionLog';");
    ASSERT_EQ(rows.size(), 1u);
    const std::string expected = CString(kBoomLogCreateTable).ToUtf8();
    // SQLite keeps the text of the CREATE statement in sqlite_master without its closing
    // semicolon, so one is added before comparing.
    EXPECT_EQ(rows[0][0] + ";", expected);
    EXPECT_NE(expected.find("ucRotaryRemoteControl int(1),ucLeftRotaryPWM int(1),"), std::string::npos);
}

TEST_F(Writer, MidnightSplitsTheRecordsIntoTwoDays)
{
    Feed(RecordFrames(1, {2026, 5, 7, 23, 59, 59}));
    Feed(RecordFrames(2, {2026, 5, 8, 0, 0, 0}));
    Feed(RecordFrames(3, {2026, 5, 7, 23, 59, 58}));  // a late one of the day before
    log.WriteQueuedRecords();
    const auto before = Rows("20260507");
    const auto after = Rows("20260508");
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(before[0][2], "23");
    EXPECT_EQ(after[0][2], "0");
    EXPECT_EQ(after[0][0], "1");  // each day counts its IDs from 1
}

// A round with the storage away takes its records off the queue and discards them rather than
// keeping them for later. Record 1 therefore does not turn up when the storage is back, and one
// row is expected, not two.
TEST_F(Writer, StorageNotReadyDropsTheRecords)
{
    SetStorageReady(false);
    Feed(RecordFrames(1, kNoon));
    log.WriteQueuedRecords();
    EXPECT_FALSE(fs::exists(LogDir() / "20260507"));
    SetStorageReady(true);
    Feed(RecordFrames(2, kNoon));
    log.WriteQueuedRecords();
    EXPECT_EQ(Rows("20260507").size(), 1u);
}

TEST_F(Writer, TheThreadStoresWhatArrivesAndStops)
{
    ASSERT_TRUE(EnsureLogFolder());
    ASSERT_TRUE(log.StartWriter());
    for (int i = 0; i < 30; ++i)
        Feed(RecordFrames(static_cast<BYTE>(i), {2026, 5, 7, 11, 0, i}));
    // Polls for up to 500 turns of 10 ms, because the writer stores in rounds of its own timing; a
    // read that comes too early counts fewer rows and is tried again.
    for (int tries = 0; tries < 500 && Rows("20260507").size() < 30; ++tries)
        Sleep(10);
    EXPECT_EQ(Rows("20260507").size(), 30u);
    log.StopWriter();
    // Stopped: nothing is written any more.
    Feed(RecordFrames(100, {2026, 5, 7, 11, 1, 0}));
    Sleep(120);
    EXPECT_EQ(Rows("20260507").size(), 30u);
    EXPECT_EQ(log.QueuedRecords(), 1u);
}

// With a plain file in the log folder's place no day folder can be created. The writer must drop
// the record and leave the file alone; replacing it is EnsureLogFolder's work, and record 1 stays
// lost afterwards.
TEST_F(Writer, ADayFolderThatCannotBeMadeDropsTheRecord)
{
    fs::remove_all(LogDir());
    WriteSizedFile(LogDir(), 10);  // a file where the log folder should be
    Feed(RecordFrames(1, kNoon));
    log.WriteQueuedRecords();
    EXPECT_TRUE(fs::is_regular_file(LogDir()));
    // The start-up puts the folder right.
    ASSERT_TRUE(EnsureLogFolder());
    EXPECT_TRUE(fs::is_directory(LogDir()));
    Feed(RecordFrames(2, kNoon));
    log.WriteQueuedRecords();
    EXPECT_EQ(Rows("20260507").size(), 1u);
}

// CopyLogTo has to keep the writer out while it copies, otherwise a day database could be taken in
// the middle of a transaction. The copies are checked after the threads have ended, as complete
// databases without a leftover journal.
TEST_F(Writer, ACopyDuringWritingHoldsWholeDatabases)
{
    fs::create_directories(m_root / "硬盘");
    ASSERT_TRUE(log.StartWriter());
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        // The intake belongs to one thread, as the CAN thread has it.
        for (int i = 0; feeding.load(); ++i) {
            // The sequence wraps from 255 to 0 after 256 records; it still differs from the one
            // just handled, so the record is not taken for a repeat.
            Feed(RecordFrames(static_cast<BYTE>(i), {2026, 5, 7, 12, i / 60 % 60, i % 60}));
            Sleep(1);
        }
    });
    // Each copy is taken while the writer goes on: once the day database is there and has grown
    // since the copy before.
    std::uintmax_t sizeAtCopy = 0;
    for (int copy = 0; copy < 5; ++copy) {
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                std::error_code ec;
                const std::uintmax_t size = fs::file_size(DayDb("20260507"), ec);
                if (ec || size <= sizeAtCopy)
                    return false;
                sizeAtCopy = size;
                return true;
            },
            30000))
            << "copy " << copy;
        const std::wstring folder = L"\\硬盘\\copy" + std::to_wstring(copy);
        ASSERT_TRUE(log.CopyLogTo(folder.c_str()));
    }
    feeding = false;
    feeder.join();
    log.StopWriter();
    for (int copy = 0; copy < 5; ++copy) {
        const fs::path db = m_root / "硬盘" / ("copy" + std::to_string(copy)) / "20260507" / "BoomMotion_V2.db";
        SCOPED_TRACE(db.string());
        ASSERT_TRUE(fs::exists(db));
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA integrity_check;", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(handle);
        EXPECT_FALSE(fs::exists(db.string() + "-journal"));
    }
}

// The rows of a day by their slewing angle, which the tests use as the record's running number.
std::vector<int> Numbers(const std::vector<std::vector<std::string>>& rows)
{
    // Column 31 is wRotaryAngle: ID, dwTime, ucHour and ucState are 0 to 3, the sections fill 4 to
    // 22, the relative angles 23 to 27 and the slewing bytes 28 to 30.
    std::vector<int> numbers;
    for (const auto& row : rows)
        numbers.push_back(std::stoi(row[31]));
    return numbers;
}

// Puts the number into frame 4's slewing angle, low byte first: 1000 is 0x03E8, stored as 0xE8 and
// 0x03. The mask keeps it to 15 bits, since bit 15 is the sign taken from the state; the state
// stays 0 here, so the number reads back unchanged.
RecordFrames Numbered(int n, const Clock& clock)
{
    RecordFrames record(static_cast<BYTE>(n), clock);
    record.bytes[3][1] = static_cast<BYTE>(n);
    record.bytes[3][2] = static_cast<BYTE>((n >> 8) & 0x7F);
    return record;
}

const Clock kLateOn7th{2026, 5, 7, 23, 59, 59};
const Clock kEarlyOn8th{2026, 5, 8, 0, 0, 1};
const Clock kOn9th{2026, 5, 9, 12, 0, 0};

// The databases and the expected map carry over from one case to the next, so a comparison covers
// the rows of the earlier rounds too. Rows come back by ID, so the numbers within a day must rise
// even where the days alternate.
TEST_F(Writer, MixedDaysOfARoundGoEachIntoItsDayInArrivalOrder)
{
    struct Case {
        const char* name;
        std::vector<int> days;  // 7, 8 or 9 for each record in arrival order
    };
    const Case cases[] = {
        {"alternating", {7, 8, 7, 8, 7, 8, 7, 8}},
        {"runs", {8, 8, 7, 7, 7, 8}},
        {"three days", {7, 8, 9, 7, 9, 8, 9, 7}},
    };
    int n = 1;
    std::map<int, std::vector<int>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int day : c.days) {
            Feed(Numbered(n, day == 7 ? kLateOn7th : day == 8 ? kEarlyOn8th : kOn9th));
            expected[day].push_back(n++);
        }
        log.WriteQueuedRecords();
        EXPECT_EQ(Numbers(Rows("20260507")), expected[7]);
        EXPECT_EQ(Numbers(Rows("20260508")), expected[8]);
        EXPECT_EQ(Numbers(Rows("20260509")), expected[9]);
    }
}

// Counts the opens of the day databases in the day folders while it lives.
class DatabaseOpens {
public:
    // With IN_NONBLOCK a read returns at once when no events are waiting, which ends the loop in
    // Count. The folders must exist when the watches are added, so the days have to be written
    // before.
    explicit DatabaseOpens(const std::vector<fs::path>& folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const fs::path& folder : folders)
            inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    }
    ~DatabaseOpens() { close(m_fd); }
    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string(event->name) == "BoomMotion_V2.db")
                    ++m_opens;
                // Events vary in length: len covers the name with its padding zeros, and adding it
                // to the header size reaches the next event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_opens;
    }

private:
    int m_fd;
    int m_opens = 0;
};

// The day databases this process holds open.
int OpenDayDatabases()
{
    int open = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.filename() == "BoomMotion_V2.db")
            ++open;
    }
    return open;
}

// Each of the two days has a connection that stays open between rounds, so alternating records
// cost no reopening.
TEST_F(Writer, TwoDaysKeepTheirDatabasesOpenAcrossRounds)
{
    Feed(Numbered(1, kLateOn7th));
    Feed(Numbered(2, kEarlyOn8th));
    log.WriteQueuedRecords();
    EXPECT_EQ(OpenDayDatabases(), 2);
    {
        // Counting starts after the first round has opened both files and ends before Rows, which
        // opens the databases itself and would be counted.
        DatabaseOpens opens({LogDir() / "20260507", LogDir() / "20260508"});
        for (int round = 0; round < 3; ++round) {
            // Ten records a round, five for each day; with the first record of each day that makes
            // 1 + 3 x 5 = 16 rows.
            for (int i = 0; i < 10; ++i)
                Feed(Numbered(10 + round * 10 + i, i % 2 ? kLateOn7th : kEarlyOn8th));
            log.WriteQueuedRecords();
        }
        EXPECT_EQ(opens.Count(), 0);
    }
    EXPECT_EQ(Rows("20260507").size(), 16u);
    EXPECT_EQ(Rows("20260508").size(), 16u);
    // A third day takes the connection written longest ago; never more than two are open.
    Feed(Numbered(100, kEarlyOn8th));
    // Writing the 8th again makes the 7th the older connection, so the 9th displaces the 7th.
    log.WriteQueuedRecords();
    Feed(Numbered(101, kOn9th));
    log.WriteQueuedRecords();
    EXPECT_EQ(OpenDayDatabases(), 2);
    DatabaseOpens opens({LogDir() / "20260507", LogDir() / "20260508", LogDir() / "20260509"});
    Feed(Numbered(102, kEarlyOn8th));
    Feed(Numbered(103, kOn9th));
    log.WriteQueuedRecords();
    EXPECT_EQ(opens.Count(), 0);
    log.CloseDays();
    EXPECT_EQ(OpenDayDatabases(), 0);
}

TEST_F(Writer, ABadRecordInAMixedRoundLosesOnlyItself)
{
    // The 8th's database refuses a state byte of 99.
    fs::create_directories(LogDir() / "20260508");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DayDb("20260508").c_str(), &db), SQLITE_OK);
    const std::string create = CString(kBoomLogCreateTable).ToUtf8();
    ASSERT_EQ(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // RAISE(ABORT) undoes the one INSERT and leaves a transaction around it standing, so the
    // neighbours of the refused record, 1 and 5, can still be stored.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON tblBoomMotionLog WHEN NEW.ucState=99 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Feed(Numbered(1, kEarlyOn8th));
    Feed(Numbered(2, kLateOn7th));
    RecordFrames bad = Numbered(3, kEarlyOn8th);
    bad.bytes[0][1] = 99;
    Feed(bad);
    Feed(Numbered(4, kLateOn7th));
    Feed(Numbered(5, kEarlyOn8th));
    testing::internal::CaptureStderr();
    log.WriteQueuedRecords();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("refused"), std::string::npos) << errors;
    EXPECT_EQ(Numbers(Rows("20260508")), (std::vector<int>{1, 5}));
    EXPECT_EQ(Numbers(Rows("20260507")), (std::vector<int>{2, 4}));
}

// The caller passes the tick count, so the minute is tested without waiting. The first report
// comes at once, later drops are gathered until the interval has passed, and with nothing new
// there is no report at all.
TEST_F(Writer, DroppedRecordsAreReportedAtMostOnceAMinute)
{
    auto report = [&](DWORD now) {
        testing::internal::CaptureStderr();
        log.ReportDroppedRecords(now);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(report(1000), "");  // nothing dropped yet
    Feed(RecordFrames(1, {2026, 0, 7, 12, 0, 0}));
    Feed(RecordFrames(2, {2107, 1, 1, 0, 0, 0}));
    EXPECT_EQ(report(1000), "boom motion log: 2 record(s) with a date that cannot be stored dropped (2 since the start)\n");
    Feed(RecordFrames(3, {2026, 2, 30, 12, 0, 0}));
    EXPECT_EQ(report(1000 + BOOMLOG_DROP_REPORT_MS - 1), "");
    EXPECT_EQ(report(1000 + BOOMLOG_DROP_REPORT_MS),
              "boom motion log: 1 record(s) with a date that cannot be stored dropped (3 since the start)\n");
    EXPECT_EQ(report(1000 + 5 * BOOMLOG_DROP_REPORT_MS), "");
    // The tick count wraps after 49 days.
    Feed(RecordFrames(4, {0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(report(0xFFFFFFF0u), "boom motion log: 1 record(s) with a date that cannot be stored dropped (4 since the start)\n");
    Feed(RecordFrames(5, {0, 0, 0, 0, 0, 0}));
    // The elapsed time must be an unsigned 32-bit difference: 100 - 0xFFFFFFF0 wraps to 116, so
    // just 116 ms have passed and the drop stays pending.
    EXPECT_EQ(report(100), "");
    EXPECT_NE(report(0xFFFFFFF0u + BOOMLOG_DROP_REPORT_MS), "");
}

// 150 records stay under the limit of 200, so the queue keeps them. StopWriter comes straight
// after the start, and the thread has to empty the queue before it ends: 75 odd numbers on the 7th
// and 75 even ones on the 8th.
TEST_F(Writer, StoppingStoresWhatIsQueuedFirst)
{
    for (int n = 1; n <= 150; ++n)
        Feed(Numbered(n, n % 2 ? kLateOn7th : kEarlyOn8th));
    ASSERT_EQ(log.QueuedRecords(), 150u);
    ASSERT_TRUE(log.StartWriter());
    log.StopWriter();
    EXPECT_EQ(log.QueuedRecords(), 0u);
    EXPECT_EQ(Rows("20260507").size(), 75u);
    EXPECT_EQ(Rows("20260508").size(), 75u);
}

// Stop ends the intake as well as the writer: frames that come later get no acknowledgement, and
// whatever was acknowledged before is in the databases. That makes the acknowledgements and the
// stored rows equal in number.
TEST_F(Writer, TheEndStoresEveryAcknowledgedRecordAndTakesNoMore)
{
    ASSERT_TRUE(log.StartWriter());
    std::atomic<int> fed{0};
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        // The CAN thread goes on delivering frames while the program ends, at about the bus
        // rate (faster, a round's pause lets more than 200 queue and the stalled-writer rule
        // clears them).
        for (int n = 1; feeding.load(); ++n) {
            Feed(Numbered(n, n % 2 ? kLateOn7th : kEarlyOn8th));
            fed = n;
            Sleep(1);
        }
    });
    while (fed.load() < 300)
        Sleep(1);
    log.Stop();
    const int fedAtStop = fed.load();
    while (fed.load() < fedAtStop + 50)
        Sleep(1);
    feeding = false;
    feeder.join();
    // Read after the join because the feeder's thread appends to this list without a lock.
    const size_t acknowledged = Acks().size();
    EXPECT_GE(acknowledged, 300u);
    EXPECT_LT(acknowledged, static_cast<size_t>(fed.load()));  // the ones after the end got none
    EXPECT_EQ(Rows("20260507").size() + Rows("20260508").size(), acknowledged);
    // Nothing is taken in any more, not even a repeat.
    Feed(Numbered(1000, kLateOn7th));
    EXPECT_EQ(Acks().size(), acknowledged);
    EXPECT_EQ(log.QueuedRecords(), 0u);
}

// Stop waits for the writer for a limited time, then reports it and returns while the thread still
// runs. StopWriter can finish the job once the lock is gone.
TEST_F(Writer, TheEndDoesNotWaitLongerForAWriterThatIsHeldUp)
{
    Feed(Numbered(1, kLateOn7th));
    log.WriteQueuedRecords();
    log.CloseDays();
    // Another connection holds the day's database locked, so the writer waits in SQLite.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(DayDb("20260507").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int n = 2; n <= 20; ++n)
        Feed(Numbered(n, kLateOn7th));
    ASSERT_TRUE(log.StartWriter());
    // An empty queue shows that the writer has taken its round and is on the way to the locked
    // database; stopping sooner might not meet the held-up case.
    while (log.QueuedRecords() > 0)
        Sleep(5);
    testing::internal::CaptureStderr();
    log.Stop();  // returns although the writer is still waiting for the lock
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("did not end in time"), std::string::npos) << errors;
    sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    log.StopWriter();  // now it ends, with its round stored
    EXPECT_EQ(Rows("20260507").size(), 20u);
}

// The IDs follow the order of writing: 1 to 13 for hour 8, 14 for hour 9, 15 and 16 for hour 10.
// The numbers expected in the tests rest on this.
class QueriesOnADay : public BoomLogFixture {
protected:
    void SetUp() override
    {
        BoomLogFixture::SetUp();
        // Hour 8: 13 records, hour 10: 2, hour 9: 1, written in time order.
        BYTE sequence = 0;
        for (int i = 0; i < 13; ++i)
            Feed(RecordFrames(sequence++, {2026, 5, 7, 8, 10, i}));
        Feed(RecordFrames(sequence++, {2026, 5, 7, 9, 0, 0}));
        Feed(RecordFrames(sequence++, {2026, 5, 7, 10, 0, 0}));
        Feed(RecordFrames(sequence++, {2026, 5, 7, 10, 0, 1}));
        log.WriteQueuedRecords();
    }
    const BoomLogDay day{2026, 5, 7};
};

TEST_F(QueriesOnADay, HoursCountsAndIds)
{
    std::vector<BYTE> hours{99};
    CBoomMotionLog::QueryHours(day, hours);
    EXPECT_EQ(hours, (std::vector<BYTE>{8, 9, 10}));
    EXPECT_EQ(CBoomMotionLog::CountInHour(day, 8), 13u);
    EXPECT_EQ(CBoomMotionLog::CountInHour(day, 11), 0u);
    EXPECT_EQ(CBoomMotionLog::MinIdInHour(day, 10), 15u);
    EXPECT_EQ(CBoomMotionLog::CountAll(day), 16u);
    EXPECT_EQ(CBoomMotionLog::MinId(day), 1u);
    EXPECT_EQ(CBoomMotionLog::MaxId(day), 16u);
}

// The arguments after the hour are the ID to start from, how many of the hour's rows to skip, and
// the largest number to return. Skipping 12 of 13 rows leaves the one with ID 13.
TEST_F(QueriesOnADay, PagesAreCountedOverTheHoursRows)
{
    std::vector<BoomMotionRecord> page;
    CBoomMotionLog::QueryPage(day, 8, 1, 0, 13, page);
    EXPECT_EQ(page.size(), 13u);
    CBoomMotionLog::QueryPage(day, 8, 1, 12, 13, page);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].ID, 13u);
    // Interleaved hours: the page of hour 10 holds only its own records.
    Feed(RecordFrames(200, {2026, 5, 7, 8, 59, 0}));
    Feed(RecordFrames(201, {2026, 5, 7, 10, 5, 0}));
    log.WriteQueuedRecords();
    // Hour 10 has the IDs 15, 16 and 18, since 17 went to hour 8; starting at 15 and skipping two
    // rows gives 18.
    CBoomMotionLog::QueryPage(day, 10, CBoomMotionLog::MinIdInHour(day, 10), 2, 13, page);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].ID, 18u);
    CBoomMotionLog::QueryPage(day, 8, 1, 13, 13, page);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].ID, 17u);
}

// Looking at a day without a database must not create one. The list of hours is emptied, while a
// record that is not found leaves the caller's copy untouched.
TEST_F(QueriesOnADay, AMissingDayGivesNothingAndMakesNoFolder)
{
    const BoomLogDay other{2026, 5, 6};
    std::vector<BYTE> hours{1};
    CBoomMotionLog::QueryHours(other, hours);
    EXPECT_TRUE(hours.empty());
    EXPECT_EQ(CBoomMotionLog::CountAll(other), 0u);
    BoomMotionRecord record;
    record.ucState = 77;
    EXPECT_FALSE(CBoomMotionLog::QueryById(other, 1, record));
    EXPECT_EQ(record.ucState, 77);  // left as it was
    EXPECT_FALSE(CBoomMotionLog::QueryById(day, 999, record));
    EXPECT_FALSE(fs::exists(LogDir() / "20260506"));
}

// 70000 is above 65535, the largest 16-bit value; cut to 16 bits it would become 4464 and miss the
// row. The row is inserted by hand because reaching such an ID through the intake would take that
// many records.
TEST_F(QueriesOnADay, IdsAboveSixteenBitsAreReached)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DayDb("20260507").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "INSERT INTO tblBoomMotionLog(ID, dwTime, ucHour) VALUES(70000, 1, 23);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    BoomMotionRecord record;
    ASSERT_TRUE(CBoomMotionLog::QueryById(day, 70000, record));
    EXPECT_EQ(record.ID, 70000u);
    EXPECT_EQ(record.ucHour, 23);
    std::vector<BoomMotionRecord> page;
    CBoomMotionLog::QueryPage(day, 23, 70000, 0, 13, page);
    ASSERT_EQ(page.size(), 1u);
}

}  // namespace
}  // namespace boomlogtest
