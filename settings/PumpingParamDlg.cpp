/*
 * Lays out twenty parameter values and a Default cell from constant tables and lets one of two
 * item sets be edited. The row table goes to CParamPageDlg through kSpec, and the overrides
 * NextRow and RowDrawable tell the base class the cursor's path and which rows may be drawn.
 * Relayout creates the labels and then calls SelectItemSet, which reads the deciding nibble from
 * ParamBlock, sets ItemSetSecond and greys the other set. ItemSetSecond must be current before a
 * row is tested, since RowInActiveSet depends on it.
 */
#include "settings/PumpingParamDlg.h"

#include "machine/CanGlobals.h"

namespace {

constexpr int kFirstId = 21000;
constexpr int kFirstSetLastRow = 13;

// Row r: the u16 at bytes 36 + 2r; rows 16 to 19 edit only their last four digits and show "ms".
constexpr ParamRow Row(int r)
{
    // Each row takes two bytes, so row 0 starts at byte 36 and row 19 at byte 74, ending at 75,
    // the waitLast of kSpec.
    ParamRow row = NumberRow(PARAM_KIND_U16, 36 + 2 * r, 5, 7, 0, 65000);
    if (r >= 16) {
        row.cursorDigits = 4;
        row.suffix = L"ms";
    }
    return row;
}
// The position in this table is the row number used by ValueRect, RowInActiveSet and NextRow, so
// the Default row must stay last, at index 20.
constexpr ParamRow kRows[PAGE10_ROWS] = {
    Row(0),  Row(1),  Row(2),  Row(3),  Row(4),  Row(5),  Row(6),  Row(7),  Row(8),  Row(9),  Row(10),
    Row(11), Row(12), Row(13), Row(14), Row(15), Row(16), Row(17), Row(18), Row(19), DefaultRow(),
};

const ParamPageSpec kSpec{
    .page = PARAM_PAGE_10,
    .dataGroup = 3,
    .modifyFlagByte = 0,
    .frameCounter = &Group3FrameCount,
    .threshold = 4,
    .rows = kRows,
    .menuPage = 9,
    .partnerPage = 38,
    .partnerEditEnabled = 0,  // page 38 edits another group: it waits
    .waitFirst = 4,
    .waitLast = 75,
    .liveFirst = 8,
    .liveLast = 14,
    .firstId = kFirstId,
};

constexpr LabelLook kSmallCaptionLook = [] {
    LabelLook look = kParamCaptionLook;
    look.fontOther = FONT_SONG_26;
    return look;
}();

struct RectPair {
    LabelRect chinese;
    LabelRect other;
};
constexpr RectPair Same(LabelRect rect) { return {rect, rect}; }

constexpr RectPair kCaptionRects[PAGE10_CAPTIONS] = {
    {HalfSize(16, 36, 70, 24), HalfSize(16, 36, 186, 24)},
    {HalfSize(82, 68, 56, 24), HalfSize(40, 68, 80, 24)},
    {HalfSize(144, 68, 56, 24), HalfSize(124, 68, 80, 24)},
    Same(HalfSize(16, 98, 60, 24)),
    Same(HalfSize(16, 128, 60, 24)),
    Same(HalfSize(16, 158, 60, 24)),
    Same(HalfSize(16, 188, 60, 24)),
    Same(HalfSize(16, 218, 60, 24)),
    Same(HalfSize(16, 248, 60, 24)),
    Same(HalfSize(16, 278, 60, 24)),
    Same(HalfSize(6, 48, 204, 264)),
    {HalfSize(226, 36, 70, 24), HalfSize(220, 36, 152, 24)},
    {HalfSize(226, 68, 60, 40), HalfSize(226, 68, 150, 36)},
    {HalfSize(226, 108, 60, 40), HalfSize(226, 128, 150, 36)},
    Same(HalfSize(226, 188, 60, 24)),
    Same(HalfSize(226, 218, 60, 24)),
    Same(HalfSize(226, 248, 60, 24)),
    Same(HalfSize(226, 278, 60, 24)),
    Same(HalfSize(216, 48, 162, 264)),
};
constexpr int kFrames[] = {10, 18};

RectPair ValueRect(int r)
{
    // Rows 0 to 6 fill the first column and 7 to 13 the second, 30 units apart: row 9 gives 98 +
    // 30 * 2 = 158, level with row 2.
    if (r < 7)
        return Same(HalfSize(82, 98 + 30 * r, 56, 24));
    if (r < 14)
        return Same(HalfSize(144, 98 + 30 * (r - 7), 56, 24));
    if (r == 14)
        return {HalfSize(292, 76, 56, 24), HalfSize(292, 104, 56, 24)};
    if (r == 15)
        return {HalfSize(292, 120, 56, 24), HalfSize(292, 164, 56, 24)};
    if (r < 20)
        return Same(HalfSize(292, 188 + 30 * (r - 16), 76, 24));
    return Same(HalfSize(170, 314, 96, 26));  // the Default cell, moved by SelectItemSet
}

bool IsSecondSetCaption(int k) { return k >= 11; }

}  // namespace

