/*
 * Shows one logged record at a time and steps through its day. SetRecord sets the day, the index
 * and the ID range, then calls Refresh, which limits the index, reads the record into m_record and
 * calls ShowRecord once the window and both grids exist. ShowRecord gets its cell texts from
 * SectionTexts and StateTexts. It also sets the F3 and F4 captions, which the key handlers test to
 * see whether a step is possible.
 */
#include "operation/BoomLogDetailDlg.h"

#include <algorithm>
#include "machine/MachineState.h"
#include "operation/BoomLogGridPage.h"
#include "operation/BoomLogListDlg.h"

namespace {
// Places in m_softKeys, counted from 0: 2 is F3 and 3 is F4.
constexpr int kKeyPrev = 2;
constexpr int kKeyNext = 3;
constexpr int kSectionRows = 12;
constexpr int kStateRows = 11;
constexpr UINT kCellFormat = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
constexpr UINT kHeaderFormat = DT_CENTER | DT_WORDBREAK | DT_VCENTER;

const wchar_t* const kSectionHeader[4] = {L"臂架", L"遥控值", L"PWM值", L"夹角"};
// Two rows for each section, extend before retract. SectionTexts fills its rows in this order, so
// the two must change together.
const wchar_t* const kSectionNames[kSectionRows] = {L"1#展", L"1#收", L"2#展", L"2#收", L"3#展", L"3#收",
                                                    L"4#展", L"4#收", L"5#展", L"5#收", L"6#展", L"6#收"};
// The order is that of the indexes StateTexts writes: a name moved here needs its value moved
// there.
const wchar_t* const kStateNames[kStateRows] = {L"时间",     L"近/遥控",  L"旁通阀",   L"正/反泵",
                                                L"水泵",     L"旋转手柄", L"左旋PWM",  L"右旋PWM",
                                                L"旋转角度", L"手动/柱面", L"自动展/收臂"};
const int kSectionWidths[4] = {60, 60, 60, 60};
const int kStateWidths[2] = {99, 124};

CString Number(int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}
// Remote values from 0x80 up are commands the other way, shown as r - 255.
int SignedRemote(BYTE r) { return r >= 0x80 ? static_cast<int>(r) - 255 : r; }
}  // namespace

BEGIN_MESSAGE_MAP(CBoomLogDetailDlg, CBasePageDlg)
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBoomLogDetailDlg::CBoomLogDetailDlg() : CBasePageDlg(BOOMLOG_PAGE_TEMPLATE, nullptr)
{
    m_nTextGroup = BOOMLOG_DETAIL_PAGE;
    m_nDataGroup = 0;
}

CBoomLogDetailDlg::~CBoomLogDetailDlg()
{
    // Destroyed here, while the object is still of this class, so that OnDestroy below runs and
    // takes the grids down; in a base destructor the message would no longer reach it.
    if (GetSafeHwnd())
        DestroyWindow();
}

void CBoomLogDetailDlg::CreateGrid(CGridCtrl& grid, const CRect& rect, int id, int rows, int columns)
{
    // On failure the grid is left without a window, which is how OnInitDialog notices it.
    if (!grid.Create(rect, this, static_cast<UINT>(id), WS_CHILD | WS_BORDER)) {
        std::fprintf(stderr, "boom log page 73: grid %d could not be made\n", id);
        return;
    }
    grid.SetTextColor(RGB(255, 255, 255));
    grid.SetTextBkColor(RGB(0, 0, 0));
    grid.SetBkColor(RGB(0, 0, 0));
    grid.SetEditable(FALSE);
    grid.EnableDragAndDrop(FALSE);
    grid.SetListMode(FALSE);
    grid.SetSingleRowSelection(TRUE);
    grid.SetImageList(nullptr);
    CFont font;
    font.CreateFont(24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体");
    grid.SetFont(&font, TRUE);
    font.DeleteObject();
    grid.ShowScrollBar(SB_BOTH, FALSE);
    grid.ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);
    grid.SetRowCount(rows);
    grid.SetColumnCount(columns);
}

