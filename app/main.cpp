// The display program's entry: the platform parses the command line and runs theApp.
#include <string>
#include "app/PumpApp.h"
#include "resources/ResourceFolder.h"
#include "sim/SimBackend.h"

namespace {
bool PrepareDevice(std::string* error)
{
    RegisterSimBackend();
    return SeedResourceFolder(error);
}
}  // namespace

int main(int argc, char** argv)
{
    CWinApp* app = &theApp;  // the application object lives in the display's library
    (void)app;
    return PlatformMain(argc, argv, PrepareDevice);
}
