#include "service/NetSettingsDlg.h"

#include <cstdio>
#include <cwchar>

#include "machine/MachineState.h"
#include "netlink/KavoSocket.h"
#include "service/PumpTestLink.h"
#include "service/TestStationDlg.h"
#include "ui/PlainPage.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kLightGrey = 0xA8A8A8;
constexpr int kConnectingLabel = 5;
constexpr int kMacLabel = 12;
constexpr int kLinkLabel = 13;
const wchar_t kNetConfigPath[] = L"\\VornZN\\NetConfig.ini";
const wchar_t kBuiltInDisplayAddress[] = L"192.168.10.20";

struct NetLabel {
    const wchar_t* text;
    RECT rect;
    COLORREF color;
    int align;
};
const NetLabel kLabels[NET_SETTINGS_LABELS] = {
    {L"服务器IP：", {10, 60, 160, 86}, kWhite, LABEL_ALIGN_RIGHT},
    {L"服务器端口：", {10, 90, 160, 116}, kWhite, LABEL_ALIGN_RIGHT},
    {L"显示屏IP：", {10, 120, 160, 146}, kWhite, LABEL_ALIGN_RIGHT},
    {L"显示屏MAC：", {10, 150, 160, 176}, kWhite, LABEL_ALIGN_RIGHT},
    {L"网络状态：", {10, 185, 160, 211}, kWhite, LABEL_ALIGN_RIGHT},
    {L"正在连接服务器...", {180, 215, 440, 241}, kRed, LABEL_ALIGN_LEFT},
    {L"网络连接异常说明：", {10, 250, 300, 276}, kRed, LABEL_ALIGN_LEFT},
    {L"1.请检查显示屏、转接头、无线AP连线是否正确；", {10, 278, 578, 304}, kRed, LABEL_ALIGN_LEFT},
    {L"2.请检查无线AP天线是否连接并放在电控柜外；", {10, 306, 578, 332}, kRed, LABEL_ALIGN_LEFT},
    {L"3.请检查服务器IP和端口是否设置正确，或无线信\n  号太弱；", {10, 334, 578, 386}, kRed, LABEL_ALIGN_LEFT},
    {L"4.请检查转接头和无线AP是否损坏(更换转接头和无\n  线AP，重新连接网络)；", {10, 388, 578, 440}, kRed,
     LABEL_ALIGN_LEFT},
    {L"5.如果问题仍然存在，请采用PDA手工记录数据。", {10, 439, 578, 465}, kRed, LABEL_ALIGN_LEFT},
    {L"00-00-00-00-00", {180, 153, 500, 179}, kLightGrey, LABEL_ALIGN_LEFT},
    {L"未连接服务器", {220, 185, 400, 211}, kRed, LABEL_ALIGN_LEFT},
};

LOGFONT FieldFont()
{
    LOGFONT font{};
    font.lfHeight = 28;
    font.lfWeight = 400;
    font.lfCharSet = 134;
    std::wcsncpy(font.lfFaceName, L"宋体", LF_FACESIZE - 1);
    return font;
}

void StyleField(CDigitEdit& field, COLORREF text)
{
    field.m_crText = text;
    field.m_crBack = 0x000000;
    field.m_bFill = 1;
    field.m_bBorder = 0;
    field.m_nAlign = LABEL_ALIGN_LEFT;
    field.SetFont(FieldFont());
}

// The display's own address: the adapter's default of EmacSetting.ini.
CString DisplayAddress()
{
    CIniFile settings;
    wchar_t address[32] = {};
    if (settings.Load(L"\\VornZN\\EmacSetting.ini"))
        settings.GetString(L"TcpIp", L"IpAddress", kBuiltInDisplayAddress, address, 31);
    else
        std::wcsncpy(address, kBuiltInDisplayAddress, 31);
    settings.Close();
    unsigned a, b, c, d;
    wchar_t rest = 0;
    if (std::swscanf(address, L"%u.%u.%u.%u%lc", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255) {
        std::fprintf(stderr, "NetSettings: EmacSetting.ini IpAddress is no address; the built-in one is shown\n");
        return kBuiltInDisplayAddress;
    }
    return address;
}

}  // namespace

