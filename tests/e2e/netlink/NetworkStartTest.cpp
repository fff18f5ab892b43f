// The program with both network libraries: what their start leaves in the device root, that
// the host's network stays as it was, and what the libraries export.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include "platform/Net.h"
#include "tests/support/E2e.h"

namespace fs = std::filesystem;
using testsupport::PumpProcess;
using testsupport::TempDir;

namespace {
constexpr int kTimeoutMs = 30000;  // sanitizer builds start slowly

// Runs the command through the shell and returns its standard output only, so a caller that wants
// error text too adds 2>&1. The exit status is dropped, and a pipe that cannot be opened gives an
// empty string, the same as a command that printed nothing.
std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// What the host's network looks like (read only).
std::string HostNetworkState()
{
    // Addresses without their lifetimes, which count down on a host with DHCP.
    return CommandOutput("ip -br addr 2>&1; ip route 2>&1") + testsupport::ReadTextFile("/etc/resolv.conf");
}

// The loopback counts as an interface too, so a count of 2 is the least that shows a real adapter.
// The tests choose between expecting written files and expecting none by this.
bool HostHasAnAdapter()
{
    DWORD count = 0;
    return GetNumberOfInterfaces(&count) == NO_ERROR && count >= 2;
}

// The text must match byte for byte, blank line at the end included. The parameters come in
// another order than the values in the file: there the gateway stands before the address, and WINS
// before DNS.
std::string ExpectedRegistry(const std::string& ip, const std::string& gateway, const std::string& mask,
                             const std::string& dns, const std::string& wins)
{
    return "[HKEY_LOCAL_MACHINE\\Comm\\EMACB1\\Parms\\TcpIp]\n\"DefaultGateway\"=\"" + gateway + "\"\n\"IpAddress\"=\"" +
           ip + "\"\n\"Subnetmask\"=\"" + mask + "\"\n\"EnableDHCP\"=dword:00000000\n\"WINS\"=\"" + wins +
           "\"\n\"DNS\"=\"" + dns + "\"\n\n";
}

class NetworkStart : public ::testing::Test {
protected:
    std::string Registry() const { return testsupport::ReadTextFile(pump.RootDir() + "/.registry"); }
    std::string Rebinds() const { return testsupport::ReadTextFile(pump.RootDir() + "/.ndis"); }
    // An ASSERT here leaves only this helper; the calling test goes on with its next line.
    void RunToTheRunPage()
    {
        ASSERT_TRUE(pump.StartOnCan("sim"));
        ASSERT_TRUE(pump.WaitForShownPage(3, kTimeoutMs)) << pump.Stderr();
    }
    // Waits for the exit as well as the answer, so that a later start on the same device root does
    // not meet the first process still running.
    void Quit()
    {
        EXPECT_EQ(pump.Bench("quit"), "ok");
        EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
    }

    // Must stay declared before pump, which is built from it and has to be destroyed before the
    // folder goes.
    TempDir dir{"pump-net"};
    PumpProcess pump{dir};
};
}  // namespace

