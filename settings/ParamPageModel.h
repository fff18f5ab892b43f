#pragma once
// The parameter pages' one model. A page shows and edits rows of one data group's ParamBlock:
// it waits (EditEnabled 0) until its frame counter passes its threshold, takes the
// controller's values over, sets DisplayStatus 0x55 so that the scheduler sends the block, and
// then edits it digit by digit on the soft keys. An edited value reaches the controller by
// being stored into the block. Each page is a table of rows (ParamRow) and a page description
// (ParamPageSpec); a page class says only where it departs from the model, through the
// virtual steps below.
//
//   const ParamRow kRows[] = {
//       OptionRow(4),
//       NumberRow(PARAM_KIND_U16, 16, 5, 5, 5000, 25000),
//       ...
//       DefaultRow(),
//   };
#include <span>
#include "machine/MachineState.h"
#include "platform/Relaxed.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

// ---- what a typed row stores (PARAM_ITEM.Kind)
constexpr int PARAM_KIND_NONE = 0;
constexpr int PARAM_KIND_U8 = 1;
constexpr int PARAM_KIND_U16 = 2;     // two bytes, low byte first
constexpr int PARAM_KIND_U32 = 3;     // four bytes, least significant first
constexpr int PARAM_KIND_TENTHS = 4;  // four bytes, shown and edited in tenths

struct PARAM_ITEM {
    int Offset = -1;  // first byte in the group's block; -1: no stored number
    int Kind = PARAM_KIND_NONE;
    int Digits = 0;      // edit digits
    int FirstDigit = 0;  // where the row's digits start in the page's twelve
};

enum class ParamRowKind : BYTE {
    Number,   // a stored number, edited digit by digit
    Option,   // YES/NO: a bit of ParamStatusByte
    Choice,   // a value stepped by the page's own rule
    SetZero,  // the set-zero command: bit 1 for 1502 ms
    Readout,  // shown only; the cursor never stops on it
    Default,  // restore defaults: bit 0 for 1501 ms, then the page waits again
};

struct ParamRow {
    ParamRowKind kind = ParamRowKind::Readout;
    PARAM_ITEM item;
    DWORD low = 0;   // range on F6
    DWORD high = 0;
    int bit = -1;    // Option: the bit of ParamStatusByte
    // Number rows whose cursor walks only their last digits (the others keep what the value
    // had and still count on F6), and which are edited padded to those digits; 0: every digit.
    int cursorDigits = 0;
    const wchar_t* suffix = nullptr;  // after the value ("ms")
};

constexpr ParamRow NumberRow(int kind, int offset, int digits, int firstDigit, DWORD low, DWORD high)
{
    return {ParamRowKind::Number, {offset, kind, digits, firstDigit}, low, high};
}
constexpr ParamRow OptionRow(int bit) { return {ParamRowKind::Option, {}, 0, 0, bit}; }
constexpr ParamRow ChoiceRow(int offset) { return {ParamRowKind::Choice, {offset, PARAM_KIND_U8, 0, 0}}; }
constexpr ParamRow SetZeroRow() { return {ParamRowKind::SetZero, {}}; }
constexpr ParamRow ReadoutRow(int kind = PARAM_KIND_NONE, int offset = -1, int digits = 0)
{
    return {ParamRowKind::Readout, {offset, kind, digits, 0}};
}
constexpr ParamRow DefaultRow() { return {ParamRowKind::Default, {}}; }

// ---- timers of the page itself (timers 1 to 3 are the switcher's)
constexpr UINT_PTR PARAM_TIMER_RESTORE = 11;
constexpr UINT PARAM_TIMER_RESTORE_MS = 1501;
constexpr UINT_PTR PARAM_TIMER_ZERO = 12;
constexpr UINT PARAM_TIMER_ZERO_MS = 1502;

// ---- ParamStatusByte (byte 7 of the block)
constexpr BYTE PARAM_STATUS_RESTORE = 0x01;
constexpr BYTE PARAM_STATUS_SET_ZERO = 0x02;
constexpr BYTE PARAM_STATUS_MODIFIED = 0x80;

