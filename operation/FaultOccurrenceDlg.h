#pragma once
// Page 46: the ended occurrences of the code chosen on page 19, eight to a list page, under the
// code's name. The code query fills FaultRecordTexts and calls ShowResults before it requests
// the page. Its rectangles use the scaled, undoubled rule: doubled they would lie off the screen.
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CFaultCodeQueryDlg;

constexpr int FAULT_OCCURRENCE_PAGE = 46;
constexpr int OCCURRENCES_PER_PAGE = 8;
constexpr int OCCURRENCE_LABELS = 10;  // 0 the name, 1 to 8 occurrences, 9 the page line
constexpr int OCCURRENCE_PAGE_LINE = 9;

constexpr int IDC_OCCURRENCE_TITLE = 20160;
constexpr int IDC_OCCURRENCE_FIRST_HEADING = 20170;
constexpr int IDC_OCCURRENCE_FIRST_KEY = 20180;
constexpr int IDC_OCCURRENCE_FIRST_ROW = 20190;

class CFaultOccurrenceDlg : public CDialog {
public:
    explicit CFaultOccurrenceDlg(CFaultCodeQueryDlg& query);
    ~CFaultOccurrenceDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_headings[2];
    CColorLabel m_rows[OCCURRENCE_LABELS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nPage;  // 0-based
    int m_nPageCount;

    BOOL OnInitDialog() override;
    void Relayout();
    // Clears the query's wait and found flags and draws list page 0 of the rows read.
    void ShowResults();
    void DrawRow(int label, COLORREF nameColor, COLORREF timeColor, COLORREF backColor);
    // The numbered Chinese name of a code.
    static CString FormatFaultText(int code);

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DrawListPage();
    void TurnPage(int step);
    CFaultCodeQueryDlg& m_query;
};
