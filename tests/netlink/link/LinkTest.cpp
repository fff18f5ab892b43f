// The link as its window sees it: states in order and on time, data whole and in order, and
// no thread of the caller held up by the library's reports.
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include "platform/Files.h"
#include "tests/netlink/LinkTestSupport.h"
#include "tests/support/E2e.h"

using namespace linktest;

namespace {
// Gives each test a temporary device root, a recording window and a link. Members are destroyed in
// reverse order, so the link goes before the window it reports to and the directory goes last.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDeviceRoot(m_dir.path());
        // A route has to be in place before any test connects, since the link reports
        // LINK_NO_ROUTE without one. If the window cannot be created, the assertion below keeps
        // the test body from running.
        SetRoute(MIB_IPROUTE_TYPE_DIRECT);
        ASSERT_TRUE(m_window.CreateHidden());
    }
    void TearDown() override
    {
        // Parked: no window, no server; the next test points it anew.
        m_link.ConnectServer(nullptr, L"", 0);
        m_window.DestroyWindow();
        ResetNetworkTestAnswers();
    }
    void SetRoute(DWORD type)
    {
        // A fresh set of answers replaces the earlier one, so only the route type differs from the
        // defaults. The tests pass 0 for no route.
        NetworkTestAnswers answers;
        answers.routeType = type;
        SetNetworkTestAnswers(answers);
    }
    void Connect(WORD port)
    {
        // Restart comes first, so that no report of the new connect is wiped and event times count
        // from the connect.
        m_window.Restart();
        m_link.ConnectServer(&m_window, L"127.0.0.1", port);
    }
    // Waits until the window has seen that state once more than before.
    bool WaitForState(WPARAM state, int timeoutMs)
    {
        // Counts how often the state was recorded. With CONNECTED, NO_ROUTE recorded, waiting for
        // CONNECTED starts from 1 and ends when the count reaches 2.
        const auto count = [&] {
            const auto states = m_window.States();
            return std::count(states.begin(), states.end(), state);
        };
        // Taken before pumping, so a report that is still queued when the wait begins counts as
        // new.
        const auto before = count();
        return m_window.PumpUntil([&] { return count() > before; }, timeoutMs);
    }

    testsupport::TempDir m_dir{"link"};
    CLinkRecorderWnd m_window;
    CConnectServer m_link;
};

// One row of the table: how the server behaves, which states must come first, and how long all of
// them together may take.
struct SequenceCase {
    const char* name;
    enum { Accepting, Refusing, Hanging, ClosingFirst, NoRoute } server;
    std::vector<WPARAM> states;  // the first states the window sees
    int withinMs;
};

// The time limits follow from the watcher's rounds. Refused connects fail at once, so two
// LINK_DOWN need about one round; a hanging connect must first be given up, so its two need
// longer.
const SequenceCase kSequences[] = {
    {"accepts", SequenceCase::Accepting, {LINK_CONNECTED}, 1500},
    {"refuses", SequenceCase::Refusing, {LINK_DOWN, LINK_DOWN}, 4500},
    {"never answers", SequenceCase::Hanging, {LINK_DOWN, LINK_DOWN}, 7500},
    {"accepts then closes", SequenceCase::ClosingFirst, {LINK_CONNECTED, LINK_DOWN, LINK_CONNECTED}, 2500},
    {"no route", SequenceCase::NoRoute, {LINK_NO_ROUTE}, 1500},
};
}  // namespace