CPumpingParamDlg::CPumpingParamDlg() : CParamPageDlg(kSpec), ItemSetSecond(0) {}

void CPumpingParamDlg::Relayout()
{
    const bool chinese = IsChineseLanguage();
    LabelSpec captions[PAGE10_CAPTIONS];
    for (int k = 0; k < PAGE10_CAPTIONS; ++k) {
        const LabelRect rect = chinese ? kCaptionRects[k].chinese : kCaptionRects[k].other;
        const bool frame = k == kFrames[0] || k == kFrames[1];
        const LabelLook& look = frame ? kParamFrameLook : (k >= 11 && k <= 17 ? kSmallCaptionLook : kParamCaptionLook);
        captions[k] = {kFirstId + 10 + k, rect, look, LineText(k, 0)};
    }
    LabelSpec values[PAGE10_ROWS];
    for (int r = 0; r < PAGE10_ROWS; ++r) {
        const RectPair rects = ValueRect(r);
        values[r] = {kFirstId + 50 + r, chinese ? rects.chinese : rects.other,
                     r == PAGE10_DEFAULT_ROW ? kParamDefaultLook : kParamValueLook, NoText()};
    }
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_24;
    const LabelSpec title{kFirstId, Pixels(220, 2, 560, 46), titleLook, TitleText(0, L"泵送参数")};
    static const SoftKeyFace keys[SOFT_KEYS] = {
        kHomeKey,
        {FixedText(L"上页", L"Pre-\nPage")},
        {FixedText(L"下页", L"Next\nPage")},
        {NoText(), LABEL_SHAPE_ARROW_RIGHT},
        kUpKey,
        kOkKey,
    };
    LayoutParamPage(title, captions, values, keys, kFrames);
    // Must come last: the layout gives the value cells no text and no grey set, and this call
    // fills them, greys the inactive set and places the Default cell.
    SelectItemSet();
}

bool CPumpingParamDlg::RowInActiveSet(int row) const
{
    // Default belongs to both sets, so 20 is accepted either way, while -1 and 21 are refused.
    if (row < 0 || row >= PAGE10_DEFAULT_ROW)
        return row == PAGE10_DEFAULT_ROW;
    return ItemSetSecond ? row >= PAGE10_SECOND_SET_FIRST_ROW : row <= kFirstSetLastRow;
}

bool CPumpingParamDlg::RowDrawable(int row) const { return RowInActiveSet(row); }

void CPumpingParamDlg::SelectItemSet()
{
    const BYTE item10 = theMachineState.ParamBlock[1][11] & 0x0F;
    // Nibble values 0 and 2 choose the second set and all others the first: a byte of 0x32 gives
    // 2, so rows 14 to 19 become active.
    ItemSetSecond = (item10 == 0 || item10 == 2) ? 1 : 0;
    for (int k = 0; k < PAGE10_CAPTIONS; ++k) {
        const bool active = IsSecondSetCaption(k) == (ItemSetSecond != 0);
        m_captions[k].m_crText = active ? PARAM_GREEN : LABEL_GREY;
        Repaint(m_captions[k]);
    }
    for (int r = 0; r < PAGE10_DEFAULT_ROW; ++r) {
        CColorLabel& cell = m_values[r];
        if (RowInActiveSet(r)) {
            cell.m_crText = LABEL_WHITE;
            DrawItem(r, LABEL_WHITE, LABEL_BLACK, 0);
        } else {
            cell.m_crText = LABEL_GREY;
            // Only the label text becomes zero; the stored parameter is not touched.
            cell.m_strText = r >= 16 ? L"0ms" : L"0";
            Repaint(cell);
        }
    }
    // The old row may now lie in the grey set, so the cursor restarts on the first row of the
    // active one.
    CursorRow = ItemSetSecond ? PAGE10_SECOND_SET_FIRST_ROW : 0;
    // The Default cell stands under the active part.
    CColorLabel& defaultCell = m_values[PAGE10_DEFAULT_ROW];
    if (defaultCell.GetSafeHwnd()) {
        const int left = ItemSetSecond ? 424 : 172;
        defaultCell.MoveWindow(left, 438, 144, 36, TRUE);
    }
}

int CPumpingParamDlg::NextRow(int row) const
{
    if (row >= PAGE10_DEFAULT_ROW || row < 0)
        return ItemSetSecond ? PAGE10_SECOND_SET_FIRST_ROW : 0;
    if (!ItemSetSecond && row >= kFirstSetLastRow)
        return PAGE10_DEFAULT_ROW;
    // The second set needs no case of its own, since 19 + 1 is the Default row. The cursor thus
    // runs 0 to 13, 20, 0 or 14 to 19, 20, 14.
    return row + 1;
}
