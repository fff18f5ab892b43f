// What a new user meets first, from outside: the usage of both programs, the choice of the
// display, the start lines, and the bench's screen shot and client limit under misuse; and the
// program's survival of readers that go away (SIGPIPE).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/ControllerScript.h"
#include "tests/support/E2e.h"

namespace {

using testsupport::BenchClient;
using testsupport::PumpProcess;
using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::TestPeer;
using testsupport::WaitUntil;

constexpr int kTimeoutMs = 10000;

// The exit status of a spawned program (128 + the signal for one that was killed).
std::optional<int> WaitForStatus(pid_t pid, int timeoutMs)
{
    std::optional<int> status;
    WaitUntil(
        [&] {
            int raw = 0;
            if (::waitpid(pid, &raw, WNOHANG) != pid)
                return false;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        },
        timeoutMs, 5);
    if (!status)
        testsupport::KillAndReap(pid);
    return status;
}

// A program run to its end: exit status, standard output and error.
struct Finished {
    std::optional<int> status;
    std::string out;
    std::string err;
};

Finished RunToEnd(const TempDir& dir, const std::vector<std::string>& arguments)
{
    const std::string out = dir.Join("out.txt"), err = dir.Join("err.txt");
    const pid_t pid = testsupport::SpawnProcess(arguments, out, err);
    Finished run;
    if (pid > 0)
        run.status = WaitForStatus(pid, kTimeoutMs);
    run.out = ReadTextFile(out);
    run.err = ReadTextFile(err);
    return run;
}

// No graphical display for the programs this test starts.
class WithoutDisplay {
public:
    WithoutDisplay()
    {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name))
                m_saved.emplace_back(name, value);
        for (const char* name : kNames)
            unsetenv(name);
    }
    ~WithoutDisplay()
    {
        for (auto& [name, value] : m_saved)
            setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST(Usage, HelpPrintsEveryBackendValueAndEndsWithZero)
{
    TempDir dir("newcomer");
    const Finished pump = RunToEnd(dir, {PUMP_BINARY, "--help"});
    EXPECT_EQ(pump.status, std::optional<int>(0)) << pump.err;
    EXPECT_EQ(pump.out.rfind("usage: pump", 0), 0u) << pump.out;
    for (const char* value : {"sim", "sim:seed=N,unconfigured", "unix:PATH", "tcp:HOST:PORT", "socketcan:IFNAME",
                              "auto", "sdl", "evdev:PATH", "bench", "none", "headless", "fbdev:PATH", "ready",
                              "notready", "--can-log FILE", "--usb DIR", "--bench PATH", "shot FILE.png"})
        EXPECT_NE(pump.out.find(value), std::string::npos) << value << "\n" << pump.out;
    EXPECT_EQ(pump.err, "");

    const Finished sim = RunToEnd(dir, {PUMP_SIM_BINARY, "--help"});
    EXPECT_EQ(sim.status, std::optional<int>(0)) << sim.err;
    EXPECT_EQ(sim.out.rfind("usage: kora-sim", 0), 0u) << sim.out;
    for (const char* value : {"--listen unix:PATH", "--listen tcp:HOST:PORT", "--seed N", "--unconfigured"})
        EXPECT_NE(sim.out.find(value), std::string::npos) << value << "\n" << sim.out;
}

// Both programs alike: the reason, then the usage, on standard error, and status 2.
TEST(Usage, BadOptionsPrintTheReasonAndTheUsageAndEndWithTwo)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* usage;
        const char* reason;
    } cases[] = {
        {{PUMP_BINARY, "--frobnicate"}, "usage: pump", "pump: unknown option --frobnicate"},
        {{PUMP_BINARY, "--can"}, "usage: pump", "pump: --can needs a value"},
        {{PUMP_SIM_BINARY, "--frobnicate"}, "usage: kora-sim", "kora-sim: unknown option --frobnicate"},
        {{PUMP_SIM_BINARY, "--listen"}, "usage: kora-sim", "kora-sim: --listen needs a value: unix:PATH or tcp:HOST:PORT"},
        {{PUMP_SIM_BINARY, "--listen", "udp:1"}, "usage: kora-sim", "for --listen: unix:PATH or tcp:HOST:PORT"},
    };
    for (const Case& c : cases) {
        TempDir dir("newcomer");
        const Finished run = RunToEnd(dir, c.arguments);
        EXPECT_EQ(run.status, std::optional<int>(2)) << c.arguments[1] << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(DisplayChoice, SdlWithoutAGraphicalDisplayEndsWithTwoAndSaysWhy)
{
    WithoutDisplay none;
    TempDir dir("newcomer");
    const Finished run = RunToEnd(dir, {PUMP_BINARY, "--root", dir.Join("root"), "--can", "unix:" + dir.Join("can.sock"),
                                   "--display", "sdl"});
    EXPECT_EQ(run.status, std::optional<int>(2)) << run.err;
    EXPECT_NE(run.err.find("DISPLAY"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--display headless"), std::string::npos) << run.err;

    // A display that is named but does not answer: the same.
    setenv("DISPLAY", ":9876", 1);
    const Finished unreachable = RunToEnd(dir, {PUMP_BINARY, "--root", dir.Join("root"), "--can",
                                                "unix:" + dir.Join("can.sock"), "--display", "sdl"});
    unsetenv("DISPLAY");
    EXPECT_EQ(unreachable.status, std::optional<int>(2)) << unreachable.err;
    EXPECT_NE(unreachable.err.find("no window on DISPLAY=:9876"), std::string::npos) << unreachable.err;
}

// The arguments without an option and its value.
std::vector<std::string> Without(std::vector<std::string> arguments, const std::string& option)
{
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found != arguments.end() && found + 1 != arguments.end())
        arguments.erase(found, found + 2);
    return arguments;
}

// The whole line of text that holds word; empty when none does.
std::string LineWith(const std::string& text, const std::string& word)
{
    const size_t at = text.find(word);
    if (at == std::string::npos)
        return std::string();
    const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

// Without --display and without a graphical display: headless, one line that says so and how
// to see and drive it (the bench socket it listens on); then the start line with the link and
// the root, and after 5 s without the controller's initial parameters, one line naming the link
// it waits on.
TEST(DisplayChoice, DefaultIsHeadlessWithAHintAndTheStartLinesFollow)
{
    WithoutDisplay none;
    TempDir dir("newcomer");
    PumpProcess pump(dir);
    TestPeer peer(pump.CanSocketPath());
    ASSERT_TRUE(pump.StartWith(Without(pump.DefaultArguments(), "--display")));
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    std::string text = pump.Stderr();
    const std::string hintLine = LineWith(text, "running headless");
    ASSERT_NE(hintLine, "") << text;
    for (const std::string& word : {"bench socket " + pump.BenchPath(), std::string("shot"), std::string("key F1"),
                                    std::string("key none")})
        EXPECT_NE(hintLine.find(word), std::string::npos) << word << "\n" << hintLine;
    EXPECT_EQ(hintLine.find("--bench PATH"), std::string::npos) << "it was started with one\n" << hintLine;
    EXPECT_NE(text.find("pump: CAN link " + peer.Spec() + ", device root " + pump.RootDir() + "\n"), std::string::npos)
        << text;

    const std::string waiting = "the display waits for the controller on CAN link " + peer.Spec() + "\n";
    EXPECT_EQ(text.find(waiting), std::string::npos) << "too early\n" << text;
    EXPECT_TRUE(WaitUntil([&] { return pump.Stderr().find(waiting) != std::string::npos; }, 9000, 50))
        << pump.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    text = pump.Stderr();
    EXPECT_EQ(text.find(waiting), text.rfind(waiting)) << "said once\n" << text;
    EXPECT_EQ(pump.Bench("quit"), "ok");
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0));
}

// Started without --bench, the hint tells how to start it with one.
TEST(DisplayChoice, HeadlessWithoutABenchSaysHowToStartOne)
{
    WithoutDisplay none;
    TempDir dir("newcomer");
    PumpProcess pump(dir);
    TestPeer peer(pump.CanSocketPath());
    ASSERT_TRUE(pump.StartWith(Without(Without(pump.DefaultArguments(), "--display"), "--bench")));
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return pump.Stderr().find("pump: CAN link ") != std::string::npos; }, kTimeoutMs, 20))
        << pump.Stderr();
    const std::string hintLine = LineWith(pump.Stderr(), "running headless");
    ASSERT_NE(hintLine, "") << pump.Stderr();
    for (const char* word : {"start it with --bench PATH", "shot", "key F1", "key none"})
        EXPECT_NE(hintLine.find(word), std::string::npos) << word << "\n" << hintLine;
    pump.Signal(SIGTERM);
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
}

