/*
 * Describes one page of group-3 parameters as tables and adds the behaviour that depends on its
 * own values. The base class receives kSpec and the layout built in Relayout, and calls the
 * overrides for row order, texts and visibility. Two values steer the page: bit 2 of the status
 * byte decides whether row 1 is in use, and the mode byte decides the same for row 3. Both are
 * read afresh from the parameter block each time, so cursor and display follow the current data.
 */
#include "settings/GeneralParam1Dlg.h"

#include "machine/CanGlobals.h"

namespace {

constexpr int kFirstId = 20900;
constexpr int kModeByte = 15;
constexpr int kModeLimitShownMode = 1;  // row 3 belongs to mode 1
constexpr int kSpeedBitOption = 2;      // row 0: bytes 4-5 in use

// The position in this table is the row number that NextRow, RowText, OnRowDrawn and kValueRects
// use. Inserting or moving a row means changing all of them.
constexpr ParamRow kRows[PAGE9_ROWS] = {
    OptionRow(2),
    NumberRow(PARAM_KIND_U16, 4, 3, 7, 600, 750),
    ChoiceRow(kModeByte),
    NumberRow(PARAM_KIND_U16, 20, 4, 6, 1000, 1500),
    ReadoutRow(PARAM_KIND_U32, 24, 8),  // the controller's counter
    SetZeroRow(),                       // "Reset"
    NumberRow(PARAM_KIND_U8, 22, 2, 8, 10, 16),
    NumberRow(PARAM_KIND_U8, 23, 2, 8, 10, 16),
    NumberRow(PARAM_KIND_TENTHS, 28, 3, 8, 0, 300),
    OptionRow(3),
    NumberRow(PARAM_KIND_U16, 32, 5, 5, 25000, 65000),
    NumberRow(PARAM_KIND_U16, 34, 5, 5, 10000, 25000),
    DefaultRow(),
};

// The initializers must follow the order in which the members are declared, as C++ requires of
// designated initializers.
const ParamPageSpec kSpec{
    .page = PARAM_PAGE_9,
    .dataGroup = 3,
    .modifyFlagByte = 0,
    .frameCounter = &Group3FrameCount,
    .threshold = 8,
    .rows = kRows,
    .menuPage = 44,
    .partnerPage = 10,
    .partnerEditEnabled = 1,
    .waitFirst = 4,
    .waitLast = 79,
    .waitingCaption = 12,
    .firstId = kFirstId,
};

// The lambda runs at once and copies the shared look before changing one field, so the result can
// still be a compile-time constant.
constexpr LabelLook kCaptionLook = [] {
    LabelLook look = kParamCaptionLook;
    look.fontOther = FONT_SONG_26;
    return look;
}();
constexpr LabelLook kWaitingLook = [] {
    LabelLook look = kParamCaptionLook;
    look.text = LABEL_RED;
    return look;
}();

// Chinese / other languages.
struct RectPair {
    LabelRect chinese;
    LabelRect other;
};
// Indexed by caption number, which is not the row number throughout: the last entry is the waiting
// line, while row 12 is the Default row.
constexpr RectPair kCaptionRects[PAGE9_CAPTIONS] = {
    {HalfSize(6, 40, 110, 22), HalfSize(6, 40, 164, 22)},
    {HalfSize(240, 40, 62, 22), HalfSize(240, 40, 60, 22)},
    {HalfSize(6, 70, 110, 22), HalfSize(6, 70, 180, 22)},
    {HalfSize(224, 70, 80, 22), HalfSize(244, 70, 100, 22)},
    {HalfSize(6, 100, 202, 22), HalfSize(6, 100, 282, 22)},
    {HalfSize(6, 130, 146, 22), HalfSize(6, 130, 200, 22)},
    {HalfSize(192, 130, 42, 22), HalfSize(250, 130, 42, 22)},
    {HalfSize(278, 130, 26, 22), HalfSize(330, 130, 26, 22)},
    {HalfSize(6, 160, 126, 22), HalfSize(6, 160, 222, 22)},
    {HalfSize(6, 190, 146, 22), HalfSize(6, 190, 216, 22)},
    {HalfSize(6, 220, 126, 22), HalfSize(6, 220, 242, 22)},
    {HalfSize(6, 250, 126, 22), HalfSize(6, 250, 242, 22)},
    {HalfSize(250, 310, 130, 22), HalfSize(80, 310, 242, 22)},
};
constexpr RectPair kValueRects[PAGE9_ROWS] = {
    {HalfSize(144, 40, 20, 24), HalfSize(190, 40, 50, 24)},
    {HalfSize(304, 40, 66, 24), HalfSize(312, 40, 50, 24)},
    {HalfSize(148, 70, 80, 24), HalfSize(186, 70, 56, 24)},
    {HalfSize(304, 70, 66, 24), HalfSize(344, 70, 42, 24)},
    {HalfSize(214, 100, 78, 24), HalfSize(298, 100, 40, 24)},
    {HalfSize(296, 98, 88, 26), HalfSize(338, 100, 48, 26)},
    {HalfSize(164, 130, 22, 24), HalfSize(210, 130, 22, 24)},
    {HalfSize(242, 130, 28, 24), HalfSize(296, 130, 28, 24)},
    {HalfSize(170, 160, 66, 24), HalfSize(272, 160, 66, 24)},
    {HalfSize(170, 188, 102, 26), HalfSize(240, 188, 140, 26)},
    {HalfSize(170, 220, 66, 24), HalfSize(272, 220, 50, 24)},
    {HalfSize(170, 250, 60, 24), HalfSize(252, 250, 50, 24)},
    {HalfSize(296, 278, 88, 22), HalfSize(304, 280, 80, 22)},
};

// The value texts of an item of page 9 by variant; a variant past the table is no text, never
// another item's.
CString ItemText(int item, int variant)
{
    if (variant < 0 || variant >= VALUE_VARIANTS)
        return CString();
    return theMachineState.ItemValueText(PARAM_PAGE_9, item, variant);
}

}  // namespace

