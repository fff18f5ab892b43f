// The bench's commands and its socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "platform/Bench.h"
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/bench/BenchInternal.h"
#include "tests/support/E2e.h"

using testsupport::BenchClient;
using testsupport::TempDir;

namespace {
// Gives command lines to the bench, first directly through RunBenchCommand and then over a Unix
// socket, and checks both the answer and the state left behind. Key state, storage bit, requested
// page and registered handlers belong to the process, not to a test, so the fixtures put the keys
// back to idle before and after a test. Snapshot joins three of these values so that a refused
// command can be shown to change none of them. The socket tests start a bench on a path in a temp
// directory of their own and stop it before that directory goes.
struct Snapshot {
    uint32_t keys;
    bool storageReady;
    unsigned requested;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take()
{
    return {GetSharedKeyState(), (ReadDeviceStatusWord() & STORAGE_READY_BIT) != 0, BenchRequestedPage()};
}

// Sets keys and storage to their resting values on both sides of a test. The requested page is not
// reset here, so a test that looks at it has to request one first.
class BenchCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSharedKeyState(KEY_STATE_IDLE);
        SetStorageReady(true);
    }
    void TearDown() override
    {
        SetSharedKeyState(KEY_STATE_IDLE);
        SetStorageReady(true);
    }
};

TEST_F(BenchCommandsTest, KeyCommandsHoldTheSoftKeysLowByte)
{
    struct Case {
        const char* line;
        uint32_t state;
    };
    // A held key clears its one bit in a byte of ones: F1 clears bit 3, giving 0xF7. Hex values
    // can therefore hold two keys at once, as 0xCF is F3 (0xDF) and F4 (0xEF) together. One hex
    // digit is enough, the prefix may be 0x or 0X, and extra blanks or a closing carriage return
    // are ignored.
    const Case cases[] = {
        {"key F1", 0xF7}, {"key F2", 0xFB}, {"key F3", 0xDF}, {"key F4", 0xEF},  {"key F5", 0x7F},
        {"key F6", 0xBF}, {"key none", 0xFF}, {"key 0x5F", 0x5F}, {"key 0xcf", 0xCF}, {"key 0XF3", 0xF3},
        {"key 0x7", 0x07}, {"  key   F1  \r", 0xF7},
    };
    for (const Case& c : cases) {
        // No case expects 0x00, so a command that answers ok without setting the keys is noticed.
        SetSharedKeyState(0x00);
        EXPECT_EQ(RunBenchCommand(c.line), "ok") << c.line;
        EXPECT_EQ(GetSharedKeyState(), c.state) << c.line;
    }
}

TEST_F(BenchCommandsTest, StorageSetsBit21OfTheStatusWord)
{
    EXPECT_EQ(RunBenchCommand("storage notready"), "ok");
    EXPECT_EQ(ReadDeviceStatusWord() & STORAGE_READY_BIT, 0u);
    EXPECT_EQ(RunBenchCommand("storage ready"), "ok");
    EXPECT_EQ(ReadDeviceStatusWord() & STORAGE_READY_BIT, STORAGE_READY_BIT);
}

TEST_F(BenchCommandsTest, TimeAnswersThePanelsLocalTime)
{
    std::string answer = RunBenchCommand("time");
    // This has to be an assertion: the code below cuts year and month out at fixed positions, and
    // std::stoi throws when it finds no digits.
    ASSERT_TRUE(testsupport::MatchesDigitPattern(answer, "ok 9999-99-99 99:99:99")) << answer;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(std::stoi(answer.substr(3, 4)), now.wYear);  // read a moment apart: only the year is certain
    int month = std::stoi(answer.substr(8, 2));
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);

    // the panel's clock, not the host's
    TempDir root("pump-bench");
    SetDeviceRoot(root.path());
    // SYSTEMTIME has the day of the week third, so the 0 is the weekday and the 6 is the day. The
    // comparison below stops after 20 characters, just before the seconds, because the clock may
    // move on between the two calls.
    SYSTEMTIME panel{2031, 5, 0, 6, 7, 8, 9, 0};
    ASSERT_TRUE(SetLocalTime(&panel));
    answer = RunBenchCommand("time");
    EXPECT_EQ(answer.substr(0, 20), "ok 2031-05-06 07:08:") << answer;
}

TEST_F(BenchCommandsTest, RequestKeepsTheNumberAndPageIsZeroBeforeAnySwitch)
{
    EXPECT_EQ(RunBenchCommand("request 53"), "ok");
    EXPECT_EQ(BenchRequestedPage(), 53u);
    EXPECT_EQ(RunBenchCommand("request 255"), "ok");
    EXPECT_EQ(BenchRequestedPage(), 255u);
    EXPECT_EQ(RunBenchCommand("request 0"), "ok");
    EXPECT_EQ(BenchRequestedPage(), 0u);
    // The page command answers the page shown, not the one requested. Nothing switches pages in
    // this test, so it is still 0 after the requests.
    EXPECT_EQ(RunBenchCommand("page"), "ok 0");
}

