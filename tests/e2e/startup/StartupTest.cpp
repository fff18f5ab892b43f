// The pump program started headless against a test peer on --can unix: and the bench.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include "tests/support/E2e.h"

namespace fs = std::filesystem;
using testsupport::PumpProcess;
using testsupport::TempDir;
using testsupport::TestPeer;

namespace {
constexpr int kTimeoutMs = 20000;  // generous: sanitizer builds start slowly

// Members are built in declaration order and each needs the one before: the process gets the
// directory, and the peer gets the process's socket path. So the peer is set up before a test body
// calls Start(). Reordering these fields would hand a constructor an object that does not exist
// yet.
class Startup : public ::testing::Test {
protected:
    TempDir dir{"pump-e2e"};
    PumpProcess pump{dir};
    TestPeer peer{pump.CanSocketPath()};
};

TEST_F(Startup, ConnectsAnswersTheBenchAndEndsOnQuit)
{
    ASSERT_TRUE(peer.Listening());
    ASSERT_TRUE(pump.Start());
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();

    std::string time = pump.Bench("time");
    EXPECT_TRUE(testsupport::MatchesDigitPattern(time, "ok 9999-99-99 99:99:99")) << time;
    EXPECT_EQ(pump.Bench("page"), "ok 0");  // no controller frames, so no page switch yet
    EXPECT_EQ(pump.Bench("storage notready"), "ok");
    // rfind with position 0 can match only at index 0, so this is a prefix test; the wording after
    // "error: " is left free.
    EXPECT_EQ(pump.Bench("what").rfind("error: ", 0), 0u);
    EXPECT_TRUE(fs::is_directory(pump.RootDir() + "/VornKW"));
    EXPECT_TRUE(fs::is_directory(pump.RootDir() + "/VornZN"));

    EXPECT_EQ(pump.Bench("quit"), "ok");
    // An empty optional also compares unequal to 0, so this needs a real exit status, not just the
    // end of the wait.
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
    EXPECT_TRUE(peer.WaitForClose(kTimeoutMs));
}

TEST_F(Startup, KeepsRunningWhenThePeerCloses)
{
    ASSERT_TRUE(pump.Start());
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    // One line that is no frame and one well-formed frame go out before the connection drops; the
    // bench must still answer after all three.
    ASSERT_TRUE(peer.SendLine("not a frame"));
    ASSERT_TRUE(peer.SendLine("1C1F1703#0102"));
    peer.CloseConnection();
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    EXPECT_EQ(pump.Bench("page"), "ok 0");
    EXPECT_TRUE(pump.Running());
    EXPECT_EQ(pump.Bench("quit"), "ok");
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
}

// The display's CAN thread sends a frame every cycle; the log holds what went each way.
TEST_F(Startup, CanLogRecordsTheFramesSentAndReceived)
{
    std::string logPath = dir.Join("can.log");
    ASSERT_TRUE(pump.Start({"--can-log", logPath}));
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    CanFrameRecord sent;
    // The expected log line is built from whatever frame arrives first, so the test does not
    // depend on which one the display sends.
    ASSERT_TRUE(peer.ReadFrame(sent, kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(peer.SendLine("1C1F17EE#0102030405060708"));
    // The log is polled until one reading holds both directions. The leading " can0 " and the
    // closing newline pin the whole frame, so one with further data bytes would not match.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            std::string log = testsupport::ReadTextFile(logPath);
            return log.find(" can0 " + FormatFrameLine(sent) + "\n") != std::string::npos &&
                   log.find(" can0 1C1F17EE#0102030405060708\n") != std::string::npos;
        },
        kTimeoutMs))
        << testsupport::ReadTextFile(logPath).substr(0, 400);
    EXPECT_EQ(pump.Bench("quit"), "ok");
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0));
}

TEST_F(Startup, EndsWithStatusZeroOnSigtermAndSigint)
{
    // Each signal ends its process, so each round needs a new directory, process and peer.
    for (int signalNumber : {SIGTERM, SIGINT}) {
        TempDir run("pump-e2e");
        PumpProcess process(run);
        TestPeer canPeer(process.CanSocketPath());
        ASSERT_TRUE(process.Start());
        // The signal waits until the bench answers, so it meets a program that is up. Death by a
        // signal's default action is not an exit with status 0.
        ASSERT_TRUE(process.WaitForBench(kTimeoutMs)) << process.Stderr();
        process.Signal(signalNumber);
        EXPECT_EQ(process.WaitForExit(kTimeoutMs), std::optional<int>(0)) << signalNumber << process.Stderr();
    }
}

TEST_F(Startup, UnknownOptionOrBadValueEndsWithStatusTwoAndTheUsage)
{
    // One unknown option, two options with a value they do not accept, and one whose value is
    // absent. The first element is the option's name, which the error output must repeat.
    const std::vector<std::vector<std::string>> commandLines = {
        {"--frobnicate"},
        {"--storage", "maybe"},
        {"--can", "carrier-pigeon"},
        {"--root"},
    };
    for (const std::vector<std::string>& arguments : commandLines) {
        TempDir run("pump-e2e");
        PumpProcess process(run);
        ASSERT_TRUE(process.StartWith(arguments));
        EXPECT_EQ(process.WaitForExit(kTimeoutMs), std::optional<int>(2)) << arguments[0];
        std::string text = process.Stderr();
        EXPECT_NE(text.find("usage: pump"), std::string::npos) << text;
        EXPECT_NE(text.find(arguments[0]), std::string::npos) << text;
    }
}

TEST_F(Startup, KeepsRunningWhenNoPeerListens)
{
    // The fixture's peer is bound to the fixture process's path, so a second directory gives this
    // process a socket path without a listener.
    TempDir run("pump-e2e");
    PumpProcess process(run);  // nobody listens on its CAN socket
    ASSERT_TRUE(process.Start());
    ASSERT_TRUE(process.WaitForBench(kTimeoutMs)) << process.Stderr();
    EXPECT_EQ(process.Bench("page"), "ok 0");
    // The bench may answer before the CAN link's failure is reported.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return process.Stderr().find("CAN1:") != std::string::npos; },
                                       kTimeoutMs))
        << process.Stderr();
    EXPECT_EQ(process.Bench("quit"), "ok");
    EXPECT_EQ(process.WaitForExit(kTimeoutMs), std::optional<int>(0));
}

TEST_F(Startup, ARootThatCannotBeMadeEndsWithStatusOne)
{
    // A regular file stands where a parent directory is needed, so creating "plain-file/device"
    // fails whatever the user's permissions.
    std::string blocker = dir.Join("plain-file");
    FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(pump.Start({"--root", blocker + "/device"}));
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(1));
    EXPECT_NE(pump.Stderr().find("device root"), std::string::npos) << pump.Stderr();
}
}  // namespace
