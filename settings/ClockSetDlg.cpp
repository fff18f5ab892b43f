/*
 * Edits the controller's clock in place, in the group-3 parameter block that also receives the
 * controller's own values. OnEnterPage locks the page, and FastTick unlocks it once enough clock
 * frames have been counted. After that F6 starts the setting and then walks the fields, F3 moves
 * within the year, and F4 and F5 step the value under the cursor. FieldValue and StoreField
 * translate between fields and block bytes, and DrawItem shows what the block holds. FieldTouched
 * keeps the two writers apart: FastTick refreshes a field only until the user has changed it.
 * Leaving clears the setting bit first and requests the next page later.
 */
#include "settings/ClockSetDlg.h"

#include "machine/CanGlobals.h"
#include "machine/LittleEndian.h"
#include "machine/ParamBlockStore.h"
#include "machine/ServerTime.h"
#include "settings/ParamPageModel.h"

namespace {

constexpr UINT kPlainPageTemplate = 102;
constexpr int kClockGroup = 3;
constexpr int kYearByte = 8;  // bytes 8-9; the month to the second at 10 to 14
constexpr int kTitleId = 7200;
constexpr int kFirstCaptionId = 7210;
constexpr int kFirstValueId = 7310;
constexpr int kFirstKeyId = 7300;
constexpr int kTextLine = 6;
constexpr int kWaitingLine = 7;
// An RGB COLORREF keeps its top byte zero, so this marker cannot clash with a real colour when
// DrawItem tests for it.
constexpr COLORREF kKeepColor = 0x80000000;

constexpr LabelLook kValueLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .align = LABEL_ALIGN_LEFT,
                               .fontChinese = FONT_HEI_36, .fontOther = FONT_HEI_36};
constexpr LabelLook kUnitLook{.text = PARAM_GREEN, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                              .fontChinese = FONT_HEI_36, .fontOther = FONT_HEI_36};
constexpr LabelLook kLineLook{.text = PARAM_GREEN, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                              .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};

// Indexed by ClockFieldIndex, with the date in the first row and the time in the second.
// kUnitRects must keep the same order, or a unit ends up beside the wrong value.
constexpr LabelRect kValueRects[CLOCK_FIELDS] = {
    HalfSize(56, 82, 56, 24),  HalfSize(160, 82, 32, 24),  HalfSize(240, 82, 32, 24),
    HalfSize(80, 124, 32, 24), HalfSize(160, 124, 32, 24), HalfSize(240, 124, 32, 24),
};
constexpr LabelRect kUnitRects[CLOCK_FIELDS] = {
    HalfSize(120, 82, 30, 24),  HalfSize(200, 82, 30, 24),  HalfSize(280, 82, 30, 24),
    HalfSize(120, 124, 30, 24), HalfSize(200, 124, 30, 24), HalfSize(280, 124, 30, 24),
};

// By this rule 2000 and 2024 are leap years, 1900 and 2023 are not.
bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

// A label may be changed before its window exists; the new text and colours then simply stay in
// the object.
void Repaint(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

// An impossible day goes back to the 1st, not to the last day of the month: 29 February 2023 gives
// 1, and 31 April gives 31 % 31 = 0 and then 1. The result is at least 1 for any day that is not
// negative.
int CorrectedClockDay(int year, int month, int day)
{
    if (month == 2 && day > (IsLeapYear(year) ? 29 : 28))
        day = 1;
    if (day == 0)
        day = 1;
    // Months 1 to 12 pass the remainder unchanged; 0 and 13 give 0 and count as 30-day months.
    // Days beyond the range are folded, not clamped: in January 32 becomes 0 and then 1, and 40
    // becomes 8.
    switch (month % 13) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: day %= 32; break;
    default: day %= 31; break;
    }
    return day == 0 ? 1 : day;
}

BEGIN_MESSAGE_MAP(CClockSetDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CClockSetDlg::OnKey)
END_MESSAGE_MAP()

CClockSetDlg::CClockSetDlg()
    : CDialog(kPlainPageTemplate),
      m_nTextGroup(CLOCK_SET_PAGE),
      m_nDataGroup(kClockGroup),
      EditEnabled(0),
      ClockField(0),
      YearDigitPos(0),
      YearDigits{},
      SettingClock(0),
      FieldTouched{},
      ParamDataReady(0),
      LeavingTo(0)
{
    // The address of a member is handed out here, so the registration must not outlive this
    // object.
    RegisterEditEnabled(CLOCK_SET_PAGE, &EditEnabled);
}