TEST_F(BenchCommandsTest, ScreenCommandsWaitForTheWindowSystem)
{
    EXPECT_EQ(RunBenchCommand("shot /tmp/x.png"), "error: no window system");
    EXPECT_EQ(RunBenchCommand("screen"), "error: no window system");
}

TEST_F(BenchCommandsTest, CommandsThatDoNotParseAnswerAnErrorAndChangeNothing)
{
    // Values away from the resting state come first, so that a refused line which resets something
    // to its default is noticed as well.
    RunBenchCommand("key F2");
    RunBenchCommand("storage notready");
    RunBenchCommand("request 7");
    const Snapshot before = Take();
    // The lines probe the edges of the syntax: command and key names are case-sensitive, a hex key
    // has one or two digits, a page is decimal from 0 to 255, and surplus arguments are refused
    // instead of ignored.
    const char* const lines[] = {
        "",          "   ",          "KEY F1",        "key",          "key F7",       "key f1",
        "key 0x",    "key 0x1FF",    "key 0xGG",      "key 255",      "key F1 F2",    "key none please",
        "storage",   "storage on",   "storage ready now",              "request",      "request -1",
        "request 256", "request 1000", "request 3x",  "request 0x10", "request 5 6",  "time now",
        "page 3",    "quit now",     "frobnicate",    "\x01\x02",
    };
    for (const char* line : lines) {
        std::string answer = RunBenchCommand(line);
        // rfind from position 0 can match only at the start, so this tests for the prefix.
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << '"' << line << "\" -> " << answer;
        EXPECT_EQ(answer.find('\n'), std::string::npos);
        EXPECT_TRUE(Take() == before) << '"' << line << '"';
    }
    // The list contains "quit now", which must be refused without ending the program.
    EXPECT_FALSE(PlatformQuitRequested());
}

TEST_F(BenchCommandsTest, RegisteredHandlerReplacesTheBuiltInOne)
{
    std::string seen;
    RegisterBenchCommand("page", [&seen](const std::string& arguments) {
        seen = arguments;
        return std::string("ok 3\nsecond line");
    });
    // Blanks around the arguments are dropped while those between them stay. The line feed in the
    // handler's answer becomes a blank, because a client takes a line feed as the end of the
    // answer.
    EXPECT_EQ(RunBenchCommand("page  with  args "), "ok 3 second line");  // one answer line
    EXPECT_EQ(seen, "with  args");
    // The registration outlives this test and the first handler refers to the local seen, so it
    // must be replaced before the function returns. Later socket tests also expect "ok 0" from
    // page.
    RegisterBenchCommand("page", [](const std::string&) { return std::string("ok 0"); });
}

// ---- the socket

class BenchSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSharedKeyState(KEY_STATE_IDLE);
        std::string error;
        // A failed assertion in SetUp keeps the test body from running, so no test talks to a
        // bench that did not start.
        ASSERT_TRUE(StartBench(path, &error)) << error;
    }
    void TearDown() override
    {
        StopBench();
        SetSharedKeyState(KEY_STATE_IDLE);
    }
    // dir must stand before path, whose initializer uses it. It is destroyed after TearDown has
    // run, so the bench has stopped before its directory is removed.
    TempDir dir{"pump-bench"};
    std::string path = dir.Join("bench.sock");
};

TEST_F(BenchSocketTest, OneAnswerLinePerCommandLine)
{
    BenchClient client;
    ASSERT_TRUE(client.Connect(path));
    EXPECT_EQ(client.Command("key F3"), "ok");
    EXPECT_EQ(GetSharedKeyState(), 0xDFu);
    EXPECT_EQ(client.Command("bogus").rfind("error: ", 0), 0u);
    // several commands in one write, one split over two writes
    ASSERT_TRUE(client.SendRaw("key none\npage\nkey F"));
    // The two complete lines are answered in order. "key F" has no line end yet, so it waits
    // without an answer.
    EXPECT_EQ(client.ReadLine(5000), "ok");
    EXPECT_EQ(client.ReadLine(5000), "ok 0");
    // Completes the waiting text to "key F6", which clears bit 6 and gives 0xBF.
    ASSERT_TRUE(client.SendRaw("6\n"));
    EXPECT_EQ(client.ReadLine(5000), "ok");
    EXPECT_EQ(GetSharedKeyState(), 0xBFu);
    // CR LF line ends are accepted
    EXPECT_EQ(client.Command("key none\r"), "ok");
    EXPECT_EQ(GetSharedKeyState(), 0xFFu);
}

