/*
 * Shows the fault records held in FaultRecordTexts, one label a record, and turns through them
 * with the soft keys. ShowResults starts a new result: it resets the paging, rebuilds the labels
 * and draws; later key messages go through OnKey to TurnPage, which redraws by way of DrawListPage
 * and DrawRow. The page keeps no copy of the rows: drawing reads FaultQueryCount and
 * FaultRecordTexts each time, so the display follows those shared values.
 */
#include "operation/FaultOccurrenceDlg.h"

#include "operation/FaultCodeQueryDlg.h"
#include "operation/FaultTexts.h"
#include "operation/RecordPages.h"

namespace {
const SoftKeyFace kOccurrenceKeys[SOFT_KEYS] = {kHomeKey, kMenuKey, kReturnKey, kPreviousPageKey, kNextPageKey, kBlankKey};
}  // namespace

BEGIN_MESSAGE_MAP(CFaultOccurrenceDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CFaultOccurrenceDlg::OnKey)
END_MESSAGE_MAP()

CFaultOccurrenceDlg::CFaultOccurrenceDlg(CFaultCodeQueryDlg& query)
    : CDialog(RECORD_PAGE_TEMPLATE),
      m_nTextGroup(FAULT_OCCURRENCE_PAGE),
      m_nDataGroup(0),
      m_nPage(0),
      m_nPageCount(1),
      m_query(query)
{
}

CFaultOccurrenceDlg::~CFaultOccurrenceDlg()
{
    // The window goes while the label members still exist; they are destroyed only after this body
    // has run.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CFaultOccurrenceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(FAULT_OCCURRENCE_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CFaultOccurrenceDlg::Relayout()
{
    constexpr LabelLook kHeadingLook{.back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                     .fontOther = FONT_SONG_28};
    const PageLabel labels[] = {
        {&m_title, {IDC_OCCURRENCE_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"历史故障信息", L"Fault Info")}},
        {&m_headings[0], {IDC_OCCURRENCE_FIRST_HEADING + 0, HalfSize(40, 35, 100, 20), kHeadingLook, FixedText(L"开始时间：", L"Start time:")}},
        {&m_headings[1], {IDC_OCCURRENCE_FIRST_HEADING + 1, HalfSize(220, 35, 100, 20), kHeadingLook, FixedText(L"结束时间：", L"End time:")}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);

    LabelSpec rows[OCCURRENCE_LABELS];
    // The name row ends short of the soft-key column (x 580).
    rows[0] = {IDC_OCCURRENCE_FIRST_ROW, HalfSize(2, 60, 384, 25), kRecordRowLook, NoText()};
    // Rows are 28 units apart and 25 high: row 1 starts at 82, row 8 at 278 and ends at 303, clear
    // of the page line at 316.
    for (int k = 1; k <= OCCURRENCES_PER_PAGE; ++k)
        rows[k] = {IDC_OCCURRENCE_FIRST_ROW + k, HalfSize(0, 82 + 28 * (k - 1), 380, 25), kRecordRowLook, NoText()};
    rows[OCCURRENCE_PAGE_LINE] = {IDC_OCCURRENCE_FIRST_ROW + OCCURRENCE_PAGE_LINE, HalfSize(130, 316, 200, 25),
                                  kRecordRowLook, NoText()};
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);

    CreateSoftKeys(this, m_keys, IDC_OCCURRENCE_FIRST_KEY, kOccurrenceKeys, m_nTextGroup);
}

CString CFaultOccurrenceDlg::FormatFaultText(int code) { return CString(NumberedFaultName(code)); }

void CFaultOccurrenceDlg::ShowResults()
{
    m_query.m_bWaiting = 0;
    FaultQueryFound = 0;
    m_nPage = 0;
    // The count must be set before drawing, because the page line prints it.
    m_nPageCount = ListPageCount(FaultQueryCount, OCCURRENCES_PER_PAGE);
    Relayout();
    // Set after Relayout, which creates the keys again from the fixed table.
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
    DrawListPage();
}

void CFaultOccurrenceDlg::DrawListPage()
{
    // The name row is drawn apart, since the list shape below starts at label 1.
    DrawRow(0, LABEL_WHITE, RECORD_TIME_GREEN, LABEL_BLACK);
    // Label 0 is the fault's name, then one label a record.
    constexpr RecordListShape kShape{.perPage = OCCURRENCES_PER_PAGE, .labelsPerRecord = 1, .firstLabel = 1,
                                     .pageLine = OCCURRENCE_PAGE_LINE};
    DrawRecordListPage(kShape, m_nPage, FaultQueryCount, [this](int label, COLORREF name, COLORREF time, COLORREF back) {
        DrawRow(label, name, time, back);
    });
}

void CFaultOccurrenceDlg::DrawRow(int label, COLORREF nameColor, COLORREF timeColor, COLORREF backColor)
{
    if (label < 0 || label >= OCCURRENCE_LABELS)
        return;
    if (label == OCCURRENCE_PAGE_LINE) {
        SetRowLabel(m_rows[label], ListPageLine(m_nPage + 1, m_nPageCount, FaultQueryCount), LABEL_WHITE, backColor);
        return;
    }
    if (label == 0) {
        CString text(IsChineseLanguage() ? L"故障名称：" : L"Error name：");
        // Record 0 supplies the name for the whole list; without records only the caption stands.
        if (FaultQueryCount > 0)
            text += FormatFaultText(FaultCodeOfText(FaultRecordTexts[0][FAULT_FIELD_CODE]));
        SetRowLabel(m_rows[0], text, nameColor, backColor);
        return;
    }
    // Label 1 is the first record of the page: on page 1 (the second), label 3 gives 8 * 1 + 3 - 1
    // = record 10, shown as number 11.
    const int record = OCCURRENCES_PER_PAGE * m_nPage + label - 1;
    CString text;
    // Past the rows read there is no record: an empty start time.
    if (record >= 0 && record < FaultQueryCount && record < FAULT_RECORD_ROWS &&
        !FaultRecordTexts[record][FAULT_FIELD_START].IsEmpty()) {
        text.Format(L"%d、", record + 1);
        text += LongStampText(FaultRecordTexts[record][FAULT_FIELD_START]) + L"     " +
                LongStampText(FaultRecordTexts[record][FAULT_FIELD_END]);
    } else if (record < FaultQueryCount) {
        // A counted record with no start time, or beyond the rows held, shows blanks; a label past
        // the count gets an empty text.
        text = L"     ";
    }
    SetRowLabel(m_rows[label], text, timeColor, backColor);
}

void CFaultOccurrenceDlg::TurnPage(int step)
{
    // No step was made, so the drawn page and the captions still hold.
    if (!StepListPage(m_nPage, m_nPageCount, step))
        return;
    DrawListPage();
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, m_nPageCount);
}

LRESULT CFaultOccurrenceDlg::OnKey(WPARAM keyState, LPARAM)
{
    // A step of 0 means the key turns no page.
    if (const int step = OnRecordListKey(keyState, FAULT_CODE_QUERY_PAGE))
        TurnPage(step);
    return 0;
}
