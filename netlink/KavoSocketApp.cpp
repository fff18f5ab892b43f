#include "netlink/KavoSocketApp.h"

#include <cstdio>
#include <cwchar>
#include <sys/time.h>
#include "emac/EmacAddresses.h"
#include "emac/KavoEmacSetting.h"
#include "netlink/KavoSocket.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Net.h"

namespace {
// The library's own message 101.
const wchar_t kSocketsInitFailed[] = L"Windows sockets initialization failed.";

CKavoSocketApp g_linkApp;

bool IsRouteToNetwork(DWORD type) { return type == MIB_IPROUTE_TYPE_DIRECT || type == MIB_IPROUTE_TYPE_INDIRECT; }

timeval Milliseconds(int ms)
{
    timeval limit{};
    limit.tv_sec = ms / 1000;
    limit.tv_usec = (ms % 1000) * 1000;
    return limit;
}
}  // namespace

CKavoSocketApp& TheKavoSocketApp() { return g_linkApp; }

CKavoSocketApp::CKavoSocketApp() : CWinApp(libraryApplication)
{
    // The wake event lives as long as the library, so no thread ever waits on a closed one.
    m_hWakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

CKavoSocketApp::~CKavoSocketApp()
{
    if (!m_bEnding.load())
        ExitInstance();
}

BOOL CKavoSocketApp::InitInstance()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pWnd = nullptr;
        m_hWnd = nullptr;
        m_szServerAddr[0] = L'\0';
        m_nServerPort = 0;
        m_nCablePlugged = 0;
        m_nConnected = 0;
    }
    DWORD interfaces = 0;
    if (GetNumberOfInterfaces(&interfaces) != NO_ERROR || interfaces < 2)
        return TRUE;  // only the loopback: the adapter is left as it is
    if (!AfxSocketInit()) {
        MessageBox(nullptr, kSocketsInitFailed, L"KavoSocket", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    const EmacAddresses addresses = ReadEmacAddresses();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strProbeAddress = addresses.dns;
    }
    // Registered before the setters, since their rebind raises the notice at once.
    OVERLAPPED notice{m_hWakeEvent};
    HANDLE noticeHandle = nullptr;
    NotifyAddrChange(&noticeHandle, &notice);
    KavoEmacDHCPDisable();
    KavoEmacIPchange(addresses.ipAddress.c_str(), addresses.defaultGateway.c_str(), addresses.subnetMask.c_str(),
                     addresses.dns.c_str(), addresses.wins.c_str());
    // Bounded: a notice that never comes only delays the start.
    if (WaitForSingleObject(m_hWakeEvent, LINK_START_NOTICE_MS) != WAIT_OBJECT_0)
        std::fprintf(stderr, "KavoSocket: no address-change notice within %u ms; going on\n",
                     static_cast<unsigned>(LINK_START_NOTICE_MS));
    m_nCablePlugged = ProbeRoute();
    return TRUE;
}

int CKavoSocketApp::ExitInstance()
{
    m_bEnding = true;
    StopWatchThread();
    DropSocket();
    if (m_hWakeEvent) {
        CloseHandle(m_hWakeEvent);
        m_hWakeEvent = nullptr;
    }
    return CWinApp::ExitInstance();
}

// ---------------------------------------------------------------- the watcher
BOOL CKavoSocketApp::StartWatchThread()
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    return StartWatchLocked();
}

void CKavoSocketApp::StopWatchThread()
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    StopWatchLocked();
}

BOOL CKavoSocketApp::StartWatchLocked()
{
    StopWatchLocked();
    if (m_bEnding.load())
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_strProbeAddress.empty())
            m_strProbeAddress = ReadEmacAddresses(false).dns;
    }
    m_lStopWatch.exchange(0);
    m_bWatcherRunning = true;
    m_hWatchThread = CreateThread(nullptr, 0, WatchThreadProc, this, 0, nullptr);
    if (!m_hWatchThread) {
        m_bWatcherRunning = false;
        return FALSE;
    }
    return TRUE;
}

void CKavoSocketApp::StopWatchLocked()
{
    if (!m_hWatchThread)
        return;
    m_lStopWatch.exchange(1);
    SetEvent(m_hWakeEvent);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pConnecting)
            m_pConnecting->CancelBlockingCall();
    }
    // It ends at its next step; it is never killed, since it may hold the link's socket.
    while (WaitForSingleObject(m_hWatchThread, 2000) == WAIT_TIMEOUT)
        std::fprintf(stderr, "KavoSocket: the watcher is slow to end\n");
    CloseHandle(m_hWatchThread);
    m_hWatchThread = nullptr;
    m_lStopWatch.exchange(0);
}

