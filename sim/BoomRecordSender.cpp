/*
 * Turns the boom and turret motion of the machine model into numbered six-frame records and sees
 * each one through to its acknowledgement. Step decides on every tick whether to wait, repeat,
 * give up or start a record. BuildRecord packs a new record into m_frames, and SendRecord queues
 * those frames, so a repeat carries the first sending's bytes even if the machine has moved on.
 * OnAck ends the wait when the sequence matches, and at most one record is outstanding at a time.
 */
#include "sim/BoomRecordSender.h"

#include <algorithm>
#include <cmath>
#include "sim/SimFrames.h"

namespace kora {

namespace {
constexpr uint8_t kGroup = 0x18;
constexpr uint8_t kFirstMessage = 0x31;
constexpr uint8_t kStateRemote = 0x01;
constexpr uint8_t kStateNegativeSlew = 0x20;
constexpr double kMovingDegrees = 0.05;

bool Moving(double angle, double target) { return std::fabs(target - angle) > kMovingDegrees; }

// The lever's command: extending (or slewing left) counts down from 0xFF, retracting up from 0.
uint8_t RemoteCommand(double angle, double target)
{
    // Zero means standing still; BuildRecord derives boomMoving and slewing from it.
    if (!Moving(angle, target))
        return 0;
    // Four steps per degree plus 20, capped at 120: 10 degrees off gives 60, sent as 195 or 60.
    // The cap keeps the two directions apart, 135 to 235 against 20 to 120.
    const int strength = std::clamp(static_cast<int>(std::fabs(target - angle) * 4) + 20, 20, 120);
    return target > angle ? static_cast<uint8_t>(255 - strength) : static_cast<uint8_t>(strength);
}
uint8_t Pwm(bool on, double angle, double target)
{
    // Three steps per degree above a floor of 60: 10 degrees off gives 90.
    return on ? static_cast<uint8_t>(std::clamp(static_cast<int>(std::fabs(target - angle) * 3) + 60, 60, 200)) : 0;
}
// Only the size is kept, -12.34 becoming 123; the turret's sign travels in the state byte.
uint16_t Tenths(double degrees) { return static_cast<uint16_t>(std::lround(std::fabs(degrees) * 10) & 0x7FFF); }
}  // namespace

void BoomRecordSender::BuildRecord(uint8_t sequence, const MachineModel::BoomMotion& motion, uint8_t phaseBits,
                                   const CivilTime& clock, uint8_t frames[6][8])
{
    for (int f = 0; f < 6; ++f)
        std::fill(frames[f], frames[f] + 8, 0);
    uint8_t state = phaseBits;
    if (motion.remote)
        state |= kStateRemote;
    if (motion.turretAngle < 0)
        state |= kStateNegativeSlew;
    const uint8_t boomRemote = RemoteCommand(motion.boomAngle, motion.boomTarget);
    // Splitting at 0x80 works because RemoteCommand never returns 121 to 134.
    const bool extending = boomRemote >= 0x80;
    const bool boomMoving = boomRemote != 0;
    // Slewing left is the negative direction.
    const uint8_t slewRemote = RemoteCommand(-motion.turretAngle, -motion.turretTarget);
    const bool slewing = slewRemote != 0;
    const bool left = slewRemote >= 0x80;
    const uint16_t slew = Tenths(motion.turretAngle);
    const uint16_t boom = Tenths(motion.boomAngle);
    // The upper sections follow the first one.
    const uint16_t relative[4] = {Tenths(180 - motion.boomAngle * 1.2), Tenths(150 - motion.boomAngle),
                                  Tenths(120 - motion.boomAngle * 0.5), Tenths(90)};

    uint8_t* f1 = frames[0];
    f1[1] = state;
    f1[2] = slewRemote;
    f1[3] = boomRemote;
    uint8_t* f2 = frames[1];
    f2[1] = Pwm(slewing && left, motion.turretAngle, motion.turretTarget);
    f2[2] = Pwm(slewing && !left, motion.turretAngle, motion.turretTarget);
    f2[3] = Pwm(boomMoving && extending, motion.boomAngle, motion.boomTarget);
    f2[4] = Pwm(boomMoving && !extending, motion.boomAngle, motion.boomTarget);
    uint8_t* f4 = frames[3];
    f4[1] = static_cast<uint8_t>(slew);
    f4[2] = static_cast<uint8_t>(slew >> 8);
    f4[3] = static_cast<uint8_t>(boom);
    f4[4] = static_cast<uint8_t>(boom >> 8);
    f4[5] = static_cast<uint8_t>(relative[0]);
    f4[6] = static_cast<uint8_t>(relative[0] >> 8);
    // This value straddles two frames: its low byte ends the fourth, its high byte opens the
    // fifth.
    f4[7] = static_cast<uint8_t>(relative[1]);
    uint8_t* f5 = frames[4];
    f5[1] = static_cast<uint8_t>(relative[1] >> 8);
    f5[2] = static_cast<uint8_t>(relative[2]);
    f5[3] = static_cast<uint8_t>(relative[2] >> 8);
    f5[4] = static_cast<uint8_t>(relative[3]);
    f5[5] = static_cast<uint8_t>(relative[3] >> 8);
    uint8_t* f6 = frames[5];
    f6[1] = static_cast<uint8_t>(clock.year);
    f6[2] = static_cast<uint8_t>(clock.year >> 8);
    f6[3] = static_cast<uint8_t>(clock.month);
    f6[4] = static_cast<uint8_t>(clock.day);
    f6[5] = static_cast<uint8_t>(clock.hour);
    f6[6] = static_cast<uint8_t>(clock.minute);
    f6[7] = static_cast<uint8_t>(clock.second);
    // Frames arrive in varying order, so each carries the sequence, even the third, whose other
    // bytes stay zero.
    for (int f = 0; f < 6; ++f)
        frames[f][0] = sequence;
}

void BoomRecordSender::SendRecord(std::vector<CanFrameRecord>& out)
{
    // A Fisher-Yates shuffle, drawn anew for each sending, repeats included.
    int order[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 5; i > 0; --i)
        std::swap(order[i], order[static_cast<int>(m_random.Next() % static_cast<uint64_t>(i + 1))]);
    for (int n : order) {
        CanFrameRecord frame;
        frame.id = FrameId(kGroup, static_cast<uint8_t>(kFirstMessage + n)) | CAN_EXTENDED_FLAG;
        std::copy(m_frames[n], m_frames[n] + 8, frame.data);
        out.push_back(frame);
    }
}

void BoomRecordSender::Step(uint64_t nowMs, const MachineModel& machine, uint8_t machinePhaseBits,
                            const CivilTime& clock, std::vector<CanFrameRecord>& out)
{
    if (m_waiting) {
        if (nowMs - m_sentAtMs < kAckTimeoutMs)
            return;
        // With three tries, a record sent at 0 ms is repeated at 500 and 1000 and given up at
        // 1500.
        if (m_triesLeft > 0) {
            --m_triesLeft;
            m_sentAtMs = nowMs;
            SendRecord(out);
            return;
        }
        m_waiting = false;  // given up: the next record takes the next sequence
        ++m_givenUp;
    }
    // Giving up falls through to here, so a new record can start in the same call.
    if (nowMs < m_nextRecordMs)
        return;
    const MachineModel::BoomMotion motion = machine.Motion();
    // The due time is not moved while at rest, so the next motion is reported at once.
    if (!Moving(motion.turretAngle, motion.turretTarget) && !Moving(motion.boomAngle, motion.boomTarget))
        return;
    // The first record is number 1; after 255 the byte wraps to 0.
    ++m_sequence;
    BuildRecord(m_sequence, motion, machinePhaseBits, clock, m_frames);
    m_waiting = true;
    m_triesLeft = kTries - 1;
    m_sentAtMs = nowMs;
    m_nextRecordMs = nowMs + kPeriodMs;
    SendRecord(out);
}

void BoomRecordSender::OnAck(const uint8_t* data)
{
    // An answer to an earlier record is ignored, and a second answer to the same one is not
    // counted.
    if (m_waiting && data[0] == m_sequence) {
        m_waiting = false;
        ++m_acknowledged;
    }
}

}  // namespace kora
