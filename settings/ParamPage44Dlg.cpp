/*
 * Supplies the rows, layout and refresh rules of a group 3 parameter page to CParamPageDlg, whose
 * hooks it overrides. Option states and limits come from the received data and the shared
 * ParamBlock, while three readout rows show live values that cannot be reached with the cursor.
 * ReducedItemSet links several methods: while it is set, the second option row stays empty and
 * NextRow skips the second block of limits. It starts set and is cleared on entering the page or
 * in the first waiting ticks.
 */
#include "settings/ParamPage44Dlg.h"

#include "machine/CanGlobals.h"

namespace {

constexpr int kFirstId = 24400;

// Rows 1 and 2, 3 and 4, 6 and 7, 8 and 9 share a line: the lower limit, then the upper one.
constexpr ParamRow kRows[PAGE44_ROWS] = {
    OptionRow(4),
    NumberRow(PARAM_KIND_U16, 16, 5, 5, 5000, 25000),
    NumberRow(PARAM_KIND_U16, 18, 5, 5, 30000, 65000),
    NumberRow(PARAM_KIND_U16, 76, 5, 5, 5000, 25000),
    NumberRow(PARAM_KIND_U16, 78, 5, 5, 30000, 65000),
    OptionRow(5),
    NumberRow(PARAM_KIND_U16, 88, 5, 5, 5000, 25000),
    NumberRow(PARAM_KIND_U16, 90, 5, 5, 30000, 65000),
    NumberRow(PARAM_KIND_U16, 92, 5, 5, 5000, 25000),
    NumberRow(PARAM_KIND_U16, 94, 5, 5, 30000, 65000),
    ReadoutRow(),  // strokes per minute, byte 23 of the received group 0
    ReadoutRow(),  // byte 64 of group 2's block, MPa
    ReadoutRow(),  // byte 65 of group 2's block, MPa
    DefaultRow(),
};

// waitFirst and waitLast cover bytes 4 to 79 only. The limits at 88 to 95 lie beyond that range,
// which is why RefreshGroupValues handles them in a second call.
const ParamPageSpec kSpec{
    .page = PARAM_PAGE_44,
    .dataGroup = 3,
    .modifyFlagByte = 0,
    .frameCounter = &Group3FrameCount,
    .threshold = 8,
    .rows = kRows,
    .menuPage = 25,
    .partnerPage = 9,
    .partnerEditEnabled = 1,
    .waitFirst = 4,
    .waitLast = 79,
    .liveFirst = 8,  // the controller's clock bytes, shown on page 39
    .liveLast = 14,
    .waitingCaption = 15,
    .firstId = kFirstId,
};

// Differs from the shared caption look only in the font used outside Chinese.
constexpr LabelLook kCaptionLook = [] {
    LabelLook look = kParamCaptionLook;
    look.fontOther = FONT_SONG_26;
    return look;
}();
constexpr LabelLook kFrameLook = [] {
    LabelLook look = kParamFrameLook;
    look.fontOther = FONT_SONG_26;
    return look;
}();
constexpr LabelLook kWaitingLook = [] {
    LabelLook look = kParamCaptionLook;
    look.text = LABEL_RED;
    return look;
}();

}  // namespace

// The reduced set is assumed until ShowFullItemSet runs. OptionDisplayCount is set to zero only
// here, so its limit of three ticks spans all visits to the page.
CParamPage44Dlg::CParamPage44Dlg() : CParamPageDlg(kSpec), ReducedItemSet(1), StrokesShown(0), OptionDisplayCount(0) {}

