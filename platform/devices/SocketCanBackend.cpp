// The socketcan: CAN backend: a raw socket on a Linux CAN interface.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "platform/devices/DeviceInternal.h"

namespace {
// Turns one non-blocking raw socket into a polled source and sink of CanFrameRecord. The object
// owns m_fd and closes it when destroyed, so copying is deleted to keep the descriptor from being
// closed twice. Receive and Send share m_reported: the first failure of either is printed, and a
// later success of either lets the next failure be printed again.
class SocketCanBackend : public CanBackend {
public:
    SocketCanBackend(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    ~SocketCanBackend() override { ::close(m_fd); }
    SocketCanBackend(const SocketCanBackend&) = delete;
    SocketCanBackend& operator=(const SocketCanBackend&) = delete;

    bool Receive(CanFrameRecord& record) override
    {
        // Goes round again after a skipped frame, so false means that the queue is empty or the
        // read failed, not that an unwanted frame came.
        for (;;) {
            can_frame frame{};
            ssize_t n = ::recv(m_fd, &frame, sizeof frame, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // EAGAIN only says that no frame is waiting, so it is not reported.
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    Report(std::string("receive: ") + std::strerror(errno));
                return false;
            }
            if (static_cast<size_t>(n) != sizeof frame)
                continue;
            // Error and remote frames carry no data for the display.
            if (frame.can_id & (CAN_ERR_FLAG | CAN_RTR_FLAG))
                continue;
            record = CanFrameRecord{};
            // The kernel keeps its flags in the top bits of can_id, while the record marks
            // extended ids with its own flag. 0x98FF1234 carries CAN_EFF_FLAG, so the id becomes
            // 0x18FF1234 with CAN_EXTENDED_FLAG added.
            if (frame.can_id & CAN_EFF_FLAG)
                record.id = (frame.can_id & CAN_EFF_MASK) | CAN_EXTENDED_FLAG;
            else
                record.id = frame.can_id & CAN_SFF_MASK;
            // A length above CAN_MAX_DLEN would read past frame.data. After a shorter frame the
            // remaining bytes keep the values of the fresh record set above.
            size_t length = frame.len > CAN_MAX_DLEN ? CAN_MAX_DLEN : frame.len;
            std::memcpy(record.data, frame.data, length);
            m_reported = false;
            return true;
        }
    }

    bool Send(const CanFrameRecord& record) override
    {
        can_frame frame{};
        if (IsExtendedFrameId(record.id))
            frame.can_id = (record.id & CAN_EFF_MASK) | CAN_EFF_FLAG;
        else
            frame.can_id = record.id & CAN_SFF_MASK;
        frame.len = CAN_MAX_DLEN;
        std::memcpy(frame.data, record.data, CAN_MAX_DLEN);
        for (;;) {
            ssize_t n = ::send(m_fd, &frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == static_cast<ssize_t>(sizeof frame)) {
                m_reported = false;
                return true;
            }
            // A full transmit queue (ENOBUFS) or a bus that is off: the frame is not sent.
            Report(std::string("send: ") + (n < 0 ? std::strerror(errno) : "short write"));
            return false;
        }
    }

private:
    // Once per run of failures, so that a bus that is off does not flood standard error.
    void Report(const std::string& what)
    {
        if (m_reported)
            return;
        m_reported = true;
        std::fprintf(stderr, "CAN %s: %s\n", m_name.c_str(), what.c_str());
    }

    int m_fd;
    std::string m_name;
    bool m_reported = false;
};
}  // namespace

std::unique_ptr<CanBackend> OpenSocketCanBackend(const std::string& argument, std::string* error)
{
    auto fail = [&](const std::string& reason) -> std::unique_ptr<CanBackend> {
        if (error)
            *error = reason;
        return nullptr;
    };
    // IFNAMSIZ counts the terminating zero, which needs no copying below because request starts
    // zeroed.
    if (argument.empty() || argument.size() >= IFNAMSIZ)
        return fail("an interface name of 1 to " + std::to_string(IFNAMSIZ - 1) + " characters is needed");
    int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, CAN_RAW);
    if (fd < 0)
        return fail(std::string("no CAN sockets on this system: ") + std::strerror(errno));
    ifreq request{};
    std::memcpy(request.ifr_name, argument.data(), argument.size());
    if (::ioctl(fd, SIOCGIFINDEX, &request) < 0) {
        // Kept before close, which may change errno.
        int saved = errno;
        ::close(fd);
        return fail("interface " + PrintableForLog(argument) + ": " + std::strerror(saved));
    }
    sockaddr_can address{};
    address.can_family = AF_CAN;
    // Ties the socket to this one interface; index 0 would take frames from every CAN interface.
    address.can_ifindex = request.ifr_ifindex;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        int saved = errno;
        ::close(fd);
        return fail("bind " + PrintableForLog(argument) + ": " + std::strerror(saved));
    }
    return std::make_unique<SocketCanBackend>(fd, "socketcan:" + PrintableForLog(argument));
}
