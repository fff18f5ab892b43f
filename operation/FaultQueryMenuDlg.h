#pragma once
// Page 48: the fault query menu. Item 0 opens the query by code (page 19), item 1 loads the
// list of all ended faults and opens it (page 49).
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CFaultHistoryDlg;

constexpr int FAULT_QUERY_MENU_PAGE = 48;
constexpr int FAULT_QUERY_MENU_ITEMS = 2;

constexpr int IDC_QUERY_MENU_TITLE = 20280;
constexpr int IDC_QUERY_MENU_WAIT = 20281;  // the wait line has an id of its own
constexpr int IDC_QUERY_MENU_FIRST_ITEM = 20290;
constexpr int IDC_QUERY_MENU_FIRST_KEY = 20300;

class CFaultQueryMenuDlg : public CDialog {
public:
    explicit CFaultQueryMenuDlg(CFaultHistoryDlg& history);
    ~CFaultQueryMenuDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_items[FAULT_QUERY_MENU_ITEMS];
    CColorLabel m_waitLine;
    CColorLabel m_keys[SOFT_KEYS];
    int m_nCursor;
    BYTE m_bWaiting;

    BOOL OnInitDialog() override;
    void Relayout();
    // Fresh labels, the cursor on the first enabled item, no wait line.
    void OnEnterPage();
    // F6: item 0 requests page 19; item 1 shows the wait line, loads page 49 and requests it.
    void OnOK() override;
    void ShowWaitMessage(COLORREF textColor, COLORREF backColor);

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CFaultHistoryDlg& m_history;
};
