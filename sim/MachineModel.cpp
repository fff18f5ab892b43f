#include "sim/MachineModel.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kora {
namespace {

// Rates at which the machine's values can change, per second.
constexpr double kEngineRate = 250;         // rpm
constexpr double kDisplacementRate = 12;    // percent
constexpr double kStrokeRateRate = 4;       // strokes per minute
constexpr double kPressureRate = 4;         // MPa
constexpr double kOilHeatingRate = 0.015;   // degrees C
constexpr double kInclinationRate = 0.02;   // degrees
constexpr double kSlewRate = 6;             // degrees
constexpr double kStrokeVolume = 0.072;     // cubic metres per stroke
constexpr double kFaultStartChance = 1.0 / 600;  // per code and second
constexpr double kBoomAngleRate = 1.5;      // degrees
constexpr double kBoomPressureRate = 40;    // bar
// Seeds the boom's own random stream, so its draws leave the rest of the machine unchanged.
constexpr uint64_t kBoomStream = 0x426F6F6D4C6F6164ull;
constexpr double kInclinometerFaultChance = 1.0 / 3600;  // per second
constexpr uint64_t kAlarmSalt = 0x5A17;  // mixed into the seed of the alarm draws
constexpr uint64_t kSectionStream = 0x5365637469306E73ull;
// Drive currents of a proportional valve, mA: it opens from the threshold current and is fully
// open once the motion has this many degrees left to go.
constexpr double kValveThreshold = 300, kValveFull = 900, kValveFullDegrees = 10;

double Approach(double value, double target, double maxStep)
{
    if (value < target)
        return std::min(target, value + maxStep);
    return std::max(target, value - maxStep);
}

long Round(double value) { return std::lround(value); }

}  // namespace

MachineModel::MachineModel(uint64_t seed)
    : m_random(seed), m_boomRandom(seed ^ kBoomStream), m_sectionRandom(seed ^ kSectionStream),
      m_alarmRandom(seed * 0x9E3779B97F4A7C15ull + kAlarmSalt)
{
    m_phaseLeft = m_random.Uniform(5, 15);
    m_remote = m_random.Chance(0.5);
    m_alarmLeft = m_alarmRandom.Uniform(120, 600);
}

void MachineModel::Advance(double seconds, uint8_t operatorCommands)
{
    const bool forcedPumping = operatorCommands & command::ForcedPumping;
    const bool forcedFan = operatorCommands & command::ForcedFan;
    const bool forcedRotation = operatorCommands & command::ForcedRotation;

    StepPhase(seconds, forcedPumping);

    const bool pumping = m_phase != Phase::Idle;
    double engineTarget = 750, displacementTarget = 0, pressureTarget = 2, mixerTarget = 2;
    if (m_phase == Phase::Pumping) {
        displacementTarget = m_displacementTarget;
        engineTarget = 900 + m_displacement * 11;
        pressureTarget = 6 + m_displacement * 0.2 + (m_highPressure ? 6 : 0);
        mixerTarget = 6;
    } else if (m_phase == Phase::Reversing) {
        displacementTarget = 50;
        engineTarget = 1400;
        pressureTarget = 10;
        mixerTarget = 6;
    }
    m_engineSpeed = Approach(m_engineSpeed, engineTarget, kEngineRate * seconds);
    m_displacement = Approach(m_displacement, displacementTarget, kDisplacementRate * seconds);
    m_strokeRate = Approach(m_strokeRate, pumping ? m_displacement * 0.26 : 0, kStrokeRateRate * seconds);
    m_pressure = Approach(m_pressure, pressureTarget, kPressureRate * seconds);
    m_mixerPressure = Approach(m_mixerPressure, mixerTarget, kPressureRate * seconds);

    // Hydraulic oil warms while the pump works and cools slowly at rest; the forced fan cools it.
    double oilTarget = pumping ? 62 : 45;
    if (forcedFan)
        oilTarget -= 12;
    const double oilRate = m_oilTemperature < oilTarget ? kOilHeatingRate : kOilHeatingRate * 0.7;
    m_oilTemperature = Approach(m_oilTemperature, oilTarget, oilRate * seconds);

    m_inclinationLeft -= seconds;
    if (m_inclinationLeft <= 0) {
        m_inclinationLeft = m_random.Uniform(20, 60);
        m_inclinationTarget[0] = m_random.Uniform(-0.8, 0.8);
        m_inclinationTarget[1] = m_random.Uniform(-0.8, 0.8);
    }
    for (int i = 0; i < 2; ++i)
        m_inclination[i] = Approach(m_inclination[i], m_inclinationTarget[i], kInclinationRate * seconds);

    StepTurret(seconds, forcedRotation, BoomHeld(operatorCommands));
    StepBoomLoad(seconds, BoomHeld(operatorCommands));
    StepUpperSections(seconds, BoomHeld(operatorCommands));

    if (pumping) {
        m_strokeFraction += m_strokeRate / 60 * seconds;
        const double whole = std::floor(m_strokeFraction);
        m_strokeFraction -= whole;
        m_strokes += static_cast<uint32_t>(whole);
        m_volume += whole * kStrokeVolume;
        m_pumpSeconds += seconds;
    }

    StepFaults(seconds, operatorCommands);
}

