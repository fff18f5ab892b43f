// The commissioning link against the test-server stand-in on the loopback: logins until the
// server's time, the time setting the panel clock, the bulk upload of stored values after a
// restart and its results in the test log, and a water-pumping frame giving a stored record
// that the server acknowledges.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "service/PumpTestLog.h"
#include "tests/e2e/pumptest/PumpTestE2e.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

const std::string kServer = std::string(PUMP_BUILD_DIR) + "/tools/pumptest-server";

class TestServerE2e : public testsupport::PumpTestE2e {
protected:
    TestServerE2e() : PumpTestE2e("pump-testserver") {}
    ~TestServerE2e() override
    {
        if (server > 0)
            testsupport::KillAndReap(server);
    }

    void StartServer(const std::vector<std::string>& extra = {})
    {
        const std::string portFile = dir.Join("server.port");
        serverLog = dir.Join("server.log");
        std::vector<std::string> arguments = {kServer, "--listen", "127.0.0.1:0", "--port-file", portFile, "--log",
                                              serverLog, "--time", "2013-5-6 7:08:09"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        server = testsupport::SpawnProcess(arguments, dir.Join("server.out"), dir.Join("server.err"));
        ASSERT_GT(server, 0);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(portFile); }, 5000));
        port = std::stoi(testsupport::ReadTextFile(portFile));
    }
    void PrepareDevice() { PumpTestE2e::PrepareDevice(port); }
    // The machine's number 07BC00012345 (the start-up's own has nine digits).
    void StartOnTheServer() { StartWithPumpNumber("39300000"); }
    std::string ServerLog() const { return testsupport::ReadTextFile(serverLog); }
    bool WaitForServerLine(const std::string& part, int timeoutMs = kTimeoutMs)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return ServerLog().find(part) != std::string::npos;
            },
            timeoutMs, 1);
    }

    pid_t server = -1;
    int port = 0;
    std::string serverLog;
};

TEST_F(TestServerE2e, LoginTimeWaterRecordAndItsAcknowledgement)
{
    StartServer();
    ASSERT_FALSE(HasFatalFailure());
    PrepareDevice();
    StartOnTheServer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForServerLine("< 1|BC|")) << ServerLog() << pump.Stderr();
    ASSERT_TRUE(WaitForServerLine("> 1|BC|")) << ServerLog();
    // The server's time sets the panel clock.
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            return pump.Bench("time").rfind("ok 2013-05-06 07:0", 0) == 0;
        },
        5000, 1))
        << pump.Bench("time");
    // No login after the time record.
    peer.ReadFramesFor(2500);
    const std::string log = ServerLog();
    const size_t answer = log.find("> 1|BC|");
    EXPECT_EQ(log.find("< 1|BC|", log.find('\n', answer)), std::string::npos) << log;

    // A water-pumping frame: a stored record, sent, acknowledged.
    ASSERT_TRUE(peer.SendLine("1C1F1850#0103500A14280032"));
    ASSERT_TRUE(WaitForServerLine("< 13|BC|")) << ServerLog() << pump.Stderr();
    EXPECT_NE(ServerLog().find("DSKSSJ:2013-05-06 07:0"), std::string::npos) << ServerLog();
    EXPECT_TRUE(WaitForSql("SELECT ucResult FROM tblPumpWaterLog WHERE DSPID=1;", "1"));
    EXPECT_EQ(Sql("SELECT ucPumpState FROM tblPumpWaterLog WHERE DSPID=1;"), "3");
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpWaterLog;"), "1");
}

