// The service menus and the pumping parameter pages seen from outside: the pump program
// headless against a test peer that plays the controller. Keys go in through the bench; the
// pages are watched on the screen, on the bus and in ModifyFlag.vorn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;
using testsupport::frames::FrameId;

namespace {

constexpr uint32_t kGroup3First = 0x1C1F1722;  // 0x17/0x22: group 3 bytes 16-23
constexpr uint32_t kGroup3Counted = 0x1C1F1729;
constexpr uint32_t kGroup3Last = 0x1C1F172F;   // bytes 88-95
constexpr const char* kMenuPassword = "52947061";

bool IsGroup3ValueFrame(const CanFrameRecord& f)
{
    const uint32_t id = FrameId(f);
    return (id >= kGroup3First && id <= kGroup3Counted) || id == kGroup3Last;
}

class ServiceMenusE2e : public testsupport::ControllerE2e {
protected:
    ServiceMenusE2e() : ControllerE2e("pump-menus")
    {
        // The controller's group 3: a value in every row of pages 44, 9 and 10.
        auto put16 = [&](int at, int value) {
            block[at] = static_cast<uint8_t>(value);
            block[at + 1] = static_cast<uint8_t>(value >> 8);
        };
        put16(4, 680);
        put16(16, 12000);
        put16(18, 45000);
        put16(20, 1200);
        put16(32, 40000);
        put16(34, 15000);
        for (int r = 0; r < 20; ++r)
            put16(36 + 2 * r, 2000 + 1500 * r);
        put16(76, 10000);
        put16(78, 50000);
        put16(88, 8000);
        put16(90, 48000);
        put16(92, 9000);
        put16(94, 52000);
        block[15] = 1;
        block[22] = 12;
        block[23] = 14;
        block[28] = 150;
    }

