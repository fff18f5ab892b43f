// The commissioning link against a test server of this test's own: water-pumping records taken
// before any clock are all stored and each acknowledged once when the server comes, a pump
// number of nine digits still takes the server's time, the login names the adapter that is up,
// and a server that floods the link leaves the display's memory bounded and its bench answering.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pumptest/PumpTestE2e.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

// A test server on the loopback for one display: it logs every line it receives, answers each
// login with its time and each water-pumping record with that record's "DSKSSJ", and floods the
// link with one line while asked to.
class OwnServer {
public:
    ~OwnServer() { Stop(); }

    // A port nobody listens on yet.
    static int FreePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        ::close(fd);
        return ok ? ntohs(address.sin_port) : 0;
    }
    bool Listen(int port)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address = Loopback(port);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0)
            return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The received lines that begin so.
    std::vector<std::string> LinesOf(const std::string& start)
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.rfind(start, 0) == 0)
                found.push_back(line);
        return found;
    }
    // The number of lines received up to the first login answered with the time; -1 before.
    long LinesBeforeTheTime() const { return m_linesBeforeTime.load(); }
    void Flood(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_floodLine = line;
        m_flooding = true;
    }
    void EndFlood() { m_flooding = false; }
    unsigned long long FloodedBytes() const { return m_floodedBytes.load(); }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    void Send(const std::string& record)
    {
        const std::string bytes = record + "\r\n";
        size_t sent = 0;
        while (sent < bytes.size() && !m_stop) {
            const ssize_t n = ::send(m_client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    static std::string Field(const std::string& line, size_t number)
    {
        size_t start = 0;
        for (size_t i = 0; i < number; ++i) {
            start = line.find('|', start);
            if (start == std::string::npos)
                return std::string();
            ++start;
        }
        return line.substr(start, line.find('|', start) - start);
    }
    void Answer(const std::string& line)
    {
        const std::string kind = Field(line, 0), id = Field(line, 2);
        if (kind == "1") {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_linesBeforeTime.load() < 0)
                    m_linesBeforeTime = static_cast<long>(m_lines.size());
            }
            Send("1|BC|" + id + "|SJ:2013-5-6 7:08:09");
        } else if (kind == "13") {
            const size_t at = line.find("|DSKSSJ:");
            if (at != std::string::npos)
                Send("13|BC|" + id + "|" + Field(line.substr(at + 1), 0));
        }
    }
    void Receive()
    {
        char bytes[4096];
        const ssize_t n = ::recv(m_client, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            ::close(m_client);
            m_client = -1;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') {
                m_pending += bytes[i];
                continue;
            }
            if (m_pending.empty())
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(m_pending);
            }
            Answer(m_pending);
            m_pending.clear();
        }
    }
    void FloodSome()
    {
        if (m_floodBuffer.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (m_floodBuffer.size() < 65536)
                m_floodBuffer += m_floodLine + "\r\n";
        }
        const ssize_t n = ::send(m_client, m_floodBuffer.data() + m_floodOffset, m_floodBuffer.size() - m_floodOffset,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_floodedBytes += static_cast<unsigned long long>(n);
            m_floodOffset = (m_floodOffset + static_cast<size_t>(n)) % m_floodBuffer.size();
        }
    }
    void Run()
    {
        while (!m_stop) {
            const bool flooding = m_flooding && m_client >= 0;
            pollfd polls[2] = {{m_listener, POLLIN, 0},
                               {m_client, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0}};
            if (::poll(polls, m_client >= 0 ? 2 : 1, 20) <= 0)
                continue;
            if (polls[0].revents & POLLIN) {
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd >= 0) {
                    if (m_client >= 0)
                        ::close(m_client);
                    m_client = fd;
                    m_pending.clear();
                    continue;
                }
            }
            if (m_client >= 0 && (polls[1].revents & (POLLIN | POLLHUP | POLLERR)))
                Receive();
            if (m_client >= 0 && flooding && (polls[1].revents & POLLOUT))
                FloodSome();
        }
        if (m_client >= 0)
            ::close(m_client);
        m_client = -1;
    }

    int m_listener = -1;
    int m_client = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::string m_pending;
    std::atomic<long> m_linesBeforeTime{-1};
    std::atomic<bool> m_flooding{false};
    std::string m_floodLine;
    std::string m_floodBuffer;
    size_t m_floodOffset = 0;
    std::atomic<unsigned long long> m_floodedBytes{0};
};

