// kora-sim: the controller simulator as a program of its own, for a display started with
// --can unix:PATH or --can tcp:HOST:PORT. One display at a time; one frame a line.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include "platform/Devices.h"
#include "sim/KoraSimulator.h"
#include "sim/SimPacer.h"

namespace {

// The signal handler does nothing but set this flag, since few calls are allowed inside one. Serve
// tests it at the top of its loop, so a stop runs through the normal end of main, which closes the
// listener and removes the socket file.
volatile sig_atomic_t g_stopRequested = 0;
void OnStopSignal(int) { g_stopRequested = 1; }

// Bounds the unfinished tail kept between reads, not a line that already has its newline.
constexpr size_t kMaxLineLength = 4096;
constexpr size_t kMaxOutput = 1u << 20;  // a display that stops reading loses frames beyond this

const char* Usage()
{
    return "usage: kora-sim --listen unix:PATH|tcp:HOST:PORT [--seed N] [--unconfigured]\n"
           "                [--refuse-save] [--zflag] [--help]\n"
           "  --listen unix:PATH     a unix socket for a display started with --can unix:PATH\n"
           "  --listen tcp:HOST:PORT a TCP port for a display started with --can tcp:HOST:PORT\n"
           "                         (port 0: any free port; the line on standard output names it)\n"
           "  --seed N               the seed of the simulated machine's random values\n"
           "  --unconfigured         start as a controller without initial parameters (the display\n"
           "                         then opens its initial-parameter wizard)\n"
           "  --refuse-save          answer every initial-parameter save with \"failed\"\n"
           "  --zflag                ask the display for its 0x3A step before answering a save\n"
           "  --help                 this text\n";
}

// Exit code 2 marks a bad command line; main returns 1 when the listening socket cannot be opened.
int BadCommandLine(const std::string& reason)
{
    std::fprintf(stderr, "kora-sim: %s\n%s", reason.c_str(), Usage());
    return 2;
}

// The fd stays -1 until a socket exists. The path is filled in only for a unix socket that is
// listening, and main uses it to decide whether there is a file to remove.
struct Listener {
    int fd = -1;
    std::string unixPath;  // removed again at the end
    std::string shownAddress;
};

// Reads the present flags first so that setting O_NONBLOCK keeps the others.
bool SetNonBlocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

// A failure after socket() leaves listener.fd open; main closes it when this returns false.
bool OpenUnixListener(const std::string& path, Listener& listener, std::string* error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating null that the memcpy below includes. With Linux's
    // 108-byte sun_path the longest accepted path has 107 characters.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        *error = "socket path '" + path + "' is empty or too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat info{};
    // lstat looks at the path itself, so a symbolic link is refused even if it points to a socket.
    // The old socket file must go first because bind fails on a path that exists.
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = "'" + path + "' exists and is not a socket";
            return false;
        }
        unlink(path.c_str());  // a socket left by an earlier run
    }
    listener.fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener.fd < 0 || bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.fd, 4) != 0) {
        *error = "cannot listen on unix:" + path + ": " + std::strerror(errno);
        return false;
    }
    listener.unixPath = path;
    listener.shownAddress = "unix:" + path;
    return true;
}

bool OpenTcpListener(const std::string& hostPort, Listener& listener, std::string* error)
{
    // Splitting at the last colon leaves the colons of a bracketed IPv6 address in the host.
    // ":5000" gives an empty host and port "5000".
    const size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon + 1 == hostPort.size()) {
        *error = "tcp listen address '" + hostPort + "' is not HOST:PORT";
        return false;
    }
    std::string host = hostPort.substr(0, colon);
    const std::string port = hostPort.substr(colon + 1);
    // getaddrinfo wants an IPv6 address without its brackets.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_PASSIVE, a null host means every local interface. AI_NUMERICSERV accepts only a
    // number as the port, so no service names are looked up.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        *error = "cannot resolve tcp:" + hostPort + ": " + gai_strerror(rc);
        return false;
    }
    std::string lastError = "no address";
    // A name can resolve to several addresses, IPv4 and IPv6. The first one that binds and listens
    // is used, and the error shown is that of the last bind or listen that failed.
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        const int on = 1;
        // Lets a restarted simulator bind its port while connections of the earlier run are still
        // in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 4) == 0) {
            listener.fd = fd;
            break;
        }
        // Taken before close, which may change errno.
        lastError = std::strerror(errno);
        close(fd);
    }
    freeaddrinfo(found);
    if (listener.fd < 0) {
        *error = "cannot listen on tcp:" + hostPort + ": " + lastError;
        return false;
    }
    // Port 0 lets the system choose, so the real port is read back from the socket. If that fails,
    // the address is shown as it was given.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    char shownHost[NI_MAXHOST] = "", shownPort[NI_MAXSERV] = "";
    if (getsockname(listener.fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0 &&
        getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, shownHost, sizeof shownHost, shownPort,
                    sizeof shownPort, NI_NUMERICHOST | NI_NUMERICSERV) == 0)
        listener.shownAddress = std::string("tcp:") + shownHost + ":" + shownPort;
    else
        listener.shownAddress = "tcp:" + hostPort;
    return true;
}

