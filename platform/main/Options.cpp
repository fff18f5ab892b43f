// The program's command line and the start of the platform from it.
#include <cstring>
#include <filesystem>
#include <system_error>
#include "platform/Bench.h"
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Options.h"
#include "platform/kernel/AsciiText.h"

namespace {
// compare stops at the end of a shorter text, so a text shorter than the prefix is simply unequal.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// "scheme:ARGUMENT" with a non-empty argument.
bool HasArgument(const std::string& value, const char* scheme)
{
    return StartsWith(value, scheme) && value.size() > std::strlen(scheme);
}

bool IsCanBackend(const std::string& value)
{
    if (value == "sim" || HasArgument(value, "sim:") || HasArgument(value, "unix:") || HasArgument(value, "socketcan:"))
        return true;
    if (!HasArgument(value, "tcp:"))
        return false;
    // "tcp:localhost:5000" leaves "localhost:5000". The last colon splits it, so a host that has
    // colons itself stays whole: "::1:5000" gives port "5000". "tcp::5000" is refused, since its
    // colon is at 0 and the host is empty.
    std::string hostPort = value.substr(4);
    size_t colon = hostPort.rfind(':');
    return colon != std::string::npos && colon > 0 && IsPortNumber(hostPort.substr(colon + 1));
}

bool IsKeyBackend(const std::string& value)
{
    return value == "auto" || value == "sdl" || value == "bench" || value == "none" || HasArgument(value, "evdev:");
}

bool IsDisplayBackend(const std::string& value)
{
    // An empty value is accepted here and means that the display is chosen from the environment.
    return value.empty() || value == "sdl" || value == "headless" || HasArgument(value, "fbdev:");
}

// Gives false in every case, so a caller can report and leave in one return statement; a null
// error just drops the reason.
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}
}  // namespace

const char* PlatformUsage()
{
    return "usage: pump [--root DIR] [--can BACKEND] [--keys BACKEND] [--display BACKEND] [--bench PATH]\n"
           "            [--usb DIR] [--storage ready|notready] [--can-log FILE] [--help]\n"
           "  --root DIR         the device's storage (default ./device; VornZN is seeded there on the first run)\n"
           "  --can BACKEND      sim (the built-in controller simulator, the default), sim:seed=N,unconfigured,\n"
           "                     refuse-save,zflag (how it answers the initial-parameter save),\n"
           "                     unix:PATH or tcp:HOST:PORT (a peer such as kora-sim), socketcan:IFNAME\n"
           "  --keys BACKEND     auto (the default: the window's keys, else the bench), sdl, evdev:PATH, bench, none\n"
           "  --display BACKEND  sdl, headless, fbdev:PATH (default: sdl where DISPLAY or WAYLAND_DISPLAY is set,\n"
           "                     else headless)\n"
           "  --bench PATH       the automation socket: key F1..F6|none|0xHH, storage ready|notready, page,\n"
           "                     request N, shot FILE.png, screen, time, quit\n"
           "  --usb DIR          the USB disk (default ROOT/硬盘)\n"
           "  --storage STATE    ready (the default) or notready\n"
           "  --can-log FILE     append every CAN frame read and written, in the candump log format\n"
           "  --help             this text\n";
}

PlatformOptions& GetPlatformOptions()
{
    static PlatformOptions* options = new PlatformOptions;  // outlives the worker threads at exit
    return *options;
}

// Options are applied as they are read: a repeated one replaces the earlier value, and when a
// later one fails, those before it stay set in options.
bool ParsePlatformOptions(int argc, char** argv, PlatformOptions& options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        // Only the first equals sign splits, so "--can=sim:seed=5" gives the option "--can" and
        // the value "sim:seed=5".
        size_t equals = option.find('=');
        if (StartsWith(option, "--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (StartsWith(option, "--") && i + 1 < argc) {
            // The next argument is taken whatever it looks like: "--root --help" makes "--help"
            // the root and shows no help.
            value = argv[++i];
        } else if (StartsWith(option, "--")) {
            // Reached when the option is the last argument and has no equals sign; the list only
            // decides which of the two messages fits.
            static const char* const known[] = {"--root", "--can", "--keys", "--display", "--bench", "--usb", "--storage", "--can-log"};
            for (const char* name : known)
                if (option == name)
                    return Fail(error, option + " needs a value");
            return Fail(error, "unknown option " + option);
        } else {
            return Fail(error, "unexpected argument " + option);
        }

        // Each branch tests the name together with its value. A known name with a refused value
        // therefore falls through to the list of names at the end, which tells a bad value from an
        // unknown option.
        if (option == "--root" && !value.empty())
            options.root = value;
        else if (option == "--can" && IsCanBackend(value))
            options.can = value;
        else if (option == "--keys" && IsKeyBackend(value))
            options.keys = value;
        else if (option == "--display" && IsDisplayBackend(value))
            options.display = value;
        else if (option == "--bench" && !value.empty())
            options.bench = value;
        else if (option == "--usb" && !value.empty())
            options.usb = value;
        else if (option == "--storage" && (value == "ready" || value == "notready"))
            options.storageReady = value == "ready";
        else if (option == "--can-log" && !value.empty())
            options.canLog = value;
        else if (option == "--root" || option == "--can" || option == "--keys" || option == "--display" ||
                 option == "--bench" || option == "--usb" || option == "--storage" || option == "--can-log")
            return Fail(error, "bad value \"" + value + "\" for " + option);
        else
            return Fail(error, "unknown option " + option);
    }
    return true;
}

// The device root comes first, since the later steps may rely on it. A failure returns at once and
// leaves the settings made before it in force; PlatformMain ends the program then.
bool StartPlatform(const PlatformOptions& options, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Made absolute here, so that a later change of the working directory does not move the
    // device's storage.
    fs::path root = fs::absolute(options.root, ec);
    if (ec)
        return Fail(error, "device root " + options.root + ": " + ec.message());
    // A folder that is already there is no error, so this serves the first run and later ones
    // alike.
    fs::create_directories(root / "VornKW", ec);
    if (ec || !fs::is_directory(root / "VornKW"))
        return Fail(error, "device root " + root.string() + ": " + (ec ? ec.message() : "not a folder"));
    SetDeviceRoot(root.string());
    // Without --usb nothing is set, and the default place of the USB disk stays.
    if (!options.usb.empty())
        SetUsbDiskDir(fs::absolute(options.usb, ec).string());
    SetStorageReady(options.storageReady);

    ConfigureCanDevice(options.can);
    // "auto" is settled by the program from its display; a caller that did not: the bench.
    ConfigureKeyDevice(options.keys == "auto" ? "bench" : options.keys);
    if (!ConfigureCanLog(options.canLog, error))
        return false;
    if (!options.bench.empty() && !StartBench(options.bench, error))
        return false;
    // PlatformMain passes the shared object itself, and then there is nothing to copy. Options
    // from another caller are published only here, after every step has succeeded.
    if (&options != &GetPlatformOptions())
        GetPlatformOptions() = options;
    return true;
}
