// Pages 8 and 42 from outside: the controller's value frames in their cells, the signed rows, the
// blink of row 6 while fault code 43 is active, and F3/F4 between the two pages.
#include "tests/e2e/service/ServiceE2e.h"

namespace {

class ValveCurrentE2e : public service_e2e::ServiceE2e {
protected:
    ValveCurrentE2e() : ServiceE2e("pump-valves") {}
};

TEST_F(ValveCurrentE2e, ValuesBlinkAndTheTwoPages)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(8);
    EXPECT_TRUE(WaitForWindow(3600, Text("比例阀电流"))) << ScreenWindow(3600);
    EXPECT_TRUE(WaitForWindow(3610, Text("主泵电流："))) << ScreenWindow(3610);
    EXPECT_TRUE(WaitForWindow(3619, Text("注意：\\n2012-5-18后生产的设备加注Vorn宽温长效液压油")));

    ASSERT_TRUE(peer.SendLine("1C1F171A#E803090900000000"));  // bytes 24-27: 1000, 0x0909
    ASSERT_TRUE(peer.SendLine("1C1F1748#0119000700000000"));  // 56 = 1, 57 = 25, 58 = 0, 59 = 7
    EXPECT_TRUE(WaitForWindow(3710, Text("1000"))) << ScreenWindow(3710);
    EXPECT_TRUE(WaitForWindow(3713, Text("0"))) << ScreenWindow(3713);
    EXPECT_TRUE(WaitForWindow(3716, Text("25"))) << ScreenWindow(3716);
    EXPECT_TRUE(WaitForWindow(3717, Text("－7"))) << ScreenWindow(3717);

    // Fault code 43: item 61 bit 2, the second byte of the second fault frame.
    ASSERT_TRUE(peer.SendLine("1C1F1106#0004000000000000"));
    EXPECT_TRUE(WaitForWindow(3716, "\"fg\":\"0x0000FF\"")) << ScreenWindow(3716);
    EXPECT_TRUE(WaitForWindow(3716, "\"fg\":\"0xFFFFFF\"")) << ScreenWindow(3716);
    ASSERT_TRUE(peer.SendLine("1C1F1106#0000000000000000"));

    // Page 42's bytes arrive while page 8 is shown; F4 shows them.
    ASSERT_TRUE(peer.SendLine("1C1F1750#0000000021000000"));  // bytes 32-33: 33
    ASSERT_TRUE(peer.SendLine("1C1F171E#8403000000000000"));  // the first angle: 900
    ASSERT_TRUE(peer.SendLine("1C1F171F#0000210000000000"));  // byte 70: sensor 1 faulty, damping on
    peer.ReadFramesFor(300);
    PressAndRelease("F4");
    ASSERT_TRUE(WaitForPage(42));
    EXPECT_TRUE(WaitForWindow(3720, Text("比例阀电流2"))) << ScreenWindow(3720);
    EXPECT_TRUE(WaitForWindow(3750, Text("33"))) << ScreenWindow(3750);
    EXPECT_TRUE(WaitForWindow(3762, Text("900°"))) << ScreenWindow(3762);
    EXPECT_TRUE(WaitForWindow(3767, Text("故障"))) << ScreenWindow(3767);
    EXPECT_TRUE(WaitForWindow(3772, Text("减振正常\\n开启"))) << ScreenWindow(3772);

    ASSERT_TRUE(peer.SendLine("1C1F171A#D007000000000000"));  // 2000 while page 42 is shown
    peer.ReadFramesFor(300);
    PressAndRelease("F3");
    ASSERT_TRUE(WaitForPage(8));
    EXPECT_TRUE(WaitForWindow(3710, Text("2000"))) << ScreenWindow(3710);
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForPage(7));
}

TEST_F(ValveCurrentE2e, EnglishCaptionsAndTheWayBack)
{
    WriteLanguage(1);
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(8);
    EXPECT_TRUE(WaitForWindow(3600, Text("Valve currents"))) << ScreenWindow(3600);
    EXPECT_TRUE(WaitForWindow(3617, Text("Tilt Y:"))) << ScreenWindow(3617);
    EXPECT_TRUE(WaitForWindow(3702, Text("Pre-\\nPage"))) << ScreenWindow(3702);
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForPage(34));
}

}  // namespace
