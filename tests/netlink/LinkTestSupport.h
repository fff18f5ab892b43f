/*
 * Gives the link tests a real peer and an observer. TestServer listens on a loopback port picked
 * by the kernel and, outside Hang mode, runs one thread that polls, accepts and reads. That thread
 * shares the connections and received bytes with the test under one mutex, and the counter, pace
 * and stop flag as atomics. CLinkRecorderWnd turns link messages into timed events on the test's
 * message loop, so a test has to pump to see them. The usual order is to create the window, point
 * the link at port(), then pump until the expected states or data are there.
 */
#pragma once
// Helpers for the link library's tests: a local TCP server on 127.0.0.1 that accepts, refuses,
// closes, resets, reads slowly or lets connects hang, and a window that records what the link
// reports to it on the test's own message loop.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "netlink/KavoSocket.h"
#include "platform/Net.h"
#include "platform/Wnd.h"

namespace linktest {

using Clock = std::chrono::steady_clock;

inline int Ms(Clock::time_point since)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A port on 127.0.0.1 where nothing listens (connects are refused).
inline WORD RefusingPort()
{
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back.
    // The socket is bound but never put into listen, and closing it gives the port up again.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The server side of the link's tests, served by one thread.
class TestServer {
public:
    enum class Mode {
        Accept,          // keeps every connection and reads everything
        CloseFirst,      // closes the first connection at once, keeps the later ones
        NoRead,          // keeps connections but never reads
        Hang,            // never accepts: its queue is full, so connects hang
    };

    explicit TestServer(Mode mode, int receiveBuffer = 0) : m_mode(mode)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Has to come before listen: accepted sockets inherit the size from the listening one. A
        // small value such as 4096 lets a client's send fill up quickly when nobody reads.
        if (receiveBuffer > 0)
            ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The bind above asked for port 0, so the real port is known only after this query.
        socklen_t length = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, mode == Mode::Hang ? 0 : 8);
        if (mode == Mode::Hang) {
            // Fill the accept queue; later SYNs are dropped and their connects wait.
            for (int i = 0; i < 3; ++i) {
                // Non-blocking, so connect returns at once even when the queue is already full.
                // The sockets stay open in m_fillers because closing them early would no longer
                // keep the queue occupied.
                const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
                m_fillers.push_back(c);
            }
            // Gives the filler handshakes time to finish before a test connects. Hang mode then
            // returns without a thread, which is why the destructor checks joinable().
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        }
        // Started last, when the listening socket and the port are set and the members declared
        // after m_thread are built too; Serve uses them from its first pass.
        m_thread = std::thread([this] { Serve(); });
    }
    // The thread is joined before any descriptor is closed, so Serve never polls a closed one here
    // and the list needs no lock. The wait is short: a poll lasts at most 20 ms, plus the read
    // pause if one is set.
    ~TestServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_connections)
            ::close(fd);
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listen);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    WORD port() const { return m_port; }
    int Accepted() const { return m_accepted.load(); }
    std::string Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    size_t ReceivedCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received.size();
    }
    // Sends bytes on the newest connection, once it is accepted (false when none came in 2 s).
    bool SendToClient(const std::string& bytes)
    {
        const auto end = Clock::now() + std::chrono::seconds(2);
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // The lock stays held during the send, so ResetConnections cannot close this
                // descriptor meanwhile. MSG_NOSIGNAL turns a broken connection into an error
                // return instead of SIGPIPE, and a partial send counts as false.
                if (!m_connections.empty())
                    return ::send(m_connections.back(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
            }
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Resets every connection (RST, not FIN).
    void ResetConnections()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int fd : m_connections) {
            // Linger switched on with a time of zero makes close drop unsent data and send RST.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(fd);
        }
        // The descriptors are closed already; left in the list, the destructor would close the
        // same numbers a second time.
        m_connections.clear();
    }
    // Reads at most this many bytes a pass, pausing between passes (a slow reader).
    void SetReadPace(int bytesPerPass, int pauseMs)
    {
        // Zero, the initial value of both, means whole-buffer reads and no pause. The serving
        // thread picks up new values on its next pass.
        m_readChunk = bytesPerPass;
        m_pauseMs = pauseMs;
    }

