// The pump program on the controller simulator, from start to the controller's verdict: on the
// built-in simulator (the default bus) and on kora-sim over a socket, configured and not. Seen
// on the bench (the page the switcher shows) and in the candump log of every frame read and
// written (the page the display requests in its status frame).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include "platform/Devices.h"
#include "tests/support/ControllerScript.h"

using namespace testsupport::frames;
using testsupport::PumpProcess;
using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WaitUntil;

namespace {

constexpr int kTimeoutMs = 30000;  // generous: sanitizer builds are slow
// From the first frame on the bus to the verdict. The start-up takes a few seconds of bus time
// (the controller's twenty status frames); the bound leaves room for a loaded machine.
constexpr double kFewSeconds = 15.0;
constexpr int kRunPage = 3;
constexpr int kWizardPage = 1;

// kora-sim with its output in files; killed when destroyed.
class KoraSimProcess {
public:
    explicit KoraSimProcess(const TempDir& dir)
        : m_stdoutPath(dir.Join("kora-sim.out")), m_stderrPath(dir.Join("kora-sim.err")) {}
    ~KoraSimProcess()
    {
        if (m_pid > 0 && !m_ended)
            testsupport::KillAndReap(m_pid);
    }
    KoraSimProcess(const KoraSimProcess&) = delete;
    KoraSimProcess& operator=(const KoraSimProcess&) = delete;

    bool Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{PUMP_SIM_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        m_pid = testsupport::SpawnProcess(all, m_stdoutPath, m_stderrPath);
        return m_pid > 0;
    }
    bool Running()
    {
        if (m_pid > 0 && !m_ended && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_ended = true;
        return m_pid > 0 && !m_ended;
    }
    // The address of its "listening on ADDRESS" line, once it came; empty on time-out.
    std::string WaitForListening(int timeoutMs)
    {
        const std::string marker = "listening on ";
        std::string address;
        WaitUntil(
            [&] {
                const std::string out = Stdout();
                const size_t at = out.find(marker);
                const size_t end = at == std::string::npos ? at : out.find('\n', at);
                if (end == std::string::npos)
                    return !Running();
                address = out.substr(at + marker.size(), end - at - marker.size());
                return true;
            },
            timeoutMs, 20);
        return address;
    }
    std::string Stdout() const { return ReadTextFile(m_stdoutPath); }
    std::string Stderr() const { return ReadTextFile(m_stderrPath); }

private:
    std::string m_stdoutPath;
    std::string m_stderrPath;
    pid_t m_pid = -1;
    bool m_ended = false;
};

struct LoggedFrame {
    double time;
    CanFrameRecord frame;
    uint32_t Id() const { return FrameId(frame); }
};

// The complete lines of a candump log; a line that does not parse is a failure of its own.
std::vector<LoggedFrame> ReadCanLog(const std::string& path)
{
    std::vector<LoggedFrame> frames;
    std::istringstream text(ReadTextFile(path));
    std::string line;
    while (std::getline(text, line)) {
        if (text.eof())
            break;  // the last line may still be being written
        std::string reason;
        const std::optional<CanFrameRecord> frame = ParseFrameLine(line, &reason);
        EXPECT_TRUE(frame.has_value() && line.size() > 1 && line[0] == '(') << line << ": " << reason;
        if (frame)
            frames.push_back({std::strtod(line.c_str() + 1, nullptr), *frame});
    }
    return frames;
}

// The first display status frame that requests a page, or -1.
int FirstRequest(const std::vector<LoggedFrame>& log)
{
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].Id() == CAN_DISPLAY_STATUS && log[i].frame.data[1] != 0)
            return static_cast<int>(i);
    return -1;
}

enum class Bus { BuiltIn, KoraSimUnix, KoraSimTcp };