// What the display may grow by during a flood: its bounded queue and caches, and under the
// address sanitizer the quarantine of freed memory (256 MB) besides.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFloodGrowthKb = (300 + 512) * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kFloodGrowthKb = (300 + 512) * 1024;
#else
constexpr long kFloodGrowthKb = 300 * 1024;
#endif
#else
constexpr long kFloodGrowthKb = 300 * 1024;
#endif

// The kilobytes of a "VmRSS:" or "VmHWM:" line of a process, or -1.
long MemoryKb(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

std::string SysfsText(const fs::path& file)
{
    std::string text = testsupport::ReadTextFile(file.string());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The MAC address, as the login writes it, of this host's interface that is up with an
// Ethernet address, the lowest index first; empty when it has none.
std::string UpAdapterAddress()
{
    std::map<long, std::string> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/sys/class/net", error)) {
        const fs::path dir = entry.path();
        const long flags = std::strtol(SysfsText(dir / "flags").c_str(), nullptr, 16);
        std::string address = SysfsText(dir / "address");
        if (SysfsText(dir / "type") != "1" || !(flags & 0x1) || (flags & 0x8) || address.size() != 17 ||
            address == "00:00:00:00:00:00")
            continue;
        std::replace(address.begin(), address.end(), ':', '-');
        std::transform(address.begin(), address.end(), address.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        found[std::stol(SysfsText(dir / "ifindex"))] = address;
    }
    return found.empty() ? std::string() : found.begin()->second;
}

class OwnServerE2e : public testsupport::PumpTestE2e {
protected:
    OwnServerE2e() : PumpTestE2e("pump-ownserver") {}
    std::string ServerLines()
    {
        std::string text;
        for (const std::string& line : server.Lines())
            text += line + "\n";
        return text;
    }
    bool WaitForServer(const std::function<bool()>& condition)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return condition();
            },
            kTimeoutMs, 1);
    }

    OwnServer server;
};

// Pump number 100000000: a thirteen-character identity.
const char kLongNumber[] = "00E1F505";
const char kLongId[] = "07BC100000000";

TEST_F(OwnServerE2e, RecordsBeforeAnyTimeAreStoredUploadedAndAcknowledgedOnce)
{
    const int port = OwnServer::FreePort();
    ASSERT_GT(port, 0);
    PrepareDevice(port);  // the server is not there yet
    StartWithPumpNumber(kLongNumber);
    ASSERT_FALSE(HasFatalFailure());
    // No controller clock: three water-pumping records, two of them in one second.
    ASSERT_TRUE(peer.SendLine("1C1F1850#0103500A14280032"));
    ASSERT_TRUE(peer.SendLine("1C1F1850#0104500A14280032"));
    peer.ReadFramesFor(1100);
    ASSERT_TRUE(peer.SendLine("1C1F1850#0105500A14280032"));
    ASSERT_TRUE(WaitForSql("SELECT count(*) FROM tblPumpWaterLog;", "3")) << pump.Stderr();
    EXPECT_EQ(Sql("SELECT count(DISTINCT dwBeginDateTime) FROM tblPumpWaterLog WHERE dwBeginDateTime > 0 AND "
                  "dwBeginDateTime < 31536000;"),
              "3")
        << "each record its own second of 1970";
    EXPECT_EQ(Sql("SELECT group_concat(ucPumpState) FROM (SELECT ucPumpState FROM tblPumpWaterLog ORDER BY DSPID);"),
              "3,4,5");

    // The server comes: every record goes and is acknowledged, each once.
    ASSERT_TRUE(server.Listen(port));
    EXPECT_TRUE(WaitForSql("SELECT count(*) FROM tblPumpWaterLog WHERE ucResult=1;", "3"))
        << ServerLines() << pump.Stderr();
    // The server's time sets the clock and ends the logins, though the identity is not twelve
    // characters long.
    EXPECT_TRUE(WaitForServer([&] { return pump.Bench("time").rfind("ok 2013-05-06 07:0", 0) == 0; }))
        << pump.Bench("time") << ServerLines();
    peer.ReadFramesFor(3000);
    const std::vector<std::string> lines = server.Lines();
    const long beforeTime = server.LinesBeforeTheTime();
    ASSERT_GE(beforeTime, 1) << ServerLines();
    for (size_t i = static_cast<size_t>(beforeTime); i < lines.size(); ++i)
        EXPECT_NE(lines[i].rfind("1|BC|", 0), 0u) << "a login after the server's time: " << lines[i];

    std::vector<std::string> times;
    for (const std::string& line : server.LinesOf(std::string("13|BC|") + kLongId + "|")) {
        const size_t at = line.find("|DSKSSJ:");
        ASSERT_NE(at, std::string::npos) << line;
        times.push_back(line.substr(at + 8, 19));
    }
    ASSERT_EQ(times.size(), 3u) << ServerLines();
    for (const std::string& t : times)
        EXPECT_EQ(t.rfind("1970-01-01 ", 0), 0u) << t;
    std::sort(times.begin(), times.end());
    EXPECT_EQ(std::unique(times.begin(), times.end()), times.end()) << ServerLines();

    // The login names the adapter that is up.
    const std::vector<std::string> logins = server.LinesOf(std::string("1|BC|") + kLongId + "|MAC:");
    ASSERT_FALSE(logins.empty()) << ServerLines();
    const std::string expected = UpAdapterAddress();
    if (!expected.empty()) {
        EXPECT_EQ(logins.front().substr(logins.front().find("MAC:") + 4), expected);
    }
}

