#pragma once
// Page 3, the run page: the operator's home screen with five dials, the machine's text fields,
// the cycling alarm line, the oil-level icon and the forced-function indicators. Its window
// also owns the timers that run whatever page is shown (fault and forced-rotation logging,
// metering, the pump-test link), and its slow timer raises the forced-function and
// inclinometer pop-ups.
#include "machine/MachineState.h"
#include "netlink/KavoSocket.h"
#include "operation/FaultTexts.h"
#include "operation/TimeQuery.h"
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/GaugeCtrl.h"
#include "ui/PlainPage.h"

constexpr UINT RUN_PAGE_TEMPLATE = 132;
constexpr int RUN_PAGE_NUMBER = 3;
constexpr int RUN_PAGE_TEXT_GROUP = 35;

// Pictures of the run page (bitmap resources).
constexpr UINT IDB_ALARM_ICON = 135;
constexpr UINT IDB_TITLE_STRIP = TITLE_STRIP_BITMAP;
constexpr UINT IDB_DIAL_FACE = 154;         // green arc, last sixth red
constexpr UINT IDB_DIAL_FACE_TURRET = 155;  // green left half, red right half
constexpr UINT IDB_DIAL_FACE_SPEED = 156;   // white tick scale
constexpr UINT IDB_OIL_TEMP_SYMBOL = 157;
constexpr UINT IDB_INCLINATION_ARROWS = 158;
constexpr UINT IDB_OIL_LEVEL_RED = 159;
constexpr UINT IDB_OIL_LEVEL_GREEN = 160;
constexpr UINT IDB_OIL_LEVEL_YELLOW = 161;

// Template controls.
constexpr int IDC_RUN_TITLE = 2600;
constexpr int IDC_RUN_REMINDER = 2601;
constexpr int IDC_RUN_PUMP_ARROW = 2618;
constexpr int IDC_RUN_ALARM_ICON = 2735;
constexpr int IDC_RUN_ARROWS_PICTURE = 1068;
constexpr int IDC_RUN_OIL_TEMP_PICTURE = 1069;
constexpr int IDC_RUN_OIL_RED = 1071;
constexpr int IDC_RUN_OIL_GREEN = 1072;
constexpr int IDC_RUN_OIL_YELLOW = 1073;
constexpr int IDC_RUN_FIRST_SOFT_KEY = 2700;

// The page timers 1 to 3, started and stopped by the switcher.
constexpr UINT_PTR RUN_TIMER_FAST = 1;
constexpr UINT_PTR RUN_TIMER_MEDIUM = 2;
constexpr UINT_PTR RUN_TIMER_SLOW = 3;
// The window-owned timers.
constexpr UINT_PTR RUN_TIMER_LOG_FAULTS = 8;
constexpr UINT RUN_TIMER_LOG_FAULTS_MS = 1001;
constexpr UINT_PTR RUN_TIMER_LOG_ROTATION = 11;
constexpr UINT RUN_TIMER_LOG_ROTATION_MS = 1333;
constexpr UINT_PTR RUN_TIMER_METERING_START = 17;
constexpr UINT_PTR RUN_TIMER_METERING = 18;
constexpr UINT RUN_TIMER_METERING_START_MS = 8230;
constexpr UINT RUN_TIMER_METERING_FIRST_MS = 1346;  // after F4 started the meter
constexpr UINT RUN_TIMER_METERING_MS = 2346;        // after a restart that found it running
constexpr UINT_PTR RUN_TIMER_HEARTBEAT = 20;
constexpr UINT_PTR RUN_TIMER_LOGIN = 21;
constexpr UINT_PTR RUN_TIMER_FINISH_TEST = 104;
constexpr UINT RUN_TIMER_FINISH_TEST_MS = 4001;
constexpr UINT_PTR RUN_TIMER_BULK_UPLOAD = 105;

constexpr BYTE KEYCODE_F1_F2 = 0xF3;

// A timer that the pump-test link's dispatcher asks the window thread to start or kill.
constexpr UINT WM_TEST_LINK_TIMERS = WM_USER + 0x316;

