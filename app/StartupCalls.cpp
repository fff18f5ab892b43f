#include "app/StartupCalls.h"

#include "app/PumpApp.h"

namespace {
void CallIfSet(const std::function<void()>& call)
{
    if (call)
        call();
}
}  // namespace

void StartupPageCalls::LoadWizardPages() const
{
    CallIfSet(LoadWizardPage1);
    CallIfSet(LoadWizardPage2);
    CallIfSet(LoadWizardPage3);
    CallIfSet(LoadWizardPage4);
}

void StartupPageCalls::RefreshAfterHandshake() const
{
    CallIfSet(UpdateRunPageTitle);
    CallIfSet(UpdateTurretAngleState);
    CallIfSet(UpdateParamMenuItemStates);
    CallIfSet(SelectPumpingItemSet);
    CallIfSet(EnableValveSignedRows);
    CallIfSet(ShowPage44FullItemSet);
}

void StartupPageCalls::RefreshRunPageTitle() const { CallIfSet(UpdateRunPageTitle); }

StartupPageCalls& AppStartupCalls()
{
    static StartupPageCalls calls = [] {
        StartupPageCalls connected;
        // One line a call, where theApp has the page:
        //     connected.UpdateRunPageTitle = [] { theApp.m_RunPageDlg.UpdateTitleText(); };
        connected.UpdateRunPageTitle = [] { theApp.m_RunPageDlg.UpdateTitleText(); };
        connected.UpdateTurretAngleState = [] { theApp.m_RunPageDlg.UpdateTurretAngleState(); };
        connected.UpdateParamMenuItemStates = [] { theApp.m_ParamMenuDlg.UpdateItemStates(); };
        connected.SelectPumpingItemSet = [] { theApp.m_PumpingParamDlg.SelectItemSet(); };
        connected.ShowPage44FullItemSet = [] { theApp.m_ParamPage44Dlg.ShowFullItemSet(); };
        connected.EnableValveSignedRows = [] { theApp.m_ValveCurrentDlg.EnableSignedRows(); };
        return connected;
    }();
    return calls;
}
