/*
 * Lays out and limits the 28 slope values of group 7 over two pages that differ in row table, spec
 * and geometry. A value's column and its maximum both follow from its row number, even on the left
 * and odd on the right. Both specs wait for the same bytes, 32 to 87, and use the same frame
 * counter, which the second page preserves when it is entered. Relayout assigns the caption
 * numbers on which the waiting line and the hidden unit note rely.
 */
#include "settings/BoomSlopeDlg.h"

#include "machine/CanGlobals.h"

namespace {

// Lines stand in pairs, 14 units apart within a pair and 34 from pair to pair; page 17 uses the
// first six.
constexpr int kLineY[8] = {20, 34, 54, 68, 88, 102, 122, 136};

// The parity of row picks the limit, so row must be the index within the page: row 4 allows up to
// 3000, row 5 up to 5000.
constexpr ParamRow SlopeRow(int offset, int row)
{
    return NumberRow(PARAM_KIND_U16, offset, 5, 7, 0, row % 2 == 0 ? BOOM_SLOPE_EVEN_MAX : BOOM_SLOPE_ODD_MAX);
}
// Two bytes a row: S1(15) starts at 62, and S2 carries on at 64 and ends with S2(11) at 86 and 87.
constexpr ParamRow S1(int r) { return SlopeRow(32 + 2 * r, r); }
constexpr ParamRow S2(int r) { return SlopeRow(64 + 2 * r, r); }

constexpr ParamRow kFirstRows[BOOM_SLOPE_1_ROWS] = {
    S1(0), S1(1), S1(2),  S1(3),  S1(4),  S1(5),  S1(6),  S1(7), S1(8),
    S1(9), S1(10), S1(11), S1(12), S1(13), S1(14), S1(15), DefaultRow(),
};
constexpr ParamRow kSecondRows[BOOM_SLOPE_2_ROWS] = {
    S2(0), S2(1), S2(2), S2(3), S2(4), S2(5), S2(6), S2(7), S2(8), S2(9), S2(10), S2(11), DefaultRow(),
};

constexpr int kWaitingCaption1 = 25;
constexpr int kWaitingCaption2 = 19;
constexpr int kUnitCaption1 = 20;  // hidden while page 16 waits outside Chinese

// The waited range covers the values of both pages, not just the sixteen shown here.
const ParamPageSpec kFirstSpec{
    .page = BOOM_SLOPE_1_PAGE,
    .dataGroup = 7,
    .modifyFlagByte = 4,
    .frameCounter = &Group7FrameCount,
    .threshold = 5,
    .rows = kFirstRows,
    .partnerPage = BOOM_SLOPE_2_PAGE,
    .partnerEditEnabled = 1,
    .waitFirst = 32,
    .waitLast = 87,
    .waitingCaption = kWaitingCaption1,
    .numberF4Shape = LABEL_SHAPE_LEFT_RIGHT,
    .numberF5Shape = LABEL_SHAPE_UP_DOWN,
    .firstId = 5210,  // keys at 5300
};
// Shares group, modify flag and counter with kFirstSpec, since both pages edit one block; a change
// to these belongs in both specs.
const ParamPageSpec kSecondSpec{
    .page = BOOM_SLOPE_2_PAGE,
    .dataGroup = 7,
    .modifyFlagByte = 4,
    .frameCounter = &Group7FrameCount,
    .threshold = 8,
    .rows = kSecondRows,
    .partnerPage = BOOM_SLOPE_1_PAGE,
    .partnerEditEnabled = 1,
    .waitFirst = 32,
    .waitLast = 87,
    .waitingCaption = kWaitingCaption2,
    .numberF4Shape = LABEL_SHAPE_LEFT_RIGHT,
    .numberF5Shape = LABEL_SHAPE_UP_DOWN,
    .firstId = 5410,  // keys at 5500
};

constexpr LabelLook kMarkLook = [] {
    LabelLook look = kParamFrameLook;
    look.align = LABEL_ALIGN_CENTER;
    return look;
}();

}  // namespace

// first must match the spec: the caption count and geometry follow from it, the rows and the
// waiting caption from the spec.
CBoomSlopeDlg::CBoomSlopeDlg(const ParamPageSpec& spec, bool first) : CParamPageDlg(spec), m_first(first) {}

CBoomSlope1Dlg::CBoomSlope1Dlg() : CBoomSlopeDlg(kFirstSpec, true) {}

CBoomSlope2Dlg::CBoomSlope2Dlg() : CBoomSlopeDlg(kSecondSpec, false) {}

void CBoomSlope2Dlg::OnEnterPage()
{
    // Taken before the inherited entry runs and put back after it, so whatever that does to the
    // counter is undone: 40 frames before entry are 40 after it.
    const DWORD counted = Group7FrameCount;
    CBoomSlopeDlg::OnEnterPage();
    Group7FrameCount = counted;
}

void CBoomSlopeDlg::OnWaitingStateShown()
{
    // Outside Chinese the waiting line lies over the unit note.
    if (m_first)
        ShowLabel(m_captions[kUnitCaption1], IsChineseLanguage() || EditEnabled);
}