constexpr int RUN_FIELD_LABELS = 31;
constexpr int RUN_SCALE_LABELS = 15;
constexpr int RUN_FIELDS = 14;   // fields 0 to 13
constexpr int FAULT_BYTES = 16;  // items 52-55, 60-63 of group 0, then ExtFaultBytes 0-7

class CRunPageDlg;

// Work of other parts that the run page hosts: set once at start-up by the part that owns it;
// an empty slot does nothing (a timer without a handler is only passed on).
struct RunPageHooks {
    void (*StartPumpTestLink)(CRunPageDlg& page) = nullptr;       // OnInitDialog, pump-test mode
    void (*Heartbeat)(CRunPageDlg& page) = nullptr;               // timer 20
    void (*Login)(CRunPageDlg& page) = nullptr;                   // timer 21
    void (*FinishPumpTest)(CRunPageDlg& page) = nullptr;          // timer 104
    void (*BulkUploadStart)(CRunPageDlg& page) = nullptr;         // timer 105
    LRESULT (*LinkState)(CRunPageDlg& page, WPARAM state) = nullptr;             // WM_LINK_STATE
    LRESULT (*LinkData)(CRunPageDlg& page, WPARAM text, LPARAM count) = nullptr;  // WM_LINK_DATA
    LRESULT (*LinkTimers)(CRunPageDlg& page, WPARAM request) = nullptr;          // WM_TEST_LINK_TIMERS
    // True while the forced-function pop-up is shown over the run page. Default: page 26 is
    // the requested page.
    bool (*SwitchPopupShown)() = nullptr;
};
RunPageHooks& RunPageExtensions();

// ---- globals of the page
extern int IndicatorBlinkPhase;      // 0 or 1
extern int IndicatorDrawnState[3];   // the three indicator states last drawn
extern int IndicatorFirstTick;       // 1 until the first medium tick
extern BYTE OilLevelBlinkYellow;     // blink toggles of the oil-level icon
extern BYTE OilLevelBlinkRed;
extern int TurretGaugeValue;         // whole degrees

// ---- the field formats
// "2024-05-07", with the month and day rules of the run page (month mod 13, day mod the month's
// limit, 0 shown as 01).
CString FormatRunDate(int year, int month, int day);
// "%02d:%02d:%02d" of hour mod 24, minute mod 60, second mod 60.
CString FormatRunTime(int hour, int minute, int second);
// "%.*f" of a value; one that rounds to zero shows as zero without a sign ("0.0", not "-0.0").
CString FormatSignedDecimal(double value, int decimals);
// The value of a signed 16-bit little-endian pair in thousandths of a degree, "%.1f", and its
// negation.
CString FormatInclination(BYTE low, BYTE high, bool negated);
// Turret angle: the text ("转塔:-1234.5°" / "Angle:...") and the gauge value in whole degrees.
CString FormatTurretAngle(BYTE low, BYTE high, BYTE sign, int language, int* gaugeValue);
// F4's face: stops metering while it runs (MeteringState 2), else starts it.
SoftKeyFace MeteringKeyFace();
// Field 9's text for a pump state; empty for 0 and above 11. Languages other than Chinese take
// value text s of item 20 of text group 35.
CString PumpStateText(int state, int language);

class CRunPageDlg : public CDialog {
public:
    CRunPageDlg();
    ~CRunPageDlg() override;

    // Registers template 132 (the controls in pixels).
    static void RegisterTemplate();

