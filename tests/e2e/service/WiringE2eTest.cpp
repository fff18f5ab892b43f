// The wiring diagram viewer from outside: page 4's F5 opens it on the drawing last shown, F3 and
// F4 step the titles, F2 goes back; the seeded device holds the twelve generated drawings.
#include <filesystem>
#include "tests/e2e/service/ServiceE2e.h"

namespace {

class WiringE2e : public service_e2e::ServiceE2e {
protected:
    WiringE2e() : ServiceE2e("pump-wiring") {}
    // The title and the key windows of page 95 (ids shared with page 4, which is hidden then).
    bool WaitForTitle(const std::string& title) { return WaitForWindow(2800, Text(title) + ",\"fg\""); }
};

TEST_F(WiringE2e, StepsTitlesAndComesBackWhereItWas)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    const std::string folder = pump.RootDir() + "/VornZN/WiresImage";
    int drawings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".bmp");
        EXPECT_EQ(std::filesystem::file_size(entry.path()), 54u + 1736u * 384u) << entry.path();
        ++drawings;
    }
    EXPECT_EQ(drawings, 12);
    EXPECT_TRUE(std::filesystem::exists(folder + "/多路阀操作箱线束.bmp"));

    Request(4);
    PressAndRelease("F5");
    ASSERT_TRUE(WaitForPage(95)) << pump.Stderr();
    EXPECT_TRUE(WaitForTitle("1#主线束")) << ScreenWindows(2800);
    EXPECT_TRUE(WaitForWindow(2703, Text("下页"))) << ScreenWindows(2703);
    // A drawing is shown: the picture is not black in the middle.
    EXPECT_FALSE(service_e2e::ShotPixel(Shot("wiring-0.png"), 450, 130) == (service_e2e::Rgb{0, 0, 0}));
    const char* titles[] = {"2#主线束", "3#主线束", "底盘线束"};
    for (const char* title : titles) {
        PressAndRelease("F4");
        EXPECT_TRUE(WaitForTitle(title)) << ScreenWindows(2800);
    }
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForTitle("3#主线束")) << ScreenWindows(2800);
    EXPECT_TRUE(WaitForWindow(2702, Text("上页"))) << ScreenWindows(2702);
    PressAndRelease("F2");
    ASSERT_TRUE(WaitForPage(4));
    PressAndRelease("F5");
    ASSERT_TRUE(WaitForPage(95));
    EXPECT_TRUE(WaitForTitle("3#主线束")) << ScreenWindows(2800);
}

}  // namespace
