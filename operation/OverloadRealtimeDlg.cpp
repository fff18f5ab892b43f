/*
 * Shows four overload values taken from the received bytes of data group 0. OverloadValueText
 * turns a value's index into text, DrawValue puts that text into its label, and both Relayout and
 * the slow page timer run DrawValue over the four. Nothing is stored between draws, so what
 * appears is what theMachineState.RxData held at the last draw.
 */
#include "operation/OverloadRealtimeDlg.h"

#include "machine/LittleEndian.h"
#include "operation/RecordPages.h"

namespace {

// Received bytes of data group 0.
constexpr int OVERLOAD_COUNT_ITEM = 400;    // u32
// Whole hours; the minutes come from their own byte at OVERLOAD_MINUTES_ITEM, and the two are
// joined only in the text.
constexpr int OVERLOAD_HOURS_ITEM = 404;    // u32
constexpr int BOOM1_ANGLE_ITEM = 410;       // degrees
constexpr int OVERLOAD_MINUTES_ITEM = 416;
constexpr int BOOM1_PRESSURE_ITEM = 419;    // u16 bar

const SoftKeyFace kOverloadRealtimeKeys[SOFT_KEYS] = {
    kHomeKey, kMenuPageKey, {FixedText(L"上页", L"Pre-\npage")}, kBlankKey, kBlankKey, kBlankKey,
};

}  // namespace

// The index follows the order of kCaptions in Relayout: pressure, angle, count, time. Changing one
// order without the other puts a value beside the wrong caption. An index outside 0 to 3 gives an
// empty text.
CString OverloadValueText(int value)
{
    const auto& rx = theMachineState.RxData[0];
    CString text;
    switch (value) {
    case 0:
        text.Format(L"%uBar", static_cast<unsigned>(GetU16(&rx[BOOM1_PRESSURE_ITEM])));
        break;
    case 1:
        text.Format(L"%u°", static_cast<unsigned>(rx[BOOM1_ANGLE_ITEM].load()));
        break;
    case 2:
        text.Format(L"%u", static_cast<unsigned>(GetU32(&rx[OVERLOAD_COUNT_ITEM])));
        break;
    case 3:
        // Minutes become tenths of an hour, cut off rather than rounded: 12 hours and 47 minutes
        // give 47 / 6 = 7, so "12.7H". The % 60 keeps the result between 0 and 9, one digit after
        // the point.
        text.Format(L"%u.%uH", static_cast<unsigned>(GetU32(&rx[OVERLOAD_HOURS_ITEM])),
                    static_cast<unsigned>(rx[OVERLOAD_MINUTES_ITEM].load() % 60 / 6));
        break;
    default:
        break;
    }
    return text;
}

BEGIN_MESSAGE_MAP(COverloadRealtimeDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &COverloadRealtimeDlg::OnKey)
END_MESSAGE_MAP()

COverloadRealtimeDlg::COverloadRealtimeDlg()
    : CDialog(RECORD_PAGE_TEMPLATE), m_nTextGroup(OVERLOAD_REALTIME_PAGE), m_nDataGroup(0)
{
}

COverloadRealtimeDlg::~COverloadRealtimeDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL COverloadRealtimeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(OVERLOAD_REALTIME_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void COverloadRealtimeDlg::Relayout()
{
    constexpr LabelLook kCaptionLook{.text = CAPTION_GREEN, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                     .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
    constexpr LabelLook kValueLook{.back = LABEL_BLACK, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26};
    static const LabelText kCaptions[OVERLOAD_VALUES] = {
        FixedText(L"1、1#臂架当前压力", L"Press of 1# Boom"),
        FixedText(L"2、1#臂架当前角度", L"Angle of 1# Boom"),
        FixedText(L"3、总超载次数", L"OverLoad count"),
        FixedText(L"4、总超载时间", L"OverLoad time"),
    };
    const PageLabel title[] = {
        {&m_title, {IDC_OVERLOAD_REALTIME_TITLE, Pixels(200, 2, 570, 46), kTitleLook, FixedText(L"超载实时信息", L"OverLoad Info")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);
    LabelSpec captions[OVERLOAD_VALUES];
    LabelSpec values[OVERLOAD_VALUES];
    // Caption and value k share the same top and height, 20 + 14 * k and 11, so they stand on one
    // line.
    for (int k = 0; k < OVERLOAD_VALUES; ++k) {
        captions[k] = {IDC_OVERLOAD_FIRST_CAPTION + k, Design(1, 20 + 14 * k, 94, 11), kCaptionLook, kCaptions[k]};
        values[k] = {IDC_OVERLOAD_FIRST_VALUE + k, Design(100, 20 + 14 * k, 90, 11), kValueLook, NoText()};
    }
    LayoutLabelArray(this, m_nTextGroup, m_captions, captions);
    // The font change below must come after this call, because the layout applies kValueLook with
    // its smaller font for languages other than Chinese.
    LayoutLabelArray(this, m_nTextGroup, m_values, values);
    // English keeps the Chinese size.
    if (theMachineState.Language.load() == 1)
        for (CColorLabel& value : m_values)
            value.m_pFont = SharedFont(FONT_SONG_28);
    CreateSoftKeys(this, m_keys, IDC_OVERLOAD_REALTIME_FIRST_KEY, kOverloadRealtimeKeys, m_nTextGroup);
    // Fills the values at once, so that they do not stay blank until the next slow tick.
    for (int k = 0; k < OVERLOAD_VALUES; ++k)
        DrawValue(k, LABEL_WHITE, LABEL_BLACK);
}

void COverloadRealtimeDlg::RebuildControls() { Relayout(); }

void COverloadRealtimeDlg::DrawValue(int value, COLORREF textColor, COLORREF backColor)
{
    // Guards the m_values index; a number out of range draws nothing.
    if (value < 0 || value >= OVERLOAD_VALUES)
        return;
    SetRowLabel(m_values[value], OverloadValueText(value), textColor, backColor);
}

void COverloadRealtimeDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Other timers leave the values alone, but the base class still receives every tick.
    if (nIDEvent == RECORD_PAGE_TIMER_SLOW)
        for (int k = 0; k < OVERLOAD_VALUES; ++k)
            DrawValue(k, LABEL_WHITE, LABEL_BLACK);
    CDialog::OnTimer(nIDEvent);
}

LRESULT COverloadRealtimeDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F3:
        theMachineState.RequestedPage = 50;
        break;
    default:
        break;
    }
    return 0;
}