bool MachineModel::BoomHeld(uint8_t operatorCommands) const
{
    return InclinometerFaultActive() && !(operatorCommands & command::InclinometerAlarmIgnored);
}

void MachineModel::StartPumping(double seconds)
{
    m_phase = Phase::Pumping;
    m_phaseLeft = seconds;
    m_displacementTarget = m_random.Uniform(40, 95);
    m_targetLeft = m_random.Uniform(15, 45);
}

void MachineModel::StepPhase(double seconds, bool forcedPumping)
{
    m_phaseLeft -= seconds;
    switch (m_phase) {
    case Phase::Idle:
        if (m_phaseLeft <= 0 || forcedPumping) {
            // Between pours the operator may take the remote control or change the pressure mode.
            if (m_random.Chance(0.3))
                m_remote = !m_remote;
            if (m_random.Chance(0.2))
                m_highPressure = !m_highPressure;
            StartPumping(m_random.Uniform(60, 240));
        }
        break;
    case Phase::Pumping:
        m_targetLeft -= seconds;
        if (m_targetLeft <= 0) {
            m_displacementTarget = m_random.Uniform(40, 95);
            m_targetLeft = m_random.Uniform(15, 45);
        }
        if (m_phaseLeft <= 0) {
            if (forcedPumping) {
                m_phaseLeft = m_random.Uniform(30, 60);
            } else if (m_random.Chance(0.25)) {
                m_phase = Phase::Reversing;  // a short reverse stroke frees a blocked pipe
                m_phaseLeft = m_random.Uniform(3, 8);
            } else {
                m_phase = Phase::Idle;
                m_phaseLeft = m_random.Uniform(15, 60);
            }
        }
        break;
    case Phase::Reversing:
        if (m_phaseLeft <= 0)
            StartPumping(m_random.Uniform(30, 120));
        break;
    }
}

void MachineModel::StepTurret(double seconds, bool forcedRotation, bool held)
{
    if (held) {
        // Without a measured inclination the controller keeps the boom where it is.
        m_turretTarget = m_turretAngle;
        return;
    }
    if (forcedRotation) {
        // Forced rotation turns the turret steadily, back and forth between the end stops.
        if (m_turretAngle >= 350)
            m_forcedRotationDirection = -1;
        else if (m_turretAngle <= -350)
            m_forcedRotationDirection = 1;
        m_turretAngle = std::clamp(m_turretAngle + m_forcedRotationDirection * kSlewRate * seconds, -360.0, 360.0);
        m_turretTarget = m_turretAngle;
        return;
    }
    m_slewLeft -= seconds;
    if (m_slewLeft <= 0) {
        m_slewLeft = m_random.Uniform(30, 90);
        // The boom is placed while the pump rests; during a pour it only follows small corrections.
        const double reach = m_phase == Phase::Idle ? 180 : 15;
        m_turretTarget = std::clamp(m_turretAngle + m_random.Uniform(-reach, reach), -360.0, 360.0);
    }
    m_turretAngle = Approach(m_turretAngle, m_turretTarget, kSlewRate * seconds);
}