// One display connection: lines in, lines out.
class DisplayLink {
public:
    // Takes ownership of the descriptor. Copying is deleted because two destructors would close
    // the same number.
    explicit DisplayLink(int fd) : m_fd(fd) {}
    ~DisplayLink() { Close(); }
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Serve asks for POLLOUT only while this holds. A socket with room is writable at once, so
    // asking without output would make poll return immediately and the loop spin.
    bool WantsWrite() const { return !m_output.empty(); }

    // Only stores the line; WritePending sends it once poll reports room.
    void Queue(const CanFrameRecord& frame)
    {
        // Tested before appending, so the buffer can pass the limit by one line. Frames are
        // dropped whole, which keeps the line boundaries in the stream intact.
        if (m_output.size() > kMaxOutput) {
            if (!m_overflowReported)
                std::fprintf(stderr, "kora-sim: the display does not read; frames are lost\n");
            m_overflowReported = true;
            return;
        }
        m_output += FormatFrameLine(frame);
        m_output += '\n';
    }

    // Reads what waits and hands every whole line to the simulator.
    void ReadLines(kora::KoraSimulator& simulator)
    {
        char buffer[4096];
        // Reads until the socket is empty, which needs a non-blocking descriptor. End of stream or
        // a real error closes the link, yet the lines received before it are still handled below.
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                m_input.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0 && errno == EINTR)
                continue;
            Close();  // the display went away
            break;
        }
        // Takes the lines in order and keeps the rest for the next read. With "A\nB\nC" waiting, A
        // and B are handled and "C" stays at the front of m_input.
        size_t start = 0;
        for (size_t end; (end = m_input.find('\n', start)) != std::string::npos; start = end + 1)
            HandleLine(m_input.substr(start, end - start), simulator);
        m_input.erase(0, start);
        if (m_input.size() > kMaxLineLength) {
            std::fprintf(stderr, "kora-sim: line from the display longer than %zu bytes; skipped\n", kMaxLineLength);
            m_input.clear();
        }
    }

    // send may take only part of the buffer, so the sent bytes are cut off and the loop goes on.
    // When the socket is full, the rest waits for the next POLLOUT.
    void WritePending()
    {
        while (!m_output.empty()) {
            const ssize_t n = send(m_fd, m_output.data(), m_output.size(), MSG_NOSIGNAL);
            if (n > 0) {
                m_output.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            Close();
            return;
        }
        // Reached only when everything has gone out, so a later overflow is reported again, while
        // one long stall gives a single message.
        m_overflowReported = false;
    }

    // May be called repeatedly. Setting -1 keeps the destructor from closing a number the system
    // may have given to another descriptor since.
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    // A line that does not parse is reported and dropped; the connection stays open. A trailing
    // carriage return is accepted, and blank lines are ignored silently.
    static void HandleLine(std::string line, kora::KoraSimulator& simulator)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            return;
        std::string reason;
        const auto frame = ParseFrameLine(line, &reason);
        if (!frame) {
            std::fprintf(stderr, "kora-sim: bad line '%s': %s; skipped\n", kora::PrintableText(line).c_str(),
                         reason.c_str());
            return;
        }
        simulator.OnDisplayFrame(*frame);
    }

    int m_fd;
    std::string m_input;
    std::string m_output;
    bool m_overflowReported = false;
};