void CParamPage44Dlg::Relayout()
{
    const int id = kFirstId + 10;
    auto caption = [&](int k, LabelRect rect, const LabelLook& look = kCaptionLook) {
        return LabelSpec{id + k, rect, look, LineText(k, 0)};
    };
    const LabelSpec captions[PAGE44_CAPTIONS] = {
        caption(0, HalfSize(6, 40, 80, 22)),
        caption(1, HalfSize(6, 70, 156, 22)),
        caption(2, HalfSize(6, 100, 160, 22)),
        caption(3, HalfSize(240, 100, 50, 22)),
        caption(4, HalfSize(6, 130, 160, 22)),
        caption(5, HalfSize(240, 130, 50, 22)),
        caption(6, HalfSize(6, 160, 80, 22)),
        caption(7, HalfSize(6, 190, 146, 22)),
        caption(8, HalfSize(6, 220, 160, 22)),
        caption(9, HalfSize(240, 220, 50, 22)),
        caption(10, HalfSize(6, 250, 160, 22)),
        caption(11, HalfSize(240, 250, 50, 22)),
        caption(12, HalfSize(6, 290, 190, 22)),
        caption(13, HalfSize(190, 490, 90, 22)),
        caption(14, HalfSize(6, 516, 100, 22)),
        {id + 15, HalfSize(16, 316, 300, 22), kWaitingLook, NoText()},
        caption(16, HalfSize(2, 52, 380, 108), kFrameLook),
        caption(17, HalfSize(2, 172, 380, 108), kFrameLook),
    };
    // Value ids run from 24450 to 24463, clear of the captions, which end at 24427. The offset
    // added to v is the row number used by kRows and RowText.
    const int v = kFirstId + 50;
    const LabelSpec values[PAGE44_ROWS] = {
        {v + 0, HalfSize(176, 70, 50, 24), kParamValueLook, NoText()},
        {v + 1, HalfSize(176, 100, 50, 24), kParamValueLook, NoText()},
        {v + 2, HalfSize(296, 100, 50, 24), kParamValueLook, NoText()},
        {v + 3, HalfSize(176, 130, 50, 24), kParamValueLook, NoText()},
        {v + 4, HalfSize(296, 130, 50, 24), kParamValueLook, NoText()},
        {v + 5, HalfSize(176, 190, 50, 24), kParamValueLook, NoText()},
        {v + 6, HalfSize(176, 220, 50, 24), kParamValueLook, NoText()},
        {v + 7, HalfSize(296, 220, 50, 24), kParamValueLook, NoText()},
        {v + 8, HalfSize(176, 250, 50, 24), kParamValueLook, NoText()},
        {v + 9, HalfSize(296, 250, 50, 24), kParamValueLook, NoText()},
        {v + 10, HalfSize(200, 290, 84, 24), kParamValueLook, NoText()},
        {v + 11, HalfSize(288, 490, 80, 24), kParamValueLook, NoText()},
        {v + 12, HalfSize(114, 516, 80, 24), kParamValueLook, NoText()},
        {v + 13, HalfSize(296, 318, 88, 22), kParamDefaultLook, NoText()},
    };
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_32;
    const LabelSpec title{kFirstId, Pixels(200, 2, 566, 46), titleLook, TitleText(0)};
    static const SoftKeyFace keys[SOFT_KEYS] = {
        kHomeKey,
        kMenuKey,
        {FixedText(L"下页", L"Next\nPage")},
        {NoText(), LABEL_SHAPE_ARROW_RIGHT},
        kUpKey,
        kOkKey,
    };
    // Captions 16 and 17 are the boxes round the two blocks, from y 52 to 160 and from 172 to 280.
    // They surround other labels and are crossed by the headings 0 and 6, so they are named to the
    // layout separately.
    static const int frames[] = {16, 17};
    LayoutParamPage(title, captions, values, keys, frames);
}

void CParamPage44Dlg::ShowFullItemSet() { ReducedItemSet = 0; }

// Shows the options as the controller reports them, writing the labels directly instead of going
// through RowText. Bit 4 belongs to row 0 and bit 5 to row 5: a status of 0x10 gives YES in row 0
// and NO in row 5.
void CParamPage44Dlg::ShowOptionStates()
{
    const BYTE reported = theMachineState.RxData[3][PARAM_STATUS_BYTE];
    auto show = [&](int row, int bit) {
        const bool yes = (reported >> bit) & 1;
        m_values[row].m_strText = IsChineseLanguage() ? (yes ? L"是" : L"否") : (yes ? L"YES" : L"NO");
        Repaint(m_values[row]);
    };
    show(0, 4);
    if (!ReducedItemSet)
        show(5, 5);
}

