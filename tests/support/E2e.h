#pragma once
// Helpers for tests that run the real pump binary against a controller played by the test:
// a temp folder, the CAN peer on a unix socket, a bench client and the pump process itself.
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include "platform/Devices.h"

namespace testsupport {

// A folder of its own under the temp folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "pump");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string Join(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The whole file, or nothing when it cannot be read.
std::string ReadTextFile(const std::string& path);
// True when text has the pattern's form: each '9' of the pattern a digit, every other character
// itself ("ok 9999-99-99 99:99:99").
bool MatchesDigitPattern(const std::string& text, const std::string& pattern);
// Polls condition until it holds; false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 10);

// Programs of this build (under PUMP_BUILD_DIR) run as they are, or through the emulator a cross
// build names (PUMP_EMULATOR: qemu-user for arm64 programs on another machine); any other
// program runs as it is. The words that start arguments[0] with the rest of the arguments.
std::vector<std::string> ProgramCommand(const std::vector<std::string>& arguments);
// The same for a shell's command line: the program's path quoted, the emulator before it.
std::string ShellProgram(const std::string& program);
// True where the programs of this build run through an emulator.
bool Emulated();
// The death-test style for a child that starts afresh: "threadsafe" (the test program runs again),
// or "fast" (a fork) under qemu-user, which cannot run an arm64 program again by itself.
const char* FreshDeathTestStyle();

// Starts the program (arguments[0], through ProgramCommand) with standard input from /dev/null
// and its output and errors in those files; its process id, or -1 when it could not be started.
pid_t SpawnProcess(const std::vector<std::string>& arguments, const std::string& stdoutPath,
                   const std::string& stderrPath);
// Kills a started process and waits for it to end; its wait status.
int KillAndReap(pid_t pid);

// The rest of the CAN bus, listening on a unix socket for the display (--can unix:PATH).
// Frames travel as text lines both ways.
class TestPeer {
public:
    explicit TestPeer(std::string socketPath);  // listens at once
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    const std::string& path() const { return m_path; }
    // unix:PATH, or tcp:127.0.0.1:PORT after ListenTcp.
    std::string Spec() const;
    bool Listening() const { return m_listenFd >= 0; }
    // Listens on TCP on the loopback address instead (port 0: one the system picks).
    bool ListenTcp(int port = 0);
    // As a killed peer: the connection and the listening socket are closed.
    void Stop();
    // As a restarted peer: listens again at the same address.
    bool Restart();

    // Waits for the display to connect (a second connection replaces the first).
    bool Accept(int timeoutMs);
    bool Connected() const { return m_fd >= 0; }
    // The next frame the display sent; false on time-out or when the connection ended.
    // Lines that do not parse are counted in BadLines and skipped.
    bool ReadFrame(CanFrameRecord& frame, int timeoutMs);
    // Reads until a frame matches (the others are dropped); false on time-out.
    bool WaitForFrame(const std::function<bool(const CanFrameRecord&)>& match, int timeoutMs,
                      CanFrameRecord* found = nullptr);
    // Every frame that arrives within ms.
    std::vector<CanFrameRecord> ReadFramesFor(int ms);
    // The display closed its end (or the connection ended) within timeoutMs.
    bool WaitForClose(int timeoutMs);
    bool Send(const CanFrameRecord& frame);
    bool SendLine(const std::string& text);  // the line feed is added
    void CloseConnection();
    int BadLines() const { return m_badLines; }

private:
    bool TakeLine(std::string& line);
    // Waits up to timeoutMs for more input; false on time-out or end.
    bool Fill(int timeoutMs);

    bool Listen();

    std::string m_path;
    int m_tcpPort = 0;  // 0: the unix socket at m_path
    int m_listenFd = -1;
    int m_fd = -1;
    std::string m_in;
    bool m_ended = false;
    int m_badLines = 0;
};

// One connection to a bench socket.
class BenchClient {
public:
    BenchClient() = default;
    ~BenchClient() { Close(); }
    BenchClient(const BenchClient&) = delete;
    BenchClient& operator=(const BenchClient&) = delete;

    bool Connect(const std::string& socketPath);
    bool Connected() const { return m_fd >= 0; }
    // The answer line without its line feed; empty when none came within timeoutMs.
    std::string Command(const std::string& line, int timeoutMs = 5000);
    // Sends raw bytes (no line feed added).
    bool SendRaw(const std::string& bytes);
    // Reads one answer line; empty on time-out.
    std::string ReadLine(int timeoutMs);
    void Close();

private:
    int m_fd = -1;
    std::string m_in;
};

// The pump binary (PUMP_BINARY) in a temp folder: --root DIR/root --can unix:DIR/can.sock
// --display headless --keys bench --bench DIR/bench.sock, then the extra arguments (a later
// option wins). Standard error goes to DIR/stderr.txt. Killed when destroyed.
class PumpProcess {
public:
    explicit PumpProcess(const TempDir& dir);
    ~PumpProcess();
    PumpProcess(const PumpProcess&) = delete;
    PumpProcess& operator=(const PumpProcess&) = delete;

    std::vector<std::string> DefaultArguments() const;
    bool Start(const std::vector<std::string>& extraArguments = {});
    // Starts with exactly these arguments.
    bool StartWith(const std::vector<std::string>& arguments);
    // As Start, with --can canSpec in place of the test peer's socket; an empty canSpec leaves
    // --can out (the program's own default).
    bool StartOnCan(const std::string& canSpec, const std::vector<std::string>& extraArguments = {});
    // Connects to the bench socket; false when it does not answer within timeoutMs or the
    // program ended.
    bool WaitForBench(int timeoutMs = 10000);
    // One bench command over the connection WaitForBench made (connects first if needed).
    std::string Bench(const std::string& command, int timeoutMs = 5000);
    // Polls the bench until the switcher shows that page; false on time-out.
    bool WaitForShownPage(int page, int timeoutMs);
    // The exit status (the exit code, or 128 + the signal) once the program ended.
    std::optional<int> WaitForExit(int timeoutMs);
    bool Running();
    void Signal(int signalNumber);
    pid_t pid() const { return m_pid; }
    std::string Stderr() const { return ReadTextFile(m_stderrPath); }

    const std::string& RootDir() const { return m_root; }
    const std::string& CanSocketPath() const { return m_canSocket; }
    const std::string& BenchPath() const { return m_benchPath; }

private:
    std::string m_root;
    std::string m_canSocket;
    std::string m_benchPath;
    std::string m_stderrPath;
    std::string m_stdoutPath;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    BenchClient m_bench;
};

}  // namespace testsupport