// Each pass advances the simulator, moves its frames to the link and then waits on one descriptor.
// The same simulator serves one display after another, so its state carries over from connection
// to connection.
int Serve(Listener& listener, kora::KoraSimulator& simulator)
{
    // The pacer counts from its construction, so time spent opening the listener is not simulated.
    kora::SimPacer pacer;
    std::unique_ptr<DisplayLink> link;
    while (!g_stopRequested) {
        pacer.CatchUp(simulator);
        CanFrameRecord frame;
        while (simulator.TakeFrame(frame))
            if (link)
                link->Queue(frame);  // without a display the frames go nowhere, as on an empty bus

        pollfd fds[1];
        // Without a display the listener is polled, otherwise the link. A second display therefore
        // waits in the listen backlog until the first has gone.
        fds[0].fd = link ? link->Fd() : listener.fd;
        fds[0].events = static_cast<short>(POLLIN | (link && link->WantsWrite() ? POLLOUT : 0));
        fds[0].revents = 0;
        // The 10 ms timeout keeps the machine's time moving when the socket is quiet. A stop
        // signal ends the wait with EINTR, and the loop condition then sees the flag.
        const int ready = poll(fds, 1, 10);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "kora-sim: poll failed: %s\n", std::strerror(errno));
            break;
        }
        if (ready == 0)
            continue;
        if (!link) {
            const int fd = accept(listener.fd, nullptr, nullptr);
            if (fd < 0)
                continue;
            if (!SetNonBlocking(fd)) {
                close(fd);
                continue;
            }
            link = std::make_unique<DisplayLink>(fd);
            simulator.OnDisplayConnected();
            std::fprintf(stderr, "kora-sim: display connected\n");
            continue;
        }
        // poll reports POLLHUP and POLLERR unasked. Reading is what discovers the end of the
        // connection and closes the link.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            link->ReadLines(simulator);
        // ReadLines may just have closed the link, so its state is tested again before writing.
        if (link->IsOpen() && (fds[0].revents & POLLOUT))
            link->WritePending();
        if (!link->IsOpen()) {
            link.reset();
            std::fprintf(stderr, "kora-sim: display disconnected\n");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A display or an output pipe that went away is a failed write, not the end.
    signal(SIGPIPE, SIG_IGN);
    // Collects the simulator's switches for ParseSimOptions, each with a leading comma: "--seed 7
    // --zflag" becomes ",seed=7,zflag". A repeated --listen replaces the earlier one.
    std::string listen;
    std::string options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const bool takesValue = arg == "--listen" || arg == "--seed" || arg.rfind("--listen=", 0) == 0 ||
                                arg.rfind("--seed=", 0) == 0;
        if (takesValue) {
            // The first '=' is the option's own, so "--listen=unix:a=b" gives the value
            // "unix:a=b". Cutting arg back to the bare name lets both spellings share the
            // comparisons below.
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.resize(equals);
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            if (value.empty())
                return BadCommandLine(arg == "--listen" ? "--listen needs a value: unix:PATH or tcp:HOST:PORT"
                                                        : "--seed needs a value: a number");
            if (arg == "--listen")
                listen = value;
            else
                options += ",seed=" + value;
        } else if (arg == "--unconfigured") {
            options += ",unconfigured";
        } else if (arg == "--refuse-save") {
            options += ",refuse-save";
        } else if (arg == "--zflag") {
            options += ",zflag";
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(Usage(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else {
            return BadCommandLine((arg.rfind("--", 0) == 0 ? "unknown option " : "unexpected argument ") +
                                  kora::PrintableText(arg));
        }
    }
    kora::SimConfig config;
    config.startClock = kora::HostLocalTime();
    std::string error;
    if (!kora::ParseSimOptions(options, config, &error))
        return BadCommandLine(error);
    // The choice of opener below treats whatever is not "unix:" as "tcp:", so other prefixes must
    // be turned away here.
    if (listen.rfind("unix:", 0) != 0 && listen.rfind("tcp:", 0) != 0)
        return BadCommandLine(listen.empty() ? "--listen unix:PATH or --listen tcp:HOST:PORT is needed"
                                             : "bad value \"" + kora::PrintableText(listen) +
                                                   "\" for --listen: unix:PATH or tcp:HOST:PORT");

    // Installed before the socket file is made, so that SIGINT or SIGTERM cannot end the program
    // and leave the file behind.
    struct sigaction stop{};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    Listener listener;
    const bool opened = listen.rfind("unix:", 0) == 0 ? OpenUnixListener(listen.substr(5), listener, &error)
                                                       : OpenTcpListener(listen.substr(4), listener, &error);
    if (!opened) {
        std::fprintf(stderr, "kora-sim: %s\n", error.c_str());
        if (listener.fd >= 0)
            close(listener.fd);
        return 1;
    }
    // A waiting connection can vanish between poll and accept; a blocking accept would then stop
    // the simulator's clock.
    SetNonBlocking(listener.fd);
    // Printed only once the socket listens, so a program that starts this one can wait for the
    // line before connecting. The flush is needed because output to a pipe is buffered.
    std::printf("kora-sim: listening on %s\n", listener.shownAddress.c_str());
    std::fflush(stdout);

    kora::KoraSimulator simulator(config);
    const int rc = Serve(listener, simulator);
    close(listener.fd);
    if (!listener.unixPath.empty())
        unlink(listener.unixPath.c_str());
    return rc;
}
