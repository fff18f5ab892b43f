#pragma once
// The link library's application object: the one link every CConnectServer works on, its
// watcher thread and its start when the program loads the library.
//
// Threads: the callers (the user-interface thread, the pump-test senders), the watcher and the
// socket's receiver. m_lock guards the socket pointer, the target, the window and the flags; it
// is held only for short steps, never across a connect, a send, a receive or a wait for the
// window's thread. Every state is posted to the window under the lock, so states reach it in
// the order the library found them.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include "netlink/LinkSocket.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

constexpr DWORD LINK_WATCH_ROUND_MS = 3000;  // a watcher round waits at most this long
constexpr int LINK_CONNECT_TIMEOUT_MS = 3000;
constexpr int LINK_SEND_TIMEOUT_MS = 5000;
constexpr DWORD LINK_START_NOTICE_MS = 5000;  // the start's wait for the address-change notice
constexpr int LINK_SERVER_ADDRESS_CHARS = 16;  // 15 characters and the terminator

class CKavoSocketApp : public CWinApp {
public:
    CKavoSocketApp();
    ~CKavoSocketApp() override;

    // The library's start: the adapter's default addresses, the address-change notice, the
    // first route check. FALSE (after message 101) when the socket layer cannot be used.
    BOOL InitInstance() override;
    // Stops the watcher and the receiver, then closes the wake event.
    int ExitInstance() override;

    BOOL StartWatchThread();
    void StopWatchThread();

    // ---- what CConnectServer does on the link
    void ConnectServer(CWnd* window, LPCTSTR address, WORD port);
    void SetServerAddr(LPCTSTR address, WORD port);
    void GetServerAddr(LPTSTR address, WORD& port);
    int Send(const char* bytes, int count);
    // The receiver of socket ended (the server closed it, or an error).
    void OnReceiverEnded(CLinkSocket* socket);
    bool Ending() const { return m_bEnding.load(); }

    // ---- the fields, in order
    std::shared_ptr<CLinkSocket> m_pSocket;  // the connected socket; none before the first connect
    CWnd* m_pWnd = nullptr;
    wchar_t m_szServerAddr[LINK_SERVER_ADDRESS_CHARS] = {};
    WORD m_nServerPort = 0;
    HANDLE m_hWatchThread = nullptr;
    HANDLE m_hWakeEvent = nullptr;
    std::atomic<LONG> m_lStopWatch{0};
    std::atomic<int> m_nCablePlugged{0};
    std::atomic<int> m_nConnected{0};

private:
    static DWORD WatchThreadProc(LPVOID parameter);
    void WatchRound();
    // One connect attempt on a fresh socket; the connected socket or null.
    std::shared_ptr<CLinkSocket> TryConnect(CWnd* windowObject, HWND window, const std::wstring& address, WORD port);
    // Takes the link's socket away and shuts it down (its receiver ends, senders fail at once).
    void DropSocket();
    // Sets the target (under m_lock) and starts a new generation of connects.
    void PointAt(const wchar_t* address, WORD port);
    // Under m_threadLock.
    BOOL StartWatchLocked();
    void StopWatchLocked();
    void EnsureWatcher();
    // Posts a state to the window (under m_lock).
    void ReportLocked(WPARAM state);
    // The route check to the probe address: 1 for a direct or indirect route.
    int ProbeRoute();

    std::mutex m_lock;
    std::mutex m_threadLock;  // starting and stopping the watcher
    HWND m_hWnd = nullptr;    // m_pWnd's window, by which it is checked and reached
    unsigned m_nGeneration = 0;  // counts the changes of target and the forced reconnects
    std::shared_ptr<CLinkSocket> m_pConnecting;  // the attempt in progress, cancelled on re-pointing
    bool m_bNoRouteReported = false;
    bool m_bConnectAtOnce = false;
    std::atomic<bool> m_bWatcherRunning{false};
    std::atomic<bool> m_bEnding{false};
    std::wstring m_strProbeAddress;  // set before the watcher starts
};

// The library's one application object.
CKavoSocketApp& TheKavoSocketApp();
