#pragma once
// The controller's side of the service pages: the pressure-holding tests that CAN_HOLD_COMMAND
// starts (group 13) and the diagnosis condition items (group 11).
#include <cstdint>
#include "sim/ControllerImage.h"

namespace kora {

namespace g13 {
constexpr uint16_t Status = 8;         // bit 0 system holding runs, bit 1 boom holding done
constexpr uint16_t CylinderCount = 9;  // u16 accumulated automatic holding count
constexpr uint16_t BoomMask = 11;      // u16 slots under holding
constexpr uint16_t BoomCounters = 16;  // 12 u16
}  // namespace g13

class PressureHoldModel {
public:
    static constexpr int kBoomSlots = 12;
    static constexpr int kBoomTarget = 50;

    // command: the display's CAN_HOLD_COMMAND (d0 bit 0 system, bit 1 boom; d1 the set count).
    void Advance(double seconds, const uint8_t command[8]);
    void WriteTo(ControllerImage& image) const;

    bool SystemRunning() const { return m_systemRunning; }
    int CylinderCount() const { return m_cylinderCount; }
    int BoomCounter(int slot) const { return m_boomCounter[slot]; }
    bool BoomDone() const { return m_boomDone; }

private:
    bool m_systemRunning = false;
    int m_cylinderCount = 0;
    double m_cylinderClock = 0;
    int m_boomCounter[kBoomSlots] = {};
    int m_boomSlot = 0;  // the first of the two slots (one boom) under holding
    double m_boomClock = 0;
    bool m_boomRunning = false;
    bool m_boomDone = false;
};

}  // namespace kora
