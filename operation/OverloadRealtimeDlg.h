#pragma once
// Page 52: four overload values received from the controller (boom-1 pressure and angle, the
// overload count and time), redrawn on the slow timer.
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int OVERLOAD_REALTIME_PAGE = 52;
constexpr int OVERLOAD_VALUES = 4;

constexpr int IDC_OVERLOAD_REALTIME_TITLE = 20420;
constexpr int IDC_OVERLOAD_FIRST_CAPTION = 20423;
constexpr int IDC_OVERLOAD_REALTIME_FIRST_KEY = 20433;
constexpr int IDC_OVERLOAD_FIRST_VALUE = 20440;

// The text of value 0 to 3 from the received bytes of group 0 (empty for any other).
CString OverloadValueText(int value);

class COverloadRealtimeDlg : public CDialog {
public:
    COverloadRealtimeDlg();
    ~COverloadRealtimeDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_captions[OVERLOAD_VALUES];
    CColorLabel m_values[OVERLOAD_VALUES];
    CColorLabel m_keys[SOFT_KEYS];

    BOOL OnInitDialog() override;
    // Fresh labels in the present language, the values drawn once.
    void Relayout();
    void RebuildControls();
    void DrawValue(int value, COLORREF textColor, COLORREF backColor);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()
};
