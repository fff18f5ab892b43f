// The unix: and tcp: CAN backends: a stream connection to a peer that plays the rest of the
// bus, one frame a line in each direction.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include "platform/devices/DeviceInternal.h"
#include "platform/devices/FrameLineReader.h"
#include "platform/kernel/AsciiText.h"

namespace {
constexpr size_t kMaxPendingOutput = 64 * 1024;  // frames the peer has not taken yet
constexpr int kTcpConnectTimeoutMs = 5000;       // the first connection, at start
constexpr uint64_t kReconnectIntervalMs = 1000;  // between attempts while the link is down
constexpr uint64_t kReconnectTimeoutMs = 3000;   // an attempt without an answer is given up

// The steady clock does not jump when the system time is set, so the reconnect intervals hold.
uint64_t NowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// One address of the peer, kept so that the backend can connect to it again.
struct PeerAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
    int protocol = 0;
};

// Without TCP_NODELAY a short frame line could be held back until the peer acknowledges the line
// before it. Unix sockets have no such option and are left alone.
void TuneConnection(int fd, int family)
{
    if (family == AF_INET || family == AF_INET6) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
}

// Holds the link in one of three states: up (m_fd open, m_connecting false), connecting (m_fd
// open, m_connecting true) and down (m_fd is -1). There is no thread or timer here: the state
// moves on only inside Receive and Send, which both begin with LinkIsUp, so a lost link comes back
// only while one of them is being called.
class StreamCanBackend : public CanBackend {
public:
    // Takes ownership of fd, which must already be connected. The reader is given m_name and not
    // name, which has been moved from by then; this needs m_name to stay declared before m_reader.
    StreamCanBackend(int fd, std::string name, std::vector<PeerAddress> peer)
        : m_fd(fd), m_name(std::move(name)), m_peer(std::move(peer)), m_reader(m_name) {}
    ~StreamCanBackend() override { CloseSocket(); }
    StreamCanBackend(const StreamCanBackend&) = delete;
    StreamCanBackend& operator=(const StreamCanBackend&) = delete;

    bool Receive(CanFrameRecord& frame) override
    {
        if (!LinkIsUp())
            return false;
        // Lines left over from Send go out here too, so they do not wait for the next frame to be
        // sent.
        Flush();
        // Lines already buffered are used up before the socket is read again. The loop condition
        // also covers a link that Flush has just found broken.
        while (m_fd >= 0) {
            if (m_reader.Next(frame))
                return true;
            if (!Fill())
                return false;
        }
        return false;
    }

