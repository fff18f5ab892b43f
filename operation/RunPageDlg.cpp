/*
 * Runs the main working page: gauges, status fields, alarm line, warning pop-ups and the
 * maintenance reminder. RegisterTemplate lays out the controls, DoDataExchange binds them to
 * members, and Relayout styles and fills them. After that timers drive the page: the fast one
 * redraws changed items, the medium one blinks symbols, and the slow one raises pop-ups and steps
 * the alarm line. UpdateField is the common path from data to labels. Optional functions in
 * RunPageExtensions handle link and pump-test events, and do nothing while unset.
 */
#include "operation/RunPageDlg.h"

#include <cstdio>
#include <iterator>
#include "machine/CanGlobals.h"
#include "machine/PumpTestValues.h"
#include "machine/ServicePasswords.h"
#include "operation/SQLiteMutex.h"
#include "platform/Kernel.h"

// These variables stand outside the dialog class, so blink phases and the turret value outlive any
// one page object.
int IndicatorBlinkPhase = 0;
int IndicatorDrawnState[3] = {0, 0, 0};
int IndicatorFirstTick = 1;
BYTE OilLevelBlinkYellow = 0;
BYTE OilLevelBlinkRed = 0;
int TurretGaugeValue = 0;

RunPageHooks& RunPageExtensions()
{
    // Built on the first call, so code that registers hooks during static initialisation gets a
    // finished object whatever the order of initialisation.
    static RunPageHooks hooks;
    return hooks;
}

