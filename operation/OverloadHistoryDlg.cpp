/*
 * Lists overload records from a database table used as a ring, newest first. OpenFromMenu is the
 * way in: it requests the page, lays out the lines, loads the records into m_strOverloadTexts and
 * draws list page 0. LoadOverloadRecords settles m_nRecordCount, from which the page count
 * follows; DrawRow and TurnPage rely on both. Turning a page redraws from the loaded texts and
 * does not read the database again.
 */
#include "operation/OverloadHistoryDlg.h"

#include "operation/FaultLogging.h"
#include "operation/RecordPages.h"
#include "operation/SQLiteMutex.h"

namespace {

const char kPageName[] = "overload history page";
const wchar_t* const kCountSql = L"select count(*) from tblOVERLOAD where (over_no <= 20 and over_no > 0);";
// The ring is read in two parts split at the newest row number. This part runs from that number
// down to 1; kOlderSql runs from 20 down to the number above it, which holds the oldest record.
const wchar_t* const kNewerSql =
    L"select * from tblOVERLOAD where (over_no <= ? and over_no > 0) order by over_no desc;";
const wchar_t* const kOlderSql =
    L"select * from tblOVERLOAD where (over_no <= 20 and over_no > ?) order by over_no desc;";

// Indexes into one record's texts, in the table's column order after over_no.
enum OverloadField { FIELD_START = 0, FIELD_END = 1, FIELD_MAX = 2, FIELD_AVERAGE = 3, FIELD_ENDED = 4 };

const SoftKeyFace kOverloadHistoryKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kReturnKey, kPreviousPageKey, kNextPageKey, kBlankKey};

}  // namespace

CString ZeroPaddedText(const CString& text, int width)
{
    std::wstring padded = text.str();
    // Zeros go in front: with width 3, "85" becomes "085" and an empty text "000". A text already
    // wide enough is returned whole, not cut.
    if (static_cast<int>(padded.size()) < width)
        padded.insert(0, static_cast<size_t>(width) - padded.size(), L'0');
    return CString(padded);
}

BEGIN_MESSAGE_MAP(COverloadHistoryDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &COverloadHistoryDlg::OnKey)
END_MESSAGE_MAP()

COverloadHistoryDlg::COverloadHistoryDlg()
    : CDialog(RECORD_PAGE_TEMPLATE),
      m_nTextGroup(OVERLOAD_HISTORY_PAGE),
      m_nDataGroup(0),
      m_nTotalSeen(0),
      m_nNewestSeq(0),
      m_nRecordCount(0),
      m_nPage(0),
      m_nPageCount(1)
{
}

