#pragma once
// Page 21: eleven identity and configuration items of the machine and the display (versions,
// serials, chassis and remote-control type, hydraulic system, GPS number and position, pump
// number). Every value is read from the hub when it is drawn. F6 opens the password panel for
// the initial-parameter wizard.
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int DEVICE_INFO_PAGE = 21;
constexpr int DEVICE_INFO_ITEMS = 11;

constexpr int IDC_DEVICE_INFO_TITLE = 6200;
constexpr int IDC_DEVICE_INFO_FIRST_CAPTION = 6210;
constexpr int IDC_DEVICE_INFO_FIRST_KEY = 6300;
constexpr int IDC_DEVICE_INFO_FIRST_VALUE = 6310;

// The text of item 0 to 10 (empty for any other).
CString DeviceInfoItemText(int item);

class CDeviceInfoDlg : public CDialog {
public:
    CDeviceInfoDlg();
    ~CDeviceInfoDlg() override;

    int m_nTextGroup;
    int m_nDataGroup;
    CColorLabel m_title;
    CColorLabel m_captions[DEVICE_INFO_ITEMS];
    CColorLabel m_values[DEVICE_INFO_ITEMS];
    CColorLabel m_keys[SOFT_KEYS];

    BOOL OnInitDialog() override;
    // Fresh labels in the present language, all items drawn.
    void Relayout();
    // Every item again, so nothing shows the zeros of start-up.
    void OnEnterPage();
    void DrawItem(int item, COLORREF textColor, COLORREF backColor);
    void RedrawAllItems();
    // After a confirmed initial-parameter save: InitParam.vorn into group 1's block, then all
    // items.
    void ReloadDeviceInfo();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()
};