    // Holds a key long enough for the key thread's poll, reading the bus meanwhile.
    void Press(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        Collect(130);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        Collect(130);
    }
    void Press(const std::string& key, int times)
    {
        for (int i = 0; i < times; ++i)
            Press(key);
    }
    std::vector<CanFrameRecord> Collect(int ms)
    {
        auto frames = peer.ReadFramesFor(ms);
        seen.insert(seen.end(), frames.begin(), frames.end());
        return frames;
    }
    // Eight digits on a freshly started panel: each digit the shorter way round, then F3.
    void EnterPassword(const std::string& digits)
    {
        Press("F6");  // start the entry
        for (size_t i = 0; i < digits.size(); ++i) {
            const int d = digits[i] - '0';
            if (d <= 5)
                Press("F4", d);
            else
                Press("F5", 10 - d);
            if (i + 1 < digits.size())
                Press("F3");
        }
        Press("F6");
    }
    std::string Line(int message, int first) const
    {
        char text[40];
        std::snprintf(text, sizeof text, "1C1F17%02X#", message);
        std::string line = text;
        for (int i = 0; i < 8; ++i) {
            std::snprintf(text, sizeof text, "%02X", block[first + i]);
            line += text;
        }
        return line;
    }
    // One round of the controller's group-3 frames (0x17/0x29 is the one the pages count).
    void SendGroup3Round()
    {
        char first[40];
        std::snprintf(first, sizeof first, "1C1F1721#%02X%02X0000000000%02X", block[4], block[5], block[15]);
        peer.SendLine(first);
        for (int k = 0; k < 8; ++k)
            peer.SendLine(Line(0x22 + k, 16 + 8 * k));
        peer.SendLine(Line(0x2F, 88));
        Collect(30);
    }
    bool WaitForPage(int page)
    {
        return WaitUntil(
            [&] {
                Collect(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    bool WaitForFrame(const std::function<bool(const CanFrameRecord&)>& match, int ms)
    {
        CanFrameRecord found;
        const bool ok = peer.WaitForFrame(match, ms, &found);
        if (ok)
            seen.push_back(found);
        return ok;
    }
    static bool Has(const std::string& window, const std::string& part) { return window.find(part) != std::string::npos; }
    static std::string Bg(const char* colour) { return std::string("\"bg\":\"") + colour + "\""; }

    // Run page -> 24 -> password -> 25.
    void OpenParameterMenu(const std::string& initParamA = testsupport::frames::kInitParamA)
    {
        PlayStartUpToTheRunPage(initParamA);
        if (HasFatalFailure())
            return;
        Press("F6");
        ASSERT_TRUE(WaitForPage(24));
        Press("F5");
        Press("F6");
        ASSERT_TRUE(WaitForPage(23));
        EnterPassword(kMenuPassword);
        ASSERT_TRUE(WaitForPage(25)) << pump.Stderr();
    }
    // 25 -> 44, then the controller's frames until the page is editable.
    void OpenPage44Editable(const std::string& initParamA = testsupport::frames::kInitParamA)
    {
        OpenParameterMenu(initParamA);
        if (HasFatalFailure())
            return;
        Press("F5");
        Press("F6");
        ASSERT_TRUE(WaitForRequestedPage(44));
        for (int i = 0; i < 10; ++i)
            SendGroup3Round();
        ASSERT_TRUE(WaitForFrame(IsGroup3ValueFrame, kTimeoutMs));
    }

    uint8_t block[100] = {};
    std::vector<CanFrameRecord> seen;
};

TEST_F(ServiceMenusE2e, SystemMenuCursorAndThePasswordGate)
{
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    Press("F6");
    ASSERT_TRUE(WaitForRequestedPage(24));
    ASSERT_TRUE(WaitForPage(24));
    EXPECT_TRUE(Has(ScreenWindow(6810), Bg("0x0000FF"))) << ScreenWindow(6810);
    Press("F4");  // wraps to the last row
    EXPECT_TRUE(Has(ScreenWindow(6818), Bg("0x0000FF")));
    EXPECT_TRUE(Has(ScreenWindow(6810), Bg("0x800000")));
    Press("F5");  // and back to the first
    Press("F5");
    EXPECT_TRUE(Has(ScreenWindow(6811), Bg("0x0000FF")));

    Press("F6");
    ASSERT_TRUE(WaitForPage(23));
    EnterPassword("52947062");  // wrong
    Collect(300);
    EXPECT_EQ(pump.Bench("page"), "ok 23");
    Press("F1");  // back, the cursor where it was
    ASSERT_TRUE(WaitForPage(24));
    EXPECT_TRUE(Has(ScreenWindow(6811), Bg("0x0000FF")));

    Press("F6");
    ASSERT_TRUE(WaitForPage(23));
    EnterPassword(kMenuPassword);
    ASSERT_TRUE(WaitForPage(25));
    // the controller's initial parameters name no remote control: rows 3 to 5 are grey
    for (int id : {7013, 7014, 7015})
        EXPECT_TRUE(Has(ScreenWindow(id), Bg("0x808080"))) << ScreenWindow(id);
    Press("F4");  // from row 0 up: past the grey rows to row 2
    EXPECT_TRUE(Has(ScreenWindow(7012), Bg("0x0000FF"))) << ScreenWindow(7012);
    Press("F2");
    ASSERT_TRUE(WaitForPage(24));
    // nothing of the entry was written to the display's output
    EXPECT_EQ(pump.Stderr().find(kMenuPassword), std::string::npos);
}

TEST_F(ServiceMenusE2e, Page44WaitsForItsThresholdEditsClampedAndRestores)
{
    OpenParameterMenu();
    if (HasFatalFailure())
        return;
    Press("F5");
    Press("F6");
    ASSERT_TRUE(WaitForRequestedPage(44));
    // Waiting: no value frame of the group, also not after eight counted frames.
    for (int i = 0; i < 8; ++i)
        SendGroup3Round();
    for (const CanFrameRecord& f : Collect(400))
        EXPECT_FALSE(IsGroup3ValueFrame(f)) << std::hex << FrameId(f);
    for (const CanFrameRecord& f : seen)
        EXPECT_FALSE(IsGroup3ValueFrame(f)) << std::hex << FrameId(f);
    // The ninth: editable, and what the display sends is what it received.
    SendGroup3Round();
    CanFrameRecord frame;
    ASSERT_TRUE(peer.WaitForFrame([](const CanFrameRecord& f) { return FrameId(f) == 0x1C1F1722; }, kTimeoutMs, &frame));
    EXPECT_EQ(frame.data[0] | frame.data[1] << 8, 12000);
    EXPECT_EQ(frame.data[2] | frame.data[3] << 8, 45000);
    ASSERT_TRUE(peer.WaitForFrame([](const CanFrameRecord& f) { return FrameId(f) == kGroup3Last; }, kTimeoutMs, &frame));
    EXPECT_EQ(frame.data[2] | frame.data[3] << 8, 48000);

    // Row 1: 12000 -> 92000, stored as the upper limit 25000.
    const fs::path modifyFile = fs::path(pump.RootDir()) / "VornKW" / "ModifyFlag.vorn";
    std::error_code ignored;
    fs::remove(modifyFile, ignored);
    Press("F6");
    Press("F5", 8);
    Press("F6");
    EXPECT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return FrameId(f) == 0x1C1F1722 && (f.data[0] | f.data[1] << 8) == 25000; },
        kTimeoutMs));
    EXPECT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) {
            return FrameId(f) == testsupport::frames::CAN_PARAM_STATUS && (f.data[1] & 0x80) != 0;
        },
        kTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { Collect(20); return fs::exists(modifyFile); }, kTimeoutMs));
    EXPECT_EQ(ReadDeviceFile("VornKW/ModifyFlag.vorn").at(0) & 0x80, 0x80);
    // A further edit of the same group leaves the file alone.
    fs::remove(modifyFile, ignored);
    Press("F5");
    Press("F6");
    Collect(300);
    EXPECT_FALSE(fs::exists(modifyFile));

    // F4 on Default (the cursor is on row 3): bit 0 for about 1.5 s, no group frames.
    Press("F6", 7);
    ASSERT_EQ(pump.Bench("key F4"), "ok");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Clock::time_point firstSet{}, firstClear{};
    bool valueFrame = false;
    bool released = false;
    while (Clock::now() - start < std::chrono::milliseconds(3000)) {
        if (!released && Clock::now() - start > std::chrono::milliseconds(150)) {
            ASSERT_EQ(pump.Bench("key none"), "ok");
            released = true;
        }
        CanFrameRecord f;
        if (!peer.ReadFrame(f, 50))
            continue;
        // frames the display sent before it took the key may still be on their way
        valueFrame = valueFrame || (firstSet != Clock::time_point{} && IsGroup3ValueFrame(f));
        if (FrameId(f) != testsupport::frames::CAN_PARAM_STATUS)
            continue;
        const bool bit0 = f.data[1] & 0x01;
        if (bit0 && firstSet == Clock::time_point{})
            firstSet = Clock::now();
        if (!bit0 && firstSet != Clock::time_point{} && firstClear == Clock::time_point{})
            firstClear = Clock::now();
    }
    ASSERT_NE(firstSet, Clock::time_point{});
    ASSERT_NE(firstClear, Clock::time_point{});
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(firstClear - firstSet).count();
    EXPECT_GE(held, 1200);
    EXPECT_LE(held, 2200);
    EXPECT_FALSE(valueFrame) << "the page waits again after a restore";
    EXPECT_EQ(ReadDeviceFile("VornKW/ModifyFlag.vorn").at(0) & 0x80, 0);
    for (int i = 0; i < 10; ++i)
        SendGroup3Round();
    EXPECT_TRUE(WaitForFrame(IsGroup3ValueFrame, kTimeoutMs));
}

