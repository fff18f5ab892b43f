/*
 * Lets a test play the display against the simulator in simulated time. The test hands built
 * frames to OnDisplayFrame, then RunSim steps the simulator and passes each frame it sends to
 * Decode, which uses the identifier's group and message bytes to choose where the data lands in
 * rx. Tests read the result by group and byte offset. A decoder starts at zero and is never reset,
 * so a byte keeps its last received value across calls, and 0 can also mean that nothing came. To
 * see an answer, run the simulator after the display frame, not before it.
 */
#pragma once
// The display's end of the bus, as far as these tests need it: a decoder of the controller's
// frames into received data groups, written from the display's decoder table (not from the
// simulator's layouts, so a wrong layout in the simulator shows), and builders of the display's
// own frames.
#include <cstdint>
#include <cstring>
#include <vector>
#include "platform/Devices.h"
#include "sim/KoraSimulator.h"

namespace simtest {

// The upper half is fixed; group fills bits 8 to 15 and message the low byte, so Id(0x17, 0x06) is
// 0x1C1F1706. Frame adds the extended flag.
constexpr uint32_t Id(uint8_t group, uint8_t message) { return 0x1C1F0000u | uint32_t(group) << 8 | message; }

struct DisplayDecoder {
    uint8_t rx[14][500] = {};
    uint8_t runFlags[4] = {};
    uint8_t machineConfig2[2] = {};
    uint8_t extFault[8] = {};
    uint32_t statusFrames = 0, initParamFrames = 0, clockFrames = 0;
    // Set by messages 0x07, 0x08 and 0x05 of group 0x17, in this order, and never cleared.
    bool initSeen[3] = {};

    // Checks no bounds: callers keep first + count within 500 and from + count within the 8 data
    // bytes.
    void Copy(int group, int first, const uint8_t* d, int from, int count)
    {
        std::memcpy(&rx[group][first], d + from, static_cast<size_t>(count));
    }

    // Returns false for a frame the decoder drops (foreign identifier).
    bool Decode(const CanFrameRecord& frame)
    {
        uint32_t id = frame.id;
        // Looks at bits 16 to 28 only, so flag bits above the 29-bit identifier do not matter.
        if (((id >> 16) & 0xFF) != 0x1F || ((id >> 24) & 0x1F) != 0x1C)
            return false;
        const uint8_t group = (id >> 8) & 0xFF, message = id & 0xFF;
        const uint8_t* d = frame.data;
        // The tests are separate ifs because one message can feed several places: 0x15 stores d[5]
        // in byte 58 and, with its whole frame, in byte 21 of group 0.
        if (group == 0x17) {
            if (message == 0x06) { ++statusFrames; Copy(1, 0, d, 0, 5); }
            // Messages 0x07, 0x08 and 0x05 together fill bytes 9 to 31 without a gap. d[2] of this
            // one is not stored, which is why TakeControllerParams leaves block byte 20 alone.
            if (message == 0x05) { ++initParamFrames; rx[1][26] = d[0]; rx[1][27] = d[1]; rx[1][21] = d[3]; Copy(1, 28, d, 4, 4); initSeen[2] = true; }
            if (message == 0x07) { ++initParamFrames; Copy(1, 9, d, 0, 8); initSeen[0] = true; }
            if (message == 0x08) { ++initParamFrames; Copy(1, 17, d, 0, 4); rx[1][24] = d[4]; rx[1][25] = d[5]; rx[1][22] = d[6]; rx[1][23] = d[7]; initSeen[1] = true; }
            if (message == 0x15) rx[0][58] = d[5];
            if (message == 0x21) { rx[3][4] = d[0]; rx[3][5] = d[1]; rx[0][56] = d[2]; rx[0][57] = d[3]; rx[3][15] = d[7]; }
            if (message == 0x14 || message == 0x15) Copy(0, 8 + 8 * (message - 0x14), d, 0, 8);
            if (message == 0x43) { rx[0][21] = d[3]; rx[9][8] = d[5]; }
            if (message == 0x17) { rx[0][32] = d[4]; rx[0][33] = d[5]; rx[0][36] = d[0]; rx[0][37] = d[1]; }
            if (message >= 0x82 && message <= 0x84) Copy(0, 400 + 8 * (message - 0x82), d, 0, 8);
            if (message == 0x19) Copy(0, 48, d, 0, 4);
            if (message == 0x66) std::memcpy(runFlags, d, 4);
            if (message == 0x16) { Copy(0, 64, d, 0, 4); Copy(2, 52, d, 4, 4); }
            if (message == 0x01) Copy(2, 8, d, 0, 7);
            if (message == 0x02) Copy(2, 16, d, 0, 8);
            if (message == 0x1A) Copy(2, 24, d, 0, 4);
            if (message == 0x48) Copy(2, 56, d, 0, 4);
            // The same live values are shown in three groups: 0x51 gives k = 1 and lands at byte
            // 36 of group 2 and byte 16 of groups 5 and 6.
            if (message >= 0x50 && message <= 0x52) { int k = message - 0x50; Copy(2, 28 + 8 * k, d, 0, 8); Copy(5, 8 + 8 * k, d, 0, 8); Copy(6, 8 + 8 * k, d, 0, 8); }
            if (message == 0x53) { Copy(2, 72, d, 0, 4); Copy(5, 88, d, 0, 4); Copy(6, 88, d, 0, 4); }
            if (message == 0x1E) Copy(2, 60, d, 0, 8);
            if (message == 0x1F) Copy(2, 68, d, 0, 3);
            if (message >= 0x22 && message <= 0x29) Copy(3, 16 + 8 * (message - 0x22), d, 0, 8);
            if (message == 0x2F) Copy(3, 88, d, 0, 8);
            if (message == 0x44) Copy(10, 8, d, 0, 8);
            // d[0] is skipped; d[1] to d[6] become byte 7 of the listed groups, so d[6] goes to
            // group 10.
            if (message == 0x03) { const int groups[6] = {3, 4, 5, 6, 7, 10}; for (int i = 0; i < 6; ++i) rx[groups[i]][7] = d[1 + i]; }
            if (message >= 0x2A && message <= 0x2D) Copy(4, 8 + 8 * (message - 0x2A), d, 0, 8);
            if (message == 0x2E) Copy(4, 48, d, 0, 8);
            if (message == 0x46) Copy(4, 68, d, 4, 4);
            if (message == 0x47) Copy(4, 72, d, 0, 4);
            if (message == 0x49) { rx[4][56] = d[0]; rx[4][57] = d[1]; rx[4][76] = d[2]; rx[4][77] = d[3]; rx[4][58] = d[4]; rx[4][59] = d[5]; }
            if (message >= 0x30 && message <= 0x36) Copy(5, 32 + 8 * (message - 0x30), d, 0, 8);
            if (message >= 0x70 && message <= 0x76) Copy(6, 32 + 8 * (message - 0x70), d, 0, 8);
            if (message >= 0x37 && message <= 0x3D) Copy(7, 32 + 8 * (message - 0x37), d, 0, 8);
            if (message >= 0x90 && message <= 0x94) Copy(11, 8 * (message - 0x90), d, 0, 8);
            if (message == 0xA1) Copy(13, 8, d, 0, 5);
            if (message >= 0xA2 && message <= 0xA4) Copy(13, 16 + 8 * (message - 0xA2), d, 0, 8);
        } else if (group == 0x12) {
            if (message == 0x03) { rx[1][6] = d[0]; rx[1][7] = d[1]; machineConfig2[0] = d[2]; machineConfig2[1] = d[3]; }
            if (message == 0x02) { ++clockFrames; Copy(0, 1, d, 0, 7); Copy(3, 8, d, 0, 7); }
            if (message == 0x04) Copy(0, 40, d, 0, 8);
        } else if (group == 0x14) {
            if (message == 0x26) Copy(0, 68, d, 0, 4);
            if (message == 0x01) Copy(0, 24, d, 0, 8);
        } else if (group == 0x11) {
            if (message == 0x05) Copy(0, 52, d, 0, 4);
            if (message == 0x06) { Copy(0, 60, d, 0, 4); extFault[6] = d[4]; extFault[7] = d[5]; }
            if (message == 0x08) { extFault[0] = d[2]; extFault[1] = d[3]; extFault[2] = d[4]; extFault[5] = d[7]; }
            if (message == 0x09) { extFault[3] = d[0]; extFault[4] = d[1]; }
        }
        // Also reached for a group or message that matches no line above: true means only that the
        // identifier's upper part fits.
        return true;
    }