BEGIN_MESSAGE_MAP(CNetSettingsDlg, CBasePageDlg)
ON_MESSAGE(WM_LINK_STATE, &CNetSettingsDlg::OnLinkState)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CNetSettingsDlg::CNetSettingsDlg() : CBasePageDlg(TEST_STATION_TEMPLATE, nullptr), m_EditField(0), m_ServerIp{}, m_ServerPort(8888)
{
    m_nTextGroup = NET_SETTINGS_PAGE;
    m_nDataGroup = 0;
}

BOOL CNetSettingsDlg::OnInitDialog()
{
    CBasePageDlg::OnInitDialog();
    // The file is kept loaded; a missing one is created by the first F6.
    m_Ini.LoadForWrite(kNetConfigPath);
    m_Ini.GetString(L"Server", L"IP", L"0.0.0.0", m_ServerIp, 15);
    m_ServerIp[15] = L'\0';
    const int port = m_Ini.GetInt(L"Server", L"Port", 8888);
    m_ServerPort = static_cast<WORD>(port > 0xFFFF ? 8888 : port);

    m_Font.CreateFont(24, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, L"宋体");
    for (int i = 0; i < NET_SETTINGS_LABELS; ++i) {
        CColorLabel& label = m_Labels[i];
        label.Create(kLabels[i].text, WS_CHILD | WS_VISIBLE, kLabels[i].rect, this, NET_SETTINGS_FIRST_LABEL_ID + i);
        label.m_strText = kLabels[i].text;
        label.m_crText = kLabels[i].color;
        label.m_crBack = 0x000000;
        label.m_bFill = 1;
        label.m_bBorder = 0;
        label.m_nAlign = kLabels[i].align;
        label.m_pFont = &m_Font;
    }
    if (const wchar_t* mac = CConnectServer::GetMacAddress())
        m_Labels[kMacLabel].m_strText = mac;

    m_bmConnected.LoadBitmap(LINK_BITMAP_CONNECTED);
    m_bmBroken.LoadBitmap(LINK_BITMAP_BROKEN);
    m_LinkBitmap.Create(L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(180, 178, 214, 214), this, NET_LINK_BITMAP_ID);
    m_LinkBitmap.SetBitmap(m_bmBroken);

    m_ServerIpEdit.Create(L"", WS_CHILD | WS_VISIBLE, CRect(180, 60, 400, 86), this, NET_SERVER_IP_ID);
    StyleField(m_ServerIpEdit, kWhite);
    m_ServerIpEdit.SetEditMode(FALSE);
    m_ServerIpEdit.SetAddress(m_ServerIp);
    m_DisplayIpEdit.Create(L"", WS_CHILD | WS_VISIBLE, CRect(180, 120, 400, 146), this, NET_DISPLAY_IP_ID);
    StyleField(m_DisplayIpEdit, kLightGrey);
    m_DisplayIpEdit.SetEditMode(FALSE);
    m_DisplayIpEdit.SetAddress(DisplayAddress());

    m_PortEdit.Create(L"", WS_CHILD | WS_VISIBLE, CRect(180, 90, 400, 116), this, NET_PORT_ID);
    StyleField(m_PortEdit, kWhite);
    m_PortEdit.m_nDigits = 5;
    m_PortEdit.m_nFormat = DIGIT_FORMAT_PAD_EDIT;
    m_PortEdit.m_nMax = 65535;
    std::swprintf(m_PortEdit.m_szText, DIGIT_TEXT_CHARS, L"%ld", static_cast<long>(m_ServerPort));
    m_PortEdit.SetEditMode(FALSE);

    m_title.m_strText = L"网络设置";
    m_softKeys[1].m_strText = L"返回";
    m_softKeys[2].m_strText = L"";
    m_softKeys[2].m_nShape = LABEL_SHAPE_ARROW_RIGHT;
    m_softKeys[3].m_strText = L"";
    m_softKeys[3].m_nShape = LABEL_SHAPE_ARROW_UP;
    m_softKeys[4].m_strText = L"编辑\nＩＰ";
    m_softKeys[5].m_strText = L"连接\n网络";
    for (CColorLabel& key : m_softKeys)
        key.Invalidate(TRUE);
    RegisterLinkPage(NET_SETTINGS_PAGE, this);
    return TRUE;
}

