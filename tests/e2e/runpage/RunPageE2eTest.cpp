// The run page seen from outside: the pump program headless against a test peer that plays
// the controller through the start-up and then sends the machine's values; the page is watched
// on the screen (bench `screen`) and on the bus (the display status frame's requested page).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"
#include "tests/support/ShotImage.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

// The machine's values.
const char* const kValues[] = {
    "1C1F1202#E80705070D0409",    // clock 2024-05-07 13:04:09
    "1C1F1714#DC05000000000000",  // 1500 rpm
    "1C1F1715#0000000000034112",  // pump state 3, displacement 65 %, 18 strokes a minute
    "1C1F1717#DC05000038FF0000",  // inclinations 1.5 and -0.2
    "1C1F1719#3930000100000000",  // turret 1234.5, negative
    "1C1F1721#0000010000000000",  // remote, low pressure
    "1C1F1766#000C1C0000000000",  // oil temperature -12, system pressure 28 MPa
    "1C1F1105#03000000",          // fault codes 1 and 2
};

class RunPageE2e : public testsupport::ControllerE2e {
protected:
    RunPageE2e() : ControllerE2e("pump-runpage") {}

    void StartAndReachTheRunPage()
    {
        PlayStartUpToTheRunPage();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitForRequestedPage(3)) << pump.Stderr();
    }
    // Reads the bus meanwhile, so that the display's sending never stalls.
    bool WaitForWindow(int id, const std::string& part)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return ScreenWindow(id).find(part) != std::string::npos;
            },
            kTimeoutMs, 1);
    }
    static std::string Text(const std::string& text) { return "\"text\":\"" + text + "\""; }
    void SendValues()
    {
        for (const char* line : kValues)
            ASSERT_TRUE(peer.SendLine(line));
    }
    void PressAndRelease(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        peer.ReadFramesFor(150);
        ASSERT_EQ(pump.Bench("key none"), "ok");
    }
    // The lit (red text) pixels of a shot inside [left, right) x [top, bottom): their count and
    // the leftmost column, -1 for none.
    struct Lit {
        int count = 0;
        int leftmost = -1;
    };
    Lit RedPixels(const std::string& name, int left, int top, int right, int bottom)
    {
        const std::string png = dir.Join(name);
        testsupport::ShotImage image;
        Lit lit;
        if (pump.Bench("shot " + png) != "ok" || !image.Load(png))
            return lit;
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom; ++y) {
                const testsupport::Rgb p = image.At(x, y);
                if (p.r > 150 && p.g < 100 && p.b < 100) {
                    ++lit.count;
                    if (lit.leftmost < 0)
                        lit.leftmost = x;
                }
            }
        return lit;
    }
    // Where window id lies in the screen's z-order (from the bottom); -1 when it is not shown.
    int ZOrder(int id)
    {
        const std::string screen = pump.Bench("screen");
        const size_t at = screen.find("{\"id\":" + std::to_string(id) + ",");
        if (at == std::string::npos)
            return -1;
        int index = 0;
        for (size_t p = screen.find("{\"id\":"); p < at; p = screen.find("{\"id\":", p + 1))
            ++index;
        return index;
    }
    // The fault frames: code 2 alone (a short alarm text), then longFault (a text that reaches
    // into the metering field).
    void MeteringTimeLiesAboveTheAlarmLine(uint8_t language, const char* shortAlarm, const char* longFault,
                                           const char* longAlarm);
};

