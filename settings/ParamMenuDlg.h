#pragma once
// Page 25, the parameter menu: the controller clock page and five parameter pages. The three
// boom drive current rows are grey while the remote-control type (wizard item 5) is 0.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int PARAM_MENU_PAGE = 25;
constexpr int PARAM_MENU_ROWS = 6;
constexpr int IDC_PARAMMENU_TITLE = 7000;
constexpr int IDC_PARAMMENU_FIRST_ROW = 7010;
constexpr int IDC_PARAMMENU_FIRST_KEY = 7100;

class CParamMenuDlg : public CDialog {
public:
    CParamMenuDlg();
    ~CParamMenuDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_rows[PARAM_MENU_ROWS];
    CColorLabel m_keys[SOFT_KEYS];
    int CursorRow;
    int m_nDataGroup;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnEnterPage() {}
    void Relayout();
    void RebuildControls();
    // Rows 3 to 5 grey while the high nibble of group 1 byte 10 is 0, else navy; no repaint.
    void UpdateItemStates();
    void OnOk();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()
};
