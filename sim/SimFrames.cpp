/*
 * Describes, in tables built at compile time, which byte of the controller's image travels in each
 * data byte of the CAN frames. One table holds the controller's frames, and further ones hold what
 * the display sends for the parameter groups and the initial parameters. The lists of value frames
 * per parameter group are picked out of the controller table by frame name, so that table's names
 * and order matter. The lookup functions hand out views of these constant tables, and FillFrame
 * turns a layout and an image into the eight data bytes.
 */
#include "sim/SimFrames.h"

#include <string_view>

namespace kora {
namespace {

constexpr ByteSlot N{};  // a byte that is 0 / not used
constexpr ByteSlot B(uint8_t group, uint16_t offset) { return ByteSlot{group, offset}; }

// Eight consecutive bytes of one group.
constexpr FrameLayout Run(uint32_t id, const char* name, uint8_t group, uint16_t first)
{
    // The id and name are set first and the eight slots are then overwritten in a loop. With group
    // 3 and first 16, data byte 0 comes from offset 16 and data byte 7 from offset 23. A frame
    // that skips, reorders or mixes bytes can't use this and has to be written out slot by slot.
    FrameLayout layout{id, name, {}};
    for (uint16_t i = 0; i < 8; ++i)
        layout.bytes[i] = B(group, static_cast<uint16_t>(first + i));
    return layout;
}

// Stands in the group position of a slot for bytes kept under kExtra instead of a numbered group.
// In the table below these are the run flags, many of the fault bits and two bytes of the machine
// configuration. Their offsets count within kExtra, so B(X, 4) and B(0, 4) are different bytes.
constexpr uint8_t X = kExtra;

// The controller's frames, in the order of the display's decoder table.
constexpr FrameLayout kControllerFrames[] = {
    {tx::InitParamStatus, "CAN_INITPARAM_STATUS", {B(1, 0), B(1, 1), B(1, 2), B(1, 3), B(1, 4), N, N, N}},
    {tx::InitParamC, "CAN_INITPARAM_C", {B(1, 26), B(1, 27), B(1, 20), B(1, 21), B(1, 28), B(1, 29), B(1, 30), B(1, 31)}},
    Run(tx::InitParamA, "CAN_INITPARAM_A", 1, 8),
    {tx::InitParamB, "CAN_INITPARAM_B", {B(1, 16), B(1, 17), B(1, 18), B(1, 19), B(1, 24), B(1, 25), B(1, 22), B(1, 23)}},
    {tx::MachineConfig, "CAN_MACHINE_CONFIG", {B(1, 6), B(1, 7), B(X, 4), B(X, 5), N, N, N, N}},
    {tx::G3Values, "CAN_G3_VALUES", {B(3, 4), B(3, 5), B(0, 56), B(0, 57), N, N, N, B(3, 15)}},
    {tx::ControllerClock, "CAN_CTRL_CLOCK", {B(0, 1), B(0, 2), B(0, 3), B(0, 4), B(0, 5), B(0, 6), B(0, 7), N}},
    Run(tx::G0Values14, "CAN_G0_VALUES", 0, 8),
    {tx::G0Values15, "CAN_G0_VALUES", {B(0, 16), B(0, 17), B(0, 18), B(0, 19), B(0, 20), B(0, 58), B(0, 22), B(0, 23)}},
    {tx::GpsNumber, "CAN_GPS_NUMBER", {B(0, 68), B(0, 69), B(0, 70), B(0, 71), N, N, N, N}},
    Run(tx::GpsPosition, "CAN_GPS_POSITION", 0, 24),
    {tx::ControllerNotice, "CAN_CTRL_NOTICE", {N, N, N, B(0, 21), N, B(9, 8), N, N}},
    {tx::G0Inclinations, "CAN_G0_VALUES", {B(0, 36), B(0, 37), N, N, B(0, 32), B(0, 33), N, N}},
    Run(FrameId(0x17, 0x82), "CAN_G0_OVERLOAD", 0, 400),
    Run(FrameId(0x17, 0x83), "CAN_G0_OVERLOAD", 0, 408),
    Run(FrameId(0x17, 0x84), "CAN_G0_OVERLOAD", 0, 416),
    Run(tx::ControllerVersion, "CAN_CTRL_VERSION", 0, 40),
    {tx::G0Turret, "CAN_G0_VALUES", {B(0, 48), B(0, 49), B(0, 50), B(0, 51), N, N, N, N}},
    {tx::RunFlags, "CAN_RUN_FLAGS", {B(X, 0), B(X, 1), B(X, 2), B(X, 3), N, N, N, N}},
    {tx::FaultBits1, "CAN_FAULT_BITS_1", {B(0, 52), B(0, 53), B(0, 54), B(0, 55), N, N, N, N}},
    {tx::FaultBits2, "CAN_FAULT_BITS_2", {B(0, 60), B(0, 61), B(0, 62), B(0, 63), B(X, 14), B(X, 15), N, N}},
    {tx::FaultBits3, "CAN_FAULT_BITS_3", {N, N, B(X, 8), B(X, 9), B(X, 10), N, N, B(X, 13)}},
    {tx::FaultBits4, "CAN_FAULT_BITS_4", {B(X, 11), B(X, 12), N, N, N, N, N, N}},
    {tx::G0Values16, "CAN_G0_VALUES", {B(0, 64), B(0, 65), B(0, 66), B(0, 67), B(2, 52), B(2, 53), B(2, 54), B(2, 55)}},
    {FrameId(0x17, 0x01), "CAN_G2_INPUTS", {B(2, 8), B(2, 9), B(2, 10), B(2, 11), B(2, 12), B(2, 13), B(2, 14), N}},
    Run(FrameId(0x17, 0x02), "CAN_G2_OUTPUTS", 2, 16),
    {FrameId(0x17, 0x1A), "CAN_G2_VALUES", {B(2, 24), B(2, 25), B(2, 26), B(2, 27), N, N, N, N}},
    {FrameId(0x17, 0x48), "CAN_G2_VALUES", {B(2, 56), B(2, 57), B(2, 58), B(2, 59), N, N, N, N}},
    Run(FrameId(0x17, 0x50), "CAN_G2_VALUES", 2, 28),
    Run(FrameId(0x17, 0x51), "CAN_G2_VALUES", 2, 36),
    Run(FrameId(0x17, 0x52), "CAN_G2_VALUES", 2, 44),
    {FrameId(0x17, 0x53), "CAN_G2_VALUES", {B(2, 72), B(2, 73), B(2, 74), B(2, 75), N, N, N, N}},
    Run(FrameId(0x17, 0x1E), "CAN_G2_VALUES", 2, 60),
    {FrameId(0x17, 0x1F), "CAN_G2_VALUES", {B(2, 68), B(2, 69), B(2, 70), N, N, N, N, N}},
    Run(FrameId(0x17, 0x90), "CAN_G11_VALUES", 11, 0),
    Run(FrameId(0x17, 0x91), "CAN_G11_VALUES", 11, 8),
    Run(FrameId(0x17, 0x92), "CAN_G11_VALUES", 11, 16),
    Run(FrameId(0x17, 0x93), "CAN_G11_VALUES", 11, 24),
    Run(FrameId(0x17, 0x94), "CAN_G11_VALUES", 11, 32),
    {FrameId(0x17, 0xA1), "CAN_G13_HOLD_STATUS", {B(13, 8), B(13, 9), B(13, 10), B(13, 11), B(13, 12), N, N, N}},
    Run(FrameId(0x17, 0xA2), "CAN_G13_HOLD_COUNTS", 13, 16),
    Run(FrameId(0x17, 0xA3), "CAN_G13_HOLD_COUNTS", 13, 24),
    Run(FrameId(0x17, 0xA4), "CAN_G13_HOLD_COUNTS", 13, 32),
    Run(FrameId(0x17, 0x22), "CAN_G3_VALUES", 3, 16),
    Run(FrameId(0x17, 0x23), "CAN_G3_VALUES", 3, 24),
    Run(FrameId(0x17, 0x24), "CAN_G3_VALUES", 3, 32),
    Run(FrameId(0x17, 0x25), "CAN_G3_VALUES", 3, 40),
    Run(FrameId(0x17, 0x26), "CAN_G3_VALUES", 3, 48),
    Run(FrameId(0x17, 0x27), "CAN_G3_VALUES", 3, 56),
    Run(FrameId(0x17, 0x28), "CAN_G3_VALUES", 3, 64),
    Run(tx::Group3Counted, "CAN_G3_VALUES", 3, 72),
    Run(FrameId(0x17, 0x2F), "CAN_G3_VALUES", 3, 88),
    Run(tx::Group10Values, "CAN_G10_VALUES", 10, 8),
    {tx::GroupStatus, "CAN_GROUP_STATUS", {N, B(3, 7), B(4, 7), B(5, 7), B(6, 7), B(7, 7), B(10, 7), N}},
    Run(FrameId(0x17, 0x2A), "CAN_G4_VALUES", 4, 8),
    Run(FrameId(0x17, 0x2B), "CAN_G4_VALUES", 4, 16),
    Run(FrameId(0x17, 0x2C), "CAN_G4_VALUES", 4, 24),
    Run(FrameId(0x17, 0x2D), "CAN_G4_VALUES", 4, 32),
    Run(FrameId(0x17, 0x2E), "CAN_G4_VALUES", 4, 48),
    {FrameId(0x17, 0x46), "CAN_G4_VALUES", {N, N, N, N, B(4, 68), B(4, 69), B(4, 70), B(4, 71)}},
    {FrameId(0x17, 0x47), "CAN_G4_VALUES", {B(4, 72), B(4, 73), B(4, 74), B(4, 75), N, N, N, N}},
    {tx::Group4Counted, "CAN_G4_VALUES", {B(4, 56), B(4, 57), B(4, 76), B(4, 77), B(4, 58), B(4, 59), N, N}},
    Run(FrameId(0x17, 0x30), "CAN_G5_VALUES", 5, 32),
    Run(FrameId(0x17, 0x31), "CAN_G5_VALUES", 5, 40),
    Run(FrameId(0x17, 0x32), "CAN_G5_VALUES", 5, 48),
    Run(FrameId(0x17, 0x33), "CAN_G5_VALUES", 5, 56),
    Run(FrameId(0x17, 0x34), "CAN_G5_VALUES", 5, 64),
    Run(FrameId(0x17, 0x35), "CAN_G5_VALUES", 5, 72),
    Run(tx::Group5Counted, "CAN_G5_VALUES", 5, 80),
    Run(FrameId(0x17, 0x70), "CAN_G6_VALUES", 6, 32),
    Run(FrameId(0x17, 0x71), "CAN_G6_VALUES", 6, 40),
    Run(FrameId(0x17, 0x72), "CAN_G6_VALUES", 6, 48),
    Run(FrameId(0x17, 0x73), "CAN_G6_VALUES", 6, 56),
    Run(FrameId(0x17, 0x74), "CAN_G6_VALUES", 6, 64),
    Run(FrameId(0x17, 0x75), "CAN_G6_VALUES", 6, 72),
    Run(tx::Group6Counted, "CAN_G6_VALUES", 6, 80),
    Run(FrameId(0x17, 0x37), "CAN_G7_VALUES", 7, 32),
    Run(FrameId(0x17, 0x38), "CAN_G7_VALUES", 7, 40),
    Run(FrameId(0x17, 0x39), "CAN_G7_VALUES", 7, 48),
    Run(FrameId(0x17, 0x3A), "CAN_G7_VALUES", 7, 56),
    Run(FrameId(0x17, 0x3B), "CAN_G7_VALUES", 7, 64),
    Run(FrameId(0x17, 0x3C), "CAN_G7_VALUES", 7, 72),
    Run(tx::Group7Counted, "CAN_G7_VALUES", 7, 80),
};

// The value frames of a parameter group, as the controller sends them while the display waits:
// its frames of the table above, in their order.
struct GroupFrameIds {
    // The capacity equals the longest list, the ten frames of group 3. An eleventh frame with that
    // name needs a larger array here.
    std::array<uint32_t, 10> ids{};
    size_t count = 0;
    // The span points into this object and covers only the first count entries, not the zeros
    // behind them. The object must outlive the span, which holds for the constants below because
    // they have static storage.
    constexpr std::span<const uint32_t> Span() const { return {ids.data(), count}; }
};
// Collects the ids of the rows whose name equals the given text, in table order. The name is
// therefore a key and not just a label: renaming a row in kControllerFrames takes it out of its
// group's list, and moving a row changes its place in the list. A name that matches nothing gives
// an empty list.
constexpr GroupFrameIds FramesNamed(std::string_view name)
{
    GroupFrameIds frames;
    for (const FrameLayout& layout : kControllerFrames)
        if (layout.name == name)
            frames.ids[frames.count++] = layout.id;  // more than fit: not a constant expression
    return frames;
}
// These have to be named constants at namespace scope: kParamGroups keeps spans into them, and a
// constexpr span can't point into a temporary.
constexpr GroupFrameIds kGroup3Frames = FramesNamed("CAN_G3_VALUES");
constexpr GroupFrameIds kGroup4Frames = FramesNamed("CAN_G4_VALUES");
constexpr GroupFrameIds kGroup5Frames = FramesNamed("CAN_G5_VALUES");
constexpr GroupFrameIds kGroup6Frames = FramesNamed("CAN_G6_VALUES");
constexpr GroupFrameIds kGroup7Frames = FramesNamed("CAN_G7_VALUES");
constexpr GroupFrameIds kGroup10Frames = FramesNamed("CAN_G10_VALUES");
// Stops the build when a row is added, dropped or renamed without adjusting the expected count.
// Group 4, for example, has eight: 0x2A to 0x2E, 0x46, 0x47 and the counted frame.
static_assert(kGroup3Frames.count == 10 && kGroup4Frames.count == 8 && kGroup5Frames.count == 7 &&
                  kGroup6Frames.count == 7 && kGroup7Frames.count == 7 && kGroup10Frames.count == 1,
              "every parameter group has its value frames");

// What the display sends of each group while it may send it (its transmit cycle of the group).
constexpr FrameLayout kDisplayGroup3[] = {
    {FrameId(0x17, 0x21), "CAN_G3_VALUES", {B(3, 4), B(3, 5), N, N, N, N, N, B(3, 15)}},
    Run(FrameId(0x17, 0x22), "CAN_G3_VALUES", 3, 16),
    Run(FrameId(0x17, 0x23), "CAN_G3_VALUES", 3, 24),
    Run(FrameId(0x17, 0x24), "CAN_G3_VALUES", 3, 32),
    Run(FrameId(0x17, 0x25), "CAN_G3_VALUES", 3, 40),
    Run(FrameId(0x17, 0x26), "CAN_G3_VALUES", 3, 48),
    Run(FrameId(0x17, 0x27), "CAN_G3_VALUES", 3, 56),
    Run(FrameId(0x17, 0x28), "CAN_G3_VALUES", 3, 64),
    Run(FrameId(0x17, 0x29), "CAN_G3_VALUES", 3, 72),
    Run(FrameId(0x17, 0x2F), "CAN_G3_VALUES", 3, 88),
    // the clock to set travels in the group-3 cycle; it is applied only in clock-setting mode
    {rx::ClockSet, "CAN_CLOCK_SET", {N, N, N, N, N, N, N, N}},
};
// Six frames against the controller's eight: bytes 68 to 75, which the controller sends in 0x46
// and 0x47, have no row here. The last row is not a plain run, as bytes 76 and 77 sit between
// 56-57 and 58-59. Its slot order matches the controller's counted group-4 frame, and the two must
// be changed together.
constexpr FrameLayout kDisplayGroup4[] = {
    Run(FrameId(0x17, 0x2A), "CAN_G4_VALUES", 4, 8),
    Run(FrameId(0x17, 0x2B), "CAN_G4_VALUES", 4, 16),
    Run(FrameId(0x17, 0x2C), "CAN_G4_VALUES", 4, 24),
    Run(FrameId(0x17, 0x2D), "CAN_G4_VALUES", 4, 32),
    Run(FrameId(0x17, 0x2E), "CAN_G4_VALUES", 4, 48),
    {FrameId(0x17, 0x49), "CAN_G4_VALUES", {B(4, 56), B(4, 57), B(4, 76), B(4, 77), B(4, 58), B(4, 59), N, N}},
};
// Seven runs of eight cover bytes 32 to 87 without a gap, the same span as the controller's
// group-5 rows.
constexpr FrameLayout kDisplayGroup5[] = {
    Run(FrameId(0x17, 0x30), "CAN_G5_VALUES", 5, 32), Run(FrameId(0x17, 0x31), "CAN_G5_VALUES", 5, 40),
    Run(FrameId(0x17, 0x32), "CAN_G5_VALUES", 5, 48), Run(FrameId(0x17, 0x33), "CAN_G5_VALUES", 5, 56),
    Run(FrameId(0x17, 0x34), "CAN_G5_VALUES", 5, 64), Run(FrameId(0x17, 0x35), "CAN_G5_VALUES", 5, 72),
    Run(FrameId(0x17, 0x36), "CAN_G5_VALUES", 5, 80),
};
// Covers the same offsets as group 5, 32 to 87, but within group 6 and under the identifiers 0x70
// to 0x76.
constexpr FrameLayout kDisplayGroup6[] = {
    Run(FrameId(0x17, 0x70), "CAN_G6_VALUES", 6, 32), Run(FrameId(0x17, 0x71), "CAN_G6_VALUES", 6, 40),
    Run(FrameId(0x17, 0x72), "CAN_G6_VALUES", 6, 48), Run(FrameId(0x17, 0x73), "CAN_G6_VALUES", 6, 56),
    Run(FrameId(0x17, 0x74), "CAN_G6_VALUES", 6, 64), Run(FrameId(0x17, 0x75), "CAN_G6_VALUES", 6, 72),
    Run(FrameId(0x17, 0x76), "CAN_G6_VALUES", 6, 80),
};
// Offsets 32 to 87 again, here of group 7, with the identifiers running on from 0x37 to 0x3D.
constexpr FrameLayout kDisplayGroup7[] = {
    Run(FrameId(0x17, 0x37), "CAN_G7_VALUES", 7, 32), Run(FrameId(0x17, 0x38), "CAN_G7_VALUES", 7, 40),
    Run(FrameId(0x17, 0x39), "CAN_G7_VALUES", 7, 48), Run(FrameId(0x17, 0x3A), "CAN_G7_VALUES", 7, 56),
    Run(FrameId(0x17, 0x3B), "CAN_G7_VALUES", 7, 64), Run(FrameId(0x17, 0x3C), "CAN_G7_VALUES", 7, 72),
    Run(FrameId(0x17, 0x3D), "CAN_G7_VALUES", 7, 80),
};
// One frame carries all that is exchanged of this group's values, bytes 8 to 15.
constexpr FrameLayout kDisplayGroup10[] = {
    Run(FrameId(0x17, 0x44), "CAN_G10_VALUES", 10, 8),
};

// Each row joins a group's controller frames with its display frames. The second number is also
// the place of the group's byte 7 in CAN_GROUP_STATUS: group 10 has 6, and B(10, 7) is data byte 6
// there. The last four numbers are two pairs of first and last byte; 1, 0 puts the first above the
// last and so names no byte, while group 3 names bytes 24 to 27 in both.
constexpr ParamGroupFrames kParamGroups[] = {
    // group 3 bytes 24-27: a counter the controller keeps (a readout, cleared by set zero)
    {3, 1, kGroup3Frames.Span(), kDisplayGroup3, 24, 27, 24, 27},
    {4, 2, kGroup4Frames.Span(), kDisplayGroup4, 1, 0, 1, 0},
    // groups 5 and 6 bytes 8-31 and 88-91 are live currents from the group-2 frames
    {5, 3, kGroup5Frames.Span(), kDisplayGroup5, 1, 0, 1, 0},
    {6, 4, kGroup6Frames.Span(), kDisplayGroup6, 1, 0, 1, 0},
    {7, 5, kGroup7Frames.Span(), kDisplayGroup7, 1, 0, 1, 0},
    {10, 6, kGroup10Frames.Span(), kDisplayGroup10, 1, 0, 1, 0},
};

// The display's group-1 frames: its initial parameters, in the same layout the controller uses.
constexpr FrameLayout kDisplayInitParams[] = {
    Run(rx::InitParamA, "CAN_INITPARAM_A", 1, 8),
    {rx::InitParamB, "CAN_INITPARAM_B", {B(1, 16), B(1, 17), B(1, 18), B(1, 19), B(1, 24), B(1, 25), B(1, 22), B(1, 23)}},
    {rx::InitParamC, "CAN_INITPARAM_C", {B(1, 26), B(1, 27), B(1, 20), B(1, 21), B(1, 28), B(1, 29), B(1, 30), B(1, 31)}},
    {rx::InitParamCheck, "CAN_INITPARAM_CHECK", {N, N, N, N, N, N, B(1, 86), B(1, 87)}},
};

}  // namespace

// The view stays valid for the whole run of the program, since the table has static storage.
std::span<const FrameLayout> ControllerFrameLayouts() { return kControllerFrames; }

// Finds the layout of a controller frame, or null when the table has no such identifier. Bits of
// id outside kIdentifierMask are dropped before comparing, so a caller may pass an identifier with
// flag bits set. The table's own ids are not masked, so a row with a bit outside the mask would
// never be found.
const FrameLayout* FindControllerFrame(uint32_t id)
{
    for (const FrameLayout& layout : kControllerFrames)
        if (layout.id == (id & kIdentifierMask))
            return &layout;
    // The display's tables are not searched, although some of their identifiers, such as 0x22 and
    // 0x2A, occur in both directions.
    return nullptr;
}

// The position in this list is not the group number: the rows are groups 3 to 7 and then 10.
std::span<const ParamGroupFrames> ParamGroups() { return kParamGroups; }

// Searches by group number because the numbers have a gap; group 10 is at index 5. Groups without
// a row, such as 0, 1 and 2, give null, which the caller has to expect.
const ParamGroupFrames* FindParamGroup(uint8_t group)
{
    for (const ParamGroupFrames& frames : kParamGroups)
        if (frames.group == group)
            return &frames;
    return nullptr;
}

// The first three layouts together carry bytes 8 to 31 of group 1, each exactly once though not in
// ascending order. The fourth adds only bytes 86 and 87, in its last two data bytes.
std::span<const FrameLayout> DisplayInitParamLayouts() { return kDisplayInitParams; }

// Writes all eight bytes, so nothing is left over from the buffer's earlier contents; data must
// have room for them.
void FillFrame(const FrameLayout& layout, const ControllerImage& image, uint8_t data[8])
{
    // The group is tested before the image is read, so an unused slot becomes 0 without a lookup.
    // CAN_GPS_NUMBER, for example, takes bytes 68 to 71 of group 0 into data bytes 0 to 3 and
    // leaves the other four at 0.
    for (int i = 0; i < 8; ++i)
        data[i] = layout.bytes[i].group == kNoByte ? 0 : image.Get(layout.bytes[i].group, layout.bytes[i].offset);
}

}  // namespace kora
