#pragma once
// The start-up dialog's direct calls into the pages that depend on the initial parameters.
// Each slot is filled once theApp has its page (AppStartupCalls in StartupCalls.cpp):
//
//     calls.UpdateRunPageTitle = [] { theApp.m_RunPageDlg.UpdateTitleText(); };
//
// An empty slot is skipped, so a page that does not exist yet is simply not refreshed.
#include <functional>

struct StartupPageCalls {
    // Once the controller's initial parameters were taken (timer 1), pages 1, 2, 36 and 53.
    std::function<void()> LoadWizardPage1;  // CInitParamPage1Dlg::LoadFromParams
    std::function<void()> LoadWizardPage2;  // CInitParamPage2Dlg::LoadFromParams
    std::function<void()> LoadWizardPage3;  // CInitParamPage3Dlg::LoadFromParams
    std::function<void()> LoadWizardPage4;  // CInitParamPage4Dlg::LoadFromParams

    // After a changed machine configuration, and first of the refreshes below.
    std::function<void()> UpdateRunPageTitle;         // CRunPageDlg::UpdateTitleText
    // At the end of a handshake that found the display configured, after the title.
    std::function<void()> UpdateTurretAngleState;     // CRunPageDlg::UpdateTurretAngleState
    std::function<void()> UpdateParamMenuItemStates;  // CParamMenuDlg::UpdateItemStates
    std::function<void()> SelectPumpingItemSet;       // CPumpingParamDlg::SelectItemSet
    std::function<void()> EnableValveSignedRows;      // CValveCurrentDlg::EnableSignedRows
    std::function<void()> ShowPage44FullItemSet;      // CParamPage44Dlg::ShowFullItemSet

    // The four wizard pages, in that order.
    void LoadWizardPages() const;
    // Title, turret angle, parameter menu, pumping item set, valve rows, page 44, in that order.
    void RefreshAfterHandshake() const;
    void RefreshRunPageTitle() const;
};

// The program's calls, connected on first use.
StartupPageCalls& AppStartupCalls();
