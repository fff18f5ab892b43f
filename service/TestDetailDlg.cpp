/*
 * Drives the test detail pages from constant tables: OnInitDialog lays out the grid from a
 * DetailPageSpec and FillPage puts the logged items into its cells. Activating a page starts a
 * short one-shot timer that ends in the virtual OnRefillTimer, where a page fills itself again,
 * sets its key captions and may start the live timer. The measuring pages share CurrentTestKind
 * and MeasuringItem with the station pages. Soft key text and colour are state as well, since
 * several key handlers ignore a key that is blank or not white. A page is left by writing
 * theMachineState.RequestedPage.
 */
#include "service/TestDetailDlg.h"

#include <cstdio>

#include "machine/MachineState.h"
#include "service/PumpTestLink.h"
#include "service/PumpTestLog.h"
#include "service/TestStationDlg.h"

namespace {

// COLORREF keeps red in its low byte, so 0x0000FF is red, not blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;
constexpr UINT kTemplate = 102;
// Indexes into m_softKeys, one less than the number on the key.
constexpr int kF3 = 2, kF4 = 3, kF5 = 4;

// Shared by pages 90 to 93. Grid row n shows entry n - 1, because row 0 holds the headers.
const wchar_t* const kBoomRowLabels[] = {L"转台", L"1#臂架", L"2#臂架", L"3#臂架", L"4#臂架", L"5#臂架", L"6#臂架"};

// ---- page 84
const wchar_t* const k84Headers[] = {L"名称", L"测量值(MPa)", L"检验结果"};
const int k84Widths[] = {260, 155, 155};
const wchar_t* const k84Rows[] = {L"主溢流阀压力(大排量泵车)", L"主溢流阀压力(小排量泵车)"};
// Fields are row, value column, data id, result column and unit: {2, 1, 2, 2} puts item 2's value
// in row 2, column 1 and its verdict in column 2.
const DetailCell k84Cells[] = {{1, 1, 1, 2, L""}, {2, 1, 2, 2, L""}};
// The dialog keeps a reference to its spec, and the spec's spans point at the arrays above, so
// both must outlive the dialog; a temporary or local table would dangle.
const DetailPageSpec k84{84, PT_RELIEF_VALVE, L"液压系统参数调节1", 81, k84Headers, k84Widths, k84Rows, k84Cells, 2, false};

// ---- page 85
const wchar_t* const k85Headers[] = {L"名称", L"测量值(MPa)", L"检验结果"};
const int k85Widths[] = {240, 165, 165};
const wchar_t* const k85Rows[] = {L"前190主油泵恒压阀压力", L"后190主油泵恒压阀压力", L"搅拌压力", L"搅拌反转压力"};
const DetailCell k85Cells[] = {{1, 1, 1, 2, L""}, {2, 1, 2, 2, L""}, {3, 1, 3, 2, L""}, {4, 1, 4, 2, L""}};
const DetailPageSpec k85{85, PT_PUMP_PRESSURES, L"液压系统参数调节2", 81, k85Headers, k85Widths, k85Rows, k85Cells, 4, false};
// Row selected on page 85, 0 while none is. It lives outside the dialog, so the choice survives a
// new dialog object, and it doubles as the number written to MeasuringItem.
BYTE PumpPressureRow = 0;

// ---- page 87, 88, 89
const wchar_t* const k87Headers[] = {L"名称", L"PWM最小值", L"PWM最大值"};
const int k87Widths[] = {190, 190, 190};
const wchar_t* const k87Rows[] = {L"DT0低压", L"DT0高压", L"DT1低压", L"DT1高压"};
// Result column 0 means there is no verdict cell; FillPage colours the value itself instead.
const DetailCell k87Cells[] = {{1, 1, 1, 0, L""}, {1, 2, 2, 0, L""}, {2, 1, 3, 0, L""}, {2, 2, 4, 0, L""},
                               {3, 1, 5, 0, L""}, {3, 2, 6, 0, L""}, {4, 1, 7, 0, L""}, {4, 2, 8, 0, L""}};
// Pages 87, 88 and 89 split one kind's items between them: ids 1 to 8, 9 to 22 and 23 to 28. The
// minimum is 28 on each of the three, so a shorter item list leaves this page blank although its
// own eight might be there.
const DetailPageSpec k87{87, PT_MAIN_PUMP_PARAMS, L"主油泵参数", 81, k87Headers, k87Widths, k87Rows, k87Cells, 28, true};

const wchar_t* const k88Headers[] = {L"名称", L"高压", L"低压"};
const int k88Widths[] = {210, 180, 180};
const wchar_t* const k88Rows[] = {L">90%", L"80～90%", L"70～80%", L"60～70%", L"50～60%", L"<50%", L"最小值"};
// Ids run on from page 87, two to a row: row r takes 2r + 7 and 2r + 8, so row 1 has 9 and 10 and
// row 7 has 21 and 22.
const DetailCell k88Cells[] = {{1, 1, 9, 0, L""},  {1, 2, 10, 0, L""}, {2, 1, 11, 0, L""}, {2, 2, 12, 0, L""},
                               {3, 1, 13, 0, L""}, {3, 2, 14, 0, L""}, {4, 1, 15, 0, L""}, {4, 2, 16, 0, L""},
                               {5, 1, 17, 0, L""}, {5, 2, 18, 0, L""}, {6, 1, 19, 0, L""}, {6, 2, 20, 0, L""},
                               {7, 1, 21, 0, L""}, {7, 2, 22, 0, L""}};
const DetailPageSpec k88{88, PT_MAIN_PUMP_PARAMS, L"液控换向参数", 81, k88Headers, k88Widths, k88Rows, k88Cells, 28, true};

const wchar_t* const k89Headers[] = {L"名称", L"值"};
const int k89Widths[] = {300, 270};
const wchar_t* const k89Rows[] = {L"低压最小排量", L"高压最小排量", L"T1", L"T2", L"T3", L"T4"};
const DetailCell k89Cells[] = {{1, 1, 23, 0, L""},   {2, 1, 24, 0, L""},   {3, 1, 25, 0, L" ms"},
                               {4, 1, 26, 0, L" ms"}, {5, 1, 27, 0, L" ms"}, {6, 1, 28, 0, L" ms"}};
const DetailPageSpec k89{89, PT_MAIN_PUMP_PARAMS, L"电控换向参数", 81, k89Headers, k89Widths, k89Rows, k89Cells, 28, true};

// ---- pages 90, 91
const wchar_t* const kTimeHeaders[] = {L"臂架", L"展开/左旋时间", L"检验结果", L"收回/右旋时间", L"检验结果"};
const int kTimeWidths[] = {80, 150, 90, 150, 90};
// Odd ids are a row's first motion, even ids its second. Row 3 gives id 5 in column 1 with its
// verdict in column 2, and id 6 in column 3 with its verdict in column 4.
// CBoomTimeDlg::SelectedItem and OnLiveTimer rely on the same numbering, so change them together.
constexpr DetailCell TimeCell(BYTE row, bool second)
{
    return {row, static_cast<BYTE>(second ? 3 : 1), static_cast<BYTE>(second ? 2 * row : 2 * row - 1),
            static_cast<BYTE>(second ? 4 : 2), L" s"};
}
const DetailCell kTimeCells[] = {TimeCell(1, false), TimeCell(1, true), TimeCell(2, false), TimeCell(2, true),
                                 TimeCell(3, false), TimeCell(3, true), TimeCell(4, false), TimeCell(4, true),
                                 TimeCell(5, false), TimeCell(5, true), TimeCell(6, false), TimeCell(6, true),
                                 TimeCell(7, false), TimeCell(7, true)};
const DetailPageSpec k90{90, PT_BOOM_FAST_TIMES, L"臂架快档动作时间", 80, kTimeHeaders, kTimeWidths, kBoomRowLabels,
                         kTimeCells, 14, false};
const DetailPageSpec k91{91, PT_BOOM_SLOW_TIMES, L"臂架慢档动作时间", 80, kTimeHeaders, kTimeWidths, kBoomRowLabels,
                         kTimeCells, 14, false};

// ---- pages 92, 93
const wchar_t* const kPwmHeaders[] = {L"臂架", L"展开/左旋最小值", L"最大值", L"收回/右旋最小值", L"最大值"};
const int kPwmWidths[] = {80, 160, 80, 160, 80};
// Four ids to a row, counted left to right: row 2, column 1 is 4 * 2 - 4 + 1 = 5, and row 7,
// column 4 is 28, the minimum item count of both PWM pages.
constexpr DetailCell PwmCell(BYTE row, BYTE col)
{
    return {row, col, static_cast<BYTE>(4 * row - 4 + col), 0, L""};
}
const DetailCell kPwmCells[] = {
    PwmCell(1, 1), PwmCell(1, 2), PwmCell(1, 3), PwmCell(1, 4), PwmCell(2, 1), PwmCell(2, 2), PwmCell(2, 3),
    PwmCell(2, 4), PwmCell(3, 1), PwmCell(3, 2), PwmCell(3, 3), PwmCell(3, 4), PwmCell(4, 1), PwmCell(4, 2),
    PwmCell(4, 3), PwmCell(4, 4), PwmCell(5, 1), PwmCell(5, 2), PwmCell(5, 3), PwmCell(5, 4), PwmCell(6, 1),
    PwmCell(6, 2), PwmCell(6, 3), PwmCell(6, 4), PwmCell(7, 1), PwmCell(7, 2), PwmCell(7, 3), PwmCell(7, 4)};
const DetailPageSpec k92{92, PT_BOOM_FAST_PWM, L"臂架快档PWM", 80, kPwmHeaders, kPwmWidths, kBoomRowLabels, kPwmCells,
                         28, false};
const DetailPageSpec k93{93, PT_BOOM_SLOW_PWM, L"臂架慢档PWM", 80, kPwmHeaders, kPwmWidths, kBoomRowLabels, kPwmCells,
                         28, false};

// ---- page 86
const wchar_t* const k86Headers[] = {L"数据名称", L"测量值", L"数据名称", L"测量值"};
const int k86Widths[] = {110, 165, 130, 165};
const wchar_t* const k86Rows[] = {L"开始时间", L"开机状态", L"高压/低压", L"排量", L"搅拌压力", L"油温"};
// Labels for grid column 2. A spec has room for the labels of column 0 alone, so
// CWaterLogDlg::OnInitDialog writes these itself.
const wchar_t* const k86RightRows[] = {L"结束时间", L"近控/遥控", L"泵送状态", L"主系统压力", L"换向次数", L"数据上传时间"};
// No cells and no minimum: CWaterLogDlg overrides FillPage and reads the water log instead of test
// items.
const DetailPageSpec k86{86, PT_WATER_PUMPING, L"打水记录", 81, k86Headers, k86Widths, k86Rows, {}, 0, true};

const wchar_t* ResultText(BYTE result)
{
    return result == TEST_FAIL ? L"不合格" : result == TEST_PASS ? L"合格" : result == TEST_NO_ITEM ? L"无此项" : L"";
}
// A result that is neither pass nor fail stays white, including "no such item", which ResultText
// does put into words.
COLORREF ResultColor(BYTE result) { return result == TEST_FAIL ? kRed : result == TEST_PASS ? kGreen : kWhite; }

// Zero stands for "no time yet" and gives an empty text rather than the calendar's first day.
CString TimeText(DWORD seconds)
{
    if (seconds == 0)
        return CString();
    const CalendarTime t = CalendarFields(seconds);
    CString text;
    text.Format(L"%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// Selected cells of pages 90 and 91, handed to CBoomTimeDlg by reference so that a selection
// outlasts the dialog. Row 0 or column 0 means nothing is selected.
BYTE BoomFastRow = 0, BoomFastCol = 0, BoomSlowRow = 0, BoomSlowCol = 0;

}  // namespace

// ---------------------------------------------------------------- the family
BEGIN_MESSAGE_MAP(CTestDetailDlg, CGridListPageDlg)
ON_WM_ACTIVATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CTestDetailDlg::CTestDetailDlg(const DetailPageSpec& spec) : CGridListPageDlg(kTemplate, nullptr), m_spec(spec)
{
    m_nTextGroup = spec.page;
    m_nDataGroup = 0;
}

// Builds the grid from the spec, then calls the virtual FillPage. An overriding FillPage therefore
// runs before the derived OnInitDialog has done its own part, and must cope with that.
BOOL CTestDetailDlg::OnInitDialog()
{
    CGridListPageDlg::OnInitDialog();
    const int rows = static_cast<int>(m_spec.rowLabels.size());
    const int cols = static_cast<int>(m_spec.headers.size());
    // If the grid refuses the size, nothing more is set up; the cell calls below count on these
    // rows and columns existing.
    if (!m_grid.SetRowCount(rows + 1) || !m_grid.SetColumnCount(cols))
        return TRUE;
    m_grid.SetFixedRowCount(1);
    for (int col = 0; col < cols; ++col) {
        m_grid.SetItemText(0, col, m_spec.headers[static_cast<size_t>(col)]);
        m_grid.SetItemFgColour(0, col, kGreen);
        m_grid.SetItemFormat(0, col, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        m_grid.SetColumnWidth(col, m_spec.widths[static_cast<size_t>(col)]);
    }
    for (int row = 1; row <= rows; ++row) {
        for (int col = 0; col < cols; ++col)
            m_grid.SetItemFormat(row, col, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // Data rows start at 1, under the header, hence the row - 1 into the labels.
        m_grid.SetItemText(row, 0, m_spec.rowLabels[static_cast<size_t>(row - 1)]);
        if (m_spec.greenLabels)
            m_grid.SetItemFgColour(row, 0, kGreen);
    }
    m_title.m_strText = m_spec.title;
    // F3 to F6 start as blank boxes. A derived page sets its captions after calling this method,
    // or they would be wiped here.
    for (int key = kF3; key <= 5; ++key) {
        m_softKeys[key].m_strText = L"";
        m_softKeys[key].m_nShape = LABEL_SHAPE_BOX;
    }
    m_grid.ShowWindow(SW_SHOW);
    FillPage();
    return TRUE;
}

// Rewrites the value and verdict cells from the test log. Cells without data are written as empty
// text, so nothing from an earlier fill or a live value stays behind.
void CTestDetailDlg::FillPage()
{
    const std::vector<TestItem> items = GetTestItems(m_spec.kind);
    // All or nothing: with 3 of page 85's 4 items in the log, the four rows stay empty instead of
    // showing a partial set.
    const bool complete = items.size() >= m_spec.minItems;
    for (const DetailCell& cell : m_spec.cells) {
        CString value;
        BYTE result = TEST_NOT_JUDGED;
        // Ids count from 1 and serve as positions in the list, so item 5 is read from items[4].
        // The upper bound keeps a cell whose id is beyond the list from reading past its end.
        if (complete && cell.dataId >= 1 && cell.dataId <= items.size()) {
            const TestItem& item = items[cell.dataId - 1];
            // The unit goes on only after a real value; otherwise an empty item would show a lone
            // " ms".
            if (item.tszValue[0] != L'\0')
                value = CString(item.tszValue) + cell.unit;
            result = item.ucResult;
        }
        m_grid.SetItemText(cell.row, cell.valueCol, value);
        if (cell.resultCol != 0) {
            m_grid.SetItemText(cell.row, cell.resultCol, complete ? ResultText(result) : L"");
            m_grid.SetItemFgColour(cell.row, cell.resultCol, ResultColor(result));
        } else {
            m_grid.SetItemFgColour(cell.row, cell.valueCol, ResultColor(result));
        }
    }
    m_grid.Invalidate(TRUE);
}

// Asks for the page change by number. Since LiveRunning compares the same field, this also ends
// the live display of pages 84 and 85 at their next tick.
void CTestDetailDlg::OnKeyF2() { theMachineState.RequestedPage = static_cast<BYTE>(m_spec.returnPage); }

// Activation only arms a timer, so the refill runs from a later message, once this handler is
// done. Deactivation cancels a refill still pending; the live timer is left to OnLiveTimer, which
// decides itself when to stop.
void CTestDetailDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CGridListPageDlg::OnActivate(state, other, minimized);
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        // This page's own captions, not the list pages' page keys.
        if (m_spec.page != 86) {
            m_softKeys[kF3].m_strText = L"";
            m_softKeys[kF4].m_strText = L"";
        }
        SetTimer(DETAIL_REFILL_TIMER, 10);
    } else {
        KillTimer(DETAIL_REFILL_TIMER);
    }
}

void CTestDetailDlg::OnTimer(UINT_PTR id)
{
    if (id == DETAIL_REFILL_TIMER) {
        // A Windows timer repeats until killed, so this makes the refill happen once per
        // activation.
        KillTimer(DETAIL_REFILL_TIMER);
        OnRefillTimer();
        // Several OnRefillTimer versions change key text and colour without redrawing, so the keys
        // are redrawn here after the call.
        for (CColorLabel& key : m_softKeys)
            key.Invalidate(TRUE);
    } else if (id == DETAIL_LIVE_TIMER) {
        OnLiveTimer();
    } else {
        CGridListPageDlg::OnTimer(id);
    }
}

// Needs both the running test and the requested page to match, so a page that is on its way out
// stops updating even though its test goes on.
bool CTestDetailDlg::LiveRunning() const
{
    return CurrentTestKind == m_spec.kind && theMachineState.RequestedPage == m_spec.page;
}

// Setting a timer id that is already active replaces that timer, so repeated visits don't pile up
// timers.
void CTestDetailDlg::StartLiveWhileRunning()
{
    if (LiveRunning())
        SetTimer(DETAIL_LIVE_TIMER, DETAIL_LIVE_MS);
}

void CTestDetailDlg::OnLiveTimer()
{
    // The check comes before ShowLive, so a tick that arrives after the test has ended doesn't
    // overwrite the logged values with live ones.
    if (!LiveRunning()) {
        KillTimer(DETAIL_LIVE_TIMER);
        return;
    }
    ShowLive();
    m_grid.Invalidate(TRUE);
}

// ---------------------------------------------------------------- pages 90, 91
CBoomTimeDlg::CBoomTimeDlg(const DetailPageSpec& spec, Relaxed<WORD> (&times)[MOTION_TIME_ITEMS], void (*copy)(BYTE),
                           BYTE& row, BYTE& col)
    : CTestDetailDlg(spec), m_times(times), m_copy(copy), m_row(row), m_col(col)
{
}

BOOL CBoomTimeDlg::OnInitDialog()
{
    CTestDetailDlg::OnInitDialog();
    // Has to follow the base call, which blanks this key.
    m_softKeys[kF5].m_strText = L"开始\n测量";
    return TRUE;
}

// Turns the selected cell into an item number, the reverse of TimeCell: row 4, column 1 is 7 and
// row 4, column 3 is 8. Returns 0 when the row is outside 1 to 7 or the column is not a time
// column.
int CBoomTimeDlg::SelectedItem() const
{
    if (m_row < 1 || m_row > 7 || (m_col != 1 && m_col != 3))
        return 0;
    return m_col == 1 ? 2 * m_row - 1 : 2 * m_row;
}

void CBoomTimeDlg::Select()
{
    if (SelectedItem() != 0)
        m_grid.SetSelectedRange(m_row, m_col, m_row, m_col, TRUE);
}

// Sets the F5 caption and colour from the running kind, the selection and the measured item. White
// is what OnKeyF5 takes as permission, so the colours chosen here decide what the key can do; call
// this after a change to the selection.
void CBoomTimeDlg::UpdateMeasureKey()
{
    CColorLabel& key = m_softKeys[kF5];
    const int item = SelectedItem();
    // Read once, so the comparisons below work on the same value.
    const BYTE measuring = MeasuringItem;
    if (CurrentTestKind != m_spec.kind) {
        key.m_strText = L"开始\n测量";
        key.m_crText = kGrey;
    } else if (item == 0) {
        // 255 means the test runs but no item is being measured; 0 is what the station page writes
        // when the test ends.
        MeasuringItem = 255;
        key.m_strText = L"开始\n测量";
        key.m_crText = kGrey;
    } else if (item != measuring) {
        // With item 5 being measured and item 3 selected the key is grey, so a second measurement
        // can't start. The operator has to select item 5 again to stop it. With MeasuringItem at
        // 255 the key is white.
        key.m_strText = L"开始\n测量";
        key.m_crText = measuring >= 1 && measuring <= 14 ? kGrey : kWhite;
    } else {
        key.m_strText = L"停止\n测量";
        key.m_crText = kWhite;
    }
    key.Invalidate(TRUE);
}

// Fills first, then brings back the selection of the last visit, since the key's state depends on
// it.
void CBoomTimeDlg::OnRefillTimer()
{
    FillPage();
    Select();
    if (CurrentTestKind == m_spec.kind)
        SetTimer(DETAIL_LIVE_TIMER, DETAIL_LIVE_MS);
    UpdateMeasureKey();
}

// Unlike the base version this doesn't look at the requested page: the timer runs until the kind
// changes.
void CBoomTimeDlg::OnLiveTimer()
{
    if (CurrentTestKind != m_spec.kind) {
        KillTimer(DETAIL_LIVE_TIMER);
        return;
    }
    // Nothing is being measured right now. The timer keeps running, so a measurement started later
    // shows up without further action.
    const BYTE m = MeasuringItem;
    if (m < 1 || m > 14)
        return;
    CString text;
    text.Format(L"%d s", static_cast<int>(m_times[m - 1]));
    // Item 5 goes to row (5 + 1) / 2 = 3, column 1; item 6 to row 7 / 2 = 3 by integer division,
    // column 3.
    m_grid.SetItemText((m + 1) / 2, m % 2 == 1 ? 1 : 3, text);
    m_grid.Invalidate(TRUE);
}

// Switches between the two motions of the selected row, or starts at the first cell when there is
// no valid selection.
void CBoomTimeDlg::OnKeyF3()
{
    if (SelectedItem() == 0) {
        m_row = 1;
        m_col = 1;
    } else {
        m_col = m_col == 1 ? 3 : 1;
    }
    Select();
    UpdateMeasureKey();
}

// Moves down one row and from 7 back to 1, keeping the column; a column that holds no time becomes
// 1.
void CBoomTimeDlg::OnKeyF4()
{
    m_row = (m_row < 1 || m_row >= 7) ? 1 : static_cast<BYTE>(m_row + 1);
    if (m_col != 1 && m_col != 3)
        m_col = 1;
    Select();
    UpdateMeasureKey();
}

// Starts or stops measuring the selected item. The key's text and colour act as the guard, so
// UpdateMeasureKey must have run for the current selection.
void CBoomTimeDlg::OnKeyF5()
{
    const int item = SelectedItem();
    CColorLabel& key = m_softKeys[kF5];
    if (item == 0 || key.m_crText != kWhite || key.m_strText.IsEmpty())
        return;
    if (item == MeasuringItem) {
        // Stopping copies this one item to the test log. If the kind no longer runs, the
        // measurement is dropped without copying.
        if (CurrentTestKind == m_spec.kind)
            m_copy(static_cast<BYTE>(item));
        // Back to 255, not 0: the test itself goes on and another item can be measured.
        MeasuringItem = 255;
        key.m_strText = L"开始\n测量";
        m_grid.SetItemFgColour(m_row, 0, kWhite);
        m_grid.SetItemFgColour(0, m_col, kGreen);
    } else {
        MeasuringItem = static_cast<BYTE>(item);
        key.m_strText = L"停止\n测量";
        // The row label and the column header turn red to mark the measured cell; stopping
        // reverses both. That works because stopping requires the same cell to be selected.
        m_grid.SetItemFgColour(m_row, 0, kRed);
        m_grid.SetItemFgColour(0, m_col, kRed);
    }
    m_grid.Invalidate(TRUE);
    key.Invalidate(TRUE);
}

// The two motion-time pages differ just in what they bind: the spec, the live times, the copy
// function and the stored selection.
CBoomFastTimeDlg::CBoomFastTimeDlg()
    : CBoomTimeDlg(k90, PumpTestValues.FastMotionTimes, CopyBoomFastTimes, BoomFastRow, BoomFastCol)
{
}
CBoomSlowTimeDlg::CBoomSlowTimeDlg()
    : CBoomTimeDlg(k91, PumpTestValues.SlowMotionTimes, CopyBoomSlowTimes, BoomSlowRow, BoomSlowCol)
{
}

// ---------------------------------------------------------------- page 86
CWaterLogDlg::CWaterLogDlg() : CTestDetailDlg(k86) { m_nRowsPerPage = 1; }

// The base call already reaches this class's FillPage while m_log is still empty, which merely
// clears the cells; ReloadLog then brings in the records.
BOOL CWaterLogDlg::OnInitDialog()
{
    CTestDetailDlg::OnInitDialog();
    for (int row = 1; row <= 6; ++row) {
        m_grid.SetItemText(row, 2, k86RightRows[row - 1]);
        m_grid.SetItemFgColour(row, 2, kGreen);
    }
    ReloadLog();
    return TRUE;
}

// Takes a fresh copy of the log, then puts index and captions in line with it before drawing.
// FillPage reads the copy, so the record on screen stays the same until the next reload.
void CWaterLogDlg::ReloadLog()
{
    CopyWaterLog(m_log);
    m_nItemCount = static_cast<unsigned>(m_log.size());
    // One record a screen: the record count is the page count, so F4 turns records.
    m_nPageCount = m_nItemCount;
    // The log may be shorter than at the last visit; an index past its end returns to the first
    // record. An empty log leaves 0, which FillPage checks again.
    if (m_nPageIndex >= m_nItemCount)
        m_nPageIndex = 0;
    m_softKeys[kF3].m_strText = m_nPageIndex != 0 ? L"上页" : L"";
    // Adding 1 to the index instead of taking 1 from the count avoids unsigned wrap-around for an
    // empty log. With 3 records, index 2 gives 3 < 3, so the last one has no "next" caption.
    m_softKeys[kF4].m_strText = m_nPageIndex + 1 < m_nItemCount ? L"下页" : L"";
    FillPage();
}

void CWaterLogDlg::OnKeyF3()
{
    // The reload comes after the page step, so the captions and the record follow the new index.
    PrevPage();
    ReloadLog();
}

void CWaterLogDlg::OnKeyF4()
{
    NextPage();
    ReloadLog();
}

void CWaterLogDlg::FillPage()
{
    // Clears both value columns first, so an empty log doesn't leave the previous record on
    // screen.
    for (int row = 1; row <= 6; ++row) {
        m_grid.SetItemText(row, 1, L"");
        m_grid.SetItemText(row, 3, L"");
    }
    m_nRowsShown = 0;
    if (m_nPageIndex < m_log.size()) {
        m_nRowsShown = 6;
        const WaterLogRecord& r = m_log[m_nPageIndex];
        // Gives an empty text for a code without a name; 2 has a name only where a third text is
        // passed, as for the pump state.
        auto choice = [](BYTE v, const wchar_t* a, const wchar_t* b, const wchar_t* c = nullptr) -> CString {
            return v == 0 ? a : v == 1 ? b : (v == 2 && c) ? c : L"";
        };
        CString text;
        m_grid.SetItemText(1, 1, TimeText(r.dwBeginDateTime));
        m_grid.SetItemText(1, 3, TimeText(r.dwEndDateTime));
        m_grid.SetItemText(2, 1, choice(r.ucWorkState, L"停机", L"开机"));
        m_grid.SetItemText(2, 3, choice(r.ucRemoteControl, L"近控", L"遥控"));
        m_grid.SetItemText(3, 1, choice(r.ucHighOrLowPressure, L"低压", L"高压"));
        m_grid.SetItemText(3, 3, choice(r.ucPumpState, L"正泵", L"反泵", L"停泵"));
        // Zero gets its own wording, and a value above 100 is capped: 130 shows as 100%.
        if (r.ucPumpPercent == 0)
            text = L"零排量";
        else
            text.Format(L"%d%%", r.ucPumpPercent > 100 ? 100 : r.ucPumpPercent);
        m_grid.SetItemText(4, 1, text);
        text.Format(L"%d MPa", r.ucMainSystemPressure);
        m_grid.SetItemText(4, 3, text);
        text.Format(L"%d MPa", r.ucMillPressure);
        m_grid.SetItemText(5, 1, text);
        text.Format(L"%d", r.ucCommutateTimes);
        m_grid.SetItemText(5, 3, text);
        text.Format(L"%.1f ℃", static_cast<double>(r.fOilTemperature));
        m_grid.SetItemText(6, 1, text);
        m_grid.SetItemText(6, 3, TimeText(r.dwTransmitDateTime));
    }
    m_grid.Invalidate(TRUE);
    Invalidate(TRUE);
}

// ---------------------------------------------------------------- pages 84, 85
CHydraulicAdjust1Dlg::CHydraulicAdjust1Dlg() : CTestDetailDlg(k84) {}

void CHydraulicAdjust1Dlg::OnRefillTimer()
{
    // The logged values stand until the first live tick, DETAIL_LIVE_MS later.
    FillPage();
    StartLiveWhileRunning();
}

// Row 1 shows pressure 1 when it is not 0, else row 2 pressure 2; the other row is emptied.
void CHydraulicAdjust1Dlg::ShowLive()
{
    const int pressures[] = {PumpTestValues.ReliefValvePressures[0], PumpTestValues.ReliefValvePressures[1]};
    // Pressures of 0 and 32 give row 2, and 30 and 32 give row 1. When both are 0, no row matches
    // and both are emptied, verdicts included.
    const int shown = pressures[0] != 0 ? 1 : pressures[1] != 0 ? 2 : 0;
    for (int row = 1; row <= 2; ++row) {
        if (row == shown) {
            CString text;
            text.Format(L"%d", pressures[row - 1]);
            m_grid.SetItemText(row, 1, text);
        } else {
            m_grid.SetItemText(row, 1, L"");
            m_grid.SetItemText(row, 2, L"");
        }
    }
}

CHydraulicAdjust2Dlg::CHydraulicAdjust2Dlg() : CTestDetailDlg(k85) {}

// Shows the F3 arrow and the F4 caption only while the live measurement runs. Otherwise F4 is
// blank, which makes OnKeyF4 return at once.
void CHydraulicAdjust2Dlg::ShowMeasureKeys()
{
    CColorLabel& f3 = m_softKeys[kF3];
    CColorLabel& f4 = m_softKeys[kF4];
    if (LiveRunning()) {
        f3.m_nShape = LABEL_SHAPE_ARROW_DOWN;
        const BYTE measuring = MeasuringItem;
        f4.m_strText = measuring == PumpPressureRow ? L"停止\n测量" : L"开始\n测量";
        // White if the selected row is the one being measured or none is; with row 4 measured and
        // row 2 selected it is grey and F4 does nothing.
        f4.m_crText = measuring == PumpPressureRow || measuring == 255 ? kWhite : kGrey;
        m_grid.SetSelectedRange(PumpPressureRow, 0, PumpPressureRow, 2, TRUE);
    } else {
        f3.m_nShape = LABEL_SHAPE_BOX;
        f4.m_strText = L"";
    }
    f3.Invalidate(TRUE);
    f4.Invalidate(TRUE);
}

// Every visit shows what the test log holds, the server's results too; the measuring keys
// and the live pressures only while the pressures are measured.
void CHydraulicAdjust2Dlg::OnRefillTimer()
{
    FillPage();
    // ShowMeasureKeys selects this row in the grid, so it must be valid first; 0 would select the
    // header row.
    if (LiveRunning() && (PumpPressureRow < 1 || PumpPressureRow > 4))
        PumpPressureRow = 1;
    ShowMeasureKeys();
    StartLiveWhileRunning();
}

void CHydraulicAdjust2Dlg::ShowLive()
{
    for (int row = 1; row <= 4; ++row) {
        CString text;
        text.Format(L"%d", static_cast<int>(PumpTestValues.PumpPressures[row - 1]));
        m_grid.SetItemText(row, 1, text);
        // A logged verdict belongs to the logged value, so it is removed while a live pressure
        // stands beside it.
        m_grid.SetItemText(row, 2, L"");
    }
}

void CHydraulicAdjust2Dlg::OnKeyF3()
{
    PumpPressureRow = (PumpPressureRow < 1 || PumpPressureRow >= 4) ? 1 : static_cast<BYTE>(PumpPressureRow + 1);
    ShowMeasureKeys();
}

void CHydraulicAdjust2Dlg::OnKeyF4()
{
    CColorLabel& f4 = m_softKeys[kF4];
    if (f4.m_strText.IsEmpty() || f4.m_crText != kWhite || CurrentTestKind != PT_PUMP_PRESSURES ||
        PumpPressureRow < 1 || PumpPressureRow > 4)
        return;
    if (MeasuringItem == PumpPressureRow) {
        // Copies the kind's four pressures, not just the row being stopped, and has them saved.
        // Page 90 and 91 measurements, by contrast, copy a single item.
        CopyStationValues(PT_PUMP_PRESSURES);
        for (int col = 0; col < 3; ++col)
            m_grid.SetItemFgColour(PumpPressureRow, col, kGreen);
        f4.m_strText = L"开始\n测量";
        MeasuringItem = 255;
    } else {
        f4.m_strText = L"停止\n测量";
        for (int col = 0; col < 3; ++col)
            m_grid.SetItemFgColour(PumpPressureRow, col, kRed);
        MeasuringItem = PumpPressureRow;
    }
    CurrentTestKind = PT_PUMP_PRESSURES;
    m_grid.Invalidate(TRUE);
    f4.Invalidate(TRUE);
}

CMainPumpParamDlg::CMainPumpParamDlg() : CTestDetailDlg(k87) {}

// Lets the operator open just the reversing page that fits the setting in the low four bits of
// this parameter byte: 0x21 gives 1, so F3 is white and F4 grey. A value above 2 greys both, and
// the key handlers then refuse them.
void CMainPumpParamDlg::OnRefillTimer()
{
    FillPage();
    const int choice = theMachineState.ParamBlock[0][11] & 0x0F;
    m_softKeys[kF3].m_strText = L"液控\n换向";
    m_softKeys[kF4].m_strText = L"电控\n换向";
    m_softKeys[kF3].m_crText = choice == 1 ? kWhite : kGrey;
    m_softKeys[kF4].m_crText = choice == 0 || choice == 2 ? kWhite : kGrey;
}

void CMainPumpParamDlg::OnKeyF3()
{
    if (m_softKeys[kF3].m_crText == kWhite && !m_softKeys[kF3].m_strText.IsEmpty())
        theMachineState.RequestedPage = 88;
}

void CMainPumpParamDlg::OnKeyF4()
{
    if (m_softKeys[kF4].m_crText == kWhite && !m_softKeys[kF4].m_strText.IsEmpty())
        theMachineState.RequestedPage = 89;
}

CHydrReversingParamDlg::CHydrReversingParamDlg() : CTestDetailDlg(k88) {}
void CHydrReversingParamDlg::OnRefillTimer()
{
    FillPage();
    // Set here and not in OnInitDialog, because OnActivate blanks F3 just before it starts the
    // refill timer.
    m_softKeys[kF3].m_strText = L"主\n油泵";
    m_softKeys[kF3].m_crText = kWhite;
}
void CHydrReversingParamDlg::OnKeyF3() { theMachineState.RequestedPage = 87; }

CElecReversingParamDlg::CElecReversingParamDlg() : CTestDetailDlg(k89) {}
void CElecReversingParamDlg::OnRefillTimer()
{
    FillPage();
    m_softKeys[kF3].m_strText = L"主\n油泵";
    m_softKeys[kF3].m_crText = kWhite;
}
void CElecReversingParamDlg::OnKeyF3() { theMachineState.RequestedPage = 87; }

// The two PWM pages need nothing beyond their spec: the base class fills them, and its empty
// handlers leave F3 to F6 without effect.
CBoomFastPwmDlg::CBoomFastPwmDlg() : CTestDetailDlg(k92) {}
CBoomSlowPwmDlg::CBoomSlowPwmDlg() : CTestDetailDlg(k93) {}
