/*
 * Starts the pump program as a child process and talks to it over two stream sockets: TestPeer is
 * the server on the CAN side, BenchClient a client that sends a command and reads a line back.
 * Both gather received bytes in a buffer and hand out whole lines. Waits count down to one fixed
 * deadline on the steady clock, so interruptions and partial reads do not lengthen them. The
 * socket and output paths lie in a TempDir, which has to outlive the process and the sockets.
 */
#include "tests/support/E2e.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; passing environ on gives the child the test's
// environment.
extern char** environ;

namespace testsupport {
namespace {
using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait without end".
int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The size must stay below that of sun_path so that the zeroed rest ends the path: with
    // Linux's 108 bytes, 107 characters fit.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits for input on fd; true when there is some (or the end).
bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // After a signal only the remaining time is waited, not the full timeout again.
        int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // A hang-up or socket error also makes poll return above zero, so the caller's next read
        // gets to see the end.
        return ready > 0;
    }
}

// Loops because send may take only part of the text. A false return can therefore leave a part of
// it sent.
bool SendAll(int fd, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test program.
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

// ---- TempDir

TempDir::TempDir(const std::string& tag)
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/" + tag + "-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer with
    // a closing zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    m_path = buffer.data();
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failed deletion without a filesystem exception,
    // which would end the program if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A 9 in the pattern stands for any digit and other characters for themselves: "12:05" fits
// "99:99", "1a:05" and "2:05" do not.
bool MatchesDigitPattern(const std::string& text, const std::string& pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0, and once more after the last sleep.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

bool Emulated() { return std::string(PUMP_EMULATOR) != ""; }

// The threadsafe style starts the test program anew for each death test, while the fast one only
// forks, so an emulated run stays inside its emulator.
const char* FreshDeathTestStyle() { return Emulated() ? "fast" : "threadsafe"; }

namespace {
bool BuiltHere(const std::string& program)
{
    // The slash keeps a neighbouring folder out: with the build folder /a/build, a program in
    // /a/build2 does not match.
    const std::string build = std::string(PUMP_BUILD_DIR) + "/";
    return program.compare(0, build.size(), build) == 0;
}
}  // namespace

std::vector<std::string> ProgramCommand(const std::vector<std::string>& arguments)
{
    // The test for an empty list must come first, as the last one reads arguments[0]. Programs
    // from outside the build folder run without the emulator.
    if (arguments.empty() || !Emulated() || !BuiltHere(arguments[0]))
        return arguments;
    std::vector<std::string> all{PUMP_EMULATOR};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

std::string ShellProgram(const std::string& program)
{
    // The quotes keep spaces and other special characters from the shell; the path itself must
    // hold no single quote.
    const std::string quoted = "'" + program + "'";
    return Emulated() && BuiltHere(program) ? "'" + std::string(PUMP_EMULATOR) + "' " + quoted : quoted;
}

// Gives the child's process id, which the caller has to reap, or -1 when nothing was started.
pid_t SpawnProcess(const std::vector<std::string>& arguments, const std::string& stdoutPath,
                   const std::string& stderrPath)
{
    if (arguments.empty())
        return -1;
    // The pointers in argv lead into these strings, so the list must stay alive and unchanged
    // until posix_spawn returns.
    std::vector<std::string> all = ProgramCommand(arguments);
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take effect in the child only. Its input ends at once, and each start empties
    // the two output files.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns its error number directly, and it takes the program as a path without
    // searching PATH.
    const int rc = ::posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// SIGKILL cannot be caught or ignored, which is why the wait needs no timeout. The result is the
// raw wait status, not an exit code.
int KillAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// ---- TestPeer

TestPeer::TestPeer(std::string socketPath) : m_path(std::move(socketPath)) { Listen(); }

TestPeer::~TestPeer() { Stop(); }

// m_tcpPort picks the kind of socket: 0 the Unix path, a positive number that port, -1 a free port
// of the system's choice.
bool TestPeer::Listen()
{
    if (m_tcpPort == 0) {
        sockaddr_un address;
        if (!FillAddress(m_path, address))
            return false;
        ::unlink(m_path.c_str());
        // SOCK_CLOEXEC keeps the socket out of spawned programs; a copy held there would keep it
        // open after Stop.
        m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0)
            return false;
        // From here on the system completes connections by itself, so the program may connect
        // before the test calls Accept.
        if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listenFd, 4) == 0)
            return true;
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_tcpPort > 0 ? m_tcpPort : 0));
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0)
            return false;
        // A restarted peer takes its port back while the old connection lingers.
        int one = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        socklen_t length = sizeof address;
        if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listenFd, 4) == 0 &&
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            // The port actually bound replaces the -1, so a later Restart takes the same one and
            // Spec stays valid.
            m_tcpPort = ntohs(address.sin_port);
            return true;
        }
    }
    ::close(m_listenFd);
    // A failed set-up of either kind ends here, and with -1 Accept returns false at once.
    m_listenFd = -1;
    return false;
}