COverloadHistoryDlg::~COverloadHistoryDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL COverloadHistoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(OVERLOAD_HISTORY_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void COverloadHistoryDlg::Relayout()
{
    const PageLabel title[] = {
        {&m_title, {IDC_OVERLOAD_HISTORY_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"超载信息", L"OverLoad Info")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);
    LabelSpec lines[OVERLOAD_LINES];
    for (int k = 0; k < OVERLOAD_PAGE_LINE; ++k)
        lines[k] = {IDC_OVERLOAD_HISTORY_FIRST_LINE + k, Design(0, 18 + 14 * k, k == 0 ? 190 : 193, 12), kRecordRowLook,
                    NoText()};
    lines[OVERLOAD_PAGE_LINE] = {IDC_OVERLOAD_HISTORY_FIRST_LINE + OVERLOAD_PAGE_LINE, Design(65, 158, 100, 12),
                                 kRecordRowLook, NoText()};
    LayoutLabelArray(this, m_nTextGroup, m_lines, lines);
    CreateSoftKeys(this, m_keys, IDC_OVERLOAD_HISTORY_FIRST_KEY, kOverloadHistoryKeys, m_nTextGroup);
}

bool COverloadHistoryDlg::LoadOverloadRecords()
{
    // Both ring positions are copied once, so the two queries below split the ring at the same row
    // even if the log moves on meanwhile.
    m_nTotalSeen = OverloadLogTotal;
    m_nNewestSeq = OverloadLogSeq;
    const auto clear = [this] {
        for (auto& record : m_strOverloadTexts)
            for (CString& field : record)
                field.Empty();
    };
    // Old texts are dropped before the read, so a shorter list cannot leave rows of the previous
    // load behind.
    clear();
    // Clears a second time because a read may fail after some rows have been stored.
    const auto fail = [this, &clear] {
        m_nRecordCount = 0;
        clear();
        return false;
    };
    if (!CheckFaultStorage())
        return fail();
    // A count skipped for the mutex keeps the last one.
    if (CountRingRows(kPageName, kCountSql, {}, SQLITE_MUTEX_WAIT_MS, m_nRecordCount) == RingRead::Failed)
        return fail();
    if (m_nRecordCount < 1)
        return fail();

    int stored = 0;
    // Shared by both queries: stored carries on from the first to the second, so the older rows
    // land behind the newer ones. Returning false tells the reader to stop once the array is full.
    const auto take = [this, &stored](CppSQLite3Query& query) {
        if (stored >= OVERLOAD_RECORDS)
            return false;
        // select *: over_no, then the five fields
        for (int field = 0; field < OVERLOAD_FIELDS; ++field)
            m_strOverloadTexts[stored][field] = query.fieldValue(field + 1);
        ++stored;
        return stored < OVERLOAD_RECORDS;
    };
    const int newest = static_cast<int>(m_nNewestSeq);
    if (ReadRingRows(kPageName, kNewerSql, {newest}, SQLITE_MUTEX_WAIT_MS, take) == RingRead::Failed)
        return fail();
    // Rows above the newest number are older records only after the ring has wrapped. With newest
    // 7 and more than OVERLOAD_RING_ROWS logged, the first query gives 7 to 1 and this one 20 to
    // 8.
    if (m_nTotalSeen > OVERLOAD_RING_ROWS && stored < OVERLOAD_RECORDS) {
        if (ReadRingRows(kPageName, kOlderSql, {newest}, SQLITE_MUTEX_WAIT_MS, take) == RingRead::Failed)
            return fail();
    }
    // The list pages over the rows read, whatever the count said.
    m_nRecordCount = stored;
    return true;
}

void COverloadHistoryDlg::OpenFromMenu()
{
    theMachineState.RequestedPage = OVERLOAD_HISTORY_PAGE;
    m_nPage = 0;
    // Comes before the load so that the lines are blank: when the load fails nothing is drawn, and
    // no earlier list remains on the screen.
    Relayout();
    if (LoadOverloadRecords()) {
        m_nPageCount = ListPageCount(m_nRecordCount, OVERLOAD_ROWS_PER_PAGE);
        DrawListPage();
    } else {
        // A single page makes TurnPage refuse both directions.
        m_nPageCount = 1;
    }
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
}

void COverloadHistoryDlg::DrawListPage()
{
    for (int line = 0; line < OVERLOAD_PAGE_LINE; ++line) {
        const int record = OVERLOAD_ROWS_PER_PAGE * m_nPage + line / 2;
        if (record < m_nRecordCount)
            DrawRow(line, LABEL_WHITE, RECORD_TIME_GREEN, LABEL_BLACK);
        else
            DrawRow(line, LABEL_BLACK, LABEL_BLACK, LABEL_BLACK);
    }
    DrawRow(OVERLOAD_PAGE_LINE, LABEL_WHITE, RECORD_TIME_GREEN, LABEL_BLACK);
}

void COverloadHistoryDlg::DrawRow(int line, COLORREF pressureColor, COLORREF timeColor, COLORREF backColor)
{
    if (line < 0 || line >= OVERLOAD_LINES)
        return;
    const bool chinese = IsChineseLanguage();
    if (line == OVERLOAD_PAGE_LINE) {
        SetRowLabel(m_lines[line], ListPageLine(m_nPage + 1, m_nPageCount, m_nRecordCount), LABEL_WHITE, backColor);
        return;
    }
    // Worked out again from m_nPage, so m_nPage must be set before any line is drawn.
    const int record = OVERLOAD_ROWS_PER_PAGE * m_nPage + line / 2;
    const bool timeLine = line % 2 == 0;
    const COLORREF color = timeLine ? timeColor : pressureColor;
    // Past the rows read there is no record.
    if (record < 0 || record >= m_nRecordCount || record >= OVERLOAD_RECORDS) {
        SetRowLabel(m_lines[line], CString(), color, backColor);
        return;
    }
    const CString* fields = m_strOverloadTexts[record];
    CString text;
    if (timeLine) {
        text.Format(L"%d、", record + 1);
        // The end time is shown only when the over_end field is "1"; otherwise "End:" is followed
        // by nothing.
        const CString end = fields[FIELD_ENDED] == CString(L"1") ? ClockStampText(fields[FIELD_END]) : CString();
        text += L"Start:" + LongStampText(fields[FIELD_START]) + L" End:" + end;
    } else {
        const CString maximum = ZeroPaddedText(fields[FIELD_MAX], 3);
        const CString average = ZeroPaddedText(fields[FIELD_AVERAGE], 3);
        text = CString(chinese ? L"     最大值:" : L"     Max:") + maximum + L"Bar        " +
               (chinese ? L"平均值:" : L"Average:") + average + L"Bar";
    }
    SetRowLabel(m_lines[line], text, color, backColor);
}

void COverloadHistoryDlg::TurnPage(int step)
{
    // The step is tested before m_nPage changes, so a refused key leaves the page, lines and
    // captions untouched.
    const int page = m_nPage + step;
    if (page < 0 || page > m_nPageCount - 1)
        return;
    m_nPage = page;
    DrawListPage();
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
}

LRESULT COverloadHistoryDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F3:
        theMachineState.RequestedPage = 50;
        break;
    case KEYCODE_F4:
        TurnPage(-1);
        break;
    case KEYCODE_F5:
        TurnPage(1);
        break;
    default:
        break;
    }
    return 0;
}
