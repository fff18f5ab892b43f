// The boom motion recorder seen from outside: the pump program headless against a test peer that
// plays the controller's record frames; the acknowledgements on the bus, the rows in the day's
// database, and the start-up purge and size budget on the folders left by an earlier run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace boomloge2e {

struct Date {
    int year = 2026, month = 5, day = 7;
};

// The six frames of one record of the date (2026-05-07 unless given) at hour:minute:second.
std::vector<std::string> RecordLines(int sequence, int hour, int minute, int second, int slewTenths = 123,
                                     bool negative = false, Date date = {})
{
    char s[3];
    std::snprintf(s, sizeof s, "%02X", sequence & 0xFF);
    char f1[40], f4[40], f6[40];
    std::snprintf(f1, sizeof f1, "1C1F1831#%s%02X10F000000000", s, negative ? 0x21 : 0x01);
    std::snprintf(f4, sizeof f4, "1C1F1834#%s%02X%02X5802000000", s, slewTenths & 0xFF, (slewTenths >> 8) & 0xFF);
    std::snprintf(f6, sizeof f6, "1C1F1836#%s%02X%02X%02X%02X%02X%02X%02X", s, date.year & 0xFF, date.year >> 8,
                  date.month, date.day, hour, minute, second);
    return {f6, f4, std::string("1C1F1833#") + s + "00000000000000", std::string("1C1F1832#") + s + "00004000000000",
            f1, std::string("1C1F1835#") + s + "00000000000000"};
}

std::string Sqlite(const fs::path& db, const std::string& sql)
{
    const std::string command = "sqlite3 '" + db.string() + "' \"" + sql + "\" 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

void WriteSized(const fs::path& path, size_t bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(bytes) - 1);
    out.put('\0');
}

class BoomLogE2e : public testsupport::ControllerE2e {
protected:
    BoomLogE2e() : ControllerE2e("pump-boomlog") { setenv("TZ", "UTC", 1); }

    fs::path LogDir() const { return fs::path(pump.RootDir()) / "VornKW" / "BoomMotionLog"; }
    fs::path DayDb() const { return LogDir() / "20260507" / "BoomMotion_V2.db"; }

    bool SendRecordAndWaitForAck(int sequence, int hour, int minute, int second, int slewTenths = 123,
                                 bool negative = false)
    {
        for (const std::string& line : RecordLines(sequence, hour, minute, second, slewTenths, negative))
            if (!peer.SendLine(line))
                return false;
        return peer.WaitForFrame(
            [&](const CanFrameRecord& f) {
                return testsupport::frames::FrameId(f) == 0x1C1F1830 && f.data[0] == (sequence & 0xFF) &&
                       f.data[1] == 0 && f.data[7] == 0;
            },
            kTimeoutMs);
    }
    std::string Rows(const std::string& sql) { return Sqlite(DayDb(), sql); }
    int Count(const std::string& day)
    {
        return std::atoi(Sqlite(LogDir() / day / "BoomMotion_V2.db", "SELECT COUNT(*) FROM tblBoomMotionLog;").c_str());
    }
    static int Acks(const std::vector<CanFrameRecord>& frames)
    {
        int acks = 0;
        for (const CanFrameRecord& f : frames)
            acks += testsupport::frames::FrameId(f) == 0x1C1F1830 ? 1 : 0;
        return acks;
    }

    // Plays records 0 to count - 1 at the bus rate (one a millisecond, about 1,000 a second) with
    // the hour, minute and second that clock gives for record n, reading the display's frames
    // between them; calls atRecord(n) before record n. The acknowledgements seen.
    int Stream(int count, const std::function<std::vector<std::string>(int)>& lines,
               const std::function<void(int)>& atRecord = nullptr)
    {
        // What earlier work left to be written out goes first: the disk's write-back would hold
        // up the writer's commits, and its stalled-writer rule would drop queued records.
        ::sync();
        int acks = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < count; ++n) {
            if (atRecord)
                atRecord(n);
            for (const std::string& line : lines(n))
                if (!peer.SendLine(line))
                    return acks;  // the display has gone
            const auto due = start + std::chrono::milliseconds(n + 1);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
            acks += Acks(peer.ReadFramesFor(static_cast<int>(std::max<long long>(0, left.count()))));
        }
        return acks;
    }
};

TEST_F(BoomLogE2e, RecordsAreAcknowledgedAndStoredInTheirDay)
{
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SendRecordAndWaitForAck(5, 9, 30, 0)) << pump.Stderr();
    ASSERT_TRUE(SendRecordAndWaitForAck(6, 9, 30, 1, 45, true)) << pump.Stderr();
    // The controller did not see the acknowledgement: it repeats a frame, and gets only another.
    ASSERT_TRUE(peer.SendLine(RecordLines(6, 9, 30, 1)[2]));
    ASSERT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return testsupport::frames::FrameId(f) == 0x1C1F1830 && f.data[0] == 6; },
        kTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return Rows("SELECT COUNT(*) FROM tblBoomMotionLog;") == "2\n"; },
                          kTimeoutMs));
    EXPECT_EQ(Rows("SELECT ID, dwTime, ucHour, ucState, ucRotaryRemoteControl, ucBoomRemoteControl1, "
                   "ucOpenBoomPWM1, wRotaryAngle, wBoomAngle1 FROM tblBoomMotionLog ORDER BY ID;"),
              "1|1778146200|9|1|16|240|64|123|600\n"
              "2|1778146201|9|33|16|240|64|32813|600\n");
    // A record without a date is acknowledged and not stored.
    ASSERT_TRUE(SendRecordAndWaitForAck(7, 9, 31, 0));
    std::vector<std::string> zero = RecordLines(8, 0, 0, 0);
    zero[0] = "1C1F1836#0800000000000000";
    for (const std::string& line : zero)
        ASSERT_TRUE(peer.SendLine(line));
    ASSERT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return testsupport::frames::FrameId(f) == 0x1C1F1830 && f.data[0] == 8; },
        kTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return Rows("SELECT COUNT(*) FROM tblBoomMotionLog;") == "3\n"; },
                          kTimeoutMs));
    peer.ReadFramesFor(300);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM tblBoomMotionLog;"), "3\n");
}

