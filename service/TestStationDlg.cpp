/*
 * Runs the two test station pages: a list of working conditions of which the operator starts, ends
 * or inspects the selected one. Starting sets CurrentTestKind and puts MeasuringItem at 255, which
 * the detail pages and the key colours depend on; ending clears both and calls the station's
 * EndCondition. From there the measured values go from PumpTestValues or the received data into
 * the test log, and then to the upload. Link messages come back to the registered page and update
 * the verdict cells and the connection strip.
 */
#include "service/TestStationDlg.h"

#include <cstdio>
#include <thread>

#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"
#include "netlink/KavoSocket.h"
#include "service/PumpTestLink.h"
#include "service/PumpTestLog.h"
#include "ui/PlainPage.h"

// Selected row of each station, counted from 1, with 0 for none. The dialogs hold these by
// reference, so a selection outlasts the dialog object.
BYTE BoomStationRow = 0;
BYTE PumpStationRow = 0;

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;
constexpr int kKeyF2 = 1, kKeyF3 = 2, kKeyF4 = 3, kKeyF5 = 4, kKeyF6 = 5;

// Fields are label, kind, the page F5 opens on starting and the page F6 opens for details. The two
// may differ: the fast PWM row starts on page 12 but shows its details on 92. Rows without a kind
// can't be started.
const WorkCondition kBoomRows[] = {
    {L"臂架多路阀安全阀压力检查", NO_TEST_KIND, NO_PAGE, NO_PAGE},
    {L"臂架多路阀设定压力", NO_TEST_KIND, NO_PAGE, NO_PAGE},
    {L"臂架快档动作时间", 11, 90, 90},
    {L"臂架慢档动作时间", 12, 91, 91},
    {L"臂架快档PWM参数", 17, 12, 92},
    {L"臂架慢档PWM参数", 18, 14, 93},
    {L"支腿动作次数", NO_TEST_KIND, NO_PAGE, NO_PAGE},
    {L"臂架动作次数", NO_TEST_KIND, NO_PAGE, NO_PAGE},
    {L"臂架憋压次数", 15, 35, 35},
};
const int kBoomWidths[] = {260, 210, 108};

// The place in this table is the grid row, so moving the water-pumping entry means changing
// kWaterRow too.
const WorkCondition kPumpRows[] = {
    {L"液压系统参数调节1", 7, 84, 84},
    {L"液压系统参数调节2", 8, 85, 85},
    {L"打水调试", 13, NO_PAGE, 86},
    {L"试水完毕参数登记", 5, 44, 87},
    {L"主缸憋压次数", 16, 40, 40},
};
const int kPumpWidths[] = {250, 210, 110};
constexpr int kWaterRow = 3;

// Stores a number as text in the test log. The longest unsigned 64-bit number has 20 digits, so 24
// characters leave room for the terminator.
void SetValue(BYTE kind, BYTE dataId, unsigned long long value)
{
    wchar_t text[24];
    std::swprintf(text, 24, L"%llu", value);
    SetItemValue(kind, dataId, text, FALSE);
}

void SetSigned(BYTE kind, BYTE dataId, int value)
{
    wchar_t text[24];
    std::swprintf(text, 24, L"%d", value);
    SetItemValue(kind, dataId, text, FALSE);
}

// Joins two received bytes, low byte first: 0x34 followed by 0x12 gives 0x1234. The shift binds
// tighter than the |, so no inner brackets are needed. The caller must make sure that at + 1 is
// still inside the group.
WORD RxWord(int group, int at)
{
    return static_cast<WORD>(theMachineState.RxData[group][at] | theMachineState.RxData[group][at + 1] << 8);
}

// An id from 1 to MOTION_TIME_ITEMS copies that one time and returns without saving. Any other id,
// in practice 0, copies the whole set and saves it, which is what happens when the condition ends.
void CopyMotionTimes(BYTE kind, Relaxed<WORD> (&times)[MOTION_TIME_ITEMS], BYTE dataId)
{
    if (dataId >= 1 && dataId <= MOTION_TIME_ITEMS) {
        SetValue(kind, dataId, times[dataId - 1]);
        return;
    }
    for (BYTE n = 1; n <= MOTION_TIME_ITEMS; ++n)
        SetValue(kind, n, times[n - 1]);
    PersistItemAsync(kind, 0);
}