CClockSetDlg::~CClockSetDlg()
{
    // Another instance may have registered its own flag in the meantime; only a registration that
    // still points here is withdrawn.
    if (EditEnabledOf(CLOCK_SET_PAGE) == &EditEnabled)
        RegisterEditEnabled(CLOCK_SET_PAGE, nullptr);
    // The window goes while the label members still exist, since members are destroyed after this
    // body.
    if (GetSafeHwnd())
        DestroyWindow();
}

void CClockSetDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CClockSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(CLOCK_SET_PAGE);
    MakeFullScreen(this);
    // Must precede Relayout, which picks the shape of the third key from the current field.
    ClockField = 0;
    Relayout();
    return TRUE;
}

void CClockSetDlg::Relayout()
{
    LabelLook titleLook = kTitleLook;
    titleLook.fontOther = FONT_HEI_36;
    const PageLabel title[] = {{&m_title, {kTitleId, Pixels(240, 2, 500, 46), titleLook, TitleText(0)}}};
    LayoutPageLabels(this, m_nTextGroup, title);
    for (int k = 0; k < CLOCK_FIELDS; ++k) {
        CreatePageLabel(this, m_captions[k], {kFirstCaptionId + k, kUnitRects[k], kUnitLook, LineText(k, 0)},
                        m_nTextGroup);
        CreatePageLabel(this, m_values[k], {kFirstValueId + k, kValueRects[k], kValueLook, NoText()}, m_nTextGroup);
    }
    CreatePageLabel(this, m_captions[kTextLine],
                    {kFirstCaptionId + kTextLine, HalfSize(50, 182, 280, 24), kLineLook, LineText(kTextLine, 0)},
                    m_nTextGroup);
    CreatePageLabel(this, m_captions[kWaitingLine],
                    {kFirstCaptionId + kWaitingLine, HalfSize(130, 310, 240, 24), kLineLook, NoText()}, m_nTextGroup);
    static const SoftKeyFace keys[SOFT_KEYS] = {kHomeKey, kMenuKey, kRightKey, kUpKey, kDownKey, kOkKey};
    CreateSoftKeys(this, m_keys, kFirstKeyId, keys, m_nTextGroup);
    // RebuildControls can come here with the cursor on any field. Only the year has single digits
    // to step through, so only there does the key show an arrow.
    m_keys[2].m_nShape = ClockField == CLOCK_YEAR ? LABEL_SHAPE_ARROW_RIGHT : LABEL_SHAPE_BOX;
    // The value cells were created without text; this fills them from the block.
    for (int f = 0; f < CLOCK_FIELDS; ++f)
        DrawItem(f, LABEL_WHITE, LABEL_BLACK, 0);
    ShowWaitingState();
}

// The year takes two bytes, so later fields sit one byte further than their index: the month (1)
// is at 8 + 1 + 1 = 10, the second (5) at 14.
int CClockSetDlg::FieldValue(int field) const
{
    const Relaxed<BYTE>* block = theMachineState.ParamBlock[kClockGroup];
    if (field == CLOCK_YEAR)
        return GetU16(&block[kYearByte]);
    return block[kYearByte + 1 + field];
}

// Nothing is range-checked: the year is cut to 16 bits and the others to one byte, so callers must
// pass values that are already wrapped.
void CClockSetDlg::StoreField(int field, int value)
{
    Relaxed<BYTE>* block = theMachineState.ParamBlock[kClockGroup];
    if (field == CLOCK_YEAR)
        StoreParamU16(&block[kYearByte], static_cast<WORD>(value));  // one unit against the scheduler
    else
        block[kYearByte + 1 + field] = static_cast<BYTE>(value);
}

// Also serves as the callback of RefreshChangedItems. Colours are stored in the cell, so a later
// call with kKeepColor leaves the cursor's look intact while the text changes.
void CClockSetDlg::DrawItem(int field, COLORREF textColor, COLORREF backColor, BYTE)
{
    if (field < 0 || field >= CLOCK_FIELDS)
        return;
    CColorLabel& cell = m_values[field];
    if (textColor != kKeepColor)
        cell.m_crText = textColor;
    if (backColor != kKeepColor)
        cell.m_crBack = backColor;
    cell.m_strText.Format(field == CLOCK_YEAR ? L"%04d" : L"%02d", FieldValue(field));
    Repaint(cell);
}

