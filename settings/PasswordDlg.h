#pragma once
// Page 23, the service password panel: the one gate in front of the service functions. A
// caller prepares an entry (BeginServicePasswordEntry, which lands in BeginEntry) and requests
// page 23; the user enters eight digits on the soft keys; a correct number opens the caller's
// target page, F1 returns to its return page. The number is compared with the password's
// stored hash only; no entered digit is logged, and only the digit under the cursor is shown.
#include "machine/MachineState.h"
#include "machine/ServicePasswords.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CRunPageDlg;

constexpr int PASSWORD_PAGE = 23;
constexpr int PASSWORD_DIGITS = 8;
constexpr int IDC_PASSWORD_TITLE = 6600;
constexpr int IDC_PASSWORD_STATUS = 6601;
constexpr int IDC_PASSWORD_PROMPT_0 = 6610;
constexpr int IDC_PASSWORD_PROMPT_1 = 6611;
constexpr int IDC_PASSWORD_ENTRY = 6710;
constexpr int IDC_PASSWORD_FIRST_KEY = 6700;

// StatusState
constexpr int PASSWORD_STATUS_ENTERING = 1;
constexpr int PASSWORD_STATUS_WRONG = 2;
constexpr int PASSWORD_STATUS_PRESS_OK = 3;

class CPasswordDlg : public CDialog {
public:
    explicit CPasswordDlg(CRunPageDlg& runPage);
    ~CPasswordDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_status;
    CColorLabel m_prompt0;
    CColorLabel m_prompt1;
    CColorLabel m_entry;
    CColorLabel m_keys[SOFT_KEYS];
    BYTE MaintenanceConfirm;
    int EnteredDigits[PASSWORD_DIGITS];
    int DigitCursor;
    ServicePassword ExpectedPassword;  // the password a correct entry must match
    int StatusState;
    int TargetPage;
    int ReturnPage;
    BYTE EntryStarted;
    int m_nDataGroup;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnEnterPage() {}
    void Relayout();
    void RebuildControls() { Relayout(); }

    // Prepares a new entry for a password, its target page and return page.
    void BeginEntry(ServicePassword expected, int targetPage, int returnPage);
    void Confirm();
    void ShowStatus(int state);
    void DrawCursorDigit(int at, int value, COLORREF text, COLORREF back);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void StartEntry();
    void NextDigit();
    void StepDigit(int step);
    void SetArrows(COLORREF color, bool repaint);
    void DrawDigitUnderCursor();
    // Forgets the digits, so that the panel shown again must be entered afresh.
    void ClearEntry();
    void ConfirmMaintenance();

    CRunPageDlg& m_runPage;
};
