/*
 * Runs a two-item menu that leads to one of two fault queries. OnEnterPage puts the page into its
 * starting state, OnKey moves m_nCursor with F4 and F5, and F6 hands the choice to OnOK. Page
 * changes are only requested, by writing RequestedPage; this class opens no page itself.
 * m_bWaiting decides what ShowWaitMessage prints, so it must be set before that call.
 */
#include "operation/FaultQueryMenuDlg.h"

#include "operation/FaultHistoryDlg.h"
#include "operation/RecordPages.h"

namespace {
const SoftKeyFace kQueryMenuKeys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kUpKey, kDownKey, kOkKey};
}  // namespace

BEGIN_MESSAGE_MAP(CFaultQueryMenuDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CFaultQueryMenuDlg::OnKey)
END_MESSAGE_MAP()

CFaultQueryMenuDlg::CFaultQueryMenuDlg(CFaultHistoryDlg& history)
    : CDialog(RECORD_PAGE_TEMPLATE),
      m_nTextGroup(FAULT_QUERY_MENU_PAGE),
      m_nDataGroup(0),
      m_nCursor(0),
      m_bWaiting(0),
      m_history(history)
{
}

CFaultQueryMenuDlg::~CFaultQueryMenuDlg()
{
    // Destroys the window while the labels, which are members, are still alive.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CFaultQueryMenuDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(FAULT_QUERY_MENU_PAGE);
    MakeFullScreen(this);
    m_nCursor = 0;
    Relayout();
    return TRUE;
}

void CFaultQueryMenuDlg::Relayout()
{
    constexpr LabelLook kWaitLook{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                  .fontOther = FONT_SONG_28};
    const PageLabel labels[] = {
        {&m_title, {IDC_QUERY_MENU_TITLE, Pixels(226, 2, 560, 46), kTitleLook32, FixedText(L"故障查询方式选择", L"Fault Query")}},
        {&m_items[0], {IDC_QUERY_MENU_FIRST_ITEM + 0, Design(52, 29, 100, 14), kMenuItemLook, FixedText(L"根据代码查询", L"Single Fault")}},
        {&m_items[1], {IDC_QUERY_MENU_FIRST_ITEM + 1, Design(52, 47, 100, 14), kMenuItemLook, FixedText(L"全部故障查询", L"All Faults")}},
        {&m_waitLine, {IDC_QUERY_MENU_WAIT, Design(37, 152, 115, 14), kWaitLook, NoText()}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);
    CreateSoftKeys(this, m_keys, IDC_QUERY_MENU_FIRST_KEY, kQueryMenuKeys, m_nTextGroup);
    PaintMenuCursor(m_items, m_nCursor);
}

void CFaultQueryMenuDlg::OnEnterPage()
{
    Relayout();
    // Chosen after Relayout, so the search for an item runs on the fresh labels; the cursor
    // Relayout painted is then painted anew.
    m_nCursor = FirstMenuItem(m_items);
    PaintMenuCursor(m_items, m_nCursor);
    m_bWaiting = 0;
    ShowWaitMessage(LABEL_RED, LABEL_BLACK);
}

void CFaultQueryMenuDlg::ShowWaitMessage(COLORREF textColor, COLORREF backColor)
{
    // With the flag clear an empty text is written, which removes an earlier wait line.
    SetRowLabel(m_waitLine, m_bWaiting ? CString(WaitLineText()) : CString(), textColor, backColor);
}

void CFaultQueryMenuDlg::OnOK()
{
    // Item 0 needs no loading here, so no wait line appears.
    if (m_nCursor == 0) {
        theMachineState.RequestedPage = 19;
        return;
    }
    // The wait line goes up before the load, and the page is requested only after LoadAndShow
    // returns. OnEnterPage clears the flag on the next visit.
    m_bWaiting = 1;
    ShowWaitMessage(LABEL_RED, LABEL_BLACK);
    m_history.LoadAndShow();
    theMachineState.RequestedPage = FAULT_HISTORY_PAGE;
}

LRESULT CFaultQueryMenuDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F4:
        PaintKeyPressed(m_keys[3]);
        // The cursor moves through StepMenuCursor, which is given the items as well as the step.
        m_nCursor = StepMenuCursor(m_items, m_nCursor, -1);
        PaintMenuCursor(m_items, m_nCursor);
        break;
    case KEYCODE_F5:
        PaintKeyPressed(m_keys[4]);
        m_nCursor = StepMenuCursor(m_items, m_nCursor, 1);
        PaintMenuCursor(m_items, m_nCursor);
        break;
    case KEYCODE_F6:
        OnOK();
        break;
    // Any other key code, F3 with its blank key included, puts the pressed soft keys back.
    default:
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
