#pragma once
// The controller's values, kept at the byte offsets where the display keeps them: group g byte i
// here is what the display finds in its received group g byte i once the frame carrying it has
// arrived. Group 1 bytes 8 to 31 are the initial parameters in the display's block layout (the
// layout of InitParam.vorn), which is also the layout both sides put on the bus.
#include <cstdint>
#include <cstring>

namespace kora {

constexpr int kGroupCount = 14;    // data groups 0 to 13
constexpr int kGroupBytes = 500;
// A pseudo-group for bytes the display keeps outside its data groups.
constexpr uint8_t kExtra = 14;
constexpr uint16_t kExtraRunFlags = 0;        // 4 bytes: oil temperature sign, degrees, pressure, oil level
constexpr uint16_t kExtraMachineConfig2 = 4;  // 2 bytes: the second controller program version
constexpr uint16_t kExtraFaultBytes = 8;      // 8 bytes: fault codes 65 to 128

// Offsets of data group 0 (the machine's working values).
namespace g0 {
constexpr uint16_t Clock = 1;            // year u16, month, day, hour, minute, second
constexpr uint16_t EngineSpeed = 8;      // u16 rpm
constexpr uint16_t PumpStrokes = 12;     // u32
constexpr uint16_t PumpHours = 16;       // u32
constexpr uint16_t PumpMinutes = 20;     // u8
constexpr uint16_t PumpStateNotice = 21; // the pump state again, as the notice frame carries it
constexpr uint16_t Displacement = 22;    // percent
constexpr uint16_t StrokeRate = 23;      // strokes per minute
constexpr uint16_t GpsLongitude = 24;    // float
constexpr uint16_t GpsLatitude = 28;     // float
constexpr uint16_t Inclination2 = 32;    // s16, thousandths of a degree
constexpr uint16_t Inclination1 = 36;    // s16, thousandths of a degree
constexpr uint16_t SerialNumber = 40;    // 6 bytes (+2 spare)
constexpr uint16_t TurretAngle = 48;     // u16 tenths of a degree
constexpr uint16_t TurretSign = 51;      // 0 positive, else negative
constexpr uint16_t FaultBytesLow = 52;   // fault codes 1 to 32
constexpr uint16_t RemoteControl = 56;   // 1 remote, 0 local
constexpr uint16_t HighPressure = 57;    // 1 high, 0 low
constexpr uint16_t PumpState = 58;
constexpr uint16_t FaultBytesHigh = 60;  // fault codes 33 to 64
constexpr uint16_t PumpedVolume = 64;    // u32 cubic metres
constexpr uint16_t GpsNumber = 68;       // 4 bytes, shown 71, 70, 69, 68
constexpr uint16_t OverloadCount = 400;  // u32
constexpr uint16_t OverloadHours = 404;  // u32
constexpr uint16_t Boom1Angle = 410;     // degrees
constexpr uint16_t OverloadMinutes = 416;
constexpr uint16_t Boom1Pressure = 419;  // u16 bar
}  // namespace g0

// Offsets of data group 2 (inputs, outputs, live values).
namespace g2 {
constexpr uint16_t Inputs = 8;           // 7 bytes; byte 11 bit 0: the alarm input
constexpr uint16_t Outputs = 16;         // 8 bytes
constexpr uint16_t BoomCurrents = 28;    // 12 u16 live drive currents (also groups 5 and 6, bytes 8-31)
constexpr uint16_t BoomCurrentsLast = 72;  // 2 u16 more (groups 5 and 6, bytes 88-91)
constexpr uint16_t ValveCurrents = 24;   // 24-27, 52-59: valve currents and signed values
constexpr uint16_t Angles = 60;          // 5 u16 boom section angles, degrees
constexpr uint16_t SensorStates = 70;    // bits 0-4 angle sensor faulty, bit 5 damping on
}  // namespace g2

// Offsets of data group 1.
namespace g1 {
constexpr uint16_t ParamStatus = 0;      // 0 configured, 1 not configured (later 2 stored, 3 failed)
constexpr uint16_t MachineConfig = 6;    // 2 bytes: the first controller program version
constexpr uint16_t InitParams = 8;       // 24 bytes
constexpr int InitParamBytes = 24;
}  // namespace g1

constexpr uint16_t kStatusByte = 7;      // a parameter group's status byte

class ControllerImage {
public:
    ControllerImage() { std::memset(m_bytes, 0, sizeof m_bytes); }

    uint8_t Get(uint8_t group, uint16_t offset) const { return InRange(group, offset, 1) ? m_bytes[group][offset] : 0; }
    void Put(uint8_t group, uint16_t offset, uint8_t value)
    {
        if (InRange(group, offset, 1))
            m_bytes[group][offset] = value;
    }
    uint16_t Get16(uint8_t group, uint16_t offset) const
    {
        return static_cast<uint16_t>(Get(group, offset) | Get(group, offset + 1) << 8);
    }
    uint32_t Get32(uint8_t group, uint16_t offset) const
    {
        return static_cast<uint32_t>(Get16(group, offset)) | static_cast<uint32_t>(Get16(group, offset + 2)) << 16;
    }
    void Put16(uint8_t group, uint16_t offset, uint16_t value)
    {
        Put(group, offset, static_cast<uint8_t>(value));
        Put(group, offset + 1, static_cast<uint8_t>(value >> 8));
    }
    void Put32(uint8_t group, uint16_t offset, uint32_t value)
    {
        Put16(group, offset, static_cast<uint16_t>(value));
        Put16(group, offset + 2, static_cast<uint16_t>(value >> 16));
    }
    void PutFloat(uint8_t group, uint16_t offset, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Put32(group, offset, bits);
    }
    bool operator==(const ControllerImage& other) const { return std::memcmp(m_bytes, other.m_bytes, sizeof m_bytes) == 0; }

private:
    static bool InRange(uint8_t group, uint16_t offset, int count) { return group <= kExtra && offset + count <= kGroupBytes; }
    uint8_t m_bytes[kExtra + 1][kGroupBytes];
};

}  // namespace kora
