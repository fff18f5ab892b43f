#pragma once
// Page 11: the inclinometer alarm records of InclAlarRecdTxt.vorn, ten to a list page, in slot
// order (once more than 100 records were written, newer records stand in the lower slots).
// Reached from the records menu; its texts are built in, Chinese in every language.
#include "machine/MachineState.h"
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr UINT INCL_RECORD_TEMPLATE = 102;  // the plain page template
constexpr int INCL_RECORD_PAGE = 11;
constexpr int INCL_RECORD_ROWS = 10;           // rows 0 to 9
constexpr int INCL_RECORD_FOOTER = 10;         // row 10: the page line
constexpr int INCL_RECORD_ROW_LABELS = 11;
constexpr int INCL_RECORD_ROW_MEMBERS = 12;    // one more constructed than created
constexpr int INCL_RECORD_CAPTIONS = 3;
constexpr int INCL_RECORD_CAPTION_MEMBERS = 7;
constexpr int INCL_RECORD_LIST_PAGES = 10;     // 100 slots

constexpr int IDC_INCL_RECORD_TITLE = 20370;
constexpr int IDC_INCL_RECORD_FIRST_CAPTION = 6810;
constexpr int IDC_INCL_RECORD_FIRST_KEY = 20380;
constexpr int IDC_INCL_RECORD_FIRST_ROW = 20390;  // 20390 to 20400 (the footer)

constexpr COLORREF INCL_RECORD_ROW_GREEN = 0x00FF00;

// The text of row i (0 to 9) of a list page: empty for a slot never written.
CString FormatInclAlarmRow(int slot, const InclAlarmRecord& record);
// "第%d页/共%d页 共%d条".
CString FormatInclAlarmFooter(int listPage, int pageCount, DWORD count);

class CInclAlarmRecordDlg : public CDialog {
public:
    CInclAlarmRecordDlg();
    ~CInclAlarmRecordDlg() override;

    // ---- members, in order
    CColorLabel m_title;
    CColorLabel m_captions[INCL_RECORD_CAPTION_MEMBERS];
    CColorLabel m_rows[INCL_RECORD_ROW_MEMBERS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nTextGroup;
    int m_nDataGroup;
    int m_nPageCount;
    int m_nListPage;  // 0-based

    BOOL OnInitDialog() override;
    void Relayout();
    void OnEnterPage();
    // Row 0 to 9 of the shown list page, or the footer (10), in those colours; repaints it.
    void DrawRow(int row, COLORREF textColor, COLORREF backColor);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DrawAllRows();
    void SetKeyCaption(int key, const wchar_t* text);
};