// Draws from YearDigits, not from the block, so the digits must be split from the year before this
// is called.
void CClockSetDlg::DrawYearDigit(int pos, COLORREF textColor, COLORREF backColor)
{
    if (pos < 0 || pos > 3)
        return;
    CString digit;
    digit.Format(L"%d", YearDigits[pos]);
    m_values[CLOCK_YEAR].DrawOverCharacter(pos, digit, textColor, backColor);  // over the "%04d" year
}

// Derives the key colours and the waiting line from EditEnabled and SettingClock, so it has to be
// called after either of them changes.
void CClockSetDlg::ShowWaitingState()
{
    const COLORREF arrows = EditEnabled && SettingClock ? LABEL_WHITE : LABEL_GREY;
    for (int k = 2; k <= 4; ++k) {
        m_keys[k].m_crArrow = arrows;
        Repaint(m_keys[k]);
    }
    m_keys[5].m_crText = EditEnabled ? LABEL_WHITE : LABEL_GREY;
    Repaint(m_keys[5]);
    CColorLabel& line = m_captions[kWaitingLine];
    if (!EditEnabled) {
        line.m_strText = theMachineState.PageLineText(m_nTextGroup, kWaitingLine, 0);
        line.m_crText = LABEL_RED;
    } else {
        line.m_strText = IsChineseLanguage() ? L" " : L"";
    }
    Repaint(line);
}

void CClockSetDlg::OnEnterPage()
{
    for (int f = 0; f < CLOCK_FIELDS; ++f)
        DrawItem(f, kKeepColor, kKeepColor, 0);
    // ClockField still names the field of the last visit here; its cursor colours are removed
    // before the index is reset.
    DrawItem(ClockField, LABEL_WHITE, LABEL_BLACK, 0);
    ClockField = 0;
    YearDigitPos = 0;
    ClockFrameCount = 0;
    ParamDataReady = 0;
    m_keys[2].m_nShape = LABEL_SHAPE_ARROW_RIGHT;
    SettingClock = 0;
    for (BYTE& touched : FieldTouched)
        touched = 0;
    EditEnabled = 0;
    LeavingTo = 0;
    // A leave timer still pending from the last visit would otherwise fire on the freshly entered
    // page.
    KillTimer(CLOCK_TIMER_LEAVE);
    ShowWaitingState();
}

// ---------------------------------------------------------------- timers
void CClockSetDlg::FastTick()
{
    CMachineState& m = theMachineState;
    // While locked, the page only mirrors the controller. The tick that finds the counter at 5 or
    // more unlocks it, and this branch then rests until OnEnterPage clears EditEnabled.
    if (!EditEnabled) {
        m.RefreshChangedItems(&CClockSetDlg::DrawItem, this, kClockGroup, 4, 75, LABEL_WHITE, LABEL_BLACK);
        // The counter is compared as a signed 32-bit value.
        if (static_cast<int32_t>(ClockFrameCount.load()) > 4)
            ParamDataReady = 1;
        if (ParamDataReady) {
            // What the group-3 cycle sends from now on is what the controller sent.
            TakeOverGroupValues(kClockGroup);
            EditEnabled = 1;
            ShowWaitingState();
            m.DisplayStatus = DISPLAY_SENDING;
        }
        return;
    }
    // First and last block byte of each field, so that a field the user has changed can be left
    // out of the refresh by itself.
    static constexpr int kFieldBytes[CLOCK_FIELDS][2] = {{8, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}};
    // Read before the refresh, which can bring in a new year; the comparison below detects that.
    const int yearBefore = FieldValue(CLOCK_YEAR);
    for (int f = 0; f < CLOCK_FIELDS; ++f)
        if (!FieldTouched[f])
            m.RefreshChangedItems(&CClockSetDlg::DrawItem, this, kClockGroup, kFieldBytes[f][0], kFieldBytes[f][1],
                                  kKeepColor, kKeepColor);
    // A new year under the cursor: its digits and the digit cursor follow.
    if (SettingClock && ClockField == CLOCK_YEAR && FieldValue(CLOCK_YEAR) != yearBefore) {
        // The remainder keeps four digits, and the loop fills them from the units upwards: 2024
        // gives 4, 2, 0, 2 for positions 3 down to 0.
        int year = FieldValue(CLOCK_YEAR) % 10000;
        for (int pos = 3; pos >= 0; --pos) {
            YearDigits[pos] = year % 10;
            year /= 10;
        }
        DrawYearDigit(YearDigitPos, PARAM_MAGENTA, LABEL_WHITE);
    }
}

void CClockSetDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == 1) {
        FastTick();
    } else if (nIDEvent == CLOCK_TIMER_LEAVE) {
        // Windows timers repeat, so this one is stopped on its first tick. LeavingTo stays set
        // after the request, which keeps the keys dead until OnEnterPage clears it.
        KillTimer(CLOCK_TIMER_LEAVE);
        if (LeavingTo)
            theMachineState.RequestedPage = static_cast<BYTE>(LeavingTo);
    }
    CDialog::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------- keys
void CClockSetDlg::Leave(int page)
{
    // The cleared bit is sent while the page waits; the next page comes 300 ms later, and no
    // key acts here meanwhile (F6 would set the bit again behind the page).
    theMachineState.ParamBlock[kClockGroup][PARAM_STATUS_BYTE] &= static_cast<BYTE>(~CLOCK_STATUS_SETTING);
    LeavingTo = page;
    SetTimer(CLOCK_TIMER_LEAVE, CLOCK_LEAVE_MS);
}

LRESULT CClockSetDlg::OnKey(WPARAM keyState, LPARAM)
{
    if (LeavingTo)
        return 0;
    // F1 and F2 work even while the page is still waiting. F6 needs EditEnabled, and F3 to F5 also
    // need a started setting, matching the colours chosen by ShowWaitingState.
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1: Leave(3); break;
    case KEYCODE_F2: Leave(25); break;
    case KEYCODE_F6:
        if (EditEnabled) {
            PaintKeyPressed(m_keys[5]);
            if (!SettingClock)
                StartSetting();
            else
                NextField();
        }
        break;
    case KEYCODE_F3:
        if (EditEnabled && SettingClock) {
            PaintKeyPressed(m_keys[2]);
            if (ClockField == CLOCK_YEAR)
                NextYearDigit();
        }
        break;
    case KEYCODE_F4:
        if (EditEnabled && SettingClock) {
            PaintKeyPressed(m_keys[3]);
            ChangeField(+1);
        }
        break;
    case KEYCODE_F5:
        if (EditEnabled && SettingClock) {
            PaintKeyPressed(m_keys[4]);
            ChangeField(-1);
        }
        break;
    default: ReleasePressedKeys(m_keys); break;
    }
    return 0;
}

void CClockSetDlg::StartSetting()
{
    theMachineState.ParamBlock[kClockGroup][PARAM_STATUS_BYTE] |= CLOCK_STATUS_SETTING;
    // Set before ShowWaitingState, which turns the arrow keys white only when this flag is on.
    SettingClock = 1;
    ShowWaitingState();
    ClockField = CLOCK_YEAR;
    YearDigitPos = 0;
    int year = FieldValue(CLOCK_YEAR) % 10000;
    for (int pos = 3; pos >= 0; --pos) {
        YearDigits[pos] = year % 10;
        year /= 10;
    }
    m_values[CLOCK_YEAR].m_crText = PARAM_MAGENTA;
    Repaint(m_values[CLOCK_YEAR]);
    DrawYearDigit(0, PARAM_MAGENTA, LABEL_WHITE);
}

void CClockSetDlg::NextYearDigit()
{
    // The old digit loses its white background before the position moves; after the last digit the
    // cursor returns to the first.
    DrawYearDigit(YearDigitPos, PARAM_MAGENTA, LABEL_BLACK);
    YearDigitPos = (YearDigitPos + 1) % 4;
    DrawYearDigit(YearDigitPos, PARAM_MAGENTA, LABEL_WHITE);
}

