#pragma once
// Page 58: the chart of one symptom: its condition boxes turn green when the controller reports
// the condition met (data group 11) and red when not, joined by white lines, with a few live
// values below. The chart is built on the first fast tick after each switch to the page and
// refreshed by timer 7 until F1 or F2 leaves.
#include "platform/Wnd.h"
#include "service/DiagnosisCharts.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr UINT DIAGNOSIS_CHART_TEMPLATE = 102;
constexpr int DIAGNOSIS_CHART_PAGE = 58;
constexpr UINT_PTR DIAG_TIMER_CONDITIONS = 7;
constexpr UINT DIAG_CONDITIONS_MS = 200;
constexpr COLORREF DIAG_MET = 0x008000;
constexpr COLORREF DIAG_UNMET = 0x0000FF;

// V0 to V3 of a symptom from the received items of group 11.
void FormatDiagnosisValues(int symptom, const BYTE* items, CString (&values)[DIAG_VALUES]);

class CDiagnosisChartDlg : public CDialog {
public:
    CDiagnosisChartDlg();
    ~CDiagnosisChartDlg() override;

    // ---- members, in order
    CColorLabel m_lblTitle;
    CColorLabel m_lblBoxes[DIAG_MAX_BOXES];
    CColorLabel m_lblCells[DIAG_MAX_CELLS];
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;
    int m_nSymptom;
    COLORREF m_crBoxCache[DIAG_MAX_BOXES];
    CString m_strValueCache[DIAG_VALUES];
    BYTE m_bClearOnPaint;

    // The chart is built when the page is next shown.
    void SetSymptom(int index);
    BOOL OnInitDialog() override;
    void BuildChart();
    void UpdateConditions(COLORREF metColor, COLORREF unmetColor);
    void LeavePage();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);
    afx_msg void OnPaint();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DrawChartLines(CDC& dc, CPen& pen);
};
