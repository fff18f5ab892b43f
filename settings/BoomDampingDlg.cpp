/*
 * Edits the boom damping parameters through a row table: kRows ties rows to bytes of group 4 in
 * ParamBlock, and kSpec hands that table to CParamPageDlg. Relayout builds the labels in table
 * order, so a row's index picks its caption, its value cell and its branch in the overrides.
 * RowText and StepChoice work on the same byte of theMachineState, one reading it and the other
 * replacing it. Entering the page resets the cursor and digit state before the waiting state is
 * shown.
 */
#include "settings/BoomDampingDlg.h"

#include "machine/CanGlobals.h"

namespace {

// The title takes this id, the captions 24110 to 24117 and the values 24150 to 24157.
constexpr int kFirstId = 24100;
constexpr int kWaitingCaption = 7;

// One byte per row; the two cycling choices step up to their maximum and back to 0.
constexpr ParamRow Choice(int offset, DWORD high)
{
    // high is the last value reached, not a count: with 2 the byte runs 0, 1, 2, 0.
    ParamRow row = ChoiceRow(offset);
    row.high = high;
    return row;
}
// The unit is the caller's suffix, whatever the name says; both uses share the upper limit 100 and
// differ in the lower one, 30 or 20.
constexpr ParamRow Percent(int offset, DWORD low, const wchar_t* suffix)
{
    ParamRow row = NumberRow(PARAM_KIND_U8, offset, 3, 7, low, 100);
    row.suffix = suffix;
    return row;
}
// These two must name the places of offsets 76 and 77 in kRows, since StepChoice picks its rule by
// row index.
constexpr int kLengthRow = 5;
constexpr int kBufferRow = 6;
// The position here is the row number. Rows 2 and 7 are also fixed in the header and rows 0 to 6
// pair with kCaptions, so inserting a row means changing those too.
constexpr ParamRow kRows[BOOM_DAMPING_ROWS] = {
    Choice(58, 1),  // damping on
    Choice(59, 2),  // damping current: low, middle, high
    SetZeroRow(),
    Percent(56, 30, L"%"),   // start displacement
    Percent(57, 20, L"cm"),  // dead zone
    Choice(76, 9),           // boom length, modulo 10
    Choice(77, 1),           // turntable buffer: 0 becomes 1, anything else 0
    DefaultRow(),
};

// The waited bytes 8 to 77 end with the turntable buffer's byte, the highest offset in kRows.
const ParamPageSpec kSpec{
    .page = BOOM_DAMPING_PAGE,
    .dataGroup = 4,
    .modifyFlagByte = 1,
    .frameCounter = &Group4FrameCount,
    .threshold = 8,
    .rows = kRows,
    .waitFirst = 8,
    .waitLast = 77,
    .waitingCaption = kWaitingCaption,
    .numberF4Shape = LABEL_SHAPE_ARROW_RIGHT,
    .numberF5Shape = LABEL_SHAPE_ARROW_UP,
    .firstId = kFirstId,
};

struct Caption {
    const wchar_t* chinese;
    const wchar_t* other;
};
constexpr Caption kCaptions[7] = {
    {L"1、臂架减震：是否开启：", L"1、BoomShockAbsorption:Enable:"},
    {L"2、臂架减震：减震电流：", L"2、BoomShockAbsorption:Current:"},
    {L"3、臂架减震：设置零点：", L"3、BoomShockAbsorption:Set Zero:"},
    {L"4、臂架减震：起始排量：", L"4、BoomShockAbsorption:Flux:"},
    {L"5、臂架减震：控制死区：", L"5、BoomShockAbsorption:DeadLine:"},
    {L"6、臂架长度选择：", L"6、Length："},
    {L"7、转台缓冲：是否开启：", L"7、Turning flat bumper:Enable:"},
};
// Indexed by the stored byte, so 3 stands for 46m; the ten entries match the modulo in StepChoice.
const wchar_t* const kLengths[10] = {L"37m", L"40m", L"43m", L"46m", L"48m",
                                     L"50m", L"52m", L"56m", L"60m", L"62m"};
const wchar_t* const kCurrents[3] = {L"低", L"中", L"高"};

// Lines of the doubled layout: 17 design units apart, the waiting line under the last.
constexpr int LineY(int k) { return 20 + 17 * k; }

// Changes a copy, so the ordinary captions keep the colour of kParamCaptionLook.
constexpr LabelLook kWaitingLook = [] {
    LabelLook look = kParamCaptionLook;
    look.text = LABEL_RED;
    return look;
}();

}  // namespace

CBoomDampingDlg::CBoomDampingDlg() : CParamPageDlg(kSpec) {}