    // The display's copy of the initial parameters once all three frames were seen: received
    // bytes 9-20 to block bytes 8-19 and 21-31 to 21-31 (block byte 20 keeps its value).
    bool TakeControllerParams(uint8_t block[100]) const
    {
        // Until all three came, some of the bytes would still be zero; the caller's block is left
        // untouched then.
        if (!(initSeen[0] && initSeen[1] && initSeen[2]))
            return false;
        std::memcpy(block + 8, &rx[1][9], 12);
        std::memcpy(block + 21, &rx[1][21], 11);
        return true;
    }

    // Low byte first: 0x10, 0x27 reads as 10000.
    uint16_t U16(int group, int offset) const { return uint16_t(rx[group][offset] | rx[group][offset + 1] << 8); }
    uint32_t U32(int group, int offset) const { return U16(group, offset) | uint32_t(U16(group, offset + 2)) << 16; }
};

inline CanFrameRecord Frame(uint32_t id, std::initializer_list<uint8_t> bytes)
{
    CanFrameRecord frame;
    frame.id = id | CAN_EXTENDED_FLAG;
    // Bytes beyond the eighth are dropped, and those not given keep what a new CanFrameRecord
    // holds.
    int i = 0;
    for (uint8_t b : bytes)
        if (i < 8)
            frame.data[i++] = b;
    return frame;
}

// CAN_DISPLAY_STATUS: shown data group, requested page.
inline CanFrameRecord DisplayStatus(uint8_t shownGroup, uint8_t requestedPage)
{
    return Frame(Id(0x17, 0x04), {shownGroup, requestedPage, 0, 0, 0, 0, 0, 0});
}

// CAN_PARAM_STATUS: status bytes of groups 1, 3, 4, 5, 6, 7, 10, then the operator commands.
inline CanFrameRecord ParamStatus(std::initializer_list<uint8_t> bytes) { return Frame(Id(0x17, 0x03), bytes); }

// Runs the simulator by ms, handing every frame it sends to the decoder; returns the frames.
inline std::vector<CanFrameRecord> RunSim(kora::KoraSimulator& sim, uint32_t ms, DisplayDecoder* decoder = nullptr)
{
    std::vector<CanFrameRecord> frames;
    // Time advances in whole 10 ms steps, so 25 ms runs 30.
    for (uint32_t t = 0; t < ms; t += 10) {
        sim.Step(10);
        CanFrameRecord frame;
        while (sim.TakeFrame(frame)) {
            if (decoder)
                decoder->Decode(frame);
            frames.push_back(frame);
        }
    }
    return frames;
}

// Masks the flag bits off the frame's identifier, so id is given as Id returns it, without the
// extended flag.
inline size_t CountId(const std::vector<CanFrameRecord>& frames, uint32_t id)
{
    size_t n = 0;
    for (const CanFrameRecord& f : frames)
        n += (f.id & 0x1FFFFFFFu) == id;
    return n;
}

}  // namespace simtest
