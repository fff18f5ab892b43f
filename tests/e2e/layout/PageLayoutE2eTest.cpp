// How pages lay out their controls, seen in the bench's `screen`: no two labels that show a text
// overlap on the boom current range pages, even with four-digit live currents, in every language
// but Chinese, and their rules are whole; and no label of a page reaches into the soft-key column.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"
#include "tests/support/ScreenWindows.h"
#include "tests/support/ShotImage.h"

namespace fs = std::filesystem;
using testsupport::ScreenWindowInfo;
using testsupport::WaitUntil;

namespace {

constexpr int kSoftKeyColumn = 580;

class PageLayoutE2e : public testsupport::ControllerE2e, public ::testing::WithParamInterface<int> {
protected:
    PageLayoutE2e() : ControllerE2e("pump-layout") {}

    void StartIn(int language)
    {
        WriteLanguage(static_cast<uint8_t>(language));
        PlayStartUpToTheRunPage();
    }
    void Open(int page)
    {
        ASSERT_EQ(pump.Bench("request " + std::to_string(page)), "ok");
        ASSERT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return pump.Bench("page") == "ok " + std::to_string(page); },
                              kTimeoutMs, 1));
    }
    // The labels of the page, as the screen shows them now.
    std::vector<ScreenWindowInfo> Labels(int page)
    {
        std::vector<ScreenWindowInfo> labels;
        for (ScreenWindowInfo& w : testsupport::ParseScreen(pump.Bench("screen")))
            if (w.page == page && w.cls == "CColorLabel")
                labels.push_back(std::move(w));
        return labels;
    }
    static std::string Describe(const ScreenWindowInfo& w)
    {
        return std::to_string(w.id) + " [" + std::to_string(w.rect.left) + "," + std::to_string(w.rect.top) + "," +
               std::to_string(w.rect.right) + "," + std::to_string(w.rect.bottom) + "] \"" + w.text + "\"";
    }
    static bool IsSoftKey(const ScreenWindowInfo& w)
    {
        return w.rect.left == kSoftKeyColumn && w.rect.right == kSoftKeyColumn + 60;
    }
    void ExpectNoTextLabelsOverlap(int page)
    {
        const std::vector<ScreenWindowInfo> labels = Labels(page);
        ASSERT_GT(labels.size(), 10u);
        for (size_t i = 0; i < labels.size(); ++i) {
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const ScreenWindowInfo& a = labels[i];
                const ScreenWindowInfo& b = labels[j];
                if (testsupport::HasVisibleText(a.text) && testsupport::HasVisibleText(b.text)) {
                    EXPECT_FALSE(a.rect.Overlaps(b.rect))
                        << "page " << page << ": " << Describe(a) << " and " << Describe(b);
                }
            }
        }
    }
    void ExpectSingleLineTextsDrawnInside(int page)
    {
        std::vector<ScreenWindowInfo> labels;
        WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                labels = Labels(page);
                for (const ScreenWindowInfo& w : labels)
                    if (testsupport::HasVisibleText(w.text) && !w.hasDrawn)
                        return false;
                return true;
            },
            kTimeoutMs, 1);
        for (const ScreenWindowInfo& w : labels) {
            if (!testsupport::HasVisibleText(w.text) || w.text.find('\n') != std::string::npos)
                continue;
            EXPECT_TRUE(w.hasDrawn) << Describe(w);
            EXPECT_LE(w.drawn[1], w.rect.right - w.rect.left) << Describe(w) << " drawn " << w.drawn[1] << " wide";
        }
    }
    void ExpectNothingInTheSoftKeyColumn(int page)
    {
        for (const ScreenWindowInfo& w : Labels(page)) {
            if (!IsSoftKey(w)) {
                EXPECT_LE(w.rect.right, kSoftKeyColumn) << "page " << page << ": " << Describe(w);
            }
        }
    }
    // The live currents of the range pages (group-2 frames 0x50 to 0x53), all of one value.
    void SendLiveCurrents(int value)
    {
        char line[48];
        for (int message = 0x50; message <= 0x53; ++message) {
            std::snprintf(line, sizeof line, "1C1F17%02X#%02X%02X%02X%02X%02X%02X%02X%02X", message, value & 0xFF,
                          value >> 8, value & 0xFF, value >> 8, value & 0xFF, value >> 8, value & 0xFF, value >> 8);
            ASSERT_TRUE(peer.SendLine(line));
        }
    }
};

