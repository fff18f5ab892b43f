// The boom motion recorder seen from outside: the pump program headless against a test peer that
// plays the controller's record frames; the acknowledgements on the bus, the rows in the day's
// database, and the start-up purge and size budget on the folders left by an earlier run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace boomloge2e {

// The six frames of one record of 2026-05-07 at hour:minute:second.
std::vector<std::string> RecordLines(int sequence, int hour, int minute, int second, int slewTenths = 123,
                                     bool negative = false)
{
    char s[3];
    std::snprintf(s, sizeof s, "%02X", sequence & 0xFF);
    char f1[40], f4[40], f6[40];
    std::snprintf(f1, sizeof f1, "1C1F1831#%s%02X10F000000000", s, negative ? 0x21 : 0x01);
    std::snprintf(f4, sizeof f4, "1C1F1834#%s%02X%02X5802000000", s, slewTenths & 0xFF, (slewTenths >> 8) & 0xFF);
    std::snprintf(f6, sizeof f6, "1C1F1836#%sEA070507%02X%02X%02X", s, hour, minute, second);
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