namespace {

constexpr COLORREF kTitleRed = kTitleLook.back;
constexpr COLORREF kArrowGreen = 0x00FF00;
constexpr int kNoControl = 0;

constexpr int kRequestPasswordPanel = 23;
constexpr int kRequestSystemMenu = 24;
constexpr int kRequestSwitchPopup = 26;
constexpr int kRequestInclinometerAlarm = 22;
constexpr int kRequestLanguagePage = 45;
constexpr int kRequestTestConditions = 80;

// Template control of each field label (kNoControl: the label is never created).
constexpr int kFieldControlIds[RUN_FIELD_LABELS] = {
    2710, 2711, 2712, 2713, 2714, 1046, kNoControl, 2717, 2718, kNoControl,       // 0-9
    kNoControl, kNoControl, kNoControl, 2723, kNoControl, 2725, kNoControl, 2727,  // 10-17
    kNoControl, 2729, 2730, 2731, 1043, 1044, 1045, kNoControl, 1048,              // 18-26
    2715, 2716, 2719, 1064,                                                        // 27-30
};

// Field labels by role.
constexpr int LABEL_DATE = 0;
constexpr int LABEL_TIME = 1;
constexpr int LABEL_REMOTE = 2;
constexpr int LABEL_PRESSURE_MODE = 3;
constexpr int LABEL_STROKES = 4;
constexpr int LABEL_OIL_LEVEL = 5;
constexpr int LABEL_TURRET = 7;
constexpr int LABEL_DISPLACEMENT = 8;
// The two NEG labels repeat the readings of LABEL_INCL1 and LABEL_INCL2 with the opposite sign.
constexpr int LABEL_INCL1 = 13;
constexpr int LABEL_INCL2 = 15;
constexpr int LABEL_INCL1_NEG = 17;
constexpr int LABEL_INCL2_NEG = 19;
constexpr int LABEL_PUMP_STATE = 20;
constexpr int LABEL_ALARM = 21;
constexpr int LABEL_METER_TIME = 22;
constexpr int LABEL_METER_COUNT = 23;
constexpr int LABEL_OIL_TEMP = 24;
constexpr int LABEL_SYSTEM_PRESSURE = 26;
constexpr int LABEL_FORCED_FIRST = 27;
constexpr int LABEL_ENGINE_SPEED = 30;

// The position and size go into the dialog template, while the text is set later by
// SetGaugeScaleLabels. Both walk the same table, so a new entry needs only a row here and a
// matching RUN_SCALE_LABELS.
struct ScaleLabel {
    int id;
    int x, y, w, h;
    const wchar_t* text;
};
// Round the engine-speed gauge (hundreds of rpm), then the two ends of each small gauge.
constexpr ScaleLabel kScaleLabels[RUN_SCALE_LABELS] = {
    {1057, 152, 254, 20, 21, L"0"},   {1058, 167, 186, 20, 21, L"5"},   {1059, 212, 135, 20, 21, L"10"},
    {1060, 284, 121, 20, 21, L"15"},  {1061, 350, 133, 20, 21, L"20"},  {1062, 398, 184, 20, 21, L"25"},
    {1063, 396, 268, 20, 21, L"30"},  {1049, 0, 116, 26, 21, L"0"},     {1050, 132, 111, 26, 21, L"100"},
    {1051, 425, 116, 26, 21, L"0"},   {1052, 552, 111, 26, 21, L"30"},  {1053, 3, 318, 35, 21, L"-360"},
    {1054, 126, 316, 26, 21, L"360"}, {1055, 425, 325, 26, 21, L"0"},   {1056, 551, 319, 26, 21, L"50"},
};

// The dial settings of one gauge, applied by ConfigureGauges. The control's own rectangle is not
// here but in RegisterTemplate, so moving or resizing a gauge means looking at both.
struct GaugeSpec {
    int id;
    UINT face;
    int startAngle, endAngle;
    double minimum, maximum;
    int centreX, centreY;
    int needleLength;
};
constexpr GaugeSpec kEngineSpeedGauge{2732, IDB_DIAL_FACE_SPEED, 180, 0, 0, 3000, 126, 126, 80};
constexpr GaugeSpec kDisplacementGauge{1065, IDB_DIAL_FACE, 150, 30, 0, 100, 73, 85, 60};
constexpr GaugeSpec kStrokeRateGauge{1066, IDB_DIAL_FACE, 150, 30, 0, 30, 73, 85, 60};
constexpr GaugeSpec kTurretGauge{1067, IDB_DIAL_FACE_TURRET, 150, 30, -360, 360, 73, 85, 60};
constexpr GaugeSpec kSystemPressureGauge{1070, IDB_DIAL_FACE, 150, 30, 0, 50, 73, 85, 60};

// Indexed by the pump state itself. Entry 0 only keeps the numbering straight, since PumpStateText
// turns away anything outside 1 to 11.
constexpr const wchar_t* kPumpStatesChinese[12] = {
    L"",
    L"近控正泵中.....",
    L"近控反泵中.....",
    L"遥控正泵中.....",
    L"遥控反泵中.....",
    L"主缸点动.....",
    L"摆缸点动.....",
    L"退活塞.....",
    L"预热中.....",
    L"退活塞保持.....",
    L"系统自动憋压中.....",
    L"臂架憋压中.....",
};

const wchar_t kReminderStartText[] = L"\n请联系服务工程师进行车辆保养F1下次再说             F3已完成保养";
// Takes the hours pumped since the last service, filled in by ShowMaintenanceReminder before the
// label is shown.
const wchar_t kReminderDueFormat[] =
    L"\n\n\n距离上次保养已泵送%d小时\n请联系服务工程师进行车辆保养\n\n\nF1下次再说          F3已完成保养";

// Looks of the field labels.
constexpr LabelLook kBoxedFieldLook{.back = LABEL_BLACK, .border = 1, .fontChinese = FONT_SONG_24,
                                    .fontOther = FONT_SONG_24};
constexpr LabelLook kClockFieldLook{.back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                    .fontOther = FONT_SONG_28};
constexpr LabelLook kPlainFieldLook{.back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                    .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
constexpr LabelLook kScaleLook{.back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_20,
                               .fontOther = FONT_SONG_20};
constexpr LabelLook kReminderLook{.back = LABEL_BLACK, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};

// These are label indices, not the field numbers UpdateField takes.
bool IsBoxedField(int label)
{
    switch (label) {
    case 2: case 3: case 13: case 15: case 17: case 19: case 27: case 28: case 29:
        return true;
    default:
        return false;
    }
}

int Language() { return theMachineState.Language.load(); }
bool Chinese() { return Language() == 0; }

// Rx0 gives the byte as last received; Shadow0 gives the copy in ParamBlock. UpdateField uses
// both, so a field can lag behind the received data when it reads the shadow.
BYTE Rx0(int item) { return theMachineState.RxData[0][item].load(); }
BYTE Shadow0(int item) { return theMachineState.ParamBlock[0][item].load(); }
// Little-endian: low 0x2C and high 0x01 give 44 + 256 = 300. The result is an int from 0 to 65535,
// so a signed item needs a further cast.
int U16(BYTE low, BYTE high) { return low | (high << 8); }

// Text and colours of a field label; repaints only when something changed.
void SetFieldLabel(CColorLabel& label, const CString& text, COLORREF textColor, COLORREF backColor)
{
    // When a colour changes, the text is stored directly so that one repaint covers text and
    // colours. With equal colours the text alone goes through SetText.
    if (label.m_crText != textColor || label.m_crBack != backColor) {
        label.m_crText = textColor;
        label.m_crBack = backColor;
        label.m_strText = text;
        label.Invalidate(TRUE);
        return;
    }
    label.SetText(text);
}

// A field with its gauge: the gauge takes the field's text as its units.
void SetGaugeField(CColorLabel& label, CGaugeCtrl& gauge, const CString& text, double value, COLORREF textColor,
                   COLORREF backColor)
{
    // The label and the gauge are updated together so that they cannot show different readings;
    // the value goes to the gauge as a number, the text is already formatted.
    SetFieldLabel(label, text, textColor, backColor);
    gauge.SetUnits(text);
    gauge.SetValue(value);
}

void SetLabelVisible(CWnd& window, bool show)
{
    if (!window.GetSafeHwnd())
        return;
    // Tests the window's own style bit. IsWindowVisible would also depend on the parent, and would
    // report a shown label as hidden while the page itself is hidden.
    const bool shown = (window.GetStyle() & WS_VISIBLE) != 0;
    if (shown != show)
        window.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool SwitchPopupShown()
{
    // A registered hook decides alone. Without one the pop-up counts as shown while its page
    // number is the requested page.
    if (RunPageExtensions().SwitchPopupShown)
        return RunPageExtensions().SwitchPopupShown();
    return theMachineState.RequestedPage.load() == kRequestSwitchPopup;
}

void CallHook(void (*hook)(CRunPageDlg&), CRunPageDlg& page)
{
    if (hook)
        hook(page);
}

}  // namespace

// ---------------------------------------------------------------- formats
CString FormatSignedDecimal(double value, int decimals)
{
    CString text;
    text.Format(L"%.*f", decimals, value);
    // A text without a minus sign needs no further work, so only negative values are searched for
    // a digit other than zero.
    if (text.GetLength() == 0 || text[0] != L'-')
        return text;
    // One digit from 1 to 9 proves the rounded value is not zero: -0.06 with one decimal is -0.1
    // and keeps its sign, while -0.04 is -0.0 and becomes 0.0.
    for (int i = 1; i < text.GetLength(); ++i)
        if (text[i] >= L'1' && text[i] <= L'9')
            return text;
    text.Delete(0);  // rounded to zero: no sign
    return text;
}

// Forces any received bytes into a date that can be printed, by remainders and not by rejection. A
// month or day that comes out as 0 is shown as 1, so all-zero data reads 0000-01-01.
CString FormatRunDate(int year, int month, int day)
{
    // Months 1 to 12 stay as they are; 13 wraps to 0, which is treated as January both for the day
    // limit and in the text.
    const int m = month % 13;
    int limit = 31;
    switch (m) {
    case 0: case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        limit = 32;
        break;
    case 2:
        // The limit is one more than the days in the month, because the remainder must be able to
        // reach the last day. February therefore has 29 or 30, with leap years taken as every
        // fourth.
        limit = (year % 4 != 0) ? 29 : 30;
        break;
    default:
        break;
    }
    // With limit 29, day 28 stays 28 and day 31 becomes 2.
    const int d = day % limit;
    CString text;
    text.Format(L"%04d-%02d-%02d", year, m == 0 ? 1 : m, d == 0 ? 1 : d);
    return text;
}

CString FormatRunTime(int hour, int minute, int second)
{
    CString text;
    // The remainders keep two digits in each part: hour 24 shows as 00 and minute 75 as 15.
    text.Format(L"%02d:%02d:%02d", hour % 24, minute % 60, second % 60);
    return text;
}

CString FormatInclination(BYTE low, BYTE high, bool negated)
{
    // The pair is narrowed to 16 bits before it is read as signed, so 0xFFFF means -1 and not
    // 65535. The unit is a thousandth: 0x05DC is 1500 and reads 1.5.
    const auto raw = static_cast<int16_t>(static_cast<uint16_t>(U16(low, high)));
    float value = static_cast<float>(raw) * 0.001f;
    // Negated as a float, so even -32768 has a positive counterpart. A zero turned into minus zero
    // loses its sign in FormatSignedDecimal.
    if (negated)
        value = -value;
    return FormatSignedDecimal(static_cast<double>(value), 1);
}

CString FormatTurretAngle(BYTE low, BYTE high, BYTE sign, int language, int* gaugeValue)
{
    // Magnitude and sign arrive separately, the magnitude in tenths: bytes 0x89 and 0x03 make 905,
    // so 90.5, and any sign byte other than 0 makes it -90.5.
    const double magnitude = U16(low, high) * 0.1;
    const double angle = sign == 0 ? magnitude : -magnitude;
    // The gauge takes whole degrees, cut toward zero: -90.5 becomes -90. A caller that needs only
    // the text can pass null.
    if (gaugeValue)
        *gaugeValue = static_cast<int>(angle);
    return CString(language == 0 ? L"转塔:" : L"Angle:") + FormatSignedDecimal(angle, 1) + L"°";
}

// Gives an empty text for a state without a name. UpdateField uses the same range, 1 to 11, to
// show the pump arrow, so the two limits must change together.
CString PumpStateText(int state, int language)
{
    if (state < 1 || state > 11)
        return CString();
    if (language == 0)
        return CString(kPumpStatesChinese[state]);
    return theMachineState.ItemValueText(RUN_PAGE_TEXT_GROUP, 20, state);
}

// ---------------------------------------------------------------- the page
BEGIN_MESSAGE_MAP(CRunPageDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CRunPageDlg::OnKey)
ON_MESSAGE(WM_LINK_STATE, &CRunPageDlg::OnLinkState)
ON_MESSAGE(WM_LINK_DATA, &CRunPageDlg::OnLinkData)
ON_MESSAGE(WM_TEST_LINK_TIMERS, &CRunPageDlg::OnLinkTimers)
END_MESSAGE_MAP()

LRESULT CRunPageDlg::OnLinkState(WPARAM state, LPARAM)
{
    // The handler is copied to a local before the test, so the pointer tested is the one called.
    // With no handler registered the message is answered with 0.
    const auto hook = RunPageExtensions().LinkState;
    return hook ? hook(*this, state) : 0;
}

LRESULT CRunPageDlg::OnLinkData(WPARAM text, LPARAM count)
{
    const auto hook = RunPageExtensions().LinkData;
    return hook ? hook(*this, text, count) : 0;
}

LRESULT CRunPageDlg::OnLinkTimers(WPARAM request, LPARAM)
{
    const auto hook = RunPageExtensions().LinkTimers;
    return hook ? hook(*this, request) : 0;
}

CRunPageDlg::CRunPageDlg()
    : CDialog(RUN_PAGE_TEMPLATE),
      m_nDataGroup(0),
      m_nPageNumber(RUN_PAGE_NUMBER),
      m_nTextGroup(RUN_PAGE_TEXT_GROUP),
      ForcedIndicatorOn{0, 0, 0},
      AlarmIconOn(0),
      AlarmCodeCount(0),
      AlarmCodeList{},
      AlarmShownCode(0),
      AlarmCodesLeft(0),
      FaultBytesNow{},
      FaultBytesLast{},
      FaultBytesChanged(0),
      FaultCodeWriting(0),
      FaultEndWriting(0),
      m_bFinishChordHeld(0),
      m_nServiceAge(0),
      m_dwPumpHours(0),
      m_bServiceDue(0),
      m_nShownMeteringHours(0),
      m_nShownMeteringTenths(0),
      m_nShownMeteringStrokes(0),
      m_nShownMeteringVolume(0),
      MeteringDrawn(0),
      MeteringJustStarted(0),
      m_clockDateSeen{}
{
    // The layout must be registered under RUN_PAGE_TEMPLATE before the dialog window is created
    // from it, so it is done at construction.
    RegisterTemplate();
}

// Destroys the window here, while the gauges and labels bound to its controls are still alive;
// members are destroyed only after this body ends.
CRunPageDlg::~CRunPageDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CRunPageDlg::RegisterTemplate()
{
    // The controls in pixels, as the template's units convert; earlier controls lie above later
    // ones, so the scale labels come before their gauges and the title strip comes last.
    DialogTemplate t;
    // Positions and sizes below are taken as pixels, without conversion from dialog units.
    t.dialogUnits = false;
    t.cx = 640;
    t.cy = 480;
    t.style = WS_POPUP;
    // Each call appends one control, so the order of the calls is the stacking order. Moving a
    // line can hide a control behind another.
    auto add = [&](int id, int x, int y, int w, int h, UINT bitmap = 0) {
        DialogTemplateItem item;
        item.id = id;
        item.x = x;
        item.y = y;
        item.cx = w;
        item.cy = h;
        item.bitmapId = bitmap;
        t.items.push_back(item);
    };
    add(IDC_RUN_TITLE, 128, 6, 240, 35);
    add(2710, 374, 6, 112, 35);
    add(2711, 488, 6, 85, 35);
    add(2712, 221, 51, 60, 23);
    add(2713, 299, 51, 57, 22);
    add(2715, 161, 85, 82, 26);
    add(2716, 246, 85, 84, 26);
    add(2719, 330, 85, 90, 26);
    for (const ScaleLabel& s : kScaleLabels)
        add(s.id, s.x, s.y, s.w, s.h);
    add(2718, 0, 165, 152, 28);
    add(2714, 425, 165, 151, 28);
    add(IDC_RUN_OIL_TEMP_PICTURE, 0, 205, 44, 38, IDB_OIL_TEMP_SYMBOL);
    add(1045, 47, 206, 117, 33);
    // The three oil pictures share one rectangle. UpdateOilLevelIcon hides the other two before it
    // shows one, so at most one is seen.
    add(IDC_RUN_OIL_RED, 437, 198, 40, 44, IDB_OIL_LEVEL_RED);
    add(IDC_RUN_OIL_GREEN, 437, 198, 40, 44, IDB_OIL_LEVEL_GREEN);
    add(IDC_RUN_OIL_YELLOW, 437, 198, 40, 44, IDB_OIL_LEVEL_YELLOW);
    add(1046, 486, 204, 89, 33);
    add(1064, 179, 279, 208, 25);
    add(2723, 153, 325, 63, 22);
    add(2727, 338, 360, 63, 22);
    add(2725, 294, 309, 63, 22);
    add(2729, 203, 380, 63, 22);
    // Added after the four inclination labels, which overlap it and have to lie above.
    add(IDC_RUN_ARROWS_PICTURE, 198, 314, 161, 79, IDB_INCLINATION_ARROWS);
    add(2717, 2, 367, 151, 28);
    add(1048, 408, 367, 168, 28);
    add(IDC_RUN_PUMP_ARROW, 2, 406, 37, 35);
    add(2730, 50, 403, 220, 34);
    add(1044, 431, 408, 108, 32);
    // The metering time lies above the alarm line where they overlap.
    add(1043, 431, 447, 145, 33);
    add(IDC_RUN_ALARM_ICON, 0, 444, 35, 36, IDB_ALARM_ICON);
    add(2731, 36, 443, 477, 37);
    add(kDisplacementGauge.id, 0, 62, 150, 98);
    add(kStrokeRateGauge.id, 426, 62, 150, 98);
    add(kEngineSpeedGauge.id, 167, 136, 250, 138);
    add(kTurretGauge.id, 2, 265, 150, 98);
    add(kSystemPressureGauge.id, 426, 265, 150, 98);
    add(TITLE_STRIP_ID, 0, 0, 576, 47, IDB_TITLE_STRIP);
    RegisterDialogTemplate(RUN_PAGE_TEMPLATE, t);
}

// Attaches the gauge and label members to the template's controls. CDialog::OnInitDialog runs this
// exchange, so the members have no window before that call.
void CRunPageDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kEngineSpeedGauge.id, m_gaugeEngineSpeed);
    DDX_Control(dx, kDisplacementGauge.id, m_gaugeDisplacement);
    DDX_Control(dx, kStrokeRateGauge.id, m_gaugeStrokeRate);
    DDX_Control(dx, kTurretGauge.id, m_gaugeTurretAngle);
    DDX_Control(dx, kSystemPressureGauge.id, m_gaugeSystemPressure);
    DDX_Control(dx, IDC_RUN_TITLE, m_title);
    // Labels marked kNoControl have no control in the template, and DDX_Control needs one that
    // exists. Such labels keep no window, which later code must allow for.
    for (int i = 0; i < RUN_FIELD_LABELS; ++i)
        if (kFieldControlIds[i] != kNoControl)
            DDX_Control(dx, kFieldControlIds[i], m_fields[i]);
    DDX_Control(dx, IDC_RUN_PUMP_ARROW, m_pumpArrow);
    for (int i = 0; i < RUN_SCALE_LABELS; ++i)
        DDX_Control(dx, kScaleLabels[i].id, m_scaleLabels[i]);
}

