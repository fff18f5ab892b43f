// The program's entry: command line, platform, the program's own preparation, theApp.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include "platform/Display.h"
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Options.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

namespace {
// Wide text and 8-bit files use the locale's character set; without a UTF-8 locale in the
// environment, C.UTF-8 is taken so that Chinese names and texts survive.
void UseUtf8Locale()
{
    if (std::setlocale(LC_ALL, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}
}  // namespace

int PlatformMain(int argc, char** argv, bool (*prepare)(std::string* error))
{
    // A reader that went away (a shot's FIFO, the CAN log, standard error into a closed pipe)
    // makes a write fail with EPIPE, an error like any other, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    PlatformOptions& options = GetPlatformOptions();
    std::string error;
    if (!ParsePlatformOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "pump: %s\n%s", error.c_str(), PlatformUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(PlatformUsage(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    UseUtf8Locale();
    InstallQuitSignals();
    // The display is opened on this thread, which runs the message loop and polls its events.
    std::unique_ptr<DisplayBackend> display = OpenDisplayBackend(options.display, &error, options.bench);
    if (!display) {
        std::fprintf(stderr, "pump: %s\n", error.c_str());
        // No window where one was asked for is a wrong command line for this machine.
        return options.display == "sdl" ? 2 : 1;
    }
    if (options.keys == "auto")
        options.keys = display->ShowsWindow() ? "sdl" : "bench";
    SetDisplayBackend(std::move(display));
    if (!StartPlatform(options, &error)) {
        std::fprintf(stderr, "pump: %s\n", error.c_str());
        PlatformExit(1);
    }
    if (prepare && !prepare(&error)) {
        std::fprintf(stderr, "pump: %s\n", error.c_str());
        PlatformExit(1);
    }
    std::fprintf(stderr, "pump: CAN link %s%s, device root %s\n", options.can.c_str(),
                 options.can.rfind("sim", 0) == 0 ? " (the built-in controller simulator)" : "",
                 GetDeviceRoot().c_str());
    // The CAN driver comes up with the device; when its peer is not there, "CAN1:" tries again
    // when it is opened and the program reports the failure its own way.
    // The libraries' application objects start once the device root is set and seeded, and
    // before the program's own start; one that refuses ends the program as a failed load would.
    if (!RunLibraryInitInstances()) {
        std::fprintf(stderr, "pump: a library refused to start\n");
        PlatformExit(1);
    }
    if (!StartCanDevice(&error))
        std::fprintf(stderr, "CAN1: %s\n", error.c_str());
    InitWindowSystem();
    RunProgramInitInstance();
    PlatformExit(PlatformWaitForQuit());
}