// ---- looks
constexpr COLORREF PARAM_MAGENTA = 0xFF00FF;
constexpr COLORREF PARAM_GREEN = 0x00FF00;
constexpr COLORREF PARAM_KEEP_COLOR = 0x80000000;  // DrawItem: leave this colour as it is

constexpr int PARAM_MAX_ROWS = 32;
constexpr int PARAM_MAX_CAPTIONS = 40;
constexpr int PARAM_DIGITS = 12;

// Captions: green on black, left, no border, "宋体" 28 (26 where a page says so).
constexpr LabelLook kParamCaptionLook{.text = PARAM_GREEN, .back = LABEL_BLACK, .border = 0,
                                      .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28,
                                      .fontOther = FONT_SONG_28};
// A caption that frames a group of rows: a border and nothing else.
constexpr LabelLook kParamFrameLook{.text = PARAM_GREEN, .back = LABEL_BLACK, .borderColor = PARAM_GREEN,
                                    .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28,
                                    .fontOther = FONT_SONG_28};
// Both in "宋体" 26 outside Chinese; the red caption of the waiting state.
constexpr LabelLook kParamSmallCaptionLook = [] {
    LabelLook look = kParamCaptionLook;
    look.fontOther = FONT_SONG_26;
    return look;
}();
constexpr LabelLook kParamSmallFrameLook = [] {
    LabelLook look = kParamFrameLook;
    look.fontOther = FONT_SONG_26;
    return look;
}();
constexpr LabelLook kParamWaitingLook = [] {
    LabelLook look = kParamCaptionLook;
    look.text = LABEL_RED;
    return look;
}();
// A label's rectangle in Chinese and in the other languages.
struct ParamRectPair {
    LabelRect chinese;
    LabelRect other;
};
// Value cells: white on black, left with a margin of 2, no border, "宋体" 28.
constexpr LabelLook kParamValueLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .align = LABEL_ALIGN_LEFT,
                                    .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
// The Default cell: centred, with a border.
constexpr LabelLook kParamDefaultLook{.back = LABEL_BLACK, .marginX = 2, .fontChinese = FONT_SONG_28,
                                      .fontOther = FONT_SONG_28};

// What a page is: its number, group, counter, rows and neighbours.
struct ParamPageSpec {
    int page = 0;
    int dataGroup = 0;
    int modifyFlagByte = 0;            // its byte of ModifyFlags
    Relaxed<DWORD>* frameCounter = nullptr;
    int threshold = 0;                 // editable once the counter is above it
    std::span<const ParamRow> rows;    // the last is the Default row
    int menuPage = 25;                 // F2
    int partnerPage = 0;               // F3; 0: none
    BYTE partnerEditEnabled = 1;       // what F3 writes into the partner's EditEnabled
    int waitFirst = 0;                 // items refreshed while waiting
    int waitLast = -1;
    int liveFirst = 0;                 // items refreshed while editable (none when last < first)
    int liveLast = -1;
    int waitingCaption = -1;           // the caption that shows the waiting line; -1: none
    int numberF4Shape = LABEL_SHAPE_ARROW_RIGHT;
    int numberF5Shape = LABEL_SHAPE_ARROW_UP;
    int firstId = 0;                   // title; captions from +10, values from +50, keys from +90
};

// The block bytes that a group's transmit cycle sends, taken over from the controller's values
// once a waiting page passes its threshold, so that what it then sends is what it received.
struct ParamByteRange {
    int first;
    int last;
};
std::span<const ParamByteRange> GroupTakeOverRanges(int group);
// Copies those bytes of RxData into ParamBlock (each range as one store); the status byte is
// not among them.
void TakeOverGroupValues(int group);

// ---- every page's EditEnabled by page number (the parameter menu and F3 partners use it)
void RegisterEditEnabled(int page, BYTE* flag);
// Null for a page that has none (or is not built).
BYTE* EditEnabledOf(int page);
// Writes it; false (and nothing written) for a page that has none.
bool SetEditEnabled(int page, BYTE value);

