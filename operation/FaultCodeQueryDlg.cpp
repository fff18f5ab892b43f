/*
 * Lets the user step through the fault codes and search the fault ring for ended occurrences of
 * the chosen one. The keys change the shared SelectedFaultCode; F6 counts and reads the matching
 * rows into FaultRecordTexts, then either requests page 46 or leaves a not-found line here.
 * DrawLine builds its texts from SelectedFaultCode, FaultQueryFound and m_bWaiting, so these must
 * be set before a line is drawn. The occurrence dialog is held by reference and has to outlive
 * this page.
 */
#include "operation/FaultCodeQueryDlg.h"

#include "operation/FaultLogging.h"
#include "operation/FaultOccurrenceDlg.h"
#include "operation/FaultTexts.h"
#include "operation/RecordPages.h"
#include "operation/SQLiteMutex.h"
#include "platform/Kernel.h"

namespace {

const char kPageName[] = "fault code query page";

// Row 0 of tblFAULT holds the ring's counters, hence seq_no > 0. Values are bound in the order of
// the question marks: the newest slot, then the code; the wrapped count takes the code alone.
const wchar_t* const kCountNotWrappedSql =
    L"select count(*) from tblFAULT where (seq_no <= ? and seq_no > 0 and err_no = ? and err_end = '1');";
const wchar_t* const kCountWrappedSql =
    L"select count(*) from tblFAULT where (seq_no <= 1000 and seq_no > 0 and err_no = ? and err_end = '1');";
// Run one after the other, these two cover a wrapped ring newest first: with the newest event in
// slot 300, the first reads slots 300 to 1 and the second 1000 to 301.
const wchar_t* const kRowsNewerSql =
    L"select * from tblFAULT where (seq_no <= ? and seq_no > 0 and err_no = ? and err_end = '1') order by seq_no desc;";
const wchar_t* const kRowsOlderSql =
    L"select * from tblFAULT where (seq_no <= 1000 and seq_no > ? and err_no = ? and err_end = '1') order by seq_no desc;";

constexpr int NAME_FIRST_BREAK = 16;   // before the 17th character
constexpr int NAME_SECOND_BREAK = 32;  // at position 32 of the once-broken text

const SoftKeyFace kCodeQueryKeys[SOFT_KEYS] = {
    kHomeKey, kMenuKey, {FixedText(L"代码\n查询", L"Code\nInfo")}, kUpKey, kDownKey, kOkKey,
};

}  // namespace

// The first inserted break itself takes up position 16, so the second line holds only 15
// characters: a name of 40 becomes lines of 16, 15 and 9. Whatever follows the second break is not
// broken again.
CString BreakFaultNameLines(const CString& name)
{
    std::wstring text = name.str();
    const size_t length = text.size();
    if (length < NAME_FIRST_BREAK + 1)
        return name;
    text.insert(NAME_FIRST_BREAK, 1, L'\n');
    // length is still that of the unbroken name: 32 characters get one break, 33 get two.
    if (length > NAME_SECOND_BREAK)
        text.insert(NAME_SECOND_BREAK, 1, L'\n');
    return CString(text);
}

BEGIN_MESSAGE_MAP(CFaultCodeQueryDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CFaultCodeQueryDlg::OnKey)
END_MESSAGE_MAP()

CFaultCodeQueryDlg::CFaultCodeQueryDlg(CFaultOccurrenceDlg& occurrences)
    : CDialog(RECORD_PAGE_TEMPLATE),
      m_nTextGroup(FAULT_CODE_QUERY_PAGE),
      m_nDataGroup(0),
      m_bWaiting(0),
      m_nNewestSeq(0),
      m_nTotalSeen(0),
      m_occurrences(occurrences)
{
}

CFaultCodeQueryDlg::~CFaultCodeQueryDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CFaultCodeQueryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(FAULT_CODE_QUERY_PAGE);
    MakeFullScreen(this);
    FaultQueryFound = 0;
    Relayout();
    return TRUE;
}

