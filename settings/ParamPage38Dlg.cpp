/*
 * Supplies one parameter page's rows, layout and texts to CParamPageDlg, which is built from
 * kSpec. The overrides add what the base cannot know: the yes/no wording and toggling of the pedal
 * row and the text of the waiting line. The values live in the shared ParamBlock of group 10, and
 * the labels only show them.
 */
#include "settings/ParamPage38Dlg.h"

#include "machine/CanGlobals.h"

namespace {

// Control ids are offsets from here: the title has 23800, the captions 23810 to 23816 and the
// values 23850 to 23856.
constexpr int kFirstId = 23800;
constexpr int kPedalByte = 10;
constexpr int kWaitingCaption = 6;

// The order fixes the row numbers: PAGE38_PEDAL_ROW (2) and PAGE38_DEFAULT_ROW (6) must go on
// matching the choice and default entries. The 16-bit values at 11 and 13 take two bytes each, so
// the next entry starts at 15.
constexpr ParamRow kRows[PAGE38_ROWS] = {
    NumberRow(PARAM_KIND_U8, 8, 2, 8, 70, 90),
    NumberRow(PARAM_KIND_U8, 9, 2, 8, 30, 50),
    ChoiceRow(kPedalByte),
    NumberRow(PARAM_KIND_U16, 11, 5, 5, 1000, 5000),
    NumberRow(PARAM_KIND_U16, 13, 5, 5, 20000, 60000),
    NumberRow(PARAM_KIND_U8, 15, 2, 8, 25, 99),  // two digits reach at most 99
    DefaultRow(),
};

const ParamPageSpec kSpec{
    .page = PARAM_PAGE_38,
    .dataGroup = 10,
    .modifyFlagByte = 5,
    .frameCounter = &Group10FrameCount,
    .threshold = 2,
    .rows = kRows,
    .waitFirst = 6,
    .waitLast = 20,
    .waitingCaption = kWaitingCaption,
    .firstId = kFirstId,
};

const wchar_t* const kCaptionsChinese[6] = {
    L"1、停止泵送温度：", L"2、风机工作温度：", L"3、启动驾驶室踏板油门：",
    L"4、水泵得电时间：", L"5、蓄能器得电时间：", L"6、防堵管压力(MPa)：",
};

// Copies the shared caption look and changes only the text colour, so the waiting line follows
// later changes to that look.
constexpr LabelLook kWaitingLook = [] {
    LabelLook look = kParamCaptionLook;
    look.text = LABEL_RED;
    return look;
}();

}  // namespace

CParamPage38Dlg::CParamPage38Dlg() : CParamPageDlg(kSpec) {}

void CParamPage38Dlg::Relayout()
{
    const bool chinese = IsChineseLanguage();
    LabelSpec captions[PAGE38_CAPTIONS];
    // The first three captions are wider outside Chinese and end at 3 + 120 = 123, just short of
    // the values, which then start at 130 instead of 110.
    for (int k = 0; k < 6; ++k) {
        const int y = 20 + 15 * k;
        const LabelRect rect = Design(3, y, !chinese && k <= 2 ? 120 : 92, 11);
        captions[k] = {kFirstId + 10 + k, rect, kParamCaptionLook, LineText(k, 0, kCaptionsChinese[k])};
    }
    // Created without text, because OnWaitingStateShown writes the line according to EditEnabled.
    captions[kWaitingCaption] = {kFirstId + 10 + kWaitingCaption,
                                 chinese ? Design(125, 155, 65, 11) : Design(40, 155, 120, 11), kWaitingLook, NoText()};
    LabelSpec values[PAGE38_ROWS];
    for (int r = 0; r < 6; ++r)
        values[r] = {kFirstId + 50 + r, Design(chinese ? 110 : 130, 20 + 15 * r, 25, 12), kParamValueLook, NoText()};
    values[PAGE38_DEFAULT_ROW] = {kFirstId + 50 + PAGE38_DEFAULT_ROW, Design(148, 130, 44, 11), kParamDefaultLook,
                                  NoText()};
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_24;
    const LabelSpec title{kFirstId, Pixels(200, 2, 566, 46), titleLook, TitleText(0)};
    static const SoftKeyFace keys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kRightKey, kUpKey, kOkKey};
    LayoutParamPage(title, captions, values, keys);
}

void CParamPage38Dlg::OnEnterPage()
{
    // Draws the six value rows in their normal colours before the base class takes over; the
    // default row is left out.
    for (int r = 0; r < PAGE38_DEFAULT_ROW; ++r)
        DrawItem(r, LABEL_WHITE, LABEL_BLACK, 0);
    CParamPageDlg::OnEnterPage();
}

// Only the pedal row is worded here. The others go to the base class, so a new yes/no row would
// need its own branch.
bool CParamPage38Dlg::RowText(int row, BYTE editing, CString& text) const
{
    if (row != PAGE38_PEDAL_ROW)
        return CParamPageDlg::RowText(row, editing, text);
    // Only 1 switches the pedal throttle on.
    const bool yes = theMachineState.ParamBlock[m_nDataGroup][kPedalByte] == 1;
    if (IsChineseLanguage())
        text = yes ? L"是" : L"否";
    else
        text = yes ? L"YES" : L"NO";
    return true;
}

// Flips bit 0 of the pedal byte, so 0 becomes 1 and 1 becomes 0. Other rows are ignored, as this
// page has no second choice row.
void CParamPage38Dlg::StepChoice(int row)
{
    if (row == PAGE38_PEDAL_ROW)
        theMachineState.ParamBlock[m_nDataGroup][kPedalByte] ^= 0x01;
}

void CParamPage38Dlg::OnRestoreTimerRows() { DrawItem(5, LABEL_WHITE, LABEL_BLACK, 0); }

void CParamPage38Dlg::OnWaitingStateShown()
{
    CColorLabel& line = m_captions[kWaitingCaption];
    const bool chinese = IsChineseLanguage();
    // Once editing is enabled the waiting line is blanked rather than hidden, so the label stays
    // in place for the next wait.
    if (EditEnabled)
        line.m_strText = chinese ? L" " : L"";
    else
        line.m_strText = chinese ? L"数据传输中... " : L"Receive data,Please waitting...";
    line.m_crText = LABEL_RED;
    Repaint(line);
}
