// The start-up dialog seen from outside: the pump program headless against a test peer that
// plays the controller's start-up (the three initial-parameter frames, the configuration, then
// the status frames with the controller's verdict), watched on the bus, the screen and the
// device's files.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>
#include "platform/Gdi.h"
#include "tests/support/ControllerScript.h"

using namespace testsupport::frames;
using testsupport::WaitUntil;

namespace {

// InitParam.vorn after the controller's set and configuration: group 1's parameter bytes 8
// to 31 as the three frames place them (byte 20 keeps the display's 0), then the four
// configuration bytes.
const std::vector<uint8_t> kInitParamFile = {
    0x01, 0x02, 0x03, 0x14, 0x15, 0x16, 0x17, 0x18,  // 0x17/7
    0x21, 0x22, 0x23, 0x24,                          // 0x17/8 d0-d3
    0x00,                                            // block byte 20
    0x34,                                            // 0x17/5 d3
    0x27, 0x28, 0x25, 0x26,                          // 0x17/8 d6, d7, d4, d5
    0x31, 0x32,                                      // 0x17/5 d0, d1
    0x35, 0x36, 0x37, 0x38,                          // 0x17/5 d4-d7
    0x21, 0x03, 0x05, 0x01,                          // the configuration
};

const char* const kWaitingText = "等待接收KORA的初始参数";
const char* const kHandshakeText = "正在与KORA检验本地参数配置";

class StartupDialogE2e : public testsupport::ControllerE2e {
protected:
    StartupDialogE2e() : ControllerE2e("pump-startupdlg") {}

    bool WaitForLabelText(int id, const std::string& text)
    {
        return WaitUntil([&] { return ScreenWindow(id).find("\"text\":\"" + text + "\"") != std::string::npos; },
                         kTimeoutMs, 50);
    }
    // Up to the handshake: waiting screen, the three frames, the configuration.
    void PlayStartUpToTheHandshake()
    {
        StartAndConnect();
        ASSERT_TRUE(WaitForLabelText(2010, kWaitingText)) << ScreenWindow(2010) << pump.Stderr();
        SendLines({kInitParamA, kInitParamB, kInitParamC});
        ASSERT_TRUE(WaitForLabelText(2010, kHandshakeText)) << ScreenWindow(2010);
        SendLines({kMachineConfig});
        ASSERT_TRUE(WaitUntil([&] { return ReadDeviceFile("VornKW/InitParam.vorn") == kInitParamFile; }, kTimeoutMs))
            << pump.Stderr();
    }
};

TEST_F(StartupDialogE2e, WaitsForTheThreeInitialParameterFramesOnTheStartScreen)
{
    StartAndConnect();
    ASSERT_TRUE(WaitForLabelText(2010, kWaitingText)) << ScreenWindow(2010) << pump.Stderr();
    // The status labels: blue on white at the bottom of the start picture.
    const std::string status = ScreenWindow(2010);
    const std::string dots = ScreenWindow(2011);
    EXPECT_NE(status.find("\"rect\":[120,440,444,478]"), std::string::npos) << status;
    EXPECT_NE(status.find("\"fg\":\"0xFF0000\",\"bg\":\"0xFFFFFF\""), std::string::npos) << status;
    EXPECT_NE(dots.find("\"rect\":[450,440,526,478]"), std::string::npos) << dots;
    EXPECT_NE(dots.find("\"text\":\".\""), std::string::npos) << dots;
    EXPECT_NE(dots.find("\"fg\":\"0xFF0000\",\"bg\":\"0xFFFFFF\""), std::string::npos) << dots;
    EXPECT_EQ(pump.Bench("page"), "ok 0");

    // While it waits the display sends group 1's cycle: shown group 1, no page requested. In
    // the cycle's empty step the common block's frame goes out (the second status frame too).
    peer.ReadFramesFor(100);  // what was sent before
    const std::vector<CanFrameRecord> frames = peer.ReadFramesFor(600);
    ASSERT_GT(frames.size(), 24u) << pump.Stderr();
    const uint32_t groupOneCycle[] = {CAN_DISPLAY_STATUS,     CAN_PARAM_STATUS,      CAN_DISPLAY_IDENTITY,
                                      CAN_DISPLAY_FLAGS,      CAN_INITPARAM_A,       CAN_INITPARAM_B,
                                      CAN_INITPARAM_C,        CAN_INITPARAM_CHECK,   CAN_DISPLAY_IDENTITY_B,
                                      CAN_DISPLAY_VERSION_B,  CAN_DISPLAY_INFO_B,    CAN_PARAM_STATUS_2};
    bool seen[std::size(groupOneCycle)] = {};
    for (const CanFrameRecord& f : frames) {
        const uint32_t id = FrameId(f);
        size_t k = 0;
        while (k < std::size(groupOneCycle) && groupOneCycle[k] != id)
            ++k;
        ASSERT_LT(k, std::size(groupOneCycle)) << std::hex << "frame " << id << " is not of group 1's cycle";
        seen[k] = true;
        if (id == CAN_DISPLAY_STATUS) {
            EXPECT_EQ(f.data[0], 1) << "shown group";
            EXPECT_EQ(f.data[1], 0) << "requested page";
        }
        if (id == CAN_INITPARAM_A) {
            // The display's own defaults of group 1 until the controller's set is taken.
            const uint8_t defaults[8] = {0, 0, 0, 0x10, 0x11, 0x11, 0x11, 0x11};
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ(f.data[b], defaults[b]) << "byte " << b;
        }
    }
    for (size_t k = 0; k < 8; ++k)
        EXPECT_TRUE(seen[k]) << std::hex << groupOneCycle[k];

    // Two of the three frames are not enough.
    SendLines({kInitParamA, kInitParamB});
    peer.ReadFramesFor(700);
    EXPECT_NE(ScreenWindow(2010).find(kWaitingText), std::string::npos) << ScreenWindow(2010);

    SendLines({kInitParamC});
    ASSERT_TRUE(WaitForLabelText(2010, kHandshakeText)) << ScreenWindow(2010);
    // The taken set goes back to the controller.
    CanFrameRecord a;
    ASSERT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return FrameId(f) == CAN_INITPARAM_A && f.data[0] == 0x01; }, kTimeoutMs,
        &a));
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(a.data[b], kInitParamFile[static_cast<size_t>(b)]) << "byte " << b;
    // The dots go round during the handshake.
    EXPECT_TRUE(WaitForLabelText(2011, "...")) << ScreenWindow(2011);
}

