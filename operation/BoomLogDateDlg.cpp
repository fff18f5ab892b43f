/*
 * Fills the grid with the days ListLogDays finds and passes the chosen one on to the hour page.
 * LoadItems sets m_days, and FillRow and OnKeyF6 index it by the same item number, so a row opens
 * the day it shows. The hour page is held by reference and must outlive this page.
 */
#include "operation/BoomLogDateDlg.h"

#include <algorithm>
#include "machine/MachineState.h"
#include "operation/BoomLogHourDlg.h"
#include "operation/BoomMotionLog.h"

namespace {
constexpr BoomLogGridColumn kColumns[] = {{L"序号", 60}, {L"记录日期", 515}};
}

CBoomLogDateDlg::CBoomLogDateDlg(CBoomLogHourDlg& hourPage)
    : CBoomLogGridPage(BOOMLOG_DATE_PAGE, L"选择臂架动作记录日期", kColumns, false), m_hourPage(hourPage)
{
}

BOOL CBoomLogDateDlg::OnInitDialog()
{
    if (!CBoomLogGridPage::OnInitDialog())
        return FALSE;
    m_softKeys[0].SetText(L"导入\nＵ盘");
    return TRUE;
}

unsigned CBoomLogDateDlg::LoadItems()
{
    m_days = ListLogDays();
    std::reverse(m_days.begin(), m_days.end());
    return static_cast<unsigned>(m_days.size());
}

void CBoomLogDateDlg::FillRow(int row, unsigned item)
{
    const BoomLogDay day = BoomLogDay::FromNumber(m_days[item]);
    CString number, date;
    number.Format(L"%u", item + 1);
    date.Format(L"%04d年%02d月%02d日", static_cast<int>(day.year), static_cast<int>(day.month), static_cast<int>(day.day));
    SetDataCell(row, 0, number, true);
    SetDataCell(row, 1, date);
}

void CBoomLogDateDlg::OnKeyF1() { theMachineState.RequestedPage = BOOMLOG_EXPORT_PAGE; }
void CBoomLogDateDlg::OnKeyF2() { theMachineState.RequestedPage = 56; }

void CBoomLogDateDlg::OnKeyF6()
{
    CBoomLogGridPage::OnKeyF6();
    const unsigned row = SelectedRow();
    // Data rows count from 1: row 2 on page index 1 with 10 rows a page is item 11. Row 0 makes
    // row - 1 wrap round, so the test below must reject it before m_days is read.
    const unsigned item = row - 1 + m_nPageIndex * m_nRowsPerPage;
    if (row == 0 || item >= m_days.size())
        return;
    const BoomLogDay day = BoomLogDay::FromNumber(m_days[item]);
    m_hourPage.SetDate(day.year, day.month, day.day);
    m_hourPage.Refresh();
    theMachineState.RequestedPage = BOOMLOG_HOUR_PAGE;
}
