// The forced-function pop-up, the inclinometer alarm and its records, the pump-time meter, the
// panel clock and the maintenance reminder seen from outside: the pump program headless against
// a test peer that plays the controller; the display is watched on the bench (page, screen,
// time), on the bus (byte 7 of the parameter status frame) and in its files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;
namespace frames = testsupport::frames;

namespace {

// Drives the pump program from both ends: a peer sends it the controller's frames while bench
// commands press its keys and ask for its page and time. A test first plays the start-up to the
// run page, page 3, then causes an event and waits for the page, window text or command bits that
// must follow. The waits read the bus in short slices, so the peer keeps taking frames meanwhile.
// Files under VornKW serve both ways: two tests seed them before the start-up, others read back
// what the program wrote.
const char* const kNoFaults = "1C1F1105#00000000";
// Codes count from 1 and bits from 0: code 3 is bit 2 of the first data byte, 1 << 2 = 0x04.
const char* const kInclinometerFault = "1C1F1105#04000000";  // fault code 3
// Differs from the off frame only in data byte 3. One frame is enough to keep the input on until
// the off frame is sent.
const char* const kAlarmInputOn = "1C1F1701#0000000100000000";
const char* const kAlarmInputOff = "1C1F1701#0000000000000000";

// Reads four bytes, lowest first, with no bounds check, so at + 3 must lie inside b; callers
// assert the file size first where it matters. The top byte is cast before its shift because a
// value of 0x80 or more, promoted to int, would not fit after << 24.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The counterpart of U32 for frame text, lowest byte first: 1250 is 0x000004E2 and becomes
// "E2040000".
std::string Hex8(uint32_t v)
{
    char text[12];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

class PopupsE2e : public testsupport::ControllerE2e {
protected:
    PopupsE2e() : ControllerE2e("pump-popups") {}

    // Lets time pass by reading frames instead of sleeping.
    void Hold(int ms) { peer.ReadFramesFor(ms); }
    // The release matters as much as the press: without "key none" the key would stay down and the
    // next press would not be a new one. A failed ASSERT here leaves only this helper, so the
    // calling test runs on unless it checks for itself.
    void PressAndRelease(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        Hold(150);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        Hold(100);
    }
    // Compares the whole answer, so waiting for page 2 could not be met by "ok 22" or "ok 26".
    bool WaitForPage(int page)
    {
        return WaitUntil(
            [&] {
                Hold(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    // Byte 7 of the parameter status frame, the operator commands.
    bool WaitForCommands(uint8_t mask, uint8_t value)
    {
        // The value must lie within the mask, or no frame can match. One matching frame is enough:
        // waiting for 0 shows the bits clear at one moment, not that they stay clear.
        return peer.WaitForFrame(
            [&](const CanFrameRecord& f) {
                return frames::FrameId(f) == frames::CAN_PARAM_STATUS && (f.data[7] & mask) == value;
            },
            kTimeoutMs);
    }
    // Looks for a part of the window's description. A part that begins with "text": and has no
    // closing quote matches the start of the text; with the closing quote it matches the text to
    // its end.
    bool WaitForWindow(int id, const std::string& part)
    {
        return WaitUntil(
            [&] {
                Hold(20);
                return ScreenWindow(id).find(part) != std::string::npos;
            },
            kTimeoutMs, 1);
    }
    void WriteDeviceFile(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(fs::path(pump.RootDir() + "/" + relative).parent_path());
        std::ofstream out(pump.RootDir() + "/" + relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The statement stands in double quotes on a shell command line, so its own strings need
    // single quotes. The timeout lets sqlite3 wait up to 5 s while the pump program holds the
    // database locked. Errors are discarded and give no lines, which differs from a count of "0",
    // so callers can poll before the table exists.
    std::vector<std::string> Sql(const std::string& sql)
    {
        const std::string command =
            "sqlite3 -cmd '.timeout 5000' '" + pump.RootDir() + "/VornKW/Fault.db' \"" + sql + "\" 2>/dev/null";
        std::vector<std::string> lines;
        FILE* out = popen(command.c_str(), "r");
        if (!out)
            return lines;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out)) {
            std::string line = buffer;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        pclose(out);
        return lines;
    }
    // The run page entered again (through the switch pop-up and back).
    void EnterTheRunPageAgain()
    {
        // F5 opens the switch pop-up and F6 leaves it with no switch toggled.
        PressAndRelease("F5");
        ASSERT_TRUE(WaitForPage(26));
        PressAndRelease("F6");
        ASSERT_TRUE(WaitForPage(3));
        // The caller reads the reminder window once and may expect it to be absent, so it cannot
        // wait for it; this pause gives the page time to show it.
        Hold(200);
    }
};

TEST_F(PopupsE2e, SwitchesGoToTheControllerAndTheF5FaceFollowsTheLastToggle)
{
    PlayStartUpToTheRunPage();
    // An ASSERT that fails inside the start-up helper does not end the test, so the test has to
    // stop here itself.
    ASSERT_FALSE(HasFatalFailure());
    // The steps share one session and build on each other. F1, F2 and F3 toggle bits 0x01, 0x04
    // and 0x10, so the byte goes 0x01, 0x05, 0x15, 0x14, 0x04. After the last step F2's bit is
    // still set, yet the face has the "off" colour: it shows the direction of the last toggle, not
    // whether a switch is on.
    struct Step {
        const char* key;
        uint8_t commands;
        const char* face;
        bool rotationStarted;
    } steps[] = {
        {"F1", 0x01, "0x0000FF", false}, {"F2", 0x05, "0x0000FF", false}, {"F3", 0x15, "0x0000FF", true},
        {"F1", 0x14, "0x800000", false}, {"F3", 0x04, "0x800000", false},
    };
    for (const Step& s : steps) {
        // A switch key also closes the pop-up, so it must be opened again for every step.
        PressAndRelease("F5");
        ASSERT_TRUE(WaitForPage(26)) << pump.Stderr();
        ASSERT_TRUE(WaitForWindow(6810, "\"text\":\"强制泵送")) << ScreenWindow(6810);
        PressAndRelease(s.key);
        ASSERT_TRUE(WaitForPage(3)) << s.key;
        // The full mask also proves that the other switches kept their state.
        EXPECT_TRUE(WaitForCommands(0xFF, s.commands)) << s.key;
        EXPECT_TRUE(WaitForWindow(2704, std::string("\"bg\":\"") + s.face + "\"")) << ScreenWindow(2704);
        if (!s.rotationStarted)
            continue;
        // Forced rotation switched on: a row of tblQzRotateINFO besides its header.
        EXPECT_TRUE(WaitUntil(
            [&] {
                Hold(100);
                return Sql("select count(*) from tblQzRotateINFO where rotate_no <> '0';") ==
                       std::vector<std::string>{"1"};
            },
            kTimeoutMs, 1))
            << pump.Stderr();
    }
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(PopupsE2e, AlarmModeNeedsTwoF1ForTheConfirmation)
{
    // The initial parameters ask for the alarm pop-up: high nibble 1 of byte 12 of InitParam.vorn.
    std::vector<uint8_t> initParams(28, 0);
    initParams[4] = 0x15;
    initParams[12] = 0x10;
    // Must be in place before the start-up is played, so that the alarm below meets these
    // settings.
    WriteDeviceFile("VornKW/InitParam.vorn", initParams);
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(peer.SendLine(kAlarmInputOn));
    ASSERT_TRUE(WaitForPage(26)) << pump.Stderr();
    EXPECT_TRUE(WaitForWindow(6813, "\"text\":\"请先检查设备")) << ScreenWindow(6813);
    PressAndRelease("F1");
    ASSERT_TRUE(WaitForPage(3));
    // The first F1 only closes the pop-up; the confirmation bit 0x08 must still be clear.
    EXPECT_TRUE(WaitForCommands(0x08, 0x00));
    // Raised again at the next slow tick, with the second instruction.
    ASSERT_TRUE(WaitForPage(26));
    EXPECT_TRUE(WaitForWindow(6814, "\"text\":\"再按一次F1")) << ScreenWindow(6814);
    PressAndRelease("F3");  // nothing
    // In the switch pop-up F3 would toggle the rotation and return to page 3. Staying on page 26
    // shows that the same page ignores it in alarm mode.
    EXPECT_EQ(pump.Bench("page"), "ok 26");
    PressAndRelease("F1");
    ASSERT_TRUE(WaitForPage(3));
    EXPECT_TRUE(WaitForCommands(0x08, 0x08));
    // Accepted: not raised again; the input going off withdraws the confirmation.
    Hold(2500);
    EXPECT_EQ(pump.Bench("page"), "ok 3");
    ASSERT_TRUE(peer.SendLine(kAlarmInputOff));
    EXPECT_TRUE(WaitForCommands(0x08, 0x00));
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(PopupsE2e, InclinometerFaultRaisesPage22AndTheChoiceIsRecorded)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    struct Step {
        const char* key;
        uint8_t commands;
        uint32_t choice;
    } steps[] = {{"F1", 0x20, 1}, {"F2", 0x00, 0}};
    for (size_t n = 0; n < 2; ++n) {
        ASSERT_TRUE(peer.SendLine(kInclinometerFault));
        ASSERT_TRUE(WaitForPage(22)) << pump.Stderr();
        // The time is taken before and after the key, because the hour may turn between the two
        // and the record may carry either one.
        const std::string before = pump.Bench("time");  // "ok YYYY-MM-DD hh:mm:ss"
        PressAndRelease(steps[n].key);
        ASSERT_TRUE(WaitForPage(3));
        EXPECT_TRUE(WaitForCommands(0x20, steps[n].commands)) << steps[n].key;
        const std::string after = pump.Bench("time");
        // Read once, without polling: the record must be on disk by the time the page has closed
        // and the command bits are out.
        const auto image = ReadDeviceFile("VornKW/InclAlarRecdTxt.vorn");
        // A count of 4 bytes and 100 slots of 28 bytes, seven 32-bit fields each: 4 + 28 * 100 =
        // 2804. The second record thus starts at byte 32.
        ASSERT_EQ(image.size(), 2804u);
        EXPECT_EQ(U32(image, 0), n + 1);
        const size_t at = 4 + 28 * n;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "ok %04u-%02u-%02u %02u:", U32(image, at), U32(image, at + 4),
                      U32(image, at + 8), U32(image, at + 12));
        // The first 17 characters of "ok YYYY-MM-DD hh:mm:ss" end with the colon after the hour;
        // minutes and seconds are not compared.
        EXPECT_TRUE(before.substr(0, 17) == stamp || after.substr(0, 17) == stamp) << before << " " << stamp;
        EXPECT_EQ(U32(image, at + 24), steps[n].choice);
        // Not raised again while the fault stays; once it ended it may come again.
        Hold(2500);
        EXPECT_EQ(pump.Bench("page"), "ok 3");
        ASSERT_TRUE(peer.SendLine(kNoFaults));
        // The end of the fault must last over a slow tick, or the next round's fault would look
        // like the old one continuing.
        Hold(2500);
    }
    // Page 22 closes itself once the fault has ended.
    ASSERT_TRUE(peer.SendLine(kInclinometerFault));
    ASSERT_TRUE(WaitForPage(22));
    ASSERT_TRUE(peer.SendLine(kNoFaults));
    EXPECT_TRUE(WaitForPage(3));
    // Closing by itself is no choice by the operator, so the count stays at the two records made
    // with keys.
    EXPECT_EQ(U32(ReadDeviceFile("VornKW/InclAlarRecdTxt.vorn"), 0), 2u);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(PopupsE2e, RecordsPageShowsASeededFile)
{
    std::vector<uint8_t> image(2804, 0);
    image[0] = 12;  // twelve records
    for (int slot = 0; slot < 12; ++slot) {
        // Year, month, day, hour, minute, second and choice, stored lowest byte first as U32 reads
        // them. The day is slot + 1, which makes every row recognisable; only the second record
        // has choice 1, shown as 忽略 where 0 shows as 接受.
        const uint32_t fields[7] = {2024, 6, static_cast<uint32_t>(slot + 1), 9, 5, 7, slot == 1 ? 1u : 0u};
        for (int f = 0; f < 7; ++f)
            for (int b = 0; b < 4; ++b)
                image[4 + 28 * slot + 4 * f + b] = static_cast<uint8_t>(fields[f] >> (8 * b));
    }
    WriteDeviceFile("VornKW/InclAlarRecdTxt.vorn", image);
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(pump.Bench("request 11"), "ok");
    ASSERT_TRUE(WaitForPage(11));
    EXPECT_TRUE(WaitForWindow(20390, "  1、  2024- 6- 1    9: 5: 7          接受")) << ScreenWindow(20390);
    EXPECT_TRUE(WaitForWindow(20391, "  2、  2024- 6- 2    9: 5: 7          忽略")) << ScreenWindow(20391);
    EXPECT_TRUE(WaitForWindow(20400, "第1页/共2页 共12条")) << ScreenWindow(20400);
    EXPECT_TRUE(WaitForWindow(20384, "\"text\":\"下页\"")) << ScreenWindow(20384);
    PressAndRelease("F5");
    // A page holds ten rows and reuses their windows, so window 20390 changes from record 1 to
    // record 11, and twelve records need two pages.
    EXPECT_TRUE(WaitForWindow(20390, "  11、  2024- 6-11")) << ScreenWindow(20390);
    EXPECT_TRUE(WaitForWindow(20400, "第2页/共2页 共12条")) << ScreenWindow(20400);
    PressAndRelease("F2");  // the records menu
    EXPECT_TRUE(WaitUntil([&] { Hold(20); return pump.Bench("page") != "ok 11"; }, kTimeoutMs, 1));
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(PopupsE2e, MeteringWritesTimeQueryAndFollowsThePumpTime)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t hours = 1250, strokes = 1520000, volume = 98800;
    // Sends one set of controller values. The clock is the same in every call, 2024-05-07 16:30:00
    // (E807 is 2024, 10 is 16, 1E is 30), so the elapsed time can only come from the pump-time
    // counter.
    auto counters = [&](uint32_t h, int minutes, uint32_t s, uint32_t v) {
        char clock[40];
        std::snprintf(clock, sizeof clock, "1C1F1202#E807050710%02X00", 30);
        char g15[40];
        std::snprintf(g15, sizeof g15, "1C1F1715#%s%02X000000", Hex8(h).c_str(), minutes);
        SendLines({clock, "1C1F1714#00000000" + Hex8(s), g15, "1C1F1716#" + Hex8(v) + "00000000"});
    };
    counters(hours, 50, strokes, volume);
    // The counters must have arrived before F4, which takes them as the starting values.
    Hold(300);
    PressAndRelease("F4");
    EXPECT_TRUE(WaitForWindow(2703, "\"text\":\"停止\\n计量\"")) << ScreenWindow(2703);
    EXPECT_TRUE(WaitForWindow(1043, "\"text\":\"16:30 0.0时\"")) << ScreenWindow(1043);
    EXPECT_TRUE(WaitForWindow(1044, "\"text\":\"0次 0方\"")) << ScreenWindow(1044);
    // Byte 0 is 2 while metering and 1 once stopped. Bytes 16 and 17 hold the starting hour and
    // minute; from byte 20 follow the starting pump hours, minutes, strokes and volume, 4 bytes
    // each.
    const auto file = ReadDeviceFile("VornKW/TimeQuery.vorn");
    ASSERT_EQ(file.size(), 36u);
    EXPECT_EQ(file[0], 2);
    EXPECT_EQ(file[16], 16);
    EXPECT_EQ(file[17], 30);
    EXPECT_EQ(U32(file, 20), hours);
    EXPECT_EQ(U32(file, 24), 50u);
    EXPECT_EQ(U32(file, 28), strokes);
    EXPECT_EQ(U32(file, 32), volume);
    // Pump time passes: 15 minutes into the next hour, 40 strokes, 3 cubic metres.
    counters(hours + 1, 5, strokes + 40, volume + 3);
    EXPECT_TRUE(WaitForWindow(1043, "\"text\":\"16:30 0.2时\"")) << ScreenWindow(1043);
    EXPECT_TRUE(WaitForWindow(1044, "\"text\":\"40次 3方\"")) << ScreenWindow(1044);
    PressAndRelease("F4");
    EXPECT_TRUE(WaitForWindow(2703, "\"text\":\"开始\\n计量\"")) << ScreenWindow(2703);
    EXPECT_TRUE(WaitUntil([&] { Hold(20); return ScreenWindow(1043).empty(); }, kTimeoutMs, 1));
    EXPECT_EQ(ReadDeviceFile("VornKW/TimeQuery.vorn")[0], 1);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(PopupsE2e, PanelClockFollowsTheControllerFiveTimesThenStops)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    // 2031-03-04 05:06:07, sent as the controller does, every second.
    const std::string first = "1C1F1202#EF07030405060700";
    ASSERT_TRUE(WaitUntil(
        [&] {
            peer.SendLine(first);
            Hold(200);
            // The seconds are left out because the clock runs on between the setting and the
            // question.
            return pump.Bench("time").rfind("ok 2031-03-04 05:06", 0) == 0;
        },
        kTimeoutMs, 1))
        << pump.Bench("time");
    // Five settings take five slow ticks (2008 ms each); then the controller's clock jumps.
    for (int i = 0; i < 12; ++i) {
        peer.SendLine(first);
        Hold(1000);
    }
    const std::string jumped = "1C1F1202#F307090909090900";  // 2035-09-09 09:09:09
    // Five seconds cover two more slow ticks, time enough for a sixth setting to show if there
    // were one.
    for (int i = 0; i < 5; ++i) {
        peer.SendLine(jumped);
        Hold(1000);
    }
    EXPECT_EQ(pump.Bench("time").rfind("ok 2031-03-04 05:", 0), 0u) << pump.Bench("time");
    // The date on the screen still follows the controller's frames after the panel clock has
    // stopped doing so.
    EXPECT_TRUE(WaitForWindow(2710, "\"text\":\"2035-09-09\"")) << ScreenWindow(2710);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(PopupsE2e, ReminderFollowsTheControllersYearAsTheAge)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    // The pairs around a limit show that it must be exceeded: at age 3, 1000 hours are not due and
    // 1001 are; at age 12 the same holds for 250 and 251. At age 16 even 5000 hours bring no
    // reminder.
    struct Case {
        int year;
        uint32_t hours;
        bool due;
    } cases[] = {{3, 1000, false}, {3, 1001, true}, {8, 501, true}, {12, 250, false}, {12, 251, true}, {16, 5000, false}};
    for (const Case& c : cases) {
        char clock[40];
        // The year goes out low byte first, so age 3 is sent as 0300 in the place of a calendar
        // year.
        std::snprintf(clock, sizeof clock, "1C1F1202#%02X%02X0101000000", c.year & 0xFF, c.year >> 8);
        SendLines({clock, "1C1F1715#" + Hex8(c.hours) + "00000000"});
        Hold(300);
        EnterTheRunPageAgain();
        ASSERT_FALSE(HasFatalFailure());
        const std::string reminder = ScreenWindow(2601);
        EXPECT_EQ(!reminder.empty(), c.due) << c.year << " " << c.hours << " " << reminder;
        if (c.due) {
            EXPECT_NE(reminder.find("已泵送" + std::to_string(c.hours) + "小时"), std::string::npos) << reminder;
            // The reminder must be gone before the next case, or a window left over could pass for
            // a new one.
            PressAndRelease("F1");  // later
            EXPECT_TRUE(WaitUntil([&] { Hold(20); return ScreenWindow(2601).empty(); }, kTimeoutMs, 1));
        }
    }
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
