/*
 * Runs a parameter page from waiting to editing: the fast timer refreshes the rows until enough
 * frames are counted, copies the received bytes into the group's ParamBlock, and opens the page
 * for the soft keys. The block is the shared state: rows are formatted from it, and F6 or an
 * option toggle writes back into it. Typed digits live apart in Digits until OnOk stores them, so
 * LoadDigits has to run whenever the cursor lands on a number row. Modified and restore requests
 * travel as bits of the block's status byte, and the modified bit is mirrored into saved flags. A
 * table of EditEnabled pointers lets one page open or close another for editing.
 */
#include "settings/ParamPageModel.h"

#include <algorithm>
#include <array>
#include "machine/LittleEndian.h"
#include "machine/ParamBlockStore.h"

namespace {

// The bytes each group's transmit cycle sends from its block.
constexpr ParamByteRange kGroup3Bytes[] = {{4, 5}, {8, 79}, {88, 95}};
constexpr ParamByteRange kGroup4Bytes[] = {{8, 59}, {76, 77}};
// Groups 5, 6 and 7 share this range, so a change here alters the take-over of all three.
constexpr ParamByteRange kCurrentGroupBytes[] = {{32, 87}};
constexpr ParamByteRange kGroup10Bytes[] = {{8, 15}};

constexpr UINT kPlainPageTemplate = 102;
// Page numbers run from 1 to 95.
constexpr int MAX_PAGE_NUMBER_FOR_FLAGS = 95;

// A function-local static is built on the first call, so a page constructed during static
// initialisation can already register. The extra element lets a page number index the table
// directly.
std::array<BYTE*, MAX_PAGE_NUMBER_FOR_FLAGS + 1>& EditEnabledFlags()
{
    static std::array<BYTE*, MAX_PAGE_NUMBER_FOR_FLAGS + 1> flags{};
    return flags;
}
}  // namespace

// Both ends of a range are inclusive. A group without an entry gets an empty span, which makes
// TakeOverGroupValues do nothing for it.
std::span<const ParamByteRange> GroupTakeOverRanges(int group)
{
    switch (group) {
    case 3: return kGroup3Bytes;
    case 4: return kGroup4Bytes;
    case 5:
    case 6:
    case 7: return kCurrentGroupBytes;
    case 10: return kGroup10Bytes;
    default: return {};
    }
}

// Each range is gathered in a local buffer first, so that the block is written by one
// StoreParamBytes call and not byte by byte. With inclusive ends, {8, 79} copies 72 bytes. Bytes
// outside the ranges keep what the block already held.
void TakeOverGroupValues(int group)
{
    CMachineState& m = theMachineState;
    for (const ParamByteRange& range : GroupTakeOverRanges(group)) {
        BYTE bytes[PARAM_BLOCK_BYTES];
        const int count = range.last - range.first + 1;
        for (int i = 0; i < count; ++i)
            bytes[i] = m.RxData[group][range.first + i];
        StoreParamBytes(&m.ParamBlock[group][range.first], bytes, count);
    }
}

// The table keeps only the address and owns nothing, so the flag must outlive its entry; the
// page's destructor withdraws it. A number outside 0 to 95 is ignored silently.
void RegisterEditEnabled(int page, BYTE* flag)
{
    if (page < 0 || page > MAX_PAGE_NUMBER_FOR_FLAGS)
        return;
    EditEnabledFlags()[static_cast<size_t>(page)] = flag;
}

BYTE* EditEnabledOf(int page)
{
    if (page < 0 || page > MAX_PAGE_NUMBER_FOR_FLAGS)
        return nullptr;
    return EditEnabledFlags()[static_cast<size_t>(page)];
}

// Only the flag changes here; nothing is repainted. Writing 1 also bypasses TurnEditable, so the
// target page does not take over the received values by that route.
bool SetEditEnabled(int page, BYTE value)
{
    BYTE* flag = EditEnabledOf(page);
    if (!flag)
        return false;
    *flag = value;
    return true;
}

BEGIN_MESSAGE_MAP(CParamPageDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CParamPageDlg::OnKey)
END_MESSAGE_MAP()

