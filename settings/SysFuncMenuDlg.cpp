/*
 * Shows nine menu rows, moves a cursor over them and turns the chosen row into a page request.
 * CursorRow ties drawing and keys together: OnKey moves it, Relayout colours its row and OnOk
 * switches on it. Some rows go straight to their page, others first prepare a password entry whose
 * success leads there, and the active faults row tries to reload its list beforehand. A grey row
 * background also acts as state, since RebuildControls sets it before the cursor is moved off such
 * a row.
 */
#include "settings/SysFuncMenuDlg.h"

#include "machine/ServicePasswords.h"
#include "operation/ActiveFaultsDlg.h"
#include "operation/SQLiteMutex.h"
#include "platform/Kernel.h"
#include "settings/MenuCursor.h"

namespace {

constexpr UINT kTemplate = 102;
constexpr int kPasswordPanel = 23;
constexpr int kExpertRow = 2;  // greyed outside Chinese after a language change

struct MenuRow {
    const wchar_t* chinese;
    const wchar_t* other;
};
// The position in this table is the case number in OnOk and the number held by kExpertRow, so a
// row that moves must move in all three.
constexpr MenuRow kRowTexts[SYS_FUNC_MENU_ROWS] = {
    {L"I/O测试", L"I/O Test"},
    {L"参数修改", L"Modify Parameter"},
    {L"开机确认", L"Expert System"},
    {L"信息查询", L"Infomation Query"},
    {L"当前故障信息", L"Fault Query"},
    {L"历史故障查询", L"Prevenient Fault Query"},
    {L"故障智能诊断", L"OverLoad Info"},
    {L"操作信息记录", L"Operation Info"},
    {L"实时工况信息", L"Real Work Info."},
};

constexpr LabelLook kRowLook{.cornerWidth = 16, .cornerHeight = 16, .fontChinese = FONT_SONG_28,
                             .fontOther = FONT_SONG_28};

void Repaint(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSysFuncMenuDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CSysFuncMenuDlg::OnKey)
END_MESSAGE_MAP()

CSysFuncMenuDlg::CSysFuncMenuDlg(CActiveFaultsDlg& activeFaults)
    : CDialog(kTemplate),
      m_nTextGroup(SYS_FUNC_MENU_PAGE),
      RowCount(SYS_FUNC_MENU_ROWS),
      CursorRow(0),
      m_nDataGroup(0),
      m_activeFaults(activeFaults)
{
}

CSysFuncMenuDlg::~CSysFuncMenuDlg()
{
    // m_activeFaults is a reference and is not destroyed here; that dialog must live as long as
    // this menu can handle keys.
    if (GetSafeHwnd())
        DestroyWindow();
}

void CSysFuncMenuDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CSysFuncMenuDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(SYS_FUNC_MENU_PAGE);
    MakeFullScreen(this);
    CursorRow = 0;
    Relayout();
    return TRUE;
}

void CSysFuncMenuDlg::Relayout()
{
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_32;
    const PageLabel title[] = {
        {&m_title, {IDC_SYSMENU_TITLE, Pixels(226, 2, 560, 46), titleLook, TitleText(0, L"系统功能菜单")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);

    LabelSpec rows[SYS_FUNC_MENU_ROWS];
    for (int k = 0; k < SYS_FUNC_MENU_ROWS; ++k)
        rows[k] = {IDC_SYSMENU_FIRST_ROW + k, Design(37, 25 + 16 * k, 115, 14), kRowLook,
                   FixedText(kRowTexts[k].chinese, kRowTexts[k].other)};
    LayoutLabelArray(this, m_nTextGroup, m_rows, rows);
    // All rows were laid out with the same look, so the cursor colour has to be set again.
    m_rows[CursorRow].m_crBack = MENU_ROW_CURSOR;
    Repaint(m_rows[CursorRow]);

    static const SoftKeyFace keys[SOFT_KEYS] = {kHomeKey, kBlankKey, kBlankKey, kUpKey, kDownKey, kOkKey};
    CreateSoftKeys(this, m_keys, IDC_SYSMENU_FIRST_KEY, keys, m_nTextGroup);
    if (!IsChineseLanguage()) {
        m_keys[5].m_pFont = SharedFont(FONT_SONG_28);
        Repaint(m_keys[5]);
    }
}

void CSysFuncMenuDlg::RebuildControls()
{
    Relayout();
    // Grey wins even over the cursor colour, as the cursor is moved away below. In Chinese the row
    // returns to navy unless the cursor is on it, where the colour set by Relayout must stay.
    if (!IsChineseLanguage())
        m_rows[kExpertRow].m_crBack = MENU_ROW_GREY;
    else if (CursorRow != kExpertRow)
        m_rows[kExpertRow].m_crBack = MENU_ROW_NAVY;
    Repaint(m_rows[kExpertRow]);
    // The cursor never rests on a greyed row.
    CursorRow = KeepMenuCursorOffGrey(m_rows, CursorRow);
}

void CSysFuncMenuDlg::OnTimer(UINT_PTR nIDEvent) { CDialog::OnTimer(nIDEvent); }

LRESULT CSysFuncMenuDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1: theMachineState.RequestedPage = 3; break;
    case KEYCODE_F2:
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

void CSysFuncMenuDlg::OpenActiveFaults()
{
    // Without a mutex the reload is skipped and the page still opens.
    if (SQLiteMutex) {
        const DWORD result = WaitForSingleObject(SQLiteMutex, SQLITE_MUTEX_WAIT_MS);
        // WAIT_ABANDONED also grants ownership: the earlier owner's thread ended without releasing
        // the mutex. After a timeout this thread owns nothing and must not call ReleaseMutex.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            m_activeFaults.LoadActiveFaults();
            ReleaseMutex(SQLiteMutex);
        }
        // A busy database: the list shows what it held before.
    }
    // Each opening starts at the first fault page, whether or not the reload took place.
    m_activeFaults.m_nPage = 1;
    m_activeFaults.ShowFaultPage(1);
    theMachineState.RequestedPage = ACTIVE_FAULTS_PAGE;
}

// For rows behind a password, the entry is prepared before the panel page is requested, so the
// panel appears already reset for this row. The numbers passed are the target page, this menu as
// the return page, and 0 for no maintenance confirmation.
void CSysFuncMenuDlg::OnOk()
{
    CMachineState& m = theMachineState;
    switch (CursorRow) {
    case 0: m.RequestedPage = IsChineseLanguage() ? 4 : 28; break;
    case 1:
        BeginServicePasswordEntry(ServicePassword::Menu, 25, SYS_FUNC_MENU_PAGE, 0);
        m.RequestedPage = kPasswordPanel;
        break;
    case 2:
        BeginServicePasswordEntry(ServicePassword::Menu, 20, SYS_FUNC_MENU_PAGE, 0);
        m.RequestedPage = kPasswordPanel;
        break;
    case 3: m.RequestedPage = 21; break;
    case 4: OpenActiveFaults(); break;
    case 5:
        // This row asks for a different password from the other protected rows, which use Menu.
        BeginServicePasswordEntry(ServicePassword::FaultHistory, 48, SYS_FUNC_MENU_PAGE, 0);
        m.RequestedPage = kPasswordPanel;
        break;
    case 6: m.RequestedPage = 54; break;
    case 7:
        BeginServicePasswordEntry(ServicePassword::Menu, 56, SYS_FUNC_MENU_PAGE, 0);
        m.RequestedPage = kPasswordPanel;
        break;
    case 8: m.RequestedPage = 59; break;
    default: break;
    }
}