// The order matters: the base call binds the controls, ConfigureGauges prepares the dials, and
// only then does Relayout send values to them.
BOOL CRunPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(RUN_PAGE_NUMBER);
    MakeFullScreen(this);
    ConfigureGauges();
    Relayout();
    UpdateOilLevelIcon();
    CreateSQLiteMutex();
    // Each log index is loaded before its timer starts, so no logging tick can come ahead of the
    // load.
    LoadFaultIndex();
    SetTimer(RUN_TIMER_LOG_FAULTS, RUN_TIMER_LOG_FAULTS_MS);
    LoadRotationIndex();
    SetTimer(RUN_TIMER_LOG_ROTATION, RUN_TIMER_LOG_ROTATION_MS);
    // Comes after Relayout, whose UpdateField pass paints the turret label in white; without a
    // configured angle this turns it grey again.
    UpdateTurretAngleState();
    // Relayout has already built the keys with the earlier PumpTestActive, so the F2 caption is
    // set by hand below. Later relayouts use the value stored here.
    PumpTestActive = PumpTestMode.load();
    if (PumpTestMode) {
        m_keys[1].m_strText = L"调试\n工况";
        CallHook(RunPageExtensions().StartPumpTestLink, *this);
    } else {
        m_keys[1].m_strText = L"";
    }
    m_keys[1].Invalidate(TRUE);
    return TRUE;
}

