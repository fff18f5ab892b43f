#pragma once
// Page 94: the test server's address and port, stored in NetConfig.ini and connected to at
// once; the display's own addresses and the state of the server link.
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "ui/BasePageDlg.h"
#include "ui/ColorLabel.h"
#include "ui/DigitEdit.h"
#include "ui/IniFile.h"

constexpr int NET_SETTINGS_PAGE = 94;
constexpr int NET_SETTINGS_LABELS = 14;
constexpr int NET_SETTINGS_FIRST_LABEL_ID = 9401;
constexpr int NET_SERVER_IP_ID = 9420;
constexpr int NET_DISPLAY_IP_ID = 9421;
constexpr int NET_PORT_ID = 9422;
constexpr int NET_LINK_BITMAP_ID = 9423;

class CNetSettingsDlg : public CBasePageDlg {
public:
    CNetSettingsDlg();

    CColorLabel m_Labels[NET_SETTINGS_LABELS];
    CIpDigitEdit m_ServerIpEdit;
    CIpDigitEdit m_DisplayIpEdit;
    CLimitedDigitEdit m_PortEdit;
    CStatic m_LinkBitmap;
    CFont m_Font;
    BYTE m_EditField;
    wchar_t m_ServerIp[32];
    WORD m_ServerPort;
    CIniFile m_Ini;

    BOOL OnInitDialog() override;
    void OnKeyF2() override;
    void OnKeyF3() override;
    void OnKeyF4() override;
    void OnKeyF5() override;
    void OnKeyF6() override;
    void Connect();

protected:
    void ShowLinkState(BYTE state);
    afx_msg LRESULT OnLinkState(WPARAM state, LPARAM);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()

    BYTE m_shownLinkState = 0;
    CBitmap m_bmConnected;
    CBitmap m_bmBroken;
};
