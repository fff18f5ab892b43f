/*
 * Shows the symptoms as a two-column menu and passes the chosen index on to the chart page. The
 * cursor is a row index, visible only as the red background of its row, so a move repaints both
 * the old and the new row. Keys move the cursor or write a requested page number; the dialog does
 * not switch pages itself.
 */
#include "service/FaultSymptomMenuDlg.h"

#include "machine/MachineState.h"
#include "service/DiagnosisChartDlg.h"
#include "service/ServicePage.h"

namespace {

constexpr LabelLook kRowLook{.cornerWidth = 16, .cornerHeight = 16, .fontChinese = FONT_SONG_28,
                             .fontOther = FONT_SONG_28};

const SoftKeyFace kKeys[SOFT_KEYS] = {
    {FixedText(L"首页")}, {FixedText(L"返回")}, kBlankKey, kUpKey, kDownKey, {FixedText(L"确定")},
};

}  // namespace

BEGIN_MESSAGE_MAP(CFaultSymptomMenuDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CFaultSymptomMenuDlg::OnKey)
END_MESSAGE_MAP()

CFaultSymptomMenuDlg::CFaultSymptomMenuDlg(CDiagnosisChartDlg& chart)
    : CDialog(FAULT_SYMPTOM_TEMPLATE), m_nDataGroup(0), m_nItemCount(FAULT_SYMPTOM_ROWS), m_nCursor(0), m_chart(chart)
{
}

// The window is destroyed here, while the label members still exist; if it was never created there
// is nothing to do.
CFaultSymptomMenuDlg::~CFaultSymptomMenuDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CFaultSymptomMenuDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(FAULT_SYMPTOM_PAGE);
    MakeFullScreen(this);
    m_nCursor = 0;
    Relayout();
    return TRUE;
}

void CFaultSymptomMenuDlg::Relayout()
{
    const LabelSpec title{6800, Pixels(226, 2, 560, 46), kTitleLook, FixedText(L"故障分类")};
    CreatePageLabel(this, m_lblTitle, title, 0);
    for (int i = 0; i < FAULT_SYMPTOM_ROWS; ++i) {
        // Rows run left to right, then down: row 3 lands at x 204, y 58 + 50 = 108.
        const LabelSpec row{6810 + i, HalfSize(i % 2 == 0 ? 20 : 204, 58 + 50 * (i / 2), 160, 28), kRowLook,
                            FixedText(DiagnosisChart(i).title)};
        CreatePageLabel(this, m_lblRows[i], row, 0);
    }
    // Comes after the rows are created, so that the cursor is marked on a rebuilt page too.
    PaintRow(m_nCursor, LABEL_RED);
    CreateSoftKeys(this, m_lblKeys, 6900, kKeys, 0);
}

void CFaultSymptomMenuDlg::PaintRow(int row, COLORREF back)
{
    CColorLabel& label = m_lblRows[row];
    label.m_crBack = back;
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

// The first row in that direction that is not grey (this page has no grey rows: one step, wrapping).
void CFaultSymptomMenuDlg::MoveCursor(int step)
{
    // Navy also makes this row non-grey, so the search below, whose last candidate is this very
    // row, is sure to find a match.
    PaintRow(m_nCursor, LABEL_NAVY);
    for (int k = 1; k <= m_nItemCount; ++k) {
        // Adding m_nItemCount * k keeps the dividend from going negative: up from row 0, (0 - 1 +
        // 10) % 10 gives row 9.
        const int candidate = (m_nCursor + step * k + m_nItemCount * k) % m_nItemCount;
        if (m_lblRows[candidate].m_crBack != LABEL_GREY) {
            m_nCursor = candidate;
            break;
        }
    }
    PaintRow(m_nCursor, LABEL_RED);
}

void CFaultSymptomMenuDlg::MoveCursorUp() { MoveCursor(-1); }
void CFaultSymptomMenuDlg::MoveCursorDown() { MoveCursor(1); }

void CFaultSymptomMenuDlg::OnTimer(UINT_PTR nIDEvent) { CDialog::OnTimer(nIDEvent); }

LRESULT CFaultSymptomMenuDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = SERVICE_RUN_PAGE;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = SERVICE_MENU_PAGE;
        break;
    case KEYCODE_F3:
        break;
    case KEYCODE_F4:
        PaintKeyPressed(m_lblKeys[3]);
        MoveCursorUp();
        break;
    case KEYCODE_F5:
        PaintKeyPressed(m_lblKeys[4]);
        MoveCursorDown();
        break;
    case KEYCODE_F6:
        // Set before the page is requested, because the chart is built for the symptom held when
        // its page is shown.
        m_chart.SetSymptom(m_nCursor);
        theMachineState.RequestedPage = DIAGNOSIS_CHART_PAGE;
        break;
    default:
        ReleasePressedKeys(m_lblKeys);
        break;
    }
    return 0;
}