CParamPageDlg::CParamPageDlg(const ParamPageSpec& spec)
    : CDialog(kPlainPageTemplate),
      m_nTextGroup(spec.page),
      m_nDataGroup(spec.dataGroup),
      EditEnabled(0),
      CursorRow(0),
      DigitCursor(0),
      m_rows(spec.rows),
      DigitEdited(0),
      Digits{},
      ParamDataReady(0),
      m_spec(spec)
{
    // The address of a member is registered, so the page object must stay where it is. m_rows is a
    // span over the caller's row table, not a copy, and that table must live as long as the page.
    RegisterEditEnabled(spec.page, &EditEnabled);
}

CParamPageDlg::~CParamPageDlg()
{
    // The entry is cleared only if it still points to this object; another object with the same
    // page number may have registered since, and its entry must survive.
    if (EditEnabledOf(m_spec.page) == &EditEnabled)
        RegisterEditEnabled(m_spec.page, nullptr);
    // The window goes while the label members still exist, since members are destroyed only after
    // this body ends.
    if (GetSafeHwnd())
        DestroyWindow();
}

void CParamPageDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CParamPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(m_spec.page);
    MakeFullScreen(this);
    // Set before Relayout, because LayoutParamPage picks the F4 and F5 faces from CursorRow.
    CursorRow = 0;
    Relayout();
    return TRUE;
}

// ---------------------------------------------------------------- layout
void CParamPageDlg::LayoutParamPage(const LabelSpec& title, std::span<const LabelSpec> captions,
                                    std::span<const LabelSpec> values, std::span<const SoftKeyFace, SOFT_KEYS> keys,
                                    std::span<const int> frameCaptions)
{
    CreatePageLabel(this, m_title, title, m_nTextGroup);
    // The frames and the waiting line (which overlaps the Default cell on some pages) go
    // below the rest: sibling windows lie below those made before them.
    auto isFrame = [&](int k) {
        if (k == m_spec.waitingCaption)
            return true;
        for (int f : frameCaptions)
            if (f == k)
                return true;
        return false;
    };
    // Entries beyond the fixed label arrays are dropped, so a longer table does not write past
    // m_captions; the value cells are limited in the same way below.
    const int captionCount = std::min<int>(static_cast<int>(captions.size()), PARAM_MAX_CAPTIONS);
    for (int k = 0; k < captionCount; ++k)
        if (!isFrame(k))
            CreatePageLabel(this, m_captions[k], captions[static_cast<size_t>(k)], m_nTextGroup);
    const int valueCount = std::min<int>(static_cast<int>(values.size()), PARAM_MAX_ROWS);
    for (int k = 0; k < valueCount; ++k)
        CreatePageLabel(this, m_values[k], values[static_cast<size_t>(k)], m_nTextGroup);
    CreateSoftKeys(this, m_keys, m_spec.firstId + 90, keys, m_nTextGroup);
    for (int k = 0; k < captionCount; ++k)
        if (isFrame(k))
            CreatePageLabel(this, m_captions[k], captions[static_cast<size_t>(k)], m_nTextGroup);

    // These steps write into labels and keys, so they follow the creation of all of them. The rows
    // are drawn with editing 0, which leaves the numbers unpadded.
    DrawAllRows(LABEL_WHITE, LABEL_BLACK);
    ShowWaitingState();
    SetRowFaces(CursorRow);
}

void CParamPageDlg::DrawAllRows(COLORREF textColor, COLORREF backColor)
{
    for (int row = 0; row < RowCount(); ++row)
        DrawItem(row, textColor, backColor, 0);
}