CGeneralParam1Dlg::CGeneralParam1Dlg() : CParamPageDlg(kSpec) {}

void CGeneralParam1Dlg::Relayout()
{
    // The language is read on each call because both the rectangles and their widths depend on it;
    // a language change therefore needs a new layout.
    const bool chinese = IsChineseLanguage();
    LabelSpec captions[PAGE9_CAPTIONS];
    for (int k = 0; k < PAGE9_CAPTIONS; ++k) {
        const LabelRect rect = chinese ? kCaptionRects[k].chinese : kCaptionRects[k].other;
        // The waiting line starts empty and has its own red look; the other captions take their
        // numbered page text.
        if (k == kSpec.waitingCaption)
            captions[k] = {kFirstId + 10 + k, rect, kWaitingLook, NoText()};
        else
            captions[k] = {kFirstId + 10 + k, rect, kCaptionLook, LineText(k, 0)};
    }
    LabelSpec values[PAGE9_ROWS];
    for (int r = 0; r < PAGE9_ROWS; ++r) {
        const LabelRect rect = chinese ? kValueRects[r].chinese : kValueRects[r].other;
        // Control ids stay apart by offset: the title has 20900, captions run from 20910 to 20922
        // and values from 20950 to 20962. More than 40 captions would run into the values.
        values[r] = {kFirstId + 50 + r, rect, r == PAGE9_DEFAULT_ROW ? kParamDefaultLook : kParamValueLook, NoText()};
    }
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_24;
    const LabelSpec title{kFirstId, Pixels(200, 2, 560, 46), titleLook, TitleText(0, L"常规参数设置1")};
    static const SoftKeyFace keys[SOFT_KEYS] = {
        kHomeKey,
        {FixedText(L"上页", L"Pre\nPage")},
        {FixedText(L"下页", L"Next\nPage")},
        {NoText(), LABEL_SHAPE_ARROW_RIGHT},
        kUpKey,
        kOkKey,
    };
    LayoutParamPage(title, captions, values, keys);
}

