#pragma once
// Page 50: the overload menu: real-time values (page 52) or the history (page 51). Pages 50 to
// 52 are reached only from one another.
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class COverloadHistoryDlg;

constexpr int OVERLOAD_MENU_PAGE = 50;
constexpr int OVERLOAD_MENU_ITEMS = 2;

constexpr int IDC_OVERLOAD_MENU_TITLE = 20450;
constexpr int IDC_OVERLOAD_MENU_LINE = 20451;
constexpr int IDC_OVERLOAD_MENU_FIRST_ITEM = 20453;
constexpr int IDC_OVERLOAD_MENU_FIRST_KEY = 20460;

class COverloadMenuDlg : public CDialog {
public:
    explicit COverloadMenuDlg(COverloadHistoryDlg& history);
    ~COverloadMenuDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_items[OVERLOAD_MENU_ITEMS];
    CColorLabel m_line;  // stays empty
    CColorLabel m_keys[SOFT_KEYS];
    int m_nCursor;

    BOOL OnInitDialog() override;
    void Relayout();
    void OnOK() override;

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    COverloadHistoryDlg& m_history;
};