// Doesn't treat 0 specially, unlike the detail pages' TimeText; callers test for a missing time
// first.
CString FormatMinutes(DWORD seconds)
{
    const CalendarTime t = CalendarFields(seconds);
    CString text;
    text.Format(L"%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

}  // namespace

// A state other than the two tested here counts as disconnected. Callers that want intermediate
// states shown as connected must map them beforehand, as OnTimer does.
LinkStripLook LinkStripFor(BYTE state)
{
    if (state == LINK_CONNECTED)
        return {L"已连接服务器", kGreen, LINK_BITMAP_CONNECTED};
    if (state == LINK_NO_ROUTE)
        return {L"网络电缆被拔出", kRed, LINK_BITMAP_BROKEN};
    return {L"服务器连接断开", kRed, LINK_BITMAP_BROKEN};
}

// These two fit the copy pointer of CBoomTimeDlg, which passes the item just measured;
// CopyStationValues passes 0 for the full set.
void CopyBoomFastTimes(BYTE dataId) { CopyMotionTimes(PT_BOOM_FAST_TIMES, PumpTestValues.FastMotionTimes, dataId); }
void CopyBoomSlowTimes(BYTE dataId) { CopyMotionTimes(PT_BOOM_SLOW_TIMES, PumpTestValues.SlowMotionTimes, dataId); }

// Copies the current values of one kind into the test log and then has the kind saved. An unknown
// kind returns early, so nothing is saved for it.
void CopyStationValues(BYTE kind)
{
    switch (kind) {
    case PT_BOOM_FAST_TIMES:
        // Returns instead of breaking, because the full copy already saves the kind itself.
        CopyBoomFastTimes(0);
        return;
    case PT_BOOM_SLOW_TIMES:
        CopyBoomSlowTimes(0);
        return;
    case PT_BOOM_FAST_PWM:
    case PT_BOOM_SLOW_PWM: {
        const int group = kind == PT_BOOM_FAST_PWM ? 5 : 6;
        // Item n sits at byte 30 + 2n: item 1 at 32, item 28 at 86 and 87. The numbering is the
        // one PwmCell uses on pages 92 and 93.
        for (BYTE n = 1; n <= 28; ++n)
            SetValue(kind, n, RxWord(group, 30 + 2 * n));
        break;
    }
    case PT_BOOM_HOLD:
        SetValue(kind, 1, PumpTestValues.BoomHoldCount);
        SetValue(kind, 2, PumpTestValues.BoomHoldSeconds);
        break;
    case PT_RELIEF_VALVE:
        for (BYTE n = 1; n <= 2; ++n)
            SetValue(kind, n, PumpTestValues.ReliefValvePressures[n - 1]);
        break;
    case PT_PUMP_PRESSURES:
        for (BYTE n = 1; n <= 4; ++n)
            SetValue(kind, n, PumpTestValues.PumpPressures[n - 1]);
        break;
    case PT_MAIN_PUMP_PARAMS: {
        // The first eight items are scattered over the block and need a table. Items 9 to 28
        // follow one another from byte 2 * 9 + 18 = 36 up to 74, which lies between the table's 18
        // and 76.
        const int firstBytes[] = {16, 18, 76, 78, 88, 90, 92, 94};
        for (BYTE n = 1; n <= 8; ++n)
            SetValue(kind, n, RxWord(3, firstBytes[n - 1]));
        for (BYTE n = 9; n <= 28; ++n) {
            const WORD raw = RxWord(3, 2 * n + 18);
            // Item 20 is a signed word: 0xFFFE has to be stored as -2, not 65534.
            if (n == 20)
                SetSigned(kind, n, static_cast<int16_t>(raw));
            else
                SetValue(kind, n, raw);
        }
        break;
    }
    case PT_MAIN_CYL_HOLD:
        SetValue(kind, 1, PumpTestValues.CylinderHoldCount);
        SetValue(kind, 2, PumpTestValues.CylinderHoldSeconds);
        break;
    default:
        return;
    }
    PersistItemAsync(kind, 0);
}

// Body of a detached thread. It gets the kind by value and touches no dialog, so the page may
// close while it runs. Kinds outside the boom station are ignored.
void BoomStationUploadThreadProc(BYTE kind)
{
    if (kind != PT_BOOM_FAST_TIMES && kind != PT_BOOM_SLOW_TIMES && kind != PT_BOOM_HOLD && kind != PT_BOOM_FAST_PWM &&
        kind != PT_BOOM_SLOW_PWM)
        return;
    // The copy comes first, so the upload starts with this measurement's values already in the
    // log.
    CopyStationValues(kind);
    StartItemUploadThread(kind, 0);
}

// Pump station counterpart, called directly. Water pumping is not accepted, as CopyStationValues
// has no values for it.
void UploadPumpStationTest(BYTE kind)
{
    if (kind != PT_MAIN_PUMP_PARAMS && kind != PT_RELIEF_VALVE && kind != PT_PUMP_PRESSURES && kind != PT_MAIN_CYL_HOLD)
        return;
    CopyStationValues(kind);
    StartItemUploadThread(kind, 0);
}

// ---------------------------------------------------------------- the station base
BEGIN_MESSAGE_MAP(CTestStationDlg, CGridListPageDlg)
ON_MESSAGE(WM_LINK_DATA, &CTestStationDlg::OnLinkData)
ON_MESSAGE(WM_LINK_STATE, &CTestStationDlg::OnLinkState)
ON_WM_ACTIVATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CTestStationDlg::CTestStationDlg(int pageNumber, const wchar_t* title, std::span<const WorkCondition> rows,
                                 std::span<const int> columnWidths, BYTE& selectedRow)
    : CGridListPageDlg(TEST_STATION_TEMPLATE, nullptr),
      m_nPageNumber(pageNumber),
      m_titleText(title),
      m_rows(rows),
      m_widths(columnWidths),
      m_selectedRow(selectedRow)
{
    m_nTextGroup = TEST_STATION_TEXT_GROUP;
}

// Creates the link strip and the condition grid, and registers the page for link messages as the
// last step.
BOOL CTestStationDlg::OnInitDialog()
{
    CGridListPageDlg::OnInitDialog();
    m_bmConnected.LoadBitmap(LINK_BITMAP_CONNECTED);
    m_bmBroken.LoadBitmap(LINK_BITMAP_BROKEN);
    m_linkBitmap.Create(L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(2, 442, 36, 478), this, LINK_BITMAP_ID);
    // The strip starts as disconnected until a link state is passed to SetLinkStrip.
    m_linkBitmap.SetBitmap(m_bmBroken);
    LabelSpec link;
    link.id = LINK_LABEL_ID;
    link.rect = Pixels(40, 445, 578, 478);
    link.look = LabelLook{.text = kRed, .back = 0x000000, .border = 0, .align = LABEL_ALIGN_LEFT,
                          .fontChinese = FONT_SONG_24, .fontOther = FONT_SONG_24};
    CreatePageLabel(this, m_linkLabel, link, m_nTextGroup);
    m_linkLabel.m_strText = L"未连接服务器";

    const int rows = static_cast<int>(m_rows.size());
    // On failure the page stays without grid contents and is not registered, so no link message is
    // directed to it through this call.
    if (!m_grid.SetRowCount(rows + 1) || !m_grid.SetColumnCount(3))
        return TRUE;
    m_grid.SetFixedRowCount(1);
    const wchar_t* headers[] = {L"工况", L"数据上传时间", L"检验结果"};
    for (int col = 0; col < 3; ++col) {
        m_grid.SetItemText(0, col, headers[col]);
        m_grid.SetItemFgColour(0, col, kGreen);
        m_grid.SetItemFormat(0, col, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        m_grid.SetColumnWidth(col, m_widths[static_cast<size_t>(col)]);
    }
    for (int row = 1; row <= rows; ++row)
        for (int col = 0; col < 3; ++col)
            m_grid.SetItemFormat(row, col, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    m_title.m_strText = m_titleText ? m_titleText : L"";
    m_softKeys[kKeyF2].m_strText = L"网络\n设置";
    m_softKeys[kKeyF3].m_strText = OtherStation() == 81 ? L"泵送\n工位" : L"吊重\n工位";
    m_softKeys[kKeyF4].m_strText = L"";
    m_softKeys[kKeyF5].m_strText = L"";
    m_softKeys[kKeyF5].m_nShape = LABEL_SHAPE_BOX;
    m_softKeys[kKeyF6].m_strText = L"";
    m_grid.ShowWindow(SW_SHOW);
    FillPage();
    // Must stay behind the setup above: the link handlers write to the label, the bitmap and the
    // grid rows.
    RegisterLinkPage(m_nPageNumber, this);
    return TRUE;
}

// Writes one row's upload time and verdict. A time of 0 means nothing was transmitted, so a result
// passed along with it is disregarded. With yearCheck a time before 2012 is left out, but the
// verdict still shows.
void CTestStationDlg::ShowResult(int row, BYTE result, DWORD time, bool yearCheck)
{
    if (time == 0)
        result = TEST_NOT_JUDGED;
    m_grid.SetItemFgColour(row, 0, result == TEST_PASS ? kRed : result == TEST_NO_ITEM ? kGreen : CLR_DEFAULT);
    const bool showTime = time != 0 && (!yearCheck || CalendarFields(time).year >= 2012);
    m_grid.SetItemText(row, 1, showTime ? FormatMinutes(time) : CString());
    m_grid.SetItemFgColour(row, 1, kGreen);
    m_grid.SetItemText(row, 2, result == TEST_FAIL ? L"不合格" : result == TEST_PASS ? L"合格" : L"");
    m_grid.SetItemFgColour(row, 2, result == TEST_FAIL ? kRed : kGreen);
}

void CTestStationDlg::FillPage()
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const WorkCondition& c = m_rows[i];
        m_grid.SetItemText(row, 0, c.label);
        // Conditions without a kind are recorded by hand: they get a fixed note in place of a
        // time, and no log lookup.
        if (c.kind == NO_TEST_KIND) {
            m_grid.SetItemFgColour(row, 0, kWhite);
            m_grid.SetItemText(row, 1, L"手工记录");
            m_grid.SetItemFgColour(row, 1, kRed);
            m_grid.SetItemText(row, 2, L"");
            continue;
        }
        const TestItem summary = GetTestSummary(c.kind, 0);
        ShowResult(row, summary.ucResult, summary.dwTransmitDateTime, true);
    }
    m_grid.Invalidate(TRUE);
}

// Returns the grid row of a kind, counted from 1, or 0 if this station doesn't have it.
int CTestStationDlg::RowOfKind(BYTE kind) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == kind)
            return static_cast<int>(i) + 1;
    return 0;
}

