/*
 * Serves four drive current pages with one class: RangeSpec selects the row table, partner page
 * and ids, and the flags first and copiesBlock select the layout and the copying. While a page
 * waits, the fast mode pages copy the whole received block into ParamBlock after the base's
 * refresh. Once it is editable, the refresh is confined to the live currents, so that the range
 * values being edited are not overwritten. Relayout turns the same row numbering into labels, with
 * readouts first, then range values, then Default.
 */
#include "settings/BoomRangeDlg.h"

#include "machine/CanGlobals.h"
#include "machine/ParamBlockStore.h"

namespace {

// Both ends are included, so the block holds 91 - 8 + 1 = 84 bytes.
constexpr int kFirstReceivedByte = 8;
constexpr int kLastReceivedByte = 91;
// These caption indexes follow from the numbering in Relayout and have to move with it.
constexpr int kUnitCaption = 28;      // first page: hidden while waiting outside Chinese
constexpr int kWaitingCaption1 = 33;  // first page
constexpr int kWaitingCaption2 = 25;  // second page
// The design lines of both pages (the second uses the first six).
constexpr int kLineY[BOOM_RANGE_1_LINES] = {20, 34, 54, 68, 88, 102, 122, 136};

// The limit 65000 fits the two-byte value, whose maximum is 65535.
constexpr ParamRow RangeRow(int offset) { return NumberRow(PARAM_KIND_U16, offset, 5, 7, 0, BOOM_RANGE_MAX); }
constexpr ParamRow LiveRow(int offset) { return ReadoutRow(PARAM_KIND_U16, offset, 5); }

// First page: the live currents at bytes 8 + 2r, the range values at 32 + 2(r - 8).
constexpr ParamRow kFirstRows[BOOM_RANGE_1_ROWS] = {
    LiveRow(8),      LiveRow(10),     LiveRow(12),     LiveRow(14),     LiveRow(16),     LiveRow(18),
    LiveRow(20),     LiveRow(22),     RangeRow(32),    RangeRow(34),    RangeRow(36),    RangeRow(38),
    RangeRow(40),    RangeRow(42),    RangeRow(44),    RangeRow(46),    RangeRow(48),    RangeRow(50),
    RangeRow(52),    RangeRow(54),    RangeRow(56),    RangeRow(58),    RangeRow(60),    RangeRow(62),
    DefaultRow(),
};
// Second page: the live currents at bytes 24 + 2r and 88, 90; the range values at 64 + 2(r - 6).
constexpr ParamRow kSecondRows[BOOM_RANGE_2_ROWS] = {
    LiveRow(24),  LiveRow(26),  LiveRow(28),  LiveRow(30),  LiveRow(88),  LiveRow(90),  RangeRow(64),
    RangeRow(66), RangeRow(68), RangeRow(70), RangeRow(72), RangeRow(74), RangeRow(76), RangeRow(78),
    RangeRow(80), RangeRow(82), RangeRow(84), RangeRow(86), DefaultRow(),
};

// counter must be the frame counter of the given group; the two pages of a mode share it, as they
// share the group and its modify flag.
ParamPageSpec RangeSpec(int page, int group, Relaxed<DWORD>* counter)
{
    const bool first = page == BOOM_RANGE_FAST_1_PAGE || page == BOOM_RANGE_SLOW_1_PAGE;
    ParamPageSpec spec;
    spec.page = page;
    spec.dataGroup = group;
    spec.modifyFlagByte = group == 5 ? 2 : 3;
    spec.frameCounter = counter;
    spec.threshold = first ? 2 : 8;
    // The two tables are arrays of different lengths, so both are turned into spans to give the
    // conditional one type. The spans point at static tables and stay valid after the return.
    spec.rows = first ? std::span<const ParamRow>(kFirstRows) : std::span<const ParamRow>(kSecondRows);
    // Pages 12 and 14 lead forward, 13 and 15 back: 12 gives 13, 15 gives 14.
    spec.partnerPage = first ? page + 1 : page - 1;
    spec.partnerEditEnabled = 1;
    spec.waitFirst = kFirstReceivedByte;
    spec.waitLast = kLastReceivedByte;
    // Rows 0 to 7 of the first page read two bytes each from 8 on, which ends at byte 23.
    spec.liveFirst = 8;  // the first page's live range; the second page has two (below)
    spec.liveLast = 23;
    spec.waitingCaption = first ? kWaitingCaption1 : kWaitingCaption2;
    spec.numberF4Shape = LABEL_SHAPE_LEFT_RIGHT;
    spec.numberF5Shape = LABEL_SHAPE_UP_DOWN;
    // A page has a hundred ids: page 12 starts at 4600 and page 15 at 4900.
    spec.firstId = 4600 + 100 * (page - BOOM_RANGE_FAST_1_PAGE);
    return spec;
}

constexpr LabelLook kMarkLook = [] {
    LabelLook look = kParamFrameLook;
    look.align = LABEL_ALIGN_CENTER;
    return look;
}();

struct RectPair {
    LabelRect chinese;
    LabelRect other;
};
constexpr RectPair Same(LabelRect rect) { return {rect, rect}; }

}  // namespace

