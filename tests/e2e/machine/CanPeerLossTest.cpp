// The display against a CAN peer that misbehaves: one that is killed and started again (on
// unix: and on tcp:) is listened to again, and a flood of broken lines fills standard error with
// one report a second, not one a line.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include "tests/support/ControllerScript.h"

using testsupport::WaitUntil;

namespace {

constexpr const char* kClock2024 = "1C1F1202#E80705070D0409";  // 2024-05-07 13:04:09
constexpr const char* kClock2025 = "1C1F1202#E90706080E0510";  // 2025-06-08 14:05:16
constexpr int kDateField = 2710;                             // the run page's controller date

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class CanPeerE2e : public testsupport::ControllerE2e {
protected:
    CanPeerE2e() : ControllerE2e("pump-canpeer") {}

    void ReachTheRunPage()
    {
        PlayStartUpToTheRunPage();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitForRequestedPage(3)) << pump.Stderr();
    }
    // Reads the bus meanwhile, so that the display's sending never stalls.
    bool WaitForDate(const std::string& date)
    {
        const std::string text = "\"text\":\"" + date + "\"";
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return ScreenWindow(kDateField).find(text) != std::string::npos;
            },
            kTimeoutMs, 1);
    }
};

class CanPeerRestart : public CanPeerE2e, public ::testing::WithParamInterface<std::string> {};

TEST_P(CanPeerRestart, AKilledAndRestartedPeerIsListenedToAgain)
{
    if (GetParam() == "tcp") {
        ASSERT_TRUE(peer.ListenTcp());
    }
    ReachTheRunPage();
    ASSERT_TRUE(peer.SendLine(kClock2024));
    ASSERT_TRUE(WaitForDate("2024-05-07")) << ScreenWindow(kDateField);

    // Killed: the connection and the listening socket go. The display notices, logs it once and
    // goes on; its first attempts to connect again find nobody.
    peer.Stop();
    ASSERT_TRUE(WaitUntil([&] { return pump.Stderr().find("link down") != std::string::npos; }, kTimeoutMs))
        << pump.Stderr();
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitUntil([&] { return pump.Bench("page") != "ok 3"; }, 1500, 50)) << "the page stays up";

    // Started again at the same address: the display connects within about a second and
    // shows what the new peer sends.
    ASSERT_TRUE(peer.Restart());
    const auto restarted = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
    EXPECT_LT(std::chrono::steady_clock::now() - restarted, std::chrono::seconds(3));
    ASSERT_TRUE(peer.SendLine(kClock2025));
    EXPECT_TRUE(WaitForDate("2025-06-08")) << ScreenWindow(kDateField) << pump.Stderr();
    CanFrameRecord frame;
    EXPECT_TRUE(peer.ReadFrame(frame, kTimeoutMs)) << "the display sends to the new peer";

    // The loss and the return are logged once each, however many attempts failed between.
    const std::string errors = pump.Stderr();
    EXPECT_EQ(CountOf(errors, "link down"), 1u) << errors;
    EXPECT_EQ(CountOf(errors, "link up again"), 1u) << errors;
    EXPECT_GT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Links, CanPeerRestart, ::testing::Values("unix", "tcp"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(CanPeerE2e, AFloodOfBrokenLinesIsReportedAboutOnceASecondWithTheCountLeftOut)
{
    ReachTheRunPage();
    constexpr size_t kBrokenLines = 100000;
    std::string flood;
    for (size_t i = 0; i < kBrokenLines; ++i)
        flood += i % 2 ? "1C1F1202#0G\n" : "not a frame\n";
    flood += kClock2024;
    ASSERT_TRUE(peer.SendLine(flood)) << pump.Stderr();
    ASSERT_TRUE(WaitForDate("2024-05-07")) << "the frame after the flood is taken";

    // Every broken line is accounted for: shown, or counted in a later line once the second is
    // over.
    const std::regex countLine("(\\d+) more skipped lines not shown");
    size_t shown = 0;
    size_t counted = 0;
    std::string errors;
    ASSERT_TRUE(WaitUntil(
        [&] {
            errors = pump.Stderr();
            shown = CountOf(errors, "skipped line \"");
            counted = 0;
            for (std::sregex_iterator it(errors.begin(), errors.end(), countLine), end; it != end; ++it)
                counted += std::stoul((*it)[1].str());
            return shown + counted >= kBrokenLines;
        },
        kTimeoutMs, 50))
        << shown << " + " << counted;
    EXPECT_EQ(shown + counted, kBrokenLines);
    EXPECT_LE(shown, 10u) << errors;
    EXPECT_LT(errors.size(), 8000u);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
