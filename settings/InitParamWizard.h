#pragma once
// The initial-parameter wizard (pages 1, 2, 36, 53): what the four pages share. Each page is a
// table of rows (item, place in group 1's block, range, value texts) and a table of cursor
// positions; this base walks them for loading, storing, drawing and the keys.
//
// Group 1's block bytes 8 to 31 hold the 38 items (= InitParam.vorn bytes 0 to 23):
//   8 lo item 1, hi item 2     13 lo item 6, hi item 11    19 lo item 19, hi item 32
//   9 lo item 38, hi item 3    14 item 12 (whole byte)     20 lo item 34, hi item 35
//  10 lo item 4, hi item 5     15 lo item 14, hi item 15   21 lo item 37, hi item 36
//  11 lo item 10, hi item 7    16 lo item 16, hi item 17   22 lo item 21, hi item 26
//  12 lo item 8, hi item 9     17 item 20 (0 to 255)       23 lo item 22, hi item 31
//  18 lo item 18, hi item 13   24 lo item 23, hi item 33   25 lo item 24, hi item 25
//  26 terminal prefix (two digits), 27 1 once saved, 28-31 terminal number (u32 LE)
#include <span>
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int INIT_PARAM_DATA_GROUP = 1;
constexpr int WIZARD_PAGE_1 = 1;
constexpr int WIZARD_PAGE_2 = 2;
constexpr int WIZARD_PAGE_3 = 36;
constexpr int WIZARD_PAGE_4 = 53;
constexpr UINT WIZARD_TEMPLATE = 102;

constexpr int WIZARD_ROWS = 10;
constexpr int WIZARD_ELEMENTS = 27;  // page 36 uses elements 0 to 12 and 24 to 26

constexpr COLORREF WIZARD_GREEN = 0x00FF00;
constexpr COLORREF WIZARD_MAGENTA = 0xFF00FF;
constexpr COLORREF WIZARD_BLUE = 0xFF0000;

// Where a row's value lives in group 1's block.
enum class WizardPlace : BYTE {
    Low,       // bits 0-3 of the byte
    High,      // bits 4-7
    LowByte,   // loaded from bits 0-3, stored as the whole byte (item 12)
    Digits3,   // three decimal digits, one byte (item 20)
    Terminal,  // two prefix digits in byte 26, eight number digits in bytes 28-31 (item 27)
    Identity,  // shown only: the display identity, bytes 48-53 (item 28)
    Version,   // shown only: two bytes "%2X.%X" (items 29, 30)
};

// Texts built into the program for a row: entry v - min for value v; a null English entry: the
// Chinese text in every language.
struct WizardBuiltInTexts {
    const wchar_t* chinese[8];
    const wchar_t* english[8];
    int count;
    const wchar_t* otherwise;  // any other value, every language
};

struct WizardRow {
    int item;
    WizardPlace place;
    int byte;
    DWORD min;
    DWORD max;
    int element;                        // ItemValues element (the first digit for digit rows)
    const WizardBuiltInTexts* builtIn;  // null: the page's value texts in the tables
    bool addsToByte = false;            // the byte's other half was written by an earlier page
    bool storedLater = false;           // written by page 53's save, not by this page
};

// One place of the cursor: a row, or one digit of a digit row.
struct WizardPosition {
    int row;
    int element;
    int digitAt = -1;  // the digit's character in the row's editing text; -1: the whole row
};

// How a page looks (Relayout) and what its keys do.
enum class WizardKeyAction : BYTE { Nothing, Previous, Next, Save, ValueUp, ValueDown, NextPosition };
struct WizardPageLook {
    int page;
    int titleId;
    const wchar_t* titleChinese;  // null: the table title in Chinese too
    int captionFirstId;
    int captionCount;
    const int* captionY;          // design y of each caption
    const int* captionHeight;     // design height of each caption
    const LabelText* captions;    // captionCount entries
    int valueFirstId;
    int valueCount;
    int keyFirstId;
    SoftKeyFace keys[SOFT_KEYS];
    WizardKeyAction actions[SOFT_KEYS];
    bool smallValuesAbove2;       // value cells in "宋体" 26 when Language is 2 or more
    bool raiseValues;             // value cells raised to the top after creation
    int statusId;                 // 0: no status line
    int previousPage;
    int nextPage;
};

// The block's initial-parameter checksum: 0xFFFF - (sum of bytes 8 to 31 mod 0x10000).
WORD InitParamChecksum();
// Writes bytes [offset, offset + count) of a group's block as one unit against the transmit
// scheduler (a value of several bytes never goes out half old, half new).
void StoreBlockValue(int group, int offset, const BYTE* bytes, int count);

class CInitParamWizardPage : public CDialog {
public:
    CInitParamWizardPage(const WizardPageLook& look, std::span<const WizardRow> rows,
                         std::span<const WizardPosition> positions);
    ~CInitParamWizardPage() override;

    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_status;
    CColorLabel m_captions[WIZARD_ROWS];
    CColorLabel m_values[WIZARD_ROWS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nDataGroup;
    int CursorPos;
    DWORD ItemValues[WIZARD_ELEMENTS] = {};
    DWORD ItemMin[WIZARD_ELEMENTS] = {};
    DWORD ItemMax[WIZARD_ELEMENTS] = {};

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // The items from the block, then every row drawn white on black.
    void LoadFromParams();
    // The page's items into the block (page 53 writes its own inside the save).
    void StoreToParams();
    // The row's value text into its cell in those colours; editing selects item 20's padded form.
    void DrawItem(int row, COLORREF textColor, COLORREF backColor, BYTE editing = 0);
    void SetCaptionColors(int row, COLORREF textColor, COLORREF backColor);
    // One digit of a digit row, magenta on white, straight into the value cell.
    void DrawCursorDigit(int row, int at, int value, COLORREF textColor, COLORREF backColor);
    void OnEnterPage();
    void Relayout();
    // The language routine.
    void RebuildControls();
    // The value text of a row as DrawItem shows it.
    CString FormatItem(int row, BYTE editing) const;
    // The value of an item of this page (its number as in the block), digits combined.
    DWORD ItemValue(int item) const;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

    // Page 53's save and its wait; the other pages have none.
    virtual void SaveParams() {}
    virtual void StopSaveWait() {}
    virtual void OnPageTimer(UINT_PTR) {}
    virtual bool HasSaveWait() const { return false; }
    void ShowStatusLine(bool shown);
    // StoreToParams with further rows whose values come from other pages (page 53's save).
    void StoreToParamsWith(std::span<const WizardRow> extraRows, const DWORD* extraValues);

    void ValueUp();
    void ValueDown();
    void NextPosition();
    void MarkRow(int row);
    void UnmarkRow(int row);
    const WizardRow* RowOf(int row) const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    const WizardPageLook& m_look;
    std::span<const WizardRow> m_rows;
    std::span<const WizardPosition> m_positions;
};