TEST_F(RunPageE2e, ShowsTheControllersValuesInChinese)
{
    StartAndReachTheRunPage();
    ASSERT_NE(ScreenWindow(2600).find(Text("ZQ系列泵车")), std::string::npos) << ScreenWindow(2600);
    // No turret angle in the initial parameters: the field is grey until its items change.
    EXPECT_NE(ScreenWindow(2717).find("\"fg\":\"0x808080\""), std::string::npos) << ScreenWindow(2717);
    EXPECT_NE(ScreenWindow(2717).find(Text("转塔:0.0°")), std::string::npos) << ScreenWindow(2717);
    EXPECT_NE(ScreenWindow(2710).find(Text("0000-01-01")), std::string::npos) << ScreenWindow(2710);

    SendValues();
    struct Expect {
        int id;
        std::string text;
    } fields[] = {
        {2710, "2024-05-07"},     {2711, "13:04:09"},       {2712, "遥控"},
        {2713, "低压"},           {2714, "换向:18次/MIN"},  {2718, "排量:65%"},
        {2723, "1.5"},            {2727, "-1.5"},           {2725, "-0.2"},
        {2729, "0.2"},            {2717, "转塔:-1234.5°"},  {2730, "遥控正泵中....."},
        {1064, "转速:1500RPM"},   {1045, "油温:-12°"},      {1048, "系统压力:28MPa"},
        {1046, "液压油位"},       {2715, "强制泵送"},       {2705, "功能\\n菜单"},
    };
    for (const Expect& e : fields)
        EXPECT_TRUE(WaitForWindow(e.id, Text(e.text))) << e.id << " " << ScreenWindow(e.id);
    EXPECT_NE(ScreenWindow(2717).find("\"fg\":\"0xFFFFFF\""), std::string::npos) << ScreenWindow(2717);
    EXPECT_FALSE(ScreenWindow(2618).empty());  // the pump-state arrow

    // The alarm line steps through both active codes, in red, with its icon.
    EXPECT_TRUE(WaitForWindow(2731, Text("1:水平角度过大,请收回臂架,调平车体"))) << ScreenWindow(2731);
    EXPECT_TRUE(WaitForWindow(2731, Text("2:发动机测速故障"))) << ScreenWindow(2731);
    EXPECT_NE(ScreenWindow(2731).find("\"fg\":\"0x0000FF\""), std::string::npos);
    EXPECT_FALSE(ScreenWindow(2735).empty());
    // Faults gone: the line empties and the icon goes.
    ASSERT_TRUE(peer.SendLine("1C1F1105#00000000"));
    EXPECT_TRUE(WaitForWindow(2731, Text(""))) << ScreenWindow(2731);
    EXPECT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return ScreenWindow(2735).empty(); }, kTimeoutMs, 1));

    const std::string shot = dir.Join("runpage-ch.png");
    EXPECT_EQ(pump.Bench("shot " + shot), "ok");
    EXPECT_TRUE(fs::file_size(shot) > 1000);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(RunPageE2e, ShowsTheControllersValuesInEnglish)
{
    WriteLanguage(1);
    StartAndReachTheRunPage();
    ASSERT_NE(ScreenWindow(2600).find(Text("ZQ Pump")), std::string::npos) << ScreenWindow(2600);
    SendValues();
    struct Expect {
        int id;
        std::string text;
    } fields[] = {
        {2710, "2024-05-07"},       {2712, "Radio"},          {2713, "Low"},
        {2714, "Steer:18/MIN"},     {2718, "Flux:65%"},       {2717, "Angle:-1234.5°"},
        {2730, "Radio fwd....."},   {1064, "Speed:1500RPM"},  {1045, "Temp.:-12°"},
        {1048, "Pressure:28MPa"},   {1046, "OIL LEVEL"},      {2716, "Fan"},
        {2702, "Lang-\\nuage"},     {2704, "Force"},          {2705, "Func"},
    };
    for (const Expect& e : fields)
        EXPECT_TRUE(WaitForWindow(e.id, Text(e.text))) << e.id << " " << ScreenWindow(e.id);
    EXPECT_TRUE(WaitForWindow(2731, Text("Horizontal angle over 5.0"))) << ScreenWindow(2731);
    EXPECT_TRUE(WaitForWindow(2731, Text("Engine speed testing fault"))) << ScreenWindow(2731);

    const std::string shot = dir.Join("runpage-en.png");
    EXPECT_EQ(pump.Bench("shot " + shot), "ok");
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

// A page number without a page shows the run page, and the run page then stands as page 3: its
// clock goes on following the controller, and the controller is told page 3.
TEST_F(RunPageE2e, ARequestForANumberWithoutAPageKeepsTheClockFollowingTheController)
{
    StartAndReachTheRunPage();
    ASSERT_TRUE(peer.SendLine("1C1F1202#E80705070D0409"));  // 13:04:09
    ASSERT_TRUE(WaitForWindow(2711, Text("13:04:09"))) << ScreenWindow(2711);

    struct Step {
        int number;
        const char* clock;
        const char* shown;
    } steps[] = {
        {27, "1C1F1202#E80705070D040F", "13:04:15"},
        {200, "1C1F1202#E80705070D0500", "13:05:00"},
        {27, "1C1F1202#E80705070E0001", "14:00:01"},  // again: no second line
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.number);
        ASSERT_EQ(pump.Bench("request " + std::to_string(step.number)), "ok");
        ASSERT_TRUE(WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Stderr().find("no page " + std::to_string(step.number) + " ") != std::string::npos;
            },
            kTimeoutMs, 1))
            << pump.Stderr();
        ASSERT_TRUE(WaitForRequestedPage(3)) << "the controller is told page 3";
        ASSERT_TRUE(peer.SendLine(step.clock));
        ASSERT_TRUE(WaitForWindow(2711, Text(step.shown))) << ScreenWindow(2711);
        EXPECT_EQ(pump.Bench("page"), "ok 3");
    }
    const std::string errors = pump.Stderr();
    const size_t first = errors.find("no page 27 ");
    EXPECT_EQ(errors.find("no page 27 ", first + 1), std::string::npos) << errors;
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

