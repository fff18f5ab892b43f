#pragma once
// Page 42: twelve valve currents in two columns, five angles with the state of their sensors and
// the state of the boom damping (data group 2, bytes 32 to 75). F3 goes back to page 8.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

class CValveCurrentDlg;

constexpr UINT VALVE_CURRENT2_TEMPLATE = 102;
constexpr int VALVE_CURRENT2_PAGE = 42;
constexpr int VALVE_CURRENT2_CAPTIONS = 28;
constexpr int VALVE_CURRENT2_CELLS = 23;
constexpr int VALVE_CURRENT2_SENSOR_CELL = 17;  // 17 to 21: the angle sensors
constexpr int VALVE_CURRENT2_DAMPING_CELL = 22;
constexpr int VALVE_CURRENT2_STATES_ITEM = 22;   // byte 70: the sensor and damping states

class CValveCurrent2Dlg : public CDialog {
public:
    explicit CValveCurrent2Dlg(CValveCurrentDlg& firstPage);
    ~CValveCurrent2Dlg() override;

    // ---- members, in order
    CColorLabel m_lblTitle;
    CColorLabel m_lblRows[VALVE_CURRENT2_CAPTIONS];
    CColorLabel m_lblValues[VALVE_CURRENT2_CELLS];
    CColorLabel m_lblKeys[SOFT_KEYS];
    int m_nDataGroup;
    int m_nTextGroup;

    BOOL OnInitDialog() override;
    void Relayout();
    void RebuildControls();
    // Every cell from the received bytes (the shadow is shared with page 8).
    void OnEnterPage();
    void DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE flag);
    // Items 0 to 16 and 22.
    void RedrawAllItems();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CValveCurrentDlg& m_firstPage;
};
