// Texts fit their labels, seen from outside: the bench's `screen` reports what each window's
// text was drawn at ("drawn": size, width, height), the crowded pages' single-line labels fit
// their rectangles, and the run page's metering field shows its whole text in the shot.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

#include "tests/support/ScreenWindows.h"
#include "tests/support/ShotImage.h"

namespace fs = std::filesystem;
using testsupport::ParseScreen;
using testsupport::WaitUntil;
using ShownWindow = testsupport::ScreenWindowInfo;

namespace {

class TextFitE2e : public testsupport::ControllerE2e {
protected:
    TextFitE2e() : ControllerE2e("pump-textfit") {}

    bool ShowPage(int page)
    {
        return pump.Bench("request " + std::to_string(page)) == "ok" && WaitForShownPage(page);
    }
    // The page's labels once every one with a text has drawn it.
    std::vector<ShownWindow> DrawnLabels(int page)
    {
        std::vector<ShownWindow> labels;
        WaitUntil(
            [&] {
                peer.ReadFramesFor(50);
                labels.clear();
                bool all = true;
                for (const ShownWindow& w : ParseScreen(pump.Bench("screen"))) {
                    if (w.cls != "CColorLabel" || w.page != page || w.text.empty())
                        continue;
                    all = all && w.hasDrawn;
                    labels.push_back(w);
                }
                return all && !labels.empty();
            },
            kTimeoutMs, 1);
        return labels;
    }
};

// The crowded pages: every single-line label's drawn text is no wider than its rectangle.
struct Crowded {
    const char* name;
    uint8_t language;
    std::vector<int> pages;
};

class CrowdedPagesE2e : public TextFitE2e, public testing::WithParamInterface<Crowded> {};

TEST_P(CrowdedPagesE2e, EverySingleLineLabelIsDrawnInsideItsRectangle)
{
    WriteLanguage(GetParam().language);
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    for (int page : GetParam().pages) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_TRUE(ShowPage(page));
        const auto labels = DrawnLabels(page);
        EXPECT_FALSE(labels.empty());
        for (const ShownWindow& w : labels) {
            // Several lines, or only blanks (the section rules are labels of a blank).
            if (!w.hasDrawn || w.text.find('\n') != std::string::npos || !testsupport::HasVisibleText(w.text))
                continue;
            const int width = w.rect.right - w.rect.left;
            EXPECT_LE(w.drawn[1], width) << "label " << w.id << " \"" << w.text << "\" drawn at " << w.drawn[0]
                                         << " is " << w.drawn[1] << " wide in " << width;
        }
    }
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Pages, CrowdedPagesE2e,
                         testing::Values(Crowded{"Chinese", 0, {3, 9, 11, 38, 40, 44, 47, 49, 57}},
                                         Crowded{"English", 1, {12, 13, 15}}),
                         [](const testing::TestParamInfo<Crowded>& info) { return std::string(info.param.name); });

// "drawn" tells the size the text was drawn at and its extent, and follows the text.
TEST_F(TextFitE2e, ScreenReportsTheDrawnSizeAndExtent)
{
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    // The home key: "首页" at "宋体" 28 in 60 pixels, no shrink; the menu key two lines.
    auto window = [&](int id) {
        for (const ShownWindow& w : ParseScreen(pump.Bench("screen")))
            if (w.id == id)
                return w;
        return ShownWindow{};
    };
    ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return window(2705).hasDrawn; }, kTimeoutMs, 1));
    const ShownWindow menu = window(2705);
    EXPECT_EQ(menu.text, "功能\n菜单");
    EXPECT_EQ(menu.drawn[0], 28);
    EXPECT_EQ(menu.drawn[1], 48);
    EXPECT_EQ(menu.drawn[2], 56);
    // A window without text reports nothing drawn.
    for (const ShownWindow& w : ParseScreen(pump.Bench("screen"))) {
        if (w.cls == "CColorLabel" && w.text.empty()) {
            EXPECT_FALSE(w.hasDrawn) << w.id;
        }
    }
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

// The metering field (431-576 x 447-480, "宋体" 28) shows its whole text: lit from the first
// character's left to the last one's right, inside the field.
class MeteringShotE2e : public TextFitE2e, public testing::WithParamInterface<uint8_t> {};

TEST_P(MeteringShotE2e, TheWholeTextIsLitInsideTheField)
{
    WriteLanguage(GetParam());
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    auto counters = [&](uint32_t hours, int minutes) {
        char line[40];
        std::snprintf(line, sizeof line, "1C1F1715#%02X%02X%02X%02X%02X000000", hours & 0xFF, (hours >> 8) & 0xFF,
                      (hours >> 16) & 0xFF, hours >> 24, minutes);
        SendLines({"1C1F1202#E807050708" "1E00", line});
    };
    counters(1250, 50);
    peer.ReadFramesFor(300);
    PressKey("F4");
    // 08:30 and 12.5 hours: 144 pixels; 112.5 hours: 156, drawn smaller.
    struct Step {
        uint32_t hours;
        int minutes;
        const char* text;
    } const steps[] = {{1263, 20, "08:30 12.5时"}, {1363, 20, "08:30 112.5时"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        counters(step.hours, step.minutes);
        ShownWindow field;
        ASSERT_TRUE(WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                for (const ShownWindow& w : ParseScreen(pump.Bench("screen")))
                    if (w.id == 1043)
                        field = w;
                return field.text == step.text && field.hasDrawn;
            },
            kTimeoutMs, 1))
            << field.text;
        EXPECT_EQ(field.rect.left, 431);
        EXPECT_EQ(field.rect.right, 576);
        EXPECT_LE(field.drawn[1], 145);
        const std::string shot = dir.Join("metering.png");
        ASSERT_EQ(pump.Bench("shot " + shot), "ok");
        testsupport::ShotImage image;
        ASSERT_TRUE(image.Load(shot));
        // Red ink (the text colour) in the field's rows.
        int left = image.Width(), right = -1;
        for (int y = field.rect.top; y < field.rect.bottom; ++y)
            for (int x = 380; x < image.Width(); ++x) {
                const testsupport::Rgb p = image.At(x, y);
                if (p.r > 160 && p.g < 80 && p.b < 80) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
            }
        const int textLeft = 431 + (145 - field.drawn[1]) / 2;
        EXPECT_GE(left, 431);
        EXPECT_LE(right, 576);
        // "0" begins and "时" ends within a few pixels of the text's cells.
        EXPECT_LE(left, textLeft + 4) << "the first character is not lit";
        EXPECT_GE(right, textLeft + field.drawn[1] - 4) << "the last character is not lit";
    }
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Languages, MeteringShotE2e, testing::Values(0, 1),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             return info.param == 0 ? std::string("Chinese") : std::string("English");
                         });

}  // namespace