TEST_F(NetworkStart, TheStartSetsTheDefaultAddressesAndLeavesTheHostAlone)
{
    // Taken before the first start and compared after each of the two runs has ended.
    const std::string hostBefore = HostNetworkState();
    RunToTheRunPage();
    // The mappings exist only while the process lives, so they are read before Quit.
    const std::string maps = testsupport::ReadTextFile("/proc/" + std::to_string(pump.pid()) + "/maps");
    EXPECT_NE(maps.find("libKavoSocket.so"), std::string::npos);
    EXPECT_NE(maps.find("libKavoEmacSetting.so"), std::string::npos);
    if (HostHasAnAdapter()) {
        EXPECT_EQ(Registry(), ExpectedRegistry("192.168.10.20", "192.168.10.1", "255.255.255.0", "192.168.10.1",
                                               "192.168.10.1"));
        // One start leaves two lines. The file is added to and not replaced, so the second start
        // below brings it to four.
        EXPECT_EQ(Rebinds(), "EMACB1\nEMACB1\n");
    } else {
        EXPECT_FALSE(fs::exists(pump.RootDir() + "/.registry"));
        EXPECT_FALSE(fs::exists(pump.RootDir() + "/.ndis"));
    }
    Quit();
    EXPECT_EQ(HostNetworkState(), hostBefore);

    // A changed settings file reaches the registry at the next start.
    std::ofstream(pump.RootDir() + "/VornZN/EmacSetting.ini")
        << "[TcpIp]\nIpAddress=10.9.8.7\nDefaultGateway=10.9.8.1\nSubnetmask=255.255.0.0\nDNS=10.9.8.2\nWINS=\n";
    // Uses the same folder as pump, so it finds the changed settings and the registry and rebind
    // files of the first run.
    PumpProcess again{dir};
    ASSERT_TRUE(again.StartOnCan("sim"));
    ASSERT_TRUE(again.WaitForShownPage(3, kTimeoutMs)) << again.Stderr();
    if (HostHasAnAdapter()) {
        EXPECT_EQ(Registry(), ExpectedRegistry("10.9.8.7", "10.9.8.1", "255.255.0.0", "10.9.8.2", "192.168.10.1"));
        EXPECT_EQ(Rebinds(), "EMACB1\nEMACB1\nEMACB1\nEMACB1\n");
        const std::string errors = again.Stderr();
        const size_t report = errors.find("EmacSetting.ini: WINS");
        EXPECT_NE(report, std::string::npos) << "the empty WINS is reported";
        // If the first search found nothing, report + 1 wraps round to 0 and this search covers
        // the whole text again, so only the check above fails.
        EXPECT_EQ(errors.find("EmacSetting.ini: WINS", report + 1), std::string::npos) << "once";
    }
    EXPECT_EQ(again.Bench("quit"), "ok");
    EXPECT_EQ(again.WaitForExit(kTimeoutMs), std::optional<int>(0)) << again.Stderr();
    EXPECT_EQ(HostNetworkState(), hostBefore);
}

TEST_F(NetworkStart, ARegistryThatCannotBeWrittenGetsNoRebindAndTheDisplayStarts)
{
    // Made before the start, so that the program already meets the folder when it comes to write
    // the registry.
    fs::create_directories(pump.RootDir() + "/.registry");  // a folder: neither read nor replaced
    RunToTheRunPage();
    EXPECT_EQ(Rebinds(), "");
    Quit();
}