    // ---- members, in order
    CGaugeCtrl m_gaugeEngineSpeed;
    CGaugeCtrl m_gaugeDisplacement;
    CGaugeCtrl m_gaugeStrokeRate;
    CGaugeCtrl m_gaugeTurretAngle;
    CGaugeCtrl m_gaugeSystemPressure;
    CColorLabel m_title;
    CColorLabel m_fields[RUN_FIELD_LABELS];
    CColorLabel m_pumpArrow;
    CColorLabel m_scaleLabels[RUN_SCALE_LABELS];
    CColorLabel m_keys[SOFT_KEYS];
    CColorLabel m_reminder;
    CString m_strReminderText;
    int m_nDataGroup;
    int m_nPageNumber;
    int m_nTextGroup;
    BYTE ForcedIndicatorOn[3];  // forced pumping, fan, rotation; written by page 26
    BYTE AlarmIconOn;
    // Codes 1 to 128 from index 1; one entry more than the codes so that all 128 fit.
    int AlarmCodeCount;
    int AlarmCodeList[FAULT_CODE_COUNT + 1];
    int AlarmShownCode;
    int AlarmCodesLeft;
    // Fault logger: the fault bytes of this tick and of the last completed tick, whether they
    // differ, the code and the err_end value being written.
    BYTE FaultBytesNow[FAULT_BYTES];
    BYTE FaultBytesLast[FAULT_BYTES];
    BYTE FaultBytesChanged;
    int FaultCodeWriting;
    int FaultEndWriting;
    BYTE m_bFinishChordHeld;
    // Maintenance reminder state.
    int m_nServiceAge;
    DWORD m_dwPumpHours;
    BYTE m_bServiceDue;
    // Pump-time metering: the start snapshot (as in TimeQuery.vorn), the present counters, what
    // the two fields last showed.
    TimeQuerySnapshot m_meteringStart;
    TimeQuerySnapshot m_meteringNow;
    int m_nShownMeteringHours;
    int m_nShownMeteringTenths;
    int m_nShownMeteringStrokes;
    int m_nShownMeteringVolume;
    BYTE MeteringDrawn;        // the metering fields were drawn once
    BYTE MeteringJustStarted;  // F4 has just started the meter
    // The controller's date (items 1 to 4 of group 0) as the clock routine last saw it.
    BYTE m_clockDateSeen[4];
    CConnectServer m_Link;  // the program's one link to the test server

    // ---- the page
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void UpdateField(int field, COLORREF textColor, COLORREF backColor, BYTE flag = 0);
    // The entry's refresh: every field but the alarm line, which the entry draws unstepped.
    void UpdateFieldOnEntry(int field, COLORREF textColor, COLORREF backColor, BYTE flag = 0);
    void Relayout();
    void RebuildControls();
    void UpdateTitleText();
    void UpdateTurretAngleState();
    // The initial parameters name a turret angle sensor (low nibble of group 1 byte 12 is 2 or 3).
    static bool TurretAngleConfigured();
    void SetGaugeScaleLabels();
    // Called by the switcher each time page 3 is shown: every field is drawn again from the
    // present values, then the maintenance reminder.
    void OnEnterPage();
    void ShowMaintenanceReminder();
    void UpdateOilLevelIcon();
    void UpdateForcedIndicators();
    // Slow timer: the forced-function pop-up and the inclinometer alarm.
    void RaisePopups();
    // Fast timer: the alarm input of the pop-up went off.
    void CheckAlarmInputReleased();
    // One step of the alarm line over the sixteen fault bytes; the code to show (0: none).
    int StepAlarmLine(const BYTE (&faultBytes)[FAULT_BYTES]);
    static void ReadFaultBytes(BYTE (&faultBytes)[FAULT_BYTES]);

    // ---- pump-time metering and the panel clock (RunPageMetering.cpp)
    // Metering start-up: MeteringState from TimeQuery.vorn; a running meter's snapshot and its
    // fields from timer 17 on.
    void ReadMeteringState();
    // Timer 17, once.
    void MeteringDisplayStart();
    void ToggleMetering();
    void SaveTimeQuery();
    void UpdateCounters();
    void UpdateMeteringKeyText();
    void SetClockFromController();

    // ---- fault and forced-rotation logging (FaultLogging.cpp)
    BOOL LoadFaultIndex();
    BOOL LoadRotationIndex();
    void LogFaults();
    void LogForcedRotation();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);
    afx_msg LRESULT OnLinkState(WPARAM state, LPARAM);
    afx_msg LRESULT OnLinkData(WPARAM text, LPARAM count);
    afx_msg LRESULT OnLinkTimers(WPARAM request, LPARAM);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void ShowPicture(int id, bool show);
    void ConfigureGauges();
    // Field 10: one step of the alarm line, then its code drawn.
    void UpdateAlarmField(COLORREF backColor);
    // Field 10 drawn again at the code it shows (a first step when it shows none).
    void RedrawAlarmField(COLORREF backColor);
    void ShowAlarmCode(int code, COLORREF backColor);
};
