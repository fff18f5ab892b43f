// The evdev: key backend: a Linux input device whose F1 to F6 are the soft keys from the top.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>
#include "platform/devices/DeviceInternal.h"

namespace {
constexpr auto kReadWait = std::chrono::milliseconds(100);

// The active-low bit each soft key clears in the key state's low byte.
struct SoftKeyBit {
    unsigned short code;
    uint8_t bit;
};
constexpr SoftKeyBit kSoftKeys[] = {
    {KEY_F1, 0x08},  // 0xF7
    {KEY_F2, 0x04},  // 0xFB
    {KEY_F3, 0x20},  // 0xDF
    {KEY_F4, 0x10},  // 0xEF
    {KEY_F5, 0x80},  // 0x7F
    {KEY_F6, 0x40},  // 0xBF
};

class EvdevKeyBackend : public KeyBackend {
public:
    EvdevKeyBackend(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    ~EvdevKeyBackend() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    EvdevKeyBackend(const EvdevKeyBackend&) = delete;
    EvdevKeyBackend& operator=(const EvdevKeyBackend&) = delete;

    // Returns as soon as one event changed the state (later events stay for the next read),
    // else the present state after about 100 ms.
    bool ReadState(uint32_t& state) override
    {
        if (m_fd < 0 && !Reopen())
            return false;
        auto deadline = std::chrono::steady_clock::now() + kReadWait;
        for (;;) {
            if (TakeEvents()) {
                state = Current();
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                state = Current();
                return true;
            }
            pollfd p{m_fd, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return Fail(std::string("poll: ") + std::strerror(errno));
            if (ready == 0)
                continue;
            if (p.revents & POLLIN) {
                uint8_t buffer[sizeof(input_event) * 16];
                ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n > 0)
                    m_bytes.insert(m_bytes.end(), buffer, buffer + n);
                else if (n == 0)
                    return Fail("the device was closed");
                else if (errno != EAGAIN && errno != EINTR)
                    return Fail(std::strerror(errno));
            } else {
                return Fail("the device was closed");
            }
        }
    }

private:
    uint32_t Current() const { return KEY_STATE_IDLE & ~static_cast<uint32_t>(m_held); }

    // Applies whole events until one changes the held keys; true when one did.
    bool TakeEvents()
    {
        size_t offset = 0;
        bool changed = false;
        while (!changed && m_bytes.size() - offset >= sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, m_bytes.data() + offset, sizeof event);
            offset += sizeof event;
            if (event.type != EV_KEY)
                continue;
            for (const SoftKeyBit& key : kSoftKeys) {
                if (event.code != key.code)
                    continue;
                uint8_t before = m_held;
                if (event.value == 0)
                    m_held = static_cast<uint8_t>(m_held & ~key.bit);
                else
                    m_held = static_cast<uint8_t>(m_held | key.bit);  // 1 press, 2 repeat
                changed = m_held != before;
            }
        }
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return changed;
    }

    bool Reopen()
    {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        std::fprintf(stderr, "KEY1: evdev:%s: open again\n", PrintableForLog(m_path).c_str());
        return true;
    }

    // The device went away: the keys count as released, and the next read opens it again.
    bool Fail(const std::string& reason)
    {
        std::fprintf(stderr, "KEY1: evdev:%s: %s\n", PrintableForLog(m_path).c_str(), reason.c_str());
        ::close(m_fd);
        m_fd = -1;
        m_held = 0;
        m_bytes.clear();
        return false;
    }

    std::string m_path;
    int m_fd;
    uint8_t m_held = 0;
    std::vector<uint8_t> m_bytes;
};
}  // namespace

std::unique_ptr<KeyBackend> OpenEvdevKeyBackend(const std::string& argument, std::string* error)
{
    if (argument.empty()) {
        if (error)
            *error = "a device path is needed";
        return nullptr;
    }
    int fd = ::open(argument.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = PrintableForLog(argument) + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<EvdevKeyBackend>(argument, fd);
}
