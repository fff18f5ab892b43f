/*
 * Shows the records of one hour a page at a time. SetHour stores the hour and looks up its lowest
 * ID; on a refresh LoadItems counts the hour's rows, LoadPage fetches the current page into
 * m_records, and FillRow writes from there. OnKeyF6 passes the day and the selected record's ID to
 * the detail page.
 */
#include "operation/BoomLogListDlg.h"

#include "machine/MachineState.h"
#include "operation/BoomLogDetailDlg.h"

namespace {
constexpr BoomLogGridColumn kColumns[] = {{L"时间", 60}, {L"转塔角", 60}, {L"∠1", 60}, {L"∠12", 60},
                                          {L"∠23", 60},  {L"∠34", 60},    {L"∠45", 60}};
constexpr BYTE kPageLimit = 13;
}  // namespace

// Sign and magnitude, not two's complement: 0x0069 gives 10.5 and 0x8069 gives -10.5.
CString FormatRotaryAngle(WORD value)
{
    CString text;
    if (value < 0x8000)
        text.Format(L"%.1f", value * 0.1);
    else
        text.Format(L"-%.1f", (value & 0x7FFF) * 0.1);
    return text;
}

CString FormatTenths(WORD value)
{
    CString text;
    text.Format(L"%.1f", value * 0.1);
    return text;
}

CBoomLogListDlg::CBoomLogListDlg(CBoomLogDetailDlg& detailPage)
    : CBoomLogGridPage(BOOMLOG_LIST_PAGE, L"臂架动作记录列表", kColumns, true), m_detailPage(detailPage)
{
}

void CBoomLogListDlg::SetHour(WORD year, BYTE month, BYTE day, BYTE hour)
{
    const BoomLogDay chosen{year, month, day};
    if (chosen == m_day && hour == m_hour)
        return;
    m_day = chosen;
    m_hour = hour;
    m_nPageIndex = 0;
    m_nRowsShown = 0;
    // Kept until another hour is chosen. An hour without rows gives 0, which the page query's
    // lower bound still accepts.
    m_firstId = CBoomMotionLog::MinIdInHour(m_day, m_hour);
}

unsigned CBoomLogListDlg::LoadItems()
{
    // Emptied here because Refresh skips LoadPage for a count of 0; old records would otherwise
    // stay open to F6.
    m_records.clear();
    return CBoomMotionLog::CountInHour(m_day, m_hour);
}

void CBoomLogListDlg::LoadPage()
{
    // Page index 2 at twelve rows a page starts at offset 24 of the hour's rows.
    CBoomMotionLog::QueryPage(m_day, m_hour, m_firstId, m_nPageIndex * m_nRowsPerPage, kPageLimit, m_records);
}

void CBoomLogListDlg::FillRow(int row, unsigned)
{
    // m_records holds just the current page, so the grid row is its index and the item number is
    // not needed.
    const size_t index = static_cast<size_t>(row - 1);
    if (index >= m_records.size())
        return;  // fewer fetched than counted (the hour changed meanwhile)
    const BoomMotionRecord& record = m_records[index];
    int year, month, day, hour, minute, second;
    BoomLogLocalTime(record.dwTime, year, month, day, hour, minute, second);
    CString time;
    time.Format(L"%02d-%02d-%02d %02d:%02d:%02d", year - 2000, month, day, hour, minute, second);
    SetDataCell(row, 0, time);
    SetDataCell(row, 1, FormatRotaryAngle(record.wRotaryAngle));
    SetDataCell(row, 2, FormatTenths(record.wBoomAngle1));
    SetDataCell(row, 3, FormatTenths(record.wRelativeAngle1));
    SetDataCell(row, 4, FormatTenths(record.wRelativeAngle2));
    SetDataCell(row, 5, FormatTenths(record.wRelativeAngle3));
    SetDataCell(row, 6, FormatTenths(record.wRelativeAngle4));
}

void CBoomLogListDlg::OnKeyF2() { theMachineState.RequestedPage = BOOMLOG_HOUR_PAGE; }

void CBoomLogListDlg::OnKeyF6()
{
    CBoomLogGridPage::OnKeyF6();
    const unsigned row = SelectedRow();
    // Only a record that was fetched opens; a row past them takes the last one.
    if (row == 0 || m_records.empty())
        return;
    const size_t shown = std::min<size_t>(m_records.size(), m_nRowsShown);
    // Both limits are at least 1 here, so shown - 1 cannot wrap. With 3 records fetched, row 5
    // opens index 2.
    const size_t index = std::min<size_t>(row - 1, shown - 1);
    m_detailPage.SetRecord(m_day.year, m_day.month, m_day.day, m_records[index].ID);
    theMachineState.RequestedPage = BOOMLOG_DETAIL_PAGE;
}