BOOL CBoomLogDetailDlg::OnInitDialog()
{
    CBasePageDlg::OnInitDialog();
    m_title.SetText(L"臂架动作记录");
    m_softKeys[0].SetText(L"首页");
    m_softKeys[1].SetText(L"返回");
    m_softKeys[2].SetText(L"上页");
    m_softKeys[3].SetText(L"下页");

    CreateGrid(m_sections, CRect(0, 50, 320, 450), BOOMLOG_SECTIONS_GRID_ID, kSectionRows + 1, 4);
    // The state table gets 13 rows like its neighbour although it has 11 names, so its last two
    // rows stay empty.
    CreateGrid(m_state, CRect(330, 50, 578, 450), BOOMLOG_STATE_GRID_ID, kSectionRows + 1, 2);
    if (!m_sections.GetSafeHwnd() || !m_state.GetSafeHwnd())
        return FALSE;
    for (int col = 0; col < 4; ++col) {
        m_sections.SetItemText(0, col, kSectionHeader[col]);
        m_sections.SetItemFormat(0, col, kHeaderFormat);
        m_sections.SetItemFgColour(0, col, BOOMLOG_GREEN);
        m_sections.SetColumnWidth(col, kSectionWidths[col]);
    }
    for (int row = 0; row < kSectionRows; ++row) {
        m_sections.SetItemText(row + 1, 0, kSectionNames[row]);
        m_sections.SetItemFormat(row + 1, 0, kCellFormat);
    }
    for (int row = 0; row < kStateRows; ++row) {
        m_state.SetItemText(row, 0, kStateNames[row]);
        m_state.SetItemFormat(row, 0, kCellFormat);
    }
    for (int col = 0; col < 2; ++col)
        m_state.SetColumnWidth(col, kStateWidths[col]);
    for (CGridCtrl* grid : {&m_sections, &m_state}) {
        grid->AutoSize();
        for (int row = 0; row < grid->GetRowCount(); ++row)
            grid->SetRowHeight(row, 0);
        grid->ExpandToFit();
        grid->ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CBoomLogDetailDlg::SetRecord(WORD year, BYTE month, BYTE day, DWORD id)
{
    m_day = {year, month, day};
    // ID 5 becomes index 4. An ID of 0 wraps to the largest DWORD, which Refresh cuts back to the
    // last index, or to 0 on a day without records.
    m_nIndex = id - 1;
    m_nCount = CBoomMotionLog::CountAll(m_day);
    m_nMinId = CBoomMotionLog::MinId(m_day);
    m_nMaxId = CBoomMotionLog::MaxId(m_day);
    Refresh();
}

void CBoomLogDetailDlg::SectionTexts(const BoomMotionRecord& record, CString texts[12][3])
{
    // Section n fills rows 2n - 2 and 2n - 1, so section 3 has rows 4 and 5. The remote value and
    // the angle appear only in the row of the commanded direction: 0x90 puts -111 in the extend
    // row, while 0x20 puts 32 in the retract row. A remote value of 0 counts as retract and shows
    // 0 there.
    for (int n = 1; n <= 6; ++n) {
        CString* extend = texts[2 * n - 2];
        CString* retract = texts[2 * n - 1];
        const BYTE r = record.BoomRemote(n);
        const bool extending = r >= 0x80;
        extend[0] = extending ? Number(SignedRemote(r)) : CString();
        retract[0] = extending ? CString() : Number(r);
        // Both PWM values are shown whatever the direction, scaled by 256: a stored 3 reads 768.
        extend[1] = Number(record.OpenPwm(n) * 256);
        retract[1] = Number(record.ClosePwm(n) * 256);
        // Only sections 1 to 5 have an angle; both cells of section 6 stay empty.
        if (n <= 5) {
            const CString angle = FormatTenths(record.SectionAngle(n));
            extend[2] = extending ? angle : CString();
            retract[2] = extending ? CString() : angle;
        } else {
            extend[2].Empty();
            retract[2].Empty();
        }
    }
}

void CBoomLogDetailDlg::StateTexts(const BoomMotionRecord& record, CString texts[11])
{
    int year, month, day, hour, minute, second;
    BoomLogLocalTime(record.dwTime, year, month, day, hour, minute, second);
    texts[0].Format(L"%02d:%02d:%02d", hour, minute, second);
    const BYTE state = record.ucState;
    texts[1] = (state & 0x01) ? L"遥控" : L"近控";
    texts[2] = (state & 0x02) ? L"得电" : L"";
    // The bits are tested in order, so 0x04 wins when 0x08 is set as well; with neither the cell
    // is empty. The last text below treats its two bits the same way.
    texts[3] = (state & 0x04) ? L"正泵" : (state & 0x08) ? L"反泵" : L"";
    texts[4] = (state & 0x10) ? L"水洗" : L"";
    texts[5] = Number(SignedRemote(record.ucRotaryRemoteControl));
    texts[6] = Number(record.ucLeftRotaryPWM * 256);
    texts[7] = Number(record.ucRightRotaryPWM * 256);
    texts[8] = FormatRotaryAngle(record.wRotaryAngle);
    const BYTE intelligent = record.ucIntelligentBoomState;
    // Bits 0 and 1 are shown side by side: 0x06 gives "0/1" here, and its bit 0x04 selects the
    // automatic extend text below.
    texts[9].Format(L"%d/%d", intelligent & 0x01, (intelligent >> 1) & 0x01);
    texts[10] = (intelligent & 0x04) ? L"自动展臂" : (intelligent & 0x08) ? L"自动收臂" : L"";
}

void CBoomLogDetailDlg::Refresh()
{
    // The empty day is handled apart because m_nCount - 1 would wrap round on 0. The count is the
    // one SetRecord took; it is not read again here, so records added since then do not extend the
    // range.
    if (m_nCount == 0) {
        m_nIndex = 0;
        m_nMinId = 0;
        m_nMaxId = 0;
    } else {
        m_nIndex = std::min(m_nIndex, m_nCount - 1);
        // The query takes an ID, so the 1 that SetRecord took off is added back.
        CBoomMotionLog::QueryById(m_day, m_nIndex + 1, m_record);
    }
    if (GetSafeHwnd() && m_sections.GetSafeHwnd() && m_state.GetSafeHwnd())
        ShowRecord();
}

void CBoomLogDetailDlg::ShowRecord()
{
    // The old values are cleared first so that a day without records shows none of the previous
    // one. Row 0 is a header in the section table but holds the time in the state table, hence the
    // different starts.
    for (int row = 1; row <= kSectionRows; ++row)
        for (int col = 1; col < 4; ++col)
            m_sections.SetItemText(row, col, L"");
    for (int row = 0; row <= kSectionRows; ++row)
        m_state.SetItemText(row, 1, L"");
    CColorLabel& prev = m_softKeys[kKeyPrev];
    CColorLabel& next = m_softKeys[kKeyNext];
    if (m_nCount == 0) {
        prev.m_strText.Empty();
        next.m_strText.Empty();
    } else {
        // An empty caption also disables its key, as OnKeyF3 and OnKeyF4 return on it. With 3
        // records, index 0 offers only the next page, index 1 both and index 2 only the previous
        // one.
        prev.m_strText = (m_nIndex != 0 && m_nCount >= 2) ? L"上页" : L"";
        next.m_strText = (m_nIndex < m_nCount - 1 && m_nCount >= 2) ? L"下页" : L"";
        CString sections[12][3];
        SectionTexts(m_record, sections);
        for (int row = 0; row < kSectionRows; ++row)
            for (int col = 0; col < 3; ++col) {
                m_sections.SetItemText(row + 1, col + 1, sections[row][col]);
                m_sections.SetItemFormat(row + 1, col + 1, kCellFormat);
            }
        CString state[11];
        StateTexts(m_record, state);
        for (int row = 0; row < kStateRows; ++row) {
            m_state.SetItemText(row, 1, state[row]);
            m_state.SetItemFormat(row, 1, kCellFormat);
        }
    }
    prev.Invalidate(TRUE);
    next.Invalidate(TRUE);
    // Sized again to the values, which are wider than the empty column was; rows keep the
    // font's height so that all thirteen fit.
    for (CGridCtrl* grid : {&m_sections, &m_state}) {
        grid->AutoSize();
        for (int row = 0; row < grid->GetRowCount(); ++row)
            grid->SetRowHeight(row, 0);
        grid->ExpandToFit();
        grid->Invalidate(TRUE);
    }
    // The footer is painted on the page itself, so the page must be repainted for the new index to
    // appear.
    Invalidate(TRUE);
}

void CBoomLogDetailDlg::OnKeyF2() { theMachineState.RequestedPage = BOOMLOG_LIST_PAGE; }

void CBoomLogDetailDlg::OnKeyF3()
{
    if (m_softKeys[kKeyPrev].m_strText.IsEmpty())
        return;
    // Not below the day's first record (an ID of 0 gives index 0).
    const DWORD lowest = m_nMinId == 0 ? 0 : m_nMinId - 1;
    // The test for 0 keeps the unsigned m_nIndex - 1 from wrapping. With a lowest ID of 4 the
    // index stops at 3.
    m_nIndex = m_nIndex == 0 ? 0 : std::max(m_nIndex - 1, lowest);
    Refresh();
}

void CBoomLogDetailDlg::OnKeyF4()
{
    if (m_softKeys[kKeyNext].m_strText.IsEmpty())
        return;
    const DWORD highest = m_nMaxId == 0 ? 0 : m_nMaxId - 1;
    // The highest ID limits the step here, and Refresh limits the index once more by the record
    // count.
    m_nIndex = std::min(m_nIndex + 1, highest);
    Refresh();
}

CString CBoomLogDetailDlg::FooterText() const
{
    CString footer;
    // Each record is a page, so the count serves as both totals: index 4 of 20 reads as page 5 of
    // 20.
    if (m_nCount != 0)
        footer.Format(L"第 %u 页/共 %u 页  共 %u 条", m_nIndex + 1, m_nCount, m_nCount);
    return footer;
}

void CBoomLogDetailDlg::ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const
{
    CBasePageDlg::ReportLook(text, textColor, backColor);
    // Set after the base call, so that the footer is the text reported, with the colours the base
    // class gave.
    text = FooterText();
}

void CBoomLogDetailDlg::OnPaint()
{
    // Constructed before the early return because it validates the update region; without it
    // Windows would go on sending WM_PAINT for an empty day.
    CPaintDC dc(this);
    if (m_nCount == 0)
        return;
    const CString footer = FooterText();
    const COLORREF oldText = dc.SetTextColor(BOOMLOG_GREEN);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    // Starts at 450, where the rectangles given to the grids end.
    CRect strip(0, 450, 639, 469);
    dc.DrawText(footer, &strip, DT_CENTER);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
}

void CBoomLogDetailDlg::OnDestroy()
{
    for (CGridCtrl* grid : {&m_sections, &m_state})
        if (grid->GetSafeHwnd())
            grid->DestroyWindow();
    CBasePageDlg::OnDestroy();
}
