// The link library's start and end, run as the platform runs them for the program.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "platform/Files.h"
#include "platform/WinApp.h"
#include "tests/netlink/LinkTestSupport.h"
#include "tests/support/E2e.h"

using namespace linktest;

namespace {
// Each test sets fake network answers through Answer, runs the library's start, and judges it by
// the return value and by two text files under the device root, .registry and .ndis. SetUp points
// the device root at the fixture's own temporary directory before the test body runs, so one test
// does not read what another wrote. TearDown resets the answers, which are held outside the
// fixture and would otherwise carry over.
class LinkStartFixture : public ::testing::Test {
protected:
    void SetUp() override { SetDeviceRoot(m_dir.path()); }
    void TearDown() override { ResetNetworkTestAnswers(); }
    // Must be called before RunLibraryInitInstances. The default of -1 lets the settings test
    // write its values, while 0 makes the registry refuse them.
    void Answer(DWORD interfaces, bool socketLayer = true, int registryWrites = -1)
    {
        NetworkTestAnswers answers;
        answers.interfaceCount = interfaces;
        answers.routeType = MIB_IPROUTE_TYPE_INDIRECT;
        answers.socketLayer = socketLayer;
        answers.registryWritesLeft = registryWrites;
        SetNetworkTestAnswers(answers);
    }
    std::string Registry() const { return testsupport::ReadTextFile(m_dir.Join(".registry")); }
    std::string Rebinds() const { return testsupport::ReadTextFile(m_dir.Join(".ndis")); }

    testsupport::TempDir m_dir{"linkstart"};
};
}  // namespace

TEST_F(LinkStartFixture, WithOnlyTheLoopbackTheAdapterIsLeftAlone)
{
    Answer(1);
    EXPECT_TRUE(RunLibraryInitInstances());
    EXPECT_EQ(Registry(), "");
    EXPECT_EQ(Rebinds(), "");
    EXPECT_FALSE(CConnectServer::IsCablePlugin()) << "no route check before the watcher's first round";
}

TEST_F(LinkStartFixture, WithAnAdapterTheDefaultsOfTheSettingsFileAreSetAndTheRouteChecked)
{
    // An ofstream does not create missing directories; it would fail without a word and leave no
    // settings to apply.
    std::filesystem::create_directories(m_dir.Join("VornZN"));
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // start reads it.
    std::ofstream(m_dir.Join("VornZN/EmacSetting.ini"))
        << "[TcpIp]\nIpAddress=10.20.30.40\nDefaultGateway=10.20.30.1\nSubnetmask=255.255.255.0\n"
           "DNS=10.20.30.2\nWINS=10.20.30.3\n";
    Answer(2);
    // The limit of 2000 ms lies well below the 4900 ms or more that the start takes when no notice
    // comes.
    const auto start = Clock::now();
    EXPECT_TRUE(RunLibraryInitInstances());
    EXPECT_LT(Ms(start), 2000) << "the rebind's notice ends the wait";
    EXPECT_EQ(Registry(), "[HKEY_LOCAL_MACHINE\\Comm\\EMACB1\\Parms\\TcpIp]\n"
                          "\"DefaultGateway\"=\"10.20.30.1\"\n\"IpAddress\"=\"10.20.30.40\"\n"
                          "\"Subnetmask\"=\"255.255.255.0\"\n\"EnableDHCP\"=dword:00000000\n"
                          "\"WINS\"=\"10.20.30.3\"\n\"DNS\"=\"10.20.30.2\"\n\n");
    EXPECT_EQ(Rebinds(), "EMACB1\nEMACB1\n");
    EXPECT_TRUE(CConnectServer::IsCablePlugin());
}

TEST_F(LinkStartFixture, ASocketLayerThatCannotBeUsedRefusesTheStartWithMessage101)
{
    Answer(2, false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RunLibraryInitInstances());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Windows sockets initialization failed."), std::string::npos) << errors;
    EXPECT_EQ(Registry(), "");
}

TEST_F(LinkStartFixture, ARegistryThatCannotBeWrittenGetsNoRebindAndTheStartGoesOn)
{
    Answer(2, true, 0);
    const auto start = Clock::now();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunLibraryInitInstances());
    const std::string errors = testing::internal::GetCapturedStderr();
    const int took = Ms(start);
    EXPECT_EQ(Rebinds(), "");
    EXPECT_GE(took, 4900) << "no notice comes: the wait runs out";
    EXPECT_LT(took, 6000) << "and is bounded";
    EXPECT_NE(errors.find("address-change notice"), std::string::npos) << errors;
}

// Last in this program: the library has ended afterwards.
TEST_F(LinkStartFixture, TheLibrarysEndWhileAConnectHangsTakesUnderTwoSeconds)
{
    // A single interface leaves the adapter alone, so this start has no notice to wait for.
    Answer(1);
    ASSERT_TRUE(RunLibraryInitInstances());
    CLinkRecorderWnd window;
    ASSERT_TRUE(window.CreateHidden());
    TestServer hanging(TestServer::Mode::Hang);
    CConnectServer link;
    link.ConnectServer(&window, L"127.0.0.1", hanging.port());
    // The condition is never true, so pumping runs for the full 300 ms and a state message would
    // have time to arrive.
    window.PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(window.States().empty()) << "the connect still waits";
    const auto start = Clock::now();
    RunLibraryExitInstances();
    EXPECT_LT(Ms(start), 2000);
    // The window outlives the library's end, so a state sent while the library stops still has a
    // window to go to.
    window.DestroyWindow();
}