// Applies the constant table to the gauge controls. The values shown come later, through
// SetGaugeField.
void CRunPageDlg::ConfigureGauges()
{
    const struct {
        CGaugeCtrl* gauge;
        const GaugeSpec* spec;
    } gauges[] = {
        {&m_gaugeEngineSpeed, &kEngineSpeedGauge}, {&m_gaugeDisplacement, &kDisplacementGauge},
        {&m_gaugeStrokeRate, &kStrokeRateGauge},   {&m_gaugeTurretAngle, &kTurretGauge},
        {&m_gaugeSystemPressure, &kSystemPressureGauge},
    };
    for (const auto& g : gauges) {
        g.gauge->SetFaceBitmap(g.spec->face);
        g.gauge->SetAngles(g.spec->startAngle, g.spec->endAngle);
        g.gauge->SetNeedleColor(LABEL_RED);
        g.gauge->SetRange(g.spec->minimum, g.spec->maximum);
        g.gauge->SetCentre(g.spec->centreX, g.spec->centreY);
        g.gauge->SetNeedleLength(g.spec->needleLength);
        g.gauge->m_bPictureFace = 1;
    }
}

// Runs at start and again through RebuildControls, so everything here must bear repeating. Looks
// and fixed texts are set before the UpdateField pass, which then puts in the current readings and
// their colours.
void CRunPageDlg::Relayout()
{
    const bool chinese = Chinese();
    // Soft keys, created again each time.
    const SoftKeyFace faces[SOFT_KEYS] = {
        kBlankKey,
        PumpTestActive ? SoftKeyFace{FixedText(L"调试\n工况")} : kBlankKey,
        SoftKeyFace{FixedText(L"语言\n选择", L"Lang-\nuage")},
        MeteringKeyFace(),
        SoftKeyFace{FixedText(L"强制\n功能", L"Force")},
        SoftKeyFace{FixedText(L"功能\n菜单", L"Func")},
    };
    CreateSoftKeys(this, m_keys, IDC_RUN_FIRST_SOFT_KEY, faces, m_nTextGroup);

    // The maintenance reminder, above everything else.
    LabelSpec reminder;
    reminder.id = IDC_RUN_REMINDER;
    reminder.rect = Pixels(120, 120, 510, 440);
    reminder.look = kReminderLook;
    // Marks the label to be raised, because it covers the middle of the page where gauges and
    // fields lie.
    reminder.look.raise = true;
    reminder.text = FixedText(kReminderStartText);
    CreatePageLabel(this, m_reminder, reminder, m_nTextGroup);

    ApplyLabelLook(m_title, kTitleLook);
    if (m_title.GetSafeHwnd()) {
        // Changes only the stacking order: the flags make the zero position and size be ignored
        // and keep the activation where it is.
        m_title.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_title.Invalidate(TRUE);
    }

    for (int i = 0; i < RUN_FIELD_LABELS; ++i) {
        if (kFieldControlIds[i] == kNoControl)
            continue;
        CColorLabel& label = m_fields[i];
        if (IsBoxedField(i))
            ApplyLabelLook(label, kBoxedFieldLook);
        else if (i == LABEL_DATE || i == LABEL_TIME)
            ApplyLabelLook(label, kClockFieldLook);
        else
            ApplyLabelLook(label, kPlainFieldLook);
        label.Invalidate(TRUE);
    }
    // Both metering labels are hidden on every relayout, before ReadMeteringState runs at the end.
    SetLabelVisible(m_fields[LABEL_METER_TIME], false);
    SetLabelVisible(m_fields[LABEL_METER_COUNT], false);
    // UpdateField has no case that writes this caption or the three forced-function captions, so
    // they follow the language only through this place.
    m_fields[LABEL_OIL_LEVEL].m_strText = chinese ? L"液压油位" : L"OIL LEVEL";
    static const wchar_t* const kForcedChinese[3] = {L"强制泵送", L"强制风机", L"强制旋转"};
    static const wchar_t* const kForcedOther[3] = {L"Pump", L"Fan", L"Rotate"};
    for (int i = 0; i < 3; ++i)
        m_fields[LABEL_FORCED_FIRST + i].m_strText = chinese ? kForcedChinese[i] : kForcedOther[i];

    m_pumpArrow.m_nShape = LABEL_SHAPE_ARROW_RIGHT;
    m_pumpArrow.m_crArrow = kArrowGreen;
    m_pumpArrow.m_crBack = LABEL_BLACK;
    m_pumpArrow.m_bBorder = 0;
    // Starts hidden; the UpdateField pass below shows it again if the pump state is 1 to 11.
    SetLabelVisible(m_pumpArrow, false);

    for (int field = 0; field < RUN_FIELD_LABELS; ++field)
        UpdateField(field, LABEL_WHITE, LABEL_BLACK);
    ReadMeteringState();
    SetGaugeScaleLabels();
}