// In English the alarm line of a code whose fault no row of the English table names shows the
// code's English name; a code without one shows nothing, never another fault's text.
TEST_F(RunPageE2e, TheEnglishAlarmLineShowsTheEnglishNameOfACodeWithoutARow)
{
    WriteLanguage(1);
    StartAndReachTheRunPage();
    ASSERT_TRUE(peer.SendLine("1C1F1105#00000080"));  // code 32
    ASSERT_TRUE(peer.SendLine("1C1F1106#00080008"));  // codes 44 and 60
    bool saw32 = false;
    bool saw44 = false;
    std::string other;
    WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            const std::string line = ScreenWindow(2731);
            saw32 = saw32 || line.find(Text("Open valve of sixth boom fault")) != std::string::npos;
            saw44 = saw44 || line.find(Text("Main press sensor fault")) != std::string::npos;
            if (line.find("leg") != std::string::npos || line.find("diesel") != std::string::npos)
                other = line;
            return saw32 && saw44;
        },
        kTimeoutMs, 1);
    EXPECT_TRUE(saw32) << ScreenWindow(2731);
    EXPECT_TRUE(saw44) << ScreenWindow(2731);
    EXPECT_EQ(other, "") << "another fault's text";
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

// The metering time (431-576 of the bottom row) lies above the alarm line (36-513): while the
// meter runs its text is lit from its own left edge; stopped, the alarm line shows there again.
void RunPageE2e::MeteringTimeLiesAboveTheAlarmLine(uint8_t language, const char* shortAlarm, const char* longFault,
                                                   const char* longAlarm)
{
    constexpr int kOverlapLeft = 431, kOverlapRight = 513, kRowTop = 447, kRowBottom = 480;
    const std::string tag = std::to_string(language);
    WriteLanguage(language);
    StartAndReachTheRunPage();
    if (HasFatalFailure())
        return;
    SendValues();
    ASSERT_TRUE(peer.SendLine("1C1F1105#02000000"));  // fault code 2 alone: ends left of the field
    ASSERT_TRUE(WaitForWindow(2731, shortAlarm)) << ScreenWindow(2731);

    PressAndRelease("F4");
    ASSERT_TRUE(WaitForWindow(1043, "时\"")) << ScreenWindow(1043);
    EXPECT_GT(ZOrder(1043), ZOrder(2731));
    const Lit running = RedPixels("meter-" + tag + ".png", kOverlapLeft, kRowTop, kOverlapRight, kRowBottom);
    EXPECT_GT(running.count, 50);
    EXPECT_GE(running.leftmost, kOverlapLeft);
    EXPECT_LT(running.leftmost, kOverlapLeft + 14) << "the text starts at the field's left edge";

    PressAndRelease("F4");
    ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return ScreenWindow(1043).empty(); }, kTimeoutMs, 1));
    ASSERT_TRUE(peer.SendLine(longFault));
    ASSERT_TRUE(WaitForWindow(2731, longAlarm)) << ScreenWindow(2731);
    const Lit stopped = RedPixels("alarm-" + tag + ".png", kOverlapLeft, kRowTop, kOverlapRight, kRowBottom);
    EXPECT_GT(stopped.count, 20) << "the alarm line's own text shows where the stopped meter was";
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(RunPageE2e, TheMeteringTimeLiesAboveTheAlarmLineInChinese)
{
    MeteringTimeLiesAboveTheAlarmLine(0, "2:发动机测速故障", "1C1F1105#01000000", "1:水平角度过大,请收回臂架,调平车体");
}

