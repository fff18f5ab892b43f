// Fault logging seen from outside: the pump program headless against a test peer that plays the
// controller; once logging is armed, a fault bit that comes adds a row to tblFAULT with the
// controller's time as its start, and its end is filled in when the bit goes. The rows are read
// with the sqlite3 command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

using testsupport::WaitUntil;

namespace {

constexpr int kArmingMs = 60000;    // logging is armed about 10 s after the start-up dialog opened
constexpr int kFaultHoldMs = 2500;  // longer than two ticks of the 1001 ms logger

// Fault bytes 0-3 (codes 1 to 32) travel in 0x11/5.
const char* const kNoFaults = "1C1F1105#00000000";
const char* const kFault9 = "1C1F1105#00010000";
const char* const kFault10 = "1C1F1105#00020000";

class FaultLogE2e : public testsupport::ControllerE2e {
protected:
    FaultLogE2e() : ControllerE2e("pump-faultlog") {}

    // One query through the sqlite3 command line: its output lines, fields split by '|'.
    std::vector<std::string> Sql(const std::string& sql)
    {
        const std::string command =
            "sqlite3 -cmd '.timeout 5000' '" + pump.RootDir() + "/VornKW/Fault.db' \"" + sql + "\" 2>/dev/null";
        std::vector<std::string> lines;
        FILE* out = popen(command.c_str(), "r");
        if (!out)
            return lines;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out)) {
            std::string line = buffer;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        pclose(out);
        return lines;
    }

