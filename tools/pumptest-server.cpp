// A stand-in of the factory test server for the display's commissioning link. It listens on a
// TCP address, answers the first login of each connection with a time record, answers item
// records with a result per item (all pass, all fail, or from a file of CODE=result lines),
// echoes the begin time of each water-pumping record as its acknowledgement, and logs every
// line with the time it came. It survives any input: long lines are cut off and logged,
// bytes that are not printable are logged as \xHH.
//
//   pumptest-server [--listen HOST:PORT] [--results pass|fail|FILE] [--log FILE]
//                   [--port-file FILE] [--time "YYYY-M-D h:m:s"]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxLine = 4096;
// Written by the signal handler and read by the main loop; this type is one a handler may set.
volatile sig_atomic_t g_stop = 0;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8888;
    std::string results = "pass";
    std::string logPath;
    std::string portFile;
    std::string time;
};

// One connection. An unfinished line waits in pending between reads, and fd -1 marks the entry for
// removal at the end of the round.
struct Client {
    int fd = -1;
    std::string peer;
    std::string pending;
    bool loggedIn = false;
    bool overlong = false;
};

FILE* g_log = stdout;
// Item code to result; filled only when --results names a file.
std::map<std::string, std::string> g_resultTable;
Options g_options;

std::string Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
    return text;
}

// The backslash is escaped as well, so a logged \x0A always means a byte and never typed text: a\b
// becomes a\x5Cb. The loop variable is unsigned so that bytes from 0x80 up print as two hex digits
// instead of a sign-extended number.
std::string Printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void Log(const Client& client, const char* direction, const std::string& line)
{
    std::fprintf(g_log, "%s %s %s %s\n", Now().c_str(), client.peer.c_str(), direction, Printable(line).c_str());
    // Flushed per line, so the log can be followed while the server runs and keeps its last lines
    // if the process is killed.
    std::fflush(g_log);
}

// Splits at each bar and keeps empty fields, so positions stay fixed: "5||P7" gives "5", "" and
// "P7". An empty line gives one empty field, so the result is never empty.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return fields;
        start = bar + 1;
    }
}

// A time given with --time is sent as it was typed, which makes replies repeatable; otherwise the
// local time goes out without leading zeros.
std::string ServerTime()
{
    if (!g_options.time.empty())
        return g_options.time;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A code that the results file does not list passes. A listed value goes into the reply unchecked,
// so it need not be 0 or 1.
std::string ResultOf(const std::string& code)
{
    if (g_options.results == "pass")
        return "1";
    if (g_options.results == "fail")
        return "0";
    const auto found = g_resultTable.find(code);
    return found == g_resultTable.end() ? "1" : found->second;
}

bool IsItemKind(int kind)
{
    return kind == 5 || kind == 7 || kind == 8 || kind == 11 || kind == 12 || (kind >= 15 && kind <= 18);
}

// Logs the record before sending it, so a ">" line shows what was answered, not that it arrived.
void Send(Client& client, const std::string& record)
{
    Log(client, ">", record);
    const std::string bytes = record + "\r\n";
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop from the sent offset. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(client.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;  // the reader notices the closed connection
        sent += static_cast<size_t>(n);
    }
}

// Answers one complete line, or ignores it when it has fewer than three fields or no valid kind.
// Field 0 is the kind and field 2 is echoed in each reply; field 1 is not looked at.
void Answer(Client& client, const std::string& line)
{
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 3 || fields[0].empty() || fields[0].size() > 2)
        return;
    char* end = nullptr;
    // The kind has at most two characters, so the number cannot overflow and fits an int. A rest
    // after the digits, as in "5x", drops the line.
    const long kind = std::strtol(fields[0].c_str(), &end, 10);
    if (*end != '\0')
        return;
    const std::string& pumpId = fields[2];
    // A second login on the same connection matches none of the branches and gets no answer;
    // loggedIn starts false again with each new connection.
    if (kind == 1 && !client.loggedIn) {
        client.loggedIn = true;
        Send(client, "1|BC|" + pumpId + "|SJ:" + ServerTime());
    } else if (IsItemKind(static_cast<int>(kind))) {
        // With all items passing, "5|X|P7|A:3|B:4" is answered by "5|BC|P7|A:1|B:1". A field
        // without a colon, or with nothing before it, is left out; a record without usable items
        // still gets the bare head "5|BC|P7".
        std::string reply = std::to_string(kind) + "|BC|" + pumpId;
        for (size_t i = 3; i < fields.size(); ++i) {
            const size_t colon = fields[i].find(':');
            if (colon != std::string::npos && colon > 0)
                reply += "|" + fields[i].substr(0, colon) + ":" + ResultOf(fields[i].substr(0, colon));
        }
        Send(client, reply);
    } else if (kind == 13) {
        // Each field that starts with the prefix is echoed whole in a record of its own; without
        // such a field nothing is sent.
        for (size_t i = 3; i < fields.size(); ++i)
            if (fields[i].rfind("DSKSSJ:", 0) == 0)
                Send(client, "13|BC|" + pumpId + "|" + fields[i]);
    }
}

