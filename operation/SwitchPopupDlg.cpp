#include "operation/SwitchPopupDlg.h"

#include "operation/RunPageDlg.h"

namespace {

constexpr int kRunPage = 3;
constexpr int kForcedFunctionKey = 4;  // the run page's F5

// Label looks: black background, no border, left-aligned; text colour and fonts by role.
constexpr LabelLook kPromptLook{.text = 0xFF0000, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                .fontChinese = FONT_HEI_32, .fontOther = FONT_HEI_24, .raise = true};
constexpr LabelLook kCaptionLook{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                 .fontChinese = FONT_HEI_32, .fontOther = FONT_HEI_24, .raise = true};
constexpr LabelLook kLineLook{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                              .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26, .raise = true};

// Label i: its design rectangle (scaled, not doubled) and look; the text is line i, text 0.
struct PopupLabel {
    LabelRect rect;
    const LabelLook* look;
};
constexpr PopupLabel kLabels[SWITCH_POPUP_LABELS] = {
    {HalfSize(10, 4, 400, 22), &kPromptLook},     // 0 switch 1 state, or the alarm prompt
    {HalfSize(10, 26, 100, 22), &kCaptionLook},   // 1
    {HalfSize(20, 48, 400, 22), &kLineLook},      // 2
    {HalfSize(20, 70, 400, 22), &kLineLook},      // 3 (alarm instructions)
    {HalfSize(20, 92, 400, 22), &kLineLook},      // 4 (alarm instructions)
    {HalfSize(124, 114, 84, 22), &kPromptLook},   // 5 (kept in alarm mode)
    {HalfSize(220, 114, 84, 22), &kPromptLook},   // 6 (kept in alarm mode)
    {HalfSize(10, 150, 400, 22), &kPromptLook},   // 7 switch 2 state
    {HalfSize(20, 172, 400, 22), &kLineLook},     // 8
    {HalfSize(124, 194, 84, 22), &kPromptLook},   // 9
    {HalfSize(220, 194, 84, 22), &kPromptLook},   // 10
    {HalfSize(10, 230, 400, 22), &kPromptLook},   // 11 switch 3 state
    {HalfSize(124, 252, 84, 22), &kPromptLook},   // 12
    {HalfSize(220, 252, 84, 22), &kPromptLook},   // 13
};

// The label and text line of each switch's state; its command bit.
struct Switch {
    int label;
    BYTE bit;
};
constexpr Switch kSwitches[3] = {{0, COMMAND_FORCED_PUMPING}, {7, COMMAND_FORCED_FAN}, {11, COMMAND_FORCED_ROTATION}};

constexpr int kOffText = 0;
constexpr int kOnText = 1;
constexpr int kAlarmPromptText = 2;        // line 0
constexpr int kAlarmFirstText = 1;         // lines 3 and 4 before the first F1
constexpr int kAlarmSecondText = 2;        // line 4 after it
constexpr int kFirstSwitchGroup = 1;
constexpr int kLastSwitchGroup = 13;
constexpr int kSwitchBlockByte = 6;

bool AlarmMode() { return theMachineState.PopupAlarmMode.load() == 1; }

}  // namespace

BEGIN_MESSAGE_MAP(CSwitchPopupDlg, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CSwitchPopupDlg::OnKey)
END_MESSAGE_MAP()

CSwitchPopupDlg::CSwitchPopupDlg(CRunPageDlg& runPage)
    : CDialog(SWITCH_POPUP_TEMPLATE),
      m_nTextGroup(SWITCH_POPUP_TEXT_GROUP),
      m_nDataGroup(0),
      m_runPage(runPage)
{
    RegisterTemplate();
}

CSwitchPopupDlg::~CSwitchPopupDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CSwitchPopupDlg::RegisterTemplate() { RegisterPicturePopupTemplate(SWITCH_POPUP_TEMPLATE, IDC_SWITCH_POPUP_PICTURE, IDB_SWITCH_POPUP_BACK); }

BOOL CSwitchPopupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(SWITCH_POPUP_PAGE_NUMBER);
    Relayout();
    return TRUE;
}

void CSwitchPopupDlg::Relayout()
{
    LabelSpec specs[SWITCH_POPUP_LABELS];
    for (int i = 0; i < SWITCH_POPUP_LABELS; ++i)
        specs[i] = LabelSpec{IDC_SWITCH_POPUP_FIRST_LABEL + i, kLabels[i].rect, *kLabels[i].look, LineText(i, 0)};
    LayoutLabelArray(this, m_nTextGroup, m_labels, specs);
}