// The bench as the README drives it from a script: socat (which the set-up installs), one
// command a line, waiting up to 5 s for the answers after the last one.
TEST(BenchClient, TheReadmesSocatLinesDriveTheDisplay)
{
    TempDir dir("newcomer");
    PumpProcess pump(dir);
    ASSERT_TRUE(pump.StartOnCan("sim"));
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(pump.WaitForShownPage(3, kTimeoutMs)) << pump.Stderr();
    const std::string client = " | socat -t 5 - UNIX-CONNECT:'" + pump.BenchPath() + "' > '" + dir.Join("answers.txt") +
                               "' 2>&1";
    ASSERT_EQ(std::system(("command -v socat > /dev/null")), 0) << "no socat: scripts/setup.sh installs it";
    ASSERT_EQ(std::system(("printf 'page\\nshot " + dir.Join("screen.png") + "\\n'" + client).c_str()), 0);
    EXPECT_EQ(ReadTextFile(dir.Join("answers.txt")), "ok 3\nok\n");
    EXPECT_EQ(ReadTextFile(dir.Join("screen.png")).substr(0, 4), "\x89PNG");
    ASSERT_EQ(std::system(("echo quit" + client).c_str()), 0);
    EXPECT_EQ(ReadTextFile(dir.Join("answers.txt")), "ok\n");
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
}

class BenchMisuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pump.Start()) << pump.Stderr();
        ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    }
    void TearDown() override
    {
        EXPECT_EQ(pump.Bench("quit"), "ok");
        EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
    }
    // An answer, and how long it took.
    std::string Timed(const std::string& command, std::chrono::milliseconds& took)
    {
        const auto start = std::chrono::steady_clock::now();
        std::string answer = pump.Bench(command);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return answer;
    }

    TempDir dir{"newcomer"};
    PumpProcess pump{dir};
    TestPeer peer{pump.CanSocketPath()};
};

// A shot writes only a new or regular .png file outside the device root, through a rename;
// every other target is refused at once and left as it was.
TEST_F(BenchMisuse, ShotRefusesEveryTargetButAPngFileOutsideTheRoot)
{
    namespace fs = std::filesystem;
    const std::string root = pump.RootDir();
    const std::string faultDb = root + "/VornKW/Fault.db";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(faultDb); }, kTimeoutMs)) << pump.Stderr();
    // A file of the root that the program leaves alone, with a second name outside.
    const std::string kept = root + "/VornKW/kept.bin";
    std::ofstream(kept) << "kept bytes";
    const std::string outside = dir.Join("shots");
    fs::create_directories(outside + "/folder.png");
    ASSERT_EQ(::mkfifo((outside + "/fifo.png").c_str(), 0600), 0);
    fs::create_symlink(faultDb, outside + "/into-root.png");
    fs::create_symlink(root + "/VornKW", outside + "/root-link");
    std::ofstream(outside + "/kept.txt") << "kept";
    fs::create_symlink(outside + "/kept.txt", outside + "/to-file.png");

    const std::string refused[] = {
        outside + "/fifo.png",                    // would block every client
        faultDb,                                  // not .png, in the root
        root + "/VornKW/screen.png",              // in the root
        outside + "/../" + fs::path(root).filename().string() + "/VornKW/up.png",  // .. into the root
        outside + "/root-link/through.png",      // a folder link into the root
        outside + "/into-root.png",               // a file link into the root
        outside + "/to-file.png",                 // any link
        outside + "/folder.png",                  // a folder
        outside + "/no-such-folder/x.png",
        outside + "/screen.PNG.txt",
    };
    for (const std::string& path : refused) {
        std::chrono::milliseconds took{};
        const std::string answer = Timed("shot " + path, took);
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << path << ": " << answer;
        EXPECT_LT(took.count(), 2000) << path;
    }
    EXPECT_NE(ReadTextFile(faultDb).substr(0, 4), "\x89PNG");
    EXPECT_EQ(ReadTextFile(outside + "/kept.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(outside + "/into-root.png"));
    EXPECT_TRUE(fs::is_fifo(outside + "/fifo.png"));
    EXPECT_FALSE(fs::exists(root + "/VornKW/screen.png"));
    EXPECT_FALSE(fs::exists(root + "/VornKW/through.png"));
    EXPECT_EQ(pump.Bench("page"), "ok 0");  // still answering

    // A new file, then the same again over it; nothing else is left in the folder.
    const std::string good = outside + "/screen.png";
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(pump.Bench("shot " + good), "ok") << round;
        const std::string png = ReadTextFile(good);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
    }
    // A second name of a file of the root, outside it: the shot replaces the name, the file
    // keeps its bytes.
    fs::create_hard_link(kept, outside + "/hard-link.png");
    EXPECT_EQ(pump.Bench("shot " + outside + "/hard-link.png"), "ok");
    EXPECT_EQ(ReadTextFile(kept), "kept bytes");
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(outside))
        entries += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0u) << "no temporary file left";
}

