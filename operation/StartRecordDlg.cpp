/*
 * Shows up to ten start times from a ring table, with one class serving several pages through the
 * StartRecordTable it is given. On entry, LoadRecords copies the logger's position, reads the
 * slots in two runs and stores the texts, and DrawRow then turns them into numbered lines. Texts
 * and count live in the table's buffers, not in the dialog, and DrawRow relies on that count, so
 * loading comes before drawing. The table is held by reference and must outlive the page.
 */
#include "operation/StartRecordDlg.h"

#include "operation/FaultLogging.h"
#include "operation/RecordPages.h"
#include "operation/SQLiteMutex.h"

namespace {
constexpr int COLUMN_START_TIME = 1;
const SoftKeyFace kStartRecordKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kBlankKey, kBlankKey, kBlankKey, kBlankKey};
}  // namespace

BEGIN_MESSAGE_MAP(CStartRecordDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CStartRecordDlg::OnKey)
END_MESSAGE_MAP()

CStartRecordDlg::CStartRecordDlg(int page, const StartRecordTable& table)
    : CDialog(RECORD_PAGE_TEMPLATE),
      m_nTextGroup(page),
      m_nDataGroup(0),
      m_nTotalSeen(0),
      m_nNewestSeq(0),
      m_nPage(page),
      m_table(table)
{
}

CStartRecordDlg::~CStartRecordDlg()
{
    // Done here while the label members still exist; the base destructor runs only after they are
    // gone.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CStartRecordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(m_nPage);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CStartRecordDlg::Relayout()
{
    const PageLabel title[] = {
        {&m_title, {IDC_START_RECORD_TITLE, Pixels(240, 2, 500, 46), kTitleLook, FixedText(m_table.titleChinese, m_table.titleOther)}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);
    LabelSpec rows[START_RECORD_LINES];
    for (int k = 0; k < START_RECORD_LINES; ++k) {
        const int width = k == 0 ? 170 : (k % 2 == 1 ? 185 : 165);
        rows[k] = {IDC_START_RECORD_FIRST_ROW + k, Design(2, 18 + 14 * k, width, 12), kRecordRowLook, NoText()};
    }
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);
    CreateSoftKeys(this, m_keys, IDC_START_RECORD_FIRST_KEY, kStartRecordKeys, m_nTextGroup);
}

bool CStartRecordDlg::LoadRecords()
{
    // Copied once, so both reads below split the ring at the same slot even if the logger moves on
    // in between.
    m_nTotalSeen = *m_table.logTotal;
    m_nNewestSeq = *m_table.logSeq;
    for (int i = 0; i < START_RECORD_ROWS; ++i)
        m_table.texts[i].Empty();
    // Clears the texts as well as the count, since a read may fail after some rows were stored.
    const auto fail = [this] {
        *m_table.count = 0;
        for (int i = 0; i < START_RECORD_ROWS; ++i)
            m_table.texts[i].Empty();
        return false;
    };
    if (!CheckFaultStorage())
        return fail();
    // A count skipped for the mutex keeps the last one.
    if (CountRingRows(m_table.pageName, m_table.countSql, {}, SQLITE_MUTEX_WAIT_MS, *m_table.count) == RingRead::Failed)
        return fail();
    if (*m_table.count < 1)
        return fail();

    int stored = 0;
    // Both reads share this callback and its index, so the second goes on where the first ended;
    // returning false asks for no more rows once the buffer is full.
    const auto take = [this, &stored](CppSQLite3Query& query) {
        if (stored >= START_RECORD_ROWS)
            return false;
        m_table.texts[stored++] = query.fieldValue(COLUMN_START_TIME);
        return stored < START_RECORD_ROWS;
    };
    const int newest = static_cast<int>(m_nNewestSeq);
    // Only Failed empties the page; with any other result the rows taken so far are kept.
    if (ReadRingRows(m_table.pageName, m_table.newerSql, {newest}, SQLITE_MUTEX_WAIT_MS, take) == RingRead::Failed)
        return fail();
    // Slots above the newest hold older starts only after the ring has wrapped. With a total of 25
    // and newest slot 3, the first read gives 3, 2, 1 and this one 10 down to 4.
    if (m_nTotalSeen > static_cast<DWORD>(START_RECORD_ROWS) && stored < START_RECORD_ROWS) {
        if (ReadRingRows(m_table.pageName, m_table.olderSql, {newest}, SQLITE_MUTEX_WAIT_MS, take) == RingRead::Failed)
            return fail();
    }
    // The rows shown are the rows read, whatever the count said.
    *m_table.count = stored;
    return true;
}

void CStartRecordDlg::OnEnterPage()
{
    Relayout();
    if (!LoadRecords())
        return;
    for (int row = 0; row < START_RECORD_LINES; ++row)
        DrawRow(row, LABEL_WHITE, LABEL_BLACK);
    // Rows past the count are drawn again in black on black, so they show nothing.
    for (int row = *m_table.count; row < START_RECORD_LINES; ++row)
        DrawRow(row, LABEL_BLACK, LABEL_BLACK);
}

void CStartRecordDlg::DrawRow(int row, COLORREF textColor, COLORREF backColor)
{
    if (row < 0 || row >= START_RECORD_LINES)
        return;
    CString text;
    // Past the rows read there is no record.
    if (row < *m_table.count && row < START_RECORD_ROWS) {
        text.Format(L"%d、", row + 1);
        text += L"Start:" + LongStampText(m_table.texts[row]) + L" ";
    }
    SetRowLabel(m_rows[row], text, textColor, backColor);
}

// A key only records the wanted page number; no window is changed here.
LRESULT CStartRecordDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    default:
        break;
    }
    return 0;
}
