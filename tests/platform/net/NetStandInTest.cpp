// The network stand-ins: the registry file, the driver's rebind, the host queries and the
// blocking socket's waits.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <thread>
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Net.h"
#include "platform/Socket.h"
#include "platform/net/NetInternal.h"
#include "tests/netlink/LinkTestSupport.h"
#include "tests/support/E2e.h"

namespace {
// GoogleTest builds a new fixture object for each test, so each gets its own folder and starts
// without a .registry file. Resetting the network answers matters because they are kept outside
// the fixture and would carry over.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDeviceRoot(m_dir.path());
        ResetNetworkTestAnswers();
    }
    std::string File() const { return testsupport::ReadTextFile(m_dir.Join(".registry")); }
    // Creates the key if needed and opens it. The caller closes the handle.
    HKEY Open(const wchar_t* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
        return key;
    }
    // The size is in bytes and includes the terminating zero: "x" takes (1 + 1) * 4 = 8 bytes
    // where wchar_t has 4.
    static LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text)
    {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    testsupport::TempDir m_dir{"registry"};
};
}  // namespace

TEST_F(RegistryFixture, ValuesKeepTheirOrderAndQuotesAndBackslashesSurvive)
{
    HKEY key = Open(L"Comm\\Test");
    EXPECT_EQ(SetText(key, L"Path", L"C:\\a \"b\""), 0);
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(key, L"Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
    // The name matches "Path", so the value is replaced where it stands: the check of the file
    // below finds the first spelling, still ahead of "Flag".
    EXPECT_EQ(SetText(key, L"path", L"second"), 0) << "names match without regard to case";
    // A REG_DWORD needs 4 bytes. With 2 it is refused, and the file below shows no "Bad" line.
    EXPECT_NE(RegSetValueEx(key, L"Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 2), 0);
    EXPECT_EQ(File(), "[HKEY_LOCAL_MACHINE\\Comm\\Test]\n\"Path\"=\"second\"\n\"Flag\"=dword:00000001\n\n");
    // Puts back the text with the quotes and the backslash, which the read below must return
    // unchanged.
    EXPECT_EQ(SetText(key, L"Path", L"C:\\a \"b\""), 0);
    RegCloseKey(key);
    // Read back through a new handle, as after a restart.
    key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Comm\\Test", 0, KEY_READ, &key), 0);
    wchar_t text[32] = {};
    DWORD type = 0;
    // Goes in as the buffer's capacity and comes out as the bytes stored: with a 4-byte wchar_t 32
    // * 4 = 128 in, and (8 + 1) * 4 = 36 out.
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::wstring(text), L"C:\\a \"b\"");
    EXPECT_EQ(size, (std::wstring(text).size() + 1) * sizeof(wchar_t));
    RegCloseKey(key);
}

TEST_F(RegistryFixture, LinesItDoesNotKnowAreKeptAndOtherKeysStay)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // registry calls read it. The hex value stands for a line the registry code has to carry
    // through untouched.
    std::ofstream(m_dir.Join(".registry")) << "[HKEY_LOCAL_MACHINE\\Other]\n\"Blob\"=hex:01,02\n\"Name\"=\"x\"\n\n";
    HKEY key = Open(L"Comm\\EMACB1\\Parms\\TcpIp");
    EXPECT_EQ(SetText(key, L"IpAddress", L"10.0.0.1"), 0);
    RegCloseKey(key);
    // Setting one value must bring the other key back character for character, with the new key
    // placed after it.
    EXPECT_EQ(File(), "[HKEY_LOCAL_MACHINE\\Other]\n\"Blob\"=hex:01,02\n\"Name\"=\"x\"\n\n"
                      "[HKEY_LOCAL_MACHINE\\Comm\\EMACB1\\Parms\\TcpIp]\n\"IpAddress\"=\"10.0.0.1\"\n\n");
}

TEST_F(RegistryFixture, AKeyThatIsNotThereIsNotOpened)
{
    HKEY key = nullptr;
    // Opening, unlike creating, must leave no trace: the handle stays null and the file text
    // empty.
    EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Comm\\None", 0, KEY_READ, &key), 0);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(File(), "");
}

TEST_F(RegistryFixture, TheRebindRequestNeedsTheDriverAndADoublyEndedName)
{
    HANDLE ndis = CreateFile(L"NDS0:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(ndis, INVALID_HANDLE_VALUE);
    // The request takes a list of names, each ended by a zero, with one more zero ending the list.
    // This literal has 6 letters and 1 zero; the one below writes a zero itself and gets a second
    // from the compiler.
    const wchar_t single[] = L"EMACB1";  // one terminating zero only
    EXPECT_FALSE(DeviceIoControl(ndis, IOCTL_NDIS_REBIND_ADAPTER, const_cast<wchar_t*>(single), sizeof single,
                                 nullptr, 0, nullptr, nullptr));
    const wchar_t name[] = L"EMACB1\0";
    // The name is well formed here, so only the unknown control code can be the reason for
    // refusal.
    EXPECT_FALSE(DeviceIoControl(ndis, 0x170000u, const_cast<wchar_t*>(name), sizeof name, nullptr, 0, nullptr,
                                 nullptr));
    EXPECT_TRUE(DeviceIoControl(ndis, IOCTL_NDIS_REBIND_ADAPTER, const_cast<wchar_t*>(name), sizeof name, nullptr,
                                0, nullptr, nullptr));
    CloseHandle(ndis);
    // Just one line, so the two refused requests recorded nothing.
    EXPECT_EQ(testsupport::ReadTextFile(m_dir.Join(".ndis")), "EMACB1\n");
    NetworkTestAnswers answers;
    // Makes the driver appear absent, and opening its name then fails like opening a missing file.
    answers.ndisPresent = false;
    SetNetworkTestAnswers(answers);
    EXPECT_EQ(CreateFile(L"NDS0:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    // The answers outlive this test, so the defaults are put back.
    ResetNetworkTestAnswers();
}

TEST(HostQueries, TheLoopbackIsADirectRouteAndTheInterfacesAreCounted)
{
    MIB_IPFORWARDROW route{};
    ASSERT_EQ(GetBestRoute(inet_addr("127.0.0.1"), 0, &route), NO_ERROR);
    EXPECT_EQ(route.dwForwardType, MIB_IPROUTE_TYPE_DIRECT);
    DWORD count = 0;
    ASSERT_EQ(GetNumberOfInterfaces(&count), NO_ERROR);
    EXPECT_GE(count, 1u);
    ULONG size = 0;
    // A null buffer only asks for the size. The answer depends on the machine: overflow if it has
    // adapters to list, no data if it has none.
    const DWORD result = GetAdaptersInfo(nullptr, &size);
    EXPECT_TRUE(result == ERROR_BUFFER_OVERFLOW || result == ERROR_NO_DATA) << result;
}

TEST(BlockingSocket, ACancelEndsAConnectThatHangsAndEveryLaterCall)
{
    linktest::TestServer hanging(linktest::TestServer::Mode::Hang);
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    // The 200 ms let Connect start waiting first, so that the cancel interrupts a call in
    // progress.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        socket.CancelBlockingCall();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Connect(L"127.0.0.1", hanging.port()));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    // Far more than the 200 ms before the cancel, yet short enough to show that the cancel ended
    // the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The thread uses the socket by reference, so it must end before the socket is destroyed.
    canceller.join();
    char byte = 0;
    // The cancel sticks to the socket: a later call fails with the same error instead of waiting.
    EXPECT_EQ(socket.Receive(&byte, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
}

TEST(BlockingSocket, TheSendTimeOutBoundsAConnect)
{
    linktest::TestServer hanging(linktest::TestServer::Mode::Hang);
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    // Seconds and microseconds: 0 s + 300000 us = 300 ms. The checks below accept 250 to 1500 ms,
    // which leaves room for timer rounding and a busy machine.
    const timeval limit{0, 300000};
    ASSERT_TRUE(socket.SetSockOpt(SO_SNDTIMEO, &limit, sizeof limit));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Connect(L"127.0.0.1", hanging.port()));
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // Text that is no address is refused as invalid, an error distinct from the time-out above.
    EXPECT_FALSE(socket.Connect(L"not an address", 80));
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

namespace {

// Builds one interface for the table below. The last argument becomes the final address byte, and
// 9 also sets the first byte to 0x02; with 0 both stay zero, which makes the all-zero address
// case.
InterfaceState Interface(unsigned index, bool loopback, bool up, bool ethernet, BYTE last)
{
    InterfaceState s;
    s.index = index;
    s.loopback = loopback;
    s.up = up;
    s.ethernet = ethernet;
    s.address[0] = last == 0 ? 0 : 0x02;
    s.address[5] = last;
    return s;
}

// The panel's adapter: the first up interface with a non-zero Ethernet address, else the first
// that is not the loopback.
TEST(AdapterChoice, TheFirstUpEthernetInterfaceInIndexOrder)
{
    // chosen is a position in the list, not an interface index, and -1 means none. In the second
    // case the indexes are 5, 4, 6, so the lowest one that is up, 4, gives position 1. The
    // fallback goes by index too: with 1 (loopback), 3 and 2, none of them usable, index 2 wins at
    // position 2.
    const struct {
        const char* what;
        std::vector<InterfaceState> interfaces;
        int chosen;
    } cases[] = {
        {"a down virtual interface before the adapter",
         {Interface(1, true, true, false, 0), Interface(2, false, false, true, 7), Interface(3, false, true, true, 9)},
         2},
        {"the lowest index, whatever the list's order",
         {Interface(5, false, true, true, 5), Interface(4, false, true, true, 4), Interface(6, false, false, true, 6)},
         1},
        {"an all-zero address does not count",
         {Interface(2, false, true, true, 0), Interface(3, false, true, true, 3)},
         1},
        {"an interface that is no Ethernet does not count",
         {Interface(2, false, true, false, 2), Interface(3, false, true, true, 3)},
         1},
        {"none up: the first that is not the loopback",
         {Interface(1, true, true, false, 1), Interface(3, false, false, true, 3), Interface(2, false, false, true, 2)},
         2},
        {"an up loopback is never chosen", {Interface(1, true, true, true, 1)}, -1},
        {"no interface", {}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrimaryInterface(c.interfaces), c.chosen) << c.what;
}

TEST(AdapterChoice, AdapterInformationListsTheChosenAdapterFirst)
{
    NetworkTestAnswers answers;
    // The third adapter is the first with an address and true in its last field, so it is the one
    // chosen. It moves to the front and the others keep their order: 3, 1, 2, 4.
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{{{0x02, 0, 0, 0, 0, 1}, "", false},
                                                                {{0x02, 0, 0, 0, 0, 2}, "", false},
                                                                {{0x02, 0, 0, 0, 0, 3}, "10.1.1.3", true},
                                                                {{0x02, 0, 0, 0, 0, 4}, "10.1.1.4", true}};
    SetNetworkTestAnswers(answers);
    ULONG size = 0;
    // The first call fails on purpose and stores the bytes needed, from which the buffer for the
    // second call is sized.
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    std::vector<IP_ADAPTER_INFO> adapters(size / sizeof(IP_ADAPTER_INFO));
    ASSERT_EQ(GetAdaptersInfo(adapters.data(), &size), NO_ERROR);
    std::vector<int> order;
    // The Next links point into the vector's own storage, so it must not be resized during the
    // walk. The last address byte tells the adapters apart.
    for (const IP_ADAPTER_INFO* a = adapters.data(); a; a = a->Next)
        order.push_back(a->Address[5]);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 4}));
    EXPECT_STREQ(adapters[0].IpAddressList.IpAddress.String, "10.1.1.3");
    ResetNetworkTestAnswers();
}

}  // namespace
