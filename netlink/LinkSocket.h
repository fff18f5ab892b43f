#pragma once
// The link's socket: a blocking socket with the window it reports to, its receive buffer and
// the receiver thread that hands each received block to that window.
#include <atomic>
#include "platform/Socket.h"
#include "platform/WinTypes.h"

class CWnd;

constexpr int LINK_RECEIVE_BUFFER = 4096;
// Two bytes of the buffer stay zero after the data, so a block reads as an 8-bit string.
constexpr int LINK_RECEIVE_MAX = LINK_RECEIVE_BUFFER - 2;

class CLinkSocket : public CSocket {
public:
    CLinkSocket(CWnd* window, HWND windowHandle);
    ~CLinkSocket() override;

    // Stops the receiver thread, then closes the socket.
    void Close() override;
    // Stops any running receiver and starts a new one; FALSE when it could not be made.
    BOOL StartReceiveThread();
    // Asks the receiver to end (its socket's blocking calls end with it) and waits for it.
    void StopReceiveThread();
    bool IsReceiving() const { return m_bReceiving.load(); }

    CWnd* m_pWnd;
    char m_ReceiveBuffer[LINK_RECEIVE_BUFFER] = {};
    HANDLE m_hReceiveThread = nullptr;
    std::atomic<LONG> m_lStopReceive{0};

private:
    static DWORD LinkReceiveThreadProc(LPVOID parameter);
    // Hands one block to the window's thread, giving the wait up when the receiver is stopped.
    void DeliverBlock(int count);

    HWND m_hWnd;
    std::atomic<bool> m_bReceiving{false};
};
