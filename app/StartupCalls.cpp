/*
 * Connects the start-up and later changes of parameters or language to the pages of theApp that
 * must follow them. AppStartupCalls fills three sets at its first use: the slots the start-up
 * dialog runs through StartupPageCalls, the calls reached through InitParamSavedUpdates, and the
 * language routines listed by page number. The lambdas touch the pages only when run, so
 * connecting them needs no windows yet. CStartupDlg's default constructor calls AppStartupCalls,
 * and before a first call none of these lambdas is in place.
 */
#include "app/StartupCalls.h"

#include "app/PumpApp.h"
#include "settings/InitParamSaveCalls.h"
#include "settings/LanguageRoutines.h"

namespace {
// Calling an empty std::function throws std::bad_function_call, so the test lets an empty slot be
// passed over and the calls after it still run.
void CallIfSet(const std::function<void()>& call)
{
    if (call)
        call();
}
}  // namespace

// The start-up dialog calls this after CreatePages and once TakeControllerParams has succeeded, so
// the pages load from parameters that have arrived. The handshake timer starts only afterwards.
void StartupPageCalls::LoadWizardPages() const
{
    CallIfSet(LoadWizardPage1);
    CallIfSet(LoadWizardPage2);
    CallIfSet(LoadWizardPage3);
    CallIfSet(LoadWizardPage4);
}

// RunHandshake calls this on the configured verdict, before it requests the run page, so the title
// and turret refreshes come before the switcher shows that page. The order is set here and not by
// the order in which AppStartupCalls fills the slots.
void StartupPageCalls::RefreshAfterHandshake() const
{
    CallIfSet(UpdateRunPageTitle);
    CallIfSet(UpdateTurretAngleState);
    CallIfSet(UpdateParamMenuItemStates);
    CallIfSet(SelectPumpingItemSet);
    CallIfSet(EnableValveSignedRows);
    CallIfSet(ShowPage44FullItemSet);
}

// Refreshes the title alone, for when CheckMachineConfig finds changed configuration bytes and
// when the handshake ends without initial parameters.
void StartupPageCalls::RefreshRunPageTitle() const { CallIfSet(UpdateRunPageTitle); }

