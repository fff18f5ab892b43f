/*
 * Shows seven languages and one grey row as a cursor menu and switches the whole program to the
 * chosen one. OnKey turns F4 and F5 into cursor moves and F6 into ApplySelection, which stores the
 * choice and arms a timer. The timer leads to ReloadTexts, where the string tables are loaded
 * first, then the language routines run, and page 3 is requested last. A row's background colour
 * is state as well as looks: grey bars a row from selection, so code that recolours rows must
 * leave the grey one alone.
 */
#include "settings/LanguageDlg.h"

#include "platform/Kernel.h"
#include "settings/LanguageRoutines.h"

namespace {

constexpr COLORREF ROW_GREY = LABEL_GREY;
constexpr DWORD LOAD_PAUSE_MS = 50;
constexpr DWORD REBUILT_PAUSE_MS = 20;
constexpr int LOAD_TRIES = 3;

constexpr LabelLook kRowLook{.cornerWidth = 16, .cornerHeight = 16, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
constexpr LabelLook kStatusLook{.back = LABEL_BLACK, .border = 0, .erase = 0, .fontChinese = FONT_SONG_28,
                                .fontOther = FONT_SONG_28};

// Rows in two columns, design units scaled but not doubled.
constexpr int kRowX[2] = {20, 204};
constexpr int kRowY[4] = {58, 108, 158, 208};

}  // namespace

BEGIN_MESSAGE_MAP(CLanguageDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CLanguageDlg::OnKey)
END_MESSAGE_MAP()

CLanguageDlg::CLanguageDlg()
    : CDialog(LANGUAGE_TEMPLATE), m_nTextGroup(LANGUAGE_PAGE), m_nDataGroup(0), RowCount(LANGUAGE_ROWS), CursorRow(0)
{
}

// The window goes while the label members still exist; they are destroyed only after this body has
// ended.
CLanguageDlg::~CLanguageDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CLanguageDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CLanguageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(LANGUAGE_PAGE);
    MakeFullScreen(this);
    CursorRow = 0;
    Relayout();
    return TRUE;
}

void CLanguageDlg::Relayout()
{
    CreatePageLabel(this, m_title,
                    {20120, Pixels(200, 2, 560, 46), kTitleLook, FixedText(L"多国语言选择", L"Language Select")},
                    m_nTextGroup);
    for (int row = 0; row < LANGUAGE_ROWS; ++row) {
        LabelLook look = kRowLook;
        // The eighth row has no language behind it. Its grey background is what IsGrey tests
        // later, so changing this colour alone would make the row selectable.
        if (row == LANGUAGE_ROWS - 1)
            look.back = ROW_GREY;
        CreatePageLabel(this, m_rows[row],
                        {20130 + row, HalfSize(kRowX[row % 2], kRowY[row / 2], 160, 28), look, LineText(row, 0)},
                        m_nTextGroup);
    }
    CreatePageLabel(this, m_status, {20150, HalfSize(64, 300, 280, 60), kStatusLook, NoText()}, m_nTextGroup);
    const SoftKeyFace keys[SOFT_KEYS] = {{FixedText(L"返回", L"Back")}, kBlankKey, kBlankKey, kUpKey, kDownKey, kOkKey};
    CreateSoftKeys(this, m_keys, 20140, keys, m_nTextGroup);
    if (!IsChineseLanguage())
        m_keys[5].m_pFont = SharedFont(FONT_SONG_20);
}

bool CLanguageDlg::IsGrey(int row) const { return m_rows[row].m_crBack == ROW_GREY; }

// The labels are laid out first because the cursor search below reads their background colours to
// find the grey row.
void CLanguageDlg::OnEnterPage()
{
    Relayout();
    // A Language that no row stands for (above 6) puts the cursor on row 0.
    const int language = theMachineState.Language.load();
    CursorRow = 0;
    for (int row = 0; row < RowCount; ++row)
        if (!IsGrey(row) && row == language) {
            CursorRow = row;
            break;
        }
    // Every selectable row is coloured, not just the new cursor row, so a red row left from an
    // earlier visit with an unconfirmed cursor goes back to navy.
    for (int row = 0; row < RowCount; ++row) {
        if (IsGrey(row))
            continue;
        m_rows[row].m_crBack = row == CursorRow ? LABEL_RED : LABEL_NAVY;
        m_rows[row].Invalidate(TRUE);
    }
}

