// The bench's Unix stream socket: one command a line, one answer line each; every client is
// served on a thread of its own, so several may talk at once (at most kMaxClients; the next
// is told so and closed).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include "platform/Bench.h"
#include "platform/Kernel.h"
#include "platform/bench/BenchInternal.h"
#include "platform/kernel/HostIo.h"

namespace {
constexpr size_t kMaxCommandLength = 4096;
constexpr size_t kMaxClients = 16;
// After an accept that failed for want of descriptors or memory the connection still waits, so
// the next try waits first (doubling up to a second) instead of spinning.
constexpr int kFirstBackoffMs = 50;
constexpr int kMaxBackoffMs = 1000;

bool SendAll(int fd, const std::string& text)
{
    const HostTransfer sent = TransferWhole(text.size(), [&](size_t offset, size_t length) {
        return ::send(fd, text.data() + offset, length, MSG_NOSIGNAL);
    });
    return sent.done == text.size();
}

// Owns the listening socket, the wake pipe and the socket file from construction on. The accept
// thread alone adds and removes clients while it runs; each client's thread reads and answers its
// own socket. Both kinds of thread poll the read end of the wake pipe, which is how the destructor
// reaches them.
class BenchServer {
public:
    BenchServer(int listenFd, int wakeRead, int wakeWrite, std::string path)
        : m_listenFd(listenFd), m_wakeRead(wakeRead), m_wakeWrite(wakeWrite), m_path(std::move(path))
    {
        // Started in the body, once the members are set up, because AcceptLoop uses the
        // descriptors and the client list at once.
        m_acceptThread = std::thread([this] { AcceptLoop(); });
    }

    ~BenchServer()
    {
        // The byte is never read, so the pipe stays readable and this single write ends the accept
        // loop and every client's poll.
        char wake = 1;
        while (::write(m_wakeWrite, &wake, 1) < 0 && errno == EINTR) {
        }
        // Joined before the clients: from here on no client can be added and the list belongs to
        // this thread alone.
        m_acceptThread.join();
        // The shutdown breaks off a send that waits on a client that does not read, which the wake
        // pipe cannot reach; without it the join could hang.
        for (Client& client : m_clients) {
            ::shutdown(client.fd, SHUT_RDWR);
            client.thread.join();
            ::close(client.fd);
        }
        ::close(m_listenFd);
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        ::unlink(m_path.c_str());
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

private:
    // Serve never closes fd; whoever joins the thread does so afterwards, so the number cannot be
    // reused while the thread still works with it.
    struct Client {
        int fd;
        std::atomic<bool> done{false};
        std::thread thread;
    };

    void AcceptLoop()
    {
        int backoffMs = 0;
        bool refusing = false;
        for (;;) {
            pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
            // While backing off only the wake is watched.
            int ready = backoffMs > 0 ? ::poll(p + 1, 1, backoffMs) : ::poll(p, 2, 1000);
            if (ready < 0 && errno != EINTR)
                std::fprintf(stderr, "bench: poll: %s\n", std::strerror(errno));
            if (p[1].revents)
                return;
            // The poll timeout brings the loop here about once a second, so ended clients give
            // back their thread and descriptor even when nobody connects. It comes before the size
            // check so that their places are free again.
            JoinFinishedClients();
            // During a backoff the listening socket was not polled, so its revents say nothing and
            // accept is simply tried.
            if (backoffMs == 0 && (ready <= 0 || !(p[0].revents & POLLIN)))
                continue;
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    if (backoffMs == 0)
                        std::fprintf(stderr, "bench: accept: %s; trying again\n", std::strerror(errno));
                    // Waits 50, 100, 200, 400, 800 and then 1000 ms, as 1600 is cut to the
                    // maximum.
                    backoffMs = backoffMs == 0 ? kFirstBackoffMs : std::min(2 * backoffMs, kMaxBackoffMs);
                } else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                    std::fprintf(stderr, "bench: accept: %s\n", std::strerror(errno));
                    backoffMs = kMaxBackoffMs;
                } else {
                    backoffMs = 0;
                }
                continue;
            }
            backoffMs = 0;
            if (m_clients.size() >= kMaxClients) {
                if (!refusing)
                    std::fprintf(stderr, "bench: %zu clients are connected; further ones are refused\n", kMaxClients);
                refusing = true;
                const std::string answer = "error: too many bench clients (at most " + std::to_string(kMaxClients) + ")\n";
                (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                continue;
            }
            refusing = false;
            // A std::list keeps its elements in place when others are added or erased, so the
            // reference given to the thread holds until this very entry is erased, which happens
            // after the join.
            Client& client = m_clients.emplace_back();
            client.fd = fd;
            client.thread = std::thread([this, &client] { Serve(client); });
        }
    }

