/*
 * Shows one symptom's diagnosis chart: boxes coloured by whether their condition is met, cells
 * with live values, and lines painted on the window itself. SetSymptom has to come before the
 * first fast tick, because that tick, not OnInitDialog, builds the labels. The tick also stops the
 * service timers and starts the page's own one, on which UpdateConditions compares fresh data with
 * two caches and repaints only what differs. F1 and F2 take the chart down through LeavePage
 * before they ask for another page.
 */
#include "service/DiagnosisChartDlg.h"

#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "service/ServicePage.h"

namespace {

constexpr int kGroup = 11;
constexpr int kSymptomMenuPage = 54;
constexpr COLORREF kMagenta = 0xFF00FF;

constexpr LabelLook kBoxLook{.back = LABEL_RED, .cornerWidth = 16, .cornerHeight = 16, .fontChinese = FONT_SONG_28,
                             .fontOther = FONT_SONG_28};
constexpr LabelLook kCellLook{.back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                              .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};

const SoftKeyFace kKeys[SOFT_KEYS] = {
    {FixedText(L"首页")}, {FixedText(L"返回")}, kBlankKey, kBlankKey, kBlankKey, kBlankKey,
};

// Units of two pixels to the pixel rectangle.
LabelRect UnitRect(int x, int y, int w, int h) { return Pixels(2 * x, 2 * y, 2 * (x + w), 2 * (y + h)); }

CString Decimal(int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}

}  // namespace

// The four values are first filled from the common layout, then some symptoms replace part of
// them; for symptoms 5 and 7 the last value keeps its common source. The highest index read is 34,
// so items must hold at least 35 bytes.
void FormatDiagnosisValues(int symptom, const BYTE* items, CString (&values)[DIAG_VALUES])
{
    values[0] = Decimal(GetU16(&items[0]));
    values[1] = Decimal(items[6]);
    values[2] = Decimal(GetU16(&items[2]));
    values[3] = Decimal(GetU16(&items[4]));
    if (symptom == 4) {
        values[0] = Decimal(items[34]);
    } else if (symptom == 5 || symptom == 7) {
        values[0] = Decimal(GetU16(&items[22]));
        values[1] = Decimal(GetU16(&items[0]));
        values[2] = Decimal(GetU16(&items[20]));
    } else if (symptom == 9) {
        values[0] = Decimal(GetU16(&items[0]));
        // The angle comes as a size in tenths of a degree with its sign in a byte of its own: 125
        // with items[31] at 1 gives -12.5°.
        values[1].Format(items[31] == 0 ? L"%.1f°" : L"-%.1f°", GetU16(&items[29]) * 0.1);
    }
}

BEGIN_MESSAGE_MAP(CDiagnosisChartDlg, CDialog)
ON_WM_TIMER()
ON_WM_PAINT()
ON_MESSAGE(WM_KEYSTATE, &CDiagnosisChartDlg::OnKey)
END_MESSAGE_MAP()

CDiagnosisChartDlg::CDiagnosisChartDlg()
    : CDialog(DIAGNOSIS_CHART_TEMPLATE), m_nDataGroup(kGroup), m_nSymptom(0), m_crBoxCache{}, m_bClearOnPaint(0)
{
}

CDiagnosisChartDlg::~CDiagnosisChartDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CDiagnosisChartDlg::SetSymptom(int index)
{
    // An index out of range leaves the earlier symptom in place. The labels are not rebuilt here,
    // while painting and condition checks use the new index at once, so a change belongs before
    // BuildChart.
    if (index >= 0 && index < DIAG_SYMPTOMS)
        m_nSymptom = index;
}

BOOL CDiagnosisChartDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(DIAGNOSIS_CHART_PAGE);
    MakeFullScreen(this);
    return TRUE;
}

void CDiagnosisChartDlg::BuildChart()
{
    const DiagChart& chart = DiagnosisChart(m_nSymptom);
    const LabelSpec title{6800, Pixels(226, 2, 560, 46), kTitleLook, FixedText(chart.title)};
    CreatePageLabel(this, m_lblTitle, title, 0);

    // Charts differ in their number of boxes, so all old ones go first; otherwise a shorter chart
    // would keep some of the previous one's.
    for (int i = 0; i < DIAG_MAX_BOXES; ++i) {
        if (m_lblBoxes[i].GetSafeHwnd())
            m_lblBoxes[i].DestroyWindow();
        // With 0 in the cache, the first UpdateConditions repaints every box whose colour is not
        // black.
        m_crBoxCache[i] = 0;
    }
    // The lines belong to no label, so the window itself must be repainted to show those of the
    // new chart.
    Invalidate(TRUE);
    // Entries beyond the label array's size are dropped, here and for the cells.
    for (size_t i = 0; i < chart.boxes.size() && i < DIAG_MAX_BOXES; ++i) {
        const DiagBox& box = chart.boxes[i];
        const LabelSpec spec{6810 + static_cast<int>(i), UnitRect(box.x, box.y, box.w, DIAG_BOX_UNITS_HIGH), kBoxLook,
                             FixedText(box.text)};
        CreatePageLabel(this, m_lblBoxes[i], spec, 0);
    }

    for (CColorLabel& cell : m_lblCells)
        if (cell.GetSafeHwnd())
            cell.DestroyWindow();
    for (CString& value : m_strValueCache)
        value = L"-1";  // every first value is shown
    for (size_t i = 0; i < chart.cells.size() && i < DIAG_MAX_CELLS; ++i) {
        const DiagCell& cell = chart.cells[i];
        LabelSpec spec{6910 + static_cast<int>(i), UnitRect(cell.x, cell.y, cell.w, DIAG_CELL_UNITS_HIGH), kCellLook,
                       cell.text ? FixedText(cell.text) : NoText()};
        // A cell without a text of its own is meant for a live value and stands out in magenta.
        // UpdateConditions writes value j into cell j, so a chart must list its value cells first
        // and in the order of the values.
        spec.look.text = cell.text ? LABEL_WHITE : kMagenta;
        CreatePageLabel(this, m_lblCells[i], spec, 0);
    }
    CreateSoftKeys(this, m_lblKeys, 6900, kKeys, 0);
}

