#pragma once
// The pages that follow a confirmed initial-parameter save, called in this order. The program
// fills each slot where its page exists (app/StartupCalls.cpp); an empty slot is skipped.
#include <functional>

struct InitParamSaveCalls {
    std::function<void()> UpdateTurretAngleState;     // CRunPageDlg::UpdateTurretAngleState
    std::function<void()> UpdateTitleText;            // CRunPageDlg::UpdateTitleText
    std::function<void()> UpdateParamMenuItemStates;  // CParamMenuDlg::UpdateItemStates
    std::function<void()> SelectPumpingItemSet;       // CPumpingParamDlg::SelectItemSet
    std::function<void()> RedrawDeviceInfo;           // CDeviceInfoDlg::RedrawAllItems
    std::function<void()> ReloadDeviceInfo;           // CDeviceInfoDlg::ReloadDeviceInfo
    std::function<void()> EnableValveSignedRows;      // CValveCurrentDlg::EnableSignedRows
    std::function<void()> ShowPage44FullItemSet;      // CParamPage44Dlg::ShowFullItemSet

    void CallAll() const;
};

InitParamSaveCalls& InitParamSavedUpdates();