// Cuts the byte stream into lines, whatever pieces it arrives in: a line may span several calls,
// and one call may hold several lines. CR and LF each end a line, so the LF of a CR LF pair finds
// pending empty and is skipped.
void Receive(Client& client, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (client.overlong)
                Log(client, "<", client.pending + "... (line cut off, not answered)");
            else if (!client.pending.empty()) {
                Log(client, "<", client.pending);
                Answer(client, client.pending);
            }
            client.pending.clear();
            client.overlong = false;
        } else if (client.pending.size() < kMaxLine) {
            // A line of exactly 4096 bytes is still answered. The next byte sets overlong and is
            // dropped, as is the rest up to the line end, so pending stays bounded however long
            // the line gets.
            client.pending += c;
        } else {
            client.overlong = true;
        }
    }
}

// Reads CODE=result lines, split at the first equals sign. Lines without one and lines starting
// with # are skipped, and a repeated code keeps its last value. Only the end of the value is
// trimmed; spaces around the code become part of the key.
bool LoadResults(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        // The test for a missing equals sign comes first, so line[0] is read only on a line that
        // is not empty.
        if (equals == std::string::npos || line[0] == '#')
            continue;
        std::string value = line.substr(equals + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        g_resultTable[line.substr(0, equals)] = value;
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: pumptest-server [--listen HOST:PORT] [--results pass|fail|FILE] [--log FILE]\n"
                 "                       [--port-file FILE] [--time \"YYYY-M-D h:m:s\"]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so an option standing last without one ends in the usage text
        // and exit code 2.
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--listen") {
            const size_t colon = value.rfind(':');
            if (colon == std::string::npos)
                return Usage();
            g_options.host = value.substr(0, colon);
            g_options.port = std::atoi(value.c_str() + colon + 1);
        } else if (arg == "--results") {
            g_options.results = value;
        } else if (arg == "--log") {
            g_options.logPath = value;
        } else if (arg == "--port-file") {
            g_options.portFile = value;
        } else if (arg == "--time") {
            g_options.time = value;
        } else {
            return Usage();
        }
    }
    // LoadResults runs only when the value is neither pass nor fail; a file with one of those
    // names needs a path such as ./pass.
    if (g_options.results != "pass" && g_options.results != "fail" && !LoadResults(g_options.results)) {
        std::fprintf(stderr, "pumptest-server: cannot read results file %s\n", g_options.results.c_str());
        return 1;
    }
    if (!g_options.logPath.empty() && !(g_log = std::fopen(g_options.logPath.c_str(), "a"))) {
        std::fprintf(stderr, "pumptest-server: cannot open log %s\n", g_options.logPath.c_str());
        return 1;
    }
    struct sigaction action {};
    // The handler only sets the flag; the loop sees it and closes the sockets in normal code.
    action.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Covers writes other than send, such as a log on stdout whose reader has gone.
    signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Lets a restarted server bind its port while old connections still sit in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(g_options.port));
    // The host must be a dotted IPv4 address; inet_pton resolves no names, so "localhost" is
    // refused.
    if (inet_pton(AF_INET, g_options.host.c_str(), &address.sin_addr) != 1 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
        std::fprintf(stderr, "pumptest-server: cannot listen on %s:%d: %s\n", g_options.host.c_str(), g_options.port,
                     std::strerror(errno));
        return 1;
    }
    // With port 0 the system picks a free port, so the real number is read back for the log and
    // the port file.
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    std::fprintf(g_log, "%s listening on %s:%d\n", Now().c_str(), g_options.host.c_str(), port);
    std::fflush(g_log);
    if (!g_options.portFile.empty()) {
        // Written under a temporary name and then renamed, so a process waiting for the port file
        // never finds it half written. The unnamed stream closes, and so flushes, at the end of
        // its statement, before the rename.
        const std::string temporary = g_options.portFile + ".tmp";
        std::ofstream(temporary) << port << "\n";
        std::rename(temporary.c_str(), g_options.portFile.c_str());
    }

    std::vector<Client> clients;
    while (!g_stop) {
        // Rebuilt each round: entry 0 is the listener and entry i belongs to clients[i - 1].
        std::vector<pollfd> polls{{listener, POLLIN, 0}};
        for (const Client& c : clients)
            polls.push_back({c.fd, POLLIN, 0});
        // The 200 ms limit bounds the delay when a stop signal lands between the test of g_stop
        // and the poll.
        if (::poll(polls.data(), polls.size(), 200) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (polls[0].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const int fd = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
            if (fd >= 0) {
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
                Client client;
                client.fd = fd;
                client.peer = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
                Log(client, "+", "connected");
                // Appended after polls was built, so the loop below does not reach this client;
                // its first bytes are read in the next round.
                clients.push_back(client);
            }
        }
        for (size_t i = 1; i < polls.size(); ++i) {
            // Hang-ups and errors also go to recv, which hands over data still queued before it
            // reports the end.
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Client& client = clients[i - 1];
            char bytes[2048];
            const ssize_t n = ::recv(client.fd, bytes, sizeof bytes, 0);
            if (n > 0) {
                Receive(client, bytes, static_cast<size_t>(n));
            } else {
                // Bytes of a line that was never ended are dropped here without an answer.
                Log(client, "-", "closed");
                ::close(client.fd);
                // Only marked here: erasing inside the loop would shift the clients against their
                // poll entries.
                client.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    }
    for (const Client& c : clients)
        ::close(c.fd);
    ::close(listener);
    return 0;
}
