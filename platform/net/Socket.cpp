// The blocking socket on a non-blocking POSIX socket and an eventfd that cancels its waits.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include "platform/Files.h"
#include "platform/Socket.h"
#include "platform/net/NetInternal.h"

namespace {
// Gives a blocking stream socket whose waits another thread can cancel. Connect, Send and Receive
// try the system call first and, when it would block, sleep in WaitFor, which polls the socket
// together with an eventfd. CancelBlockingCall sets a flag and writes to that eventfd, so a
// sleeping call ends with WSAEINTR, and later ones do too until a new Create. Failures leave a
// code in a per-thread variable, so WSAGetLastError must be called on the thread that failed, and
// a success does not reset it.
thread_local int t_socketError = 0;

// Several errno values share a code: EPIPE becomes WSAECONNRESET like a real reset, and whatever
// is not listed becomes WSAEINVAL, so that code alone does not prove a bad argument.
int ErrnoToWsa(int error)
{
    switch (error) {
    case EINTR: return WSAEINTR;
    case EINVAL: return WSAEINVAL;
    case EAGAIN: return WSAETIMEDOUT;  // a blocking call that ran out of time
    case ENOTSOCK:
    case EBADF: return WSAENOTSOCK;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

// Returns SOCKET_ERROR so that int methods can return the call itself; BOOL methods drop that
// value with a comma and return FALSE.
int Fail(int wsaError)
{
    t_socketError = wsaError;
    return SOCKET_ERROR;
}

// Takes numeric IPv4 only. inet_pton looks no names up, so a host name fails here.
bool ParseDottedAddress(LPCTSTR text, in_addr* address)
{
    if (!text)
        return false;
    const std::string ascii = WideToUtf8(text);
    return inet_pton(AF_INET, ascii.c_str(), address) == 1;
}
}  // namespace

BOOL AfxSocketInit() { return CurrentNetworkTestAnswers().socketLayer ? TRUE : FALSE; }

int WSAGetLastError() { return t_socketError; }

CSocket::~CSocket() { CSocket::Close(); }

BOOL CSocket::Create(UINT port, int type, long, LPCTSTR address)
{
    // A second Create without Close would overwrite the stored descriptors and leak them.
    if (m_hSocket.load() != INVALID_SOCKET || type != SOCK_STREAM)
        return Fail(WSAEINVAL), FALSE;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && address[0] && !ParseDottedAddress(address, &local.sin_addr))
        return Fail(WSAEINVAL), FALSE;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(ErrnoToWsa(errno)), FALSE;
    const int cancel = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancel < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // Saved before the close calls, which may change errno.
        const int error = errno;
        ::close(fd);
        if (cancel >= 0)
            ::close(cancel);
        return Fail(ErrnoToWsa(error)), FALSE;
    }
    // Records are small and go at once. The send buffer is the panel's size, not the host's
    // megabytes, so that a server that stops reading holds a sender up as it would there.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int sendBuffer = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    // The socket is stored last because the other methods take a valid m_hSocket as the sign that
    // the object is ready.
    m_cancelled = false;
    m_cancelFd = cancel;
    m_hSocket = fd;
    return TRUE;
}

// Returns false with the thread's error already set, so callers add no Fail. A negative timeoutMs
// means no limit. The deadline is fixed once, so a poll restarted after a signal gets only the
// time that is left.
bool CSocket::WaitFor(short events, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_cancelled.load()) {
            t_socketError = WSAEINTR;
            return false;
        }
        pollfd waits[2] = {{m_hSocket.load(), events, 0}, {m_cancelFd.load(), POLLIN, 0}};
        int left = -1;
        if (timeoutMs >= 0) {
            const auto now = std::chrono::steady_clock::now();
            // Rounded up: 0.4 ms left gives 1, where cutting off would give 0 and end the wait
            // early.
            left = now >= deadline ? 0
                                   : static_cast<int>(
                                         std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        }
        const int n = ::poll(waits, 2, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            t_socketError = ErrnoToWsa(errno);
            return false;
        }
        if (n == 0) {
            t_socketError = WSAETIMEDOUT;
            return false;
        }
        // Tested before the socket's own result, so a cancel wins when both are ready.
        if (waits[1].revents) {
            t_socketError = WSAEINTR;
            return false;
        }
        return true;  // ready, or an error the next call reports
    }
}

