/*
 * Asks the controller for a start affirmation through theMachineState and requests the run page
 * once it is acknowledged. OnAffirm sets the request byte in ParamBlock, blocks this thread for
 * the wait, then looks for the answer in RxData. Three timers support it: the fast one clears an
 * old request and sets AffirmReady, the medium one keeps the display in the sending state, and the
 * leave timer started by OnEnterPage withdraws the request once another page is wanted.
 */
#include "settings/StartAffirmDlg.h"

#include "platform/Kernel.h"

namespace {

// The switcher's fast and medium timers of the shown page.
constexpr UINT_PTR TIMER_FAST = 1;
constexpr UINT_PTR TIMER_MEDIUM = 2;
constexpr BYTE REQUEST_BYTE = 8;  // group 9: block byte 8 the request, received byte 8 the acknowledgement

constexpr LabelLook kGreenLine{.text = 0x00FF00, .back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                               .fontOther = FONT_SONG_26};
constexpr LabelLook kRedLine{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                             .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26};
constexpr LabelLook kResultLine{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                .fontOther = FONT_SONG_28};

const SoftKeyFace kAffirmKeys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kBlankKey, kBlankKey, kOkKey};

}  // namespace

BEGIN_MESSAGE_MAP(CStartAffirmDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CStartAffirmDlg::OnKey)
END_MESSAGE_MAP()

CStartAffirmDlg::CStartAffirmDlg()
    : CDialog(START_AFFIRM_TEMPLATE), m_nTextGroup(START_AFFIRM_PAGE), m_nDataGroup(START_AFFIRM_DATA_GROUP), AffirmReady(0)
{
}

CStartAffirmDlg::~CStartAffirmDlg()
{
    // The window is destroyed here while the label members still exist; they go only after this
    // body has run.
    if (GetSafeHwnd())
        DestroyWindow();
}

void CStartAffirmDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CStartAffirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(START_AFFIRM_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CStartAffirmDlg::Relayout()
{
    LabelLook title = kTitleLook;
    title.fontOther = FONT_SONG_26;
    const PageLabel labels[] = {
        {&m_title, {4200, Pixels(200, 2, 560, 46), title, FixedText(L"开机确认", L"Start Machine Affirmance ")}},
        {&m_lines[0], {100000, Pixels(20, 140, 540, 220), kGreenLine,
                       FixedText(L"感谢您选择Vorn泵送产品，\n我们将为您提供最诚挚的服务。",
                                 L"Thank you for your use VORN Concrete Product,\n We will offer the Best Service!")}},
        {&m_lines[1], {100001, Pixels(150, 400, 450, 440), kGreenLine, FixedText(L"品质铸就信赖", L"Quality builds trust")}},
        {&m_lines[2], {100002, Pixels(20, 260, 540, 300), kRedLine, FixedText(L"温馨提示：", L"Warmly Notice:")}},
        {&m_lines[3], {100003, Pixels(0, 300, 550, 340), kRedLine,
                       FixedText(L"由服务工程师在主机开机时操作确认。",
                                 L"Engineer affirm when the machine start at the first time")}},
        {&m_result, {IDC_AFFIRM_RESULT, Pixels(50, 206, 470, 236), kResultLine, NoText()}},
    };
    LayoutPageLabels(this, m_nTextGroup, labels);
    CreateSoftKeys(this, m_keys, 4300, kAffirmKeys, m_nTextGroup);
}

void CStartAffirmDlg::OnEnterPage()
{
    // The labels again in the language now in force; the page has no language routine.
    Relayout();
    // Setting a timer with the same id again replaces it, so repeated visits do not pile up
    // timers.
    SetTimer(AFFIRM_LEAVE_TIMER, AFFIRM_LEAVE_MS);
}

// Clears only the outgoing byte; the received acknowledgement is cleared separately in OnAffirm.
void CStartAffirmDlg::WithdrawRequest() { theMachineState.ParamBlock[START_AFFIRM_DATA_GROUP][REQUEST_BYTE] = 0; }

void CStartAffirmDlg::OnAffirm()
{
    CMachineState& m = theMachineState;
    // Must be set before the wait, because the answer responds to it. No timer handler of this
    // page runs during the Sleep, so none of them withdraws the request meanwhile.
    m.ParamBlock[START_AFFIRM_DATA_GROUP][REQUEST_BYTE] = 1;
    // The CAN thread keeps sending the request and storing the answer meanwhile.
    Sleep(AFFIRM_WAIT_MS);
    if (m.RxData[START_AFFIRM_DATA_GROUP][REQUEST_BYTE] != 1)
        return;  // no acknowledgement: the request stays pending while the page is shown
    m_result.m_strText = IsChineseLanguage() ? L"开机确认" : L"Affirmed ";
    // The controller clock's year.
    m.ServiceAgeBase = static_cast<DWORD>(m.RxData[3][8]) + 256u * m.RxData[3][9];
    m.RequestedPage = 3;
    m.RxData[START_AFFIRM_DATA_GROUP][REQUEST_BYTE] = 0;  // the next affirmation needs a new one
    // Withdrawn at once rather than at the next tick of the leave timer.
    WithdrawRequest();
}

void CStartAffirmDlg::OnTimer(UINT_PTR nIDEvent)
{
    CMachineState& m = theMachineState;
    if (nIDEvent == TIMER_FAST) {
        // Acts on a single tick and stops itself; from then on the medium timer may set
        // DISPLAY_SENDING.
        KillTimer(TIMER_FAST);
        WithdrawRequest();  // each visit starts without a pending request
        AffirmReady = 1;
    } else if (nIDEvent == TIMER_MEDIUM) {
        if (AffirmReady == 1 && m.DisplayStatus != DISPLAY_SENDING)
            m.DisplayStatus = DISPLAY_SENDING;
    } else if (nIDEvent == AFFIRM_LEAVE_TIMER) {
        // RequestedPage differs as soon as another page is asked for, whoever asks, so this also
        // covers exits that do not go through this page's keys.
        if (m.RequestedPage != START_AFFIRM_PAGE) {
            KillTimer(AFFIRM_LEAVE_TIMER);
            WithdrawRequest();
        }
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CStartAffirmDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        // Comes before the page request, so the byte is already 0 when the switch begins.
        WithdrawRequest();
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        WithdrawRequest();
        theMachineState.RequestedPage = 24;
        break;
    // These keys have no function here; listing them keeps them from the default branch, which
    // ends the pressed look.
    case KEYCODE_F3:
    case KEYCODE_F4:
    case KEYCODE_F5:
        break;
    case KEYCODE_F6:
        OnAffirm();
        if (AffirmReady == 1)
            PaintKeyPressed(m_keys[5]);
        break;
    default:
        ReleasePressedKeys(m_keys);
        break;
    }
    return 0;
}