TEST_F(RunPageE2e, TheMeteringTimeLiesAboveTheAlarmLineInEnglish)
{
    MeteringTimeLiesAboveTheAlarmLine(1, "Engine speed testing fault", "1C1F1105#04000000",
                                      "Inclination sensor communicate fault");
}

// A value that rounds to zero shows no sign: inclinations of -0.03 degrees, a negative zero
// turret angle and a negative zero oil temperature.
TEST_F(RunPageE2e, ValuesThatRoundToZeroShowNoSign)
{
    StartAndReachTheRunPage();
    SendValues();
    ASSERT_TRUE(WaitForWindow(2717, Text("转塔:-1234.5°"))) << ScreenWindow(2717);
    ASSERT_TRUE(WaitForWindow(1045, Text("油温:-12°"))) << ScreenWindow(1045);
    ASSERT_TRUE(peer.SendLine("1C1F1717#E2FF0000E2FF0000"));  // both inclinations -30 thousandths
    ASSERT_TRUE(peer.SendLine("1C1F1719#0000000100000000"));  // turret 0.0, negative
    ASSERT_TRUE(peer.SendLine("1C1F1766#00001C0000000000"));  // oil temperature 0, negative
    for (int id : {2723, 2725, 2727, 2729})
        EXPECT_TRUE(WaitForWindow(id, Text("0.0"))) << id << " " << ScreenWindow(id);
    EXPECT_TRUE(WaitForWindow(2717, Text("转塔:0.0°"))) << ScreenWindow(2717);
    EXPECT_TRUE(WaitForWindow(1045, Text("油温:0°"))) << ScreenWindow(1045);
    const std::string screen = pump.Bench("screen");
    EXPECT_EQ(screen.find("-0.0"), std::string::npos) << screen;
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(RunPageE2e, SoftKeysRequestTheForcedPopupTheMenuAndTheLanguagePage)
{
    StartAndReachTheRunPage();
    PressAndRelease("F5");
    EXPECT_TRUE(WaitForRequestedPage(26)) << pump.Stderr();
    PressAndRelease("F6");  // the pop-up closes
    EXPECT_TRUE(WaitForRequestedPage(3)) << pump.Stderr();
    PressAndRelease("F6");
    EXPECT_TRUE(WaitForRequestedPage(24)) << pump.Stderr();
    PressAndRelease("F1");  // page 24 back to the run page
    EXPECT_TRUE(WaitForRequestedPage(3)) << pump.Stderr();
    PressAndRelease("F3");
    EXPECT_TRUE(WaitForRequestedPage(45)) << pump.Stderr();
    EXPECT_TRUE(pump.Running());
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