// A port chosen by the system is known only once ListenTcp has succeeded, so the text is to be
// fetched after that.
std::string TestPeer::Spec() const
{
    return m_tcpPort > 0 ? "tcp:127.0.0.1:" + std::to_string(m_tcpPort) : "unix:" + m_path;
}

bool TestPeer::ListenTcp(int port)
{
    Stop();
    m_tcpPort = port > 0 ? port : -1;  // -1: any port, until one is bound
    return Listen();
}

void TestPeer::Stop()
{
    CloseConnection();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        // Closing a Unix socket leaves its file behind, so the path is removed as well. A TCP port
        // has none.
        if (m_tcpPort == 0)
            ::unlink(m_path.c_str());
    }
    m_listenFd = -1;
}

bool TestPeer::Restart()
{
    Stop();
    return Listen();
}

// Takes over one connection at a time. The old one is dropped only when a new one has arrived, so
// a timeout leaves it in use.
bool TestPeer::Accept(int timeoutMs)
{
    if (m_listenFd < 0 || !WaitReadable(m_listenFd, timeoutMs))
        return false;
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    CloseConnection();
    m_fd = fd;
    m_ended = false;
    // A half line from the old connection must not join the first line of the new one.
    m_in.clear();
    return true;
}

// Leaves m_in alone, so lines that had already arrived can still be read after the close.
void TestPeer::CloseConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ended = true;
}

// Takes a line only when its end has arrived: "ab\ncd" gives "ab", and "cd" waits for the rest.
bool TestPeer::TakeLine(std::string& line)
{
    size_t end = m_in.find('\n');
    if (end == std::string::npos)
        return false;
    line = m_in.substr(0, end);
    m_in.erase(0, end + 1);
    return true;
}

// Adds what one recv delivers. False covers both a timeout and the end of the connection; m_ended
// tells them apart.
bool TestPeer::Fill(int timeoutMs)
{
    if (m_fd < 0 || m_ended || !WaitReadable(m_fd, timeoutMs))
        return false;
    char buffer[4096];
    ssize_t n;
    do
        n = ::recv(m_fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        m_ended = true;
        return false;
    }
    m_in.append(buffer, static_cast<size_t>(n));
    return true;
}

// Uses up buffered lines before it waits, so a timeout of 0 still returns a frame that is already
// there. On false the caller's frame is unchanged.
bool TestPeer::ReadFrame(CanFrameRecord& frame, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        while (TakeLine(line)) {
            if (std::optional<CanFrameRecord> parsed = ParseFrameLine(line)) {
                frame = *parsed;
                return true;
            }
            // A line that does not parse is counted and skipped, and the search goes on within the
            // same deadline.
            ++m_badLines;
        }
        if (!Fill(MillisecondsLeft(deadline)))
            return false;
    }
}

// Frames that do not match are used up on the way, so a later wait cannot find them again. found
// may be null.
bool TestPeer::WaitForFrame(const std::function<bool(const CanFrameRecord&)>& match, int timeoutMs,
                            CanFrameRecord* found)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    CanFrameRecord frame;
    while (ReadFrame(frame, MillisecondsLeft(deadline))) {
        if (match(frame)) {
            if (found)
                *found = frame;
            return true;
        }
    }
    return false;
}

// Returns early when the connection ends. Frames already waiting at the deadline are still taken.
std::vector<CanFrameRecord> TestPeer::ReadFramesFor(int ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<CanFrameRecord> frames;
    CanFrameRecord frame;
    while (ReadFrame(frame, MillisecondsLeft(deadline)))
        frames.push_back(frame);
    return frames;
}

bool TestPeer::WaitForClose(int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended) {
        if (MillisecondsLeft(deadline) == 0)
            return false;
        Fill(MillisecondsLeft(deadline));
        // Only the end of the connection matters here, so what arrives until then is thrown away.
        m_in.clear();
    }
    return true;
}

bool TestPeer::Send(const CanFrameRecord& frame) { return SendLine(FormatFrameLine(frame)); }

bool TestPeer::SendLine(const std::string& text) { return m_fd >= 0 && SendAll(m_fd, text + "\n"); }

// ---- BenchClient