TEST_F(NetworkStart, WithOnlyTheLoopbackNothingIsWritten)
{
    // A network namespace of its own has only a loopback interface.
    std::string unshare = CommandOutput("command -v unshare");
    // Cuts the line end, as in "/usr/bin/unshare\n". With no output find_last_not_of gives npos,
    // npos + 1 is 0, and the string stays empty for the check below.
    unshare.erase(unshare.find_last_not_of("\n") + 1);
    // A trial run, because unshare may be installed while the system forbids user namespaces; -r
    // asks for one, which lets an ordinary user make the network namespace of -n.
    if (unshare.empty() || std::system("unshare -rn true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network namespace can be made here";
    std::vector<std::string> arguments{unshare, "-rn"};
    std::vector<std::string> program{PUMP_BINARY};
    for (const std::string& a : pump.DefaultArguments())
        program.push_back(a);
    for (const std::string& a : testsupport::ProgramCommand(program))
        arguments.push_back(a);
    // The default arguments already hold --can with a value; that value is replaced in place, so
    // no peer has to listen.
    auto can = std::find(arguments.begin(), arguments.end(), "--can");
    ASSERT_NE(can, arguments.end());
    *(can + 1) = "sim";
    // Started by hand, so pump is never started here and only lends its paths and arguments. That
    // is why the test needs a bench client and a clean-up of its own.
    const pid_t pid = testsupport::SpawnProcess(arguments, dir.Join("ns-out.txt"), dir.Join("ns-err.txt"));
    ASSERT_GT(pid, 0);
    testsupport::BenchClient bench;
    const bool shown = testsupport::WaitUntil(
        [&] {
            // The bench is a Unix socket with a path in the file system, which a separate network
            // namespace does not hide. Connecting is tried again until the program listens.
            if (!bench.Connected() && !bench.Connect(pump.BenchPath()))
                return false;
            return bench.Command("page", 2000) == "ok 3";
        },
        kTimeoutMs, 100);
    EXPECT_TRUE(shown) << testsupport::ReadTextFile(dir.Join("ns-err.txt"));
    // Checked only once the run page is up, the same point at which the first test finds both
    // files written.
    EXPECT_FALSE(fs::exists(pump.RootDir() + "/.registry"));
    EXPECT_FALSE(fs::exists(pump.RootDir() + "/.ndis"));
    if (bench.Connected())
        bench.Command("quit");
    testsupport::KillAndReap(pid);
}

TEST(NetworkLibraries, ExportExactlyTheirInterfaces)
{
    const std::string build = PUMP_BUILD_DIR;
    const auto exports = [](const std::string& library) {
        // A set, because a constructor or destructor can have several symbols that read the same
        // once demangled.
        std::set<std::string> names;
        const std::string out = CommandOutput(std::string(PUMP_NM) + " -D --defined-only '" + library + "' | c++filt");
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(start, end - start);
            start = end + 1;
            // A line reads "address type name", so the name begins after the second space and may
            // hold spaces itself, as in "vtable for CConnectServer". Lines without a second space
            // are passed over.
            const size_t space = line.find(' ', line.find(' ') + 1);
            if (space != std::string::npos)
                names.insert(line.substr(space + 1));
        }
        return names;
    };
    // Compared as a whole: a symbol too many fails the test just as a missing one does.
    const std::set<std::string> link{
        "CConnectServer::CConnectServer()",
        "CConnectServer::CConnectServer(CConnectServer const&)",
        "CConnectServer::~CConnectServer()",
        "CConnectServer::operator=(CConnectServer const&)",
        "vtable for CConnectServer",
        "typeinfo for CConnectServer",
        "typeinfo name for CConnectServer",
        "CConnectServer::ConnectServer(CWnd*, wchar_t const*, unsigned short)",
        "CConnectServer::SetServerAddr(wchar_t const*, unsigned short)",
        "CConnectServer::GetServerAddr(wchar_t*, unsigned short&)",
        "CConnectServer::Send(char const*, int)",
        "CConnectServer::IsCablePlugin()",
        "CConnectServer::IsConnectedServer()",
        "CConnectServer::GetNumberOfNetDevice()",
        "CConnectServer::GetMacAddress()",
        "CConnectServer::m_tszMAC",
    };
    EXPECT_EQ(exports(build + "/netlink/libKavoSocket.so"), link);
    // These names carry no parameter lists even after c++filt, so they must be exported with C
    // linkage; a C++ function would show up here with its parameters.
    const std::set<std::string> emac{"KavoCurrentIPRead", "KavoEmacDHCPDisable", "KavoEmacDHCPEnable",
                                     "KavoEmacIPchange", "KavoEmacReadVer"};
    EXPECT_EQ(exports(build + "/emac/libKavoEmacSetting.so"), emac);
    // The program and the link library need their libraries at load time.
    EXPECT_NE(CommandOutput("readelf -d '" + std::string(PUMP_BINARY) + "'").find("[libKavoSocket.so]"),
              std::string::npos);
    EXPECT_NE(CommandOutput("readelf -d '" + build + "/netlink/libKavoSocket.so'").find("[libKavoEmacSetting.so]"),
              std::string::npos);
}