// Captions are numbered two to a line, then the marks, one single caption, the rules and the
// waiting line: 0-15, 16-19, 20, 21-24 and 25 on page 16, and 0-11, 12-14, 15, 16-18 and 19 on
// page 17, followed there by 20-24.
void CBoomSlopeDlg::Relayout()
{
    const bool chinese = IsChineseLanguage();
    const int lines = m_first ? 8 : 6;
    const int captionCount = m_first ? BOOM_SLOPE_1_CAPTIONS : BOOM_SLOPE_2_CAPTIONS;
    const int rowCount = RowCount();
    // The title has this id, the captions start 10 above it and the values 110 above it, so page
    // 16 has captions from 5210 and values from 5310.
    const int pageBase = m_first ? 5200 : 5400;

    // Sized for page 16, which has more captions and more rows than page 17.
    LabelRect captionRects[BOOM_SLOPE_1_CAPTIONS];
    LabelRect valueRects[BOOM_SLOPE_1_ROWS];
    for (int i = 0; i < lines; ++i) {
        const int y = kLineY[i];
        if (m_first) {
            const bool wide = i < 2;  // the first two lines keep a wider caption outside Chinese
            captionRects[2 * i] = chinese ? Design(10, y, 52, 11) : Design(2, y, wide ? 65 : 39, 11);
            captionRects[2 * i + 1] = chinese ? Design(97, y, 20, 11) : Design(wide ? 107 : 97, y, 28, 11);
            // The value starts 9 units after its caption outside Chinese: 2 + 65 + 9 = 76 on a
            // wide line, 2 + 39 + 9 = 50 on the others.
            valueRects[2 * i] = chinese ? Design(66, y, 28, 12) : Design(wide ? 76 : 50, y, 28, 12);
            valueRects[2 * i + 1] = chinese ? Design(121, y, 28, 12) : Design(wide ? 136 : 126, y, 28, 12);
        } else {
            // On page 17 the language moves just the left column.
            captionRects[2 * i] = chinese ? Design(10, y, 52, 11) : Design(2, y, 52, 11);
            captionRects[2 * i + 1] = Design(97, y, 20, 11);
            valueRects[2 * i] = chinese ? Design(66, y, 28, 12) : Design(53, y, 28, 12);
            valueRects[2 * i + 1] = Design(130, y, 28, 12);
        }
    }
    const int marks = lines / 2;
    const int firstMark = 2 * lines;
    const int firstRule = firstMark + marks + 1;
    for (int j = 0; j < marks; ++j) {
        captionRects[firstMark + j] = Design(171, 24 + 34 * j, 12, 14);
        captionRects[firstRule + j] = Design(5, 49 + 34 * j, 183, 1);
    }
    if (m_first) {
        captionRects[kUnitCaption1] = chinese ? Design(10, 156, 23, 11) : Design(10, 156, 50, 11);
        captionRects[kWaitingCaption1] = chinese ? Design(40, 157, 100, 11) : Design(20, 157, 115, 11);
        valueRects[rowCount - 1] = Design(140, 155, 43, 13);
    } else {
        captionRects[15] = Design(10, 124, 50, 11);
        captionRects[kWaitingCaption2] = chinese ? Design(40, 155, 100, 11) : Design(20, 155, 115, 11);
        // All captions up to captionCount are passed on, so these need a rectangle as well.
        for (int k = 20; k < BOOM_SLOPE_2_CAPTIONS; ++k)
            captionRects[k] = Design(3, 200, 153, 11);  // below the screen
        valueRects[rowCount - 1] = Design(140, 121, 43, 13);
    }

    LabelSpec captions[BOOM_SLOPE_1_CAPTIONS];
    // Page 16 fills all eight places with four marks and four rules, page 17 six.
    int frames[8];
    int frameCount = 0;
    for (int k = 0; k < captionCount; ++k) {
        const bool mark = (k >= firstMark && k < firstMark + marks) || (k >= firstRule && k < firstRule + marks);
        if (mark)
            frames[frameCount++] = k;
        // The waiting line starts empty; the other captions take the page text of their own index,
        // so renumbering captions also changes their texts.
        const LabelText text = k == Spec().waitingCaption ? NoText() : LineText(k, 0);
        captions[k] = {pageBase + 10 + k, captionRects[k], mark ? kMarkLook : kParamCaptionLook, text};
    }
    LabelSpec values[BOOM_SLOPE_1_ROWS];
    for (int r = 0; r < rowCount; ++r)
        values[r] = {pageBase + 110 + r, valueRects[r], r == rowCount - 1 ? kParamDefaultLook : kParamValueLook,
                     NoText()};

    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_34;
    const LabelSpec title{pageBase, Pixels(192, 2, 576, 46), titleLook, TitleText(0, L"臂架驱动电流斜率设置")};
    // Built anew on each call because the F3 face depends on which of the two pages this is.
    const SoftKeyFace keys[SOFT_KEYS] = {
        kHomeKey,
        {FixedText(L"菜单", L"Menu")},
        m_first ? SoftKeyFace{FixedText(L"下页", L"Next\nPage")} : SoftKeyFace{FixedText(L"上页", L"Pre-\nPage")},
        {NoText(), LABEL_SHAPE_LEFT_RIGHT},
        {NoText(), LABEL_SHAPE_UP_DOWN},
        kOkKey,
    };
    // Passes on the filled part of the arrays; on page 17 that is 25 captions and 13 values.
    LayoutParamPage(title, std::span<const LabelSpec>(captions, static_cast<size_t>(captionCount)),
                    std::span<const LabelSpec>(values, static_cast<size_t>(rowCount)), keys,
                    std::span<const int>(frames, static_cast<size_t>(frameCount)));
}
