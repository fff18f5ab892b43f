/*
 * Offers the choice between live overload values and the overload history. F4 and F5 move
 * m_nCursor over the two items and F6 calls OnOK. The live page is merely requested, whereas the
 * history page is told to load and draw itself, through the reference given to the constructor;
 * that object must therefore outlive this menu.
 */
#include "operation/OverloadMenuDlg.h"

#include "operation/OverloadHistoryDlg.h"
#include "operation/RecordPages.h"

namespace {
const SoftKeyFace kOverloadMenuKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kBlankKey, kUpKey, kDownKey, kOkKey};
}  // namespace

BEGIN_MESSAGE_MAP(COverloadMenuDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &COverloadMenuDlg::OnKey)
END_MESSAGE_MAP()

COverloadMenuDlg::COverloadMenuDlg(COverloadHistoryDlg& history)
    : CDialog(RECORD_PAGE_TEMPLATE), m_nTextGroup(OVERLOAD_MENU_PAGE), m_nDataGroup(0), m_nCursor(0), m_history(history)
{
}

COverloadMenuDlg::~COverloadMenuDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL COverloadMenuDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(OVERLOAD_MENU_PAGE);
    MakeFullScreen(this);
    m_nCursor = 0;
    Relayout();
    return TRUE;
}

void COverloadMenuDlg::Relayout()
{
    constexpr LabelLook kLineLook{.back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
    const PageLabel labels[] = {
        {&m_title, {IDC_OVERLOAD_MENU_TITLE, Pixels(226, 2, 560, 46), kTitleLook, FixedText(L"超载信息选择", L"OverLoad Info")}},
        {&m_items[0], {IDC_OVERLOAD_MENU_FIRST_ITEM + 0, Design(52, 29, 100, 14), kMenuItemLook, FixedText(L"实时信息", L"Single Fault")}},
        {&m_items[1], {IDC_OVERLOAD_MENU_FIRST_ITEM + 1, Design(52, 47, 100, 14), kMenuItemLook, FixedText(L"历史信息", L"All Faults")}},
        {&m_line, {IDC_OVERLOAD_MENU_LINE, Design(37, 152, 115, 14), kLineLook, NoText()}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);
    CreateSoftKeys(this, m_keys, IDC_OVERLOAD_MENU_FIRST_KEY, kOverloadMenuKeys, m_nTextGroup);
    // Has to follow the layout, which gives the items their plain look.
    PaintMenuCursor(m_items, m_nCursor);
}

// Does not call the base OnOK, which in MFC would end the dialog.
void COverloadMenuDlg::OnOK()
{
    // Page 52 draws its values itself, so a request is enough. The history needs its records read
    // first, and OpenFromMenu also sets RequestedPage, so it is not set here.
    if (m_nCursor == 0)
        theMachineState.RequestedPage = 52;
    else
        m_history.OpenFromMenu();
}

LRESULT COverloadMenuDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F4:
        // F4 is the fourth key face, index 3; F5 is index 4.
        PaintKeyPressed(m_keys[3]);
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
    default:
        // Other key states undo the pressed look that F4 and F5 paint.
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
