#pragma once
// The pages of the last ten starts of an operation (57 forced rotation, 55 high pressure): a
// ten-row ring table of Fault.db read newest first when the page is entered, one start time a
// row. Each page says only which table, which buffers and which title.
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int START_RECORD_LINES = 10;

constexpr int IDC_START_RECORD_TITLE = 20570;
constexpr int IDC_START_RECORD_FIRST_KEY = 20580;
constexpr int IDC_START_RECORD_FIRST_ROW = 20590;

struct StartRecordTable {
    const char* pageName;         // for messages
    const wchar_t* countSql;      // count(*) of slots 1 to 10
    const wchar_t* newerSql;      // slots newest..1, newest bound
    const wchar_t* olderSql;      // slots 10..newest + 1, newest bound
    const wchar_t* titleChinese;
    const wchar_t* titleOther;
    CString* texts;               // START_RECORD_ROWS start times
    int* count;                   // rows read
    const DWORD* logTotal;        // the ring's total and newest slot, kept by its logger
    const DWORD* logSeq;
};

class CStartRecordDlg : public CDialog {
public:
    CStartRecordDlg(int page, const StartRecordTable& table);
    ~CStartRecordDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_rows[START_RECORD_LINES];
    CColorLabel m_keys[SOFT_KEYS];
    DWORD m_nTotalSeen;  // copies of the ring's total and newest slot at the last load
    DWORD m_nNewestSeq;

    BOOL OnInitDialog() override;
    void Relayout();
    // Fresh rows, the records loaded and drawn.
    void OnEnterPage();
    // The start times newest first into the page's buffer; true when records were counted. A
    // failed load leaves the count 0 and the buffer empty.
    bool LoadRecords();
    void DrawRow(int row, COLORREF textColor, COLORREF backColor);

    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    int m_nPage;
    const StartRecordTable& m_table;
};