void CParamPageDlg::Repaint(CColorLabel& label)
{
    // A label without a window keeps the colours and text it was given and is just not
    // invalidated.
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

void CParamPageDlg::ShowLabel(CColorLabel& label, bool shown)
{
    if (label.GetSafeHwnd())
        label.ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// ---------------------------------------------------------------- rows
bool CParamPageDlg::IsItemRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return false;
    const ParamRowKind kind = m_rows[static_cast<size_t>(row)].kind;
    return kind != ParamRowKind::Readout && kind != ParamRowKind::Default;
}

int CParamPageDlg::CursorDigits(int row) const
{
    // The row index is not checked here; callers pass one that is in range. Rows that are not
    // numbers normally give 0, which the F4 and F5 handlers treat as nothing to walk.
    const ParamRow& r = m_rows[static_cast<size_t>(row)];
    return r.cursorDigits > 0 ? r.cursorDigits : r.item.Digits;
}

int CParamPageDlg::CursorTextPosition(int row, int c) const
{
    const ParamRow& r = m_rows[static_cast<size_t>(row)];
    const int cursorDigits = CursorDigits(row);
    // With four digits, 123 tenths is edited as "012.3": cursor digits 0 to 2 stand at positions 0
    // to 2, and digit 3 stands at position 4.
    if (r.kind == ParamRowKind::Number && r.item.Kind == PARAM_KIND_TENTHS)
        return c < r.item.Digits - 1 ? c : c + 1;  // the last digit stands past the decimal point
    if (r.kind != ParamRowKind::Number || cursorDigits >= r.item.Digits)
        return c;
    // The editing text is padded to the cursor digits; a longer value puts its uncovered
    // leading digits before them.
    int shown = 1;
    // Counts the decimal digits of the stored value. With five digits of which the cursor walks
    // three, 12345 gives 5 - 3 = 2, so cursor digit 0 covers the "3". The value 45 is padded to
    // "045" and needs no shift, hence the lower bound of 0.
    for (DWORD value = RowValue(row); value >= 10; value /= 10)
        ++shown;
    return c + std::max(0, std::min(shown, r.item.Digits) - cursorDigits);
}

DWORD CParamPageDlg::RowValue(int row) const
{
    if (row < 0 || row >= RowCount())
        return 0;
    const PARAM_ITEM& item = m_rows[static_cast<size_t>(row)].item;
    // Option, set-zero and Default rows have no stored number and read as 0.
    if (item.Offset < 0)
        return 0;
    const Relaxed<BYTE>* at = &theMachineState.ParamBlock[m_nDataGroup][item.Offset];
    switch (item.Kind) {
    case PARAM_KIND_U8: return at[0];
    case PARAM_KIND_U16: return GetU16(at);
    case PARAM_KIND_U32:
    // A tenths value is stored as a whole number of tenths, so it is read like any other four-byte
    // number; only the formatting divides it.
    case PARAM_KIND_TENTHS: return GetU32(at);
    default: return 0;
    }
}

void CParamPageDlg::StoreRowValue(int row, DWORD value)
{
    // The row must be in range. The value is cut to the width of the item, so 300 stored in a U8
    // item would become 44; OnOk applies the row's limits before it calls this.
    const PARAM_ITEM& item = m_rows[static_cast<size_t>(row)].item;
    if (item.Offset < 0)
        return;
    Relaxed<BYTE>* at = &theMachineState.ParamBlock[m_nDataGroup][item.Offset];
    switch (item.Kind) {
    case PARAM_KIND_U8: at[0] = static_cast<BYTE>(value); break;
    case PARAM_KIND_U16: StoreParamU16(at, static_cast<WORD>(value)); break;
    case PARAM_KIND_U32:
    case PARAM_KIND_TENTHS: StoreParamU32(at, value); break;
    default: break;
    }
}

void CParamPageDlg::LoadDigits(int row)
{
    // The whole buffer is cleared, so no digits of the previous row remain. Digits are then split
    // off from the right: 5000 in a five-digit row starting at 5 fills entries 5 to 9 with 0, 5,
    // 0, 0, 0. Leading digits beyond the row's count are lost.
    for (int& digit : Digits)
        digit = 0;
    const PARAM_ITEM& item = m_rows[static_cast<size_t>(row)].item;
    DWORD value = RowValue(row);
    for (int k = item.Digits - 1; k >= 0; --k) {
        const int at = item.FirstDigit + k;
        if (at >= 0 && at < PARAM_DIGITS)
            Digits[at] = static_cast<int>(value % 10);
        value /= 10;
    }
}

DWORD CParamPageDlg::DigitsValue(int row) const
{
    // The reverse of LoadDigits, over all of the row's digits and not just those the cursor walks.
    // If 12345 was loaded and its last three digits became 999, the result is 12999.
    const PARAM_ITEM& item = m_rows[static_cast<size_t>(row)].item;
    DWORD value = 0;
    for (int k = 0; k < item.Digits; ++k) {
        const int at = item.FirstDigit + k;
        value = value * 10 + static_cast<DWORD>(at >= 0 && at < PARAM_DIGITS ? Digits[at] : 0);
    }
    return value;
}

CString CParamPageDlg::DefaultRowText() const
{
    return IsChineseLanguage() ? CString(L"恢复默认值") : CString(L"Default");
}

CString CParamPageDlg::SetZeroRowText() const
{
    return IsChineseLanguage() ? CString(L"设置为零点") : CString(L"Reset");
}

bool CParamPageDlg::RowText(int row, BYTE editing, CString& text) const
{
    const ParamRow& r = m_rows[static_cast<size_t>(row)];
    switch (r.kind) {
    case ParamRowKind::Number:
    case ParamRowKind::Readout: {
        // A row without an offset has no text of its own here; returning false leaves its label
        // untouched unless the page overrides this method.
        if (r.item.Offset < 0)
            return false;
        const DWORD value = RowValue(row);
        if (r.item.Kind == PARAM_KIND_TENTHS) {
            CString format(L"%.1f");
            // The width counts the decimal point as well: three digits give "%04.1f", so 5 tenths
            // appears as "00.5". The fixed width keeps CursorTextPosition valid.
            if (editing)
                format.Format(L"%%0%d.1f", r.item.Digits + 1);
            text.Format(format, value * 0.1);
        } else if (editing) {
            CString format;
            // Padding goes to the cursor digits only, so 42 with three of them becomes "042",
            // while a longer value is shown whole.
            format.Format(L"%%0%du", CursorDigits(row));
            text.Format(format, static_cast<unsigned>(value));
        } else {
            text.Format(L"%u", static_cast<unsigned>(value));
        }
        // Appended last, so the digit positions used by the cursor do not shift.
        if (r.suffix)
            text += r.suffix;
        return true;
    }
    case ParamRowKind::Option: {
        // The option is read straight from the status byte, so a toggle shows at the next draw. A
        // row with a negative bit always reads as NO.
        const bool yes = r.bit >= 0 && (theMachineState.ParamBlock[m_nDataGroup][PARAM_STATUS_BYTE] >> r.bit) & 1;
        if (IsChineseLanguage())
            text = yes ? L"是" : L"否";
        else
            text = yes ? L"YES" : L"NO";
        return true;
    }
    case ParamRowKind::SetZero: text = SetZeroRowText(); return true;
    case ParamRowKind::Default: text = DefaultRowText(); return true;
    case ParamRowKind::Choice: return false;  // the page names its choices
    }
    return false;
}

void CParamPageDlg::DrawItem(int row, COLORREF textColor, COLORREF backColor, BYTE editing)
{
    // The text is obtained before the label is touched, so a row that yields none keeps its old
    // text and colours, and OnRowDrawn is not called for it.
    if (row < 0 || row >= RowCount() || !RowDrawable(row))
        return;
    CString text;
    if (!RowText(row, editing, text))
        return;
    CColorLabel& label = m_values[row];
    if (textColor != PARAM_KEEP_COLOR)
        label.m_crText = textColor;
    if (backColor != PARAM_KEEP_COLOR)
        label.m_crBack = backColor;
    label.m_strText = text;
    Repaint(label);
    OnRowDrawn(row);
}

void CParamPageDlg::DrawCursorDigit(COLORREF textColor, COLORREF backColor)
{
    if (CursorRow < 0 || CursorRow >= RowCount())
        return;
    const ParamRow& r = m_rows[static_cast<size_t>(CursorRow)];
    if (r.kind != ParamRowKind::Number || r.item.Digits <= 0)
        return;
    const int c = DigitCursor;
    // Skips the leading digits the cursor does not walk: a row starting at 5 with five digits,
    // three of them walked, begins at entry 5 + 2 = 7. OnKeyF5 uses the same index, and the two
    // must agree or the digit shown is not the one changed.
    const int at = r.item.FirstDigit + (r.item.Digits - CursorDigits(CursorRow)) + c;
    if (at < 0 || at >= PARAM_DIGITS)
        return;
    CString digit;
    // The digit comes from the edit buffer, not from the block, so it can differ from the stored
    // value until OnOk runs.
    digit.Format(L"%d", Digits[at]);
    m_values[CursorRow].DrawOverCharacter(CursorTextPosition(CursorRow, c), digit, textColor, backColor);
}

// ---------------------------------------------------------------- faces
void CParamPageDlg::ShowWaitingState()
{
    // Grey matches OnKey, which ignores F3 to F6 while EditEnabled is 0. The first two keys act in
    // both states and are left alone.
    const COLORREF face = EditEnabled ? LABEL_WHITE : LABEL_GREY;
    m_keys[2].m_crText = face;
    m_keys[3].m_crArrow = face;
    m_keys[4].m_crText = face;
    m_keys[4].m_crArrow = face;
    m_keys[5].m_crText = face;
    for (int k = 2; k < SOFT_KEYS; ++k)
        Repaint(m_keys[k]);
    if (m_spec.waitingCaption >= 0 && m_spec.waitingCaption < PARAM_MAX_CAPTIONS) {
        CColorLabel& line = m_captions[m_spec.waitingCaption];
        line.m_crText = LABEL_RED;
        if (EditEnabled)
            line.m_strText = IsChineseLanguage() ? L" " : L"";
        else
            line.m_strText = theMachineState.PageLineText(m_nTextGroup, m_spec.waitingCaption, 0);
        Repaint(line);
    }
    OnWaitingStateShown();
}

void CParamPageDlg::SetRowFaces(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    CColorLabel& f4 = m_keys[3];
    CColorLabel& f5 = m_keys[4];
    switch (m_rows[static_cast<size_t>(row)].kind) {
    case ParamRowKind::Number:
        f4.m_nShape = m_spec.numberF4Shape;
        // Clears the caption that a Default or set-zero row left on the key, so only the shape
        // remains.
        f4.m_strText.Empty();
        f5.m_nShape = m_spec.numberF5Shape;
        break;
    case ParamRowKind::Option:
    case ParamRowKind::Choice:
        f4.m_nShape = LABEL_SHAPE_BOX;
        f4.m_strText.Empty();
        f5.m_nShape = m_spec.numberF5Shape;
        break;
    case ParamRowKind::Default:
    case ParamRowKind::SetZero:
        f4.m_nShape = LABEL_SHAPE_BOX;
        f4.m_strText = IsChineseLanguage() ? L"执行" : L"Def-\nault";
        f4.m_crText = LABEL_WHITE;
        f5.m_nShape = LABEL_SHAPE_BOX;
        break;
    case ParamRowKind::Readout: break;
    }
    Repaint(f4);
    Repaint(f5);
}

// ---------------------------------------------------------------- entering and the timers
void CParamPageDlg::OnEnterPage()
{
    // Counting starts again at each entry, so frames counted earlier do not open the page.
    // EditEnabled is not reset, so a page already opened by its partner stays editable.
    if (m_spec.frameCounter)
        *m_spec.frameCounter = 0;
    ParamDataReady = 0;
    DrawAllRows(PARAM_KEEP_COLOR, PARAM_KEEP_COLOR);
    // DrawAllRows kept the old colours, so the row last under the cursor is redrawn here to lose
    // its highlight. This must come before CursorRow changes.
    DrawItem(CursorRow, LABEL_WHITE, LABEL_BLACK, 0);
    // Parks the cursor on the Default row, from which NextRow wraps round; the first OnOk
    // therefore lands on the first row the cursor can stop on.
    CursorRow = DefaultRowIndex();
    DigitCursor = 0;
    DigitEdited = 0;
    ShowWaitingState();
}

void CParamPageDlg::RefreshWhileWaiting()
{
    theMachineState.RefreshChangedItems(&CParamPageDlg::DrawItem, this, m_nDataGroup, m_spec.waitFirst,
                                        m_spec.waitLast, LABEL_WHITE, LABEL_BLACK);
}

void CParamPageDlg::RefreshWhileEditable()
{
    if (m_spec.liveLast < m_spec.liveFirst)
        return;
    theMachineState.RefreshChangedItems(&CParamPageDlg::DrawItem, this, m_nDataGroup, m_spec.liveFirst,
                                        m_spec.liveLast, LABEL_WHITE, LABEL_BLACK);
}

void CParamPageDlg::TurnEditable()
{
    // The take-over precedes DISPLAY_SENDING, so the block already holds the received values when
    // sending is called for. The closing OnOk moves the cursor off the Default row and highlights
    // the first item; with the cursor parked there it stores nothing.
    BeforeTurningEditable();
    TakeOverGroupValues(m_nDataGroup);
    EditEnabled = 1;
    ShowWaitingState();
    theMachineState.DisplayStatus = DISPLAY_SENDING;
    OnOk();
}

void CParamPageDlg::FastTick()
{
    CMachineState& m = theMachineState;
    if (!EditEnabled) {
        // The counter must exceed the threshold: with a threshold of 3 the page opens at 4. A page
        // without a frame counter passes this point only if ParamDataReady is set elsewhere.
        RefreshWhileWaiting();
        // The counters are compared as signed 32-bit values.
        if (m_spec.frameCounter && static_cast<int32_t>(m_spec.frameCounter->load()) > m_spec.threshold)
            ParamDataReady = 1;
        if (ParamDataReady)
            TurnEditable();
        return;
    }
    RefreshWhileEditable();
    // When the status has been moved away while the page is editable, sending is resumed. OnOk
    // then also stores a pending edit and advances the cursor, just as F6 does.
    if (m.DisplayStatus != DISPLAY_SENDING) {
        m.DisplayStatus = DISPLAY_SENDING;
        OnOk();
    }
}

void CParamPageDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case 1: FastTick(); break;
    case 2: OnMediumTimer(); break;
    case PARAM_TIMER_RESTORE:
        // Runs on a hidden page too: the switcher stops only timers 1 to 3.
        KillTimer(PARAM_TIMER_RESTORE);
        OnRestoreTimerRows();
        StatusByte() &= static_cast<BYTE>(~PARAM_STATUS_RESTORE);
        // The cursor may have left the row during the delay, so the pressed look is removed only
        // if it still stands there.
        if (CursorRow == DefaultRowIndex())
            DrawItem(CursorRow, PARAM_MAGENTA, LABEL_BLACK, 0);
        break;
    case PARAM_TIMER_ZERO:
        // Killing the timer makes it fire once; the request bit is dropped at the same moment,
        // which ends the set-zero request.
        KillTimer(PARAM_TIMER_ZERO);
        StatusByte() &= static_cast<BYTE>(~PARAM_STATUS_SET_ZERO);
        if (CursorRow >= 0 && CursorRow < RowCount() && m_rows[static_cast<size_t>(CursorRow)].kind == ParamRowKind::SetZero)
            DrawItem(CursorRow, PARAM_MAGENTA, LABEL_BLACK, 0);
        break;
    default: break;
    }
    CDialog::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------- keys
