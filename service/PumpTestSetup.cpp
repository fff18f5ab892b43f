/*
 * Connects the commissioning test to the run page and takes it down again. The test log is opened
 * only while PumpTestMode is set, but the hooks go in whatever the mode, so the run page can reach
 * the link, login, upload and finishing routines. FinishPumpTest ends the mode in memory, on disk
 * and on the page.
 */
#include "service/PumpTestSetup.h"

#include <cstdio>

#include "machine/PumpTestValues.h"
#include "operation/RunPageDlg.h"
#include "platform/Files.h"
#include "machine/Seams.h"
#include "service/PumpTestLink.h"
#include "service/PumpTestLog.h"
#include "ui/IniFile.h"

void StartPumpTestLog()
{
    if (!PumpTestMode)
        return;
    OpenTestLog();
    PreloadBoomTestValues();
    PreloadPumpTestValues();
}

void InstallPumpTestHooks()
{
    RunPageHooks& hooks = RunPageExtensions();
    hooks.FinishPumpTest = FinishPumpTest;
    hooks.StartPumpTestLink = StartTestLink;
    hooks.Heartbeat = [](CRunPageDlg& page) { SendHeartbeat(page); };
    hooks.Login = SendLogin;
    hooks.BulkUploadStart = StartBulkUpload;
    hooks.LinkState = OnLinkState;
    hooks.LinkData = OnLinkData;
    hooks.LinkTimers = OnLinkTimerRequest;
    SetWaterRecordStore(StoreWaterTestRecord);
}

void FinishPumpTest(CRunPageDlg& page)
{
    // Stopped before the chord is checked, so the timer fires once even when the keys were let go.
    page.KillTimer(RUN_TIMER_FINISH_TEST);
    if (!page.m_bFinishChordHeld)
        return;
    PumpTestMode = 0;
    // Nothing is written into the marker, so it stays empty.
    if (FILE* marker = _wfopen(L"\\VornKW\\PumpTestFinished.sign", L"w"))
        std::fclose(marker);
    else
        std::fprintf(stderr, "PumpTest: the finished marker cannot be written\n");
    CIniFile settings;
    if (settings.LoadForWrite(L"\\VornZN\\PumpTest.ini"))
        settings.SetString(L"PumpTest", L"Enable", L"0", TRUE);
    else
        std::fprintf(stderr, "PumpTest: PumpTest.ini cannot be read; Enable left as it is\n");
    settings.Close();
    PumpTestActive = 0;
    page.m_keys[1].m_strText = L"";
    if (page.m_keys[1].GetSafeHwnd())
        page.m_keys[1].Invalidate();
    page.m_bFinishChordHeld = 0;
}