TEST_F(BoomLogE2e, RecordsAlternatingBetweenTwoDaysAtTheBusRateAreAllStored)
{
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    // Around midnight: every other record of the day before.
    const int records = 4000;
    int acks = Stream(records, [](int n) {
        return n % 2 ? RecordLines(n, 23, 59, n / 2 % 60, n & 0x7FFF, false, {2026, 5, 7})
                     : RecordLines(n, 0, 0, n / 2 % 60, n & 0x7FFF, false, {2026, 5, 8});
    });
    int stored = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            acks += Acks(peer.ReadFramesFor(50));
            stored = Count("20260507") + Count("20260508");
            return acks == records && stored == acks;
        },
        kTimeoutMs))
        << acks << " acknowledged, " << stored << " stored\n" << pump.Stderr();
    std::printf("alternating days: %d records sent, %d acknowledged, %d stored (%d and %d)\n", records, acks, stored,
                Count("20260507"), Count("20260508"));
    EXPECT_EQ(Count("20260507"), records / 2);
}

TEST_F(BoomLogE2e, SigtermDuringAStreamLosesNoAcknowledgedRecord)
{
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    int acks = Stream(
        3000, [](int n) { return RecordLines(n, 10, n / 60 % 60, n % 60, n & 0x7FFF); },
        [&](int n) {
            if (n == 1500)
                pump.Signal(SIGTERM);
        });
    // Everything the display still sent until it ended.
    while (pump.Running() || peer.Connected()) {
        const std::vector<CanFrameRecord> frames = peer.ReadFramesFor(100);
        acks += Acks(frames);
        if (frames.empty() && !pump.Running())
            break;
    }
    acks += Acks(peer.ReadFramesFor(100));
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0));
    const int stored = Count("20260507");
    std::printf("SIGTERM during a stream: %d acknowledged, %d stored\n", acks, stored);
    EXPECT_GE(acks, 1400);
    // An acknowledgement may still have been on its way out at the end; a stored record never
    // lacks one the controller saw.
    EXPECT_GE(stored, acks) << pump.Stderr();
}

TEST_F(BoomLogE2e, ARecordOf2106OrLaterIsAcknowledgedCountedAndNotStored)
{
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    const Date late[] = {{2106, 3, 1}, {2200, 1, 1}};
    int sequence = 30;
    for (const Date& date : late)
        for (const std::string& line : RecordLines(sequence++, 12, 0, 0, 123, false, date))
            ASSERT_TRUE(peer.SendLine(line));
    for (int acknowledged : {30, 31})
        ASSERT_TRUE(peer.WaitForFrame(
            [&](const CanFrameRecord& f) {
                return testsupport::frames::FrameId(f) == 0x1C1F1830 && f.data[0] == acknowledged;
            },
            kTimeoutMs));
    ASSERT_TRUE(SendRecordAndWaitForAck(sequence, 9, 30, 0));
    ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return Count("20260507") == 1; }, kTimeoutMs));
    // Counted on standard error: both in one report, or the first alone when a round of the
    // writer fell between them (the second then waits for the next minute's report).
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            const std::string errors = pump.Stderr();
            return errors.find("2 record(s) with a date that cannot be stored dropped (2 since the start)") !=
                       std::string::npos ||
                   errors.find("1 record(s) with a date that cannot be stored dropped (1 since the start)") !=
                       std::string::npos;
        },
        kTimeoutMs))
        << pump.Stderr();
    std::vector<std::string> days;
    for (const auto& entry : fs::directory_iterator(LogDir()))
        days.push_back(entry.path().filename().string());
    EXPECT_EQ(days, std::vector<std::string>{"20260507"});
}

TEST_F(BoomLogE2e, StartUpKeepsTheBudgetAndLeavesOtherNamesAlone)
{
    const size_t MiB = 1024 * 1024;
    WriteSized(LogDir() / "20260501" / "BoomMotion_V2.db", 3 * MiB);
    WriteSized(LogDir() / "20260502" / "BoomMotion_V2.db", 5 * MiB);
    WriteSized(LogDir() / "20260503" / "BoomMotion_V2.db", 7 * MiB);
    WriteSized(LogDir() / "20260504" / "BoomMotion_V2.db", 10 * MiB);
    WriteSized(LogDir() / "copy" / "BoomMotion_V2.db", 1);
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(fs::exists(LogDir() / "20260501"));
    EXPECT_TRUE(fs::exists(LogDir() / "20260502" / "BoomMotion_V2.db"));
    EXPECT_TRUE(fs::exists(LogDir() / "20260504" / "BoomMotion_V2.db"));
    EXPECT_TRUE(fs::exists(LogDir() / "copy" / "BoomMotion_V2.db"));
}

TEST_F(BoomLogE2e, AnOldFormatFileRemovesTheWholeLogAtStartUp)
{
    WriteSized(LogDir() / "20260504" / "BoomMotion_V2.db", 100);
    WriteSized(LogDir() / "20260503" / "BoomMotion_V1.db", 100);
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(fs::is_directory(LogDir()));
    EXPECT_TRUE(fs::is_empty(LogDir()));
}

}  // namespace boomloge2e