TEST_F(OwnServerE2e, AFloodingServerLeavesMemoryBoundedAndTheBenchAnswering)
{
    const int port = OwnServer::FreePort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(server.Listen(port));
    PrepareDevice(port);
    StartWithPumpNumber("39300000");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForServer([&] { return server.LinesBeforeTheTime() >= 0; })) << pump.Stderr();
    // The boom station shown: each record of its kinds is posted to it as well.
    ASSERT_EQ(pump.Bench("key F2"), "ok");
    peer.ReadFramesFor(120);
    ASSERT_EQ(pump.Bench("key none"), "ok");
    ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return pump.Bench("page") == "ok 80"; }, kTimeoutMs, 1));
    peer.ReadFramesFor(1000);
    const long before = MemoryKb(pump.pid(), "VmRSS");
    ASSERT_GT(before, 0);

    server.Flood("11|BC|07BC00012345|KDZX:1|KDYX:0");
    long highest = before;
    // About 12 s; PUMP_FLOOD_SECONDS makes a longer flood when the figures are measured by hand.
    const char* asked = std::getenv("PUMP_FLOOD_SECONDS");
    const int seconds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 12;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        peer.ReadFramesFor(400);
        EXPECT_EQ(pump.Bench("page"), "ok 80") << "the bench answers during the flood";
        highest = std::max(highest, MemoryKb(pump.pid(), "VmRSS"));
    }
    server.EndFlood();
    const long peak = MemoryKb(pump.pid(), "VmHWM");
    EXPECT_GT(server.FloodedBytes(), 10u * 1024 * 1024) << "the server flooded";
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            return pump.Stderr().find("received lines dropped") != std::string::npos;
        },
        kTimeoutMs, 1))
        << pump.Stderr().substr(0, 2000);
    // An unbounded queue grows by some hundred megabytes a second here.
    EXPECT_LT(peak - before, kFloodGrowthKb) << "before " << before << " kB, peak " << peak << " kB";
    EXPECT_TRUE(WaitForServer([&] { return pump.Bench("page") == "ok 80"; }));
    peer.ReadFramesFor(3000);
    std::printf("display memory: %ld kB before, %ld kB at most during %d s of flood (VmHWM %ld kB), %ld kB 3 s "
                "after; %llu bytes flooded\n",
                before, highest, seconds, peak, MemoryKb(pump.pid(), "VmRSS"), server.FloodedBytes());
    const std::string errors = pump.Stderr();
    const size_t last = errors.rfind("PumpTest: ");
    if (last != std::string::npos)
        std::printf("last report: %s", errors.substr(last, errors.find('\n', last) - last + 1).c_str());
}

}  // namespace
