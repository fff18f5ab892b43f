#pragma once
// Page 18: the faults that have begun and not yet ended, as tblFAULT holds them, newest first,
// five to a list page. Each fault takes two lines: its text and its start time. The system
// menu loads the list (LoadActiveFaults under SQLiteMutex), sets the first list page and shows
// it just before it requests the page; the page itself never reloads it.
#include "machine/MachineState.h"
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr UINT ACTIVE_FAULTS_TEMPLATE = 102;  // the plain page template
constexpr int ACTIVE_FAULTS_PAGE = 18;
constexpr int ACTIVE_FAULTS_DATA_GROUP = 8;

constexpr int ACTIVE_FAULT_ROWS = 70;       // rows one load keeps; further open rows are not read
constexpr int FAULT_ROWS_PER_PAGE = 5;
constexpr int FAULT_ROW_LABELS = 11;        // 2k: text of row k, 2k + 1: its start time, 10: page line
constexpr int FAULT_PAGE_LINE_LABEL = 10;
constexpr int FAULT_LIST_PAGE_LIMIT = 10;   // F4 goes no further than list page 10

constexpr int IDC_FAULTS_TITLE = 5600;
constexpr int IDC_FAULTS_FIRST_ROW = 5710;  // 5710 to 5720
constexpr int IDC_FAULTS_FIRST_KEY = 6300;  // 6300 to 6305

// The page's own timer 1; while the page is shown the switcher's 27 ms timer 1 replaces it.
constexpr UINT_PTR FAULTS_TIMER_CAPTIONS = 1;
constexpr UINT FAULTS_TIMER_CAPTIONS_MS = 1012;

// F3 and F5 held together: deletes ErrorInfo.vorn.
constexpr BYTE KEYCODE_F3_F5 = 0x5F;

// "Start: 2024-05-07 08:09:10" from a 14-digit stamp YYYYMMDDhhmmss (characters past the 14th
// are not shown). A text shorter than a stamp is shown as it stands after "Start: ".
CString FormatFaultStartTime(const CString& stamp);

class CActiveFaultsDlg : public CDialog {
public:
    CActiveFaultsDlg();
    ~CActiveFaultsDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_rows[FAULT_ROW_LABELS];
    CColorLabel m_keys[SOFT_KEYS];
    CString m_strFaultCodes[ACTIVE_FAULT_ROWS];   // err_no of each row read, as text
    CString m_strStartTimes[ACTIVE_FAULT_ROWS];   // start_time of each row read
    int m_nNewestSeq;                             // FaultLogSeq at the last load
    int m_nPage;                                  // shown list page, 1-based
    int m_nPageCount;
    int m_nLastPageRows;                          // rows on a last list page that is not full, else 0
    int m_nFaultCount;                            // rows read at the last load

    // ---- the page
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Reads the unfinished rows of tblFAULT, newest first across the ring's wrap, at most
    // ACTIVE_FAULT_ROWS of them. Storage not ready: the connection is closed and marked for
    // reopening and the list stays as it was; a query whose 10 ms wait for SQLiteMutex fails
    // is skipped (when every query was skipped the list stays as it was).
    void LoadActiveFaults();
    // Counts the list pages and draws the five rows and the page line of list page `page`.
    void ShowFaultPage(int page);
    // Fills row label `label` from entry `entry` of the two arrays and repaints it.
    void DrawFaultRow(int label, int entry, COLORREF textColor, COLORREF backColor);
    // Sets the text of row label `label` for a fault code: codes 1 to 59 lead with the row's
    // running number on the shown list page.
    void FormatFaultText(int code, int label);
    void Relayout();
    // The language routine: the labels again in the new language, and the shown list page.
    void RebuildControls();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Runs one query of open rows and appends them to the arrays; false when the wait for
    // SQLiteMutex failed and the query was skipped.
    bool ReadOpenRows(const wchar_t* sql, int newestSeq, int& stored);
    void UpdatePageKeyCaptions();
};
