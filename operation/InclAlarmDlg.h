#pragma once
// Page 22, the inclinometer alarm: a pop-up picture raised by the run page once per occurrence
// of fault code 3. F1 ignores the alarm and goes on working (bit 0x20 to the controller), F2
// retracts the boom; the choice is recorded with the panel's date and time in the ring of 100
// records of InclAlarRecdTxt.vorn. The page closes itself once the fault has ended.
#include "machine/MachineState.h"
#include "platform/Wnd.h"

constexpr UINT INCL_ALARM_TEMPLATE = 146;
constexpr int INCL_ALARM_PAGE = 22;
constexpr UINT IDB_INCL_ALARM = 164;  // the warning, 640 x 420
constexpr int IDC_INCL_ALARM_PICTURE = 6900;
constexpr DWORD INCL_ALARM_CHOICE_IGNORE = 1;
constexpr DWORD INCL_ALARM_CHOICE_RETRACT = 0;

// True when the record file holds at least a whole image (2804 bytes), whether or not it can
// be read now.
bool InclAlarmFileHoldsWholeImage();

class CInclAlarmDlg : public CDialog {
public:
    CInclAlarmDlg();
    ~CInclAlarmDlg() override;

    // Template 146: a centred 640 x 420 pop-up holding only picture 164.
    static void RegisterTemplate();

    // ---- members, in order
    int m_nTextGroup;
    int m_nDataGroup;
    BYTE m_nLastSlot;       // the slot last written
    BYTE m_bImageRead;      // the last read delivered the whole image

    BOOL OnInitDialog() override;
    // Reads the record image when storage is ready; whether 2804 bytes were read.
    BOOL OnEnterPage();
    void OnIgnoreAlarm();
    void OnRetractBoom();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void RecordChoice(DWORD choice);
};
