#pragma once
// Page 51: the last twenty overload records of tblOVERLOAD, five to a list page; each record
// takes two lines: its times and its pressures. The overload menu (page 50) loads and draws it
// when it requests the page. The display itself writes no overload record.
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int OVERLOAD_HISTORY_PAGE = 51;
constexpr int OVERLOAD_RECORDS = 20;
constexpr int OVERLOAD_FIELDS = 5;  // start_time, end_time, max_value, aver_value, over_end
constexpr int OVERLOAD_ROWS_PER_PAGE = 5;
constexpr int OVERLOAD_LINES = 11;  // 2k: times of record k, 2k + 1: its pressures, 10: page line
constexpr int OVERLOAD_PAGE_LINE = 10;

constexpr int IDC_OVERLOAD_HISTORY_TITLE = 20370;
constexpr int IDC_OVERLOAD_HISTORY_FIRST_KEY = 20380;
constexpr int IDC_OVERLOAD_HISTORY_FIRST_LINE = 20390;

// "%03s" as the panel's C library pads it: a text shorter than three characters with zeros.
CString ZeroPaddedText(const CString& text, int width);

class COverloadHistoryDlg : public CDialog {
public:
    COverloadHistoryDlg();
    ~COverloadHistoryDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_lines[OVERLOAD_LINES];
    CColorLabel m_keys[SOFT_KEYS];
    CString m_strOverloadTexts[OVERLOAD_RECORDS][OVERLOAD_FIELDS];
    DWORD m_nTotalSeen;
    DWORD m_nNewestSeq;
    int m_nRecordCount;  // rows read at the last load
    int m_nPage;         // 0-based
    int m_nPageCount;

    BOOL OnInitDialog() override;
    void Relayout();
    // True when records were counted; a failed load leaves the count 0 and the texts empty.
    bool LoadOverloadRecords();
    // What page 50 does when it opens the page: list page 0, fresh lines, loaded and drawn.
    void OpenFromMenu();
    void DrawRow(int line, COLORREF pressureColor, COLORREF timeColor, COLORREF backColor);

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DrawListPage();
    void TurnPage(int step);
};
