#include "sim/ServiceTests.h"

namespace kora {
namespace {
constexpr double kCylinderHoldSeconds = 1.0;  // one automatic holding a second
constexpr double kBoomStepSeconds = 0.2;      // one count of a boom slot's counter
}  // namespace

void PressureHoldModel::Advance(double seconds, const uint8_t command[8])
{
    const bool systemStart = command[0] & 0x01;
    const bool boomStart = command[0] & 0x02;
    const int setCount = command[1];

    // The system holding runs while the start bit is set, until the count reaches the set count.
    if (systemStart && m_cylinderCount < setCount) {
        m_systemRunning = true;
        m_cylinderClock += seconds;
        while (m_cylinderClock >= kCylinderHoldSeconds - 1e-9 && m_cylinderCount < setCount) {
            m_cylinderClock -= kCylinderHoldSeconds;
            ++m_cylinderCount;
        }
    }
    if (!systemStart || m_cylinderCount >= setCount) {
        m_systemRunning = false;
        m_cylinderClock = 0;
    }

    // The boom holding takes one boom at a time, opening and retracting together, each to 50.
    if (!boomStart) {
        m_boomRunning = false;
        m_boomClock = 0;
        return;
    }
    if (m_boomDone)
        return;
    m_boomRunning = true;
    m_boomClock += seconds;
    while (m_boomClock >= kBoomStepSeconds - 1e-9 && !m_boomDone) {
        m_boomClock -= kBoomStepSeconds;
        for (int s = m_boomSlot; s < m_boomSlot + 2; ++s)
            if (m_boomCounter[s] < kBoomTarget)
                ++m_boomCounter[s];
        if (m_boomCounter[m_boomSlot] >= kBoomTarget && m_boomCounter[m_boomSlot + 1] >= kBoomTarget) {
            m_boomSlot += 2;
            m_boomDone = m_boomSlot >= kBoomSlots;
        }
    }
}

void PressureHoldModel::WriteTo(ControllerImage& image) const
{
    image.Put(13, g13::Status, static_cast<uint8_t>((m_systemRunning ? 0x01 : 0) | (m_boomDone ? 0x02 : 0)));
    image.Put16(13, g13::CylinderCount, static_cast<uint16_t>(m_cylinderCount));
    uint16_t mask = 0;
    if (m_boomRunning && !m_boomDone)
        mask = static_cast<uint16_t>(0x3u << m_boomSlot);
    image.Put16(13, g13::BoomMask, mask);
    for (int k = 0; k < kBoomSlots; ++k)
        image.Put16(13, static_cast<uint16_t>(g13::BoomCounters + 2 * k), static_cast<uint16_t>(m_boomCounter[k]));
}

}  // namespace kora
