#pragma once
// Page 54: the menu of ten symptoms of the fault diagnosis; F6 opens the chosen symptom's chart
// (page 58). The cursor stays where it was from visit to visit.
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CDiagnosisChartDlg;

constexpr UINT FAULT_SYMPTOM_TEMPLATE = 102;
constexpr int FAULT_SYMPTOM_PAGE = 54;
constexpr int FAULT_SYMPTOM_ROWS = 10;

class CFaultSymptomMenuDlg : public CDialog {
public:
    explicit CFaultSymptomMenuDlg(CDiagnosisChartDlg& chart);
    ~CFaultSymptomMenuDlg() override;

    // ---- members, in order
    CColorLabel m_lblTitle;
    CColorLabel m_lblRows[FAULT_SYMPTOM_ROWS];
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;
    int m_nItemCount;
    int m_nCursor;

    BOOL OnInitDialog() override;
    void Relayout();
    void OnEnterPage() {}
    void MoveCursorUp();
    void MoveCursorDown();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void MoveCursor(int step);
    void PaintRow(int row, COLORREF back);

    CDiagnosisChartDlg& m_chart;
};