void CClockSetDlg::ChangeField(int step)
{
    const int field = ClockField;
    if (field < 0 || field >= CLOCK_FIELDS)
        return;
    // Marked before the new value is stored, so that the refresh in FastTick no longer replaces
    // this field with the controller's value.
    FieldTouched[field] = 1;
    const bool up = step > 0;
    if (field == CLOCK_YEAR) {
        int& digit = YearDigits[YearDigitPos];
        // Adding 9 modulo 10 steps down by one. Digits wrap without a carry: 2029 with the cursor
        // on the units goes up to 2020, not 2030.
        digit = up ? (digit + 1) % 10 : (digit + 9) % 10;
        const int year = 1000 * YearDigits[0] + 100 * YearDigits[1] + 10 * YearDigits[2] + YearDigits[3];
        StoreField(CLOCK_YEAR, year);
        // The cell's text follows without a repaint, which would cover the digit cursor.
        m_values[CLOCK_YEAR].m_strText.Format(L"%04d", year);
        DrawYearDigit(YearDigitPos, PARAM_MAGENTA, LABEL_WHITE);
        return;
    }
    const int value = FieldValue(field);
    int next = 0;
    switch (field) {
    case CLOCK_MONTH:
        // Month 0 is stepped over both ways: 12 up gives 13 % 13 = 0 and then 1, 1 down gives 13 %
        // 13 = 0 and then 12.
        next = up ? (value + 1) % 13 : (value + 12) % 13;
        if (next == 0)
            next = up ? 1 : 12;
        break;
    case CLOCK_DAY:
        // Up to 31 is allowed whatever the month, since the month and year may still change;
        // CorrectDay settles the day when NextField leaves a date field.
        next = up ? (value + 1) % 32 : (value + 31) % 32;
        if (next == 0)
            next = up ? 1 : 31;
        break;
    case CLOCK_HOUR: next = up ? (value + 1) % 24 : (value + 23) % 24; break;
    default: next = up ? (value + 1) % 60 : (value + 59) % 60; break;
    }
    StoreField(field, next);
    DrawItem(field, kKeepColor, kKeepColor, 0);
}

// Stores and marks the day only if it really changes, so a valid, untouched day keeps following
// the controller. With 31 set and the month changed to 4, the day becomes 1.
void CClockSetDlg::CorrectDay()
{
    const int day = FieldValue(CLOCK_DAY);
    const int corrected = CorrectedClockDay(FieldValue(CLOCK_YEAR), FieldValue(CLOCK_MONTH), day);
    if (corrected != day) {
        StoreField(CLOCK_DAY, corrected);
        // A corrected day is the user's: the controller's day must not replace it and go out again.
        FieldTouched[CLOCK_DAY] = 1;
    }
    DrawItem(CLOCK_DAY, LABEL_WHITE, LABEL_BLACK, 0);
}

void CClockSetDlg::NextField()
{
    const int left = ClockField;
    DrawItem(left, LABEL_WHITE, LABEL_BLACK, 0);
    ClockField = (ClockField + 1) % CLOCK_FIELDS;
    // Comes before CorrectDay, which reads the month: a 0 would be judged as a 30-day month,
    // whereas January allows 31.
    if (ClockField == CLOCK_DAY && FieldValue(CLOCK_MONTH) == 0) {
        StoreField(CLOCK_MONTH, 1);
        FieldTouched[CLOCK_MONTH] = 1;
        DrawItem(CLOCK_MONTH, kKeepColor, kKeepColor, 0);
    }
    // Leaving any date field leaves a date that exists.
    if (left == CLOCK_YEAR || left == CLOCK_MONTH || left == CLOCK_DAY)
        CorrectDay();
    // Drawn after CorrectDay, which paints the day in plain colours and would wipe the cursor when
    // the day is the new field. The year keeps a black background because its cursor is a single
    // digit.
    if (ClockField == CLOCK_YEAR)
        DrawItem(CLOCK_YEAR, PARAM_MAGENTA, LABEL_BLACK, 0);
    else
        DrawItem(ClockField, PARAM_MAGENTA, LABEL_WHITE, 0);
    if (ClockField == CLOCK_YEAR) {
        m_keys[2].m_nShape = LABEL_SHAPE_ARROW_RIGHT;
        YearDigitPos = 0;
        int year = FieldValue(CLOCK_YEAR) % 10000;
        for (int pos = 3; pos >= 0; --pos) {
            YearDigits[pos] = year % 10;
            year /= 10;
        }
        DrawYearDigit(0, PARAM_MAGENTA, LABEL_WHITE);
    } else {
        m_keys[2].m_nShape = LABEL_SHAPE_BOX;
    }
    Repaint(m_keys[2]);
    // Each field change restarts the count, unless it has already reached the server's mark.
    if (ClockSyncCount.load() < CLOCK_SYNC_BY_SERVER)
        ClockSyncCount = 0;
}
