#pragma once
// The frames between the controller and the display, as byte layouts over the controller's image.
// A frame is named by its group byte and message byte: 0x17/3 is identifier 0x1C1F1703.
#include <array>
#include <cstdint>
#include <span>
#include "sim/ControllerImage.h"

namespace kora {

constexpr uint32_t FrameId(uint8_t group, uint8_t message)
{
    return 0x1C1F0000u | static_cast<uint32_t>(group) << 8 | message;
}
constexpr uint32_t kIdentifierMask = 0x1FFFFFFFu;

// Where one data byte of a frame lives in the image; group kNoByte: the byte is 0 (sent) or not
// used (received).
constexpr uint8_t kNoByte = 0xFF;
struct ByteSlot {
    uint8_t group = kNoByte;
    uint16_t offset = 0;
};
struct FrameLayout {
    uint32_t id;
    const char* name;
    std::array<ByteSlot, 8> bytes;
};

// ---- frames the controller sends (the display's decoder stores them as laid out here)
namespace tx {
constexpr uint32_t InitParamStatus = FrameId(0x17, 0x06);
constexpr uint32_t ControllerFlags = FrameId(0x17, 0x09);  // d5 'Z': the controller asks for the 0x3A step
constexpr uint32_t InitParamA = FrameId(0x17, 0x07);
constexpr uint32_t InitParamB = FrameId(0x17, 0x08);
constexpr uint32_t InitParamC = FrameId(0x17, 0x05);
constexpr uint32_t MachineConfig = FrameId(0x12, 0x03);
constexpr uint32_t ControllerClock = FrameId(0x12, 0x02);
constexpr uint32_t ControllerVersion = FrameId(0x12, 0x04);
constexpr uint32_t GroupStatus = FrameId(0x17, 0x03);
constexpr uint32_t G3Values = FrameId(0x17, 0x21);
constexpr uint32_t Group3Counted = FrameId(0x17, 0x29);
constexpr uint32_t Group4Counted = FrameId(0x17, 0x49);
constexpr uint32_t Group5Counted = FrameId(0x17, 0x36);
constexpr uint32_t Group6Counted = FrameId(0x17, 0x76);
constexpr uint32_t Group7Counted = FrameId(0x17, 0x3D);
constexpr uint32_t Group10Values = FrameId(0x17, 0x44);
constexpr uint32_t G0Values14 = FrameId(0x17, 0x14);
constexpr uint32_t G0Values15 = FrameId(0x17, 0x15);
constexpr uint32_t G0Values16 = FrameId(0x17, 0x16);
constexpr uint32_t G0Inclinations = FrameId(0x17, 0x17);
constexpr uint32_t G0Turret = FrameId(0x17, 0x19);
constexpr uint32_t RunFlags = FrameId(0x17, 0x66);
constexpr uint32_t ControllerNotice = FrameId(0x17, 0x43);
constexpr uint32_t FaultBits1 = FrameId(0x11, 0x05);
constexpr uint32_t FaultBits2 = FrameId(0x11, 0x06);
constexpr uint32_t FaultBits3 = FrameId(0x11, 0x08);
constexpr uint32_t FaultBits4 = FrameId(0x11, 0x09);
constexpr uint32_t GpsNumber = FrameId(0x14, 0x26);
constexpr uint32_t GpsPosition = FrameId(0x14, 0x01);
}  // namespace tx

// ---- frames the display sends
namespace rx {
constexpr uint32_t DisplayStatus = FrameId(0x17, 0x04);
constexpr uint32_t ParamStatus = FrameId(0x17, 0x03);
constexpr uint32_t ParamStatus2 = FrameId(0x17, 0x60);
constexpr uint32_t DisplayFlags = FrameId(0x17, 0x09);
constexpr uint32_t Affirm = FrameId(0x17, 0x45);
constexpr uint32_t DisplayIdentity = FrameId(0x13, 0x04);
constexpr uint32_t DisplayVersion = FrameId(0x13, 0x03);
constexpr uint32_t DisplayInfo = FrameId(0x13, 0x05);
constexpr uint32_t InitParamMissing = FrameId(0x11, 0x07);
constexpr uint32_t DisplayIdentityB = FrameId(0x11, 0xFB);
constexpr uint32_t DisplayVersionB = FrameId(0x11, 0xF0);
constexpr uint32_t DisplayInfoB = FrameId(0x11, 0xEF);
constexpr uint32_t InitParamA = FrameId(0x17, 0x07);
constexpr uint32_t InitParamB = FrameId(0x17, 0x08);
constexpr uint32_t InitParamC = FrameId(0x17, 0x05);
constexpr uint32_t InitParamCheck = FrameId(0x17, 0x10);
constexpr uint32_t ClockSet = FrameId(0x13, 0x02);
constexpr uint32_t DiagRequest = FrameId(0x19, 0x04);
constexpr uint32_t HoldCommand = FrameId(0x17, 0xA0);
constexpr uint32_t BoomLogAck = FrameId(0x18, 0x30);
}  // namespace rx

// Every frame the controller sends, with its layout.
std::span<const FrameLayout> ControllerFrameLayouts();
const FrameLayout* FindControllerFrame(uint32_t id);

// A parameter group: its status byte's place in the display's status frames, the value frames of
// its cycle (the same identifiers in both directions), the display's layout of those frames, and
// the bytes the display sends back that are the controller's readouts (never taken over).
struct ParamGroupFrames {
    uint8_t group;
    int statusIndex;                          // data byte of CAN_PARAM_STATUS carrying its status byte
    std::span<const uint32_t> controllerFrames;  // what the controller sends while the display waits
    std::span<const FrameLayout> displayFrames;  // what the display sends while it may send the group
    uint16_t readoutFirst, readoutLast;       // readout bytes (inclusive); first > last: none
    uint16_t zeroFirst, zeroLast;             // bytes the set-zero command clears; first > last: none
};
std::span<const ParamGroupFrames> ParamGroups();
const ParamGroupFrames* FindParamGroup(uint8_t group);

// The display's block frames of group 1 (its initial parameters and checksum) and the clock.
std::span<const FrameLayout> DisplayInitParamLayouts();

// Builds one frame's data from the image.
void FillFrame(const FrameLayout& layout, const ControllerImage& image, uint8_t data[8]);

}  // namespace kora
