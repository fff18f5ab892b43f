// The Ethernet settings functions as the registry file and the driver's rebind record show
// them.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include "emac/KavoEmacSetting.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Net.h"
#include "tests/support/E2e.h"

namespace {
// Checks the Ethernet setting functions by the text they leave on disk: a registry file and a
// record of driver rebinds, both under a temporary device root. The fixture points the root at its
// directory and resets the fake network answers around a test. The table test runs its rows in
// that one directory, so a row deletes both files, installs its answers, makes its calls and then
// compares. The other tests cover the defaults, the address change notice and the current address
// buffer.
const char kKeyLine[] = "[HKEY_LOCAL_MACHINE\\Comm\\EMACB1\\Parms\\TcpIp]\n";

class EmacFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDeviceRoot(m_dir.path());
        ResetNetworkTestAnswers();
    }
    void TearDown() override { ResetNetworkTestAnswers(); }
    std::string Registry() const { return testsupport::ReadTextFile(m_dir.Join(".registry")); }
    std::string Rebinds() const { return testsupport::ReadTextFile(m_dir.Join(".ndis")); }
    // Has to run before the setter that reads the defaults. The stream is a temporary, so the text
    // is flushed and the file closed by the time this returns.
    void WriteSettings(const std::string& text)
    {
        const std::string folder = m_dir.Join("VornZN");
        // An output stream creates no folders; without this the open would fail silently and the
        // built-in defaults would be used.
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/EmacSetting.ini") << text;
    }
    testsupport::TempDir m_dir{"emac"};
};

// Rows are filled in by position, so the order of the fields matters. An empty {} for the answers
// means the default answers, with the driver present.
struct SetterCase {
    const char* name;
    NetworkTestAnswers answers;
    std::function<int()> calls;  // the calls of the case; the last one's result
    int result;
    std::string registry;  // the whole file; "" none
    // One line per rebind, so two successful setters leave "EMACB1\nEMACB1\n".
    std::string rebinds;
};

NetworkTestAnswers NoDriver()
{
    NetworkTestAnswers a;
    a.ndisPresent = false;
    return a;
}

// Lets n registry values through and fails the next. With 2, DefaultGateway and IpAddress are
// stored and WINS, third in the order, fails.
NetworkTestAnswers WritesLeft(int n)
{
    NetworkTestAnswers a;
    a.registryWritesLeft = n;
    return a;
}
}  // namespace