void CRunPageDlg::RebuildControls() { Relayout(); }

// Scale texts are plain numbers, the same in each language. They are set again because Relayout
// restyles the whole page.
void CRunPageDlg::SetGaugeScaleLabels()
{
    for (int i = 0; i < RUN_SCALE_LABELS; ++i) {
        ApplyLabelLook(m_scaleLabels[i], kScaleLook);
        m_scaleLabels[i].m_strText = kScaleLabels[i].text;
        m_scaleLabels[i].Invalidate(TRUE);
    }
}

void CRunPageDlg::UpdateTitleText()
{
    // Only the member is changed, with no repaint asked for, so a new title appears when the label
    // is next painted.
    m_title.m_strText = Chinese() ? CString(L"ZQ系列泵车") : theMachineState.PageTitleText(RUN_PAGE_TEXT_GROUP, 0);
}

// Only the low four bits count: 0x12 gives kind 2 and is configured, 0x21 gives kind 1 and is not.
bool CRunPageDlg::TurretAngleConfigured()
{
    const int kind = theMachineState.ParamBlock[1][12].load() & 0x0F;
    return kind == 2 || kind == 3;
}

// Settles the look of the turret label only. With an angle configured the text is kept and turns
// white; without one it is replaced by a grey 0.0. The gauge is not touched.
void CRunPageDlg::UpdateTurretAngleState()
{
    CColorLabel& label = m_fields[LABEL_TURRET];
    if (TurretAngleConfigured()) {
        label.m_crText = LABEL_WHITE;
    } else {
        label.m_crText = LABEL_GREY;
        label.m_strText = Chinese() ? L"转塔:0.0°" : L"Angle:0.0°";
    }
    label.Invalidate(TRUE);
}

void CRunPageDlg::ShowPicture(int id, bool show)
{
    // A picture missing from the dialog is passed over quietly.
    if (CWnd* picture = GetDlgItem(id))
        SetLabelVisible(*picture, show);
}

// Draws one field from the present data. Field numbers are not label indices: field 12 writes
// label 30, and field 5 writes labels 13 and 17. The signature fits the callback of
// RefreshChangedItems; the last argument is unused, and numbers without a case do nothing.
void CRunPageDlg::UpdateField(int field, COLORREF textColor, COLORREF backColor, BYTE)
{
    const int language = Language();
    const bool chinese = language == 0;
    CString text;
    switch (field) {
    case 0:
    case 1: {
        if (field == 0)
            text = FormatRunDate(U16(Rx0(1), Rx0(2)), Rx0(3), Rx0(4));
        else
            text = FormatRunTime(Rx0(5), Rx0(6), Rx0(7));
        // The clock labels keep their own look whatever the caller passed.
        for (int label : {LABEL_DATE, LABEL_TIME}) {
            CColorLabel& l = m_fields[label];
            // Compared before the members are overwritten, so a label already in the right style
            // is not repainted for its style. Relayout resets these labels to another look, and
            // the next clock update brings them back here.
            const bool restyle = l.m_bBorder != 1 || l.m_crBorder != kTitleRed || l.m_crBack != kTitleRed ||
                                 l.m_bErase != 0 || l.m_pFont != SharedFont(FONT_HEI_22) || l.m_crText != LABEL_GREY;
            l.m_bBorder = 1;
            l.m_crBorder = kTitleRed;
            l.m_crBack = kTitleRed;
            l.m_bErase = 0;
            l.m_pFont = SharedFont(FONT_HEI_22);
            l.m_crText = LABEL_GREY;
            if (restyle)
                l.Invalidate(TRUE);
        }
        m_fields[field].SetText(text);
        break;
    }
    case 2:
        // Only 1 means remote; any other value shows as local. Outside Chinese, item 0 of the text
        // list is the remote wording and item 1 the local one.
        text = Shadow0(56) == 1 ? (chinese ? CString(L"遥控") : theMachineState.ItemValueText(m_nTextGroup, 2, 0))
                                : (chinese ? CString(L"近控") : theMachineState.ItemValueText(m_nTextGroup, 2, 1));
        SetFieldLabel(m_fields[LABEL_REMOTE], text, textColor, backColor);
        break;
    case 3:
        text = Shadow0(57) == 1 ? (chinese ? CString(L"高压") : theMachineState.ItemValueText(m_nTextGroup, 3, 0))
                                : (chinese ? CString(L"低压") : theMachineState.ItemValueText(m_nTextGroup, 3, 1));
        SetFieldLabel(m_fields[LABEL_PRESSURE_MODE], text, textColor, backColor);
        break;
    case 4: {
        const int strokes = Rx0(23);
        text.Format(chinese ? L"换向:%d次/MIN" : L"Steer:%d/MIN", strokes);
        SetGaugeField(m_fields[LABEL_STROKES], m_gaugeStrokeRate, text, strokes, textColor, backColor);
        break;
    }
    case 5:
        // One reading feeds two labels, the second with its sign turned, so opposite arrows always
        // show opposite values.
        m_fields[LABEL_INCL1].SetText(FormatInclination(Shadow0(36), Shadow0(37), false));
        m_fields[LABEL_INCL1_NEG].SetText(FormatInclination(Shadow0(36), Shadow0(37), true));
        ShowPicture(IDC_RUN_ARROWS_PICTURE, true);
        break;
    case 6:
        m_fields[LABEL_INCL2].SetText(FormatInclination(Shadow0(32), Shadow0(33), false));
        m_fields[LABEL_INCL2_NEG].SetText(FormatInclination(Shadow0(32), Shadow0(33), true));
        break;
    case 7:
        // TurretGaugeValue must be filled by this call before SetGaugeField reads it on the next
        // line.
        text = FormatTurretAngle(Rx0(48), Rx0(49), Rx0(51), language, &TurretGaugeValue);
        SetGaugeField(m_fields[LABEL_TURRET], m_gaugeTurretAngle, text, TurretGaugeValue, textColor, backColor);
        break;
    case 8: {
        const int percent = Rx0(22);
        text.Format(chinese ? L"排量:%d%%" : L"Flux:%d%%", percent);
        SetGaugeField(m_fields[LABEL_DISPLACEMENT], m_gaugeDisplacement, text, percent, textColor, backColor);
        break;
    }
    case 9: {
        const int state = Shadow0(58);
        // The arrow follows the pump state, so it disappears together with the state text.
        SetLabelVisible(m_pumpArrow, state >= 1 && state <= 11);
        SetFieldLabel(m_fields[LABEL_PUMP_STATE], PumpStateText(state, language), textColor, backColor);
        break;
    }
    case 10:
        // Each drawing of field 10 also steps the alarm line to its next code. Code that only
        // wants a repaint must call RedrawAlarmField.
        UpdateAlarmField(backColor);
        break;
    case 11: {
        // Flag 0 carries the sign and flag 1 the size: only 1 counts as positive, so 5 with any
        // other flag reads -5.
        const bool positive = theMachineState.ControllerRunFlags[0].load() == 1;
        const int degrees = theMachineState.ControllerRunFlags[1].load();
        text = CString(chinese ? L"油温:" : L"Temp.:") + FormatSignedDecimal(positive ? degrees : -degrees, 0) + L"°";
        SetFieldLabel(m_fields[LABEL_OIL_TEMP], text, textColor, backColor);
        break;
    }
    case 12: {
        const int rpm = U16(Shadow0(8), Shadow0(9));
        text.Format(chinese ? L"转速:%dRPM" : L"Speed:%dRPM", rpm);
        SetGaugeField(m_fields[LABEL_ENGINE_SPEED], m_gaugeEngineSpeed, text, rpm, textColor, backColor);
        break;
    }
    case 13: {
        const int mpa = theMachineState.ControllerRunFlags[2].load();
        text.Format(chinese ? L"系统压力:%dMPa" : L"Pressure:%dMPa", mpa);
        SetGaugeField(m_fields[LABEL_SYSTEM_PRESSURE], m_gaugeSystemPressure, text, mpa, textColor, backColor);
        break;
    }
    default:
        break;
    }
}