void MachineModel::StepBoomLoad(double seconds, bool held)
{
    m_boomLeft -= seconds;
    if (held) {
        // The section stays where it is, as the turret does.
        m_boomAngleTarget = m_boomAngle;
    } else if (m_boomLeft <= 0) {
        // Placed at rest over its whole range; during a pour only small corrections.
        const bool idle = m_phase == Phase::Idle;
        m_boomLeft = m_boomRandom.Uniform(idle ? 15 : 30, idle ? 45 : 90);
        const double reach = idle ? 90 : 12;
        m_boomAngleTarget = std::clamp(m_boomAngle + m_boomRandom.Uniform(-reach, reach), 5.0, 85.0);
    }
    m_boomAngle = Approach(m_boomAngle, m_boomAngleTarget, kBoomAngleRate * seconds);
    // The flatter the section, the longer its lever; the concrete in the pipe adds while pumping.
    double target = 130 + (85 - m_boomAngle) * 2.2;
    if (m_phase != Phase::Idle)
        target += 0.4 * m_displacement;
    if (std::fabs(m_boomAngleTarget - m_boomAngle) > 0.05)
        target += 15;  // the cylinder works against the load while it moves
    m_boomPressure = Approach(m_boomPressure, target, kBoomPressureRate * seconds);

    const bool overloaded = m_boomPressure > kOverloadPressure;
    if (overloaded && !m_overloaded)
        ++m_overloadCount;
    if (overloaded)
        m_overloadSeconds += seconds;
    m_overloaded = overloaded;
}

void MachineModel::StepUpperSections(double seconds, bool held)
{
    for (int k = 0; k < kUpperSections; ++k) {
        m_sectionLeft[k] -= seconds;
        if (held) {
            m_sectionTarget[k] = m_sectionAngle[k];
        } else if (m_sectionLeft[k] <= 0) {
            const bool idle = m_phase == Phase::Idle;
            m_sectionLeft[k] = m_sectionRandom.Uniform(idle ? 10 : 25, idle ? 40 : 80);
            const double reach = idle ? 60 : 8;
            m_sectionTarget[k] = std::clamp(m_sectionAngle[k] + m_sectionRandom.Uniform(-reach, reach), 0.0, 90.0);
        }
        m_sectionAngle[k] = Approach(m_sectionAngle[k], m_sectionTarget[k], kBoomAngleRate * seconds);
    }
}

uint16_t MachineModel::DriveCurrent(int motion) const
{
    double left = 0;  // degrees still to go, positive for the motion's own direction
    const int section = motion / 2;
    const bool positive = motion % 2 == 1;  // slewing right, or a section going down
    if (section == 0)
        left = m_turretTarget - m_turretAngle;
    else if (section == 1)
        left = m_boomAngle - m_boomAngleTarget;
    else
        left = m_sectionAngle[section - 2] - m_sectionTarget[section - 2];
    if (!positive)
        left = -left;
    if (left <= 0.05)
        return 0;
    const double opening = std::min(1.0, left / kValveFullDegrees);
    return static_cast<uint16_t>(Round(kValveThreshold + (kValveFull - kValveThreshold) * opening));
}

void MachineModel::StepAlarms(uint8_t operatorCommands)
{
    // The alarm input stays on until the display confirms it (0x08), at most ten minutes.
    m_alarmLeft -= 1;
    if (m_alarmInputOn) {
        if ((operatorCommands & command::PopupAlarmConfirmed) || m_alarmLeft <= 0) {
            m_alarmInputOn = false;
            m_alarmLeft = m_alarmRandom.Uniform(300, 1200);
        }
    } else if (m_alarmLeft <= 0) {
        m_alarmInputOn = true;
        m_alarmLeft = 600;
    }
    if (m_inclinometerFaultLeft > 0)
        m_inclinometerFaultLeft -= 1;
    else if (m_alarmRandom.Chance(kInclinometerFaultChance))
        m_inclinometerFaultLeft = m_alarmRandom.Uniform(30, 120);
}

void MachineModel::StepFaults(double seconds, uint8_t operatorCommands)
{
    // Faults are decided once a second, so the draws do not depend on the step size.
    m_faultClock += seconds;
    while (m_faultClock >= 1.0 - 1e-9) {
        m_faultClock -= 1.0;
        StepAlarms(operatorCommands);
        for (double& left : m_faultLeft) {
            if (left > 0) {
                left -= 1;
            } else if (m_random.Chance(kFaultStartChance)) {
                left = m_random.Uniform(8, 45);
            }
        }
    }
}

bool MachineModel::IsFaultActive(int code) const
{
    if (code == kInclinometerFaultCode)
        return InclinometerFaultActive();
    for (size_t i = 0; i < sizeof kFaultCodes / sizeof kFaultCodes[0]; ++i)
        if (kFaultCodes[i] == code)
            return m_faultLeft[i] > 0;
    return false;
}