TEST_F(BenchSocketTest, ClientsOneAfterAnotherAndAtTheSameTime)
{
    for (int i = 0; i < 3; ++i) {
        BenchClient client;
        ASSERT_TRUE(client.Connect(path));
        EXPECT_EQ(client.Command("page"), "ok 0");
    }
    BenchClient first;
    BenchClient second;
    ASSERT_TRUE(first.Connect(path));
    ASSERT_TRUE(second.Connect(path));
    EXPECT_EQ(second.Command("key F1"), "ok");  // the idle first client does not hold it up
    EXPECT_EQ(first.Command("key F2"), "ok");
    // Both connections act on the same key state, so the later command, F2 from the first client,
    // decides.
    EXPECT_EQ(GetSharedKeyState(), 0xFBu);

    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Four clients with 25 commands each must give 100 good answers. The threads only count, and
    // the check comes after the join; a client that cannot connect shows up as 25 missing answers.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            BenchClient client;
            if (!client.Connect(path))
                return;
            for (int i = 0; i < 25; ++i)
                if (client.Command("page") == "ok 0")
                    ++good;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 100);
}

TEST_F(BenchSocketTest, AnOverlongLineIsRefusedAndTheConnectionGoesOn)
{
    BenchClient client;
    ASSERT_TRUE(client.Connect(path));
    // No line end is sent, so the refusal has to come while the line is still growing and not once
    // it is complete.
    ASSERT_TRUE(client.SendRaw("key " + std::string(10000, 'x')));
    EXPECT_EQ(client.ReadLine(5000), "error: line too long");
    // These bytes belong to the line already refused and must be dropped without a second answer.
    // Otherwise the next command would read that answer instead of its own "ok".
    ASSERT_TRUE(client.SendRaw(std::string(100, 'y') + "\n"));  // the rest of the long line
    EXPECT_EQ(client.Command("key F4"), "ok");
    EXPECT_EQ(GetSharedKeyState(), 0xEFu);
}

TEST_F(BenchSocketTest, OnlyThisUserMayConnect)
{
    struct stat info {};
    // lstat looks at the entry itself and would not follow a symbolic link. The mask 0077 picks
    // the permission bits of group and others, which must all be off.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(BenchSocketTest, StopRemovesTheSocketAndEndsClients)
{
    BenchClient client;
    ASSERT_TRUE(client.Connect(path));
    StopBench();
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    // The client was connected when the bench stopped, so its command must come back empty instead
    // of being served.
    EXPECT_EQ(client.Command("page", 2000), "");
    std::string error;
    ASSERT_TRUE(StartBench(path, &error)) << error;  // TearDown stops it again
}

// Does without the fixture because it starts the bench itself on several paths, some of which must
// be refused.
TEST(BenchSocket, AStaleSocketIsReplacedButNoOtherFile)
{
    TempDir dir("pump-bench");
    std::string error;
    // a plain file at the path is never removed
    std::string filePath = dir.Join("file.sock");
    int fd = ::open(filePath.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(StartBench(filePath, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(::access(filePath.c_str(), F_OK), 0);

    // a socket nobody serves any more, as a killed program leaves it
    std::string stalePath = dir.Join("stale.sock");
    {
        // This peer really listens, so the path counts as in use. It ends with the block, before
        // the stale socket is made at the same path.
        testsupport::TestPeer leftover(stalePath);
        ASSERT_TRUE(leftover.Listening());
        EXPECT_FALSE(StartBench(stalePath, &error));  // it still answers: in use
    }
    // bind creates the socket file, and closing the descriptor does not remove it. As nothing ever
    // listened on it, a connection attempt is refused, which tells a leftover from a socket in
    // use.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stalePath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(StartBench(stalePath, &error)) << error;
    BenchClient client;
    ASSERT_TRUE(client.Connect(stalePath));
    EXPECT_EQ(client.Command("page"), "ok 0");
    StopBench();

    // Two paths that cannot be bound: one in a folder that does not exist, and one of 200
    // characters, more than the sun_path field of a Unix socket address holds.
    EXPECT_FALSE(StartBench(dir.Join("no-such-folder/bench.sock"), &error));
    EXPECT_FALSE(StartBench(std::string(200, 'p'), &error));
}

// Quit answers first and then asks for the end; the wait for the end returns its code.
TEST_F(BenchSocketTest, QuitAnswersOkAndThenAsksForTheEnd)
{
    BenchClient client;
    ASSERT_TRUE(client.Connect(path));
    // The request to quit belongs to the whole process, so this also requires that no test run
    // earlier in it has asked for the end.
    EXPECT_FALSE(PlatformQuitRequested());
    EXPECT_EQ(client.Command("quit"), "ok");
    EXPECT_EQ(PlatformWaitForQuit(), 0);
    EXPECT_TRUE(PlatformQuitRequested());
}
}  // namespace