TEST_F(LinkFixture, StateSequences)
{
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.name);
        SetRoute(c.server == SequenceCase::NoRoute ? 0 : MIB_IPROUTE_TYPE_DIRECT);
        std::unique_ptr<TestServer> server;
        // Used as it is only by the refusing case; the others replace it with the port of a live
        // server.
        WORD port = RefusingPort();
        if (c.server != SequenceCase::Refusing) {
            server = std::make_unique<TestServer>(c.server == SequenceCase::ClosingFirst ? TestServer::Mode::CloseFirst
                                                  : c.server == SequenceCase::Hanging    ? TestServer::Mode::Hang
                                                                                         : TestServer::Mode::Accept);
            port = server->port();
        }
        // Taken before connecting, so that any address change during the case shows as a different
        // count and the timing check is skipped.
        const unsigned notices = AddressChangeCount();
        Connect(port);
        ASSERT_TRUE(m_window.PumpUntilStates(c.states.size(), c.withinMs)) << "states seen: " << m_window.States().size();
        std::vector<WPARAM> seen = m_window.States();
        // Cuts off states that came after the expected ones. The assertion above ensures there are
        // enough, so this never pads the list.
        seen.resize(c.states.size());
        EXPECT_EQ(seen, c.states);
        // A change of the host's addresses or links wakes the watcher early, as it should.
        if ((c.server == SequenceCase::Refusing || c.server == SequenceCase::Hanging) &&
            AddressChangeCount() == notices) {
            // One attempt at once, the next one watcher round later; a connect that never
            // completes is given up within the round.
            const int gap = m_window.m_events[1].atMs - m_window.m_events[0].atMs;
            std::string seen;
            for (const auto& e : m_window.m_events)
                seen += std::to_string(e.state) + "@" + std::to_string(e.atMs) + " ";
            // The bounds bracket a round of about 3 s: reports at 5 ms and 3005 ms give a gap of
            // 3000 and pass, while an immediate retry or a skipped round fails.
            EXPECT_GT(gap, 2500) << seen << "notices " << AddressChangeCount() - notices;
            EXPECT_LT(gap, 3600);
        }
        if (c.server == SequenceCase::NoRoute) {
            // Pumps for a fixed 300 ms, leaving time for an unwanted connect. The server does
            // accept here, so a count of 0 shows that no connection was made, not that one was
            // turned away.
            m_window.PumpUntil([] { return false; }, 300);
            EXPECT_EQ(server->Accepted(), 0);
            EXPECT_FALSE(CConnectServer::IsCablePlugin());
        }
        if (c.server == SequenceCase::Accepting) {
            EXPECT_TRUE(CConnectServer::IsConnectedServer());
        }
        if (c.server == SequenceCase::ClosingFirst) {
            // The second connection is up once the server's thread took it.
            EXPECT_TRUE(testsupport::WaitUntil([&] { return server->Accepted() == 2; }, 1000));
        }
        // Parks the link before the server is destroyed at the end of this pass; otherwise the
        // closing sockets could be reported as a lost connection in the next case.
        m_link.ConnectServer(nullptr, L"", 0);
    }
}