void CKavoSocketApp::EnsureWatcher()
{
    std::lock_guard<std::mutex> threads(m_threadLock);
    // A watcher that ended on its own is replaced.
    if (!m_bWatcherRunning.load())
        StartWatchLocked();
}

DWORD CKavoSocketApp::WatchThreadProc(LPVOID parameter)
{
    CKavoSocketApp* app = static_cast<CKavoSocketApp*>(parameter);
    // Rounds start at most LINK_WATCH_ROUND_MS apart, a connect that ran into its time-out
    // included, so that a server that never answers is still reported about every 3 s.
    DWORD roundStart = GetTickCount() - LINK_WATCH_ROUND_MS;
    while (!app->m_lStopWatch.load()) {
        bool atOnce;
        {
            std::lock_guard<std::mutex> guard(app->m_lock);
            atOnce = app->m_bConnectAtOnce;
            app->m_bConnectAtOnce = false;
        }
        if (atOnce) {
            // A wake-up that asked for this round is taken with it, not as one more round.
            WaitForSingleObject(app->m_hWakeEvent, 0);
        } else {
            OVERLAPPED notice{app->m_hWakeEvent};
            HANDLE noticeHandle = nullptr;
            NotifyAddrChange(&noticeHandle, &notice);
            const DWORD since = GetTickCount() - roundStart;
            const DWORD wait = since >= LINK_WATCH_ROUND_MS ? 0 : LINK_WATCH_ROUND_MS - since;
            if (WaitForSingleObject(app->m_hWakeEvent, wait) == WAIT_FAILED) {
                std::fprintf(stderr, "KavoSocket: the watcher's wait failed; it ends\n");
                break;
            }
        }
        if (app->m_lStopWatch.load())
            break;
        roundStart = GetTickCount();
        app->WatchRound();
    }
    app->m_bWatcherRunning = false;
    return 0;
}

int CKavoSocketApp::ProbeRoute()
{
    std::wstring probe;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        probe = m_strProbeAddress;
    }
    const in_addr_t destination = inet_addr(WideToUtf8(probe).c_str());
    MIB_IPFORWARDROW route{};
    if (destination == INADDR_NONE || GetBestRoute(destination, 0, &route) != NO_ERROR)
        return 0;
    return IsRouteToNetwork(route.dwForwardType) ? 1 : 0;
}

void CKavoSocketApp::WatchRound()
{
    const int route = ProbeRoute();
    std::unique_lock<std::mutex> lock(m_lock);
    m_nCablePlugged = route;
    if (!route) {
        ReportLocked(LINK_NO_ROUTE);
        m_bNoRouteReported = true;
        return;
    }
    if (m_nConnected.load() && m_pSocket) {
        // The route came back under a connection that stayed up.
        if (m_bNoRouteReported)
            ReportLocked(LINK_CONNECTED);
        m_bNoRouteReported = false;
        if (!m_pSocket->IsReceiving())
            m_pSocket->StartReceiveThread();
        return;
    }
    m_bNoRouteReported = false;
    std::shared_ptr<CLinkSocket> old = std::move(m_pSocket);
    const unsigned generation = m_nGeneration;
    CWnd* const windowObject = m_pWnd;
    const HWND window = m_hWnd;
    const std::wstring address = m_szServerAddr;
    const WORD port = m_nServerPort;
    lock.unlock();
    if (old) {
        old->CancelBlockingCall();
        old->ShutDown(CSocket::both);
        old.reset();  // closed here unless a sender still holds it
    }
    std::shared_ptr<CLinkSocket> socket = TryConnect(windowObject, window, address, port);
    lock.lock();
    if (generation != m_nGeneration) {
        // Re-pointed during the attempt: its outcome is stale, and the new target is tried now.
        m_bConnectAtOnce = true;
        lock.unlock();
        return;
    }
    if (socket) {
        m_pSocket = socket;
        m_nConnected = 1;
        ReportLocked(LINK_CONNECTED);
        // Received data is handed on from now, not from the next round.
        m_pSocket->StartReceiveThread();
    } else {
        m_nConnected = 0;
        ReportLocked(LINK_DOWN);
    }
    lock.unlock();
    Sleep(10);
}

