/*
 * Runs a six-row menu whose confirmed row opens another parameter page. OnKey hands the cursor
 * keys to the shared menu cursor functions and F6 to OnOk, which looks up the target page in
 * kRows. Row colours carry the state: Relayout sets the basic look and the red cursor row, and
 * UpdateItemStates then greys or frees the last three rows, so a rebuild has to run them in that
 * order.
 */
#include "settings/ParamMenuDlg.h"

#include "settings/MenuCursor.h"
#include "settings/ParamPageModel.h"

namespace {

constexpr UINT kTemplate = 102;
constexpr int kFirstCurrentRow = 3;  // rows 3 to 5: the boom drive current pages

struct MenuRow {
    const wchar_t* chinese;
    int target;
};
// The position in this table is the row index used for the label, its text line and the cursor, so
// reordering entries also moves the rows greyed from kFirstCurrentRow on.
constexpr MenuRow kRows[PARAM_MENU_ROWS] = {
    {L"修改时钟", 39},
    {L"常规泵送参数", 44},
    {L"臂架减震参数", 41},
    {L"臂架驱动电流范围设置(快)", 12},
    {L"臂架驱动电流范围设置(慢)", 14},
    {L"臂架驱动电流斜率设置", 16},
};

constexpr LabelLook kRowLook{.cornerWidth = 16, .cornerHeight = 16, .fontChinese = FONT_SONG_28,
                             .fontOther = FONT_SONG_28};

void Repaint(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CParamMenuDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CParamMenuDlg::OnKey)
END_MESSAGE_MAP()

CParamMenuDlg::CParamMenuDlg() : CDialog(kTemplate), m_nTextGroup(PARAM_MENU_PAGE), CursorRow(0), m_nDataGroup(0) {}

CParamMenuDlg::~CParamMenuDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CParamMenuDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CParamMenuDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(PARAM_MENU_PAGE);
    MakeFullScreen(this);
    CursorRow = 0;
    Relayout();
    return TRUE;
}

void CParamMenuDlg::Relayout()
{
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_32;
    const PageLabel title[] = {
        {&m_title, {IDC_PARAMMENU_TITLE, Pixels(200, 2, 560, 46), titleLook, TitleText(0, L"参数修改菜单")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);

    const bool chinese = IsChineseLanguage();
    LabelSpec rows[PARAM_MENU_ROWS];
    // Rows are 18 units apart, from y 29 to 29 + 18 * 5 = 119. Outside Chinese they start further
    // left and are wider, 8 to 182 instead of 47 to 157, to hold longer texts.
    for (int k = 0; k < PARAM_MENU_ROWS; ++k)
        rows[k] = {IDC_PARAMMENU_FIRST_ROW + k,
                   chinese ? Design(47, 29 + 18 * k, 110, 14) : Design(8, 29 + 18 * k, 174, 14), kRowLook,
                   LineText(k, 0, kRows[k].chinese)};
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);
    // kRowLook is the same for all rows and knows no cursor, so the cursor colour is put on after
    // the rows are laid out.
    m_rows[CursorRow].m_crBack = MENU_ROW_CURSOR;
    Repaint(m_rows[CursorRow]);

    static const SoftKeyFace keys[SOFT_KEYS] = {
        kHomeKey, {FixedText(L"返回", L"Ret-\nurn")}, kBlankKey, kUpKey, kDownKey, kOkKey,
    };
    CreateSoftKeys(this, m_keys, IDC_PARAMMENU_FIRST_KEY, keys, m_nTextGroup);
}

void CParamMenuDlg::RebuildControls()
{
    Relayout();
    UpdateItemStates();
}

// May move the cursor as well as recolour rows. With the cursor on row 4 when rows 3 to 5 turn
// grey, the search passes row 5, wraps to row 0 and turns that red. Rows 0 to 2 are not greyed
// here, so there is a row to move to.
void CParamMenuDlg::UpdateItemStates()
{
    // Only the high nibble counts: 0x0F masks to 0 and greys the rows, while 0x10 stays 0x10 and
    // frees them.
    const bool noRemote = (theMachineState.ParamBlock[1][10] & 0xF0) < 0x10;
    for (int k = kFirstCurrentRow; k < PARAM_MENU_ROWS; ++k) {
        // When the rows are free, a red cursor row keeps its colour; the others become navy,
        // including one that was grey before.
        if (noRemote)
            m_rows[k].m_crBack = MENU_ROW_GREY;
        else if (k != CursorRow || m_rows[k].m_crBack != MENU_ROW_CURSOR)
            m_rows[k].m_crBack = MENU_ROW_NAVY;
    }
    // The cursor never rests on a greyed row.
    CursorRow = KeepMenuCursorOffGrey(m_rows, CursorRow);
}

void CParamMenuDlg::OnTimer(UINT_PTR nIDEvent) { CDialog::OnTimer(nIDEvent); }

LRESULT CParamMenuDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1: theMachineState.RequestedPage = 3; break;
    case KEYCODE_F2: theMachineState.RequestedPage = 24; break;
    case KEYCODE_F3: break;
    case KEYCODE_F4:
        PaintKeyPressed(m_keys[3]);
        CursorRow = MoveMenuCursor(m_rows, CursorRow, -1);
        break;
    case KEYCODE_F5:
        PaintKeyPressed(m_keys[4]);
        CursorRow = MoveMenuCursor(m_rows, CursorRow, +1);
        break;
    case KEYCODE_F6: OnOk(); break;
    default: ReleasePressedKeys(m_keys); break;
    }
    return 0;
}

void CParamMenuDlg::OnOk()
{
    // Guards the table lookup that follows against an index outside the six rows.
    if (CursorRow < 0 || CursorRow >= PARAM_MENU_ROWS)
        return;
    const int target = kRows[CursorRow].target;
    // The target starts by waiting for the controller's values of its group.
    SetEditEnabled(target, 0);
    theMachineState.RequestedPage = static_cast<BYTE>(target);
}
