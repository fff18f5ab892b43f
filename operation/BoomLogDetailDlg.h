#pragma once
// Page 73: one boom motion record in two tables, the six sections (remote value, valve PWM,
// angle) and the slewing gear with the machine's state; F3 and F4 step through the day's records.
#include "operation/BoomMotionLog.h"
#include "platform/GridCtrl.h"
#include "ui/BasePageDlg.h"

constexpr int BOOMLOG_SECTIONS_GRID_ID = 1;
constexpr int BOOMLOG_STATE_GRID_ID = 2;

class CBoomLogDetailDlg : public CBasePageDlg {
public:
    CBoomLogDetailDlg();
    ~CBoomLogDetailDlg() override;

    BOOL OnInitDialog() override;
    void SetRecord(WORD year, BYTE month, BYTE day, DWORD id);
    // Loads the record of the index and, once the window exists, shows it.
    void Refresh();
    void OnEnterPage() { Refresh(); }
    void OnKeyF2() override;
    void OnKeyF3() override;
    void OnKeyF4() override;

    CString FooterText() const;
    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override;

    // The texts of the two tables for a record (grid 1: 12 rows of 3 values; grid 2: 11 values).
    static void SectionTexts(const BoomMotionRecord& record, CString texts[12][3]);
    static void StateTexts(const BoomMotionRecord& record, CString texts[11]);

    BoomLogDay m_day;
    DWORD m_nIndex = 0;  // record ID - 1
    DWORD m_nCount = 0;
    DWORD m_nMinId = 0;
    DWORD m_nMaxId = 0;
    BoomMotionRecord m_record;
    CGridCtrl m_sections;
    CGridCtrl m_state;

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void CreateGrid(CGridCtrl& grid, const CRect& rect, int id, int rows, int columns);
    void ShowRecord();
};