// Fills 16 bytes, the first eight from two separate runs of received items. The order fixes the
// alarm codes, since StepAlarmLine computes them from the position: item 60 lands at index 4, so
// its bit 0 is code 33, and the extension bytes start at code 65.
void CRunPageDlg::ReadFaultBytes(BYTE (&faultBytes)[FAULT_BYTES])
{
    static constexpr int kItems[8] = {52, 53, 54, 55, 60, 61, 62, 63};
    for (int j = 0; j < 8; ++j)
        faultBytes[j] = Rx0(kItems[j]);
    for (int j = 0; j < 8; ++j)
        faultBytes[8 + j] = ExtFaultBytes[j].load();
}

// Picks the next code to show, working through a list taken at the start of a round. With codes 3
// and 10 active, successive calls return 3, 10, 3 and so on. A fault that appears during a round
// waits for the next one, and a fault that ends can still be shown until the round is over.
// Returns 0 when no byte is set.
int CRunPageDlg::StepAlarmLine(const BYTE (&faultBytes)[FAULT_BYTES])
{
    bool any = false;
    for (BYTE b : faultBytes)
        any = any || b != 0;
    // Clearing the whole round here means the next fault starts with a fresh list and not with
    // leftovers.
    if (!any) {
        AlarmShownCode = 0;
        AlarmCodeCount = 0;
        AlarmCodesLeft = 0;
        AlarmIconOn = 0;
        return 0;
    }
    AlarmIconOn = 1;
    // A count of 0 marks the start of a round. The list is used from index 1, which is why the
    // bound and the loop below are one off from usual.
    if (AlarmCodeCount == 0) {
        AlarmCodesLeft = 0;
        for (int j = 0; j < FAULT_BYTES; ++j)
            for (int k = 0; k < 8; ++k)
                if ((faultBytes[j] >> k) & 1) {
                    // The list holds every code once; it cannot pass its array.
                    if (AlarmCodeCount + 1 >= static_cast<int>(std::size(AlarmCodeList)))
                        break;
                    AlarmCodeList[AlarmCodeCount + 1] = 8 * j + k + 1;
                    ++AlarmCodeCount;
                    ++AlarmCodesLeft;
                }
    }
    AlarmShownCode = 0;
    for (int i = 1; i <= AlarmCodeCount; ++i) {
        if (AlarmCodeList[i] == 0)
            continue;
        AlarmShownCode = AlarmCodeList[i];
        // A shown entry is zeroed, so the next call moves on to the one after it.
        AlarmCodeList[i] = 0;
        --AlarmCodesLeft;
        break;
    }
    // The last code of the round has been taken. Resetting the count makes the next call read the
    // fault bytes into a new list.
    if (AlarmShownCode == 0 || AlarmCodesLeft <= 0) {
        AlarmCodesLeft = 0;
        AlarmCodeCount = 0;
    }
    return AlarmShownCode;
}

void CRunPageDlg::UpdateAlarmField(COLORREF backColor)
{
    BYTE bytes[FAULT_BYTES];
    ReadFaultBytes(bytes);
    ShowAlarmCode(StepAlarmLine(bytes), backColor);
}

// Repaints the line without moving on, so visiting the page does not skip a code.
void CRunPageDlg::RedrawAlarmField(COLORREF backColor)
{
    BYTE bytes[FAULT_BYTES];
    ReadFaultBytes(bytes);
    bool any = false;
    for (BYTE b : bytes)
        any = any || b != 0;
    // With every fault gone, or none shown yet, the line takes its step as ever.
    if (!any || AlarmShownCode == 0) {
        ShowAlarmCode(StepAlarmLine(bytes), backColor);
        return;
    }
    // Set again because ShowAlarmCode may have cleared it for a code with a blank text; it will
    // decide anew.
    AlarmIconOn = 1;
    ShowAlarmCode(AlarmShownCode, backColor);
}

