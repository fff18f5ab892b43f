// The bench's commands: the built-in ones and those that later parts of the program register.
#include <atomic>
#include <cstdio>
#include <mutex>
#include "platform/Bench.h"
#include "platform/Devices.h"
#include "platform/Kernel.h"
#include "platform/bench/BenchInternal.h"
#include "platform/kernel/AsciiText.h"
#include "platform/kernel/NamedRegistry.h"

namespace {
// Atomic because BenchRequestedPage reads it without the lock that commands run under. Relaxed
// order is enough, as no other data is published with it.
std::atomic<unsigned> g_requestedPage{0};

// The soft keys from the top and the low byte each one holds.
struct SoftKeyName {
    const char* name;
    uint8_t code;
};
// Each key clears one bit of 0xFF: F1 clears bit 3 (0xF7), F5 clears bit 7 (0x7F). With none, all
// bits stay set.
constexpr SoftKeyName kSoftKeys[] = {
    {"F1", 0xF7}, {"F2", 0xFB}, {"F3", 0xDF}, {"F4", 0xEF}, {"F5", 0x7F}, {"F6", 0xBF}, {"none", 0xFF},
};

// Tries the key names first, matching case exactly, then a hex byte; the key state changes only
// when one of them fits.
std::string KeyCommand(const std::string& arguments)
{
    for (const SoftKeyName& key : kSoftKeys) {
        if (arguments == key.name) {
            SetSharedKeyState(key.code);
            return "ok";
        }
    }
    const bool hexPrefix = arguments.size() >= 3 && arguments[0] == '0' && (arguments[1] == 'x' || arguments[1] == 'X');
    uint32_t value = 0;
    // The length limits leave one or two digits after the prefix: 0xF7 passes, while 0x and 0x1F7
    // fall through to the error.
    if (hexPrefix && arguments.size() <= 4 && ParseHex(arguments.substr(2), value)) {
        SetSharedKeyState(value);
        return "ok";
    }
    return "error: key takes F1 to F6, none or a low byte 0xHH";
}

std::string StorageCommand(const std::string& arguments)
{
    if (arguments == "ready" || arguments == "notready") {
        SetStorageReady(arguments == "ready");
        return "ok";
    }
    return "error: storage takes ready or notready";
}

std::string TimeCommand(const std::string& arguments)
{
    if (!arguments.empty())
        return "error: time takes no argument";
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Even if every WORD field printed five digits, the text would need 39 bytes with its
    // terminator.
    char text[48];
    std::snprintf(text, sizeof text, "ok %04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

// Until the page switcher takes these over: the number is kept and the page stays 0.
std::string RequestCommand(const std::string& arguments)
{
    unsigned value = 0;
    // Both tests come before the store, so a refused request such as 256 leaves the earlier number
    // in place.
    if (!ParseDecimal(arguments, 3, value) || value > 255)
        return "error: request takes a page number 0 to 255";
    g_requestedPage.store(value, std::memory_order_relaxed);
    return "ok";
}

std::string PageCommand(const std::string& arguments)
{
    if (!arguments.empty())
        return "error: page takes no argument";
    return "ok 0";
}

std::string NoWindowSystem(const std::string&) { return "error: no window system"; }

// Only answers; the quit itself is left to whoever reads quitAfterAnswer, so that the answer can
// go out before the program ends.
std::string QuitCommand(const std::string& arguments)
{
    if (!arguments.empty())
        return "error: quit takes no argument";
    return "ok";
}

struct BenchCommands {
    NamedRegistry<BenchHandler> handlers{
        {"key", KeyCommand},         {"storage", StorageCommand}, {"time", TimeCommand},
        {"request", RequestCommand}, {"page", PageCommand},       {"shot", NoWindowSystem},
        {"screen", NoWindowSystem},  {"quit", QuitCommand},
    };
    // One command at a time, whichever client sent it.
    std::mutex running;
};

BenchCommands& Commands()
{
    static BenchCommands* commands = new BenchCommands;  // outlives the worker threads at exit
    return *commands;
}
}  // namespace

void RegisterBenchCommand(const std::string& command, BenchHandler handler)
{
    Commands().handlers.Set(command, std::move(handler));
}

// Splits the line at its first space or tab: "key F1" gives the command key and the argument F1.
// Without a separator the whole text is the command and the arguments are empty.
std::string RunBenchCommandDeferred(const std::string& line, bool& quitAfterAnswer)
{
    quitAfterAnswer = false;
    std::string text = Trimmed(line);
    size_t space = text.find_first_of(" \t");
    std::string command = text.substr(0, space);
    std::string arguments = space == std::string::npos ? std::string() : Trimmed(text.substr(space));
    if (command.empty())
        return "error: empty command";
    BenchCommands& commands = Commands();
    // The handler is held in a local object, and an empty one means that the name is unknown.
    const BenchHandler handler = commands.handlers.Find(command);
    if (!handler)
        return "error: unknown command \"" + BenchPrintable(command) + "\"";
    std::string answer;
    {
        // This mutex is not recursive, so a handler must not run another bench command on its own
        // thread.
        std::lock_guard<std::mutex> guard(commands.running);
        answer = handler(arguments);
    }
    // An answer is one line.
    for (char& c : answer)
        if (c == '\n' || c == '\r')
            c = ' ';
    // Needs the exact answer ok: "quit now" gets an error from QuitCommand and the program keeps
    // running.
    quitAfterAnswer = command == "quit" && answer == "ok";
    return answer;
}

std::string RunBenchCommand(const std::string& line)
{
    bool quit = false;
    std::string answer = RunBenchCommandDeferred(line, quit);
    // Comes after the handler has returned and its lock is released.
    if (quit)
        PlatformRequestQuit(0);
    return answer;
}

unsigned BenchRequestedPage() { return g_requestedPage.load(std::memory_order_relaxed); }

std::string BenchPrintable(const std::string& text)
{
    constexpr size_t kMaxShown = 60;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        // The unsigned cast keeps bytes from 0x80 up from comparing as negative. Quotes are
        // replaced too, because the caller puts the result between quotes: a"b becomes a?b.
        auto c = static_cast<unsigned char>(text[i]);
        shown += (c >= 0x20 && c < 0x7F && c != '"') ? static_cast<char>(c) : '?';
    }
    return shown;
}