TEST_F(StartupDialogE2e, ScreenshotShowsTheStartScreenWithItsStatusLine)
{
    StartAndConnect();
    ASSERT_TRUE(WaitForLabelText(2010, kWaitingText)) << pump.Stderr();
    const std::string shot = dir.Join("start-screen.png");
    ASSERT_EQ(pump.Bench("shot " + shot), "ok");
    HBITMAP picture = LoadBitmapFile(shot);
    ASSERT_NE(picture, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObject(picture, sizeof info, &info), 0);
    ASSERT_EQ(info.bmWidth, 640);
    ASSERT_EQ(info.bmHeight, 480);
    const auto* pixels = static_cast<const uint32_t*>(info.bmBits);
    auto count = [&](int left, int top, int right, int bottom, auto&& match) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += match(pixels[y * 640 + x]) ? 1 : 0;
        return n;
    };
    auto white = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    auto blueish = [](uint32_t p) { return (p & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80; };
    auto notBlack = [](uint32_t p) { return (p & 0xFFFFFF) != 0; };
    const int labelArea = (444 - 120) * (478 - 440);
    EXPECT_GT(count(120, 440, 444, 478, white), labelArea / 2) << "the white status line";
    EXPECT_GT(count(120, 440, 444, 478, blueish), 100) << "its blue text";
    EXPECT_GT(count(0, 0, 640, 430, notBlack), 640 * 430 / 20) << "the start picture above it";
    DeleteObject(picture);
}

TEST_F(StartupDialogE2e, InitParamFileTakesTheControllersConfiguration)
{
    PlayStartUpToTheHandshake();
    // A new configuration is stored at the next timer message of the dialog.
    SendLines({"1C1F1203#2204060200000000"});
    std::vector<uint8_t> expected = kInitParamFile;
    expected[24] = 0x22;
    expected[25] = 0x04;
    expected[26] = 0x06;
    expected[27] = 0x02;
    EXPECT_TRUE(WaitUntil([&] { return ReadDeviceFile("VornKW/InitParam.vorn") == expected; }, kTimeoutMs));
}

// The controller's verdict after the handshake's status frames.
struct VerdictCase {
    const char* name;
    int statusFrames;
    int answer;
    int requestedPage;  // 0: nothing happens
};
void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class Verdict : public StartupDialogE2e, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdict, RequestsTheRunPageOrTheWizardOnlyOnAnAnswerAfterTwentyFrames)
{
    const VerdictCase& c = GetParam();
    PlayStartUpToTheHandshake();
    SendStatusFrames(c.statusFrames, c.answer);
    if (c.requestedPage != 0) {
        EXPECT_TRUE(WaitForRequestedPage(c.requestedPage)) << pump.Stderr();
        EXPECT_TRUE(WaitUntil([&] { return ScreenWindow(2010).empty() && ScreenWindow(2011).empty(); }, kTimeoutMs))
            << "the status labels are hidden";
        if (c.requestedPage == 3) {
            EXPECT_TRUE(pump.WaitForShownPage(3, kTimeoutMs)) << "the run page";
        }
        return;
    }
    // Several handshake ticks (201 ms) pass without a verdict.
    for (const CanFrameRecord& f : peer.ReadFramesFor(1500)) {
        if (FrameId(f) == CAN_DISPLAY_STATUS) {
            ASSERT_EQ(f.data[1], 0) << "no page requested";
        }
    }
    EXPECT_NE(ScreenWindow(2010).find(kHandshakeText), std::string::npos) << ScreenWindow(2010);
    // A configured answer in the twentieth frame or later ends it.
    SendStatusFrames(1, 0);
    EXPECT_TRUE(WaitForRequestedPage(3)) << pump.Stderr();
}

const VerdictCase kVerdicts[] = {
    {"Configured", 20, 0, 3},
    {"NoInitialParameters", 20, 1, 1},
    {"AnswerTwoIsIgnored", 20, 2, 0},
    {"AnswerThreeIsIgnored", 25, 3, 0},
    {"NineteenFramesAreNotEnough", 19, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(StartupDialog, Verdict, ::testing::ValuesIn(kVerdicts),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

}  // namespace