class CParamPageDlg : public CDialog {
public:
    explicit CParamPageDlg(const ParamPageSpec& spec);
    ~CParamPageDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_captions[PARAM_MAX_CAPTIONS];
    CColorLabel m_values[PARAM_MAX_ROWS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nDataGroup;
    BYTE EditEnabled;
    int CursorRow;
    int DigitCursor;
    std::span<const ParamRow> m_rows;
    BYTE DigitEdited;
    int Digits[PARAM_DIGITS];
    BYTE ParamDataReady;

    // ---- the page
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    virtual void Relayout() = 0;
    void RebuildControls() { Relayout(); }
    virtual void OnEnterPage();
    // Formats a row from the block into its value label; an index the page lacks draws nothing.
    void DrawItem(int row, COLORREF textColor, COLORREF backColor, BYTE editing);
    void ShowWaitingState();

    virtual void OnKeyHome();
    virtual void OnKeyMenu();
    virtual void OnKeyPartner();
    virtual void OnKeyF4();
    virtual void OnKeyF5();
    virtual void OnOk();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

    const ParamPageSpec& Spec() const { return m_spec; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int DefaultRowIndex() const { return RowCount() - 1; }
    Relaxed<BYTE>& StatusByte() { return theMachineState.ParamBlock[m_nDataGroup][PARAM_STATUS_BYTE]; }
    // The row's stored value (0 for a row without one).
    DWORD RowValue(int row) const;
    // The digits the cursor walks on a row.
    int CursorDigits(int row) const;
    // Where digit c of the row's cursor digits stands in the row's editing text (past the
    // decimal point for the tenths digit).
    int CursorTextPosition(int row, int c) const;

protected:
    // ---- where a page departs from the model
    virtual void RefreshWhileWaiting();
    virtual void RefreshWhileEditable();
    // Just before the page turns editable (after the waiting refresh of that tick).
    virtual void BeforeTurningEditable() {}
    virtual void OnMediumTimer() {}
    // The row after `row` on F6.
    virtual int NextRow(int row) const;
    // The text of a row; false: the row draws nothing.
    virtual bool RowText(int row, BYTE editing, CString& text) const;
    // After the waiting state was shown (captions that only one state shows).
    virtual void OnWaitingStateShown() {}
    // After a row was drawn (rows that show or hide others).
    virtual void OnRowDrawn(int /*row*/) {}
    // False for rows that are not drawn at all (page 10's inactive item set).
    virtual bool RowDrawable(int /*row*/) const { return true; }
    // F5 on a choice row.
    virtual void StepChoice(int /*row*/) {}
    // F4 on the Default row, after DisplayStatus went to 0x11.
    virtual void AfterRestoreRequest() {}
    // The restore timer, before the Default row is drawn again.
    virtual void OnRestoreTimerRows() {}
    // The faces of F4 and F5 for the row under the cursor.
    virtual void SetRowFaces(int row);
    // The texts of the Default row and of the set-zero row.
    virtual CString DefaultRowText() const;
    virtual CString SetZeroRowText() const;

    // ---- shared steps
    // Creates the title, the captions, the value cells (the Default cell in its own look) and
    // the soft keys, then draws every row once. Frames are created last, below the rest.
    void LayoutParamPage(const LabelSpec& title, std::span<const LabelSpec> captions,
                         std::span<const LabelSpec> values, std::span<const SoftKeyFace, SOFT_KEYS> keys,
                         std::span<const int> frameCaptions = {});
    void DrawAllRows(COLORREF textColor, COLORREF backColor);
    void DrawCursorDigit(COLORREF textColor, COLORREF backColor);
    void LoadDigits(int row);
    DWORD DigitsValue(int row) const;
    void StoreRowValue(int row, DWORD value);
    void MarkModified();
    void SaveCheck();
    void ShowLabel(CColorLabel& label, bool shown);
    static void Repaint(CColorLabel& label);
    bool IsItemRow(int row) const;

private:
    void FastTick();
    void TurnEditable();
    void RequestRestore();
    void RequestSetZero();

    ParamPageSpec m_spec;

protected:
    DECLARE_MESSAGE_MAP()
};
