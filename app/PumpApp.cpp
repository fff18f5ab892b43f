#include "app/PumpApp.h"

CPumpApp theApp;

BOOL CPumpApp::InitInstance()
{
    // The machine-state hub and the start-up dialog arrive with their issues; until then the
    // program only serves its devices and the bench.
    return FALSE;
}