// first has to agree with the page in spec, because Relayout takes the line and caption counts
// from it but the row count from RowCount().
CBoomRangeDlg::CBoomRangeDlg(const ParamPageSpec& spec, bool first, bool copiesBlock)
    : CParamPageDlg(spec), m_first(first), m_copiesBlock(copiesBlock)
{
}

CBoomRangeFast1Dlg::CBoomRangeFast1Dlg()
    : CBoomRangeDlg(RangeSpec(BOOM_RANGE_FAST_1_PAGE, 5, &Group5FrameCount), true, true)
{
}
CBoomRangeFast2Dlg::CBoomRangeFast2Dlg()
    : CBoomRangeDlg(RangeSpec(BOOM_RANGE_FAST_2_PAGE, 5, &Group5FrameCount), false, true)
{
}
// The slow mode pages pass false for copiesBlock, so their waiting refresh and their turn to
// editable add no copy of the block.
CBoomRangeSlow1Dlg::CBoomRangeSlow1Dlg()
    : CBoomRangeDlg(RangeSpec(BOOM_RANGE_SLOW_1_PAGE, 6, &Group6FrameCount), true, false)
{
}
CBoomRangeSlow2Dlg::CBoomRangeSlow2Dlg()
    : CBoomRangeDlg(RangeSpec(BOOM_RANGE_SLOW_2_PAGE, 6, &Group6FrameCount), false, false)
{
}

// Overwrites the range values at 32 to 87 along with the live currents, so a call during editing
// would discard entries not yet received back.
void CBoomRangeDlg::CopyReceivedBlock()
{
    CMachineState& m = theMachineState;
    // The bytes are gathered first and stored with one call; index 0 holds byte 8 and index 83
    // byte 91.
    BYTE bytes[kLastReceivedByte - kFirstReceivedByte + 1];
    for (int i = kFirstReceivedByte; i <= kLastReceivedByte; ++i)
        bytes[i - kFirstReceivedByte] = m.RxData[m_nDataGroup][i];
    StoreParamBytes(&m.ParamBlock[m_nDataGroup][kFirstReceivedByte], bytes, sizeof bytes);
}

void CBoomRangeDlg::RefreshWhileWaiting()
{
    // The base goes first so that it still meets the block as it was before this copy; afterwards
    // block and received data would already agree.
    CParamPageDlg::RefreshWhileWaiting();
    if (m_copiesBlock)
        CopyReceivedBlock();
}

void CBoomRangeDlg::BeforeTurningEditable()
{
    // Of the four pages this applies to page 13 alone: it takes the received block one last time
    // before its values can be edited.
    if (m_copiesBlock && !m_first)
        CopyReceivedBlock();
}

void CBoomRangeDlg::RefreshWhileEditable()
{
    // The first page's live bytes are one run, 8 to 23, which the spec already describes.
    if (m_first) {
        CParamPageDlg::RefreshWhileEditable();
        return;
    }
    CMachineState& m = theMachineState;
    // Page 15's range also reaches bytes 32-37 (page 14's first values), which it takes over
    // without drawing them.
    const int last = m_nDataGroup == 6 ? 37 : 31;
    // Two calls are needed because the second page's live currents lie on both sides of its range
    // values: rows 0 to 3 at 24 to 31, rows 4 and 5 at 88 to 91. A single run from 24 to 91 would
    // take in the edited bytes 64 to 87.
    m.RefreshChangedItems(&CParamPageDlg::DrawItem, static_cast<CParamPageDlg*>(this), m_nDataGroup, 24, last,
                          LABEL_WHITE, LABEL_BLACK);
    m.RefreshChangedItems(&CParamPageDlg::DrawItem, static_cast<CParamPageDlg*>(this), m_nDataGroup, 88, 91,
                          LABEL_WHITE, LABEL_BLACK);
}

