#pragma once
// Page 8: the proportional valve currents of data group 2 (bytes 24 to 59) in eight rows, two of
// them signed, with a notice about the hydraulic oil. Rows 6 and 7 blink red while fault codes
// 43 and 49 are active. F4 leads on to page 42.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CValveCurrent2Dlg;

constexpr UINT VALVE_CURRENT_TEMPLATE = 102;
constexpr int VALVE_CURRENT_PAGE = 8;
constexpr int VALVE_CURRENT_ROWS = 8;

class CValveCurrentDlg : public CDialog {
public:
    explicit CValveCurrentDlg(CValveCurrent2Dlg& secondPage);
    ~CValveCurrentDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_lblTitle;
    CColorLabel m_lblRows[VALVE_CURRENT_ROWS];
    CColorLabel m_lblValues[VALVE_CURRENT_ROWS];
    CColorLabel m_lblNotice;
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;
    BYTE m_bBlinkRow6;
    BYTE m_bBlinkRow7;

    BOOL OnInitDialog() override;
    void Relayout();
    // The language routine: Relayout, then the signed rows again.
    void RebuildControls();
    // Rows 6 and 7 in white (they are always shown).
    void EnableSignedRows();
    // Every cell from the received bytes: the shadow is shared with page 42, which copies this
    // page's changed bytes without drawing them.
    void OnEnterPage();
    void DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE flag);
    void RedrawAllItems();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Blink(CColorLabel& cell, BYTE active);

    CValveCurrent2Dlg& m_secondPage;
};

// "%d", or with a full-width minus unless the sign byte is 1 (also for 0).
CString FormatSignedValue(BYTE sign, BYTE value);