// Sixteen clients at once are served; the seventeenth is told so and closed, and the program
// goes on answering; once one leaves, a new client is served again.
TEST_F(BenchMisuse, SeventeenthClientIsRefusedAndTheProgramStaysResponsive)
{
    std::vector<std::unique_ptr<BenchClient>> clients;
    // The fixture's own connection is the first.
    for (int i = 1; i < 16; ++i) {
        clients.push_back(std::make_unique<BenchClient>());
        ASSERT_TRUE(clients.back()->Connect(pump.BenchPath())) << i;
        ASSERT_EQ(clients.back()->Command("page"), "ok 0") << i;
    }
    BenchClient extra;
    ASSERT_TRUE(extra.Connect(pump.BenchPath()));
    EXPECT_EQ(extra.ReadLine(kTimeoutMs).rfind("error: too many bench clients", 0), 0u);
    EXPECT_EQ(extra.ReadLine(1000), "");  // closed
    EXPECT_EQ(pump.Bench("page"), "ok 0");
    for (auto& client : clients)
        EXPECT_EQ(client->Command("time").rfind("ok ", 0), 0u);
    EXPECT_NE(pump.Stderr().find("further ones are refused"), std::string::npos) << pump.Stderr();

    clients.pop_back();
    BenchClient again;
    EXPECT_TRUE(WaitUntil(
        [&] { return again.Connect(pump.BenchPath()) && again.Command("page", 2000) == "ok 0"; }, kTimeoutMs, 50));
}

