#include "app/PumpApp.h"

#include <cstdio>
#include "app/StartupDlg.h"
#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"
#include "operation/RunPageDlg.h"
#include "platform/Files.h"
#include "service/PumpTestSetup.h"
#include "ui/IniFile.h"

// theApp is built before theMachineState (which has the default priority) and so destroyed
// after it, whatever order the linker puts their files in.
CPumpApp theApp __attribute__((init_priority(200)));

BYTE DecidePumpTestMode()
{
    if (FILE* marker = _wfopen(L"\\VornKW\\PumpTestFinished.sign", L"r")) {
        std::fclose(marker);
        return 0;
    }
    CIniFile settings;
    settings.Load(L"\\VornZN\\PumpTest.ini");
    const int enable = settings.GetInt(L"PumpTest", L"Enable", 0);
    settings.Close();
    return enable == 1 ? 1 : 0;
}

BOOL CPumpApp::InitInstance()
{
    m_BoomMotionLog.Start();
    m_OperationInfoDlg.m_refreshBoomLogDays = [this] { m_BoomLogDateDlg.Refresh(); };
    PumpTestMode = DecidePumpTestMode();
    // In commissioning mode the test log opens here: OpenTestLog, PreloadBoomTestValues,
    // PreloadPumpTestValues.
    StartPumpTestLog();
    InstallPumpTestHooks();

    CStartupDlg startup;
    m_pMainWnd = &startup;
    // The run page raises no pop-up while the switcher shows the forced-function pop-up.
    RunPageExtensions().SwitchPopupShown = [] {
        const auto* shown = dynamic_cast<const CStartupDlg*>(theApp.m_pMainWnd);
        return shown != nullptr && shown->ShownPageNumber() == SWITCH_POPUP_PAGE;
    };
    SetFaultDatabase(&m_FaultDatabase);
    theMachineState.StartUp();  // its failures show their own message boxes
    SetDialogBkColor(0, 0);
    startup.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CPumpApp::ExitInstance()
{
    m_BoomMotionLog.Stop();
    return CWinApp::ExitInstance();
}