private:
    void Serve()
    {
        std::vector<char> buffer(1 << 16);
        while (!m_stop) {
            // Rebuilt on each pass, because connections come and go. Entry 0 is the listening
            // socket and connections start at 1, which the read loop below relies on.
            std::vector<pollfd> waits{{m_listen, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // In NoRead mode arriving bytes stay in the kernel until the receive buffer is
                // full; TCP then stops the client, whose send blocks.
                if (m_mode != Mode::NoRead)
                    for (int fd : m_connections)
                        waits.push_back({fd, POLLIN, 0});
            }
            // The 20 ms limit is what lets the loop notice m_stop when there is no traffic.
            if (::poll(waits.data(), waits.size(), 20) <= 0)
                continue;
            if (waits[0].revents & POLLIN) {
                const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    // The counter is raised only after this test, so 0 means the first connection.
                    // In CloseFirst mode that one never enters the list.
                    if (m_mode == Mode::CloseFirst && m_accepted.load() == 0) {
                        ::close(c);
                    } else {
                        std::lock_guard<std::mutex> guard(m_lock);
                        m_connections.push_back(c);
                    }
                    // Counts the connection closed at once as well. It is raised after the list is
                    // updated, so a test that sees the new count can rely on the list being up to
                    // date.
                    ++m_accepted;
                }
            }
            for (size_t i = 1; i < waits.size(); ++i) {
                if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // Read once per connection, so the check and the size use the same value. With
                // 8192 a pass takes at most 8192 bytes from each connection; with 0 it takes up to
                // the 65536 of the buffer.
                const int chunk = m_readChunk.load();
                const ssize_t n = ::recv(waits[i].fd, buffer.data(),
                                         chunk > 0 ? std::min<size_t>(chunk, buffer.size()) : buffer.size(),
                                         MSG_DONTWAIT);
                if (n > 0) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    // Bytes of all connections go into one string, in the order they were read.
                    m_received.append(buffer.data(), static_cast<size_t>(n));
                }
            }
            if (m_pauseMs.load() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs.load()));
        }
    }

    Mode m_mode;
    int m_listen = -1;
    WORD m_port = 0;
    std::vector<int> m_fillers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_readChunk{0};
    std::atomic<int> m_pauseMs{0};
    // Guards m_connections and m_received; the other values shared with the running thread are
    // atomics.
    std::mutex m_lock;
    std::vector<int> m_connections;
    std::string m_received;
};

// A window that records the link's states and data, in arrival order.
class CLinkRecorderWnd : public CWnd {
public:
    // One message from the link. State events leave data empty, data events carry state 0, and
    // atMs counts from the window's last Restart.
    struct Event {
        UINT message;
        WPARAM state;
        std::string data;
        bool twoZerosAfter;
        int atMs;
    };

    BOOL CreateHidden() { return CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0); }

    // Handles the two link messages itself and passes the rest on to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LINK_STATE) {
            m_events.push_back({message, wParam, {}, false, Ms(m_start)});
            return 0;
        }
        if (message == WM_LINK_DATA) {
            const char* bytes = reinterpret_cast<const char*>(wParam);
            const int count = static_cast<int>(lParam);
            // Copies the block, so the event does not depend on the sender's memory later. The
            // check reads two bytes past the count: for a block of 48 bytes, those at index 48 and
            // 49, which the link has to provide.
            m_events.push_back({message, 0, std::string(bytes, static_cast<size_t>(count)),
                                bytes[count] == 0 && bytes[count + 1] == 0, Ms(m_start)});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<WPARAM> States() const
    {
        std::vector<WPARAM> states;
        for (const Event& e : m_events)
            if (e.message == WM_LINK_STATE)
                states.push_back(e.state);
        return states;
    }
    std::string Data() const
    {
        std::string data;
        for (const Event& e : m_events)
            if (e.message == WM_LINK_DATA)
                data += e.data;
        return data;
    }
    // Runs the loop until condition holds or timeoutMs passed; whether it holds.
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The condition is tested before the clock, so one that already holds succeeds even with
        // no time left. A condition that is always false turns this into pumping for a fixed time.
        while (!condition()) {
            if (Clock::now() >= end)
                return false;
            PumpMessages(10);
        }
        return true;
    }
    bool PumpUntilStates(size_t count, int timeoutMs)
    {
        // At least count states: further ones may arrive in the same pump, so callers that compare
        // have to allow for extras.
        return PumpUntil([&] { return States().size() >= count; }, timeoutMs);
    }
    void Restart()
    {
        // Old events go and the clock starts anew, so atMs and States() describe only what is
        // recorded from here on.
        m_events.clear();
        m_start = Clock::now();
    }

    std::vector<Event> m_events;
    Clock::time_point m_start = Clock::now();
};

}  // namespace linktest
