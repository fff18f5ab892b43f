/*
 * Shows six pump readings as text on one page, each formatted by RealTimeValueText straight from
 * the received bytes of group 0. Relayout builds the title, captions, empty value labels and soft
 * keys, then fills the values through DrawValue. The slow timer repeats only that last step, so
 * labels are made anew only by a relayout. Keys change no page directly: they write a page number
 * to RequestedPage.
 */
#include "operation/RealTimeInfoDlg.h"

#include <cstdint>

#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "operation/RecordPages.h"

namespace {

// Received bytes of data group 0.
constexpr int ENGINE_SPEED_ITEM = 8;   // u16 rpm
// The multi-byte items are addressed by the offset of their first byte, which is what GetU16 and
// GetU32 are given in RealTimeValueText.
constexpr int STROKES_ITEM = 12;       // u32
constexpr int PUMP_HOURS_ITEM = 16;    // u32
constexpr int PUMP_MINUTES_ITEM = 20;
constexpr int DISPLACEMENT_ITEM = 22;  // percent
constexpr int STROKE_RATE_ITEM = 23;   // strokes a minute
constexpr int VOLUME_ITEM = 64;        // u32 cubic metres

constexpr double CUBIC_YARDS_PER_CUBIC_METRE = 1.3079;

// y of row k: design 44 + 30 k scaled by 1.375, undoubled.
constexpr int kRowTop[REAL_TIME_ROWS] = {61, 102, 143, 184, 226, 267};

const wchar_t* const kCaptionsChinese[REAL_TIME_ROWS] = {
    L"当前排量：", L"换向次数：", L"底盘转速：", L"泵送计时：", L"泵送方量：", L"泵送次数：",
};
const wchar_t* const kCaptionsOther[REAL_TIME_ROWS] = {
    L"Current Flux", L"Change Count ", L"Engine Speed", L"Pump Time", L"Pump Cube", L"Pump Count",
};

const SoftKeyFace kRealTimeKeys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kBlankKey, kBlankKey, kBlankKey};

}  // namespace

// Each call reads the bytes and the language anew, so nothing is cached between ticks. The row
// number must match the order of the caption tables; a row outside 0 to 5 leaves the text empty.
CString RealTimeValueText(int row)
{
    const auto& rx = theMachineState.RxData[0];
    const bool chinese = IsChineseLanguage();
    CString text;
    switch (row) {
    case 0:
        text.Format(L"%u%%", static_cast<unsigned>(rx[DISPLACEMENT_ITEM].load()));
        break;
    case 1:
        text.Format(L"%u次/MIN", static_cast<unsigned>(rx[STROKE_RATE_ITEM].load()));
        break;
    case 2:
        text.Format(L"%uRPM", static_cast<unsigned>(GetU16(&rx[ENGINE_SPEED_ITEM])));
        break;
    case 3:
        // The digit after the point is tenths of an hour, six minutes each and cut, not rounded:
        // 45 minutes gives 45 / 6 = 7, so 12 hours 45 minutes reads 12.7H. The remainder by 60
        // keeps it a single digit from 0 to 9.
        text.Format(L"%u.%uH", static_cast<unsigned>(GetU32(&rx[PUMP_HOURS_ITEM])),
                    static_cast<unsigned>(rx[PUMP_MINUTES_ITEM].load() % 60 / 6));
        break;
    case 4: {
        const DWORD cubicMetres = GetU32(&rx[VOLUME_ITEM]);
        if (chinese) {
            text.Format(L"%u立方", static_cast<unsigned>(cubicMetres));
        } else {
            // Up to 1.31 times 2^32 - 1: beyond 32 bits, so counted in 64.
            const auto yards = static_cast<uint64_t>(static_cast<double>(cubicMetres) * CUBIC_YARDS_PER_CUBIC_METRE);
            // The cast drops the fraction: 100 cubic metres make 130.79, shown as 130Yard.
            text.Format(L"%lluYard", static_cast<unsigned long long>(yards));
        }
        break;
    }
    case 5:
        text.Format(chinese ? L"%u次" : L"%u", static_cast<unsigned>(GetU32(&rx[STROKES_ITEM])));
        break;
    default:
        break;
    }
    return text;
}

BEGIN_MESSAGE_MAP(CRealTimeInfoDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CRealTimeInfoDlg::OnKey)
END_MESSAGE_MAP()

CRealTimeInfoDlg::CRealTimeInfoDlg()
    : CDialog(RECORD_PAGE_TEMPLATE), m_nTextGroup(REAL_TIME_INFO_PAGE), m_nDataGroup(0)
{
}

// The window goes while the label members still exist, since they are destroyed after this body.
CRealTimeInfoDlg::~CRealTimeInfoDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CRealTimeInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(REAL_TIME_INFO_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

// The value labels must exist before DrawValue fills them, so that loop comes last.
void CRealTimeInfoDlg::Relayout()
{
    constexpr LabelLook kTitleLook24{.back = 0x0B02ED, .borderColor = 0x0B02ED, .erase = 0, .fontChinese = FONT_HEI_36,
                                     .fontOther = FONT_HEI_24, .raise = true};
    constexpr LabelLook kCaptionLook{.text = CAPTION_GREEN, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                     .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
    constexpr LabelLook kValueLook{.back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                   .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
    const PageLabel title[] = {
        {&m_title, {IDC_REAL_TIME_TITLE, Pixels(200, 2, 560, 46), kTitleLook24, FixedText(L"实时工况信息", L"Real Time Information")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);
    LabelSpec captions[REAL_TIME_ROWS];
    LabelSpec values[REAL_TIME_ROWS];
    for (int k = 0; k < REAL_TIME_ROWS; ++k) {
        const int top = kRowTop[k];
        captions[k] = {IDC_REAL_TIME_FIRST_CAPTION + k, Pixels(24, top, 24 + 150, top + 30), kCaptionLook,
                       FixedText(kCaptionsChinese[k], kCaptionsOther[k])};
        // Made without text, because the values come from DrawValue, the same path the timer uses.
        values[k] = {IDC_REAL_TIME_FIRST_VALUE + k, Pixels(210, top, 210 + 150, top + 30), kValueLook, NoText()};
    }
    LayoutLabelArray(this, m_nTextGroup, m_captions, captions);
    LayoutLabelArray(this, m_nTextGroup, m_values, values);
    CreateSoftKeys(this, m_keys, IDC_REAL_TIME_FIRST_KEY, kRealTimeKeys, m_nTextGroup);
    for (int k = 0; k < REAL_TIME_ROWS; ++k)
        DrawValue(k, LABEL_WHITE, LABEL_BLACK);
}

void CRealTimeInfoDlg::RebuildControls() { Relayout(); }

// The bound is the six rows in use, not the eleven elements of the array, so the spare labels are
// never drawn.
void CRealTimeInfoDlg::DrawValue(int row, COLORREF textColor, COLORREF backColor)
{
    if (row < 0 || row >= REAL_TIME_ROWS)
        return;
    SetRowLabel(m_values[row], RealTimeValueText(row), textColor, backColor);
}

void CRealTimeInfoDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == RECORD_PAGE_TIMER_SLOW)
        for (int k = 0; k < REAL_TIME_ROWS; ++k)
            DrawValue(k, LABEL_WHITE, LABEL_BLACK);
    CDialog::OnTimer(nIDEvent);
}

// Only F1 and F2 act here; any other key code is accepted and ignored.
LRESULT CRealTimeInfoDlg::OnKey(WPARAM keyState, LPARAM)
{
    // The key faces are not coloured on this page.
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    default:
        break;
    }
    return 0;
}