// Walks in the direction of step until a row is not grey, wrapping at both ends. From row 0 with
// step -1 it meets row 7, which is grey, and stops at row 6; from row 6 with step +1 it passes row
// 7 and stops at row 0.
void CLanguageDlg::MoveCursor(int step)
{
    int row = CursorRow;
    for (int tries = 0; tries < RowCount; ++tries) {
        // RowCount is added because % keeps the sign of its left operand in C++: without it, row 0
        // and step -1 would give the index -1.
        row = (row + step + RowCount) % RowCount;
        if (!IsGrey(row))
            break;
    }
    // Tested before anything is painted, so a search that finds no other row leaves the cursor and
    // its colour as they were.
    if (row == CursorRow || IsGrey(row))
        return;
    m_rows[CursorRow].m_crBack = LABEL_NAVY;
    m_rows[CursorRow].Invalidate(TRUE);
    CursorRow = row;
    m_rows[CursorRow].m_crBack = LABEL_RED;
    m_rows[CursorRow].Invalidate(TRUE);
}

// Any state but LANGUAGE_STATUS_WAITING blanks the line. The wording follows the language in force
// at the call, so the waiting text appears in the old language: ApplySelection shows it before
// SetLanguage runs.
void CLanguageDlg::ShowStatus(int state)
{
    if (state == LANGUAGE_STATUS_WAITING)
        m_status.m_strText = IsChineseLanguage() ? L"正在进行语言切换，请稍等..." : L"Language changing,Please wait...";
    else
        m_status.m_strText = L" ";
    m_status.m_crText = LABEL_WHITE;
    m_status.m_crBack = LABEL_BLACK;
    m_status.Invalidate(TRUE);
    // Paints at once instead of waiting for the message loop, which gets no turn while the caller
    // goes on to store the language or sleeps in ReloadTexts.
    m_status.UpdateWindow();
}

// Expects an index from 0 to 6. The second assignment has to stay after LoadLanguage, which can
// bring back the stored value, and the folder is derived from the same index so that both agree.
void CLanguageDlg::SetLanguage(int index)
{
    CMachineState& m = theMachineState;
    m.Language = static_cast<BYTE>(index);
    m.SaveLanguage();
    m.LoadLanguage();
    // With the storage not ready the file keeps the old language (it returns at the next start),
    // but this run follows the new one throughout: built-in texts, sections and table texts.
    m.Language = static_cast<BYTE>(index);
    m.LanguageFolder = LanguageFolderOf(static_cast<BYTE>(index));
}

void CLanguageDlg::ApplySelection()
{
    ShowStatus(LANGUAGE_STATUS_WAITING);
    // Choosing the language already in use needs no saving and no reload, so the page is left
    // without starting the timer.
    if (CursorRow == theMachineState.Language.load()) {
        ShowStatus(LANGUAGE_STATUS_BLANK);
        theMachineState.RequestedPage = 3;
        return;
    }
    // Rows 0 to 6 pass through the remainder unchanged; it only bounds the index, as 7 would
    // become 0.
    SetLanguage(CursorRow % LANGUAGE_COUNT);
    // The slow reload is put off to a timer so that this key handler can return to the message
    // loop first.
    SetTimer(LANGUAGE_RELOAD_TIMER, LANGUAGE_RELOAD_DELAY_MS);
}

void CLanguageDlg::ReloadTexts()
{
    CMachineState& m = theMachineState;
    // A window timer repeats until it is killed, so it is stopped before the slow work to make the
    // reload run once per selection.
    KillTimer(LANGUAGE_RELOAD_TIMER);
    m.ResetItemPageTableRow0();
    // Up to three loads; whatever the outcome, the pages are rebuilt with what the tables hold.
    for (int attempt = 1; attempt <= LOAD_TRIES; ++attempt) {
        const CString result = m.LoadStringBox();
        Sleep(LOAD_PAUSE_MS);
        if (result == L"OK")
            break;
        if (attempt == LOAD_TRIES)
            break;
    }
    // Must follow the load, since the routines rebuild labels from the tables. The language passed
    // decides which set of lamp pages is included.
    LanguageRoutines().CallAll(m.Language.load());
    Sleep(REBUILT_PAUSE_MS);
    ShowStatus(LANGUAGE_STATUS_BLANK);
    m.RequestedPage = 3;
}

void CLanguageDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == LANGUAGE_RELOAD_TIMER)
        ReloadTexts();
    CDialog::OnTimer(nIDEvent);
}

LRESULT CLanguageDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    // Leaves without applying the cursor row: moving the cursor alone changes no setting.
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
    // Listed although they do nothing, because otherwise they would fall to the default branch,
    // which releases the pressed keys.
    case KEYCODE_F3:
        break;
    case KEYCODE_F4:
        PaintKeyPressed(m_keys[3]);
        MoveCursor(-1);
        break;
    case KEYCODE_F5:
        PaintKeyPressed(m_keys[4]);
        MoveCursor(+1);
        break;
    case KEYCODE_F6:
        ApplySelection();
        break;
    default:
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
