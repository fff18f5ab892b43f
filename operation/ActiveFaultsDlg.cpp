#include "operation/ActiveFaultsDlg.h"

#include <cstdio>

#include "machine/FaultDatabase.h"
#include "operation/FaultLogging.h"
#include "operation/FaultTexts.h"
#include "operation/SQLiteMutex.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {

// Open rows of the ring that has not wrapped: the slots in the order they were filled.
const wchar_t* const kOpenRowsSql = L"select * from tblFAULT where err_end = 0 order by seq_no desc;";
// The wrapped ring, newest part: from the newest slot down to slot 1.
const wchar_t* const kOpenRowsNewerSql =
    L"select * from tblFAULT where seq_no > 0 and seq_no <= ? and err_end = 0 order by seq_no desc;";
// The wrapped ring, older part: from slot 1000 down to the slot above the newest.
const wchar_t* const kOpenRowsOlderSql =
    L"select * from tblFAULT where seq_no > ? and seq_no <= 1000 and err_end = 0 order by seq_no desc;";

constexpr int COLUMN_ERR_NO = 1;
constexpr int COLUMN_START_TIME = 2;
constexpr DWORD WRAPPED_QUERY_PAUSE_MS = 5;

constexpr COLORREF START_TIME_GREEN = 0x00FF00;

constexpr LabelLook kFaultRowLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .align = LABEL_ALIGN_LEFT,
                                  .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};

const SoftKeyFace kFaultPageKeys[SOFT_KEYS] = {
    kHomeKey,
    {FixedText(L"菜单", L"Menu")},
    {FixedText(L"上页", L"Pre\nPage")},
    {FixedText(L"下页", L"Next\nPage")},
    kBlankKey,
    kBlankKey,
};

// The fault code of an err_no text; anything that is no code at all gives 0 (no text).
int FaultCodeOf(const CString& text)
{
    const DWORD value = LeadingDecimal(text);
    return value <= static_cast<DWORD>(FAULT_CODE_COUNT) ? static_cast<int>(value) : 0;
}

void RepaintLabel(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

CString FormatFaultStartTime(const CString& stamp)
{
    CString text(L"Start: ");
    if (stamp.GetLength() < 14)
        return text + stamp;
    text += stamp.Mid(0, 4) + L"-" + stamp.Mid(4, 2) + L"-" + stamp.Mid(6, 2) + L" " + stamp.Mid(8, 2) + L":" +
            stamp.Mid(10, 2) + L":" + stamp.Mid(12, 2);
    return text;
}

BEGIN_MESSAGE_MAP(CActiveFaultsDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CActiveFaultsDlg::OnKey)
END_MESSAGE_MAP()

CActiveFaultsDlg::CActiveFaultsDlg()
    : CDialog(ACTIVE_FAULTS_TEMPLATE),
      m_nTextGroup(ACTIVE_FAULTS_PAGE),
      m_nDataGroup(ACTIVE_FAULTS_DATA_GROUP),
      m_nNewestSeq(0),
      m_nPage(1),
      m_nPageCount(1),
      m_nLastPageRows(0),
      m_nFaultCount(0)
{
}

CActiveFaultsDlg::~CActiveFaultsDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CActiveFaultsDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CActiveFaultsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(ACTIVE_FAULTS_PAGE);
    MakeFullScreen(this);
    Relayout();
    SetTimer(FAULTS_TIMER_CAPTIONS, FAULTS_TIMER_CAPTIONS_MS);
    return TRUE;
}