void CBoomRangeDlg::OnWaitingStateShown()
{
    // Outside Chinese the unit note lies under the waiting line.
    if (m_first)
        ShowLabel(m_captions[kUnitCaption], IsChineseLanguage() || EditEnabled);
}

// Captions are numbered three to a line, then the marks, one single caption, the rules and the
// rest. With eight lines that is 0-23, 24-27, 28, 29-32 and 33; with six it is 0-17, 18-20, 21,
// 22-24 and 25-30. The indexes here, the waiting caption in the spec and the texts from LineText
// all depend on this order.
void CBoomRangeDlg::Relayout()
{
    const bool chinese = IsChineseLanguage();
    const bool slow = m_nDataGroup == 6;
    const int lines = m_first ? BOOM_RANGE_1_LINES : BOOM_RANGE_2_LINES;
    const int firstRangeRow = m_first ? 8 : 6;
    const int captionCount = m_first ? BOOM_RANGE_1_CAPTIONS : BOOM_RANGE_2_CAPTIONS;
    const int rowCount = RowCount();
    const int firstId = Spec().firstId;
    const int waitingCaption = Spec().waitingCaption;

    // Sized for the first page, the larger one; a second page fills 31 captions and 19 values.
    LabelRect captionRects[BOOM_RANGE_1_CAPTIONS];
    LabelRect valueRects[BOOM_RANGE_1_ROWS];
    for (int i = 0; i < lines; ++i) {
        const int y = kLineY[i];
        const RectPair c0{Design(3, y, 50, 11), Design(3, y, 40, 11)};
        const RectPair c1{Design(80, y, 20, 11), Design(72, y, 20, 11)};
        // Page 14 keeps its readouts at x 151 in every language: its caption before them ends there.
        const RectPair c2{Design(127, y, 23, 11), Design(121, y, slow && m_first ? 29 : 34, 11)};
        const RectPair v0{Design(54, y, 25, 12), Design(45, y, 25, 12)};
        const RectPair v1{Design(101, y, 25, 12), Design(94, y, 25, 12)};
        const RectPair live{Design(151, y, 25, 12), Design(slow && m_first ? 151 : 156, y, 25, 12)};
        captionRects[3 * i] = chinese ? c0.chinese : c0.other;
        captionRects[3 * i + 1] = chinese ? c1.chinese : c1.other;
        captionRects[3 * i + 2] = chinese ? c2.chinese : c2.other;
        valueRects[firstRangeRow + 2 * i] = chinese ? v0.chinese : v0.other;
        valueRects[firstRangeRow + 2 * i + 1] = chinese ? v1.chinese : v1.other;
        valueRects[i] = chinese ? live.chinese : live.other;
    }
    // One mark and one rule serve a pair of lines: lines at 20 and 34 share the mark at 24 and the
    // rule at 49, and the next pair lies 34 units lower.
    const int marks = lines / 2;
    const int firstMark = 3 * lines;
    const int firstRule = firstMark + marks + 1;  // one caption between the marks and the rules
    // Where the readouts stand at x 156 (the other languages, but page 14) they would reach 12
    // pixels into the marks beside them: the marks move right by those 12 pixels, to the keys.
    const bool wideReadouts = !chinese && !(slow && m_first);
    for (int j = 0; j < marks; ++j)
        captionRects[firstMark + j] = Design(wideReadouts ? 181 : 177, 24 + 34 * j, 12, 14);
    for (int j = 0; j < marks; ++j)
        captionRects[firstRule + j] = Design(5, 49 + 34 * j, 183, 1);
    // On the second pages caption 26 starts on the last rule's line and would hide its left part:
    // that rule lies one unit (2 pixels) higher.
    if (!m_first)
        captionRects[firstRule + marks - 1] = Design(5, 49 + 34 * (marks - 1) - 1, 183, 1);
    RectPair defaultCell;
    if (m_first) {
        captionRects[kUnitCaption] = chinese ? Design(3, 156, 23, 11) : Design(3, 156, 143, 11);
        captionRects[kWaitingCaption1] = chinese ? Design(40, 155, 100, 11) : Design(30, 156, 115, 11);
        defaultCell = {Design(146, 155, 43, 13), Design(150, 155, 38, 13)};
    } else {
        captionRects[21] = chinese ? Design(3, 123, 70, 11) : Design(3, 120, 70, 11);
        captionRects[kWaitingCaption2] = Design(40, 155, 100, 12);
        captionRects[26] = Design(3, 117, 153, 11);
        // These captions are still laid out with the others, so they need a rectangle too, here of
        // a single unit.
        for (int j = 0; j < 4; ++j)
            captionRects[27 + j] = Design(3, 131 + 14 * j, 1, 1);
        defaultCell = {Design(146, 136, 43, 13), Design(150, 136, 38, 13)};
    }
    // Default is the last row in both tables.
    valueRects[rowCount - 1] = chinese ? defaultCell.chinese : defaultCell.other;

    LabelSpec captions[BOOM_RANGE_1_CAPTIONS];
    // Four marks and four rules fill this exactly on a first page; a second page uses six. More
    // lines would need a larger array.
    int frames[8];
    int frameCount = 0;
    // Caption ids end at firstId + 43 and value ids run from firstId + 50 to firstId + 74 at most,
    // so the pages' ranges do not meet.
    for (int k = 0; k < captionCount; ++k) {
        const bool mark = (k >= firstMark && k < firstMark + marks) || (k >= firstRule && k < firstRule + marks);
        if (mark)
            frames[frameCount++] = k;
        if (k == waitingCaption)
            captions[k] = {firstId + 10 + k, captionRects[k], kParamCaptionLook, NoText()};
        else
            captions[k] = {firstId + 10 + k, captionRects[k], mark ? kMarkLook : kParamCaptionLook, LineText(k, 0)};
    }
    LabelSpec values[BOOM_RANGE_1_ROWS];
    for (int r = 0; r < rowCount; ++r)
        values[r] = {firstId + 50 + r, valueRects[r], r == rowCount - 1 ? kParamDefaultLook : kParamValueLook, NoText()};

    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_SONG_26;
    const wchar_t* chineseTitle = slow ? L"臂架驱动电流范围设置(慢)" : L"臂架驱动电流范围设置(快)";
    // Page 14 has its own fixed title for the other languages; the remaining pages go through
    // TitleText.
    const LabelText titleText = slow && m_first ? FixedText(chineseTitle, L"Set Current of CAN Radio Control - Slow")
                                                : TitleText(0, chineseTitle);
    const LabelSpec title{firstId, Pixels(192, 2, 576, 46), titleLook, titleText};

    const SoftKeyFace partnerKey = m_first ? SoftKeyFace{FixedText(L"下页", L"Next\nPage")}
                                           : SoftKeyFace{FixedText(L"上页", L"Pre-\nPage")};
    SoftKeyFace keys[SOFT_KEYS] = {
        kHomeKey,
        {FixedText(L"菜单", L"Menu")},
        partnerKey,
        {NoText(), LABEL_SHAPE_LEFT_RIGHT},
        {NoText(), LABEL_SHAPE_UP_DOWN},
        kOkKey,
    };
    // The arrow keys at 3 and 4 are left out because they carry shapes, not text.
    if (Spec().page == BOOM_RANGE_FAST_2_PAGE) {
        // Page 13 names its keys from its own table entries, in Chinese too.
        for (int k : {0, 1, 2, 5})
            keys[k].text = KeyText(k, 0);
    }
    // The spans are cut to the counts in use, which keeps the unfilled ends of the arrays out of a
    // second page's layout.
    LayoutParamPage(title, std::span<const LabelSpec>(captions, static_cast<size_t>(captionCount)),
                    std::span<const LabelSpec>(values, static_cast<size_t>(rowCount)), keys,
                    std::span<const int>(frames, static_cast<size_t>(frameCount)));
}