LRESULT CParamPageDlg::OnKey(WPARAM keyState, LPARAM)
{
    // F1 and F2 work while the page waits, so the operator can always leave it. F3 to F6 need
    // EditEnabled, and F3 also needs a partner page. Any other key code releases the pressed look
    // of the keys.
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1: OnKeyHome(); break;
    case KEYCODE_F2: OnKeyMenu(); break;
    case KEYCODE_F3:
        if (EditEnabled && m_spec.partnerPage)
            OnKeyPartner();
        break;
    case KEYCODE_F4:
        if (EditEnabled) {
            PaintKeyPressed(m_keys[3]);
            OnKeyF4();
        }
        break;
    case KEYCODE_F5:
        if (EditEnabled) {
            PaintKeyPressed(m_keys[4]);
            OnKeyF5();
        }
        break;
    case KEYCODE_F6:
        if (EditEnabled) {
            PaintKeyPressed(m_keys[5]);
            OnOk();
        }
        break;
    default: ReleasePressedKeys(m_keys); break;
    }
    return 0;
}

void CParamPageDlg::OnKeyHome() { theMachineState.RequestedPage = 3; }

void CParamPageDlg::OnKeyMenu() { theMachineState.RequestedPage = static_cast<BYTE>(m_spec.menuPage); }