bool BenchClient::Connect(const std::string& socketPath)
{
    // Starting from a closed client with an empty buffer lets callers repeat Connect until the
    // program listens.
    Close();
    sockaddr_un address;
    if (!FillAddress(socketPath, address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void BenchClient::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_in.clear();
}

bool BenchClient::SendRaw(const std::string& bytes) { return m_fd >= 0 && SendAll(m_fd, bytes); }

// An empty result can mean a timeout, a closed connection or an empty line. Bytes of an unfinished
// line stay buffered for the next call.
std::string BenchClient::ReadLine(int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = m_in.find('\n');
        if (end != std::string::npos) {
            std::string line = m_in.substr(0, end);
            m_in.erase(0, end + 1);
            return line;
        }
        if (m_fd < 0 || !WaitReadable(m_fd, MillisecondsLeft(deadline)))
            return std::string();
        char buffer[4096];
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::string();
        m_in.append(buffer, static_cast<size_t>(n));
    }
}

// Answers belong to commands by order alone, one line for each.
std::string BenchClient::Command(const std::string& line, int timeoutMs)
{
    if (!SendRaw(line + "\n"))
        return std::string();
    return ReadLine(timeoutMs);
}

// ---- PumpProcess

PumpProcess::PumpProcess(const TempDir& dir)
    : m_root(dir.Join("root")),
      m_canSocket(dir.Join("can.sock")),
      m_benchPath(dir.Join("bench.sock")),
      m_stderrPath(dir.Join("stderr.txt")),
      m_stdoutPath(dir.Join("stdout.txt"))
{
}

// A child whose status is known has been reaped, and its number may belong to another process by
// now, so only an unreaped one is killed.
PumpProcess::~PumpProcess()
{
    m_bench.Close();
    if (m_pid > 0 && !m_status)
        KillAndReap(m_pid);
}

std::vector<std::string> PumpProcess::DefaultArguments() const
{
    return {"--root", m_root, "--can", "unix:" + m_canSocket, "--display", "headless",
            "--keys", "bench", "--bench", m_benchPath};
}

bool PumpProcess::Start(const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments = DefaultArguments();
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return StartWith(arguments);
}

// Takes the default --can out together with its value before the new one goes in. An empty canSpec
// leaves the program without the option.
bool PumpProcess::StartOnCan(const std::string& canSpec, const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments = DefaultArguments();
    auto can = std::find(arguments.begin(), arguments.end(), "--can");
    if (can != arguments.end() && can + 1 != arguments.end())
        arguments.erase(can, can + 2);
    if (!canSpec.empty()) {
        arguments.push_back("--can");
        arguments.push_back(canSpec);
    }
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return StartWith(arguments);
}

bool PumpProcess::StartWith(const std::vector<std::string>& arguments)
{
    // One object starts one program: m_pid stays set after the exit, so a second start is refused.
    if (m_pid > 0)
        return false;
    std::vector<std::string> all{PUMP_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const pid_t pid = SpawnProcess(all, m_stdoutPath, m_stderrPath);
    if (pid < 0)
        return false;
    m_pid = pid;
    m_status.reset();
    return true;
}

// Also collects the exit status the moment the child has ended, so WaitForExit and Signal rely on
// this call.
bool PumpProcess::Running()
{
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        // Follows the shell's convention: an exit code as it is, a signal as 128 plus its number,
        // so SIGKILL, 9, gives 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Empty when the program still runs at the timeout; otherwise the status stored by Running.
std::optional<int> PumpProcess::WaitForExit(int timeoutMs)
{
    WaitUntil([this] { return !Running(); }, timeoutMs, 5);
    return m_status;
}

void PumpProcess::Signal(int signalNumber)
{
    // Asking Running first keeps the signal from going to a process id that has already been
    // reaped.
    if (Running())
        ::kill(m_pid, signalNumber);
}

bool PumpProcess::WaitForShownPage(int page, int timeoutMs)
{
    const std::string shown = "ok " + std::to_string(page);
    return WaitUntil([&] { return Bench("page") == shown; }, timeoutMs, 20);
}

bool PumpProcess::WaitForBench(int timeoutMs)
{
    // The wait also stops when the program has ended, so a failed start does not use up the
    // timeout. Connected then tells the two outcomes apart.
    return WaitUntil([this] { return m_bench.Connect(m_benchPath) || !Running(); }, timeoutMs, 20) &&
           m_bench.Connected();
}

std::string PumpProcess::Bench(const std::string& command, int timeoutMs)
{
    // Connects on first use, so WaitForBench is not required before a command; an empty answer may
    // just mean that the bench is not up yet.
    if (!m_bench.Connected() && !m_bench.Connect(m_benchPath))
        return std::string();
    return m_bench.Command(command, timeoutMs);
}

}  // namespace testsupport