void CSwitchPopupDlg::RebuildControls()
{
    OnEnterPage();
    Relayout();
}

void CSwitchPopupDlg::SetLineText(int label, int line, int variant)
{
    m_labels[label].m_strText = theMachineState.PageLineText(m_nTextGroup, line, variant);
}

void CSwitchPopupDlg::SetBlank(int label) { m_labels[label].m_strText = L" "; }

void CSwitchPopupDlg::OnEnterPage()
{
    // The texts are set without a repaint: the showing paints them.
    if (!AlarmMode()) {
        Relayout();
        for (int s = 0; s < 3; ++s)
            SetLineText(kSwitches[s].label, kSwitches[s].label, m_runPage.ForcedIndicatorOn[s] ? kOnText : kOffText);
        return;
    }
    const BYTE presses = theMachineState.PopupAlarmPressCount;
    if (presses > 1)
        return;
    SetLineText(0, 0, kAlarmPromptText);
    SetBlank(1);
    SetBlank(2);
    if (presses == 0) {
        SetLineText(3, 3, kAlarmFirstText);
        SetLineText(4, 4, kAlarmFirstText);
    } else {
        SetBlank(3);
        SetLineText(4, 4, kAlarmSecondText);
    }
    for (int label = 7; label < SWITCH_POPUP_LABELS; ++label)
        SetBlank(label);
}

void CSwitchPopupDlg::ToggleSwitch(int s)
{
    const bool on = m_runPage.ForcedIndicatorOn[s] == 0;
    m_runPage.ForcedIndicatorOn[s] = on ? 1 : 0;
    CColorLabel& face = m_runPage.m_keys[kForcedFunctionKey];
    face.m_crBack = on ? SWITCH_KEY_ON : SWITCH_KEY_OFF;
    if (face.GetSafeHwnd())
        face.Invalidate(TRUE);
    const BYTE bit = kSwitches[s].bit;
    for (int group = kFirstSwitchGroup; group <= kLastSwitchGroup; ++group) {
        Relaxed<BYTE>& copy = theMachineState.ParamBlock[group][kSwitchBlockByte];
        copy = static_cast<BYTE>(on ? (copy | bit) : (copy & ~bit));
    }
    if (on)
        theMachineState.OperatorCommandFlags |= bit;
    else
        theMachineState.OperatorCommandFlags &= static_cast<BYTE>(~bit);
    theMachineState.RequestedPage = kRunPage;
    if (kSwitches[s].bit == COMMAND_FORCED_ROTATION)
        theMachineState.ForcedRotationOn = on ? 1 : 0;
}

void CSwitchPopupDlg::OnSwitch1()
{
    if (!AlarmMode()) {
        ToggleSwitch(0);
        return;
    }
    // The first press only closes the pop-up; the run page raises it again and the second
    // press confirms the alarm to the controller.
    const BYTE presses = static_cast<BYTE>(theMachineState.PopupAlarmPressCount.load() + 1);
    theMachineState.PopupAlarmPressCount = presses;
    if (presses >= 2) {
        theMachineState.PopupAlarmAccepted = 1;
        theMachineState.OperatorCommandFlags |= COMMAND_POPUP_ALARM_CONFIRMED;
    }
    theMachineState.RequestedPage = kRunPage;
}

void CSwitchPopupDlg::OnSwitch2()
{
    if (!AlarmMode())
        ToggleSwitch(1);
}

void CSwitchPopupDlg::OnSwitch3()
{
    if (!AlarmMode())
        ToggleSwitch(2);
}

void CSwitchPopupDlg::OnAccept()
{
    // In alarm mode the alarm is dismissed on the display only: no 0x08 to the controller.
    if (AlarmMode())
        theMachineState.PopupAlarmAccepted = 1;
    theMachineState.RequestedPage = kRunPage;
}

LRESULT CSwitchPopupDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        OnSwitch1();
        break;
    case KEYCODE_F2:
        OnSwitch2();
        break;
    case KEYCODE_F3:
        OnSwitch3();
        break;
    case KEYCODE_F6:
        OnAccept();
        break;
    default:
        break;
    }
    return 0;
}