// Sets the F5 and F6 captions for the selected row. Without a valid selection the captions stay as
// they are.
void CTestStationDlg::UpdateConditionKeys()
{
    if (m_selectedRow >= 1 && m_selectedRow <= m_rows.size()) {
        const WorkCondition& c = m_rows[m_selectedRow - 1];
        if (c.kind == NO_TEST_KIND) {
            m_softKeys[kKeyF5].m_strText = L"";
            m_softKeys[kKeyF6].m_strText = L"";
        } else if (CurrentTestKind == c.kind) {
            m_softKeys[kKeyF5].m_strText = L"结束\n工况";
            m_softKeys[kKeyF5].m_crText = kWhite;
            m_softKeys[kKeyF6].m_strText = L"工况\n信息";
        } else {
            m_softKeys[kKeyF5].m_strText = L"开始\n工况";
            // MeasuringItem is nonzero as long as a condition runs, even between measurements,
            // when it is 255. Another row's start key is therefore grey until that condition has
            // been ended.
            m_softKeys[kKeyF5].m_crText = MeasuringItem != 0 ? kGrey : kWhite;
            m_softKeys[kKeyF6].m_strText = L"工况\n信息";
        }
    }
    m_softKeys[kKeyF5].Invalidate(TRUE);
    m_softKeys[kKeyF6].Invalidate(TRUE);
}