BOOL CSocket::Connect(LPCTSTR address, UINT port)
{
    const SOCKET fd = m_hSocket.load();
    if (fd == INVALID_SOCKET)
        return Fail(WSAENOTSOCK), FALSE;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    // The cast above keeps 16 bits, so port 65616 would have become 80; the range test on the full
    // value refuses it.
    if (!ParseDottedAddress(address, &peer.sin_addr) || port == 0 || port > 0xFFFF)
        return Fail(WSAEINVAL), FALSE;
    if (m_cancelled.load())
        return Fail(WSAEINTR), FALSE;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0)
        return TRUE;
    if (errno != EINPROGRESS)
        return Fail(ErrnoToWsa(errno)), FALSE;
    // Connecting shares its time limit with sending.
    if (!WaitFor(POLLOUT, m_sendTimeoutMs.load()))
        return FALSE;
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error != 0)
        return Fail(ErrnoToWsa(error)), FALSE;
    return TRUE;
}

// May take fewer bytes than count, and the caller must send the rest. MSG_NOSIGNAL makes a closed
// peer an EPIPE error instead of a signal that ends the process.
int CSocket::Send(const void* buffer, int count, int flags)
{
    const SOCKET fd = m_hSocket.load();
    if (fd == INVALID_SOCKET)
        return Fail(WSAENOTSOCK);
    if (count < 0 || (!buffer && count > 0))
        return Fail(WSAEINVAL);
    for (;;) {
        if (m_cancelled.load())
            return Fail(WSAEINTR);
        const ssize_t n = ::send(fd, buffer, static_cast<size_t>(count), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(ErrnoToWsa(errno));
        if (!WaitFor(POLLOUT, m_sendTimeoutMs.load()))
            return SOCKET_ERROR;
    }
}

// For a count above 0, a result of 0 means that the peer has closed its sending side.
int CSocket::Receive(void* buffer, int count, int flags)
{
    const SOCKET fd = m_hSocket.load();
    if (fd == INVALID_SOCKET)
        return Fail(WSAENOTSOCK);
    if (count < 0 || (!buffer && count > 0))
        return Fail(WSAEINVAL);
    for (;;) {
        if (m_cancelled.load())
            return Fail(WSAEINTR);
        const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(count), flags | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(ErrnoToWsa(errno));
        if (!WaitFor(POLLIN, -1))
            return SOCKET_ERROR;
    }
}

BOOL CSocket::ShutDown(int how)
{
    const SOCKET fd = m_hSocket.load();
    if (fd == INVALID_SOCKET)
        return Fail(WSAENOTSOCK), FALSE;
    const int mode = how == receives ? SHUT_RD : how == sends ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(fd, mode) != 0)
        return Fail(ErrnoToWsa(errno)), FALSE;
    return TRUE;
}

void CSocket::CancelBlockingCall()
{
    // Set before the write, so that a thread woken by the eventfd finds the flag already up. The
    // eventfd is not read in this class and therefore stays readable.
    m_cancelled = true;
    const int cancel = m_cancelFd.load();
    if (cancel >= 0) {
        const uint64_t one = 1;
        ssize_t ignored = ::write(cancel, &one, sizeof one);
        (void)ignored;
    }
}

void CSocket::Close()
{
    // The exchange hands each descriptor to one caller, so a repeated Close, such as the
    // destructor's, closes nothing twice.
    const SOCKET fd = m_hSocket.exchange(INVALID_SOCKET);
    if (fd != INVALID_SOCKET)
        ::close(fd);
    const int cancel = m_cancelFd.exchange(-1);
    if (cancel >= 0)
        ::close(cancel);
}

BOOL CSocket::SetSockOpt(int option, const void* value, int length, int level)
{
    const SOCKET fd = m_hSocket.load();
    if (fd == INVALID_SOCKET)
        return Fail(WSAENOTSOCK), FALSE;
    if (!value || length < 0)
        return Fail(WSAEINVAL), FALSE;
    if (level == SOL_SOCKET && option == SO_SNDTIMEO) {
        // The waits of this class keep the limit themselves; the socket itself never blocks.
        if (length < static_cast<int>(sizeof(timeval)))
            return Fail(WSAEINVAL), FALSE;
        timeval limit{};
        std::memcpy(&limit, value, sizeof limit);
        const long long ms = static_cast<long long>(limit.tv_sec) * 1000 + limit.tv_usec / 1000;
        // A total of 0 or less becomes -1, WaitFor's sign for no limit; 2 s and 500000 us give
        // 2500. The cap keeps the value within int.
        m_sendTimeoutMs = ms <= 0 ? -1 : static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms);
        return TRUE;
    }
    if (::setsockopt(fd, level, option, value, static_cast<socklen_t>(length)) != 0)
        return Fail(ErrnoToWsa(errno)), FALSE;
    return TRUE;
}
