#pragma once
// The class library's blocking socket, on POSIX sockets (IPv4 TCP streams, dotted addresses).
//
// Each blocking call (Connect, Send, Receive) waits on the socket and on the socket's cancel
// flag together: CancelBlockingCall, from any thread, makes the running call and every later
// one fail at once with WSAEINTR, so that a socket can be shut down under a thread that uses
// it. The send time-out (SO_SNDTIMEO) also bounds Connect, as on Linux. Send never raises
// SIGPIPE.
#include <arpa/inet.h>
#include <atomic>
#include <sys/socket.h>
#include "platform/WinTypes.h"

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

#define WSAEINTR 10004
#define WSAEINVAL 10022
#define WSAEWOULDBLOCK 10035
#define WSAENOTSOCK 10038
#define WSAEADDRNOTAVAIL 10049
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSANOTINITIALISED 10093

// Network events a socket may select (kept for the calls that name them).
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

// The socket layer of the class library; FALSE when it cannot be used.
BOOL AfxSocketInit();
// The last socket error of this thread (WSAE... codes).
int WSAGetLastError();

class CSocket {
public:
    enum { receives = 0, sends = 1, both = 2 };

    CSocket() = default;
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // A stream socket bound to the port (0: any) on every local address.
    BOOL Create(UINT port = 0, int type = SOCK_STREAM,
                long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                LPCTSTR address = nullptr);
    // Connects to a dotted IPv4 address; FALSE with the error in WSAGetLastError.
    BOOL Connect(LPCTSTR address, UINT port);
    // Sends what the socket takes at once, waiting while it takes nothing (at most the send
    // time-out); the count sent or SOCKET_ERROR.
    virtual int Send(const void* buffer, int count, int flags = 0);
    // Waits until some bytes arrive; the count, 0 when the peer closed, or SOCKET_ERROR.
    virtual int Receive(void* buffer, int count, int flags = 0);
    BOOL ShutDown(int how = sends);
    virtual void Close();
    // Ends the blocking call of another thread, and every later one, with WSAEINTR.
    void CancelBlockingCall();
    BOOL SetSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);

    // Atomic, so that a thread may ask whether it is open while another closes it.
    std::atomic<SOCKET> m_hSocket{INVALID_SOCKET};

private:
    bool WaitFor(short events, int timeoutMs);
    std::atomic<int> m_cancelFd{-1};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_sendTimeoutMs{-1};  // -1: no limit
};
