/*
 * Loads the ended faults of the ring into the shared FaultRecordTexts and shows them in list pages
 * of numbered names and times. LoadAndShow lays out the labels, reads the records and draws the
 * first list page; after that the paging keys only move m_nPage and redraw from the texts already
 * read. m_nRecordCount and m_nPageCount bound all drawing and paging, so they must match what was
 * last stored. Another page that refills FaultRecordTexts changes what a redraw here would show.
 */
#include "operation/FaultHistoryDlg.h"

#include "operation/FaultLogging.h"
#include "operation/FaultQueryMenuDlg.h"
#include "operation/FaultTexts.h"
#include "operation/RecordPages.h"
#include "operation/SQLiteMutex.h"

namespace {

const char kPageName[] = "fault history page";

// One count serves a ring that has wrapped and one that has not, since it spans all slots. Slot 0
// is left out because it holds the ring's counters.
const wchar_t* const kCountEndedSql =
    L"select count(*) from tblFAULT where (seq_no <= 1000 and seq_no > 0 and err_end = '1');";
// The newest slot down to slot 1.
const wchar_t* const kEndedNewerSql =
    L"select * from tblFAULT where (seq_no <= ? and seq_no > 0 and err_end = '1') order by seq_no desc;";
// After a wrap: slot 1000 down to the slot above the newest.
const wchar_t* const kEndedOlderSql =
    L"select * from tblFAULT where (seq_no <= 1000 and seq_no > ? and err_end = '1') order by seq_no desc;";

const SoftKeyFace kHistoryKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kReturnKey, kPreviousPageKey, kNextPageKey, kBlankKey};

}  // namespace

BEGIN_MESSAGE_MAP(CFaultHistoryDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CFaultHistoryDlg::OnKey)
END_MESSAGE_MAP()

CFaultHistoryDlg::CFaultHistoryDlg(CFaultQueryMenuDlg& menu)
    : CDialog(RECORD_PAGE_TEMPLATE),
      m_nTextGroup(FAULT_HISTORY_PAGE),
      m_nDataGroup(0),
      m_nPage(0),
      m_nPageCount(1),
      m_nNewestSeq(0),
      m_nTotalSeen(0),
      m_nRecordCount(0),
      m_menu(menu)
{
}

