#include "sim/MachineModel.h"
#include <algorithm>
#include <cmath>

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

    image.Put(2, static_cast<uint16_t>(g2::Inputs + 3), m_alarmInputOn ? 0x01 : 0x00);
    image.Put(2, g2::MainPressure, static_cast<uint8_t>(Round(m_pressure)));
    image.Put(2, g2::MixerPressure, static_cast<uint8_t>(Round(m_mixerPressure)));
    // Live drive currents of the fourteen motions while the boom moves: twelve in 0x17/0x50 to
    // 0x52, the last two in 0x17/0x53.
    for (int motion = 0; motion < 14; ++motion) {
        const auto at = static_cast<uint16_t>(motion < 12 ? g2::BoomCurrents + 2 * motion : g2::BoomCurrentsLast + 2 * (motion - 12));
        image.Put16(2, at, DriveCurrent(motion));
    }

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

}  // namespace kora
