// The address-change notice: events registered once, set by the host's address and link events
// (a route netlink socket that only listens) and by every rebind of the stand-in driver.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "platform/Kernel.h"
#include "platform/net/NetInternal.h"

namespace {
struct Notice {
    std::mutex lock;
    std::vector<HANDLE> waiting;
};

Notice& Waiting()
{
    static Notice* notice = new Notice;  // used by the listener until the process ends
    return *notice;
}

std::atomic<unsigned> g_raised{0};

// Blocks on the host's address and link events; never changes anything.
void ListenToHost(int fd)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == ENOBUFS))
            continue;
        if (n <= 0)
            break;
        bool change = false;
        int left = static_cast<int>(n);
        for (nlmsghdr* m = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(m, left); m = NLMSG_NEXT(m, left)) {
            if (m->nlmsg_type == RTM_NEWADDR || m->nlmsg_type == RTM_DELADDR || m->nlmsg_type == RTM_NEWLINK ||
                m->nlmsg_type == RTM_DELLINK)
                change = true;
        }
        if (change)
            RaiseAddressChange();
    }
    ::close(fd);
}

void StartHostListener()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) {
            std::fprintf(stderr, "address-change notice: no route netlink socket (%s); only rebinds raise it\n",
                         std::strerror(errno));
            return;
        }
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            std::fprintf(stderr, "address-change notice: cannot listen to the host (%s); only rebinds raise it\n",
                         std::strerror(errno));
            ::close(fd);
            return;
        }
        try {
            std::thread(ListenToHost, fd).detach();
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "address-change notice: cannot start its listener: %s\n", e.what());
            ::close(fd);
        }
    });
}
}  // namespace

DWORD NotifyAddrChange(HANDLE* handle, OVERLAPPED* overlapped)
{
    // Only the form with an event is kept: a call that blocks until the change has no user.
    if (!overlapped || !overlapped->hEvent)
        return ERROR_NOT_SUPPORTED;
    StartHostListener();
    Notice& notice = Waiting();
    {
        std::lock_guard<std::mutex> guard(notice.lock);
        bool known = false;
        for (HANDLE h : notice.waiting)
            known = known || h == overlapped->hEvent;
        if (!known)
            notice.waiting.push_back(overlapped->hEvent);
    }
    if (handle)
        *handle = overlapped->hEvent;
    return ERROR_IO_PENDING;
}

void RaiseAddressChange()
{
    std::vector<HANDLE> events;
    {
        Notice& notice = Waiting();
        std::lock_guard<std::mutex> guard(notice.lock);
        events.swap(notice.waiting);
    }
    g_raised.fetch_add(1);
    // A closed handle is refused here; handle values are never reused.
    for (HANDLE event : events)
        SetEvent(event);
}

unsigned AddressChangeCount() { return g_raised.load(); }