void CTestStationDlg::OnKeyF2() { theMachineState.RequestedPage = 94; }
void CTestStationDlg::OnKeyF3() { theMachineState.RequestedPage = static_cast<BYTE>(OtherStation()); }

void CTestStationDlg::OnKeyF4()
{
    // Steps down and wraps: with five rows, 5 goes to 1, and so does 0, the state without a
    // selection.
    m_selectedRow = (m_selectedRow == 0 || m_selectedRow >= m_rows.size()) ? 1 : static_cast<BYTE>(m_selectedRow + 1);
    m_grid.SetSelectedRange(m_selectedRow, 1, m_selectedRow, 2, TRUE);
    UpdateConditionKeys();
}

// Ends the selected condition if it is the running one, otherwise starts it. A blank or grey key
// is refused, which rules out rows without a kind and a second condition beside a running one.
void CTestStationDlg::OnKeyF5()
{
    if (m_selectedRow < 1 || m_selectedRow > m_rows.size() || m_softKeys[kKeyF5].m_strText.IsEmpty() ||
        m_softKeys[kKeyF5].m_crText != kWhite)
        return;
    const int row = m_selectedRow;
    const WorkCondition& c = m_rows[static_cast<size_t>(row - 1)];
    if (CurrentTestKind == c.kind) {
        // The shared state is cleared before EndCondition, so the detail pages see the test as
        // over while its values are copied and uploaded.
        CurrentTestKind = 0;
        MeasuringItem = 0;
        for (int col = 0; col < 3; ++col)
            m_grid.SetItemFgColour(row, col, kGreen);
        m_softKeys[kKeyF5].m_strText = L"开始\n工况";
        EndCondition(row);
    } else {
        m_softKeys[kKeyF5].m_strText = L"结束\n工况";
        CurrentTestKind = c.kind;
        // 255 marks a running condition in which no item is measured yet; the measuring keys of
        // the detail pages read it as idle.
        MeasuringItem = 255;
        for (int col = 0; col < 3; ++col)
            m_grid.SetItemFgColour(row, col, kRed);
        const auto& rx = theMachineState.RxData[0];
        CString started;
        // The start time comes from received bytes, the year low byte first: 0xE8 and 0x07 give
        // 232 + 1792 = 2024. The remainders keep odd bytes inside two-digit bounds, so a month
        // byte of 14 prints as 01.
        started.Format(L"%04d-%02d-%02d %02d:%02d:%02d", rx[1] | rx[2] << 8, rx[3] % 13, rx[4] % 32, rx[5] % 24,
                       rx[6] % 60, rx[7] % 60);
        m_grid.SetItemText(row, 1, started);
        if (c.startPage != NO_PAGE)
            theMachineState.RequestedPage = c.startPage;
    }
    m_grid.Invalidate(TRUE);
    m_softKeys[kKeyF5].Invalidate(TRUE);
}

