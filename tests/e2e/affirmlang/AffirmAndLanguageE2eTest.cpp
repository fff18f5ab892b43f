// The start-up affirmance (page 20) and the language page (45) seen from outside: the request on
// the bus and the controller's acknowledgement, the language row, Ch_En.vorn and the run page in
// the new language, also while the storage is not ready.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

using namespace testsupport::frames;
using testsupport::WaitUntil;

namespace {

constexpr uint32_t CAN_AFFIRM = 0x1C1F1745;  // d7: the affirmation request
// The controller's notice frame: d5 acknowledges the affirmation.
const char* const kNoticeAcknowledged = "1C1F1743#0000000000010000";

class AffirmAndLanguageE2e : public testsupport::ControllerE2e {
protected:
    AffirmAndLanguageE2e() : ControllerE2e("pump-affirmlang") {}

    bool WaitForPage(int page)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    // The last CAN_AFFIRM request byte seen within ms, or -1.
    int AffirmRequest(int ms)
    {
        int request = -1;
        for (const CanFrameRecord& f : peer.ReadFramesFor(ms))
            if (FrameId(f) == CAN_AFFIRM)
                request = f.data[7];
        return request;
    }
    void Press(const char* key)
    {
        ASSERT_EQ(pump.Bench(std::string("key ") + key), "ok");
        peer.ReadFramesFor(130);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        peer.ReadFramesFor(130);
    }
    bool ScreenHas(const std::string& text)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Bench("screen").find(text) != std::string::npos;
            },
            kTimeoutMs, 1);
    }
};

TEST_F(AffirmAndLanguageE2e, AcknowledgedAffirmationBringsTheRunPageAndEndsTheRequest)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(pump.Bench("request 20"), "ok");
    ASSERT_TRUE(WaitForPage(20));
    EXPECT_TRUE(ScreenHas("\"text\":\"开机确认\""));
    EXPECT_EQ(AffirmRequest(600), 0);
    ASSERT_EQ(pump.Bench("key F6"), "ok");
    // The request goes out while the page waits.
    EXPECT_TRUE(WaitUntil([&] { return AffirmRequest(100) == 1; }, 3000));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(peer.SendLine(kNoticeAcknowledged));
    EXPECT_TRUE(WaitForPage(3));
    ASSERT_EQ(pump.Bench("key none"), "ok");
    // Back on the run page the request is no longer sent.
    peer.ReadFramesFor(200);
    EXPECT_EQ(AffirmRequest(800), 0);
}

// Row 2 of the system function menu, behind the menu password.
TEST_F(AffirmAndLanguageE2e, TheSystemMenuReachesTheAffirmanceThroughThePasswordPanel)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Press("F6");
    ASSERT_TRUE(WaitForPage(24));
    Press("F5");
    Press("F5");
    Press("F6");
    ASSERT_TRUE(WaitForPage(23));
    // The menu password of a fresh device, each digit the shorter way round.
    const std::string digits = "52947061";
    Press("F6");
    for (size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[i] - '0';
        for (int k = 0; k < (d <= 5 ? d : 10 - d); ++k)
            Press(d <= 5 ? "F4" : "F5");
        if (i + 1 < digits.size())
            Press("F3");
    }
    Press("F6");
    EXPECT_TRUE(WaitForPage(20)) << pump.Bench("page");
    Press("F2");
    EXPECT_TRUE(WaitForPage(24));
}

TEST_F(AffirmAndLanguageE2e, WithoutAnAnswerThePageStaysAndLeavingWithdrawsTheRequest)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(pump.Bench("request 20"), "ok");
    ASSERT_TRUE(WaitForPage(20));
    peer.ReadFramesFor(400);
    Press("F6");
    peer.ReadFramesFor(1800);
    EXPECT_EQ(pump.Bench("page"), "ok 20");
    EXPECT_EQ(AffirmRequest(400), 1);
    Press("F1");
    ASSERT_TRUE(WaitForPage(3));
    peer.ReadFramesFor(200);
    EXPECT_EQ(AffirmRequest(800), 0);
}

TEST_F(AffirmAndLanguageE2e, EnglishChosenOnPageFortyFiveSwitchesTheRunPage)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    Press("F3");
    ASSERT_TRUE(WaitForPage(45));
    // The present language's row is red.
    EXPECT_NE(ScreenWindow(20130).find("\"bg\":\"0x0000FF\""), std::string::npos) << ScreenWindow(20130);
    EXPECT_NE(ScreenWindow(20131).find("\"text\":\"English\""), std::string::npos) << ScreenWindow(20131);
    Press("F5");
    EXPECT_NE(ScreenWindow(20131).find("\"bg\":\"0x0000FF\""), std::string::npos) << ScreenWindow(20131);
    Press("F6");
    ASSERT_TRUE(WaitForPage(3));
    EXPECT_TRUE(ScreenHas("\"text\":\"Local\"")) << pump.Bench("screen");
    EXPECT_EQ(ReadDeviceFile("VornKW/Ch_En.vorn"), std::vector<uint8_t>{1});
}

TEST_F(AffirmAndLanguageE2e, StorageNotReadyLeavesTheFileButSwitchesTheTexts)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> before = ReadDeviceFile("VornKW/Ch_En.vorn");
    ASSERT_EQ(pump.Bench("storage notready"), "ok");
    Press("F3");
    ASSERT_TRUE(WaitForPage(45));
    for (int i = 0; i < 3; ++i)
        Press("F5");  // German
    Press("F6");
    ASSERT_TRUE(WaitForPage(3));
    EXPECT_TRUE(ScreenHas("\"text\":\"Nah\"")) << pump.Bench("screen");
    EXPECT_EQ(ReadDeviceFile("VornKW/Ch_En.vorn"), before);
}

}  // namespace