void CParamPageDlg::OnKeyPartner()
{
    // Written before the page is requested, so the partner finds its state on entry: 1 makes it
    // editable at once, 0 makes it wait for its own frames. The page is requested even if the
    // partner has no registered flag.
    SetEditEnabled(m_spec.partnerPage, m_spec.partnerEditEnabled);
    theMachineState.RequestedPage = static_cast<BYTE>(m_spec.partnerPage);
}

void CParamPageDlg::MarkModified()
{
    Relaxed<BYTE>& status = StatusByte();
    // Modified and restore exclude each other: an edit cancels a pending restore, and
    // RequestRestore does the opposite. A status of 0x11 becomes 0x90, with option bit 4
    // preserved.
    status = static_cast<BYTE>((status & ~PARAM_STATUS_RESTORE) | PARAM_STATUS_MODIFIED);
    SaveCheck();
}

void CParamPageDlg::SaveCheck()
{
    CMachineState& m = theMachineState;
    const BYTE status = StatusByte();
    BYTE& flags = m.ModifyFlags[m_spec.modifyFlagByte];
    // Only the modified bit is compared, so the flags are saved when it flips and not at every key
    // press. With status 0x90 and flags 0x10 the difference is 0x80 and a save follows; the next
    // edit finds the bits equal. The whole status byte is copied, options included.
    if ((status ^ flags) & PARAM_STATUS_MODIFIED) {
        flags = status;
        m.SaveModifyFlags();  // a failed write is not reported; the flag in memory holds
    }
}