// Works whether or not the condition is running. Rows without a detail page do nothing.
void CTestStationDlg::OnKeyF6()
{
    if (m_selectedRow < 1 || m_selectedRow > m_rows.size() || m_softKeys[kKeyF6].m_strText.IsEmpty())
        return;
    const BYTE page = m_rows[m_selectedRow - 1].detailPage;
    if (page != NO_PAGE)
        theMachineState.RequestedPage = page;
}

// The message carries the kind whose data changed. A kind that has no row on this station is
// ignored.
LRESULT CTestStationDlg::OnLinkData(WPARAM kind, LPARAM)
{
    const BYTE k = static_cast<BYTE>(kind);
    const int row = RowOfKind(k);
    if (row == 0)
        return 0;
    // These kinds show no verdict in the list, so the cell is kept empty.
    if (k == PT_BOOM_HOLD || k == PT_MAIN_CYL_HOLD || k == PT_WATER_PUMPING) {
        m_grid.SetItemText(row, 2, L"");
    } else {
        // The kind's judgement over all its items: one record's lowest result may pass while
        // an item of an earlier record failed.
        const BYTE shown = GetTestSummary(k, 0).ucResult;
        m_grid.SetItemText(row, 2, shown == TEST_FAIL ? L"不合格" : shown == TEST_PASS ? L"合格" : L"");
        m_grid.SetItemFgColour(row, 2, shown == TEST_FAIL ? kRed : shown == TEST_PASS ? kGreen : kWhite);
    }
    m_grid.Invalidate(TRUE);
    return 0;
}

void CTestStationDlg::SetLinkStrip(BYTE state)
{
    const LinkStripLook look = LinkStripFor(state);
    m_linkLabel.m_strText = look.text;
    m_linkLabel.m_crText = look.color;
    m_linkBitmap.SetBitmap(look.bitmap == LINK_BITMAP_CONNECTED ? m_bmConnected : m_bmBroken);
    m_linkLabel.Invalidate(TRUE);
    m_linkBitmap.Invalidate(TRUE);
    // Remembered so that OnLinkState can skip a repeated state on pages that ask for it.
    m_shownLinkState = state;
}

LRESULT CTestStationDlg::OnLinkState(WPARAM state, LPARAM)
{
    const BYTE s = static_cast<BYTE>(state);
    if (RemembersShownState() && s == m_shownLinkState)
        return 0;
    SetLinkStrip(s);
    return 0;
}

void CTestStationDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CGridListPageDlg::OnActivate(state, other, minimized);
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        // This page's keys, not the list pages' page captions.
        m_softKeys[kKeyF3].m_strText = OtherStation() == 81 ? L"泵送\n工位" : L"吊重\n工位";
        m_softKeys[kKeyF4].m_strText = L"";
        // The grid selection and the key states are brought up to date from the timer, once
        // activation is over. Leaving the page earlier cancels it.
        SetTimer(TEST_STATION_TIMER, 10);
        if (LinkStripOnActivate())
            SetLinkStrip(LinkState);
    } else {
        KillTimer(TEST_STATION_TIMER);
    }
}

void CTestStationDlg::OnTimer(UINT_PTR id)
{
    if (id != TEST_STATION_TIMER) {
        CGridListPageDlg::OnTimer(id);
        return;
    }
    // Killed first, so one activation leads to one refresh.
    KillTimer(TEST_STATION_TIMER);
    if (m_selectedRow >= 1 && m_selectedRow <= m_rows.size()) {
        UpdateConditionKeys();
        m_grid.SetSelectedRange(m_selectedRow, 1, m_selectedRow, 2, TRUE);
    }
    if (LinkStripOnTimer()) {
        const BYTE state = LinkState;
        // States 1 to 5 are shown as connected; LinkStripFor alone accepts just LINK_CONNECTED for
        // that.
        SetLinkStrip(state >= 1 && state <= 5 ? static_cast<BYTE>(LINK_CONNECTED) : state);
    }
    for (CColorLabel& key : m_softKeys)
        key.Invalidate(TRUE);
    Invalidate(TRUE);
}

// ---------------------------------------------------------------- the two stations
CBoomStationDlg::CBoomStationDlg() : CTestStationDlg(80, L"吊重系统调试工况", kBoomRows, kBoomWidths, BoomStationRow) {}

BOOL CBoomStationDlg::OnInitDialog()
{
    CTestStationDlg::OnInitDialog();
    // Follows the base call, which sets up the keys; F4 gets an arrow because it moves the
    // selection down.
    m_softKeys[kKeyF3].m_nShape = LABEL_SHAPE_BOX;
    m_softKeys[kKeyF5].m_nShape = LABEL_SHAPE_BOX;
    m_softKeys[kKeyF4].m_nShape = LABEL_SHAPE_ARROW_DOWN;
    for (CColorLabel& key : m_softKeys)
        key.Invalidate(TRUE);
    return TRUE;
}

void CBoomStationDlg::EndCondition(int row)
{
    const BYTE kind = m_rows[static_cast<size_t>(row - 1)].kind;
    // Copying and upload start run on their own thread, so the page doesn't wait for them. Only
    // the kind is passed, never the dialog.
    std::thread(BoomStationUploadThreadProc, kind).detach();
}

CPumpStationDlg::CPumpStationDlg() : CTestStationDlg(81, L"泵送系统调试工况", kPumpRows, kPumpWidths, PumpStationRow) {}

// The base fills the water row from the test summary like the others. It is then overwritten from
// the last water log record, so this part has to come second.
void CPumpStationDlg::FillPage()
{
    CTestStationDlg::FillPage();
    const WaterLogRecord last = GetLastWaterLog();
    // A record that has not been transmitted counts as not judged, whatever result it holds.
    const BYTE result = last.dwTransmitDateTime == 0 ? TEST_NOT_JUDGED : last.ucResult;
    m_grid.SetItemFgColour(kWaterRow, 0, result == TEST_PASS ? kRed : result == TEST_NO_ITEM ? kGreen : CLR_DEFAULT);
    m_grid.SetItemText(kWaterRow, 1, last.dwTransmitDateTime != 0 ? FormatMinutes(last.dwTransmitDateTime) : CString());
    m_grid.SetItemFgColour(kWaterRow, 1, kGreen);
    m_grid.SetItemText(kWaterRow, 2, L"");
}

// Water pumping ends by opening its record page instead of uploading; the other rows copy their
// values on the calling thread and then start the upload.
void CPumpStationDlg::EndCondition(int row)
{
    if (row == kWaterRow) {
        theMachineState.RequestedPage = 86;
        return;
    }
    UploadPumpStationTest(m_rows[static_cast<size_t>(row - 1)].kind);
}
