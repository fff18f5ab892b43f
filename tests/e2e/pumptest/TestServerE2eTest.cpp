// The commissioning link against the test-server stand-in on the loopback: logins until the
// server's time, the time setting the panel clock, the bulk upload of stored values after a
// restart and its results in the test log, and a water-pumping frame giving a stored record
// that the server acknowledges.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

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

    void StartServer()
    {
        const std::string portFile = dir.Join("server.port");
        serverLog = dir.Join("server.log");
        server = testsupport::SpawnProcess({kServer, "--listen", "127.0.0.1:0", "--port-file", portFile, "--log",
                                            serverLog, "--time", "2013-5-6 7:08:09"},
                                           dir.Join("server.out"), dir.Join("server.err"));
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

}  // namespace