TEST_F(ServiceMenusE2e, ChainWalksForwardAndBackEditable)
{
    OpenPage44Editable();
    if (HasFatalFailure())
        return;
    // Each page of the chain is reached editable: it sends the group without a new threshold.
    const int walk[][2] = {{'3', 9}, {'3', 10}, {'2', 9}, {'2', 44}};
    for (const auto& step : walk) {
        Press(std::string("F") + static_cast<char>(step[0]));
        ASSERT_TRUE(WaitForRequestedPage(step[1])) << step[1];
        ASSERT_TRUE(WaitForPage(step[1]));
        peer.ReadFramesFor(100);  // frames of the page before
        EXPECT_TRUE(WaitForFrame(IsGroup3ValueFrame, 3000)) << "page " << step[1];
    }
    Press("F2");
    ASSERT_TRUE(WaitForPage(25));
}

TEST_F(ServiceMenusE2e, Page10MillisecondRowIsEditedAsTheFourDigitsItShows)
{
    // Wizard item 10 = 2: page 10 edits its second item set, rows 14 to 19; row 16 holds 1234.
    block[68] = 1234 & 0xFF;
    block[69] = 1234 >> 8;
    OpenPage44Editable("1C1F1707#0102030215161718");
    if (HasFatalFailure())
        return;
    for (const char* key : {"F3", "F3"})
        Press(key);
    ASSERT_TRUE(WaitForPage(10));
    constexpr int kRow16Cell = 21066;
    ASSERT_TRUE(WaitUntil([&] { Collect(20); return Has(ScreenWindow(21064), "\"fg\":\"0xFF00FF\""); }, kTimeoutMs))
        << ScreenWindow(21064);
    Press("F6", 2);
    const std::string editing = ScreenWindow(kRow16Cell);
    EXPECT_TRUE(Has(editing, "\"text\":\"1234ms\"")) << editing;
    EXPECT_TRUE(Has(editing, "\"fg\":\"0xFF00FF\"")) << editing;
    // F5 on the thousands, F6: 2234 in group 3's frame of bytes 64-71.
    Press("F5");
    Press("F6");
    CanFrameRecord frame;
    EXPECT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return FrameId(f) == 0x1C1F1728 && (f.data[4] | f.data[5] << 8) == 2234; },
        kTimeoutMs, &frame));
    EXPECT_TRUE(WaitUntil([&] { Collect(20); return Has(ScreenWindow(kRow16Cell), "\"text\":\"2234ms\""); }, kTimeoutMs))
        << ScreenWindow(kRow16Cell);
}

}  // namespace
