#pragma once
// Page 24, the system function menu: the hub to which many pages' F2 returns. Nine functions,
// four of them behind the service password panel; F4 and F5 move the cursor, F6 opens.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CActiveFaultsDlg;

constexpr int SYS_FUNC_MENU_PAGE = 24;
constexpr int SYS_FUNC_MENU_ROWS = 9;
constexpr int IDC_SYSMENU_TITLE = 6800;
constexpr int IDC_SYSMENU_FIRST_ROW = 6810;
constexpr int IDC_SYSMENU_FIRST_KEY = 6900;

class CSysFuncMenuDlg : public CDialog {
public:
    explicit CSysFuncMenuDlg(CActiveFaultsDlg& activeFaults);
    ~CSysFuncMenuDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_rows[SYS_FUNC_MENU_ROWS];
    CColorLabel m_keys[SOFT_KEYS];
    int RowCount;
    int CursorRow;
    int m_nDataGroup;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Nothing is prepared on entry: the cursor stays where it was left.
    void OnEnterPage() {}
    void Relayout();
    // The language routine: the labels again; row 2 grey outside Chinese.
    void RebuildControls();
    void OnOk();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void OpenActiveFaults();
    CActiveFaultsDlg& m_activeFaults;
};
