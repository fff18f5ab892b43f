/*
 * Takes an eight-digit number from the soft keys and requests a target page when it matches the
 * expected service password. The registered callback StartPanelEntry reaches the dialog through
 * g_panel and resets it with BeginEntry for each new request. OnKey then drives the entry: the
 * first F6 starts it, F3 to F5 move the cursor and change digits, and the next F6 runs Confirm.
 * EntryStarted gates these keys, and pages change through requests written to theMachineState.
 */
#include "settings/PasswordDlg.h"

#include "operation/RunPageDlg.h"

namespace {

constexpr UINT kTemplate = 102;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr int kLastServiceHoursByte = 6;  // ModifyFlags bytes 6 to 9, low byte first

constexpr LabelLook kStatusLook{.back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                .fontOther = FONT_SONG_28};
constexpr LabelLook kPromptLook{.text = kGreen, .back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                .fontOther = FONT_SONG_28};
constexpr LabelLook kEntryLook{.back = LABEL_BLACK, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
constexpr LabelLook kPanelTitleLook = [] {
    LabelLook look = kTitleLook;
    look.fontOther = FONT_HEI_36;
    return look;
}();

// One asterisk for each of the PASSWORD_DIGITS digits: DigitCursor is used as the character
// position in this text, so both lengths must stay equal.
const wchar_t kHiddenDigits[] = L"********";

// Set by OnInitDialog and cleared by the destructor; while it is null, StartPanelEntry drops the
// request.
CPasswordDlg* g_panel = nullptr;

void StartPanelEntry(ServicePassword which, int targetPage, int returnPage, BYTE maintenanceConfirm)
{
    if (!g_panel)
        return;
    g_panel->BeginEntry(which, targetPage, returnPage);
    // Must follow BeginEntry, which resets MaintenanceConfirm to 0; set earlier, the flag would be
    // lost.
    g_panel->MaintenanceConfirm = maintenanceConfirm;
}

void Repaint(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPasswordDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CPasswordDlg::OnKey)
END_MESSAGE_MAP()

CPasswordDlg::CPasswordDlg(CRunPageDlg& runPage)
    : CDialog(kTemplate),
      m_nTextGroup(PASSWORD_PAGE),
      MaintenanceConfirm(0),
      EnteredDigits{},
      DigitCursor(0),
      ExpectedPassword(ServicePassword::Menu),
      StatusState(0),
      TargetPage(0),
      ReturnPage(0),
      EntryStarted(0),
      m_nDataGroup(0),
      m_runPage(runPage)
{
}

CPasswordDlg::~CPasswordDlg()
{
    // Only the registered panel withdraws the callback, so that no later request reaches a
    // destroyed object.
    if (g_panel == this) {
        SetPasswordEntryStarter(nullptr);
        g_panel = nullptr;
    }
    if (GetSafeHwnd())
        DestroyWindow();
}

void CPasswordDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(PASSWORD_PAGE);
    MakeFullScreen(this);
    Relayout();
    // The pointer is set before the callback is registered, because StartPanelEntry does nothing
    // while it is null.
    g_panel = this;
    SetPasswordEntryStarter(&StartPanelEntry);
    return TRUE;
}

void CPasswordDlg::Relayout()
{
    const PageLabel labels[] = {
        {&m_title, {IDC_PASSWORD_TITLE, Pixels(240, 2, 540, 46), kPanelTitleLook, TitleText(0)}},
        {&m_status, {IDC_PASSWORD_STATUS, Pixels(50, 206, 510, 236), kStatusLook, NoText()}},
        {&m_prompt0, {IDC_PASSWORD_PROMPT_0, Design(19, 36, 156, 11), kPromptLook, LineText(0, 0)}},
        {&m_prompt1, {IDC_PASSWORD_PROMPT_1, Design(18, 120, 50, 11), kPromptLook, LineText(1, 0)}},
        {&m_entry, {IDC_PASSWORD_ENTRY, Design(59, 55, 54, 14), kEntryLook, FixedText(kHiddenDigits)}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);
    // The status line keeps the status last shown.
    if (StatusState > 0) {
        // The layout was given no text for this label, so the status is written again here;
        // ShowStatus would return early because the state has not changed.
        m_status.m_strText = theMachineState.ItemValueText(PASSWORD_PAGE, 0, StatusState);
        m_status.m_crText = StatusState == PASSWORD_STATUS_ENTERING ? kGreen : LABEL_RED;
        Repaint(m_status);
    }
    const COLORREF arrows = EntryStarted ? LABEL_WHITE : LABEL_GREY;
    const SoftKeyFace keys[SOFT_KEYS] = {
        {KeyText(0, 0)},
        kBlankKey,
        {NoText(), LABEL_SHAPE_ARROW_RIGHT, arrows},
        {NoText(), LABEL_SHAPE_ARROW_UP, arrows},
        {NoText(), LABEL_SHAPE_ARROW_DOWN, arrows},
        {KeyText(5, 0)},
    };
    CreateSoftKeys(this, m_keys, IDC_PASSWORD_FIRST_KEY, keys, m_nTextGroup);
}

void CPasswordDlg::SetArrows(COLORREF color, bool repaint)
{
    for (int k = 2; k <= 4; ++k) {
        m_keys[k].m_crArrow = color;
        if (repaint)
            Repaint(m_keys[k]);
    }
}

// Leaves DigitCursor alone, since StartEntry sets it to 0 before a digit is drawn. EntryStarted
// goes to 0, so digits can be changed only after a fresh F6.
void CPasswordDlg::BeginEntry(ServicePassword expected, int targetPage, int returnPage)
{
    CMachineState& m = theMachineState;
    m_prompt0.m_strText = m.PageLineText(PASSWORD_PAGE, 0, 0);
    m_prompt1.m_strText = m.PageLineText(PASSWORD_PAGE, 1, 0);
    Repaint(m_prompt0);
    Repaint(m_prompt1);
    ExpectedPassword = expected;
    TargetPage = targetPage;
    ReturnPage = returnPage;
    SetArrows(LABEL_GREY, false);
    EntryStarted = 0;
    ShowStatus(PASSWORD_STATUS_PRESS_OK);
    for (int& digit : EnteredDigits)
        digit = 0;
    MaintenanceConfirm = 0;
}

void CPasswordDlg::ShowStatus(int state)
{
    if (state == StatusState)
        return;
    StatusState = state;
    m_status.m_strText = theMachineState.ItemValueText(PASSWORD_PAGE, 0, state);
    m_status.m_crText = state == PASSWORD_STATUS_ENTERING ? kGreen : LABEL_RED;
    Repaint(m_status);
}

// Draws on the label without changing its m_strText, so the next full repaint of m_entry shows the
// asterisk again.
void CPasswordDlg::DrawCursorDigit(int at, int value, COLORREF text, COLORREF back)
{
    CString digit;
    digit.Format(L"%d", value);
    m_entry.DrawOverCharacter(at, digit, text, back);  // over the asterisk it stands for
}

void CPasswordDlg::DrawDigitUnderCursor()
{
    DrawCursorDigit(DigitCursor, EnteredDigits[DigitCursor], kMagenta, LABEL_WHITE);
}

void CPasswordDlg::StartEntry()
{
    EntryStarted = 1;
    SetArrows(LABEL_WHITE, true);
    DigitCursor = 0;
    DrawDigitUnderCursor();
    ShowStatus(PASSWORD_STATUS_ENTERING);
}

void CPasswordDlg::NextDigit()
{
    m_entry.m_strText = kHiddenDigits;
    m_entry.m_crText = LABEL_WHITE;
    m_entry.m_crBack = LABEL_BLACK;
    // The digit shown so far goes before the next one is drawn.
    if (m_entry.GetSafeHwnd()) {
        m_entry.Invalidate(TRUE);
        // Invalidate only marks the label, while UpdateWindow paints it at once. Without it the
        // pending paint would come after DrawDigitUnderCursor and cover the new digit with an
        // asterisk.
        m_entry.UpdateWindow();
    }
    // The cursor moves right only and wraps: from position 7, (7 + 1) % 8 gives 0.
    DigitCursor = (DigitCursor + 1) % PASSWORD_DIGITS;
    DrawDigitUnderCursor();
}

void CPasswordDlg::StepDigit(int step)
{
    int& digit = EnteredDigits[DigitCursor];
    // The added 10 keeps the remainder from going negative: 0 stepped by -1 gives 9 % 10 = 9, and
    // 9 stepped by +1 gives 20 % 10 = 0.
    digit = (digit + step + 10) % 10;
    DrawDigitUnderCursor();
    // After a wrong number, the first changed digit replaces the message.
    ShowStatus(PASSWORD_STATUS_ENTERING);
}

void CPasswordDlg::ClearEntry()
{
    for (int& digit : EnteredDigits)
        digit = 0;
    EntryStarted = 0;
    SetArrows(LABEL_GREY, true);
    m_entry.m_strText = kHiddenDigits;
    Repaint(m_entry);
}

void CPasswordDlg::ConfirmMaintenance()
{
    CMachineState& m = theMachineState;
    if (m_runPage.m_reminder.GetSafeHwnd())
        m_runPage.m_reminder.ShowWindow(SW_HIDE);
    const DWORD hours = m_runPage.m_dwPumpHours;
    m.LastServiceHours = hours;
    // Shifts by 0, 8, 16 and 24 bits: 4000 hours (0x0FA0) puts 0xA0 in byte 6, 0x0F in byte 7 and
    // 0 in bytes 8 and 9.
    for (int k = 0; k < 4; ++k)
        m.ModifyFlags[kLastServiceHoursByte + k] = static_cast<BYTE>(hours >> (8 * k));
    m.SaveModifyFlags();  // a failed write is not reported
}

void CPasswordDlg::Confirm()
{
    DWORD value = 0;
    // The first digit is the most significant and leading zeros vanish: 0,0,0,1,2,3,4,5 gives
    // 12345. The largest value, 99999999, fits a DWORD.
    for (int digit : EnteredDigits)
        value = value * 10 + static_cast<DWORD>(digit);
    if (EntryStarted == 1 && ServicePasswordMatches(ExpectedPassword, value)) {
        theMachineState.RequestedPage = static_cast<BYTE>(TargetPage);
        m_keys[5].m_crBack = LABEL_NAVY;
        Repaint(m_keys[5]);
        if (MaintenanceConfirm == 1)
            ConfirmMaintenance();
        ClearEntry();
        return;
    }
    // Wrong: the digits, the cursor and the started entry stay, to be corrected.
    ShowStatus(PASSWORD_STATUS_WRONG);
}

void CPasswordDlg::OnTimer(UINT_PTR nIDEvent) { CDialog::OnTimer(nIDEvent); }

LRESULT CPasswordDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = static_cast<BYTE>(ReturnPage);
        ClearEntry();
        break;
    case KEYCODE_F2: break;
    case KEYCODE_F3:
        if (EntryStarted) {
            PaintKeyPressed(m_keys[2]);
            NextDigit();
        }
        break;
    case KEYCODE_F4:
        if (EntryStarted) {
            PaintKeyPressed(m_keys[3]);
            StepDigit(+1);
        }
        break;
    case KEYCODE_F5:
        if (EntryStarted) {
            PaintKeyPressed(m_keys[4]);
            StepDigit(-1);
        }
        break;
    case KEYCODE_F6:
        PaintKeyPressed(m_keys[5]);
        if (EntryStarted)
            Confirm();
        else
            StartEntry();
        break;
    // Codes other than F1 to F6 end the pressed look of the keys.
    default: ReleasePressedKeys(m_keys); break;
    }
    return 0;
}