void CNetSettingsDlg::OnKeyF2() { theMachineState.RequestedPage = 80; }

void CNetSettingsDlg::OnKeyF3()
{
    if (m_EditField >= 1 && m_EditField <= 4)
        m_ServerIpEdit.PostRight();
    else if (m_EditField == 5)
        m_PortEdit.PostRight();
}

void CNetSettingsDlg::OnKeyF4()
{
    if (m_EditField >= 1 && m_EditField <= 4)
        m_ServerIpEdit.PostUp();
    else if (m_EditField == 5)
        m_PortEdit.PostUp();
}

void CNetSettingsDlg::OnKeyF5()
{
    m_EditField = m_EditField >= 5 ? 1 : static_cast<BYTE>(m_EditField + 1);
    if (m_EditField <= 4) {
        m_PortEdit.PostEditMode(FALSE);
        m_ServerIpEdit.PostEditMode(TRUE);
        m_ServerIpEdit.PostSetOctetPos(m_EditField - 1, 0);
    } else {
        m_ServerIpEdit.PostEditMode(FALSE);
        m_PortEdit.PostEditMode(TRUE);
    }
}

void CNetSettingsDlg::OnKeyF6() { Connect(); }

void CNetSettingsDlg::Connect()
{
    const wchar_t* address = m_ServerIpEdit.GetAddress();
    std::wcsncpy(m_ServerIp, (address && *address) ? address : L"0.0.0.0", 15);
    m_ServerIp[15] = L'\0';
    m_Ini.SetString(L"Server", L"IP", m_ServerIp, FALSE);
    m_ServerPort = static_cast<WORD>(std::wcstoul(m_PortEdit.m_szText, nullptr, 10) & 0xFFFF);
    wchar_t port[16];
    std::swprintf(port, 16, L"%d", static_cast<int>(m_ServerPort));
    m_Ini.SetString(L"Server", L"Port", port, TRUE);
    ConnectTestServer(m_ServerIp, m_ServerPort);
}

void CNetSettingsDlg::ShowLinkState(BYTE state)
{
    const LinkStripLook look = LinkStripFor(state);
    m_Labels[kLinkLabel].m_strText = look.text;
    m_Labels[kLinkLabel].m_crText = look.color;
    m_Labels[kConnectingLabel].ShowWindow(state == LINK_CONNECTED || state == LINK_NO_ROUTE ? SW_HIDE : SW_SHOW);
    m_LinkBitmap.SetBitmap(look.bitmap == LINK_BITMAP_CONNECTED ? m_bmConnected : m_bmBroken);
    m_Labels[kLinkLabel].Invalidate(TRUE);
    m_LinkBitmap.Invalidate(TRUE);
    m_shownLinkState = state;
}

LRESULT CNetSettingsDlg::OnLinkState(WPARAM state, LPARAM)
{
    const BYTE s = static_cast<BYTE>(state);
    if (s != m_shownLinkState)
        ShowLinkState(s);
    return 0;
}

void CNetSettingsDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CBasePageDlg::OnActivate(state, other, minimized);
    m_EditField = 0;
    if (m_ServerIpEdit.GetSafeHwnd()) {
        m_ServerIpEdit.PostEditMode(FALSE);
        m_PortEdit.PostEditMode(FALSE);
    }
    const BYTE link = LinkState;
    ShowLinkState(link >= 1 && link <= 5 ? static_cast<BYTE>(LINK_CONNECTED) : link);
}
