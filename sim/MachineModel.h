#pragma once
// The working machine behind the controller: engine, concrete pump, boom turret, hydraulic oil and
// the faults that come and go. Advanced in small time steps; every value moves towards its target
// at the rate a real machine would, so the display sees smooth changes.
#include <cstdint>
#include "sim/ControllerImage.h"
#include "sim/SimRandom.h"

namespace kora {

// Operator command bits the display sends (byte 7 of its parameter status frames).
namespace command {
constexpr uint8_t ForcedPumping = 0x01;
constexpr uint8_t ForcedFan = 0x04;
constexpr uint8_t PopupAlarmConfirmed = 0x08;
constexpr uint8_t ForcedRotation = 0x10;
constexpr uint8_t InclinometerAlarmIgnored = 0x20;
}  // namespace command

class MachineModel {
public:
    enum class Phase { Idle, Pumping, Reversing };

    explicit MachineModel(uint64_t seed);

    // Moves the machine on by seconds (the simulator calls it every 100 ms).
    void Advance(double seconds, uint8_t operatorCommands);
    // Writes the machine's values into the controller's image (groups 0 and 2, run flags, faults).
    void WriteTo(ControllerImage& image) const;
    // The diagnosis condition items of group 11 (items 0 to 39) under the operator's commands.
    void WriteConditions(ControllerImage& image, uint8_t operatorCommands) const;

    Phase CurrentPhase() const { return m_phase; }
    bool IsFaultActive(int code) const;
    // MPa; the commissioning test's water-pumping records and pressures read them.
    double SystemPressure() const { return m_pressure; }
    double MixerPressure() const { return m_mixerPressure; }
    // The alarm input of the display's forced-function pop-up (group 2 byte 11 bit 0).
    bool AlarmInputOn() const { return m_alarmInputOn; }
    bool InclinometerFaultActive() const { return m_inclinometerFaultLeft > 0; }

    // How the boom moves now, for the boom motion record.
    struct BoomMotion {
        double turretAngle;    // degrees, negative to the left
        double turretTarget;
        double boomAngle;      // section 1, degrees
        double boomTarget;
        bool remote;
    };
    BoomMotion Motion() const
    {
        return {m_turretAngle, m_turretTarget, m_boomAngle, m_boomAngleTarget, m_remote};
    }

    // Boom-1 cylinder pressure above which the boom counts as overloaded.
    static constexpr double kOverloadPressure = 300;

    // The fault codes that come and go.
    static constexpr int kFaultCodes[] = {17, 21, 23, 36, 43, 66};
    // The inclinometer fault comes rarely and holds the boom still until the operator chooses to
    // go on working (bit 0x20) or it ends on its own.
    static constexpr int kInclinometerFaultCode = 3;

private:
    void StepPhase(double seconds, bool forcedPumping);
    void StepTurret(double seconds, bool forcedRotation, bool held);
    void StepFaults(double seconds, uint8_t operatorCommands);
    // Once a second: the alarm input and the inclinometer fault.
    void StepAlarms(uint8_t operatorCommands);
    bool BoomHeld(uint8_t operatorCommands) const;
    void StartPumping(double seconds);
    void StepBoomLoad(double seconds, bool held);
    void StepUpperSections(double seconds, bool held);
    // The live drive current of a motion (0 slewing left, 1 right, then up and down of
    // sections 1 to 6): a proportional valve opened by how far the motion still has to go.
    uint16_t DriveCurrent(int motion) const;
    // Group 2: the digital inputs and outputs, the valve currents, angles and sensor states.
    void WriteInputsOutputs(ControllerImage& image) const;
    void WriteValveValues(ControllerImage& image) const;

    SimRandom m_random;
    Phase m_phase = Phase::Idle;
    double m_phaseLeft = 8.0;          // seconds until the next phase change
    double m_displacementTarget = 0;   // percent while pumping
    double m_targetLeft = 0;           // seconds until a new displacement target
    bool m_remote = false;
    bool m_highPressure = false;

    double m_engineSpeed = 750;        // rpm
    double m_displacement = 0;         // percent
    double m_strokeRate = 0;           // strokes per minute
    double m_pressure = 2;             // MPa
    double m_mixerPressure = 2;        // MPa
    double m_oilTemperature = 28;      // degrees C
    double m_inclination[2] = {0.3, -0.4};  // degrees
    double m_inclinationTarget[2] = {0.3, -0.4};
    double m_inclinationLeft = 30;

    double m_turretAngle = 0;          // degrees, -360 to 360
    double m_turretTarget = 0;
    double m_slewLeft = 20;
    int m_forcedRotationDirection = 1;

    double m_strokeFraction = 0;
    uint32_t m_strokes = 1520000;
    double m_volume = 98800;           // cubic metres
    double m_pumpSeconds = 1250.0 * 3600 + 17 * 60;

    // Boom 1 and its overload record: the section is raised and lowered while the boom is
    // placed, its cylinder pressure follows the reach and the pumping, and every rise above the
    // overload limit counts once, its time adding to the overload time.
    SimRandom m_boomRandom;
    double m_boomAngle = 45;           // degrees, 0 to 90
    double m_boomAngleTarget = 45;
    double m_boomLeft = 25;            // seconds until the section is moved again
    double m_boomPressure = 180;       // bar
    bool m_overloaded = false;
    uint32_t m_overloadCount = 3;
    double m_overloadSeconds = 1.5 * 3600;

    // Sections 2 to 6 are placed with boom 1, each on a draw of its own stream.
    static constexpr int kUpperSections = 5;
    SimRandom m_sectionRandom;
    double m_sectionAngle[kUpperSections] = {30, 20, 15, 10, 5};
    double m_sectionTarget[kUpperSections] = {30, 20, 15, 10, 5};
    double m_sectionLeft[kUpperSections] = {12, 18, 24, 30, 36};

    double m_faultClock = 0;
    double m_faultLeft[sizeof kFaultCodes / sizeof kFaultCodes[0]] = {};

    // Draws of their own, so that the other values follow the seed as before.
    SimRandom m_alarmRandom;
    bool m_alarmInputOn = false;
    double m_alarmLeft = 0;            // seconds until the alarm input comes on, or while on, until it drops
    double m_inclinometerFaultLeft = 0;  // seconds of the inclinometer fault left
};

}  // namespace kora
