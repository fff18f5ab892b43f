#pragma once
// Page 53, the wizard's last page: items 31 to 38, and the save that hands the whole set to the
// controller and waits for its answer (timer 11).
#include "settings/InitParamPage1Dlg.h"
#include "settings/InitParamPage2Dlg.h"
#include "settings/InitParamPage3Dlg.h"

constexpr UINT_PTR SAVE_WAIT_TIMER = 11;
constexpr UINT SAVE_WAIT_MS = 201;
constexpr int IDC_SAVE_STATUS = 20481;

// The controller's answers in received group 1 byte 0.
constexpr BYTE SAVE_NO_ANSWER = 0xFF;
constexpr BYTE SAVE_STORED = 2;
constexpr BYTE SAVE_FAILED = 3;

class CInitParamPage4Dlg : public CInitParamWizardPage {
public:
    CInitParamPage4Dlg(CInitParamPage1Dlg& page1, CInitParamPage2Dlg& page2, CInitParamPage3Dlg& page3);

    // F1: the items, the checksum and the save mark into group 1's block; the group is sent
    // until the controller answers or a key stops the wait.
    void SaveParams() override;
    void ShowStatus(CString text);
    // True while timer 11 waits for the controller's answer.
    bool SaveWaiting() const { return m_bSaveWaiting; }

protected:
    void StopSaveWait() override;
    void OnPageTimer(UINT_PTR nIDEvent) override;

private:
    void ClearSaveBytes();

    CInitParamPage1Dlg& m_page1;
    CInitParamPage2Dlg& m_page2;
    CInitParamPage3Dlg& m_page3;
    bool m_bSaveWaiting = false;
};
