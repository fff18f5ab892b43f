// The input/output test pages from outside: page 4's lamps follow the controller's inputs frame,
// its captions and highlights stand in `screen`, the keys walk the set, and page 28 speaks English.
#include "tests/e2e/service/ServiceE2e.h"

namespace {

using service_e2e::Rgb;

const Rgb kLampOn{0, 0, 255};       // the blue disc
const Rgb kLampOff{255, 255, 255};  // the white circle

class IoTestE2e : public service_e2e::ServiceE2e {
protected:
    IoTestE2e() : ServiceE2e("pump-iotest") {}
};

TEST_F(IoTestE2e, Page4LampsFollowTheInputsFrame)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(4);
    EXPECT_TRUE(WaitForWindow(2800, Text("输入点测试"))) << ScreenWindow(2800);
    EXPECT_TRUE(WaitForWindow(2812, Text("行驶接近开关A119"))) << ScreenWindow(2812);
    EXPECT_NE(ScreenWindow(2812).find("\"bg\":\"0xFF8080\""), std::string::npos) << ScreenWindow(2812);
    EXPECT_NE(ScreenWindow(2814).find("\"bg\":\"0x000000\""), std::string::npos) << ScreenWindow(2814);
    EXPECT_TRUE(WaitForWindow(2904, Text("线束"))) << ScreenWindow(2904);

    // Byte 8 bit 1 (remote, lamp 1, right column) and byte 10 bit 5 (lamp 21).
    ASSERT_TRUE(peer.SendLine("1C1F1701#0200200000000000"));
    EXPECT_TRUE(WaitForPixel(316, 67, kLampOn, "io-4.png"));
    EXPECT_EQ(service_e2e::ShotPixel(dir.Join("io-4.png"), 24, 67), kLampOff);
    // Lamp 21: row 10 of the right column.
    const int row10 = 2 * static_cast<int>(18 + 14 * 10) * 1375 / 1000;
    EXPECT_EQ(service_e2e::ShotPixel(dir.Join("io-4.png"), 316, row10 + 19), kLampOn);
    ASSERT_TRUE(peer.SendLine("1C1F1701#0000000000000000"));
    EXPECT_TRUE(WaitForPixel(316, 67, kLampOff, "io-4b.png"));

    PressAndRelease("F4");
    EXPECT_TRUE(WaitForPage(5));
    PressAndRelease("F4");
    EXPECT_TRUE(WaitForPage(6));
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForPage(5));
    PressAndRelease("F1");
    EXPECT_TRUE(WaitForPage(3));
}

TEST_F(IoTestE2e, Page28InEnglish)
{
    WriteLanguage(1);
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Request(28);
    EXPECT_TRUE(WaitForWindow(7600, Text("Input test 1"))) << ScreenWindow(7600);
    EXPECT_TRUE(WaitForWindow(7610, Text("Emergency stop B117"))) << ScreenWindow(7610);
    EXPECT_NE(ScreenWindow(7612).find("\"bg\":\"0xFF8080\""), std::string::npos) << ScreenWindow(7612);
    EXPECT_TRUE(WaitForWindow(7621, Text("*"))) << ScreenWindow(7621);
    EXPECT_TRUE(WaitForWindow(7704, Text("Out-\\nputs"))) << ScreenWindow(7704);
    EXPECT_TRUE(ScreenWindow(7702).find(Text("")) != std::string::npos) << ScreenWindow(7702);

    // Byte 8 bit 0: lamp 0 of the single column.
    ASSERT_TRUE(peer.SendLine("1C1F1701#0100000000000000"));
    EXPECT_TRUE(WaitForPixel(24, 67, kLampOn, "io-28.png"));
    PressAndRelease("F5");
    EXPECT_TRUE(WaitForPage(32));
    PressAndRelease("F4");
    EXPECT_TRUE(WaitForPage(33));
    PressAndRelease("F4");
    EXPECT_TRUE(WaitForPage(34));
    EXPECT_TRUE(WaitForWindow(8800, Text("Output test 3"))) << ScreenWindow(8800);
}

}  // namespace