// Finds the next row the cursor may stand on, passing over rows that are hidden or read-only. With
// bit 2 clear and mode 4, the cursor goes from 0 to 2 and then to 5, skipping 1, 3 and 4.
int CGeneralParam1Dlg::NextRow(int row) const
{
    const BYTE status = theMachineState.ParamBlock[3][PARAM_STATUS_BYTE];
    const BYTE mode = theMachineState.ParamBlock[3][kModeByte];
    int next = row;
    // At most one full round, so the search ends whatever the data says; the remainder takes row
    // 12 back to row 0.
    for (int step = 0; step < PAGE9_ROWS; ++step) {
        next = (next + 1) % PAGE9_ROWS;
        if (next == 1 && !((status >> kSpeedBitOption) & 1))
            continue;
        if (next == 3 && mode != kModeLimitShownMode)
            continue;
        // The counter readout cannot be edited.
        if (next == 4)
            continue;
        return next;
    }
    return PAGE9_DEFAULT_ROW;
}

// Supplies the texts of the rows that show words; the number, counter and command rows are left to
// the base class. The shifts by 2 and 3 must match the bits given to OptionRow in kRows.
bool CGeneralParam1Dlg::RowText(int row, BYTE editing, CString& text) const
{
    const BYTE status = theMachineState.ParamBlock[3][PARAM_STATUS_BYTE];
    switch (row) {
    case 0: text = ItemText(0, (status >> 2) & 1); return true;
    // The raw mode byte serves as the variant, so it can be any value from 0 to 255; ItemText
    // turns one past the table into an empty text.
    case 2: text = ItemText(2, theMachineState.ParamBlock[3][kModeByte]); return true;
    case 9: text = ItemText(9, (status >> 3) & 1); return true;
    default: return CParamPageDlg::RowText(row, editing, text);
    }
}

// Rows 0 and 2 each control the visibility of the row after them, so drawing the controlling row
// also shows or hides its dependent caption and value.
void CGeneralParam1Dlg::OnRowDrawn(int row)
{
    if (row == 0) {
        const bool shown = (theMachineState.ParamBlock[3][PARAM_STATUS_BYTE] >> kSpeedBitOption) & 1;
        ShowLabel(m_captions[1], shown);
        ShowLabel(m_values[1], shown);
    } else if (row == 2) {
        const BYTE mode = theMachineState.ParamBlock[3][kModeByte];
        // Modes 2 to 5 hide row 3, while 0 and anything above 5 leave its visibility as it was.
        // NextRow is stricter and skips row 3 in every mode but 1.
        if (mode == kModeLimitShownMode) {
            ShowLabel(m_captions[3], true);
            ShowLabel(m_values[3], true);
        } else if (mode >= 2 && mode <= 5) {
            ShowLabel(m_captions[3], false);
            ShowLabel(m_values[3], false);
        }
    }
}

// 4 -> 1 -> 2 -> 4; the modes 3 and 5 (and anything else) stay as they are.
void CGeneralParam1Dlg::StepChoice(int row)
{
    if (row != 2)
        return;
    // A reference into the shared block, so the assignments below change the parameter itself. The
    // mode is loaded once, and the choice rests on that single reading.
    Relaxed<BYTE>& mode = theMachineState.ParamBlock[3][kModeByte];
    switch (mode.load()) {
    case 4: mode = 1; break;
    case 1: mode = 2; break;
    case 2: mode = 4; break;
    default: break;
    }
}

void CGeneralParam1Dlg::OnRestoreTimerRows() { DrawItem(9, LABEL_WHITE, LABEL_BLACK, 0); }
