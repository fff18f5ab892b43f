#pragma once
// Page 35: the boom pressure-holding test. F3 sets the start bit that CAN_HOLD_COMMAND carries to
// the controller while the page is shown; the page shows each boom slot's counter, start and done
// dates and a lamp for each slot under holding. F2 leads to the boom station page 80.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr UINT BOOM_HOLD_TEMPLATE = 102;
constexpr int BOOM_HOLD_PAGE = 35;
constexpr int BOOM_HOLD_SLOTS = 12;  // boom k / 2 + 1, opening for even k, retracting for odd k
constexpr int BOOM_HOLD_CAPTIONS = 48;
constexpr int BOOM_HOLD_CELLS = 48;  // 4 k: counter, 4 k + 1: start, 4 k + 2: done, 4 k + 3: lamp

class CBoomHoldPressureDlg : public CDialog {
public:
    CBoomHoldPressureDlg();
    ~CBoomHoldPressureDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_lblTitle;
    CColorLabel m_lblCaptions[BOOM_HOLD_CAPTIONS];
    CColorLabel m_lblCells[BOOM_HOLD_CELLS];
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;
    int m_nNewMask;
    int m_nOldMask;

    BOOL OnInitDialog() override;
    void Relayout();
    void OnEnterPage() {}
    void DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE flag);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void SetStartCaption(bool started);
    void UpdateLamps();
};