struct StartCase {
    const char* name;
    Bus bus;
    const char* canSpec;                    // BuiltIn: the --can value, "" for none at all
    std::vector<std::string> simArguments;  // kora-sim: after --listen
    int verdictAnswer;                      // what the controller's status frames say
    int requestedPage;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class SimulatorStart : public ::testing::TestWithParam<StartCase> {
protected:
    // Starts kora-sim when the case asks for it, then pump on the case's bus.
    void StartPump()
    {
        const StartCase& c = GetParam();
        std::string canSpec = c.canSpec;
        if (c.bus != Bus::BuiltIn) {
            const std::string listen =
                c.bus == Bus::KoraSimUnix ? "unix:" + dir.Join("kora.sock") : std::string("tcp:127.0.0.1:0");
            std::vector<std::string> arguments{"--listen", listen};
            arguments.insert(arguments.end(), c.simArguments.begin(), c.simArguments.end());
            ASSERT_TRUE(sim.Start(arguments));
            canSpec = sim.WaitForListening(kTimeoutMs);
            ASSERT_FALSE(canSpec.empty()) << sim.Stderr();
            if (c.bus == Bus::KoraSimUnix) {
                ASSERT_EQ(canSpec, listen);
            }
        }
        ASSERT_TRUE(pump.StartOnCan(canSpec, {"--can-log", logPath}));
        ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    }

    TempDir dir{"pump-e2esim"};
    std::string logPath = dir.Join("can.log");
    KoraSimProcess sim{dir};  // destroyed after pump
    PumpProcess pump{dir};
};

TEST_P(SimulatorStart, ReachesTheControllersVerdictWithinAFewSeconds)
{
    const StartCase& c = GetParam();
    StartPump();
    if (HasFatalFailure())
        return;

    std::vector<LoggedFrame> log;
    ASSERT_TRUE(WaitUntil(
        [&] {
            log = ReadCanLog(logPath);
            return FirstRequest(log) >= 0 || !pump.Running();
        },
        kTimeoutMs, 50));
    const int verdict = FirstRequest(log);
    ASSERT_GE(verdict, 0) << "pump ended:\n" << pump.Stderr();
    const LoggedFrame& request = log[static_cast<size_t>(verdict)];
    // Where the display has no page of the verdict's number, the run page stands in as page 3
    // (the switcher may put 3 into the request before a frame carried the number).
    const bool standsIn = c.requestedPage != kRunPage && pump.WaitForShownPage(kRunPage, 2000);
    if (standsIn) {
        EXPECT_NE(pump.Stderr().find("no page " + std::to_string(c.requestedPage) + " "), std::string::npos)
            << pump.Stderr();
    }
    const int firstPage = request.frame.data[1];
    EXPECT_TRUE(firstPage == c.requestedPage || (standsIn && firstPage == kRunPage))
        << "the first page the display requests: " << firstPage;
    EXPECT_LT(request.time - log.front().time, kFewSeconds) << "seconds of bus time to the verdict";

    // The log holds the frames read too: the controller's status frames, all with its verdict,
    // at least twenty of them before the display decided.
    int statusFrames = 0;
    int otherAnswers = 0;
    for (int i = 0; i < verdict; ++i) {
        const LoggedFrame& f = log[static_cast<size_t>(i)];
        if (f.Id() != CAN_CONTROLLER_STATUS)
            continue;
        if (f.frame.data[0] == c.verdictAnswer)
            ++statusFrames;
        else
            ++otherAnswers;
    }
    EXPECT_GE(statusFrames, 20);
    EXPECT_EQ(otherAnswers, 0);

    if (c.requestedPage == kRunPage) {
        EXPECT_TRUE(pump.WaitForShownPage(kRunPage, kTimeoutMs))
            << pump.Bench("page") << "\n" << pump.Stderr();
    }
    // The display keeps requesting its verdict page (or the run page standing in for it): no
    // later frame asks for another one.
    ASSERT_TRUE(WaitUntil([&] { return ReadCanLog(logPath).size() > log.size() + 200; }, kTimeoutMs, 50));
    log = ReadCanLog(logPath);
    for (size_t i = static_cast<size_t>(verdict); i < log.size(); ++i) {
        if (log[i].Id() == CAN_DISPLAY_STATUS && log[i].frame.data[1] != 0) {
            const int page = log[i].frame.data[1];
            ASSERT_TRUE(page == c.requestedPage || (standsIn && page == kRunPage))
                << "display status frame at " << log[i].time << " requests " << page;
        }
    }

    // A first start on a configured controller: the simulator says so once, in a whole sentence.
    if (c.requestedPage == kRunPage) {
        const std::string said = c.bus == Bus::BuiltIn ? pump.Stderr() : sim.Stderr();
        const std::string firstStart = "controller simulator: the display keeps no initial parameters yet "
                                       "(a first start), so it takes the controller's initial parameters\n";
        EXPECT_NE(said.find(firstStart), std::string::npos) << said;
        EXPECT_EQ(said.find(firstStart), said.rfind(firstStart)) << said;
    }

    EXPECT_TRUE(pump.Running()) << pump.Stderr();
    // Every line crossed the socket whole, both ways; nothing went wrong on the way.
    std::string pumpErrors = pump.Stderr();
    // The start line names the link; it is no trouble.
    const size_t startLine = pumpErrors.find("pump: CAN link ");
    if (startLine != std::string::npos)
        pumpErrors.erase(startLine, pumpErrors.find('\n', startLine) - startLine);
    for (const char* trouble : {"CAN ", "runtime error", "Sanitizer"})
        EXPECT_EQ(pumpErrors.find(trouble), std::string::npos) << pumpErrors;
    if (c.bus != Bus::BuiltIn) {
        EXPECT_TRUE(sim.Running()) << sim.Stderr();
        const std::string simErrors = sim.Stderr();
        for (const char* trouble : {"bad line", "runtime error", "Sanitizer"})
            EXPECT_EQ(simErrors.find(trouble), std::string::npos) << simErrors;
    }
}

const StartCase kStartCases[] = {
    {"DefaultBusIsTheSimulator", Bus::BuiltIn, "", {}, 0, kRunPage},
    {"BuiltInWithSeed", Bus::BuiltIn, "sim:seed=7", {}, 0, kRunPage},
    {"BuiltInUnconfigured", Bus::BuiltIn, "sim:unconfigured", {}, 1, kWizardPage},
    {"BuiltInSeedAndUnconfigured", Bus::BuiltIn, "sim:seed=7,unconfigured", {}, 1, kWizardPage},
    {"KoraSimOnUnixSocket", Bus::KoraSimUnix, "", {}, 0, kRunPage},
    {"KoraSimOnUnixSocketUnconfigured", Bus::KoraSimUnix, "", {"--unconfigured"}, 1, kWizardPage},
    {"KoraSimOnTcpWithSeed", Bus::KoraSimTcp, "", {"--seed", "7"}, 0, kRunPage},
};
INSTANTIATE_TEST_SUITE_P(Simulator, SimulatorStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
