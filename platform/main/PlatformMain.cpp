// The program's entry: command line, platform, the program's own preparation, theApp.
#include <cstdio>
#include "platform/Devices.h"
#include "platform/Kernel.h"
#include "platform/Options.h"
#include "platform/WinApp.h"

int PlatformMain(int argc, char** argv, bool (*prepare)(std::string* error))
{
    PlatformOptions& options = GetPlatformOptions();
    std::string error;
    if (!ParsePlatformOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "pump: %s\n%s\n", error.c_str(), PlatformUsage());
        return 2;
    }
    InstallQuitSignals();
    if (!StartPlatform(options, &error)) {
        std::fprintf(stderr, "pump: %s\n", error.c_str());
        PlatformExit(1);
    }
    if (prepare && !prepare(&error)) {
        std::fprintf(stderr, "pump: %s\n", error.c_str());
        PlatformExit(1);
    }
    // The CAN driver comes up with the device; when its peer is not there, "CAN1:" tries again
    // when it is opened and the program reports the failure its own way.
    if (!StartCanDevice(&error))
        std::fprintf(stderr, "CAN1: %s\n", error.c_str());
    if (CWinApp* app = AfxGetApp())
        app->InitInstance();
    PlatformExit(PlatformWaitForQuit());
}
