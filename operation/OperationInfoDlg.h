#pragma once
// Page 56: the records menu: high-pressure records (55), forced-rotation records (57), the boom
// motion log (70) and the inclinometer alarm records (11). The cursor stays between visits.
#include <functional>

#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int OPERATION_INFO_PAGE = 56;
constexpr int OPERATION_INFO_ITEMS = 4;

constexpr int IDC_OPERATION_TITLE = 6800;
constexpr int IDC_OPERATION_FIRST_ITEM = 6810;
constexpr int IDC_OPERATION_FIRST_KEY = 6900;

class COperationInfoDlg : public CDialog {
public:
    COperationInfoDlg();
    ~COperationInfoDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_items[OPERATION_INFO_ITEMS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nCursor;
    // Refreshes the boom motion log's day list before page 70 is requested; set by the page
    // that owns the list (none yet: nothing to refresh).
    std::function<void()> m_refreshBoomLogDays;

    BOOL OnInitDialog() override;
    void Relayout();
    void OnOK() override;

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()
};
