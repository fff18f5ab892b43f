/*
 * Feeds bytes from one link socket to its window through a thread that loops on Receive. Each
 * block is read by the window's thread straight from m_ReceiveBuffer, so the loop receives again
 * only after DeliverBlock returns. Stopping sets m_lStopReceive, cancels the blocking call and
 * waits for the thread before its handle is closed.
 */
#include "netlink/LinkSocket.h"

#include <cstdio>
#include <cstring>
#include "netlink/KavoSocket.h"
#include "netlink/KavoSocketApp.h"
#include "platform/Kernel.h"
#include "platform/Wnd.h"

namespace {
// How long one try to reach the window's thread lasts before the receiver looks at its stop
// flag again.
const DWORD kDeliveryTryMs = 50;
}  // namespace

CLinkSocket::CLinkSocket(CWnd* window, HWND windowHandle) : m_pWnd(window), m_hWnd(windowHandle) {}

CLinkSocket::~CLinkSocket() { CLinkSocket::Close(); }

void CLinkSocket::Close()
{
    StopReceiveThread();
    CSocket::Close();
}

BOOL CLinkSocket::StartReceiveThread()
{
    // Also closes the handle left by a receiver that ended on its own.
    StopReceiveThread();
    m_lStopReceive.exchange(0);
    // Set before the thread exists: set afterwards, it could overwrite the false of a receiver
    // that ended at once.
    m_bReceiving = true;
    m_hReceiveThread = CreateThread(nullptr, 0, LinkReceiveThreadProc, this, 0, nullptr);
    if (!m_hReceiveThread) {
        m_bReceiving = false;
        return FALSE;
    }
    return TRUE;
}

void CLinkSocket::StopReceiveThread()
{
    if (!m_hReceiveThread)
        return;
    // Raised before the cancel, so the failed Receive is not reported as a lost link.
    m_lStopReceive.exchange(1);
    if (m_bReceiving.load())
        CancelBlockingCall();
    // The receiver ends on its own once its socket's calls are cancelled; it is never killed,
    // since it uses this object until its last step.
    while (WaitForSingleObject(m_hReceiveThread, 2000) == WAIT_TIMEOUT)
        std::fprintf(stderr, "KavoSocket: the receiver is slow to end\n");
    CloseHandle(m_hReceiveThread);
    m_hReceiveThread = nullptr;
    m_lStopReceive.exchange(0);
}

void CLinkSocket::DeliverBlock(int count)
{
    const HWND window = m_hWnd;
    char* block = m_ReceiveBuffer;
    const auto deliver = [window, block, count] {
        if (IsWindow(window))
            ::SendMessage(window, WM_LINK_DATA, reinterpret_cast<WPARAM>(block), count);
    };
    CKavoSocketApp& app = TheKavoSocketApp();
    // Short tries avoid a deadlock when the window's thread is itself waiting in
    // StopReceiveThread; the undelivered block is then dropped.
    while (!RunOnUiThread(deliver, kDeliveryTryMs)) {
        if (m_lStopReceive.load() || app.Ending())
            return;
    }
}

DWORD CLinkSocket::LinkReceiveThreadProc(LPVOID parameter)
{
    CLinkSocket* self = static_cast<CLinkSocket*>(parameter);
    while (!self->m_lStopReceive.load()) {
        // Without this, 10 bytes received after a block of 100 would be followed by 90 old ones.
        std::memset(self->m_ReceiveBuffer, 0, sizeof self->m_ReceiveBuffer);
        const int received = self->Receive(self->m_ReceiveBuffer, LINK_RECEIVE_MAX);
        if (received == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            Sleep(100);
            continue;
        }
        // 0 means the server closed the connection, a negative count an error.
        if (received <= 0) {
            if (!self->m_lStopReceive.load())
                TheKavoSocketApp().OnReceiverEnded(self);
            break;
        }
        self->DeliverBlock(received);
    }
    self->m_bReceiving = false;
    return 0;
}