StartupPageCalls& AppStartupCalls()
{
    // The lambda runs at the first call and not again. It returns the start-up slots by value but
    // fills the other two sets through references, so those change as a side effect of asking for
    // the first.
    static StartupPageCalls calls = [] {
        StartupPageCalls connected;
        // One line a call, where theApp has the page:
        //     connected.UpdateRunPageTitle = [] { theApp.m_RunPageDlg.UpdateTitleText(); };
        connected.UpdateRunPageTitle = [] { theApp.m_RunPageDlg.UpdateTitleText(); };
        // Nothing is captured: theApp is a global, so the stored function holds no pointer of its
        // own and reaches the page when it is called.
        connected.UpdateTurretAngleState = [] { theApp.m_RunPageDlg.UpdateTurretAngleState(); };
        connected.UpdateParamMenuItemStates = [] { theApp.m_ParamMenuDlg.UpdateItemStates(); };
        connected.SelectPumpingItemSet = [] { theApp.m_PumpingParamDlg.SelectItemSet(); };
        connected.ShowPage44FullItemSet = [] { theApp.m_ParamPage44Dlg.ShowFullItemSet(); };
        connected.EnableValveSignedRows = [] { theApp.m_ValveCurrentDlg.EnableSignedRows(); };
        connected.LoadWizardPage1 = [] { theApp.m_InitParamPage1Dlg.LoadFromParams(); };
        connected.LoadWizardPage2 = [] { theApp.m_InitParamPage2Dlg.LoadFromParams(); };
        connected.LoadWizardPage3 = [] { theApp.m_InitParamPage3Dlg.LoadFromParams(); };
        connected.LoadWizardPage4 = [] { theApp.m_InitParamPage4Dlg.LoadFromParams(); };

        // After a confirmed initial-parameter save.
        InitParamSaveCalls& saved = InitParamSavedUpdates();
        // The same six refreshes as in RefreshAfterHandshake, kept in a separate set, plus two for
        // the device information page. A page that must follow the parameters both at start and
        // after a save needs its call in both sets.
        saved.UpdateTurretAngleState = [] { theApp.m_RunPageDlg.UpdateTurretAngleState(); };
        saved.UpdateTitleText = [] { theApp.m_RunPageDlg.UpdateTitleText(); };
        saved.UpdateParamMenuItemStates = [] { theApp.m_ParamMenuDlg.UpdateItemStates(); };
        saved.SelectPumpingItemSet = [] { theApp.m_PumpingParamDlg.SelectItemSet(); };
        saved.RedrawDeviceInfo = [] { theApp.m_DeviceInfoDlg.RedrawAllItems(); };
        saved.ReloadDeviceInfo = [] { theApp.m_DeviceInfoDlg.ReloadDeviceInfo(); };
        saved.EnableValveSignedRows = [] { theApp.m_ValveCurrentDlg.EnableSignedRows(); };
        saved.ShowPage44FullItemSet = [] { theApp.m_ParamPage44Dlg.ShowFullItemSet(); };

        // After a change of language, each page that has a routine.
        LanguageRoutineList& language = LanguageRoutines();
        // The first argument is the page number, as in the page table: the wizard's third page is
        // 36 and its fourth 53. The numbers are written out, so renumbering a page in the table
        // means changing its line here too.
        language.Set(1, [] { theApp.m_InitParamPage1Dlg.RebuildControls(); });
        language.Set(2, [] { theApp.m_InitParamPage2Dlg.RebuildControls(); });
        language.Set(36, [] { theApp.m_InitParamPage3Dlg.RebuildControls(); });
        language.Set(23, [] { theApp.m_PasswordDlg.RebuildControls(); });
        language.Set(24, [] { theApp.m_SysFuncMenuDlg.RebuildControls(); });
        language.Set(25, [] { theApp.m_ParamMenuDlg.RebuildControls(); });
        language.Set(3, [] { theApp.m_RunPageDlg.RebuildControls(); });
        // The input and output test pages, 28 to 34 and 4 to 7, redraw their lamps where the other
        // pages in this list rebuild their controls.
        language.Set(28, [] { theApp.m_IntlInputTest1Dlg.RedrawAllLamps(); });
        language.Set(29, [] { theApp.m_IntlInputTest2Dlg.RedrawAllLamps(); });
        language.Set(30, [] { theApp.m_IntlInputTest3Dlg.RedrawAllLamps(); });
        language.Set(31, [] { theApp.m_IntlInputTest4Dlg.RedrawAllLamps(); });
        language.Set(32, [] { theApp.m_IntlOutputTest1Dlg.RedrawAllLamps(); });
        language.Set(33, [] { theApp.m_IntlOutputTest2Dlg.RedrawAllLamps(); });
        language.Set(34, [] { theApp.m_IntlOutputTest3Dlg.RedrawAllLamps(); });
        language.Set(4, [] { theApp.m_InputTest1Dlg.RedrawAllLamps(); });
        language.Set(5, [] { theApp.m_InputTest2Dlg.RedrawAllLamps(); });
        language.Set(6, [] { theApp.m_OutputTest1Dlg.RedrawAllLamps(); });
        language.Set(7, [] { theApp.m_OutputTest2Dlg.RedrawAllLamps(); });
        language.Set(8, [] { theApp.m_ValveCurrentDlg.RebuildControls(); });
        language.Set(42, [] { theApp.m_ValveCurrent2Dlg.RebuildControls(); });
        language.Set(9, [] { theApp.m_GeneralParam1Dlg.RebuildControls(); });
        language.Set(10, [] { theApp.m_PumpingParamDlg.RebuildControls(); });
        language.Set(38, [] { theApp.m_ParamPage38Dlg.RebuildControls(); });
        language.Set(41, [] { theApp.m_BoomDampingDlg.RebuildControls(); });
        language.Set(12, [] { theApp.m_BoomRangeFast1Dlg.RebuildControls(); });
        language.Set(13, [] { theApp.m_BoomRangeFast2Dlg.RebuildControls(); });
        language.Set(14, [] { theApp.m_BoomRangeSlow1Dlg.RebuildControls(); });
        language.Set(15, [] { theApp.m_BoomRangeSlow2Dlg.RebuildControls(); });
        language.Set(16, [] { theApp.m_BoomSlope1Dlg.RebuildControls(); });
        language.Set(17, [] { theApp.m_BoomSlope2Dlg.RebuildControls(); });
        language.Set(39, [] { theApp.m_ClockSetDlg.RebuildControls(); });
        language.Set(26, [] { theApp.m_SwitchPopupDlg.RebuildControls(); });
        language.Set(18, [] { theApp.m_ActiveFaultsDlg.RebuildControls(); });
        language.Set(44, [] { theApp.m_ParamPage44Dlg.RebuildControls(); });
        // A page is connected here only if it has its own line; pages 80 to 93, for example, have
        // none.
        language.Set(59, [] { theApp.m_RealTimeInfoDlg.RebuildControls(); });
        language.Set(52, [] { theApp.m_OverloadRealtimeDlg.RebuildControls(); });
        language.Set(53, [] { theApp.m_InitParamPage4Dlg.RebuildControls(); });
        return connected;
    }();
    return calls;
}
