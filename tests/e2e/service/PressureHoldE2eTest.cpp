// Pages 35 and 40 from outside: CAN_HOLD_COMMAND goes out while a hold page is shown and carries
// the keys' start bits and the entered count; the controller's hold frames fill the cells.
#include "tests/e2e/service/ServiceE2e.h"

namespace {

constexpr uint32_t CAN_HOLD_COMMAND = 0x1C1F17A0;
using service_e2e::Rgb;

class PressureHoldE2e : public service_e2e::ServiceE2e {
protected:
    PressureHoldE2e() : ServiceE2e("pump-hold") {}
    bool WaitForHoldCommand(uint8_t d0, uint8_t count)
    {
        return peer.WaitForFrame(
            [&](const CanFrameRecord& f) {
                return testsupport::frames::FrameId(f) == CAN_HOLD_COMMAND && f.data[0] == d0 && f.data[1] == count;
            },
            kTimeoutMs);
    }
};

TEST_F(PressureHoldE2e, SystemHoldCountStartAndStatus)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(40);
    EXPECT_TRUE(WaitForWindow(20000, Text("系统憋压"))) << ScreenWindow(20000);
    EXPECT_TRUE(WaitForHoldCommand(0x00, 100)) << pump.Stderr();
    // The count field is selected on entry: 100 -> hundreds 1 -> 0 (F5 steps 1 to 2 ... 0).
    for (int i = 0; i < 9; ++i)
        PressAndRelease("F5");
    PressAndRelease("F4");
    for (int i = 0; i < 5; ++i)
        PressAndRelease("F5");
    PressAndRelease("F6");
    EXPECT_TRUE(WaitForHoldCommand(0x00, 50));
    EXPECT_TRUE(WaitForWindow(20030, Text("50"))) << ScreenWindow(20030);
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForHoldCommand(0x01, 50));
    EXPECT_TRUE(WaitForWindow(20022, Text("停止\\n憋压"))) << ScreenWindow(20022);

    // The controller runs it (status bit 0, count 7) at 2024-05-07 08:09:10.
    ASSERT_TRUE(peer.SendLine("1C1F1202#E80705070809" "0A00"));
    peer.ReadFramesFor(100);
    ASSERT_TRUE(peer.SendLine("1C1F17A1#0107000000000000"));
    EXPECT_TRUE(WaitForWindow(20035, Text("系统自动憋压中......"))) << ScreenWindow(20035);
    EXPECT_TRUE(WaitForWindow(20032, Text("7"))) << ScreenWindow(20032);
    EXPECT_TRUE(WaitForWindow(20033, Text("2024-05-07 08:09:10"))) << ScreenWindow(20033);
    // Done: the status line empties and the start bit goes.
    ASSERT_TRUE(peer.SendLine("1C1F17A1#0032000000000000"));
    EXPECT_TRUE(WaitForHoldCommand(0x00, 50));
    EXPECT_TRUE(WaitForWindow(20035, Text(""))) << ScreenWindow(20035);
    PressAndRelease("F2");
    EXPECT_TRUE(WaitForRequestedPage(81));
}

TEST_F(PressureHoldE2e, BoomHoldLampsCountersAndTheDoneBit)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(35);
    EXPECT_TRUE(WaitForWindow(20100, Text("臂架憋压"))) << ScreenWindow(20100);
    EXPECT_TRUE(WaitForHoldCommand(0x00, 100));
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForHoldCommand(0x02, 100));
    EXPECT_TRUE(WaitForWindow(20152, Text("\\n停止\\n憋压"))) << ScreenWindow(20152);

    // Slots 0 and 1 under holding, their counters at 12 and 13, on the 7th at 08:09.
    ASSERT_TRUE(peer.SendLine("1C1F1202#E80705070809" "0A00"));
    peer.ReadFramesFor(100);
    ASSERT_TRUE(peer.SendLine("1C1F17A1#0000000300000000"));
    ASSERT_TRUE(peer.SendLine("1C1F17A2#0C000D0000000000"));
    EXPECT_TRUE(WaitForWindow(20160, Text("12"))) << ScreenWindow(20160);
    EXPECT_TRUE(WaitForWindow(20164, Text("13"))) << ScreenWindow(20164);
    // The lamp of slot 0 at design (190, 18, 10, 10): pixels (570, 50)-(600, 78).
    EXPECT_TRUE(WaitForPixel(585, 64, Rgb{0, 0, 255}, "hold-35.png"));
    EXPECT_TRUE(WaitForWindow(20161, Text("07日 08:09"))) << ScreenWindow(20161);  // the start date
    // Done: bit 1 of the status clears the start bit.
    ASSERT_TRUE(peer.SendLine("1C1F17A1#0200000000000000"));
    EXPECT_TRUE(WaitForHoldCommand(0x00, 100));
    EXPECT_TRUE(WaitForWindow(20152, Text("\\n开始\\n憋压"))) << ScreenWindow(20152);
}

}  // namespace
