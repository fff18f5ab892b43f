// The fault diagnosis from outside: page 54's keys to the chart, the display status frame naming
// group 11 while the chart shows, the boxes' colours and the values from the condition frames.
#include "tests/e2e/service/ServiceE2e.h"

namespace {

class DiagnosisE2e : public service_e2e::ServiceE2e {
protected:
    DiagnosisE2e() : ServiceE2e("pump-diagnosis") {}
};

TEST_F(DiagnosisE2e, MenuToChartWithLiveConditions)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(54);
    EXPECT_TRUE(WaitForWindow(6800, Text("故障分类"))) << ScreenWindow(6800);
    EXPECT_TRUE(WaitForWindow(6810, "\"bg\":\"0x0000FF\"")) << ScreenWindow(6810);
    PressAndRelease("F4");  // wraps to row 9
    EXPECT_TRUE(WaitForWindow(6819, "\"bg\":\"0x0000FF\"")) << ScreenWindow(6819);
    PressAndRelease("F5");
    PressAndRelease("F6");  // row 0: "不能泵送"
    ASSERT_TRUE(WaitForPage(58));
    EXPECT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) {
            return testsupport::frames::FrameId(f) == testsupport::frames::CAN_DISPLAY_STATUS && f.data[0] == 11 &&
                   f.data[1] == 58;
        },
        kTimeoutMs));
    EXPECT_TRUE(WaitForWindow(6800, Text("不能泵送"))) << ScreenWindow(6800);
    EXPECT_TRUE(WaitForWindow(6810, Text("遥控正泵"))) << ScreenWindow(6810);

    // Items 0-7: speed 1500, PWM 10000, current 300, displacement 65, item 7 = pump position.
    ASSERT_TRUE(peer.SendLine("1C1F1790#DC0510272C014101"));
    ASSERT_TRUE(peer.SendLine("1C1F1791#0200000000000000"));  // item 8 bit 1: local forward
    EXPECT_TRUE(WaitForWindow(6812, "\"bg\":\"0x008000\"")) << ScreenWindow(6812);  // 油泵位置
    EXPECT_TRUE(WaitForWindow(6811, "\"bg\":\"0x008000\"")) << ScreenWindow(6811);  // 近控正泵
    EXPECT_TRUE(WaitForWindow(6810, "\"bg\":\"0x0000FF\"")) << ScreenWindow(6810);  // 遥控正泵
    EXPECT_TRUE(WaitForWindow(6910, Text("1500"))) << ScreenWindow(6910);
    EXPECT_TRUE(WaitForWindow(6911, Text("65"))) << ScreenWindow(6911);
    EXPECT_TRUE(WaitForWindow(6913, Text("300"))) << ScreenWindow(6913);
    EXPECT_NE(ScreenWindow(6910).find("\"fg\":\"0xFF00FF\""), std::string::npos);

    PressAndRelease("F2");
    ASSERT_TRUE(WaitForPage(54));
    EXPECT_TRUE(WaitForWindow(6810, Text("不能泵送"))) << ScreenWindow(6810);
}

}  // namespace