TEST_F(EmacFixture, SettersAsATable)
{
    const SetterCase cases[] = {
        {"IPchange writes six values in order and rebinds", {},
         [] { return KavoEmacIPchange(L"10.1.2.3", L"10.1.2.1", L"255.255.0.0", L"10.1.2.53", L"10.1.2.54"); }, 1,
         std::string(kKeyLine) +
             "\"DefaultGateway\"=\"10.1.2.1\"\n\"IpAddress\"=\"10.1.2.3\"\n\"WINS\"=\"10.1.2.54\"\n"
             "\"DNS\"=\"10.1.2.53\"\n\"Subnetmask\"=\"255.255.0.0\"\n\"EnableDHCP\"=dword:00000000\n\n",
         "EMACB1\n"},
        {"an empty WINS is written empty", {},
         [] { return KavoEmacIPchange(L"10.1.2.3", L"10.1.2.1", L"255.255.0.0", L"10.1.2.53", L""); }, 1,
         std::string(kKeyLine) +
             "\"DefaultGateway\"=\"10.1.2.1\"\n\"IpAddress\"=\"10.1.2.3\"\n\"WINS\"=\"\"\n"
             "\"DNS\"=\"10.1.2.53\"\n\"Subnetmask\"=\"255.255.0.0\"\n\"EnableDHCP\"=dword:00000000\n\n",
         "EMACB1\n"},
        {"DHCPEnable after IPchange sets only EnableDHCP", {},
         [] {
             // The result is dropped, but the call still shows: its address values stay in the
             // registry and it adds the first of the two rebind lines.
             KavoEmacIPchange(L"10.1.2.3", L"10.1.2.1", L"255.255.0.0", L"10.1.2.53", L"10.1.2.54");
             return KavoEmacDHCPEnable();
         },
         1,
         std::string(kKeyLine) +
             "\"DefaultGateway\"=\"10.1.2.1\"\n\"IpAddress\"=\"10.1.2.3\"\n\"WINS\"=\"10.1.2.54\"\n"
             "\"DNS\"=\"10.1.2.53\"\n\"Subnetmask\"=\"255.255.0.0\"\n\"EnableDHCP\"=dword:00000001\n\n",
         "EMACB1\nEMACB1\n"},
        {"DHCPDisable writes the defaults", {}, [] { return KavoEmacDHCPDisable(); }, 1,
         std::string(kKeyLine) +
             "\"DefaultGateway\"=\"192.168.10.1\"\n\"IpAddress\"=\"192.168.10.20\"\n"
             "\"Subnetmask\"=\"255.255.255.0\"\n\"EnableDHCP\"=dword:00000000\n\n",
         "EMACB1\n"},
        {"no NDS0: device: 0, nothing written", NoDriver(),
         [] { return KavoEmacIPchange(L"10.1.2.3", L"10.1.2.1", L"255.255.0.0", L"10.1.2.53", L"10.1.2.54"); }, 0,
         "", ""},
        {"no NDS0: device, DHCPEnable", NoDriver(), [] { return KavoEmacDHCPEnable(); }, 0, "", ""},
        {"a failure at the third value: two values, no rebind, 0", WritesLeft(2),
         [] { return KavoEmacIPchange(L"10.1.2.3", L"10.1.2.1", L"255.255.0.0", L"10.1.2.53", L"10.1.2.54"); }, 0,
         std::string(kKeyLine) + "\"DefaultGateway\"=\"10.1.2.1\"\n\"IpAddress\"=\"10.1.2.3\"\n\n", ""},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Setters keep the values already in the registry. Left over from an earlier row, WINS and
        // DNS would turn up in the DHCPDisable row, which expects neither.
        std::remove(m_dir.Join(".registry").c_str());
        std::remove(m_dir.Join(".ndis").c_str());
        SetNetworkTestAnswers(c.answers);
        EXPECT_EQ(c.calls(), c.result);
        EXPECT_EQ(Registry(), c.registry);
        EXPECT_EQ(Rebinds(), c.rebinds);
        EXPECT_FALSE(testsupport::ReadTextFile(m_dir.Join(".registry.tmp")).size()) << "no temporary file is left";
    }
}

TEST_F(EmacFixture, VersionIs256) { EXPECT_EQ(KavoEmacReadVer(), 256u); }

TEST_F(EmacFixture, DefaultsComeFromTheSettingsFileAndABadValueFromTheBuiltIns)
{
    WriteSettings("[TcpIp]\nIpAddress=172.16.5.9\nDefaultGateway=not.an.address\nSubnetmask=255.255.252.0\n");
    EXPECT_EQ(KavoEmacDHCPDisable(), 1);
    EXPECT_EQ(Registry(), std::string(kKeyLine) +
                              "\"DefaultGateway\"=\"192.168.10.1\"\n\"IpAddress\"=\"172.16.5.9\"\n"
                              "\"Subnetmask\"=\"255.255.252.0\"\n\"EnableDHCP\"=dword:00000000\n\n");
}

TEST_F(EmacFixture, ARebindRaisesTheAddressChangeNotice)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The braces fill the first member, which must be the event handle for the wait below to work.
    OVERLAPPED notice{event};
    HANDLE handle = nullptr;
    // Must be registered before the rebind. ERROR_IO_PENDING is the success answer here: the
    // request is outstanding.
    EXPECT_EQ(NotifyAddrChange(&handle, &notice), ERROR_IO_PENDING);
    EXPECT_EQ(KavoEmacDHCPEnable(), 1);
    // With a zero timeout the event must already be signalled when the setter returns.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(EmacFixture, CurrentAddressLivesInOneBuffer)
{
    NetworkTestAnswers answers;
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{{{2, 0, 0, 0, 0, 1}, "192.168.10.20"}};
    SetNetworkTestAnswers(answers);
    // The pointer is kept on purpose: later calls rewrite the text behind it.
    char* first = KavoCurrentIPRead();
    EXPECT_STREQ(first, "192.168.10.20");
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{{{2, 0, 0, 0, 0, 1}, ""}};
    SetNetworkTestAnswers(answers);
    // Compares addresses, not text; the STREQ checks compare the text.
    EXPECT_EQ(KavoCurrentIPRead(), first) << "one buffer, not one a call";
    EXPECT_STREQ(first, "") << "no current address";
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{};
    SetNetworkTestAnswers(answers);
    EXPECT_STREQ(KavoCurrentIPRead(), "") << "no adapter";
}
