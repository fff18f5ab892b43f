/*
 * Gives the start-up tests a clean device, pages that log their creation, and a message loop with
 * a time limit. StartupFixture points the device root at its own directory, resets the shared
 * globals and registers the template, so it must exist before a fake page's window is made. That
 * state and the creation log belong to the whole process, so fixtures must not overlap.
 */
#include "tests/app/switcher/FakePages.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "resources/GeneratedPictures.h"
#include "ui/PlainPage.h"

std::vector<int>& PageCreationLog()
{
    static std::vector<int> log;
    return log;
}

BEGIN_MESSAGE_MAP(CFakePage, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CFakePage::OnInitDialog()
{
    CDialog::OnInitDialog();
    MakeFullScreen(this);
    PageCreationLog().push_back(m_number);
    return TRUE;
}

int CFakePage::TicksOf(UINT_PTR id) const
{
    int n = 0;
    for (UINT_PTR tick : m_ticks)
        n += tick == id ? 1 : 0;
    return n;
}

void RegisterFakePageTemplate()
{
    DialogTemplate page;
    page.dialogUnits = false;
    page.cx = 640;
    page.cy = 480;
    page.style = WS_POPUP;
    RegisterDialogTemplate(FAKE_PAGE_TEMPLATE, page);
}

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the time, so one that already holds succeeds without pumping,
    // even with a timeout of 0.
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        PumpMessages(5);
    }
    return true;
}

void PumpFor(int ms) { PumpMessages(static_cast<DWORD>(ms)); }

StartupFixture::StartupFixture()
{
    std::filesystem::create_directories(root.Join("VornKW"));
    std::filesystem::create_directories(root.Join("VornZN"));
    SetDeviceRoot(root.path());
    SetStorageReady(true);
    ResetCanGlobals();
    theMachineState.InitMachineState();
    FaultLoggingArmed = 0;
    LastShownPage = 0;
    DotsPhase = 0;
    PageCreationLog().clear();
    RegisterFakePageTemplate();
    // Fixtures are built many times in one process, but the pictures are registered only for the
    // first.
    static std::once_flag pictures;
    std::call_once(pictures, RegisterGeneratedPictures);
}

StartupFixture::~StartupFixture()
{
    // Keeps the next test from finding a pointer to a window of this one.
    theMachineState.KeyTargetWnd = nullptr;
    SetStorageReady(true);
}

std::vector<unsigned char> StartupFixture::ReadDeviceFile(const std::string& relative) const
{
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(root.Join(relative).c_str(), "rb");
    if (!file)
        return bytes;
    // Returns at most the first 256 bytes. A missing file and an empty one both give an empty
    // vector.
    unsigned char buffer[256];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    bytes.assign(buffer, buffer + n);
    return bytes;
}

RecordedCalls::RecordedCalls()
{
    // The recorders hold this object's address, so a copy's calls would still write to the
    // original's log.
    auto record = [this](const char* name) { return [this, name] { log.push_back(name); }; };
    calls.LoadWizardPage1 = record("wizard1");
    calls.LoadWizardPage2 = record("wizard2");
    calls.LoadWizardPage3 = record("wizard3");
    calls.LoadWizardPage4 = record("wizard4");
    calls.UpdateRunPageTitle = record("title");
    calls.UpdateTurretAngleState = record("turret");
    calls.UpdateParamMenuItemStates = record("menu");
    calls.SelectPumpingItemSet = record("pumping");
    calls.EnableValveSignedRows = record("valve");
    calls.ShowPage44FullItemSet = record("page44");
}