// Shows the text of a code, or an empty line for 0, and then sets the icon from AlarmIconOn. The
// text is always red, whatever colour UpdateField was given.
void CRunPageDlg::ShowAlarmCode(int code, COLORREF backColor)
{
    CString text;
    if (code != 0) {
        const int language = Language();
        text = AlarmLineText(code, language);
        // In Chinese a single space stands for a code with nothing to say, so the icon is hidden
        // along with it.
        if (language == 0 && text == L" ")
            AlarmIconOn = 0;
    }
    ShowPicture(IDC_RUN_ALARM_ICON, AlarmIconOn == 1);
    SetFieldLabel(m_fields[LABEL_ALARM], text, LABEL_RED, backColor);
}

// Level 1 blinks yellow, level 2 blinks red, and any other value shows steady green. Each call
// shows or hides the picture and then flips its flag, so a full blink takes two medium ticks, and
// OnInitDialog's call counts as one of them.
void CRunPageDlg::UpdateOilLevelIcon()
{
    switch (theMachineState.ControllerRunFlags[3].load()) {
    case 1:
        ShowPicture(IDC_RUN_OIL_RED, false);
        ShowPicture(IDC_RUN_OIL_GREEN, false);
        ShowPicture(IDC_RUN_OIL_YELLOW, OilLevelBlinkYellow != 0);
        OilLevelBlinkYellow = OilLevelBlinkYellow ? 0 : 1;
        break;
    case 2:
        ShowPicture(IDC_RUN_OIL_YELLOW, false);
        ShowPicture(IDC_RUN_OIL_GREEN, false);
        ShowPicture(IDC_RUN_OIL_RED, OilLevelBlinkRed != 0);
        OilLevelBlinkRed = OilLevelBlinkRed ? 0 : 1;
        break;
    default:
        ShowPicture(IDC_RUN_OIL_YELLOW, false);
        ShowPicture(IDC_RUN_OIL_RED, false);
        ShowPicture(IDC_RUN_OIL_GREEN, true);
        break;
    }
}

// All three indicators share one phase, so active ones blink in step: red in phase 1, black in
// phase 0. An indicator that is off stays black in both.
void CRunPageDlg::UpdateForcedIndicators()
{
    IndicatorBlinkPhase = (IndicatorBlinkPhase + 1) % 2;
    for (int i = 0; i < 3; ++i)
        m_fields[LABEL_FORCED_FIRST + i].m_crBack =
            (ForcedIndicatorOn[i] != 0 && IndicatorBlinkPhase == 1) ? LABEL_RED : LABEL_BLACK;
    if (IndicatorFirstTick) {
        for (int i = 0; i < 3; ++i)
            m_fields[LABEL_FORCED_FIRST + i].Invalidate(TRUE);
        IndicatorFirstTick = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const int lit = (ForcedIndicatorOn[i] != 0 && IndicatorBlinkPhase == 1) ? 1 : 0;
        // An indicator that stays off never differs from its stored state, so it asks for no
        // repaint on these ticks.
        if (lit != IndicatorDrawnState[i]) {
            IndicatorDrawnState[i] = lit;
            m_fields[LABEL_FORCED_FIRST + i].Invalidate(TRUE);
        }
    }
}

void CRunPageDlg::RaisePopups()
{
    // While the forced-function pop-up is shown nothing is raised and its mode is left alone;
    // the first tick after it closed raises what is still due.
    const bool popupShown = SwitchPopupShown();
    const bool alarmInput = (theMachineState.RxData[2][11].load() & 0x01) != 0;
    // Four conditions must hold: no pop-up on show, the input bit set, the alarm not yet accepted,
    // and a high half of 1 in the parameter byte, as in 0x1F.
    if (!popupShown && alarmInput && theMachineState.PopupAlarmAccepted.load() == 0 &&
        (theMachineState.ParamBlock[1][20].load() >> 4) == 1) {
        theMachineState.PopupAlarmMode = 1;
        theMachineState.RequestedPage = kRequestSwitchPopup;
    }
    // InclAlarmShown latches the warning, so a fault that stays on raises the page once and not on
    // every slow tick. If both alarms are due in one tick, this later request replaces the first.
    if (Rx0(52) & 0x04) {
        if (!popupShown && theMachineState.InclAlarmShown.load() == 0) {
            theMachineState.InclAlarmShown = 1;
            theMachineState.RequestedPage = kRequestInclinometerAlarm;
        }
    } else {
        // The fault bit has gone, so the latch is released and the next occurrence raises the page
        // again. Bit 5 of the command flags is dropped with it.
        theMachineState.InclAlarmShown = 0;
        theMachineState.OperatorCommandFlags &= static_cast<BYTE>(~0x20);
    }
}

// While the input is on nothing changes. Once it is off, the press count, the acceptance and bit 3
// of the command flags are cleared, which lets RaisePopups react to the next alarm.
void CRunPageDlg::CheckAlarmInputReleased()
{
    if ((theMachineState.RxData[2][11].load() & 0x01) != 0)
        return;
    theMachineState.PopupAlarmPressCount = 0;
    theMachineState.PopupAlarmAccepted = 0;
    theMachineState.OperatorCommandFlags &= static_cast<BYTE>(~0x08);
}

// The refresh comes before the full redraw because fields such as 9 and 12 are drawn from the
// shadow. The grey turret state comes after it, since UpdateField would paint that label white.
void CRunPageDlg::OnEnterPage()
{
    // Another page of group 0 may have taken the changes into the shadow without drawing them
    // here: draw every field again from the present values.
    theMachineState.RefreshChangedItems(&CRunPageDlg::UpdateFieldOnEntry, this, 0, 0, 79, LABEL_WHITE, LABEL_BLACK);
    // The alarm line is drawn at the code it shows: entering the page does not step it on.
    for (int field = 0; field < RUN_FIELDS; ++field) {
        if (field == 10)
            RedrawAlarmField(LABEL_BLACK);
        else
            UpdateField(field, LABEL_WHITE, LABEL_BLACK);
    }
    // Without a turret angle the field stays grey until its items change.
    if (!TurretAngleConfigured())
        UpdateTurretAngleState();
    ShowMaintenanceReminder();
}

// Passes each change on except field 10, so that a changed alarm item cannot step the line during
// entry.
void CRunPageDlg::UpdateFieldOnEntry(int field, COLORREF textColor, COLORREF backColor, BYTE flag)
{
    if (field != 10)
        UpdateField(field, textColor, backColor, flag);
}