    // Only the accept thread (and the destructor after it) touches the list.
    void JoinFinishedClients()
    {
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if (!it->done.load()) {
                ++it;
                continue;
            }
            it->thread.join();
            ::close(it->fd);
            it = m_clients.erase(it);
        }
    }

    // Runs until the client closes, an error occurs or the wake pipe becomes readable. An
    // unfinished line still in pending is then dropped without an answer.
    void Serve(Client& client)
    {
        std::string pending;
        bool discarding = false;
        char buffer[1024];
        for (;;) {
            pollfd p[2] = {{client.fd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
            int ready = ::poll(p, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || p[1].revents)
                break;
            ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
            if (!ServeLines(client.fd, pending, discarding))
                break;
        }
        client.done.store(true);
    }

    // Answers every whole line in pending; false when the client can no longer be written to.
    static bool ServeLines(int fd, std::string& pending, bool& discarding)
    {
        for (;;) {
            size_t end = pending.find('\n');
            if (end == std::string::npos) {
                // Only a rest without a newline is measured. With 5000 such bytes the rest is
                // thrown away and one error is sent; discarding then stays set, so further pieces
                // of the same line bring no second error.
                if (pending.size() > kMaxCommandLength) {
                    pending.clear();
                    if (!discarding && !SendAll(fd, "error: line too long\n"))
                        return false;
                    discarding = true;
                }
                return true;
            }
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // This newline ends the line that was already answered as too long; running what is
            // left of it would take its tail for a command.
            if (discarding) {
                discarding = false;
                continue;
            }
            bool quit = false;
            std::string answer = RunBenchCommandDeferred(line, quit);
            // A failed send does not cancel a quit: the end is still asked for, and only then is
            // the client given up.
            bool sent = SendAll(fd, answer + "\n");
            // The answer is out before the end is asked for.
            if (quit)
                PlatformRequestQuit(0);
            if (!sent)
                return false;
        }
    }

    int m_listenFd;
    int m_wakeRead;
    int m_wakeWrite;
    std::string m_path;
    std::list<Client> m_clients;
    std::thread m_acceptThread;
};

std::mutex g_serverLock;
std::unique_ptr<BenchServer> g_server;

bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = "bench " + reason;
    return false;
}

// A socket left by a program that ended may be replaced; one that answers, or any other
// file, is never touched.
bool ClearStaleSocket(const std::string& path, const sockaddr_un& address, std::string* error)
{
    // lstat does not follow a symbolic link, so a link is refused as not a socket even when it
    // points to one.
    struct stat info {};
    if (::lstat(path.c_str(), &info) < 0)
        return errno == ENOENT ? true : Fail(error, path + ": " + std::strerror(errno));
    if (!S_ISSOCK(info.st_mode))
        return Fail(error, path + ": exists and is not a socket");
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answers = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0)
        ::close(probe);
    if (answers)
        return Fail(error, path + ": another program serves this socket");
    if (::unlink(path.c_str()) < 0)
        return Fail(error, path + ": " + std::strerror(errno));
    return true;
}
}  // namespace

// The lock is held throughout, so two callers cannot both clear the path and bind. The chmod
// stands between bind and listen because no connect succeeds before listen, so the mode is set
// before anyone can get in. A failure after bind also removes the socket file.
bool StartBench(const std::string& hostPath, std::string* error)
{
    std::lock_guard<std::mutex> guard(g_serverLock);
    if (g_server)
        return Fail(error, "already runs");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // On Linux sun_path has 108 bytes, so at most 107 characters fit: the last byte stays zero
    // from the initialization and ends the string, which memcpy does not do.
    if (hostPath.empty() || hostPath.size() >= sizeof address.sun_path)
        return Fail(error, "socket path must have 1 to " + std::to_string(sizeof address.sun_path - 1) + " characters");
    std::memcpy(address.sun_path, hostPath.data(), hostPath.size());
    if (!ClearStaleSocket(hostPath, address, error))
        return false;

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(error, std::string("socket: ") + std::strerror(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        int saved = errno;
        ::close(fd);
        return Fail(error, hostPath + ": " + std::strerror(saved));
    }
    // The bench presses keys and ends the program: only this user may connect.
    if (::chmod(hostPath.c_str(), 0600) < 0 || ::listen(fd, 8) < 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(hostPath.c_str());
        return Fail(error, hostPath + ": " + std::strerror(saved));
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) < 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(hostPath.c_str());
        return Fail(error, std::string("pipe: ") + std::strerror(saved));
    }
    g_server = std::make_unique<BenchServer>(fd, wake[0], wake[1], hostPath);
    return true;
}

void StopBench()
{
    // Taken out under the lock but destroyed after its release, because the destructor waits for
    // threads that may still be running a command. It must not run on one of those threads, since
    // it joins them. Without a server nothing happens.
    std::unique_ptr<BenchServer> server;
    {
        std::lock_guard<std::mutex> guard(g_serverLock);
        server = std::move(g_server);
    }
}
