#pragma once
// The network link library (KavoSocket): one process-wide TCP client link to a server. Every
// CConnectServer object works on that one link; states and received data reach the window
// given to ConnectServer as messages.
#include "platform/WinTypes.h"

class CWnd;

// wParam: the received bytes followed by at least two zero bytes; lParam: their count (1 to
// 4094). Sent, not posted: the bytes are valid only while the message is handled.
constexpr UINT WM_LINK_DATA = 0x1788;
// wParam: one of the link states below; lParam 0. Posted.
constexpr UINT WM_LINK_STATE = 0x1789;
constexpr WPARAM LINK_DOWN = 0;       // a connect attempt failed, the connection ended, or a send failed
constexpr WPARAM LINK_CONNECTED = 5;
constexpr WPARAM LINK_NO_ROUTE = 6;   // no route to the network

#define KAVO_SOCKET_EXPORT __attribute__((visibility("default")))

class KAVO_SOCKET_EXPORT CConnectServer {
public:
    // None of these touches the link: the destructor leaves it running.
    CConnectServer();
    CConnectServer(const CConnectServer& other);
    virtual ~CConnectServer();
    CConnectServer& operator=(const CConnectServer& other);

    // Points the link at a server (dotted IPv4 text, at most 15 characters are kept) and its
    // window, and (re)connects at once; starts the watcher when none runs.
    void ConnectServer(CWnd* window, LPCTSTR address, WORD port);
    // As ConnectServer without changing the window; with the stored address and port it only
    // wakes the watcher.
    void SetServerAddr(LPCTSTR address, WORD port);
    // The stored address (at most 16 characters with the terminator) and port.
    void GetServerAddr(LPTSTR address, WORD& port);
    // Sends every byte (waiting at most 5 s while the server takes nothing): the count sent, or
    // 0 or -1 when the link is down, which is also reported as LINK_DOWN.
    int Send(const char* bytes, int count);

    // The last route check found a route to the network.
    static BOOL IsCablePlugin();
    // A route and a connection.
    static BOOL IsConnectedServer();
    // The network interfaces besides the loopback.
    static unsigned long GetNumberOfNetDevice();
    // The first adapter's hardware address as "XX-XX-XX-XX-XX-XX", asked once per process;
    // null while the platform gives none.
    static wchar_t* GetMacAddress();

    static wchar_t m_tszMAC[32];
};