void CParamPageDlg::RequestRestore()
{
    CMachineState& m = theMachineState;
    Relaxed<BYTE>& status = StatusByte();
    // The option and set-zero bits stay as they are; only the restore and modified bits change.
    status = static_cast<BYTE>((status | PARAM_STATUS_RESTORE) & ~PARAM_STATUS_MODIFIED);
    DrawItem(CursorRow, PARAM_MAGENTA, LABEL_WHITE, 0);
    SetTimer(PARAM_TIMER_RESTORE, PARAM_TIMER_RESTORE_MS);
    // Puts the page back into waiting. Clearing the counter and ParamDataReady below makes it
    // count new frames before TurnEditable takes values over again; without that, the next tick
    // could reopen it on the old count.
    EditEnabled = 0;
    ShowWaitingState();
    m.DisplayStatus = DISPLAY_SHOWN;
    if (m_spec.frameCounter)
        *m_spec.frameCounter = 0;
    ParamDataReady = 0;
    AfterRestoreRequest();
    // Runs after the modified bit was cleared, so that the clearing is saved too.
    SaveCheck();
}

void CParamPageDlg::RequestSetZero()
{
    // MarkModified below masks out only the restore bit, so this request survives it: 0x00 becomes
    // 0x02 and then 0x82.
    StatusByte() |= PARAM_STATUS_SET_ZERO;
    DrawItem(CursorRow, PARAM_MAGENTA, LABEL_WHITE, 0);
    SetTimer(PARAM_TIMER_ZERO, PARAM_TIMER_ZERO_MS);
    MarkModified();
}

