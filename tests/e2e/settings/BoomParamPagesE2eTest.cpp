// The boom drive current pages and the controller clock page seen from outside: the pump
// program headless against a test peer that plays the controller, each page opened from the
// parameter menu with the bench's keys and watched on the bus and on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;
using testsupport::frames::CAN_DISPLAY_STATUS;
using testsupport::frames::CAN_PARAM_STATUS;
using testsupport::frames::FrameId;

namespace {

constexpr const char* kMenuPassword = "52947061";
// Initial parameters that name a remote control (wizard item 5), so that the boom current
// rows of the parameter menu are open.
constexpr const char* kInitParamWithRemote = "1C1F1707#0102131415161718";
// The frame in which the display sends the clock to set: the year in bytes 0-1, the month in byte
// 2, the day in byte 3.
constexpr uint32_t kClockSet = 0x1C1F1302;

// The base ends in a zero byte, so the OR puts the message number there: 0x36 gives 0x1C1F1736.
// The number must stay within 0xFF.
uint32_t G(int message) { return 0x1C1F1700u | static_cast<uint32_t>(message); }
// Low byte first: EA 07 reads as 0x07EA, 2026. `at` must leave room for a second byte.
int U16(const CanFrameRecord& f, int at) { return f.data[at] | f.data[at + 1] << 8; }

// Plays the controller for the parameter pages. Frames read through Collect are also kept in
// `seen`, in order of arrival, so that a test can later check what was sent and what was not;
// frames read directly from `peer` do not get there.
class BoomPagesE2e : public testsupport::ControllerE2e {
protected:
    BoomPagesE2e() : ControllerE2e("pump-boompages")
    {
        // A different value in each row, so that a mixed-up offset shows: bytes 32-33 hold 620,
        // bytes 86-87 hold 1160.
        for (int at = 32; at <= 86; at += 2)
            Put16(group5, at, 300 + 10 * at);
    }
    static void Put16(uint8_t* block, int at, int value)
    {
        block[at] = static_cast<uint8_t>(value);
        block[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    // The key is held and then released for 130 ms each, with the bus read meanwhile. Zero times
    // presses nothing, which EnterPassword relies on for the digit 0.
    void Press(const std::string& key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(pump.Bench("key " + key), "ok");
            Collect(130);
            ASSERT_EQ(pump.Bench("key none"), "ok");
            Collect(130);
        }
    }
    std::vector<CanFrameRecord> Collect(int ms)
    {
        auto frames = peer.ReadFramesFor(ms);
        seen.insert(seen.end(), frames.begin(), frames.end());
        return frames;
    }
    // Each digit starts at 0 and is reached the shorter way round: 4 is F4 four times, 7 is F5
    // three times, through 9 and 8.
    void EnterPassword(const std::string& digits)
    {
        Press("F6");
        for (size_t i = 0; i < digits.size(); ++i) {
            const int d = digits[i] - '0';
            if (d <= 5)
                Press("F4", d);
            else
                Press("F5", 10 - d);
            // F3 moves on to the next digit; after the last one F6 confirms instead.
            if (i + 1 < digits.size())
                Press("F3");
        }
        Press("F6");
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
    void OpenParameterMenu()
    {
        StartAndConnect();
        // A failed ASSERT leaves only the function it stands in, so the caller has to ask for it;
        // the tests do the same after calling this method.
        if (HasFatalFailure())
            return;
        SendLines({kInitParamWithRemote, testsupport::frames::kInitParamB, testsupport::frames::kInitParamC,
                   testsupport::frames::kMachineConfig});
        const std::string configured = testsupport::frames::StatusFrame(0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The status is repeated in each poll until the run page is up. These reads bypass
                // `seen`.
                for (int i = 0; i < 5; ++i)
                    peer.SendLine(configured);
                peer.ReadFramesFor(40);
                return pump.Bench("page") == "ok 3";
            },
            kTimeoutMs, 1));
        Press("F6");
        ASSERT_TRUE(WaitForPage(24));
        // One row down, to the entry that leads to the password page.
        Press("F5");
        Press("F6");
        ASSERT_TRUE(WaitForPage(23));
        EnterPassword(kMenuPassword);
        ASSERT_TRUE(WaitForPage(25)) << pump.Stderr();
    }
    std::string Line(uint32_t id, const uint8_t* bytes) const
    {
        char text[48];
        std::snprintf(text, sizeof text, "%08X#%02X%02X%02X%02X%02X%02X%02X%02X", id, bytes[0], bytes[1], bytes[2],
                      bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
        return text;
    }
    // One round of the controller's group-5 parameter frames (0x17/0x36 is the counted one).
    void SendGroup5Round()
    {
        // Seven frames of eight bytes: k = 0 carries bytes 32-39, k = 6 carries bytes 80-87.
        for (int k = 0; k < 7; ++k)
            peer.SendLine(Line(G(0x30 + k), &group5[32 + 8 * k]));
        Collect(40);
    }
    // Four consecutive values in one frame: 1234 gives 1234 to 1237, so that each cell can be told
    // from its neighbours.
    void SendCurrents(int first)
    {
        uint8_t bytes[8];
        for (int k = 0; k < 4; ++k) {
            bytes[2 * k] = static_cast<uint8_t>(first + k);
            bytes[2 * k + 1] = static_cast<uint8_t>((first + k) >> 8);
        }
        peer.SendLine(Line(G(0x50), bytes));
        Collect(40);
    }
    // The display sends its values under the same ids that SendGroup5Round uses for the
    // controller's.
    bool IsGroup5ValueFrame(const CanFrameRecord& f) const { return FrameId(f) >= G(0x30) && FrameId(f) <= G(0x36); }
    static bool Has(const std::string& window, const std::string& part) { return window.find(part) != std::string::npos; }

    // Indexed by the byte number within the group; the bytes outside 32-87 stay zero.
    uint8_t group5[100] = {};
    std::vector<CanFrameRecord> seen;
};

TEST_F(BoomPagesE2e, Page12WaitsForItsThirdFrameEditsClampedLiveCurrentsMoveAndF3ReachesPage13)
{
    OpenParameterMenu();
    if (HasFatalFailure())
        return;
    Press("F5", 3);  // row 3: the fast ranges
    Press("F6");
    ASSERT_TRUE(WaitForRequestedPage(12));
    ASSERT_TRUE(WaitForPage(12));
    // Only what arrives from here on counts for the silence checked below.
    seen.clear();
    SendGroup5Round();
    SendGroup5Round();
    Collect(400);
    // Two rounds are one short of the threshold, so the page must not have sent values of its own
    // yet.
    for (const CanFrameRecord& f : seen)
        EXPECT_FALSE(IsGroup5ValueFrame(f)) << std::hex << FrameId(f);
    SendGroup5Round();
    CanFrameRecord frame;
    ASSERT_TRUE(peer.WaitForFrame([&](const CanFrameRecord& f) { return FrameId(f) == G(0x30); }, kTimeoutMs, &frame));
    EXPECT_EQ(U16(frame, 0), 300 + 320);  // what the controller sent
    ASSERT_TRUE(peer.WaitForFrame([&](const CanFrameRecord& f) { return FrameId(f) == G(0x36); }, kTimeoutMs, &frame));
    // Frame 0x36 starts at byte 80, so its offset 6 is byte 86, the last value of the group.
    EXPECT_EQ(U16(frame, 6), 300 + 860);

    // Row 8 (the cursor is there): 00620 -> 90620, stored as 65000.
    const fs::path modifyFile = fs::path(pump.RootDir()) / "VornKW" / "ModifyFlag.vorn";
    Press("F5", 9);
    // the live currents keep following the controller during the edit
    SendCurrents(1234);
    ASSERT_TRUE(WaitUntil([&] { Collect(20); return Has(ScreenWindow(4650), "\"text\":\"1234\""); }, kTimeoutMs))
        << ScreenWindow(4650);
    // Needs no wait of its own: the same frame brought this value, the fourth, 1234 + 3.
    EXPECT_TRUE(Has(ScreenWindow(4653), "\"text\":\"1237\""));
    Press("F6");
    // 90620 would not fit the frame's 16 bits; the limit of 65000 does.
    EXPECT_TRUE(peer.WaitForFrame([&](const CanFrameRecord& f) { return FrameId(f) == G(0x30) && U16(f, 0) == 65000; },
                                  kTimeoutMs));
    EXPECT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return FrameId(f) == CAN_PARAM_STATUS && (f.data[3] & 0x80) != 0; }, kTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { Collect(20); return fs::exists(modifyFile); }, kTimeoutMs));
    // The file's byte 2 holds the same bit as byte 3 of the status frame.
    EXPECT_EQ(ReadDeviceFile("VornKW/ModifyFlag.vorn").at(2) & 0x80, 0x80);

    // F3: page 13 sends at once, without a threshold of its own
    Press("F3");
    ASSERT_TRUE(WaitForRequestedPage(13));
    ASSERT_TRUE(WaitForPage(13));
    Collect(100);
    // No controller round is sent after F3, so these values must come from what the display
    // already holds, the edit included.
    EXPECT_TRUE(peer.WaitForFrame([&](const CanFrameRecord& f) { return FrameId(f) == G(0x30) && U16(f, 0) == 65000; },
                                  3000));
    Press("F2");
    ASSERT_TRUE(WaitForPage(25));
}

