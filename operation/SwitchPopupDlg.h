#pragma once
// Page 26, the forced-function pop-up, shown over the run page. Switch mode (F5 on the run
// page): F1, F2 and F3 toggle forced pumping, forced fan and forced rotation, each toggle goes
// to the controller in OperatorCommandFlags and closes the pop-up. Alarm mode (raised by the
// run page while the controller's alarm input is on): F1 on two successive showings confirms
// the alarm (bit 0x08), F6 dismisses it on the display only.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CRunPageDlg;

constexpr UINT SWITCH_POPUP_TEMPLATE = 144;
constexpr int SWITCH_POPUP_PAGE_NUMBER = 26;
constexpr int SWITCH_POPUP_TEXT_GROUP = 26;
// The pop-up's own background: black inside a white frame, 640 x 420.
constexpr UINT IDB_SWITCH_POPUP_BACK = 165;
constexpr int IDC_SWITCH_POPUP_PICTURE = 6800;
constexpr int IDC_SWITCH_POPUP_FIRST_LABEL = 6810;  // 6810 to 6823
constexpr int SWITCH_POPUP_LABELS = 14;
constexpr int SWITCH_POPUP_LABEL_MEMBERS = 15;      // the fifteenth is never created

// Bits of OperatorCommandFlags (also byte 6 of the parameter blocks of groups 1 to 13 for the
// three switches). 0x40 and 0x80 are never set.
constexpr BYTE COMMAND_FORCED_PUMPING = 0x01;
constexpr BYTE COMMAND_FORCED_FAN = 0x04;
constexpr BYTE COMMAND_POPUP_ALARM_CONFIRMED = 0x08;
constexpr BYTE COMMAND_FORCED_ROTATION = 0x10;
constexpr BYTE COMMAND_INCL_ALARM_IGNORED = 0x20;

// The run page's F5 face after a toggle: red when it switched on, navy when it switched off.
constexpr COLORREF SWITCH_KEY_ON = 0x0000FF;
constexpr COLORREF SWITCH_KEY_OFF = 0x800000;

class CSwitchPopupDlg : public CDialog {
public:
    // The run page whose switch states and F5 face the pop-up works on.
    explicit CSwitchPopupDlg(CRunPageDlg& runPage);
    ~CSwitchPopupDlg() override;

    // Template 144: a centred 640 x 420 pop-up holding its background picture at the top left.
    static void RegisterTemplate();

    // ---- members, in order
    CColorLabel m_labels[SWITCH_POPUP_LABEL_MEMBERS];
    int m_nTextGroup;
    int m_nDataGroup;

    BOOL OnInitDialog() override;
    void OnEnterPage();
    void Relayout();
    void RebuildControls();
    void OnSwitch1();
    void OnSwitch2();
    void OnSwitch3();
    void OnAccept();
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Switch s (0 pumping, 1 fan, 2 rotation) in switch mode.
    void ToggleSwitch(int s);
    void SetLineText(int label, int line, int variant);
    void SetBlank(int label);

    CRunPageDlg& m_runPage;
};
