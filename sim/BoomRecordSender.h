#pragma once
// The controller's boom motion records: while the boom or the turret moves, one record about
// every second as the six frames 0x18/0x31-0x36 in varying order, the sequence byte counting.
// A record is sent again when its acknowledgement (0x18/0x30 with its sequence) has not come
// within half a second, a few times, then given up.
#include <cstdint>
#include <vector>
#include "platform/Devices.h"
#include "sim/MachineModel.h"
#include "sim/SimClock.h"
#include "sim/SimRandom.h"

namespace kora {

class BoomRecordSender {
public:
    static constexpr uint32_t kPeriodMs = 1000;
    static constexpr uint32_t kAckTimeoutMs = 500;
    static constexpr int kTries = 3;

    explicit BoomRecordSender(uint64_t seed) : m_random(seed ^ 0xB00Bu) {}

    // Called every tick: the frames to send now (appended to out).
    void Step(uint64_t nowMs, const MachineModel& machine, uint8_t machinePhaseBits, const CivilTime& clock,
              std::vector<CanFrameRecord>& out);
    // The display's acknowledgement.
    void OnAck(const uint8_t* data);

    uint8_t Sequence() const { return m_sequence; }
    bool Waiting() const { return m_waiting; }
    uint32_t Acknowledged() const { return m_acknowledged; }
    uint32_t GivenUp() const { return m_givenUp; }

    // The six frames' data of a record (frame n at index n - 1).
    static void BuildRecord(uint8_t sequence, const MachineModel::BoomMotion& motion, uint8_t phaseBits,
                            const CivilTime& clock, uint8_t frames[6][8]);

private:
    void SendRecord(std::vector<CanFrameRecord>& out);

    SimRandom m_random;
    uint8_t m_sequence = 0;
    bool m_waiting = false;
    int m_triesLeft = 0;
    uint64_t m_sentAtMs = 0;
    uint64_t m_nextRecordMs = 0;
    uint8_t m_frames[6][8] = {};
    uint32_t m_acknowledged = 0;
    uint32_t m_givenUp = 0;
};

}  // namespace kora