TEST_F(BoomPagesE2e, ClockPageSetsTheYearAndLeavesWithTheSettingBitCleared)
{
    OpenParameterMenu();
    if (HasFatalFailure())
        return;
    Press("F6");  // row 0: the clock page
    ASSERT_TRUE(WaitForRequestedPage(39));
    ASSERT_TRUE(WaitForPage(39));
    const std::string clock = "1C1F1202#EA070C1F173B1E00";  // 2026-12-31 23:59:30
    // Bit 6 of byte 1 in the parameter status tells the controller that the clock is being set.
    auto settingBit = [](const CanFrameRecord& f) { return FrameId(f) == CAN_PARAM_STATUS && (f.data[1] & 0x40) != 0; };
    for (int i = 0; i < 4; ++i) {
        peer.SendLine(clock);
        Collect(60);
    }
    Press("F6");  // before the fifth clock frame: nothing
    Collect(300);
    // `seen` has not been cleared in this test, so this also covers the frames collected on the
    // way to the page.
    for (const CanFrameRecord& f : seen)
        EXPECT_FALSE(settingBit(f));
    // The fifth clock frame, after which F6 is accepted.
    peer.SendLine(clock);
    ASSERT_TRUE(WaitUntil([&] { Collect(20); return Has(ScreenWindow(7310), "\"text\":\"2026\""); }, kTimeoutMs));
    Collect(200);
    Press("F6");
    ASSERT_TRUE(peer.WaitForFrame(settingBit, kTimeoutMs));
    // the tens digit of the year: 2026 -> 2036, sent as the clock to set
    Press("F3", 2);
    Press("F4");
    CanFrameRecord frame;
    ASSERT_TRUE(peer.WaitForFrame([](const CanFrameRecord& f) { return FrameId(f) == kClockSet && U16(f, 0) == 2036; },
                                  kTimeoutMs, &frame));
    // Changing the year leaves the month and day as the controller sent them.
    EXPECT_EQ(frame.data[2], 12);
    EXPECT_EQ(frame.data[3], 31);
    // F1: a status frame with bit 6 clear goes out before the run page is requested, and a key
    // pressed in the wait does not set the bit again
    seen.clear();
    // Keys are driven by hand here because Press would wait longer; F6 has to fall into the wait
    // between F1 and the page request.
    ASSERT_EQ(pump.Bench("key F1"), "ok");
    Collect(60);
    ASSERT_EQ(pump.Bench("key none"), "ok");
    ASSERT_EQ(pump.Bench("key F6"), "ok");
    Collect(60);
    ASSERT_EQ(pump.Bench("key none"), "ok");
    // Polls through Collect instead of peer.WaitForFrame, so that the frames before the request
    // stay in `seen` for the order check.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Collect(20);
            for (const CanFrameRecord& f : seen)
                if (FrameId(f) == CAN_DISPLAY_STATUS && f.data[1] == 3)
                    return true;
            return false;
        },
        kTimeoutMs));
    // Walks the frames up to the first request for page 3. Bit 6 set, clear, request passes; set,
    // clear, set, request fails through setAfterClear.
    bool clearedBeforeRequest = false;
    bool setAfterClear = false;
    bool cleared = false;
    for (const CanFrameRecord& f : seen) {
        if (FrameId(f) == CAN_PARAM_STATUS) {
            if (!(f.data[1] & 0x40))
                cleared = true;
            else if (cleared)
                setAfterClear = true;
        }
        if (FrameId(f) == CAN_DISPLAY_STATUS && f.data[1] == 3) {
            clearedBeforeRequest = cleared;
            break;
        }
    }
    EXPECT_TRUE(clearedBeforeRequest);
    EXPECT_FALSE(setAfterClear);
    // Lets frames already on their way pass; only the next 300 ms are checked for the bit.
    Collect(300);
    for (const CanFrameRecord& f : Collect(300)) {
        if (FrameId(f) == CAN_PARAM_STATUS) {
            EXPECT_FALSE(f.data[1] & 0x40);
        }
    }
}

}  // namespace
