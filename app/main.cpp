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
    // The application object lives in the display's library; this use of it links it in (an
    // address that is never used would be dropped, and the object with it).
    if (AfxGetApp() != &theApp)
        return 1;
    return PlatformMain(argc, argv, PrepareDevice);
}
