/*
 * Lets the user pick one of four record pages with a cursor and requests the chosen one. Relayout
 * builds the items and paints the cursor; F4 and F5 move m_nCursor, and F6 hands over to OnOK,
 * which turns it into a page number. Leaving the page means writing theMachineState.RequestedPage,
 * so the window and its cursor remain.
 */
#include "operation/OperationInfoDlg.h"

#include "operation/RecordPages.h"

namespace {
const SoftKeyFace kOperationKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kBlankKey, kUpKey, kDownKey, kOkKey};
// The page each item opens.
constexpr int kItemPages[OPERATION_INFO_ITEMS] = {55, 57, 70, 11};
// Position of page 70 in kItemPages. That table, kItemTexts and this index must be changed
// together, or an item opens the wrong page.
constexpr int BOOM_LOG_ITEM = 2;
}  // namespace

BEGIN_MESSAGE_MAP(COperationInfoDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &COperationInfoDlg::OnKey)
END_MESSAGE_MAP()

COperationInfoDlg::COperationInfoDlg()
    : CDialog(RECORD_PAGE_TEMPLATE), m_nTextGroup(OPERATION_INFO_PAGE), m_nDataGroup(0), m_nCursor(0)
{
}

COperationInfoDlg::~COperationInfoDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL COperationInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(OPERATION_INFO_PAGE);
    MakeFullScreen(this);
    m_nCursor = 0;
    Relayout();
    return TRUE;
}

void COperationInfoDlg::Relayout()
{
    static const LabelText kItemTexts[OPERATION_INFO_ITEMS] = {
        FixedText(L"高压操作信息", L"HighPress Operation Info"),
        FixedText(L"强制旋转信息", L"Force Rotation Info"),
        FixedText(L"臂架动作记录", L"Boom Motion Log"),
        FixedText(L"水平仪故障操作记录", L""),
    };
    const PageLabel title[] = {
        {&m_title, {IDC_OPERATION_TITLE, Pixels(226, 2, 560, 46), kTitleLook32, FixedText(L"操作信息记录", L"Operation Info")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);
    LabelSpec items[OPERATION_INFO_ITEMS];
    for (int k = 0; k < OPERATION_INFO_ITEMS; ++k)
        items[k] = {IDC_OPERATION_FIRST_ITEM + k, Design(37, 29 + 18 * k, 115, 14), kMenuItemLook, kItemTexts[k]};
    LayoutLabelArray(this, m_nTextGroup, m_items, items);
    CreateSoftKeys(this, m_keys, IDC_OPERATION_FIRST_KEY, kOperationKeys, m_nTextGroup);
    // Painted last, because the items have just been laid out with their plain look.
    PaintMenuCursor(m_items, m_nCursor);
}

// Replaces the dialog's own OnOK without calling it; in MFC that one would end the dialog, while
// this page only asks for another.
void COperationInfoDlg::OnOK()
{
    // The cursor indexes kItemPages, so a value outside 0 to 3 requests nothing.
    if (m_nCursor < 0 || m_nCursor >= OPERATION_INFO_ITEMS)
        return;
    theMachineState.RequestedPage = static_cast<BYTE>(kItemPages[m_nCursor]);
    // Calling an empty std::function throws, so the callback is tested first. It runs to its end
    // inside this key handler.
    if (m_nCursor == BOOM_LOG_ITEM && m_refreshBoomLogDays)
        m_refreshBoomLogDays();
}

LRESULT COperationInfoDlg::OnKey(WPARAM keyState, LPARAM)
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
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