void CParamPageDlg::OnKeyF4()
{
    if (CursorRow < 0 || CursorRow >= RowCount())
        return;
    switch (m_rows[static_cast<size_t>(CursorRow)].kind) {
    case ParamRowKind::Number: {
        const int digits = CursorDigits(CursorRow);
        if (digits <= 0)
            return;
        // The old digit is redrawn on black before the cursor moves, otherwise two digits would
        // stay highlighted. With three digits the cursor goes 0, 1, 2 and back to 0.
        DrawCursorDigit(PARAM_MAGENTA, LABEL_BLACK);
        DigitCursor = (DigitCursor + 1) % digits;
        DrawCursorDigit(PARAM_MAGENTA, LABEL_WHITE);
        break;
    }
    case ParamRowKind::Default: RequestRestore(); break;
    case ParamRowKind::SetZero: RequestSetZero(); break;
    default: break;
    }
}

void CParamPageDlg::OnKeyF5()
{
    if (CursorRow < 0 || CursorRow >= RowCount())
        return;
    const ParamRow& r = m_rows[static_cast<size_t>(CursorRow)];
    switch (r.kind) {
    case ParamRowKind::Number: {
        if (CursorDigits(CursorRow) <= 0)
            return;
        const int at = r.item.FirstDigit + (r.item.Digits - CursorDigits(CursorRow)) + DigitCursor;
        if (at < 0 || at >= PARAM_DIGITS)
            return;
        // Each digit turns from 9 to 0 without a carry, and the limits are not applied until OnOk,
        // so the digits may pass through values out of range.
        Digits[at] = (Digits[at] + 1) % 10;
        DigitEdited = 1;
        DrawCursorDigit(PARAM_MAGENTA, LABEL_WHITE);
        break;
    }
    case ParamRowKind::Option:
        // An option changes in the block at once and does not wait for F6; bit 4 flips 0x10 in the
        // status byte.
        if (r.bit >= 0)
            StatusByte() ^= static_cast<BYTE>(1u << r.bit);
        DrawItem(CursorRow, PARAM_MAGENTA, LABEL_BLACK, 0);
        break;
    case ParamRowKind::Choice:
        StepChoice(CursorRow);
        DrawItem(CursorRow, PARAM_MAGENTA, LABEL_BLACK, 0);
        break;
    default: return;  // the Default and set-zero rows: nothing at all
    }
    // A number row is marked as modified at the first digit change, before its value is stored.
    MarkModified();
}

