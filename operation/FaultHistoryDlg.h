#pragma once
// Page 49: every ended fault of tblFAULT, newest first, five to a list page. Each fault takes
// two labels: its numbered name and its start and end time. The query menu (page 48) loads the
// list (LoadAndShow) before it requests the page; the page itself never reloads it.
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int FAULT_HISTORY_PAGE = 49;
constexpr int FAULT_HISTORY_ROWS_PER_PAGE = 5;
constexpr int FAULT_HISTORY_LABELS = 11;  // 2k: name of row k, 2k + 1: its times, 10: page line
constexpr int FAULT_HISTORY_PAGE_LINE = 10;

class CFaultQueryMenuDlg;

constexpr int IDC_HISTORY_TITLE = 20310;
constexpr int IDC_HISTORY_FIRST_KEY = 20330;
constexpr int IDC_HISTORY_FIRST_ROW = 20340;

class CFaultHistoryDlg : public CDialog {
public:
    // The query menu whose wait line the page clears once the list was loaded.
    explicit CFaultHistoryDlg(CFaultQueryMenuDlg& menu);
    ~CFaultHistoryDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_rows[FAULT_HISTORY_LABELS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nPage;          // shown list page, 0-based
    int m_nPageCount;
    int m_nNewestSeq;     // FaultLogSeq at the last load
    int m_nTotalSeen;     // FaultLogTotal at the last load
    int m_nRecordCount;   // ended faults read at the last load

    BOOL OnInitDialog() override;
    void Relayout();
    // Counts the ended faults, then reads them newest first (across the ring's wrap) into
    // FaultRecordTexts. False when none was counted (or the storage is not ready, or the
    // database failed): the counts are then 0.
    bool LoadFaultHistory();
    // Fresh labels, list page 0, and when records were found the first list page drawn.
    void LoadAndShow();
    void DrawRow(int label, COLORREF nameColor, COLORREF timeColor, COLORREF backColor);
    void PrevPage();
    void NextPage();

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DrawListPage();
    CFaultQueryMenuDlg& m_menu;
};
