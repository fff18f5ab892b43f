#pragma once
// Page 40: the system (main cylinder) pressure-holding test: the automatic holding count, entered
// digit by digit (0 to 100), the reversing hold mode, the accumulated count, the start and done
// stamps and the status line. F3 sets the start bit that CAN_HOLD_COMMAND carries to the
// controller while the page is shown. F2 leads to the pump station page 81.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr UINT SYSTEM_HOLD_TEMPLATE = 102;
constexpr int SYSTEM_HOLD_PAGE = 40;
constexpr int SYSTEM_HOLD_CAPTION_MEMBERS = 10;
constexpr int SYSTEM_HOLD_CAPTIONS = 5;
constexpr int SYSTEM_HOLD_CELL_MEMBERS = 15;
constexpr int SYSTEM_HOLD_CELLS = 6;
constexpr int SYSTEM_HOLD_COUNT_CELL = 0;
constexpr int SYSTEM_HOLD_MODE_CELL = 1;
constexpr int SYSTEM_HOLD_STATUS_CELL = 5;
constexpr int SYSTEM_HOLD_NO_FIELD = 5;
constexpr int IDC_SYSTEM_HOLD_FIRST_CELL = 20030;

class CSystemHoldPressureDlg : public CDialog {
public:
    CSystemHoldPressureDlg();
    ~CSystemHoldPressureDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_lblTitle;
    CColorLabel m_lblCaptions[SYSTEM_HOLD_CAPTION_MEMBERS];
    CColorLabel m_lblCells[SYSTEM_HOLD_CELL_MEMBERS];
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;
    BYTE m_nTick;
    BYTE m_bStarted;
    int m_nField;  // 0 the count, 1 the mode, 5 none
    int m_nDigitPos;  // 0 hundreds, 1 tens, 2 ones
    BYTE m_bDigitsEdited;
    int m_nOnes;
    int m_nTens;
    int m_nHundreds;
    int m_nCursorDigit;

    BOOL OnInitDialog() override;
    void Relayout();
    void OnEnterPage();
    void DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE flag);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void NextDigit();
    void StepUp();
    void Confirm();
    // The digit at the cursor: magenta on white; an old digit left behind: magenta on black.
    void DrawCursorDigit(int position, int digit, bool cursor);
    int& DigitAt(int position);
    void SetStartCaption(bool started);
};