// Decides whether service is due from the hours pumped since the last one, with a limit that
// depends on m_nServiceAge. Runs on each entry to the page, so a reminder hidden with F1 returns
// on the next visit if service is still due.
void CRunPageDlg::ShowMaintenanceReminder()
{
    UpdateMeteringKeyText();
    for (int label : {LABEL_INCL1, LABEL_INCL2, LABEL_INCL1_NEG, LABEL_INCL2_NEG})
        SetLabelVisible(m_fields[label], true);
    ShowPicture(IDC_RUN_ARROWS_PICTURE, true);

    const auto& rx = theMachineState.RxData;
    m_nServiceAge = U16(rx[3][8].load(), rx[3][9].load()) - static_cast<int>(theMachineState.ServiceAgeBase.load());
    m_dwPumpHours = static_cast<DWORD>(rx[0][16].load()) | (static_cast<DWORD>(rx[0][17].load()) << 8) |
                    (static_cast<DWORD>(rx[0][18].load()) << 16) | (static_cast<DWORD>(rx[0][19].load()) << 24);
    // The unsigned difference is read as signed, so a stored service reading above the present one
    // gives a negative number and no reminder: 100 less 150 is -50.
    const auto since = static_cast<int32_t>(m_dwPumpHours - theMachineState.LastServiceHours.load());
    // The comparison is strict: at age 3, 1000 hours are not yet due and 1001 are. At age 7 or
    // below 0 the limit is 500, at age 12 it is 250, and above 15 no reminder is given.
    if (m_nServiceAge >= 0 && m_nServiceAge <= 5)
        m_bServiceDue = since > 1000;
    else if ((m_nServiceAge >= 6 && m_nServiceAge <= 10) || m_nServiceAge < 0)
        m_bServiceDue = since > 500;
    else if (m_nServiceAge >= 11 && m_nServiceAge <= 15)
        m_bServiceDue = since > 250;
    else
        m_bServiceDue = 0;

    if (!m_bServiceDue) {
        SetLabelVisible(m_reminder, false);
        return;
    }
    m_strReminderText.Format(kReminderDueFormat, static_cast<int>(since));
    // The text is put in place before the label is shown, so the starting text does not flash up.
    m_reminder.SetText(m_strReminderText);
    SetLabelVisible(m_reminder, true);
}

// Each timer of the page ends here. Repeating jobs just run; jobs meant to run once stop their
// timer first. The base class gets the message in either case.
void CRunPageDlg::OnTimer(UINT_PTR nIDEvent)
{
    RunPageHooks& hooks = RunPageExtensions();
    switch (nIDEvent) {
    case RUN_TIMER_FAST:
        theMachineState.RefreshChangedItems(&CRunPageDlg::UpdateField, this, 0, 0, 79, LABEL_WHITE, LABEL_BLACK);
        CheckAlarmInputReleased();
        break;
    case RUN_TIMER_MEDIUM:
        UpdateOilLevelIcon();
        UpdateForcedIndicators();
        break;
    case RUN_TIMER_SLOW:
        RaisePopups();
        UpdateField(10, LABEL_RED, LABEL_BLACK);
        // Fields 11 and 13 read ControllerRunFlags and not the items of group 0, so they are
        // redrawn on every slow tick.
        UpdateField(11, LABEL_WHITE, LABEL_BLACK);
        UpdateField(13, LABEL_WHITE, LABEL_BLACK);
        SetClockFromController();
        break;
    case RUN_TIMER_LOG_FAULTS:
        LogFaults();
        break;
    case RUN_TIMER_LOG_ROTATION:
        LogForcedRotation();
        break;
    case RUN_TIMER_METERING_START:
        // A Windows timer repeats until killed, so it is stopped before the work to make it fire
        // once. The same holds for the finish and bulk-upload timers below.
        KillTimer(RUN_TIMER_METERING_START);
        MeteringDisplayStart();
        break;
    case RUN_TIMER_METERING:
        UpdateCounters();
        break;
    case RUN_TIMER_HEARTBEAT:
        CallHook(hooks.Heartbeat, *this);
        break;
    case RUN_TIMER_LOGIN:
        CallHook(hooks.Login, *this);
        break;
    case RUN_TIMER_FINISH_TEST:
        KillTimer(RUN_TIMER_FINISH_TEST);
        CallHook(hooks.FinishPumpTest, *this);
        break;
    case RUN_TIMER_BULK_UPLOAD:
        KillTimer(RUN_TIMER_BULK_UPLOAD);
        CallHook(hooks.BulkUploadStart, *this);
        break;
    default:
        break;
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CRunPageDlg::OnKey(WPARAM keyState, LPARAM)
{
    // Every key message clears the flag, and only the F1 and F2 chord sets it again. Another key
    // message before the finish timer fires therefore leaves it at 0.
    m_bFinishChordHeld = 0;
    // Read once, since it changes the meaning of two keys: F1 hides the reminder, and F3 leads to
    // the password panel instead of the language page.
    const bool reminderShown = m_reminder.GetSafeHwnd() && (m_reminder.GetStyle() & WS_VISIBLE) != 0;
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        if (reminderShown)
            m_reminder.ShowWindow(SW_HIDE);
        break;
    case KEYCODE_F2:
        // The caption doubles as the permission: F2 acts only while the key carries a text, which
        // it gets in pump-test mode.
        if (!m_keys[1].m_strText.IsEmpty())
            theMachineState.RequestedPage = kRequestTestConditions;
        break;
    case KEYCODE_F3:
        if (reminderShown) {
            // The entry is set up before the panel is requested, so the panel finds its purpose in
            // place.
            BeginServicePasswordEntry(ServicePassword::Maintenance, RUN_PAGE_NUMBER, RUN_PAGE_NUMBER, 1);
            theMachineState.RequestedPage = kRequestPasswordPanel;
        } else {
            theMachineState.RequestedPage = kRequestLanguagePage;
        }
        break;
    case KEYCODE_F4:
        ToggleMetering();
        break;
    case KEYCODE_F5:
        // Mode 0 marks a pop-up opened by the operator; RaisePopups sets 1 when the alarm input
        // opens the same page.
        theMachineState.PopupAlarmMode = 0;
        theMachineState.RequestedPage = kRequestSwitchPopup;
        break;
    case KEYCODE_F6:
        theMachineState.RequestedPage = kRequestSystemMenu;
        break;
    case KEYCODE_F1_F2:
        m_bFinishChordHeld = 1;
        // Setting a timer that already runs under this number restarts it, so repeated chord
        // messages push the finish back and do not stack up.
        SetTimer(RUN_TIMER_FINISH_TEST, RUN_TIMER_FINISH_TEST_MS);
        break;
    default:
        break;
    }
    return 0;
}