TEST_P(PageLayoutE2e, TheBoomCurrentRangePagesKeepTheirTextsApartWithFourDigitCurrents)
{
    StartIn(GetParam());
    if (HasFatalFailure())
        return;
    struct Page {
        int number;
        int firstReadout;
    } pages[] = {{12, 4650}, {13, 4750}, {15, 4950}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.number);
        Open(page.number);
        if (HasFatalFailure())
            return;
        SendLiveCurrents(8888);
        ASSERT_TRUE(WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                for (const ScreenWindowInfo& w : Labels(page.number))
                    if (w.id == page.firstReadout)
                        return w.text == "8888";
                return false;
            },
            kTimeoutMs, 1));
        ExpectNoTextLabelsOverlap(page.number);
        ExpectNothingInTheSoftKeyColumn(page.number);
        ExpectSingleLineTextsDrawnInside(page.number);
        // The rules between the sections (labels two pixels high) are whole: nothing lies on them.
        const std::vector<ScreenWindowInfo> labels = Labels(page.number);
        for (const ScreenWindowInfo& rule : labels) {
            if (rule.rect.bottom - rule.rect.top != 2 || rule.rect.right - rule.rect.left < 500)
                continue;
            for (const ScreenWindowInfo& other : labels) {
                if (&other != &rule) {
                    EXPECT_FALSE(rule.rect.Overlaps(other.rect)) << Describe(rule) << " and " << Describe(other);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OtherLanguages, PageLayoutE2e, ::testing::Range(1, 7));

// German page 9: the pumping mode's value "Modus 1" shows whole inside its cell, the digit
// included, clear of the "U/min" caption beside it.
TEST_F(PageLayoutE2e, GermanPage9ShowsThePumpingModeWhole)
{
    StartIn(3);
    if (HasFatalFailure())
        return;
    Open(9);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(peer.SendLine("1C1F1721#0000000000000001"));  // pumping mode 1
    ScreenWindowInfo mode;
    ASSERT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            for (const ScreenWindowInfo& w : Labels(9))
                if (w.id == 20952 && w.text == "Modus 1") {
                    mode = w;
                    return true;
                }
            return false;
        },
        kTimeoutMs, 1));
    ExpectNoTextLabelsOverlap(9);
    ExpectSingleLineTextsDrawnInside(9);
    // The text's lit columns: clear of both edges of the cell (a text cut there reaches them),
    // and the digit, the last part of the centred text, lit in the cell's right fifth.
    const std::string png = dir.Join("page9-gr.png");
    ASSERT_EQ(pump.Bench("shot " + png), "ok");
    testsupport::ShotImage image;
    ASSERT_TRUE(image.Load(png));
    const int width = mode.rect.right - mode.rect.left;
    int firstLit = -1, lastLit = -1;
    for (int x = mode.rect.left; x < mode.rect.right; ++x) {
        for (int y = mode.rect.top; y < mode.rect.bottom; ++y) {
            const testsupport::Rgb p = image.At(x, y);
            if (p.r > 128 && p.g > 128 && p.b > 128) {
                if (firstLit < 0)
                    firstLit = x;
                lastLit = x;
            }
        }
    }
    EXPECT_GT(firstLit, mode.rect.left + 1) << Describe(mode);
    EXPECT_LT(lastLit, mode.rect.right - 2) << Describe(mode);
    EXPECT_GE(lastLit, mode.rect.right - width / 5) << Describe(mode);
}

class SoftKeyColumnE2e : public PageLayoutE2e {};

TEST_P(SoftKeyColumnE2e, NoLabelOfAPageReachesIntoTheSoftKeys)
{
    StartIn(GetParam());
    if (HasFatalFailure())
        return;
    for (int page : {46, 38, 9, 44}) {
        SCOPED_TRACE(page);
        Open(page);
        if (HasFatalFailure())
            return;
        ExpectNothingInTheSoftKeyColumn(page);
    }
}

INSTANTIATE_TEST_SUITE_P(ChineseAndEnglish, SoftKeyColumnE2e, ::testing::Values(0, 1));

}  // namespace
