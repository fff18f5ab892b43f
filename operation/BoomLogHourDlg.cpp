/*
 * Lists the hours of one day that hold records and hands the chosen one to the list page. SetDate
 * stores the day, and the next Refresh reads its hours through LoadItems. OnKeyF6 compares the
 * chosen hour with the last one opened and with the clock in RxData to decide whether the list
 * page reloads.
 */
#include "operation/BoomLogHourDlg.h"

#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "operation/BoomLogListDlg.h"

namespace {
constexpr BoomLogGridColumn kColumns[] = {{L"序号", 60}, {L"记录时间", 515}};
}

CBoomLogHourDlg::CBoomLogHourDlg(CBoomLogListDlg& listPage)
    : CBoomLogGridPage(BOOMLOG_HOUR_PAGE, L"选择臂架动作记录时间", kColumns, false), m_listPage(listPage)
{
}

void CBoomLogHourDlg::SetDate(WORD year, BYTE month, BYTE day)
{
    m_day = {year, month, day};
}

unsigned CBoomLogHourDlg::LoadItems()
{
    CBoomMotionLog::QueryHours(m_day, m_hours);
    return static_cast<unsigned>(m_hours.size());
}

void CBoomLogHourDlg::FillRow(int row, unsigned item)
{
    CString number, time;
    number.Format(L"%u", item + 1);
    time.Format(L"%04d年%02d月%02d日  %2d时", static_cast<int>(m_day.year), static_cast<int>(m_day.month),
                static_cast<int>(m_day.day), m_hours[item] % 24);
    SetDataCell(row, 0, number, true);
    SetDataCell(row, 1, time);
}

void CBoomLogHourDlg::OnKeyF2() { theMachineState.RequestedPage = BOOMLOG_DATE_PAGE; }

void CBoomLogHourDlg::OnKeyF6()
{
    CBoomLogGridPage::OnKeyF6();
    const unsigned row = SelectedRow();
    // Row 3 of page index 1 is item 2 + 12 = 14. For row 0 the unsigned sum is meaningless, so the
    // row is tested first.
    const unsigned item = row - 1 + m_nPageIndex * m_nRowsPerPage;
    if (row == 0 || item >= m_hours.size())
        return;
    const BYTE hour = m_hours[item];
    const DWORD opened = BoomLogLocalSeconds(m_day.year, m_day.month, m_day.day, hour % 24, 0, 0);
    const auto& clock = theMachineState.RxData[0];
    const BYTE bytes[2] = {clock[1], clock[2]};
    // Minutes and seconds are passed as 0, so a clock at 14:37 equals the opened hour 14.
    const DWORD now = BoomLogLocalSeconds(GetU16(bytes), clock[3] % 13, clock[4] & 31, clock[5] % 24, 0, 0);
    if (opened == m_lastOpenedHour && opened != now) {
        theMachineState.RequestedPage = BOOMLOG_LIST_PAGE;
        return;
    }
    m_lastOpenedHour = opened;
    // SetHour goes first because Refresh counts and fetches by the hour it stores.
    m_listPage.SetHour(m_day.year, m_day.month, m_day.day, hour);
    m_listPage.Refresh();
    theMachineState.RequestedPage = BOOMLOG_LIST_PAGE;
}
