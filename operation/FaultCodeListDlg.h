#pragma once
// Page 47: fault codes 1 to 117 with their names, nine to a list page, 13 list pages.
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int FAULT_CODE_LIST_PAGE = 47;
constexpr int CODE_LIST_ROWS = 9;
constexpr int CODE_LIST_PAGES = 13;
constexpr int CODE_LIST_PAGE_LINE = 9;  // name label 9 is the page line

constexpr int IDC_CODE_LIST_TITLE = 20220;
constexpr int IDC_CODE_LIST_FIRST_HEADING = 20230;
constexpr int IDC_CODE_LIST_FIRST_KEY = 20240;
constexpr int IDC_CODE_LIST_FIRST_NAME = 2310;    // 2310 to 2319
constexpr int IDC_CODE_LIST_FIRST_NUMBER = 2320;  // 2320 to 2328

class CFaultCodeListDlg : public CDialog {
public:
    CFaultCodeListDlg();
    ~CFaultCodeListDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_headings[2];
    CColorLabel m_names[CODE_LIST_ROWS + 1];
    CColorLabel m_numbers[CODE_LIST_ROWS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nPage;  // 0 to 12

    BOOL OnInitDialog() override;
    // Fresh labels and the shown list page drawn.
    void Relayout();
    void OnEnterPage();
    // Row 0 to 8: the name of code 9 p + row + 1; row 9: the page line.
    void GetFaultName(int row, COLORREF textColor, COLORREF backColor);
    void GetCodeNumber(int row, COLORREF textColor, COLORREF backColor);

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DrawListPage();
    void TurnPage(int step);
};