    // True means that the line was queued on a live link, not that the peer has read it.
    bool Send(const CanFrameRecord& frame) override
    {
        if (!LinkIsUp())
            return false;
        Flush();
        if (m_fd < 0)
            return false;
        // The old length lets an oversized queue be cut back to whole lines. With 65530 bytes
        // pending, a line of 20 would pass the limit of 65536, so the queue returns to 65530 and
        // only the new frame is lost.
        const size_t pending = m_out.size();
        AppendFrameLine(frame, m_out);
        m_out += '\n';
        if (m_out.size() > kMaxPendingOutput) {
            m_out.resize(pending);
            if (!m_reportedFull) {
                std::fprintf(stderr, "CAN %s: the peer takes no frames; frames are dropped\n", m_name.c_str());
                m_reportedFull = true;
            }
            return false;
        }
        m_reportedFull = false;
        Flush();
        // This Flush may have lost the link, and then the queue with this frame in it was cleared.
        return m_fd >= 0;
    }

private:
    // Reads what the peer sent without waiting; false when nothing came.
    bool Fill()
    {
        for (;;) {
            // The space must not be empty: a recv of zero bytes returns 0, which below means that
            // the peer has closed.
            const std::span<char> space = m_reader.WriteSpace();
            ssize_t n = ::recv(m_fd, space.data(), space.size(), MSG_DONTWAIT);
            if (n > 0) {
                m_reader.Commit(static_cast<size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            MarkDown(n == 0 ? "the peer closed the connection" : std::strerror(errno));
            return false;
        }
    }

    // Sends as much as the socket takes now and leaves the rest in m_out for the next call. On a
    // hard error MarkDown closes the socket, which ends the loop.
    void Flush()
    {
        while (m_fd >= 0 && !m_out.empty()) {
            ssize_t n = ::send(m_fd, m_out.data(), m_out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                m_out.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            MarkDown(n < 0 ? std::strerror(errno) : "the connection takes no data");
        }
    }

    // The connection is gone: the peer may come back (a restarted bridge or simulator), so the
    // backend connects again about once a second. The loss and the return are logged once each.
    void MarkDown(const std::string& reason)
    {
        if (m_fd < 0)
            return;
        CloseSocket();
        m_reader.EndOfStream();
        // Part of a line may already have gone out. Its rest must not open the next connection, so
        // the whole queue is dropped.
        m_out.clear();
        m_reportedFull = false;
        m_downSinceMs = NowMs();
        m_nextAttemptMs = m_downSinceMs + kReconnectIntervalMs;
        std::fprintf(stderr, "CAN %s: link down: %s; connecting again every second\n", m_name.c_str(),
                     reason.c_str());
    }

    // True while connected; while down, makes or follows the next connection attempt.
    bool LinkIsUp()
    {
        // An open descriptor alone is not enough, because m_fd also holds the socket of an attempt
        // that is still waiting.
        if (m_fd >= 0 && !m_connecting)
            return true;
        const uint64_t now = NowMs();
        if (m_connecting) {
            FollowAttempt(now);
        } else if (now >= m_nextAttemptMs && !m_peer.empty()) {
            StartAttempt(now);
        }
        // Checked afresh, since either call above may have brought the link up at once.
        return m_fd >= 0 && !m_connecting;
    }

    void StartAttempt(uint64_t now)
    {
        // Goes round the list: with three addresses the attempts use 0, 1, 2 and then 0 again.
        // LinkIsUp has made sure that the list is not empty, which the remainder needs.
        const PeerAddress& peer = m_peer[m_nextAddress++ % m_peer.size()];
        // Set before anything can fail, because GiveUpAttempt works out the next attempt from it.
        m_attemptStartMs = now;
        m_attemptFamily = peer.family;
        m_fd = ::socket(peer.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, peer.protocol);
        if (m_fd < 0) {
            GiveUpAttempt();
            return;
        }
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) == 0) {
            LinkUp(now);
        } else if (errno == EINPROGRESS || errno == EINTR) {
            // After EINTR the connection is still being made in the background, just as after
            // EINPROGRESS, so both are followed by polling.
            m_connecting = true;
        } else {
            GiveUpAttempt();  // nobody listens yet, or a full backlog (EAGAIN on unix sockets)
        }
    }

    void FollowAttempt(uint64_t now)
    {
        pollfd p{m_fd, POLLOUT, 0};
        // A timeout of 0 keeps the caller from waiting. The socket turns ready when the attempt
        // has ended either way, and SO_ERROR then tells success from failure.
        const int ready = ::poll(&p, 1, 0);
        if (ready == 0) {
            if (now - m_attemptStartMs >= kReconnectTimeoutMs)
                GiveUpAttempt();
            return;
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        if (ready < 0 || ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &length) < 0 || soError != 0) {
            GiveUpAttempt();
            return;
        }
        LinkUp(now);
    }

    void GiveUpAttempt()
    {
        CloseSocket();
        // Counted from the start of the attempt, not its end. One refused at 10000 ms is followed
        // by the next at 11000; one given up at 13000 is already past that time, so the next call
        // of LinkIsUp tries again.
        m_nextAttemptMs = m_attemptStartMs + kReconnectIntervalMs;
    }

    void LinkUp(uint64_t now)
    {
        m_connecting = false;
        TuneConnection(m_fd, m_attemptFamily);
        // What the reader still holds belongs to the old connection and must not be joined to the
        // first bytes of the new one.
        m_reader.Clear();
        // Adding 500 rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2.
        std::fprintf(stderr, "CAN %s: link up again after %llu s\n", m_name.c_str(),
                     static_cast<unsigned long long>((now - m_downSinceMs + 500) / 1000));
    }

    void CloseSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting both fields makes a second call harmless, as when the destructor runs while
        // the link is down.
        m_fd = -1;
        m_connecting = false;
    }

    int m_fd;
    std::string m_name;
    std::vector<PeerAddress> m_peer;  // tried in turn, one an attempt
    FrameLineReader m_reader;
    std::string m_out;
    bool m_reportedFull = false;
    bool m_connecting = false;  // an attempt waits for its answer
    int m_attemptFamily = AF_UNSPEC;
    size_t m_nextAddress = 0;
    uint64_t m_downSinceMs = 0;
    uint64_t m_nextAttemptMs = 0;
    uint64_t m_attemptStartMs = 0;
};