void CDiagnosisChartDlg::UpdateConditions(COLORREF metColor, COLORREF unmetColor)
{
    const DiagChart& chart = DiagnosisChart(m_nSymptom);
    // The bytes are copied once, so that all boxes and values of a tick are worked out from the
    // same copy.
    BYTE items[40];
    for (int i = 0; i < 40; ++i)
        items[i] = theMachineState.RxData[kGroup][i];

    CString values[DIAG_VALUES];
    FormatDiagnosisValues(m_nSymptom, items, values);

    for (size_t i = 0; i < chart.boxes.size() && i < DIAG_MAX_BOXES; ++i) {
        const COLORREF colour = IsConditionMet(chart.boxes[i].code, items) ? metColor : unmetColor;
        CColorLabel& box = m_lblBoxes[i];
        box.m_crBack = colour;
        // The label gets its colour on each tick but is repainted only on a change, which avoids
        // needless redrawing.
        if (colour != m_crBoxCache[i]) {
            m_crBoxCache[i] = colour;
            if (box.GetSafeHwnd())
                box.Invalidate(TRUE);
        }
    }
    for (int j = 0; j < chart.valueCount && j < DIAG_VALUES; ++j) {
        CColorLabel& cell = m_lblCells[j];
        cell.m_strText = values[j];
        if (values[j] != m_strValueCache[j]) {
            m_strValueCache[j] = values[j];
            if (cell.GetSafeHwnd())
                cell.Invalidate(TRUE);
        }
    }
}

void CDiagnosisChartDlg::DrawChartLines(CDC& dc, CPen& pen)
{
    CPen* old = dc.SelectObject(&pen);
    // The background is filled before the lines are drawn, as it would cover them otherwise.
    dc.FillSolidRect(0, 38, 580, 480, LABEL_BLACK);
    for (const DiagLine& line : DiagnosisChart(m_nSymptom).lines) {
        // An empty line has no first point to move to; a line of one point passes but draws
        // nothing.
        if (line.points.empty())
            continue;
        // Line points are plain pixels, whereas boxes and cells are in units of two: a box at x =
        // 50 begins at pixel 100, where a line meeting it needs x = 100.
        dc.MoveTo(line.points[0].x, line.points[0].y);
        for (size_t i = 1; i < line.points.size(); ++i)
            dc.LineTo(line.points[i].x, line.points[i].y);
    }
    // The old pen goes back before the caller's pen is destroyed, since GDI must not lose a pen
    // that is still selected.
    dc.SelectObject(old);
}

void CDiagnosisChartDlg::OnPaint()
{
    CPaintDC dc(this);
    // The flag serves for one paint: the chart area is blanked without lines, and later paints
    // draw the chart again.
    if (m_bClearOnPaint) {
        m_bClearOnPaint = 0;
        dc.FillSolidRect(0, 0, 640, 320, LABEL_BLACK);
        return;
    }
    CPen pen(PS_SOLID, 4, LABEL_WHITE);
    DrawChartLines(dc, pen);
}

void CDiagnosisChartDlg::LeavePage()
{
    KillTimer(DIAG_TIMER_CONDITIONS);
    // The flag is set ahead of Invalidate, so that the paint it causes blanks the area instead of
    // drawing the lines.
    m_bClearOnPaint = 1;
    Invalidate(TRUE);
    if (m_lblTitle.GetSafeHwnd())
        m_lblTitle.DestroyWindow();
    for (CColorLabel& box : m_lblBoxes)
        if (box.GetSafeHwnd())
            box.DestroyWindow();
    for (CColorLabel& cell : m_lblCells)
        if (cell.GetSafeHwnd())
            cell.DestroyWindow();
}

void CDiagnosisChartDlg::OnTimer(UINT_PTR nIDEvent)
{
    // The fast tick serves as a single start signal: it stops itself, so the chart is built once
    // and not on every tick.
    if (nIDEvent == SERVICE_TIMER_FAST) {
        KillTimer(SERVICE_TIMER_FAST);
        KillTimer(SERVICE_TIMER_MEDIUM);
        KillTimer(SERVICE_TIMER_SLOW);
        BuildChart();
        SetTimer(DIAG_TIMER_CONDITIONS, DIAG_CONDITIONS_MS);
    } else if (nIDEvent == DIAG_TIMER_CONDITIONS) {
        UpdateConditions(DIAG_MET, DIAG_UNMET);
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CDiagnosisChartDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        // The chart is taken down before the new page is requested; the soft keys' labels are left
        // in place.
        LeavePage();
        theMachineState.RequestedPage = SERVICE_RUN_PAGE;
        break;
    case KEYCODE_F2:
        LeavePage();
        theMachineState.RequestedPage = kSymptomMenuPage;
        break;
    default:
        break;
    }
    return 0;
}