int CParamPageDlg::NextRow(int row) const
{
    const int count = RowCount();
    // From the Default row the search starts over at the top. With the kinds Number, Readout,
    // Number, Default, the cursor goes 0, 2, 3 and back to 0.
    if (row >= DefaultRowIndex())
        row = -1;
    for (int next = row + 1; next < count; ++next) {
        if (m_rows[static_cast<size_t>(next)].kind != ParamRowKind::Readout)
            return next;
    }
    return DefaultRowIndex();
}

void CParamPageDlg::OnOk()
{
    if (CursorRow >= 0 && CursorRow < RowCount()) {
        const ParamRow& r = m_rows[static_cast<size_t>(CursorRow)];
        // Without a digit change the block is left alone, so merely stepping over a row cannot
        // overwrite it with the digits loaded earlier.
        if (DigitEdited && r.kind == ParamRowKind::Number && r.item.Offset >= 0) {
            DWORD value = DigitsValue(CursorRow);
            // Out-of-range input is pulled to the nearer limit: in a row from 5000 to 25000, 04000
            // is stored as 5000 and 30000 as 25000.
            if (value < r.low)
                value = r.low;
            if (value > r.high)
                value = r.high;
            StoreRowValue(CursorRow, value);
        }
        // Drawn from the block after the store, so the cell shows the limited value without its
        // editing zeros.
        DrawItem(CursorRow, LABEL_WHITE, LABEL_BLACK, 0);
    }
    CursorRow = NextRow(CursorRow);
    // Editing 1 gives the padded text that the cursor positions rely on. DigitCursor is reset and
    // the digits are loaded before the first digit is highlighted, since DrawCursorDigit reads
    // both.
    DrawItem(CursorRow, PARAM_MAGENTA, LABEL_BLACK, 1);
    SetRowFaces(CursorRow);
    DigitCursor = 0;
    DigitEdited = 0;
    if (CursorRow >= 0 && CursorRow < RowCount() && m_rows[static_cast<size_t>(CursorRow)].kind == ParamRowKind::Number) {
        LoadDigits(CursorRow);
        DrawCursorDigit(PARAM_MAGENTA, LABEL_WHITE);
    }
}
