/*
 * Shows the numbered fault codes and their names one page at a time. m_nPage alone decides which
 * codes are visible: number and name of a row both come from CodeOfRow, so they cannot drift
 * apart. Relayout creates the labels and then calls DrawListPage to fill them, so it has to run
 * before any other drawing. Turning a page reuses the labels, while entering the page starts again
 * at the first one.
 */
#include "operation/FaultCodeListDlg.h"

#include "operation/FaultTexts.h"
#include "operation/RecordPages.h"

namespace {

const SoftKeyFace kCodeListKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kReturnKey, kPreviousPageKey, kNextPageKey, kBlankKey};

// Page and row count from 0 but codes from 1, running on across pages. If a page had 8 rows, page
// 2, row 3 would be code 8 * 2 + 3 + 1 = 20.
int CodeOfRow(int page, int row) { return CODE_LIST_ROWS * page + row + 1; }

// "宋体" 28 in Chinese and English, 26 in the other languages.
CFont* CodeListFont() { return SharedFont(theMachineState.Language.load() <= 1 ? FONT_SONG_28 : FONT_SONG_26); }

}  // namespace

BEGIN_MESSAGE_MAP(CFaultCodeListDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CFaultCodeListDlg::OnKey)
END_MESSAGE_MAP()

CFaultCodeListDlg::CFaultCodeListDlg()
    : CDialog(RECORD_PAGE_TEMPLATE), m_nTextGroup(FAULT_CODE_LIST_PAGE), m_nDataGroup(0), m_nPage(0)
{
}

// Ends the window while the label members are still alive, before the base destructor runs.
CFaultCodeListDlg::~CFaultCodeListDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CFaultCodeListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(FAULT_CODE_LIST_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CFaultCodeListDlg::Relayout()
{
    constexpr LabelLook kHeadingLook{.text = CAPTION_GREEN, .back = LABEL_BLACK, .border = 0};
    constexpr LabelLook kNameLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .align = LABEL_ALIGN_LEFT};
    constexpr LabelLook kNumberLook{.back = LABEL_BLACK, .border = 0};
    const PageLabel labels[] = {
        {&m_title, {IDC_CODE_LIST_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"故障信息查询表格", L"Fault Info")}},
        {&m_headings[0], {IDC_CODE_LIST_FIRST_HEADING + 0, Design(1, 22, 40, 11), kHeadingLook, FixedText(L"故障代码：", L"Fault code:")}},
        {&m_headings[1], {IDC_CODE_LIST_FIRST_HEADING + 1, Design(40, 22, 40, 11), kHeadingLook, FixedText(L"故障名称：", L"Fault name:")}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);

    // One slot more than the numbers: the extra name label carries the page indicator.
    LabelSpec names[CODE_LIST_ROWS + 1];
    LabelSpec numbers[CODE_LIST_ROWS];
    for (int k = 0; k < CODE_LIST_ROWS; ++k) {
        names[k] = {IDC_CODE_LIST_FIRST_NAME + k, Design(35, 35 + 15 * k, 155, 13), kNameLook, NoText()};
        numbers[k] = {IDC_CODE_LIST_FIRST_NUMBER + k, Design(10, 35 + 15 * k, 20, 13), kNumberLook, NoText()};
    }
    // Sits on the heading line, not in the list, and ends at 190 like the name column (135 + 55
    // and 35 + 155).
    names[CODE_LIST_PAGE_LINE] = {IDC_CODE_LIST_FIRST_NAME + CODE_LIST_PAGE_LINE, Design(135, 22, 55, 11), kNumberLook,
                                  NoText()};
    LayoutLabelArray(this, m_nTextGroup, m_names, names);
    LayoutLabelArray(this, m_nTextGroup, m_numbers, numbers);
    // The font depends on the language at run time, which the constexpr looks cannot express, so
    // it is set once the labels exist.
    for (CColorLabel& label : m_headings)
        label.m_pFont = CodeListFont();
    for (CColorLabel& label : m_names)
        label.m_pFont = CodeListFont();
    for (CColorLabel& label : m_numbers)
        label.m_pFont = CodeListFont();

    CreateSoftKeys(this, m_keys, IDC_CODE_LIST_FIRST_KEY, kCodeListKeys, m_nTextGroup);
    DrawListPage();
}

void CFaultCodeListDlg::OnEnterPage()
{
    // Reset before Relayout, which already draws with m_nPage. The full layout also picks up a
    // changed language.
    m_nPage = 0;
    Relayout();
}

void CFaultCodeListDlg::DrawListPage()
{
    // Includes the page indicator's slot, hence <=; the number labels below have no such slot.
    for (int row = 0; row <= CODE_LIST_PAGE_LINE; ++row)
        GetFaultName(row, LABEL_WHITE, LABEL_BLACK);
    for (int row = 0; row < CODE_LIST_ROWS; ++row)
        GetCodeNumber(row, LABEL_WHITE, LABEL_BLACK);
    // Redone on every draw because the captions of F4 and F5 depend on the current page.
    SetPagingCaptions(m_keys[3], m_keys[4], m_nPage, CODE_LIST_PAGES);
}

void CFaultCodeListDlg::GetFaultName(int row, COLORREF textColor, COLORREF backColor)
{
    if (row < 0 || row > CODE_LIST_PAGE_LINE)
        return;
    if (row == CODE_LIST_PAGE_LINE) {
        // The stored page is zero-based, so the first page is shown as 1.
        SetRowLabel(m_names[row], ListPageLineShort(m_nPage + 1, CODE_LIST_PAGES), textColor, backColor);
        return;
    }
    const int code = CodeOfRow(m_nPage, row);
    SetRowLabel(m_names[row], CString(FaultCodeListName(code, theMachineState.Language)), textColor, backColor);
}

void CFaultCodeListDlg::GetCodeNumber(int row, COLORREF textColor, COLORREF backColor)
{
    if (row < 0 || row >= CODE_LIST_ROWS)
        return;
    CString text;
    text.Format(L"%d ：", CodeOfRow(m_nPage, row));
    SetRowLabel(m_numbers[row], text, textColor, backColor);
}

void CFaultCodeListDlg::TurnPage(int step)
{
    const int page = m_nPage + step;
    // A step past either end is dropped without wrapping: -1 on page 0 gives -1, and the display
    // stays as it is.
    if (page < 0 || page >= CODE_LIST_PAGES)
        return;
    m_nPage = page;
    DrawListPage();
}

LRESULT CFaultCodeListDlg::OnKey(WPARAM keyState, LPARAM)
{
    // F4 and F5 act at once on this page; F1 to F3 only store the number of the page wanted next.
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F3:
        theMachineState.RequestedPage = 19;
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