TEST_F(TestServerE2e, BulkUploadAfterARestartStoresTheServersResults)
{
    StartServer();
    ASSERT_FALSE(HasFatalFailure());
    PrepareDevice();
    // A test log of an earlier run: values measured, not yet judged.
    fs::create_directories(pump.RootDir() + "/VornKW");
    SetDeviceRoot(pump.RootDir());
    ASSERT_EQ(OpenTestLog(), 1);
    SetItemValue(PT_RELIEF_VALVE, 1, L"35", TRUE);
    SetItemValue(PT_BOOM_FAST_TIMES, 1, L"0", TRUE);
    FlushTestLogWrites();
    ResetTestLog();
    StartOnTheServer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForServerLine("< 7|BC|")) << ServerLog() << pump.Stderr();
    EXPECT_NE(ServerLog().find("|ZYLFYLD:35"), std::string::npos) << ServerLog();
    ASSERT_TRUE(WaitForServerLine("|KDZX:0")) << ServerLog();  // a value 0 goes in the bulk upload
    EXPECT_TRUE(WaitForSql("SELECT ucResult FROM tblPumpTestLog WHERE tszCode='ZYLFYLD';", "1"));
    EXPECT_TRUE(WaitForSql("SELECT ucResult FROM tblPumpTestLog WHERE tszCode='KDZX';", "1"));
    EXPECT_EQ(Sql("SELECT ucResult FROM tblPumpTestLog WHERE tszCode='ZYLFYLX';"), "255");
    EXPECT_NE(Sql("SELECT dwTransmitDateTime FROM tblPumpTestLog WHERE tszCode='ZYLFYLD';"), "0");
}

TEST_F(TestServerE2e, Page85ShowsTheServersResultsWhenVisitedAfterTheVerdict)
{
    const std::string results = dir.Join("results.txt");
    std::ofstream(results) << "H190YL=0\nJBYL=2\n";  // the others pass
    StartServer({"--results", results});
    ASSERT_FALSE(HasFatalFailure());
    PrepareDevice();
    StartOnTheServer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForServerLine("> 1|BC|")) << ServerLog() << pump.Stderr();
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    PressKey("F3");
    ASSERT_TRUE(WaitForShownPage(81));
    PressKey("F4");
    PressKey("F4");  // row 2, kind 8
    PressKey("F5");
    ASSERT_TRUE(WaitForShownPage(85));
    // The controller's pump and mixer pressures, shown live.
    ASSERT_TRUE(peer.SendLine("1C1F1852#00001F0F090D0000"));
    std::string grid;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Pause(20);
            grid = ScreenWindow(1);
            return testsupport::GridCellAfter(grid, "前190主油泵恒压阀压力") == "31";
        },
        kTimeoutMs, 1))
        << grid;
    // The end uploads them; the server judges; the station shows the kind's lowest result.
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(81));
    PressKey("F5");
    ASSERT_TRUE(WaitForServerLine("> 8|BC|")) << ServerLog();
    EXPECT_TRUE(WaitUntil(
        [&] {
            Pause(20);
            return testsupport::GridCellAfter(grid = ScreenWindow(1), "液压系统参数调节2", 2) == "不合格";
        },
        kTimeoutMs, 1))
        << grid;
    // Page 85 visited after the verdict: the stored values and each item's result.
    PressKey("F6");
    ASSERT_TRUE(WaitForShownPage(85));
    const struct {
        const char* label;
        const char* value;
        const char* result;
    } rows[] = {{"前190主油泵恒压阀压力", "31", "合格"},
                {"后190主油泵恒压阀压力", "15", "不合格"},
                {"搅拌压力", "9", "无此项"},
                {"搅拌反转压力", "13", "合格"}};
    EXPECT_TRUE(WaitUntil(
        [&] {
            Pause(20);
            grid = ScreenWindow(1);
            for (const auto& row : rows)
                if (testsupport::GridCellAfter(grid, row.label) != row.value ||
                    testsupport::GridCellAfter(grid, row.label, 2) != row.result)
                    return false;
            return true;
        },
        kTimeoutMs, 1))
        << grid;
    // No condition runs: no row face on F3, no measuring key on F4.
    EXPECT_NE(ScreenWindow(2703).find("\"text\":\"\""), std::string::npos) << ScreenWindow(2703);
}

}  // namespace