std::shared_ptr<CLinkSocket> CKavoSocketApp::TryConnect(CWnd* windowObject, HWND window, const std::wstring& address,
                                                        WORD port)
{
    // The window is known by its handle here: only the user-interface thread may touch its
    // object, so the object pointer is only kept.
    if (!IsWindow(window) || address.empty() || port == 0 || !m_nCablePlugged.load())
        return nullptr;
    auto socket = std::make_shared<CLinkSocket>(windowObject, window);
    if (!socket->Create(0, SOCK_STREAM, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE))
        return nullptr;
    const timeval connectLimit = Milliseconds(LINK_CONNECT_TIMEOUT_MS);
    const timeval sendLimit = Milliseconds(LINK_SEND_TIMEOUT_MS);
    socket->SetSockOpt(SO_SNDTIMEO, &connectLimit, sizeof connectLimit);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pConnecting = socket;
    }
    const BOOL connected = socket->Connect(address.c_str(), port);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pConnecting.reset();
    }
    if (!connected)
        return nullptr;
    socket->SetSockOpt(SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    return socket;
}

void CKavoSocketApp::DropSocket()
{
    std::shared_ptr<CLinkSocket> old;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        old = std::move(m_pSocket);
        m_nConnected = 0;
    }
    if (old) {
        old->CancelBlockingCall();
        old->ShutDown(CSocket::both);
    }
}

void CKavoSocketApp::ReportLocked(WPARAM state)
{
    if (IsWindow(m_hWnd))
        ::PostMessage(m_hWnd, WM_LINK_STATE, state, 0);
}

void CKavoSocketApp::OnReceiverEnded(CLinkSocket* socket)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A socket already replaced, or a link already marked down (by a failed send or a new
    // target, which woke the watcher themselves), changes nothing.
    if (m_pSocket.get() != socket || !m_nConnected.load())
        return;
    m_nConnected = 0;
    ReportLocked(LINK_DOWN);
    // The watcher connects again at once.
    SetEvent(m_hWakeEvent);
}

// ---------------------------------------------------------------- what the callers do
void CKavoSocketApp::PointAt(const wchar_t* address, WORD port)
{
    // At most 15 characters are kept.
    std::wcsncpy(m_szServerAddr, address ? address : L"", LINK_SERVER_ADDRESS_CHARS - 1);
    m_szServerAddr[LINK_SERVER_ADDRESS_CHARS - 1] = L'\0';
    m_nServerPort = port;
    m_nConnected = 0;
    ++m_nGeneration;
    // A connect to the old target that hangs is given up now.
    if (m_pConnecting)
        m_pConnecting->CancelBlockingCall();
}

void CKavoSocketApp::ConnectServer(CWnd* window, LPCTSTR address, WORD port)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pWnd = window;
        m_hWnd = window ? window->GetSafeHwnd() : nullptr;
        PointAt(address, port);
    }
    SetEvent(m_hWakeEvent);
    EnsureWatcher();
}

void CKavoSocketApp::SetServerAddr(LPCTSTR address, WORD port)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        wchar_t kept[LINK_SERVER_ADDRESS_CHARS] = {};
        std::wcsncpy(kept, address ? address : L"", LINK_SERVER_ADDRESS_CHARS - 1);
        if (std::wcscmp(kept, m_szServerAddr) != 0 || port != m_nServerPort)
            PointAt(address, port);
    }
    SetEvent(m_hWakeEvent);
    EnsureWatcher();
}

void CKavoSocketApp::GetServerAddr(LPTSTR address, WORD& port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (address)
        std::wcsncpy(address, m_szServerAddr, LINK_SERVER_ADDRESS_CHARS);
    port = m_nServerPort;
}

int CKavoSocketApp::Send(const char* bytes, int count)
{
    std::shared_ptr<CLinkSocket> socket;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        socket = m_pSocket;
    }
    int result = SOCKET_ERROR;
    if (socket && socket->m_hSocket.load() != INVALID_SOCKET) {
        // Every byte goes, or the send failed.
        int total = 0;
        result = 0;
        while (total < count) {
            const int sent = socket->Send(bytes + total, count - total, MSG_NOSIGNAL);
            if (sent < 1) {
                result = sent;
                break;
            }
            total += sent;
        }
        if (count > 0 && total == count)
            return total;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // A socket the watcher has replaced meanwhile says nothing about the link now.
    if (!socket || m_pSocket == socket) {
        m_nConnected = 0;
        ReportLocked(LINK_DOWN);
        SetEvent(m_hWakeEvent);
    }
    return result;
}
