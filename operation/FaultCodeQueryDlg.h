#pragma once
// Page 19: choose a fault code (1 to 63) and look for its ended occurrences in tblFAULT; when
// there are any, page 46 lists them, else a not-found line stays on the page.
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CFaultOccurrenceDlg;

constexpr int FAULT_CODE_QUERY_PAGE = 19;
constexpr int FAULT_QUERY_LINES = 4;  // 0 the code, 1 not found, 2 the name, 3 the wait line
constexpr int FAULT_QUERY_ROW_WAIT_MS = 30;  // the two row queries wait longer for SQLiteMutex
constexpr int FAULT_QUERY_PAUSE_MS = 20;

constexpr int IDC_CODE_QUERY_TITLE = 5800;
constexpr int IDC_CODE_QUERY_HEADING = 5810;
constexpr int IDC_CODE_QUERY_FIRST_KEY = 5900;
constexpr int IDC_CODE_QUERY_FIRST_LINE = 5910;

// Line breaks for the name line, by characters of the text: a name of 17 to 32 characters is
// broken before its 17th, a longer one there and again at position 32 of the result.
CString BreakFaultNameLines(const CString& name);

class CFaultCodeQueryDlg : public CDialog {
public:
    explicit CFaultCodeQueryDlg(CFaultOccurrenceDlg& occurrences);
    ~CFaultCodeQueryDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_heading;
    CColorLabel m_lines[FAULT_QUERY_LINES];
    CColorLabel m_keys[SOFT_KEYS];
    BYTE m_bWaiting;
    int m_nNewestSeq;
    int m_nTotalSeen;

    BOOL OnInitDialog() override;
    void Relayout();
    void OnEnterPage();
    // Counts and reads the ended occurrences of SelectedFaultCode into FaultRecordTexts; true
    // when some were counted. FaultQueryCount is then the number of rows read.
    bool QueryFaultHistory();
    // F6: the query, then page 46 when something was found.
    void RunQuery();
    void DrawLine(int line, COLORREF textColor, COLORREF backColor);

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void StepCode(int step);
    CFaultOccurrenceDlg& m_occurrences;
};