CFaultHistoryDlg::~CFaultHistoryDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CFaultHistoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(FAULT_HISTORY_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CFaultHistoryDlg::Relayout()
{
    const PageLabel title[] = {
        {&m_title, {IDC_HISTORY_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"历史故障信息", L"Fault Info")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);

    LabelSpec rows[FAULT_HISTORY_LABELS];
    // Each fault takes 28 units of height, its times 14 below its name. The last pair (k = 4) lies
    // at 130 and 144, which puts the page line at 158 right beneath it.
    for (int k = 0; k < FAULT_HISTORY_ROWS_PER_PAGE; ++k) {
        rows[2 * k] = {IDC_HISTORY_FIRST_ROW + 2 * k, Design(2, 18 + 28 * k, 190, 12), kRecordRowLook, NoText()};
        rows[2 * k + 1] = {IDC_HISTORY_FIRST_ROW + 2 * k + 1, Design(0, 32 + 28 * k, 193, 12), kRecordRowLook, NoText()};
    }
    rows[FAULT_HISTORY_PAGE_LINE] = {IDC_HISTORY_FIRST_ROW + FAULT_HISTORY_PAGE_LINE, Design(80, 158, 100, 12),
                                     kRecordRowLook, NoText()};
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);

    CreateSoftKeys(this, m_keys, IDC_HISTORY_FIRST_KEY, kHistoryKeys, m_nTextGroup);
}

bool CFaultHistoryDlg::LoadFaultHistory()
{
    // Taken once, so that both reads below split the ring at the same slot even if the logger
    // moves on meanwhile.
    m_nTotalSeen = static_cast<int>(FaultLogTotal);
    m_nNewestSeq = static_cast<int>(FaultLogSeq);
    ClearFaultRecordTexts();
    // The page count falls back to 1, not 0: NextPage then compares page 0 with 1 - 1 and stays
    // where it is.
    const auto fail = [this] {
        m_nRecordCount = 0;
        m_nPageCount = 1;
        ClearFaultRecordTexts();
        return false;
    };
    if (!CheckFaultStorage())
        return fail();

    // A count skipped for the mutex keeps the last one.
    if (CountRingRows(kPageName, kCountEndedSql, {}, SQLITE_MUTEX_WAIT_MS, m_nRecordCount) == RingRead::Failed)
        return fail();
    if (m_nRecordCount < 1)
        return fail();

    // Carried through both reads, so older records follow the newer ones without a gap.
    int stored = 0;
    const auto take = [&stored](CppSQLite3Query& query) { return StoreFaultRecord(query, stored); };
    if (ReadRingRows(kPageName, kEndedNewerSql, {m_nNewestSeq}, SQLITE_MUTEX_WAIT_MS, take) == RingRead::Failed)
        return fail();
    // After a wrap the slots above the newest hold the older events: with the newest in slot 300,
    // slots 1000 to 301 follow 300 to 1. They are skipped when the record texts are already full.
    if (static_cast<DWORD>(m_nTotalSeen) > FAULT_LOG_RING_ROWS && stored < FAULT_RECORD_ROWS) {
        if (ReadRingRows(kPageName, kEndedOlderSql, {m_nNewestSeq}, SQLITE_MUTEX_WAIT_MS, take) == RingRead::Failed)
            return fail();
    }
    // The list pages over the rows read, whatever the count said (a skipped query, counters and
    // table out of step).
    m_nRecordCount = stored;
    return true;
}

void CFaultHistoryDlg::LoadAndShow()
{
    // Runs before the load, so when nothing is found the rows simply stay without text;
    // DrawListPage is then not called at all.
    Relayout();
    m_nPage = 0;
    if (LoadFaultHistory()) {
        // Only a successful load ends the menu's wait state here; a failed one leaves the flag as
        // the menu set it.
        m_menu.m_bWaiting = 0;
        m_nPageCount = ListPageCount(m_nRecordCount, FAULT_HISTORY_ROWS_PER_PAGE);
        DrawListPage();
    }
    // Also needed after a failed load, where the captions are set for page 0 of 1.
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
}

// Draws all ten row labels even on a part-filled page, so texts of the page shown before are
// cleared. With 13 records, list page 2 shows records 10 to 12, and labels 6 to 9 go blank.
void CFaultHistoryDlg::DrawListPage()
{
    for (int label = 0; label < FAULT_HISTORY_PAGE_LINE; ++label) {
        const int record = FAULT_HISTORY_ROWS_PER_PAGE * m_nPage + label / 2;
        if (record < m_nRecordCount)
            DrawRow(label, LABEL_WHITE, RECORD_TIME_GREEN, LABEL_BLACK);
        else
            DrawRow(label, LABEL_BLACK, LABEL_BLACK, LABEL_BLACK);
    }
    DrawRow(FAULT_HISTORY_PAGE_LINE, LABEL_WHITE, RECORD_TIME_GREEN, LABEL_BLACK);
}

// Even labels take nameColor, odd ones timeColor; the page line is white whatever is passed.
void CFaultHistoryDlg::DrawRow(int label, COLORREF nameColor, COLORREF timeColor, COLORREF backColor)
{
    if (label < 0 || label >= FAULT_HISTORY_LABELS)
        return;
    if (label == FAULT_HISTORY_PAGE_LINE) {
        // m_nPage counts from 0, the shown page number from 1.
        SetRowLabel(m_rows[label], ListPageLine(m_nPage + 1, m_nPageCount, m_nRecordCount), LABEL_WHITE, backColor);
        return;
    }
    // Two labels share one record: on list page 2, labels 6 and 7 both give 10 + 3 = 13.
    const int record = FAULT_HISTORY_ROWS_PER_PAGE * m_nPage + label / 2;
    const bool even = label % 2 == 0;
    const COLORREF color = even ? nameColor : timeColor;
    // Past the rows read there is no record to show.
    if (record < 0 || record >= m_nRecordCount || record >= FAULT_RECORD_ROWS) {
        SetRowLabel(m_rows[label], CString(), color, backColor);
        return;
    }
    const CString* fields = FaultRecordTexts[record];
    CString text;
    if (even) {
        // The number runs on across list pages: the first fault of list page 1 is number 6.
        text.Format(L"%d、", record + 1);
        text += NumberedFaultName(FaultCodeOfText(fields[FAULT_FIELD_CODE]));
    } else {
        text = L"Start:" + ShortStampText(fields[FAULT_FIELD_START]) + L" End:" + ShortStampText(fields[FAULT_FIELD_END]);
    }
    SetRowLabel(m_rows[label], text, color, backColor);
}

// Changes the page before drawing, as the rows, the page line and the key captions are all derived
// from m_nPage. On the first page nothing is redrawn.
void CFaultHistoryDlg::PrevPage()
{
    if (m_nPage < 1)
        return;
    --m_nPage;
    DrawListPage();
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
}

void CFaultHistoryDlg::NextPage()
{
    // The last page is m_nPageCount - 1, so with three pages the key has no effect once m_nPage is
    // 2.
    if (m_nPage >= m_nPageCount - 1)
        return;
    ++m_nPage;
    DrawListPage();
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
}

LRESULT CFaultHistoryDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F3:
        theMachineState.RequestedPage = 48;
        break;
    case KEYCODE_F4:
        PrevPage();
        break;
    case KEYCODE_F5:
        NextPage();
        break;
    // F6 has a blank caption on this page and ends up here with the other unhandled key states.
    default:
        break;
    }
    return 0;
}