void MachineModel::WriteTo(ControllerImage& image) const
{
    image.Put16(0, g0::EngineSpeed, static_cast<uint16_t>(Round(m_engineSpeed)));
    image.Put32(0, g0::PumpStrokes, m_strokes);
    const auto pumpMinutes = static_cast<uint64_t>(m_pumpSeconds / 60);
    image.Put32(0, g0::PumpHours, static_cast<uint32_t>(pumpMinutes / 60));
    image.Put(0, g0::PumpMinutes, static_cast<uint8_t>(pumpMinutes % 60));
    image.Put(0, g0::Displacement, static_cast<uint8_t>(Round(m_displacement)));
    image.Put(0, g0::StrokeRate, static_cast<uint8_t>(Round(m_strokeRate)));
    image.Put16(0, g0::Inclination1, static_cast<uint16_t>(static_cast<int16_t>(Round(m_inclination[0] * 1000))));
    image.Put16(0, g0::Inclination2, static_cast<uint16_t>(static_cast<int16_t>(Round(m_inclination[1] * 1000))));
    image.Put16(0, g0::TurretAngle, static_cast<uint16_t>(Round(std::fabs(m_turretAngle) * 10)));
    image.Put(0, g0::TurretSign, Round(m_turretAngle * 10) < 0 ? 1 : 0);
    image.Put(0, g0::RemoteControl, m_remote ? 1 : 0);
    image.Put(0, g0::HighPressure, m_highPressure ? 1 : 0);
    image.Put32(0, g0::PumpedVolume, static_cast<uint32_t>(m_volume));

    image.Put16(0, g0::Boom1Pressure, static_cast<uint16_t>(Round(m_boomPressure)));
    image.Put(0, g0::Boom1Angle, static_cast<uint8_t>(Round(m_boomAngle)));
    image.Put32(0, g0::OverloadCount, m_overloadCount);
    const auto overloadMinutes = static_cast<uint64_t>(m_overloadSeconds / 60);
    image.Put32(0, g0::OverloadHours, static_cast<uint32_t>(overloadMinutes / 60));
    image.Put(0, g0::OverloadMinutes, static_cast<uint8_t>(overloadMinutes % 60));

    uint8_t pumpState = 0;
    if (m_phase == Phase::Pumping)
        pumpState = m_remote ? 3 : 1;
    else if (m_phase == Phase::Reversing)
        pumpState = m_remote ? 4 : 2;
    image.Put(0, g0::PumpState, pumpState);
    image.Put(0, g0::PumpStateNotice, pumpState);

    // Run flags: oil temperature sign (1 positive) and degrees, system pressure, oil level (0 good).
    const long oil = Round(m_oilTemperature);
    image.Put(kExtra, kExtraRunFlags + 0, oil >= 0 ? 1 : 0);
    image.Put(kExtra, kExtraRunFlags + 1, static_cast<uint8_t>(std::labs(oil)));
    image.Put(kExtra, kExtraRunFlags + 2, static_cast<uint8_t>(Round(m_pressure)));
    image.Put(kExtra, kExtraRunFlags + 3, 0);

    WriteInputsOutputs(image);
    WriteValveValues(image);

    // Fault bytes: bit k of byte j is code 8 j + k + 1.
    uint8_t faultBytes[16] = {};
    for (size_t i = 0; i < sizeof kFaultCodes / sizeof kFaultCodes[0]; ++i)
        if (m_faultLeft[i] > 0) {
            const int bit = kFaultCodes[i] - 1;
            faultBytes[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    if (InclinometerFaultActive())
        faultBytes[(kInclinometerFaultCode - 1) / 8] |= static_cast<uint8_t>(1u << ((kInclinometerFaultCode - 1) % 8));
    for (int j = 0; j < 4; ++j) {
        image.Put(0, static_cast<uint16_t>(g0::FaultBytesLow + j), faultBytes[j]);
        image.Put(0, static_cast<uint16_t>(g0::FaultBytesHigh + j), faultBytes[4 + j]);
    }
    for (int j = 0; j < 8; ++j)
        image.Put(kExtra, static_cast<uint16_t>(kExtraFaultBytes + j), faultBytes[8 + j]);
}

namespace {
uint8_t Bits(std::initializer_list<bool> bits)
{
    uint8_t value = 0;
    int k = 0;
    for (bool b : bits)
        value = static_cast<uint8_t>(value | (b ? 1u << k : 0u)), ++k;
    return value;
}
}  // namespace

void MachineModel::WriteInputsOutputs(ControllerImage& image) const
{
    const bool pumping = m_phase == Phase::Pumping;
    const bool reversing = m_phase == Phase::Reversing;
    const bool working = m_phase != Phase::Idle;
    // The main cylinders run one half stroke each way; the four proximity switches mark the
    // cylinder ends, the swing cylinder turns at every end.
    const bool firstHalf = m_strokeFraction < 0.5;
    const int quarter = static_cast<int>(m_strokeFraction * 4) % 4;
    const bool oilHot = m_oilTemperature > 50;

    uint8_t in[7];
    // 8: stop circuit closed, remote, travel/pump position, forward, reverse, remote stop closed
    in[0] = Bits({true, m_remote, false, true, pumping, reversing, true, false});
    // 9: displacement up/down, proximity switches 1 to 4, main cylinder forward/back
    in[1] = Bits({false, false, working && quarter == 0, working && quarter == 1, working && quarter == 2,
                  working && quarter == 3, working && firstHalf, working && !firstHalf});
    // 10: swing cylinder forward/back, the two pressure switches, manual speed up/down
    in[2] = Bits({working && firstHalf, working && !firstHalf, m_pressure > 8, m_pressure > 16, false, false});
    // 11: the alarm input (high pressure), preheat, water pump, mixer, boom in place ...
    in[3] = Bits({m_alarmInputOn, false, false, working, !working, false, false, false});
    // 12: horn, mixer reverse, gauge switch, spare, fence, float switch, slewing limits
    in[4] = Bits({false, false, false, false, true, true, m_turretAngle <= -355, m_turretAngle >= 355});
    // 13: the four outrigger switches, outrigger and boom levers
    in[5] = Bits({true, true, true, true, false, std::fabs(m_turretTarget - m_turretAngle) > 0.05});
    in[6] = 0;
    for (int i = 0; i < 7; ++i)
        image.Put(2, static_cast<uint16_t>(g2::Inputs + i), in[i]);

    uint8_t out[8] = {};
    // 16: position switch, remote power, pump/travel position lamps, horn, accumulator, speed up/down
    out[0] = Bits({true, m_remote, true, false, false, working, working && m_engineSpeed < 880, !working && m_engineSpeed > 800});
    // 17: DT1 to DT6 by phase and stroke half, boom damping valves
    out[1] = Bits({working, working && firstHalf, working && !firstHalf, reversing, reversing && firstHalf,
                   reversing && !firstHalf, false, false});
    // 18: cruise, mixer valve, water pump valve, mixer reverse, fan motor, piston retract valve
    out[2] = Bits({false, working, false, false, oilHot, false});
    // 19: gauge valve, low pressure/DT3, engine stop, throttle cut, main pumps 1 and 2, spare, fan charge
    out[3] = Bits({false, !m_highPressure && working, false, false, working, working && m_displacement > 50, false, oilHot});
    // 20: slewing limit valves, outrigger valve, bypass valve, DT7, DT8, DT17, DT18
    out[4] = Bits({m_turretAngle <= -355, m_turretAngle >= 355, false, !working, false, false, false, false});
    for (int i = 0; i < 8; ++i)
        image.Put(2, static_cast<uint16_t>(g2::Outputs + i), out[i]);
}

void MachineModel::WriteConditions(ControllerImage& image, uint8_t operatorCommands) const
{
    const bool pumping = m_phase == Phase::Pumping;
    const bool working = m_phase != Phase::Idle;
    const bool forced = operatorCommands & command::ForcedPumping;
    const bool slewing = std::fabs(m_turretTarget - m_turretAngle) > 0.05;
    const double speed = m_engineSpeed;
    image.Put16(11, 0, static_cast<uint16_t>(Round(speed)));
    image.Put16(11, 2, static_cast<uint16_t>(Round(m_displacement * 100)));
    image.Put16(11, 4, static_cast<uint16_t>(Round(m_displacement * 6)));
    image.Put(11, 6, static_cast<uint8_t>(Round(m_displacement)));
    // 7: pump position, speed > 200, no emergency stop, forced pumping, oil not hot, oil not low, accumulator
    image.Put(11, 7, Bits({true, speed > 200, true, forced, m_oilTemperature < 70, m_oilTemperature > 5, working}));
    // 8: remote forward, local forward, speed > 1000, DT1, accumulator
    image.Put(11, 8, Bits({pumping && m_remote, pumping && !m_remote, speed > 1000, working, working}));
    // 10 and 11: preheating; 12: main cylinder jog; 14 and 15: piston retraction
    image.Put(11, 10, Bits({false, !m_remote, !working, !working, !working, true, speed > 1400, working}));
    image.Put(11, 11, Bits({working && m_strokeFraction >= 0.5}));
    image.Put(11, 12, Bits({false, false, !m_remote, !working, working}));
    image.Put(11, 14, Bits({false, !m_remote, !working, !working, !working, true, speed > 1200}));
    image.Put(11, 15, static_cast<uint8_t>(working ? 0x80 : 0));
    // 16: outriggers; 18: engine speed control
    image.Put(11, 16, Bits({false, false, !m_remote, !working, !slewing, false}));
    image.Put(11, 18, Bits({pumping, false, m_displacement > 20, true, pumping && speed < 1400, !working && speed > 800}));
    image.Put16(11, 20, static_cast<uint16_t>(Round(m_displacement * 300)));
    image.Put16(11, 22, static_cast<uint16_t>(Round(speed)));
    // 24, 25: boom sections; 27, 28: slewing
    image.Put(11, 24, Bits({slewing, m_remote, slewing, false, slewing, false, false, false}));
    image.Put(11, 25, 0);
    image.Put(11, 27, Bits({slewing, m_remote, slewing, true, std::fabs(m_turretAngle) < 355, false, false}));
    image.Put(11, 28, Bits({false, true}));
    const long angle = Round(m_turretAngle * 10);
    image.Put16(11, 29, static_cast<uint16_t>(std::labs(angle)));
    image.Put(11, 31, angle < 0 ? 1 : 0);
    // 32: displacement adjustment; 34: the oil temperature sensor's value
    image.Put(11, 32, Bits({working && m_displacement < m_displacementTarget, false, m_oilTemperature > 20}));
    image.Put(11, 34, static_cast<uint8_t>(Round(std::max(0.0, m_oilTemperature))));
}

void MachineModel::WriteValveValues(ControllerImage& image) const
{
    const bool working = m_phase != Phase::Idle;
    // 24-27: the main pump and swing valve currents (mA), 0 at rest.
    const auto pumpCurrent = static_cast<uint16_t>(working ? Round(200 + m_displacement * 4) : 0);
    image.Put16(2, 24, pumpCurrent);
    image.Put16(2, 26, static_cast<uint16_t>(working ? 380 : 0));
    // 52-55: the displacement valve's PWM and current.
    image.Put16(2, 52, static_cast<uint16_t>(Round(m_displacement * 100)));
    image.Put16(2, 54, static_cast<uint16_t>(Round(m_displacement * 6)));
    // 56-59: two signed values (sign byte 1 positive, then the value): the inclinations in tenths.
    for (int i = 0; i < 2; ++i) {
        const long tenths = Round(m_inclination[i] * 10);
        image.Put(2, static_cast<uint16_t>(56 + 2 * i), tenths >= 0 ? 1 : 0);
        image.Put(2, static_cast<uint16_t>(57 + 2 * i), static_cast<uint8_t>(std::labs(tenths)));
    }
    // 28-51 and 72-75: the live drive currents of the fourteen boom motions while the boom moves
    // (also groups 5 and 6, bytes 8-31 and 88-91).
    for (int motion = 0; motion < 14; ++motion) {
        const auto at = static_cast<uint16_t>(motion < 12 ? g2::BoomCurrents + 2 * motion
                                                          : g2::BoomCurrentsLast + 2 * (motion - 12));
        image.Put16(2, at, DriveCurrent(motion));
    }
    // 60-69: the five boom sections' angles in whole degrees, the first following the turret's
    // motion; 70: the sensor states (bit k: sensor k faulty) and the damping (bit 5: on).
    const long swing = Round(std::fabs(m_turretTarget - m_turretAngle));
    const uint16_t angles[5] = {static_cast<uint16_t>(std::min(90L, 30 + swing)), 35, 110, 72, 18};
    for (int q = 0; q < 5; ++q)
        image.Put16(2, static_cast<uint16_t>(g2::Angles + 2 * q), angles[q]);
    image.Put(2, g2::SensorStates, static_cast<uint8_t>(0x20 | (IsFaultActive(43) ? 0x02 : 0x00)));
}

}  // namespace kora