bool SetError(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The first connection: waits up to kTcpConnectTimeoutMs for the peer's answer.
int ConnectWithTimeout(const PeerAddress& peer, std::string& reason)
{
    // Opened non-blocking so that the wait can be limited by poll; the descriptor stays
    // non-blocking for the backend. The caller owns what is returned, and on -1 finds the cause in
    // reason.
    int fd = ::socket(peer.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, peer.protocol);
    if (fd < 0) {
        reason = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) < 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            reason = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do
            ready = ::poll(&p, 1, kTcpConnectTimeoutMs);
        while (ready < 0 && errno == EINTR);
        int soError = 0;
        socklen_t length = sizeof soError;
        if (ready == 0) {
            reason = "no answer within " + std::to_string(kTcpConnectTimeoutMs / 1000) + " s";
            ::close(fd);
            return -1;
        }
        // A ready socket may also be a refused one, so the result is read from SO_ERROR.
        if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) < 0 || soError != 0) {
            reason = std::strerror(ready < 0 ? errno : soError);
            ::close(fd);
            return -1;
        }
    }
    TuneConnection(fd, peer.family);
    return fd;
}
}  // namespace

std::unique_ptr<CanBackend> OpenUnixCanBackend(const std::string& argument, std::string* error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero, which address already holds because it
    // starts zeroed.
    if (argument.empty() || argument.size() >= sizeof address.sun_path) {
        SetError(error, "a socket path of 1 to " + std::to_string(sizeof address.sun_path - 1) + " characters is needed");
        return nullptr;
    }
    std::memcpy(address.sun_path, argument.data(), argument.size());
    PeerAddress peer;
    std::memcpy(&peer.address, &address, sizeof address);
    peer.length = sizeof address;
    peer.family = AF_UNIX;
    std::string reason;
    // The peer must be listening by now: a failure here returns null, and connecting again begins
    // only once a backend exists.
    const int fd = ConnectWithTimeout(peer, reason);
    if (fd < 0) {
        SetError(error, "connect: " + reason);
        return nullptr;
    }
    return std::make_unique<StreamCanBackend>(fd, "unix:" + PrintableForLog(argument), std::vector<PeerAddress>{peer});
}

namespace {
// "HOST:PORT" or "[V6ADDRESS]:PORT".
bool SplitHostPort(const std::string& argument, std::string& host, std::string& port)
{
    // The last colon is the one before the port, since an IPv6 address has colons of its own.
    // "[::1]:5000" splits into "[::1]" and "5000", and the brackets are then removed.
    size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == argument.size())
        return false;
    host = argument.substr(0, colon);
    port = argument.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return !host.empty() && IsPortNumber(port);
}

}  // namespace

std::unique_ptr<CanBackend> OpenTcpCanBackend(const std::string& argument, std::string* error)
{
    std::string host;
    std::string port;
    if (!SplitHostPort(argument, host, port)) {
        SetError(error, "HOST:PORT with a port of 1 to 65535 is needed");
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        SetError(error, PrintableForLog(host) + ": " + ::gai_strerror(rc));
        return nullptr;
    }
    // The addresses found at start are the ones connected to again after a loss, so that the
    // CAN thread never waits for a name lookup.
    std::vector<PeerAddress> peers;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
        if (ai->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        PeerAddress peer;
        std::memcpy(&peer.address, ai->ai_addr, ai->ai_addrlen);
        peer.length = ai->ai_addrlen;
        peer.family = ai->ai_family;
        peer.protocol = ai->ai_protocol;
        peers.push_back(peer);
    }
    ::freeaddrinfo(found);
    // Stands only if the list is empty; otherwise the last failed address has put its own reason
    // here.
    std::string reason = "no address";
    int fd = -1;
    // The addresses are tried one after another, so three that never answer take about 15 s.
    for (const PeerAddress& peer : peers) {
        fd = ConnectWithTimeout(peer, reason);
        if (fd >= 0)
            break;
    }
    if (fd < 0) {
        SetError(error, "connect: " + reason);
        return nullptr;
    }
    // The whole list is handed over, not just the address that answered, so a later attempt may
    // reach the peer by another one.
    return std::make_unique<StreamCanBackend>(fd, "tcp:" + PrintableForLog(argument), std::move(peers));
}
