// The unix: and tcp: CAN backends: a stream connection to a peer that plays the rest of the
// bus, one frame a line in each direction.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include "platform/devices/DeviceInternal.h"
#include "platform/kernel/AsciiText.h"

namespace {
constexpr size_t kMaxLineLength = 512;        // a frame line is at most about 70 characters
constexpr size_t kMaxPendingOutput = 64 * 1024;  // frames the peer has not taken yet
constexpr int kTcpConnectTimeoutMs = 5000;

class StreamCanBackend : public CanBackend {
public:
    StreamCanBackend(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    ~StreamCanBackend() override { ::close(m_fd); }
    StreamCanBackend(const StreamCanBackend&) = delete;
    StreamCanBackend& operator=(const StreamCanBackend&) = delete;

    bool Receive(CanFrameRecord& frame) override
    {
        Flush();
        for (;;) {
            while (TakeLine(m_line)) {
                std::string reason;
                if (std::optional<CanFrameRecord> parsed = ParseFrameLine(m_line, &reason)) {
                    frame = *parsed;
                    return true;
                }
                std::fprintf(stderr, "CAN %s: skipped line \"%s\": %s\n", m_name.c_str(),
                             PrintableForLog(m_line).c_str(), reason.c_str());
            }
            if (m_down || !Fill())
                return false;
        }
    }

    bool Send(const CanFrameRecord& frame) override
    {
        Flush();
        if (m_down)
            return false;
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
        return !m_down;
    }

private:
    // Takes one whole line out of the input; an overlong line is dropped up to its line feed.
    bool TakeLine(std::string& line)
    {
        for (;;) {
            size_t end = m_in.find('\n');
            if (end == std::string::npos) {
                if (m_in.size() > kMaxLineLength) {
                    if (!m_discarding)
                        std::fprintf(stderr, "CAN %s: skipped a line longer than %zu characters\n", m_name.c_str(),
                                     kMaxLineLength);
                    m_discarding = true;
                    m_in.clear();
                }
                return false;
            }
            if (m_discarding) {
                m_discarding = false;
                m_in.erase(0, end + 1);
                continue;
            }
            line.assign(m_in, 0, end);
            m_in.erase(0, end + 1);
            return true;
        }
    }

    // Reads what the peer sent without waiting; false when nothing came.
    bool Fill()
    {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_in.append(buffer, static_cast<size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            if (n == 0 && !m_in.empty() && !m_discarding)
                std::fprintf(stderr, "CAN %s: skipped an unfinished last line \"%s\"\n", m_name.c_str(),
                             PrintableForLog(m_in).c_str());
            MarkDown(n == 0 ? "the peer closed the connection" : std::strerror(errno));
            return false;
        }
    }

    void Flush()
    {
        while (!m_down && !m_out.empty()) {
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

    void MarkDown(const std::string& reason)
    {
        if (m_down)
            return;
        m_down = true;
        m_in.clear();
        m_out.clear();
        std::fprintf(stderr, "CAN %s: link down: %s\n", m_name.c_str(), reason.c_str());
    }

    int m_fd;
    std::string m_name;
    std::string m_in;
    std::string m_line;  // the line being parsed, kept to reuse its buffer
    std::string m_out;
    bool m_down = false;
    bool m_discarding = false;
    bool m_reportedFull = false;
};

bool SetError(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}
}  // namespace

std::unique_ptr<CanBackend> OpenUnixCanBackend(const std::string& argument, std::string* error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (argument.empty() || argument.size() >= sizeof address.sun_path) {
        SetError(error, "a socket path of 1 to " + std::to_string(sizeof address.sun_path - 1) + " characters is needed");
        return nullptr;
    }
    std::memcpy(address.sun_path, argument.data(), argument.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, std::string("socket: ") + std::strerror(errno));
        return nullptr;
    }
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        SetError(error, std::string("connect: ") + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::make_unique<StreamCanBackend>(fd, "unix:" + PrintableForLog(argument));
}

namespace {
// "HOST:PORT" or "[V6ADDRESS]:PORT".
bool SplitHostPort(const std::string& argument, std::string& host, std::string& port)
{
    size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == argument.size())
        return false;
    host = argument.substr(0, colon);
    port = argument.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return !host.empty() && IsPortNumber(port);
}

int ConnectWithTimeout(const addrinfo* ai, std::string& reason)
{
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
        reason = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) < 0) {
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
        if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) < 0 || soError != 0) {
            reason = std::strerror(ready < 0 ? errno : soError);
            ::close(fd);
            return -1;
        }
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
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
    std::string reason = "no address";
    int fd = -1;
    for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next)
        fd = ConnectWithTimeout(ai, reason);
    ::freeaddrinfo(found);
    if (fd < 0) {
        SetError(error, "connect: " + reason);
        return nullptr;
    }
    return std::make_unique<StreamCanBackend>(fd, "tcp:" + PrintableForLog(argument));
}
