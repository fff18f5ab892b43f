// The display program's entry: the platform parses the command line and runs theApp.
#include <string>
#include "app/PumpApp.h"
#include "machine/ServicePasswords.h"
#include "resources/GeneratedPictures.h"
#include "resources/ResourceFolder.h"
#include "sim/SimBackend.h"
#include "ui/PlainPage.h"

namespace {
bool PrepareDevice(std::string* error)
{
    RegisterSimBackend();
    // The pictures and the plain pages' template, before the first window is made.
    RegisterGeneratedPictures();
    RegisterPlainPageTemplate();
    if (!SeedResourceFolder(error))
        return false;
    // A device that kept the older password file gets it rewritten before anyone can read it.
    UpgradeServicePasswordFile();
    return true;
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