void CBoomDampingDlg::Relayout()
{
    // The English captions are half-width text up to 29 signs wide: their value column starts
    // further right and is narrower ("Reset" instead of the Chinese five-character text).
    const bool chinese = IsChineseLanguage();
    LabelSpec captions[BOOM_DAMPING_CAPTIONS];
    for (int k = 0; k < 7; ++k)
        captions[k] = {kFirstId + 10 + k, chinese ? Design(2, LineY(k), 112, 11) : Design(2, LineY(k), 152, 11),
                       kParamCaptionLook, FixedText(kCaptions[k].chinese, kCaptions[k].other)};
    // The height 156 is what LineY(8) would give, one line below the Default cell at 139.
    captions[kWaitingCaption] = {kFirstId + 10 + kWaitingCaption, Design(2, 156, 170, 11), kWaitingLook, NoText()};
    LabelSpec values[BOOM_DAMPING_ROWS];
    for (int r = 0; r < BOOM_DAMPING_ROWS; ++r)
        values[r] = {kFirstId + 50 + r, chinese ? Design(115, LineY(r), 60, 12) : Design(154, LineY(r), 37, 12),
                     r == BOOM_DAMPING_DEFAULT_ROW ? kParamDefaultLook : kParamValueLook, NoText()};
    LabelLook titleLook = kTitleLook;
    titleLook.fontChinese = FONT_SONG_28;
    titleLook.fontOther = FONT_SONG_26;
    const LabelSpec title{kFirstId, Pixels(190, 2, 572, 46), titleLook,
                          FixedText(L"臂架减震参数设置", L"Boom Shock Absorption")};
    // Indexes 3 and 4 are the F4 and F5 faces that SetRowFaces replaces for the command rows.
    static const SoftKeyFace keys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kRightKey, kUpKey, kOkKey};
    LayoutParamPage(title, captions, values, keys);
}

void CBoomDampingDlg::OnEnterPage()
{
    // Only the row that was under the cursor is drawn again; the others keep what they show.
    if (Spec().frameCounter)
        *Spec().frameCounter = 0;
    ParamDataReady = 0;
    // Has to come before CursorRow moves: when the cursor was on row 3, row 3 must be redrawn, not
    // the Default row.
    DrawItem(CursorRow, LABEL_WHITE, LABEL_BLACK, 0);
    CursorRow = DefaultRowIndex();
    DigitCursor = 0;
    DigitEdited = 0;
    ShowWaitingState();
}

void CBoomDampingDlg::OnKeyF4()
{
    // Guards the index into m_rows below; with an invalid cursor the key does nothing.
    if (CursorRow < 0 || CursorRow >= RowCount())
        return;
    if (m_rows[static_cast<size_t>(CursorRow)].kind == ParamRowKind::Choice) {
        // No value changes, yet the group counts as modified.
        MarkModified();
        return;
    }
    // Number rows and the two command rows keep the base's handling.
    CParamPageDlg::OnKeyF4();
}

bool CBoomDampingDlg::RowText(int row, BYTE editing, CString& text) const
{
    if (row < 0 || row >= RowCount())
        return false;
    if (m_rows[static_cast<size_t>(row)].kind != ParamRowKind::Choice)
        return CParamPageDlg::RowText(row, editing, text);
    // The byte may lie outside the choices, so it is bounded before indexing: a current of 3 or
    // more shows the prompt to choose, a length of 10 or more the first entry.
    const BYTE value = theMachineState.ParamBlock[m_nDataGroup][m_rows[static_cast<size_t>(row)].item.Offset];
    switch (row) {
    case 1: text = value < 3 ? kCurrents[value] : L"请选择"; break;
    case kLengthRow: text = kLengths[value < 10 ? value : 0]; break;
    default: text = value == 0 ? L"否" : L"是"; break;
    }
    return true;
}

// row must already be a valid index into m_rows.
void CBoomDampingDlg::StepChoice(int row)
{
    const ParamRow& r = m_rows[static_cast<size_t>(row)];
    Relaxed<BYTE>& value = theMachineState.ParamBlock[m_nDataGroup][r.item.Offset];
    // A single read keeps the test and the new value based on the same byte.
    const BYTE now = value;
    BYTE next = 0;
    // A byte beyond its range returns to it in one step: length 12 gives 13 % 10 = 3, current 7
    // gives 0. The sum is wider than a byte, so 255 + 1 is 256, above the limit, and also gives 0.
    if (row == kLengthRow)
        next = static_cast<BYTE>((now + 1) % 10);
    else if (row == kBufferRow)
        next = now == 0 ? 1 : 0;
    else
        next = now + 1u > r.high ? 0 : static_cast<BYTE>(now + 1);
    value = next;
}

void CBoomDampingDlg::SetRowFaces(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    CColorLabel& f4 = m_keys[3];
    CColorLabel& f5 = m_keys[4];
    if (row == BOOM_DAMPING_SET_ZERO_ROW || row == BOOM_DAMPING_DEFAULT_ROW) {
        f4.m_nShape = LABEL_SHAPE_BOX;
        f4.m_strText = IsChineseLanguage() ? L"执行" : L"En-\nter";
        f4.m_crText = LABEL_WHITE;
        f5.m_nShape = LABEL_SHAPE_BOX;
    } else {
        // Undoes the command face; without emptying the text, the execute label would stay on the
        // arrow.
        f4.m_nShape = LABEL_SHAPE_ARROW_RIGHT;
        f4.m_strText.Empty();
        f5.m_nShape = LABEL_SHAPE_ARROW_UP;
    }
    Repaint(f4);
    Repaint(f5);
}

void CBoomDampingDlg::OnWaitingStateShown()
{
    CColorLabel& line = m_captions[kWaitingCaption];
    // Once editing is enabled the line is emptied rather than hidden.
    line.m_strText = EditEnabled ? CString() : theMachineState.PageLineText(m_nTextGroup, 2, 0);
    line.m_crText = LABEL_RED;
    Repaint(line);
}
