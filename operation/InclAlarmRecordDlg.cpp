/*
 * Pages through the inclinometer alarm records held in theMachineState, ten slots at a time.
 * OnInitDialog lays out empty labels; OnEnterPage then loads the records, works out the page count
 * and draws list page 0. F4 and F5 move m_nListPage and redraw through DrawRow, which reads the
 * shared records at that moment rather than a copy kept by the page. F1 and F2 leave by writing
 * RequestedPage, without closing the window.
 */
#include "operation/InclAlarmRecordDlg.h"

namespace {

constexpr int kRunPage = 3;
constexpr int kRecordsMenuPage = 56;
// Indexes into m_keys are 0-based, so F4 is 3 and F5 is 4.
constexpr int kPreviousKey = 3;  // F4
constexpr int kNextKey = 4;      // F5
const wchar_t kPreviousText[] = L"上页";
const wchar_t kNextText[] = L"下页";

constexpr LabelLook kCaptionLook{.back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                 .fontOther = FONT_SONG_28};
constexpr LabelLook kRowLook{.text = INCL_RECORD_ROW_GREEN, .back = LABEL_BLACK, .border = 0, .marginX = 2,
                             .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
// The footer lies over row 9; raised, so that it stays on top whatever is repainted.
constexpr LabelLook kFooterLook{.text = INCL_RECORD_ROW_GREEN, .back = LABEL_BLACK, .border = 0, .marginX = 2,
                                .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28,
                                .raise = true};

// Tops are 38 or 40 pixels apart and a row is 34 high, so neighbouring rows keep a gap of at least
// 4 pixels.
constexpr int kRowTops[INCL_RECORD_ROWS] = {88, 126, 166, 204, 242, 280, 320, 358, 396, 434};

const SoftKeyFace kKeys[SOFT_KEYS] = {
    kHomeKey, {FixedText(L"菜单", L"Menu")}, kBlankKey, kBlankKey, kBlankKey, kBlankKey,
};

}  // namespace

CString FormatInclAlarmRow(int slot, const InclAlarmRecord& record)
{
    // Year 0 marks a slot that holds no record; its row stays blank instead of showing a date of
    // zeros.
    if (record.year == 0)
        return CString();
    CString text;
    // The fields are padded with spaces, not zeros: slot 4 written on 7 March 2024 at 9:05:02
    // gives number 5, "2024- 3- 7" and " 9: 5: 2".
    text.Format(L"  %d、  %4d-%2d-%2d   %2d:%2d:%2d          ", slot + 1, static_cast<int>(record.year),
                static_cast<int>(record.month), static_cast<int>(record.day), static_cast<int>(record.hour),
                static_cast<int>(record.minute), static_cast<int>(record.second));
    // Any nonzero choice reads as ignored (INCL_ALARM_CHOICE_IGNORE is 1); 0,
    // INCL_ALARM_CHOICE_RETRACT, reads as accepted.
    text += record.choice != 0 ? L"忽略" : L"接受";
    return text;
}

CString FormatInclAlarmFooter(int listPage, int pageCount, DWORD count)
{
    CString text;
    text.Format(L"第%d页/共%d页 共%u条", listPage + 1, pageCount, static_cast<unsigned>(count));
    return text;
}

BEGIN_MESSAGE_MAP(CInclAlarmRecordDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CInclAlarmRecordDlg::OnKey)
END_MESSAGE_MAP()

CInclAlarmRecordDlg::CInclAlarmRecordDlg()
    : CDialog(INCL_RECORD_TEMPLATE), m_nTextGroup(INCL_RECORD_PAGE), m_nDataGroup(0), m_nPageCount(0), m_nListPage(0)
{
}

CInclAlarmRecordDlg::~CInclAlarmRecordDlg()
{
    // The window goes while the label members still exist, since members are destructed only after
    // this body.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CInclAlarmRecordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(INCL_RECORD_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CInclAlarmRecordDlg::Relayout()
{
    const PageLabel title[] = {
        {&m_title, {IDC_INCL_RECORD_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"水平仪故障处理记录")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);

    const LabelSpec captions[INCL_RECORD_CAPTIONS] = {
        {IDC_INCL_RECORD_FIRST_CAPTION + 0, Pixels(0, 50, 90, 84), kCaptionLook, FixedText(L"序号", L"")},
        {IDC_INCL_RECORD_FIRST_CAPTION + 1, Pixels(120, 50, 210, 84), kCaptionLook, FixedText(L"操作时间", L"")},
        {IDC_INCL_RECORD_FIRST_CAPTION + 2, Pixels(360, 50, 450, 84), kCaptionLook, FixedText(L"操作类型", L"")},
    };
    LayoutLabelArray(this, m_nTextGroup, m_captions, captions);

    // Ten record rows plus the footer as the eleventh entry. They are laid out without text, so
    // the records have to be drawn again after a layout.
    LabelSpec rows[INCL_RECORD_ROW_LABELS];
    for (int r = 0; r < INCL_RECORD_ROWS; ++r)
        rows[r] = {IDC_INCL_RECORD_FIRST_ROW + r, Pixels(0, kRowTops[r], 570, kRowTops[r] + 34), kRowLook, NoText()};
    rows[INCL_RECORD_FOOTER] = {IDC_INCL_RECORD_FIRST_ROW + INCL_RECORD_FOOTER, Pixels(196, 434, 422, 468), kFooterLook,
                                NoText()};
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);

    CreateSoftKeys(this, m_keys, IDC_INCL_RECORD_FIRST_KEY, kKeys, m_nTextGroup);
}

void CInclAlarmRecordDlg::SetKeyCaption(int key, const wchar_t* text)
{
    // The caption is stored even when the key has no window yet; only the repaint depends on the
    // window.
    m_keys[key].m_strText = text;
    if (m_keys[key].GetSafeHwnd())
        m_keys[key].Invalidate(TRUE);
}

void CInclAlarmRecordDlg::OnEnterPage()
{
    m_nListPage = 0;
    if (LoadInclinationAlarmRecords()) {
        const DWORD count = theMachineState.InclAlarmCount;
        // Rounds up to whole list pages: 23 records give (23 + 9) / 10 = 3 and none give 0. Above
        // INCL_ALARM_RECORDS the count goes on growing but the slots do not, so 137 records still
        // make 10 pages while the footer shows 137.
        m_nPageCount = count <= INCL_ALARM_RECORDS ? static_cast<int>((count + INCL_RECORD_ROWS - 1) / INCL_RECORD_ROWS)
                                                   : INCL_RECORD_LIST_PAGES;
        for (int r = 0; r < INCL_RECORD_ROWS; ++r)
            DrawRow(r, INCL_RECORD_ROW_GREEN, LABEL_BLACK);
        if (m_nPageCount > 1)
            SetKeyCaption(kNextKey, kNextText);
    }
    // A failed read keeps the page count and the rows as they were.
    DrawRow(INCL_RECORD_FOOTER, INCL_RECORD_ROW_GREEN, LABEL_BLACK);
    // The list opens on its first page, so there is nothing to go back to and F4 loses its
    // caption.
    SetKeyCaption(kPreviousKey, L"");
}

void CInclAlarmRecordDlg::DrawRow(int row, COLORREF textColor, COLORREF backColor)
{
    // The limit is the footer's index, not the array size, so the spare last member of m_rows is
    // refused too.
    if (row < 0 || row > INCL_RECORD_FOOTER)
        return;
    CString text;
    if (row == INCL_RECORD_FOOTER) {
        text = FormatInclAlarmFooter(m_nListPage, m_nPageCount, theMachineState.InclAlarmCount);
    } else {
        // Row 3 of list page 2 is slot 2 * 10 + 3 = 23, which the row shows as number 24.
        const int slot = m_nListPage * INCL_RECORD_ROWS + row;
        if (slot < INCL_ALARM_RECORDS)
            text = FormatInclAlarmRow(slot, theMachineState.InclAlarmRecords[slot]);
    }
    CColorLabel& label = m_rows[row];
    label.m_crText = textColor;
    label.m_crBack = backColor;
    label.m_strText = text;
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

void CInclAlarmRecordDlg::DrawAllRows()
{
    for (int r = 0; r < INCL_RECORD_ROW_LABELS; ++r)
        DrawRow(r, INCL_RECORD_ROW_GREEN, LABEL_BLACK);
}

void CInclAlarmRecordDlg::OnTimer(UINT_PTR nIDEvent) { CDialog::OnTimer(nIDEvent); }

LRESULT CInclAlarmRecordDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = kRunPage;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = kRecordsMenuPage;
        break;
    case KEYCODE_F4:
        // At list page 0 the key does nothing, which keeps the slot computed in DrawRow from going
        // negative.
        if (m_nListPage > 0) {
            PaintKeyPressed(m_keys[kPreviousKey]);
            --m_nListPage;
            DrawAllRows();
            // The F4 caption is judged after the step, so it disappears on reaching the first
            // page. F5 gets its caption back without a test, because a step back leaves a page
            // ahead.
            m_keys[kPreviousKey].m_strText = m_nListPage > 0 ? kPreviousText : L"";
            m_keys[kNextKey].m_strText = kNextText;
            m_keys[kPreviousKey].Invalidate(TRUE);
            m_keys[kNextKey].Invalidate(TRUE);
        }
        break;
    case KEYCODE_F5:
        // With no records the page count is 0, the limit is -1 and F5 does nothing.
        if (m_nListPage < m_nPageCount - 1) {
            PaintKeyPressed(m_keys[kNextKey]);
            ++m_nListPage;
            DrawAllRows();
            // Mirrors F4: on the last page the F5 caption goes, and F4 can be offered because a
            // page now lies behind.
            m_keys[kNextKey].m_strText = m_nListPage < m_nPageCount - 1 ? kNextText : L"";
            m_keys[kPreviousKey].m_strText = kPreviousText;
            m_keys[kPreviousKey].Invalidate(TRUE);
            m_keys[kNextKey].Invalidate(TRUE);
        }
        break;
    default:
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
