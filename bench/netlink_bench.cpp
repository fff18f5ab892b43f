// The link library: one 512-byte record sent to a local reader, and what a watcher that keeps
// retrying an unreachable server costs the process.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include "netlink/KavoSocket.h"
#include "platform/Kernel.h"
#include "platform/Net.h"
#include "platform/Wnd.h"

namespace {
// A server on 127.0.0.1 that accepts one connection and reads everything.
class DrainingReader {
public:
    // When the constructor returns, the port is known and the socket listens, so a client may
    // connect at once; the connection waits in the backlog until the thread accepts it.
    DrainingReader()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, so the system picks a free one, which
        // getsockname then reads back. No fixed port can clash with another program.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        // Started last, because Drain uses the listening socket at once. Starting it in the body
        // also means that m_stop, declared after m_thread, is already initialised.
        m_thread = std::thread([this] { Drain(); });
    }
    // The thread is joined before the socket is closed, since Drain still polls it. An idle thread
    // notices the flag after at most about 20 ms, its poll timeout.
    ~DrainingReader()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    WORD port() const { return m_port; }

private:
    void Drain()
    {
        // The data are thrown away; 64 KiB lets one read take up to 128 records of 512 bytes.
        std::vector<char> buffer(1 << 16);
        std::vector<int> connections;
        while (!m_stop) {
            // Rebuilt on each pass, with the listener at index 0 and the connections from 1. A
            // connection accepted below is therefore first polled in the next pass.
            std::vector<pollfd> waits{{m_listen, POLLIN, 0}};
            for (int fd : connections)
                waits.push_back({fd, POLLIN, 0});
            // A timeout and an error both lead back to the test of m_stop.
            if (::poll(waits.data(), waits.size(), 20) <= 0)
                continue;
            if (waits[0].revents & POLLIN) {
                const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    connections.push_back(c);
            }
            for (size_t i = 1; i < waits.size(); ++i)
                if (waits[i].revents)
                    ::recv(waits[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        }
        for (int fd : connections)
            ::close(fd);
    }

    int m_listen = -1;
    WORD m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. It is a plain function pointer, so a lambda passed here cannot capture anything.
bool PumpUntil(bool (*condition)(), int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        PumpMessages(10);
    }
    return true;
}

// User and system time summed over all threads of the process, so the work of background threads
// counts too. For example, 1.5 s user and 0.25 s system give 1.75.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

// Target: under 20 us a record.
static void BM_LinkSendRecord512(benchmark::State& state)
{
    NetworkTestAnswers answers;
    answers.routeType = MIB_IPROUTE_TYPE_DIRECT;
    SetNetworkTestAnswers(answers);
    // Declared before the window and the link, so it is destroyed after both and the server
    // outlasts its client.
    DrainingReader reader;
    CWnd window;
    window.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0);
    CConnectServer link;
    link.ConnectServer(&window, L"127.0.0.1", reader.port());
    if (!PumpUntil([] { return CConnectServer::IsConnectedServer() != 0; }, 5000)) {
        state.SkipWithError("the link did not connect");
    } else {
        char record[512];
        // Digits repeat from 0 to 9 and there is no terminating zero, so the length has to be
        // passed with each send.
        for (size_t i = 0; i < sizeof record; ++i)
            record[i] = static_cast<char>('0' + i % 10);
        for (auto _ : state) {
            // A short send counts as a failure too. The loop is left with break and not return, so
            // that the clean-up below still runs.
            if (link.Send(record, sizeof record) != static_cast<int>(sizeof record)) {
                state.SkipWithError("a send failed");
                break;
            }
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof record));
    }
    // The link is given a null window before the real one is destroyed, with a pump between for
    // messages already queued.
    link.ConnectServer(nullptr, L"", 0);
    PumpMessages(0);
    window.DestroyWindow();
    // The answers are global and would otherwise carry over into the next benchmark.
    ResetNetworkTestAnswers();
}
BENCHMARK(BM_LinkSendRecord512);

// Each iteration is one second of wall time with the watcher retrying a server that refuses;
// cpu_percent is what the whole process used meanwhile (the watcher blocks, it never polls).
static void BM_LinkWatcherRetryingUnreachable(benchmark::State& state)
{
    NetworkTestAnswers answers;
    answers.routeType = MIB_IPROUTE_TYPE_DIRECT;
    SetNetworkTestAnswers(answers);
    CWnd window;
    window.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0);
    CConnectServer link;
    link.ConnectServer(&window, L"127.0.0.1", 1);  // nothing listens on port 1 of the loopback
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        // The CPU reading encloses the wall-clock one, so the share is slightly overstated if
        // anything.
        const double before = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        PumpMessages(1000);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - before;
    }
    // A share of one core: 0.02 s of CPU over 4 s is 0.5. Several busy threads could take it above
    // 100.
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
    link.ConnectServer(nullptr, L"", 0);
    PumpMessages(0);
    window.DestroyWindow();
    ResetNetworkTestAnswers();
}
// Four iterations fix the run at about four seconds. Real time is reported because a process that
// mostly waits uses hardly any CPU time.
BENCHMARK(BM_LinkWatcherRetryingUnreachable)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