void CFaultCodeQueryDlg::Relayout()
{
    constexpr LabelLook kHeadingLook{.text = CAPTION_GREEN, .back = LABEL_BLACK, .border = 0,
                                     .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
    constexpr LabelLook kLineLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .align = LABEL_ALIGN_LEFT,
                                  .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
    const PageLabel labels[] = {
        {&m_title, {IDC_CODE_QUERY_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"历史故障查询", L"Working Condition Query")}},
        {&m_heading, {IDC_CODE_QUERY_HEADING, Design(3, 30, 91, 14), kHeadingLook, FixedText(L"请选择故障代码：", L"Fault code:")}},
        {&m_lines[0], {IDC_CODE_QUERY_FIRST_LINE + 0, Design(100, 30, 25, 14), kLineLook, NoText()}},
        {&m_lines[1], {IDC_CODE_QUERY_FIRST_LINE + 1, Design(8, 120, 145, 14), kLineLook, NoText()}},
        {&m_lines[2], {IDC_CODE_QUERY_FIRST_LINE + 2, Design(60, 50, 130, 42), kLineLook, NoText()}},
        {&m_lines[3], {IDC_CODE_QUERY_FIRST_LINE + 3, Design(8, 140, 145, 14), kLineLook, NoText()}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);
    CreateSoftKeys(this, m_keys, IDC_CODE_QUERY_FIRST_KEY, kCodeQueryKeys, m_nTextGroup);
    DrawLine(0, LABEL_WHITE, LABEL_BLACK);
    DrawLine(2, LABEL_WHITE, LABEL_BLACK);
}

void CFaultCodeQueryDlg::OnEnterPage()
{
    m_bWaiting = 0;
    FaultQueryFound = 0;
    DrawLine(1, LABEL_BLACK, LABEL_BLACK);
    DrawLine(3, LABEL_BLACK, LABEL_BLACK);
}

bool CFaultCodeQueryDlg::QueryFaultHistory()
{
    // Both counters are copied once, so the count and the two reads split the ring at the same
    // slot even if an event is logged in between.
    m_nTotalSeen = static_cast<int>(FaultLogTotal);
    m_nNewestSeq = static_cast<int>(FaultLogSeq);
    ClearFaultRecordTexts();
    // Every failure leaves no count and no texts, so rows already stored by a first read do not
    // survive a failed second one.
    const auto fail = [] {
        FaultQueryCount = 0;
        ClearFaultRecordTexts();
        return false;
    };
    if (!CheckFaultStorage())
        return fail();

    const int code = SelectedFaultCode;
    // The test is strict: a total equal to the ring's rows still counts as not wrapped.
    const bool wrapped = static_cast<DWORD>(m_nTotalSeen) > FAULT_LOG_RING_ROWS;
    // A count skipped for the mutex keeps the last one.
    const RingRead counted =
        wrapped ? CountRingRows(kPageName, kCountWrappedSql, {code}, SQLITE_MUTEX_WAIT_MS, FaultQueryCount)
                : CountRingRows(kPageName, kCountNotWrappedSql, {m_nNewestSeq, code}, SQLITE_MUTEX_WAIT_MS, FaultQueryCount);
    if (counted == RingRead::Failed || FaultQueryCount < 1)
        return fail();

    // Both reads share this counter, so the older rows are appended behind the newer ones. Once
    // FAULT_RECORD_ROWS are stored, the second read is left out.
    int stored = 0;
    const auto take = [&stored](CppSQLite3Query& query) { return StoreFaultRecord(query, stored); };
    if (ReadRingRows(kPageName, kRowsNewerSql, {m_nNewestSeq, code}, FAULT_QUERY_ROW_WAIT_MS, take) == RingRead::Failed)
        return fail();
    if (wrapped) {
        Sleep(FAULT_QUERY_PAUSE_MS);
        if (stored < FAULT_RECORD_ROWS &&
            ReadRingRows(kPageName, kRowsOlderSql, {m_nNewestSeq, code}, FAULT_QUERY_ROW_WAIT_MS, take) == RingRead::Failed)
            return fail();
        Sleep(FAULT_QUERY_PAUSE_MS);
    }
    // Page 46 pages over the rows read, whatever the count said.
    FaultQueryCount = stored;
    return true;
}

void CFaultCodeQueryDlg::RunQuery()
{
    FaultQueryFound = QueryFaultHistory() ? 1 : 0;
    DrawLine(1, LABEL_RED, LABEL_BLACK);
    m_bWaiting = 1;
    DrawLine(3, LABEL_RED, LABEL_BLACK);
    if (FaultQueryFound) {
        theMachineState.RequestedPage = 46;
        m_occurrences.ShowResults();
    }
}

// A line whose condition does not hold is still written, with an empty text, so drawing it also
// erases what it showed before.
void CFaultCodeQueryDlg::DrawLine(int line, COLORREF textColor, COLORREF backColor)
{
    if (line < 0 || line >= FAULT_QUERY_LINES)
        return;
    const bool chinese = IsChineseLanguage();
    CString text;
    switch (line) {
    case 0:
        text.Format(L"%d", SelectedFaultCode);
        break;
    case 1:
        if (!FaultQueryFound)
            text = chinese ? L"目前无此故障，请重新选择故障代码！" : L"No the error!";
        break;
    case 2:
        text = BreakFaultNameLines(CString(NumberedFaultName(SelectedFaultCode)));
        break;
    case 3:
        if (m_bWaiting && FaultQueryFound)
            text = WaitLineText();
        break;
    default:
        break;
    }
    SetRowLabel(m_lines[line], text, textColor, backColor);
}

// Wraps at both ends: with codes 1 to 63, a step up from 63 gives 1 and a step down from 1 gives
// 63. The code and its name turn magenta and stay so until Relayout draws them white again.
void CFaultCodeQueryDlg::StepCode(int step)
{
    int code = SelectedFaultCode + step;
    if (code > FAULT_QUERY_LAST_CODE)
        code = FAULT_QUERY_FIRST_CODE;
    if (code < FAULT_QUERY_FIRST_CODE)
        code = FAULT_QUERY_LAST_CODE;
    SelectedFaultCode = code;
    DrawLine(0, LINE_MAGENTA, LABEL_BLACK);
    DrawLine(2, LINE_MAGENTA, LABEL_BLACK);
}

LRESULT CFaultCodeQueryDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 48;
        break;
    case KEYCODE_F3:
        theMachineState.RequestedPage = 47;
        break;
    case KEYCODE_F4:
        PaintKeyPressed(m_keys[3]);
        StepCode(1);
        break;
    case KEYCODE_F5:
        PaintKeyPressed(m_keys[4]);
        StepCode(-1);
        break;
    case KEYCODE_F6:
        RunQuery();
        break;
    // Any other key state, such as one without a key code handled above, gives the keys painted by
    // F4 and F5 their normal look back.
    default:
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