void CActiveFaultsDlg::Relayout()
{
    const PageLabel title[] = {
        {&m_title, {IDC_FAULTS_TITLE, Pixels(240, 2, 500, 46), kTitleLook, FixedText(L"最新故障信息显示", L"Fault Query")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);

    // Label 2k: the text of row k, 2k + 1: its start time; 10: the page line.
    const LabelSpec rows[FAULT_ROW_LABELS] = {
        {IDC_FAULTS_FIRST_ROW + 0, Design(2, 18, 170, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 1, Design(2, 32, 185, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 2, Design(2, 46, 165, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 3, Design(2, 60, 185, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 4, Design(2, 74, 165, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 5, Design(2, 88, 185, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 6, Design(2, 102, 165, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 7, Design(2, 116, 185, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 8, Design(2, 130, 165, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 9, Design(2, 144, 185, 12), kFaultRowLook, NoText()},
        {IDC_FAULTS_FIRST_ROW + 10, Design(100, 158, 86, 12), kFaultRowLook, NoText()},
    };
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);

    CreateSoftKeys(this, m_keys, IDC_FAULTS_FIRST_KEY, kFaultPageKeys, m_nTextGroup);
}

void CActiveFaultsDlg::RebuildControls()
{
    Relayout();
    // The labels come back empty; the list read before stays and is shown in the new language.
    ShowFaultPage(m_nPage);
    UpdatePageKeyCaptions();
}

// ---------------------------------------------------------------- loading the list
bool CActiveFaultsDlg::ReadOpenRows(const wchar_t* sql, int newestSeq, int& stored)
{
    CFaultDbLock lock(SQLITE_MUTEX_WAIT_MS);
    if (!lock.Held())
        return false;
    try {
        CppSQLite3Statement statement = FaultDatabase().compileStatement(sql);
        if (newestSeq >= 0)
            statement.bind(1, newestSeq);
        CppSQLite3Query query = statement.execQuery();
        // Only as many rows as the list holds are read.
        for (; !query.eof() && stored < ACTIVE_FAULT_ROWS; query.nextRow()) {
            m_strFaultCodes[stored] = query.fieldValue(COLUMN_ERR_NO);
            m_strStartTimes[stored] = query.fieldValue(COLUMN_START_TIME);
            ++stored;
        }
        query.finalize();
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "active faults page: reading the open faults of Fault.db failed: %s (code %d)\n",
                     WideToUtf8(e.errorMessage()).c_str(), e.errorCode());
        // The next access sets the database up again (a missing table is made anew).
        theMachineState.FaultDbReopen = 1;
    }
    return true;
}

void CActiveFaultsDlg::LoadActiveFaults()
{
    m_nNewestSeq = static_cast<int>(FaultLogSeq);
    if (!CheckFaultStorage())
        return;
    if (m_nNewestSeq <= 0)
        return;

    int stored = 0;
    bool anyRead = false;
    if (FaultLogTotal <= FAULT_LOG_RING_ROWS) {
        anyRead = ReadOpenRows(kOpenRowsSql, -1, stored);
    } else {
        // The ring has wrapped: the newest slot down to 1 first, then 1000 down to newest + 1.
        anyRead = ReadOpenRows(kOpenRowsNewerSql, m_nNewestSeq, stored);
        if (stored < ACTIVE_FAULT_ROWS) {
            Sleep(WRAPPED_QUERY_PAUSE_MS);
            anyRead = ReadOpenRows(kOpenRowsOlderSql, m_nNewestSeq, stored) || anyRead;
        }
    }
    // When every query was skipped for the mutex, nothing was read: the list stays as it was.
    if (anyRead)
        m_nFaultCount = stored;
}

// ---------------------------------------------------------------- drawing the list
void CActiveFaultsDlg::ShowFaultPage(int page)
{
    m_nPageCount = m_nFaultCount / FAULT_ROWS_PER_PAGE;
    m_nLastPageRows = m_nFaultCount % FAULT_ROWS_PER_PAGE;
    if (m_nLastPageRows != 0)
        ++m_nPageCount;

    for (int k = 0; k < FAULT_ROWS_PER_PAGE; ++k) {
        const int entry = (page - 1) * FAULT_ROWS_PER_PAGE + k;
        DrawFaultRow(2 * k, entry, LABEL_WHITE, LABEL_BLACK);
        DrawFaultRow(2 * k + 1, entry, START_TIME_GREEN, LABEL_BLACK);
    }

    CString line;
    line.Format(L"第%d页，共%d页", page, m_nPageCount);
    m_rows[FAULT_PAGE_LINE_LABEL].m_strText = line;
    RepaintLabel(m_rows[FAULT_PAGE_LINE_LABEL]);
}

void CActiveFaultsDlg::DrawFaultRow(int label, int entry, COLORREF textColor, COLORREF backColor)
{
    if (label < 0 || label >= FAULT_PAGE_LINE_LABEL)
        return;
    CColorLabel& row = m_rows[label];
    const int k = label / 2;
    const bool pastEnd = (m_nPage == m_nPageCount && m_nLastPageRows >= 1 && m_nLastPageRows <= k) || entry < 0 ||
                         entry >= ACTIVE_FAULT_ROWS;
    const bool timeLabel = (label % 2) == 1;
    if (timeLabel) {
        row.m_crText = textColor;
        row.m_crBack = backColor;
    }
    if (m_nFaultCount == 0 || pastEnd) {
        row.m_strText.Empty();
    } else if (timeLabel) {
        row.m_strText = FormatFaultStartTime(m_strStartTimes[entry]);
    } else {
        FormatFaultText(FaultCodeOf(m_strFaultCodes[entry]), label);
    }
    RepaintLabel(row);
}

void CActiveFaultsDlg::FormatFaultText(int code, int label)
{
    if (label < 0 || label >= FAULT_PAGE_LINE_LABEL)
        return;
    // Rows of list page 1 are numbered 1 to 5, those of list page 2 6 to 10, ...
    const int runningNumber = FAULT_ROWS_PER_PAGE * m_nPage + label / 2 - (FAULT_ROWS_PER_PAGE - 1);
    CColorLabel& row = m_rows[label];
    row.m_crText = LABEL_WHITE;
    row.m_strText = ActiveFaultRowText(code, theMachineState.Language, runningNumber);
}

// ---------------------------------------------------------------- timer and keys
void CActiveFaultsDlg::UpdatePageKeyCaptions()
{
    const bool chinese = IsChineseLanguage();
    const CString previous = m_nPage == 1 ? CString() : CString(chinese ? L"上页" : L"Pre\nPage");
    const CString next = m_nPage == m_nPageCount ? CString() : CString(chinese ? L"下页" : L"Next\nPage");
    // SetText repaints only a caption that changed.
    m_keys[2].SetText(previous);
    m_keys[3].SetText(next);
}

void CActiveFaultsDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == FAULTS_TIMER_CAPTIONS)
        UpdatePageKeyCaptions();
    CDialog::OnTimer(nIDEvent);
}

LRESULT CActiveFaultsDlg::OnKey(WPARAM keyState, LPARAM)
{
    // Pressed keys are not painted red on this page.
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F3:
        if (m_nPage > 1) {
            --m_nPage;
            ShowFaultPage(m_nPage);
        }
        break;
    case KEYCODE_F4:
        if (m_nPage < m_nPageCount && m_nPage < FAULT_LIST_PAGE_LIMIT) {
            ++m_nPage;
            ShowFaultPage(m_nPage);
        }
        break;
    case KEYCODE_F3_F5:
        DeleteErrorInfoFile();
        break;
    default:
        break;
    }
    return 0;
}