// Only the faked route changes here; the TCP connection is left alone throughout. The link has to
// report the loss and the return of the route without opening a second connection.
TEST_F(LinkFixture, RouteLostAndBackUnderAConnectionReportsConnectedAgain)
{
    TestServer server(TestServer::Mode::Accept);
    Connect(server.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    SetRoute(0);
    m_link.SetServerAddr(L"127.0.0.1", server.port());  // the same target: only wakes the watcher
    ASSERT_TRUE(WaitForState(LINK_NO_ROUTE, 1500));
    EXPECT_FALSE(CConnectServer::IsConnectedServer());
    // An indirect route, one through a gateway, has to count as a route just as the direct one
    // did.
    SetRoute(MIB_IPROUTE_TYPE_INDIRECT);
    m_link.SetServerAddr(L"127.0.0.1", server.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    // Compares the whole list, so an extra LINK_DOWN between the states would fail the test.
    EXPECT_EQ(m_window.States(), (std::vector<WPARAM>{LINK_CONNECTED, LINK_NO_ROUTE, LINK_CONNECTED}));
    EXPECT_EQ(server.Accepted(), 1) << "the connection stayed up";
    EXPECT_TRUE(CConnectServer::IsConnectedServer());
}

// A pump-test sender holds its send lock while it calls Send on a dead link; the window's thread
// waits for that lock. The report of the failed send must not need the window's thread.
TEST_F(LinkFixture, SendOnADeadLinkUnderACallersLockLeavesTheWindowThreadFree)
{
    m_window.Restart();
    m_link.ConnectServer(&m_window, L"", 0);  // a window, no server: no socket ever
    std::mutex sendLock;
    std::atomic<bool> held{false};
    // Starts at 1, a value the check below rejects, so -1 can only have come from Send.
    std::atomic<int> result{1};
    std::thread sender([&] {
        std::lock_guard<std::mutex> guard(sendLock);
        // Set once the lock is taken. The window's thread spins on it and so cannot get the lock
        // first; the 50 ms pause then gives it time to block on the lock before Send runs.
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        result = m_link.Send("heartbeat", 9);
    });
    while (!held)
        std::this_thread::yield();
    const auto start = Clock::now();
    {
        // If Send waited for the window's thread to handle its report, each thread would now wait
        // for the other and the test would never get past this line.
        std::lock_guard<std::mutex> guard(sendLock);  // the window's thread waits here
    }
    sender.join();
    EXPECT_LT(Ms(start), 1000);
    EXPECT_EQ(result.load(), -1);
    // The report is picked up only now that the window's thread pumps again. LINK_DOWN may stand
    // anywhere in the list.
    EXPECT_TRUE(m_window.PumpUntil(
        [&] {
            const auto s = m_window.States();
            return std::find(s.begin(), s.end(), LINK_DOWN) != s.end();
        },
        1000));
}

TEST_F(LinkFixture, RepointingWhileAConnectHangsConnectsToTheNewServerAtOnce)
{
    TestServer hanging(TestServer::Mode::Hang);
    TestServer answering(TestServer::Mode::Accept);
    Connect(hanging.port());
    // Pumps for 300 ms to show that the connect is neither refused nor completed, so the
    // repointing below really meets a pending one.
    m_window.PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(m_window.States().empty()) << "the first connect is still waiting";
    // Connect also restarts the recorder, so the limit of 1000 ms below counts from the repointing
    // and not from the first connect.
    Connect(answering.port());
    ASSERT_TRUE(m_window.PumpUntilStates(1, 1500));
    EXPECT_EQ(m_window.States().front(), LINK_CONNECTED);
    EXPECT_LT(m_window.m_events.front().atMs, 1000);
    // The kernel completes the handshake before the server's thread accepts, so LINK_CONNECTED can
    // be seen first and the count needs a wait of its own.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return answering.Accepted() == 1; }, 1000));
    wchar_t address[16];
    WORD port = 0;
    m_link.GetServerAddr(address, port);
    EXPECT_EQ(port, answering.port());
}

TEST_F(LinkFixture, AResetDuringAOneMegabyteSendFailsTheSendAndReportsDown)
{
    // The peer reads nothing and has a small receive buffer, so the payload of 1048576 bytes
    // cannot drain and Send blocks partway.
    TestServer server(TestServer::Mode::NoRead, 4096);
    Connect(server.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    const std::string payload(1 << 20, 'r');
    std::atomic<int> result{1};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        result = m_link.Send(payload.data(), static_cast<int>(payload.size()));
        // Set after the result, so done still being false means that Send has not returned.
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "the send waits for a reader that does not read";
    // The server keeps its listening socket and goes on accepting, which makes the reconnect
    // checked below possible.
    server.ResetConnections();
    sender.join();
    EXPECT_LE(result.load(), 0);
    // Down, and since the server still listens, connected again at once.
    EXPECT_TRUE(m_window.PumpUntil(
        [&] {
            const auto s = m_window.States();
            // Skips the first state, the LINK_CONNECTED already waited for. The search for the
            // next LINK_CONNECTED starts at the LINK_DOWN, so CONNECTED, DOWN, CONNECTED passes
            // and CONNECTED, DOWN does not.
            const auto down = std::find(s.begin() + 1, s.end(), LINK_DOWN);
            return down != s.end() && std::find(down, s.end(), LINK_CONNECTED) != s.end();
        },
        2000))
        << ::testing::PrintToString(m_window.States());
}

TEST_F(LinkFixture, ASendToAServerThatStopsReadingGivesUpAfterFiveSeconds)
{
    TestServer server(TestServer::Mode::NoRead, 4096);
    Connect(server.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    const std::string payload(1 << 20, 's');
    const auto start = Clock::now();
    // Runs on the window's own thread, so nothing is pumped during the wait. The LINK_DOWN report
    // is picked up by the WaitForState at the end.
    EXPECT_LE(m_link.Send(payload.data(), static_cast<int>(payload.size())), 0);
    const int took = Ms(start);
    // The lower limit leaves 100 ms of tolerance below the 5 s time-out; the upper one allows for
    // a slow machine.
    EXPECT_GE(took, 4900);
    EXPECT_LT(took, 6500);
    EXPECT_TRUE(WaitForState(LINK_DOWN, 1500));
}

// The watcher replaces the socket a sender is blocked in: the sender's own reference keeps it
// alive, the shut-down ends its send at once, and the link moves on.
TEST_F(LinkFixture, RepointingUnderABlockedSendEndsTheSendAndKeepsTheSocketAlive)
{
    TestServer stalled(TestServer::Mode::NoRead, 4096);
    TestServer next(TestServer::Mode::Accept);
    Connect(stalled.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    const std::string payload(1 << 20, 'p');
    std::atomic<int> result{1};
    std::thread sender([&] { result = m_link.Send(payload.data(), static_cast<int>(payload.size())); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    // Repoints while the sender is still blocked on the old socket. The recorder is cleared too,
    // so the LINK_CONNECTED awaited further down belongs to the new server.
    Connect(next.port());
    sender.join();
    EXPECT_LT(Ms(start), 2000) << "not the 5 s of the send time-out";
    EXPECT_LE(result.load(), 0);
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    const std::string line = "after\r\n";
    EXPECT_EQ(m_link.Send(line.data(), static_cast<int>(line.size())), static_cast<int>(line.size()));
    // Equality, not mere presence: a byte of the old payload reaching the new server would fail
    // the test.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return next.Received() == line; }, 2000));
}

TEST_F(LinkFixture, ASlowReaderGetsEveryByteInOrder)
{
    TestServer server(TestServer::Mode::Accept, 4096);
    // Set before connecting, so the first bytes are paced too. At 8192 bytes a pass the megabyte
    // takes at least 128 passes, each followed by a pause of 1 ms, and Send has to carry on
    // through a full buffer.
    server.SetReadPace(8192, 1);
    Connect(server.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    std::string payload(1 << 20, '\0');
    // Letters advance by 7 and shift by one more every 4093 bytes: index 1 gives H, index 4 gives
    // C, and index 4093 gives A. The shift breaks the 26-byte repetition, so that lost or swapped
    // blocks show up.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('A' + (i * 7 + i / 4093) % 26);
    EXPECT_EQ(m_link.Send(payload.data(), static_cast<int>(payload.size())), static_cast<int>(payload.size()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.ReceivedCount() >= payload.size(); }, 10000));
    // A plain comparison, so a failure does not print two strings of a megabyte.
    EXPECT_TRUE(server.Received() == payload);
}

TEST_F(LinkFixture, ReceivedBlocksReachTheWindowWithTwoZeroBytesAfter)
{
    TestServer server(TestServer::Mode::Accept);
    Connect(server.port());
    ASSERT_TRUE(WaitForState(LINK_CONNECTED, 1500));
    const std::string line = "DSKSSJ|BC|01BC00000001|SJ:2024-05-07 10:11:12\r\n";
    // LINK_CONNECTED can arrive before the server's thread has accepted; SendToClient waits for
    // that itself.
    ASSERT_TRUE(server.SendToClient(line));
    // TCP may deliver the line in several blocks, so the wait is for the joined length. Each block
    // is then checked for its own two zero bytes.
    ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.Data().size() >= line.size(); }, 2000))
        << ::testing::PrintToString(m_window.States()) << " accepted " << server.Accepted();
    EXPECT_EQ(m_window.Data(), line);
    for (const auto& e : m_window.m_events) {
        if (e.message == WM_LINK_DATA) {
            EXPECT_TRUE(e.twoZerosAfter);
        }
    }
    EXPECT_EQ(m_link.Send(line.data(), static_cast<int>(line.size())), static_cast<int>(line.size()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.ReceivedCount() >= line.size(); }, 2000));
    EXPECT_EQ(server.Received(), line);
}

TEST_F(LinkFixture, AnAddressOfMoreThanFifteenCharactersIsCut)
{
    m_link.ConnectServer(&m_window, L"192.168.100.2001234", 8888);
    // Larger than the 16 characters the link may write and filled with Z, so that a write past
    // them can be seen.
    wchar_t address[20];
    std::fill(std::begin(address), std::end(address), L'Z');
    WORD port = 0;
    m_link.GetServerAddr(address, port);
    // The first 15 characters of the 19 remain, ending at 200. The terminator takes index 15,
    // which leaves the Z at index 16 untouched.
    EXPECT_EQ(std::wstring(address), L"192.168.100.200");
    EXPECT_EQ(address[16], L'Z') << "at most 16 characters are copied";
    EXPECT_EQ(port, 8888);
}

TEST(LinkQueries, NetworkDeviceCountLeavesTheLoopbackOut)
{
    const struct {
        DWORD interfaces;
        unsigned long devices;
    } cases[] = {{3, 2}, {2, 1}, {1, 0}, {0, 0}};
    // One interface, the loopback, is taken off: 3 gives 2 and 1 gives 0. With 0 interfaces the
    // result has to stay 0, since an unsigned count would wrap round.
    for (const auto& c : cases) {
        NetworkTestAnswers answers;
        answers.interfaceCount = c.interfaces;
        SetNetworkTestAnswers(answers);
        EXPECT_EQ(CConnectServer::GetNumberOfNetDevice(), c.devices) << c.interfaces;
    }
    ResetNetworkTestAnswers();
}

TEST(LinkQueries, MacAddressIsAskedOnceAndKept)
{
    NetworkTestAnswers answers;
    // An empty adapter list has to give a null pointer, and that failure must not be kept: the
    // calls further down expect an address.
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{};
    SetNetworkTestAnswers(answers);
    EXPECT_EQ(CConnectServer::GetMacAddress(), nullptr) << "no adapter information";
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{{{0x02, 0xFC, 0x0a, 0x1B, 0x00, 0xff}, "10.0.0.5"},
                                                                {{1, 2, 3, 4, 5, 6}, ""}};
    SetNetworkTestAnswers(answers);
    // Two first callers at once.
    wchar_t* first = nullptr;
    wchar_t* second = nullptr;
    std::thread other([&] { second = CConnectServer::GetMacAddress(); });
    first = CConnectServer::GetMacAddress();
    other.join();
    ASSERT_NE(first, nullptr);
    // Both callers get the same pointer, since the text lives in the shared m_tszMAC. Its bytes
    // are written as two upper-case hex digits each, so 0x0a becomes 0A.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::wstring(first), L"02-FC-0A-1B-00-FF");
    // Counted after both first callers are done, so that any further query must come from the call
    // below.
    const unsigned queries = AdapterInfoQueryCount();
    EXPECT_EQ(CConnectServer::GetMacAddress(), first);
    EXPECT_EQ(AdapterInfoQueryCount(), queries) << "the platform is not asked again";
    EXPECT_EQ(first, CConnectServer::m_tszMAC);
    ResetNetworkTestAnswers();
}

TEST(LinkQueries, MacAddressIsTheOneOfTheAdapterThatIsUp)
{
    // An empty first character marks the address as not yet known. Without this, an address kept
    // from an earlier test would be returned and the adapters below never looked at.
    CConnectServer::m_tszMAC[0] = L'\0';
    NetworkTestAnswers answers;
    // A down virtual interface (as ifb0) comes first by index.
    answers.adapters = std::vector<NetworkTestAnswers::Adapter>{{{0x9A, 0x11, 0, 0, 0, 0x01}, "", false},
                                                                {{0x00, 0x1B, 0x21, 0x3C, 0x4D, 0x5E}, "", true}};
    SetNetworkTestAnswers(answers);
    const wchar_t* mac = CConnectServer::GetMacAddress();
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(std::wstring(mac), L"00-1B-21-3C-4D-5E");
    // Empties the kept address again, so that the faked one does not reach tests that run later in
    // this process.
    CConnectServer::m_tszMAC[0] = L'\0';
    ResetNetworkTestAnswers();
}