// The CPU time the process used so far, in clock ticks.
long CpuTicks(pid_t pid)
{
    const std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

// At the descriptor limit the waiting connections cannot be taken: the bench says so once, does
// not spin, and takes them once descriptors are free again.
TEST_F(BenchMisuse, AcceptAtTheDescriptorLimitBacksOffWithoutFloodingTheLog)
{
    // Once the start is done (the CAN link is up and the texts are loaded), nothing else opens
    // files while the display waits for the controller.
    // The start's work is done once the display flags carry the start-up dialog's 1 (texts
    // loaded, pages made). The tight limit must wait for it: UndefinedBehaviorSanitizer's type
    // checks of new objects need descriptors of their own.
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return testsupport::frames::FrameId(f) == 0x1C1F1709u && f.data[1] == 1; }, kTimeoutMs))
        << pump.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pump.pid()) + "/fd"))
        ++open;
    rlimit before {};
    ASSERT_EQ(::prlimit(pump.pid(), RLIMIT_NOFILE, nullptr, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = open;  // not one more
    ASSERT_EQ(::prlimit(pump.pid(), RLIMIT_NOFILE, &tight, nullptr), 0);

    std::vector<std::unique_ptr<BenchClient>> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.push_back(std::make_unique<BenchClient>());
        ASSERT_TRUE(waiting.back()->Connect(pump.BenchPath()));  // queued by the kernel
    }
    const long ticksBefore = CpuTicks(pump.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long ticks = CpuTicks(pump.pid()) - ticksBefore;
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 2) << "the accept loop spins";
    EXPECT_EQ(pump.Bench("page"), "ok 0");  // the connection it has still works

    ASSERT_EQ(::prlimit(pump.pid(), RLIMIT_NOFILE, &before, nullptr), 0);
    for (auto& client : waiting)
        EXPECT_EQ(client->Command("page"), "ok 0");
    const std::string text = pump.Stderr();
    size_t reports = 0;
    for (size_t at = text.find("bench: accept"); at != std::string::npos; at = text.find("bench: accept", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << text;
}

// Readers that go away end nothing: standard error into a closed pipe, and a CAN log on a FIFO
// whose reader left; the failed write is reported like any other.
TEST(ReadersThatLeave, StandardErrorIntoAClosedPipeEndsNothing)
{
    TempDir dir("newcomer");
    PumpProcess layout(dir);
    TestPeer peer(layout.CanSocketPath());
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);  // nobody reads
    std::vector<std::string> program{PUMP_BINARY};
    for (const std::string& argument : layout.DefaultArguments())
        program.push_back(argument);
    std::vector<std::string> all = testsupport::ProgramCommand(program);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipeFds[1]);
    BenchClient bench;
    ASSERT_TRUE(WaitUntil([&] { return bench.Connect(layout.BenchPath()); }, kTimeoutMs, 20));
    ASSERT_TRUE(peer.Accept(kTimeoutMs));
    // Lines on standard error (the start line, a bad frame) met the closed pipe by now.
    ASSERT_TRUE(peer.SendLine("not a frame"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(bench.Command("page"), "ok 0");
    EXPECT_EQ(bench.Command("quit"), "ok");
    EXPECT_EQ(WaitForStatus(pid, kTimeoutMs), std::optional<int>(0));
}

TEST(ReadersThatLeave, CanLogFifoWhoseReaderLeftEndsNothing)
{
    TempDir dir("newcomer");
    PumpProcess pump(dir);
    TestPeer peer(pump.CanSocketPath());
    const std::string fifo = dir.Join("can.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the program must not hold it
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(pump.Start({"--can-log", fifo}));
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    CanFrameRecord frame;
    ASSERT_TRUE(peer.ReadFrame(frame, kTimeoutMs));
    char buffer[256];
    EXPECT_TRUE(WaitUntil([&] { return ::read(reader, buffer, sizeof buffer) > 0; }, kTimeoutMs));
    ::close(reader);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(peer.SendLine("1C1F17EE#0102030405060708"));
    EXPECT_TRUE(WaitUntil([&] { return pump.Stderr().find("CAN log: write failed") != std::string::npos; },
                          kTimeoutMs))
        << pump.Stderr();
    EXPECT_TRUE(pump.Running());
    EXPECT_EQ(pump.Bench("page"), "ok 0");
    EXPECT_EQ(pump.Bench("quit"), "ok");
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0));
}

}  // namespace
