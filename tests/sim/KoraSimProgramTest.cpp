// kora-sim as a program: a display peer connects, reads the start-up frames, sends its status
// and sees the answer; bad lines, bad options, reconnects and the stop signals.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include "tests/sim/DisplaySide.h"
#include "tests/support/E2e.h"

using namespace simtest;
using Clock = std::chrono::steady_clock;

namespace {

// A missing file gives an empty string, so a caller can start polling before the child process has
// created it.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Declare it before the SimProcess that writes into it: destructors run in reverse order, so the
// process is gone before its directory is deleted.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kora-sim-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// kora-sim started with its output in files.
class SimProcess {
public:
    SimProcess(const std::vector<std::string>& args, const std::string& dir)
        : outPath(dir + "/stdout"), errPath(dir + "/stderr")
    {
        // The parent returns at once and does not learn here whether the program started; the
        // tests find out through its output or exit code.
        m_pid = fork();
        if (m_pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Descriptors 1 and 2 stay open across execv, so everything the program prints ends up
            // in the two files.
            dup2(out, 1);
            dup2(err, 2);
            std::vector<std::string> command{PUMP_SIM_BINARY};
            command.insert(command.end(), args.begin(), args.end());
            command = testsupport::ProgramCommand(command);
            std::vector<char*> argv;
            // argv points into the strings of command, so command must not change from here until
            // execv. The list has to end with a null pointer.
            for (std::string& a : command)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and stream buffers
            // copied from the test process, and 127 differs from the 0, 1 and 2 that the tests
            // expect.
            _exit(127);
        }
    }
    ~SimProcess()
    {
        // Ends a program that a failed test left running. The m_pid check matters because fork
        // returns -1 on failure and kill(-1) would signal every process it may. After WaitExit has
        // collected the process, its number may belong to another one.
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when it did not end within the time.
    int WaitExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            int status = 0;
            // WNOHANG returns 0 while the program still runs, so the loop can keep to its
            // deadline.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                // Death by signal becomes 128 plus the signal number, as in a shell: an unhandled
                // SIGTERM, 15, gives 143 and cannot pass for a normal exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    void Signal(int signal) { kill(m_pid, signal); }
    // Waits until stdout or stderr holds the text.
    bool WaitOutput(const std::string& path, const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            // Reads the whole file again each time, so text printed before the call counts as
            // well.
            if (ReadFile(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string outPath, errPath;

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

// The display's end of the line protocol.
class Peer {
public:
    ~Peer() { Close(); }
    bool ConnectUnix(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool ConnectTcp(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        // Port and address must be in network byte order; only this machine's loopback address is
        // used.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    void SendLine(const std::string& line)
    {
        const std::string text = line + "\n";
        // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that
        // would end the test program. A failed ASSERT leaves only this function; the calling test
        // goes on.
        ASSERT_EQ(send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    }
    void Send(const CanFrameRecord& frame) { SendLine(FormatFrameLine(frame)); }
    // Reads lines for up to ms, decoding each; every line must parse.
    void Read(DisplayDecoder& decoder, int ms, std::vector<CanFrameRecord>* frames = nullptr)
    {
        // Uses up the whole time even when frames have come, so callers also use it to pace their
        // sending.
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            // Waits at most 10 ms at a time, so a silent connection cannot hold the loop past its
            // deadline.
            if (poll(&p, 1, 10) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            // The other end closed or the read failed; frames decoded so far are kept.
            if (n <= 0)
                return;
            // A stream can cut a line anywhere, so the unfinished rest stays in m_pending and is
            // completed by a later recv, even in a later Read.
            m_pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = m_pending.find('\n')) != std::string::npos) {
                const std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                std::string reason;
                const auto frame = ParseFrameLine(line, &reason);
                ASSERT_TRUE(frame.has_value()) << line << ": " << reason;
                // Eight identifier digits, one separator and sixteen data digits make 25
                // characters, so every frame must carry all eight data bytes.
                EXPECT_EQ(line.size(), 8u + 1 + 16) << line;
                decoder.Decode(*frame);
                if (frames)
                    frames->push_back(*frame);
            }
        }
    }

private:
    int m_fd = -1;
    std::string m_pending;
};

// Plays the start-up dialog: shows group 1 until twenty status frames and the parameters came.
void PlayStartup(Peer& peer, DisplayDecoder& display)
{
    // Running out of time is not reported here; the caller has to check the decoder's counters
    // afterwards. The display status is sent again about every 50 ms.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while ((display.statusFrames < 20 || !display.initSeen[0] || !display.initSeen[1] || !display.initSeen[2]) &&
           Clock::now() < deadline) {
        peer.Send(DisplayStatus(1, 0));
        peer.Read(display, 50);
    }
}

bool WaitForPath(const std::string& path)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(KoraSimProgram, UnixPeerGetsTheStartupThenTheShownGroupAndBadLinesAreSkipped)
{
    TempDir dir;
    const std::string socketPath = dir.path + "/bus";
    SimProcess sim({"--listen", "unix:" + socketPath, "--seed", "5", "--unconfigured"}, dir.path);
    // Connecting before this line is printed could find no listener.
    ASSERT_TRUE(sim.WaitOutput(sim.outPath, "listening on unix:" + socketPath));
    Peer peer;
    ASSERT_TRUE(peer.ConnectUnix(socketPath));

    DisplayDecoder display;
    PlayStartup(peer, display);
    EXPECT_GE(display.statusFrames, 20u);
    EXPECT_EQ(display.rx[1][0], 1) << "not configured";

    // A garbled line is reported and skipped; the next frame is answered.
    peer.SendLine("this is no frame");
    peer.SendLine("(1699999999.123456) can0 1C1F1704#0309");  // a candump line: group 3, page 9
    std::vector<CanFrameRecord> frames;
    // Read appends to frames, so the count grows over the rounds; the limit is 20 rounds of 50 ms,
    // one second.
    for (int i = 0; i < 20 && CountId(frames, Id(0x17, 0x29)) < 3; ++i) {
        peer.Send(DisplayStatus(3, 9));
        peer.Read(display, 50, &frames);
    }
    EXPECT_GE(CountId(frames, Id(0x17, 0x29)), 3u);
    EXPECT_TRUE(sim.WaitOutput(sim.errPath, "bad line 'this is no frame'"));

    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitExit(std::chrono::seconds(20)), 0);
    // Checked only after the exit, since the socket exists for as long as the program listens.
    EXPECT_NE(access(socketPath.c_str(), F_OK), 0) << "the socket is removed at the end";
}

TEST(KoraSimProgram, DisplayThatReconnectsGetsTheStartupAgain)
{
    TempDir dir;
    const std::string socketPath = dir.path + "/bus";
    SimProcess sim({"--listen", "unix:" + socketPath}, dir.path);
    ASSERT_TRUE(WaitForPath(socketPath));
    {
        // The inner scope closes this connection before the second peer connects.
        Peer peer;
        ASSERT_TRUE(peer.ConnectUnix(socketPath));
        DisplayDecoder display;
        PlayStartup(peer, display);
        ASSERT_GE(display.statusFrames, 20u);
        // Moves on to group 0, page 3, for about 300 ms, so that the start-up is over before the
        // connection drops and status frames seen later belong to a new one.
        for (int i = 0; i < 10; ++i) {
            peer.Send(DisplayStatus(0, 3));
            peer.Read(display, 30);
        }
    }
    Peer again;
    ASSERT_TRUE(again.ConnectUnix(socketPath));
    DisplayDecoder display;
    again.Read(display, 500);  // a new display has not told what it shows yet
    // A new decoder holds 0 in every byte, so the verdict 0 below means something only once a
    // status frame has arrived.
    EXPECT_GT(display.statusFrames, 0u);
    EXPECT_EQ(display.rx[1][0], 0) << "configured";
    sim.Signal(SIGINT);
    EXPECT_EQ(sim.WaitExit(std::chrono::seconds(20)), 0);
}

TEST(KoraSimProgram, TcpListenerOnAFreePort)
{
    TempDir dir;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the number is
    // then read from the program's output.
    SimProcess sim({"--listen", "tcp:127.0.0.1:0"}, dir.path);
    // The newline shows that the line is complete; a port number read earlier could be cut short.
    ASSERT_TRUE(sim.WaitOutput(sim.outPath, "\n"));
    const std::string out = ReadFile(sim.outPath);
    const size_t colon = out.rfind(':');
    ASSERT_NE(colon, std::string::npos) << out;
    // Takes the digits after the last colon; atoi stops at the line end and gives 0 when there are
    // none, which the next check catches.
    const int port = std::atoi(out.c_str() + colon + 1);
    ASSERT_GT(port, 0) << out;
    Peer peer;
    ASSERT_TRUE(peer.ConnectTcp(port));
    DisplayDecoder display;
    PlayStartup(peer, display);
    EXPECT_GE(display.statusFrames, 20u);
    EXPECT_GT(display.clockFrames, 0u);
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitExit(std::chrono::seconds(20)), 0);
}

struct BadArgs {
    const char* name;
    std::vector<std::string> args;
};

class KoraSimBadOptions : public ::testing::TestWithParam<BadArgs> {};

// Exit code 2 stands for a wrong command line; a failure to listen with well-formed options gives
// 1, as the last test expects.
TEST_P(KoraSimBadOptions, UsageAndExitCodeTwo)
{
    TempDir dir;
    SimProcess sim(GetParam().args, dir.path);
    EXPECT_EQ(sim.WaitExit(std::chrono::seconds(20)), 2);
    EXPECT_NE(ReadFile(sim.errPath).find("usage: kora-sim"), std::string::npos) << ReadFile(sim.errPath);
}

// BadSeed also names a directory that should not exist: the result must still be 2 with the usage
// text, so the seed decides and not the path.
INSTANTIATE_TEST_SUITE_P(Cases, KoraSimBadOptions,
                         ::testing::Values(BadArgs{"NoListen", {}}, BadArgs{"UnknownOption", {"--fast"}},
                                           BadArgs{"ListenWithoutValue", {"--listen"}},
                                           BadArgs{"OtherScheme", {"--listen", "udp:1"}},
                                           BadArgs{"BadSeed", {"--listen", "unix:/nonexistent/x", "--seed", "ten"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KoraSimProgram, PathThatIsNotASocketIsLeftAlone)
{
    TempDir dir;
    const std::string file = dir.path + "/precious";
    // The temporary stream closes at the end of this statement, so the data is in the file before
    // the program starts.
    std::ofstream(file) << "data";
    SimProcess sim({"--listen", "unix:" + file}, dir.path);
    EXPECT_EQ(sim.WaitExit(std::chrono::seconds(20)), 1);
    // A leftover socket may be replaced, but a plain file at the path must keep its content.
    EXPECT_EQ(ReadFile(file), "data");
    EXPECT_NE(ReadFile(sim.errPath).find("not a socket"), std::string::npos);
}

}  // namespace