void CParamPage44Dlg::OnEnterPage()
{
    // During the first entry the base class still runs with the reduced set, so if it asks for the
    // text of row 5 it gets an empty one. The full set applies from the next statement on.
    CParamPageDlg::OnEnterPage();
    ShowFullItemSet();
}

// Redraws changed items in two byte ranges, 4 to 79 and 88 to 95; bytes 80 to 87 are not
// requested. The limits in rows 6 to 9 depend on the second call.
void CParamPage44Dlg::RefreshGroupValues()
{
    CMachineState& m = theMachineState;
    // DrawItem is inherited, so its member pointer belongs to the base class and the object is
    // passed as a CParamPageDlg pointer to match.
    m.RefreshChangedItems(&CParamPage44Dlg::DrawItem, static_cast<CParamPageDlg*>(this), 3, 4, 79, LABEL_WHITE,
                          LABEL_BLACK);
    m.RefreshChangedItemsUnclamped(&CParamPage44Dlg::DrawItem, static_cast<CParamPageDlg*>(this), 3, 88, 95,
                                   LABEL_WHITE, LABEL_BLACK);
}

void CParamPage44Dlg::RefreshWhileWaiting()
{
    // The first three waiting ticks of the run show the options as the controller has them.
    if (OptionDisplayCount < 3) {
        // Counted before drawing, so after three ticks only the group values are refreshed and the
        // option rows are no longer overwritten from the received status.
        ++OptionDisplayCount;
        ShowOptionStates();
        ShowFullItemSet();
    }
    RefreshGroupValues();
}

// One more refresh, so that editing starts from the latest values in the block and not from those
// of the last waiting tick.
void CParamPage44Dlg::BeforeTurningEditable() { RefreshGroupValues(); }

// Redraws the stroke row only when the received byte differs from the one shown, which avoids
// repainting on every tick. A first value of 0 equals the initial StrokesShown and causes no
// drawing.
void CParamPage44Dlg::OnMediumTimer()
{
    const BYTE strokes = theMachineState.RxData[0][23];
    if (strokes == StrokesShown)
        return;
    // Stored before DrawItem because RowText formats StrokesShown, not the received byte; the
    // other order would show the previous value.
    StrokesShown = strokes;
    DrawItem(PAGE44_STROKES_ROW, LABEL_WHITE, LABEL_BLACK, 0);
}

// Gives the cursor order. The full set goes 0 to 9, then 13, then 0, passing over the readouts 10
// to 12; the reduced set goes 0 to 4, then 13, then 0. A negative row also leads to 0.
int CParamPage44Dlg::NextRow(int row) const
{
    if (row == 9)
        return PAGE44_DEFAULT_ROW;
    if (row == 4 && ReducedItemSet)
        return PAGE44_DEFAULT_ROW;
    if (row >= PAGE44_DEFAULT_ROW || row < 0)
        return 0;
    return row + 1;
}

// Handles the rows the base class cannot format: the hidden option and the three readouts. The
// other rows, and row 5 in the full set, fall through to the base class.
bool CParamPage44Dlg::RowText(int row, BYTE editing, CString& text) const
{
    switch (row) {
    case 5:
        if (ReducedItemSet) {
            text.Empty();  // no option state while the reduced set is shown
            return true;
        }
        break;
    case 10:
        text.Format(IsChineseLanguage() ? L"%d次/分钟" : L"%d Time/MIN", static_cast<int>(StrokesShown));
        return true;
    case 11:
    case 12:
        // Row 11 reads byte 64 and row 12 byte 65, both from group 2 and not from this page's own
        // group 3. A byte of 25 is shown as 25MPa.
        text.Format(L"%dMPa", static_cast<int>(theMachineState.ParamBlock[2][row == 11 ? 64 : 65].load()));
        return true;
    default: break;
    }
    return CParamPageDlg::RowText(row, editing, text);
}

// Redraws the option rows after a restore request. Row 5 is left alone in the reduced set, where
// it has no text to show.
void CParamPage44Dlg::AfterRestoreRequest()
{
    DrawItem(0, LABEL_WHITE, LABEL_BLACK, 0);
    if (!ReducedItemSet)
        DrawItem(5, LABEL_WHITE, LABEL_BLACK, 0);
}