    // Runs SQL on the display's Fault.db before the program starts.
    bool SeedDatabase(const std::string& sql)
    {
        std::filesystem::create_directories(pump.RootDir() + "/VornKW");
        const std::string command =
            "sqlite3 '" + pump.RootDir() + "/VornKW/Fault.db' \"" + sql + "\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Until logging is armed (about 10 s after the start) a fault leaves no row; the code comes
    // and goes until its row appears.
    bool ToggleUntilLogged(const char* fault, int code)
    {
        return WaitUntil(
            [&] {
                peer.SendLine(fault);
                Hold(kFaultHoldMs);
                peer.SendLine(kNoFaults);
                Hold(kFaultHoldMs);
                return !Sql("select seq_no from tblFAULT where err_no = " + std::to_string(code) + ";").empty();
            },
            kArmingMs, 1);
    }

    // Keeps reading the bus meanwhile, so that the display's sending never stalls.
    void Hold(int ms) { peer.ReadFramesFor(ms); }
    bool WaitForSql(const std::string& sql, const std::vector<std::string>& expected, int timeoutMs = kTimeoutMs)
    {
        return WaitUntil(
            [&] {
                Hold(100);
                return Sql(sql) == expected;
            },
            timeoutMs, 1);
    }
};

TEST_F(FaultLogE2e, AFaultAfterArmingIsRecordedWithTheControllersTimes)
{
    PlayStartUpToTheRunPage();
    ASSERT_TRUE(peer.SendLine("1C1F1202#E80705070D0409"));  // 2024-05-07 13:04:09

    ASSERT_TRUE(ToggleUntilLogged(kFault9, 9)) << pump.Stderr();
    ASSERT_TRUE(WaitForSql("select count(*) from tblFAULT where err_end = 0;", {"0"})) << pump.Stderr();
    const std::vector<std::string> before = Sql("select count(*) from tblFAULT where seq_no > 0;");
    ASSERT_EQ(before.size(), 1u);
    const int rowsBefore = std::stoi(before[0]);
    const std::string slot = std::to_string(rowsBefore + 1);

    ASSERT_TRUE(peer.SendLine("1C1F1202#E8070601080F1E"));  // 2024-06-01 08:15:30
    Hold(200);
    ASSERT_TRUE(peer.SendLine(kFault10));
    EXPECT_TRUE(WaitForSql("select seq_no, err_no, start_time, end_time, err_end from tblFAULT where err_no = 10;",
                           {slot + "|10|20240601081530|0|0"}))
        << pump.Stderr();
    EXPECT_TRUE(WaitForSql("select start_time, end_time from tblFAULT where seq_no = 0;", {slot + "|" + slot}));

    ASSERT_TRUE(peer.SendLine("1C1F1202#E8070601081000"));  // 2024-06-01 08:16:00
    Hold(200);
    ASSERT_TRUE(peer.SendLine(kNoFaults));
    EXPECT_TRUE(WaitForSql("select seq_no, err_no, start_time, end_time, err_end from tblFAULT where err_no = 10;",
                           {slot + "|10|20240601081530|20240601081600|1"}))
        << pump.Stderr();
    // One row per slot, the header in row 0.
    EXPECT_EQ(Sql("select count(*) from (select seq_no from tblFAULT group by seq_no having count(*) > 1);"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Sql("select err_no, err_end from tblFAULT where seq_no = 0;"), std::vector<std::string>{"0|-1"});
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(FaultLogE2e, TheRingWrapsFromSlotThousandToSlotOneWithoutDuplicateRows)
{
    // A database from an earlier run: 999 closed faults, the header naming slot 999.
    ASSERT_TRUE(SeedDatabase(
        "create table tblFAULT(seq_no int(2), err_no int(2), start_time varchar(20), end_time varchar(20), "
        "err_end int(1));"
        "insert into tblFAULT values(0, 0, '999', '999', -1);"
        "with recursive n(k) as (select 1 union all select k + 1 from n where k < 999) "
        "insert into tblFAULT select k, 5, '20240101000000', '20240101000100', 1 from n;"));
    PlayStartUpToTheRunPage();
    ASSERT_TRUE(peer.SendLine("1C1F1202#E80705070D0409"));  // 2024-05-07 13:04:09

    ASSERT_TRUE(ToggleUntilLogged(kFault9, 9)) << pump.Stderr();
    EXPECT_EQ(Sql("select seq_no, err_no, err_end from tblFAULT where err_no = 9;"),
              std::vector<std::string>{"1000|9|1"});
    ASSERT_TRUE(WaitForSql("select start_time, end_time from tblFAULT where seq_no = 0;", {"1000|1000"}));

    // The 1001st fault takes slot 1 again, over the oldest row.
    ASSERT_TRUE(peer.SendLine(kFault10));
    EXPECT_TRUE(WaitForSql("select seq_no, err_no, start_time, err_end from tblFAULT where err_no = 10;",
                           {"1|10|20240507130409|0"}))
        << pump.Stderr();
    EXPECT_TRUE(WaitForSql("select start_time, end_time from tblFAULT where seq_no = 0;", {"1001|1"}));
    EXPECT_EQ(Sql("select count(*) from tblFAULT;"), std::vector<std::string>{"1001"});
    EXPECT_EQ(Sql("select count(*) from (select seq_no from tblFAULT group by seq_no having count(*) > 1);"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

// A Fault.db whose fault table has other columns is set aside whole, and the next fault is
// recorded in a new one.
TEST_F(FaultLogE2e, AFaultDbOfOtherColumnsIsSetAsideAndTheNextFaultIsRecorded)
{
    ASSERT_TRUE(SeedDatabase("create table tblFAULT(code int, note text); insert into tblFAULT values(7, 'old');"));
    PlayStartUpToTheRunPage();
    ASSERT_TRUE(peer.SendLine("1C1F1202#E80705070D0409"));  // 2024-05-07 13:04:09

    ASSERT_TRUE(ToggleUntilLogged(kFault9, 9)) << pump.Stderr();
    EXPECT_EQ(Sql("select err_no, err_end from tblFAULT where seq_no = 1;"), std::vector<std::string>{"9|1"});
    EXPECT_EQ(Sql("select count(*) from sqlite_master where type = 'table';"), std::vector<std::string>{"4"});

    // The old file is kept beside the new one, and standard error named it once.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(pump.RootDir() + "/VornKW"))
        if (entry.path().filename().string().rfind("Fault.db.damaged-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    const std::string command = "sqlite3 '" + aside[0].string() + "' 'select code, note from tblFAULT;'";
    std::string old;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, out))
            old += buffer;
        pclose(out);
    }
    EXPECT_EQ(old, "7|old\n");
    const std::string errors = pump.Stderr();
    const size_t named = errors.find("the old file is kept as " + aside[0].string());
    EXPECT_NE(named, std::string::npos) << errors;
    EXPECT_EQ(errors.find("the old file is kept as", named + 1), std::string::npos) << errors;
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
