// CConnectServer: a facade over the library's one link.
#include "netlink/KavoSocket.h"

#include <cwchar>
#include <mutex>
#include <vector>
#include "netlink/KavoSocketApp.h"
#include "platform/Net.h"

// Shared by every instance; an empty first character means that no address has been stored yet.
wchar_t CConnectServer::m_tszMAC[32] = {};

CConnectServer::CConnectServer() = default;
// Copying and assignment transfer nothing, because the calls below all act on the one object from
// TheKavoSocketApp().
CConnectServer::CConnectServer(const CConnectServer&) {}
CConnectServer::~CConnectServer() = default;
CConnectServer& CConnectServer::operator=(const CConnectServer&) { return *this; }

void CConnectServer::ConnectServer(CWnd* window, LPCTSTR address, WORD port)
{
    TheKavoSocketApp().ConnectServer(window, address, port);
}

void CConnectServer::SetServerAddr(LPCTSTR address, WORD port) { TheKavoSocketApp().SetServerAddr(address, port); }

void CConnectServer::GetServerAddr(LPTSTR address, WORD& port) { TheKavoSocketApp().GetServerAddr(address, port); }

int CConnectServer::Send(const char* bytes, int count) { return TheKavoSocketApp().Send(bytes, count); }

BOOL CConnectServer::IsCablePlugin() { return TheKavoSocketApp().m_nCablePlugged.load() ? TRUE : FALSE; }

BOOL CConnectServer::IsConnectedServer()
{
    const CKavoSocketApp& app = TheKavoSocketApp();
    // The cable flag comes first, so an unplugged cable gives FALSE even while the connected flag
    // is still set. The two loads are separate, not one snapshot.
    return app.m_nCablePlugged.load() && app.m_nConnected.load() ? TRUE : FALSE;
}

unsigned long CConnectServer::GetNumberOfNetDevice()
{
    DWORD count = 0;
    // One interface is left out of the result: 3 gives 2. Stopping at 0 or 1 also keeps the
    // unsigned subtraction from wrapping.
    if (GetNumberOfInterfaces(&count) != NO_ERROR || count <= 1)
        return 0;
    return count - 1;
}

// Returns the static array itself, so the caller must not free it. Null means a query failed; the
// array stays empty and the next call tries again.
wchar_t* CConnectServer::GetMacAddress()
{
    // Two first callers at once ask the platform once; the text never changes afterwards.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (m_tszMAC[0] != L'\0')
        return m_tszMAC;
    ULONG size = 0;
    // With no buffer, the overflow error is the expected answer and brings the needed size in
    // bytes.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return nullptr;
    // Rounds up to whole structures, so the buffer is never shorter than size and is aligned for
    // them.
    std::vector<IP_ADAPTER_INFO> adapters((size + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO));
    if (GetAdaptersInfo(adapters.data(), &size) != NO_ERROR)
        return nullptr;
    const BYTE* a = adapters[0].Address;
    // Only the first adapter in the list counts. Six bytes make 17 characters and a terminator,
    // well within the 32.
    std::swprintf(m_tszMAC, sizeof m_tszMAC / sizeof m_tszMAC[0], L"%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2],
                  a[3], a[4], a[5]);
    return m_tszMAC;
}
