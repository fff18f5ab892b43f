// The display on its start screen, before any page exists, seen from the controller's side of
// the bus: one frame a cycle of block 1 of the schedule, and the frames the controller sends are
// decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

using namespace testsupport::frames;

namespace {

class MachineLink : public testsupport::ControllerE2e {
protected:
    MachineLink() : ControllerE2e("pump-machine") {}
};

TEST_F(MachineLink, SendsBlockOneOneFrameACycleBeforeAnyPage)
{
    StartAndAcceptCan();
    // The first frame of the run is the display status: with no group shown (15), or with the
    // start-up dialog's own group 1 when the dialog was up before the CAN thread's first cycle.
    CanFrameRecord first;
    ASSERT_TRUE(peer.ReadFrame(first, kTimeoutMs)) << pump.Stderr();
    EXPECT_EQ(FrameId(first), CAN_DISPLAY_STATUS);
    EXPECT_NE(first.id & 0x80000000u, 0u) << "an extended identifier";
    EXPECT_TRUE(first.data[0] == 15 || first.data[0] == 1) << int(first.data[0]);

    // The start screen stays for about a second before the texts load and the pages are made.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CanFrameRecord> frames = peer.ReadFramesFor(600);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GT(frames.size(), 20u) << pump.Stderr();

    // Block 1 goes round in five cycles; its fifth repeats the flags frame.
    const uint32_t cycle[5] = {CAN_DISPLAY_STATUS, CAN_PARAM_STATUS, CAN_PARAM_STATUS_2, CAN_DISPLAY_FLAGS,
                               CAN_DISPLAY_FLAGS};
    uint8_t shownGroup = first.data[0];
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t id = FrameId(frames[i]);
        ASSERT_EQ(id, cycle[(i + 1) % 5]) << "frame " << i + 1;
        ASSERT_NE(id, CAN_INITPARAM_MISSING);  // no group 0 shown: never sent
        const uint8_t* d = frames[i].data;
        if (id == CAN_DISPLAY_STATUS) {
            if (d[0] == 1)
                shownGroup = 1;  // the start-up dialog is up; it never goes back to 15
            const uint8_t expected[8] = {shownGroup, 0, 0, 0, 0, 0, 0, 0};
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ(d[b], expected[b]) << "display status byte " << b;
        } else {
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ(d[b], 0) << "frame " << i + 1 << " byte " << b;
        }
    }
    // One frame a cycle of about 5 ms: never more than 200 a second.
    const double rate = static_cast<double>(frames.size()) / seconds;
    EXPECT_LT(rate, 230.0);
    EXPECT_GT(rate, 20.0);
}

TEST_F(MachineLink, DecodesTheControllersFrames)
{
    StartAndAcceptCan();
    CanFrameRecord frame;
    ASSERT_TRUE(peer.ReadFrame(frame, kTimeoutMs)) << pump.Stderr();

    // The controller's clock, then the main cylinder's hold beginning: the decoder stamps the
    // pressure-hold record with the clock and writes SysSupPress.vorn.
    ASSERT_TRUE(peer.SendLine("1C1F1202#EA070C120A141E00"));  // 2026-12-18 10:20:30
    ASSERT_TRUE(peer.SendLine("(1699999999.123456) can0 1C1F17A1#01000000"));
    std::vector<uint8_t> record;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            record = ReadDeviceFile("VornKW/SysSupPress.vorn");
            return record.size() == 86 && record[0] != 0;
        },
        kTimeoutMs))
        << pump.Stderr();
    const uint8_t stamp[7] = {0xEA, 0x07, 12, 18, 10, 20, 30};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(record[i], stamp[i]) << i;
    for (int i = 7; i < 86; ++i)
        EXPECT_EQ(record[i], 0) << i;

    // A foreign identifier and a broken line change nothing and do not stop the link.
    ASSERT_TRUE(peer.SendLine("1C1E17A1#0100000001"));
    ASSERT_TRUE(peer.SendLine("not a frame"));
    ASSERT_TRUE(peer.SendLine("1C1F17A1#0000000100"));  // boom slot 0 starts: day 18, 10:20
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            record = ReadDeviceFile("VornKW/SysSupPress.vorn");
            return record.size() == 86 && record[14] != 0;
        },
        kTimeoutMs))
        << pump.Stderr();
    EXPECT_EQ(record[14], 18);
    EXPECT_EQ(record[15], 10);
    EXPECT_EQ(record[16], 20);
    EXPECT_EQ(record[20], 0) << "the foreign frame's slot 1 stays untaken";
    EXPECT_TRUE(peer.ReadFrame(frame, kTimeoutMs)) << "still sending";
}

}  // namespace
