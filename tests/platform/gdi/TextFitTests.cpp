// Texts that do not fit their rectangle: drawn at the largest smaller size of the same face that
// fits, not below two thirds of the font's size (then cut), several lines sized by the widest;
// and the record of what was drawn that the bench reports.
#include <gtest/gtest.h>
#include "platform/Files.h"
#include "tests/platform/gdi/Canvas.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr UINT kOneLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

struct FitCase {
    const char* name;
    const wchar_t* face;
    int height;
    int width;  // of the rectangle
    UINT format;
    const wchar_t* text;
    TextFit expected;  // size, width of the widest line, height of all lines
};

// "宋体": em 2 * floor(3h / 7), so 28 -> 24, 27 and 26 -> 22, 25 and 24 -> 20, 23 -> 18,
// 22 and 21 -> 18, 20 and 19 -> 16 (19: two thirds of 28, rounded up), 18 -> 14.
const FitCase kFitCases[] = {
    // fits: as drawn today
    {"fits", L"宋体", 28, 145, kOneLine, L"08:30 12.5时", {28, 144, 28}},
    {"fits_exactly", L"宋体", 28, 144, kOneLine, L"08:30 12.5时", {28, 144, 28}},
    // one digit more: 156 at 28, 143 at 27 (em 22)
    {"shrinks_one_step", L"宋体", 28, 145, kOneLine, L"08:30 112.5时", {27, 143, 27}},
    // 168 at 28, 154 at 27 and 26, 140 at 25 (em 20)
    {"shrinks_to_the_largest_that_fits", L"宋体", 28, 150, kOneLine, L"Pressure:28MPa", {25, 140, 25}},
    {"shrinks_far", L"宋体", 28, 112, kOneLine, L"Pressure:28MPa", {20, 112, 20}},
    // needs less than 19: drawn at 19 and cut
    {"below_the_floor_is_cut", L"宋体", 28, 100, kOneLine, L"Pressure:28MPa", {19, 112, 19}},
    // the widest line decides; the other keeps its place
    {"lines_by_the_widest", L"宋体", 26, 60, DT_CENTER, L"Stop\nMetering", {18, 56, 36}},
    {"lines_that_fit", L"宋体", 26, 60, DT_CENTER, L"Home\nPage", {26, 44, 52}},
    // "黑体" 36: em 28 (the face's own), 22 at 30
    {"hei", L"黑体", 36, 80, kOneLine, L"ABCDEFG", {30, 77, 30}},
    // Liberation Serif is proportional: smaller heights still fit
    {"times", L"Times New Roman", 24, 40, kOneLine, L"05535", {18, 0, 18}},
};

class TextFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(TextFitTest, DrawsAtTheLargestSizeThatFits)
{
    const FitCase& c = GetParam();
    CFont font;
    ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, c.face));
    Canvas canvas(300, 120);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.SetBkMode(TRANSPARENT);
    CRect rect(100, 10, 100 + c.width, 110);
    const TextFit fit = canvas.dc.DrawTextFitted(c.text, &rect, c.format);
    EXPECT_EQ(fit.size, c.expected.size);
    if (c.expected.width > 0)
        EXPECT_EQ(fit.width, c.expected.width);
    else
        EXPECT_LE(fit.width, c.width);
    EXPECT_EQ(fit.height, c.expected.height);
    EXPECT_EQ(canvas.dc.FittingHeight(c.text, c.width, c.format), c.expected.size);
    const bool fits = fit.width <= c.width;
    if (fits) {
        // The whole text lies inside, and one size up would not have fitted.
        RECT ink = canvas.InkBox(0);
        EXPECT_GE(ink.left, rect.left);
        EXPECT_LE(ink.right, rect.right);
        if (fit.size < c.height) {
            CFont larger;
            larger.CreateFont(fit.size + 1, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, c.face);
            Canvas other(8, 8);
            other.dc.SelectObject(&larger);
            CRect measure(0, 0, c.width, 100);
            other.dc.DrawText(c.text, -1, &measure, (c.format & ~DT_VCENTER) | DT_CALCRECT);
            EXPECT_GT(measure.Width(), c.width);
        }
    } else {
        // Cut at the edges of the rectangle, never beyond.
        RECT ink = canvas.InkBox(0);
        EXPECT_GE(ink.left, rect.left);
        EXPECT_LE(ink.right, rect.right);
        EXPECT_EQ(fit.size, (2 * c.height + 2) / 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, TextFitTest, testing::ValuesIn(kFitCases),
                         [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(TextFit, TheSelectedFontIsKept)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    Canvas canvas(300, 60);
    CFont* old = canvas.dc.SelectObject(&font);
    CRect rect(0, 0, 60, 40);
    canvas.dc.DrawTextFitted(L"Pressure:28MPa", &rect, kOneLine);
    EXPECT_EQ(canvas.dc.GetCurrentFont(), &font);
    TEXTMETRIC tm{};
    canvas.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, 28);
    canvas.dc.SelectObject(old);
}

TEST(TextFit, ATextOutEndsWithinTheRightEdgeAndKeepsItsCellCentre)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    Canvas canvas(300, 60);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.SetBkMode(TRANSPARENT);
    const RECT field{0, 0, 130, 40};
    // 1000 at 12 pixels a digit from x 90: 48 pixels, 40 left: at 25 (em 20), 40 pixels.
    TextFit fit = canvas.dc.ExtTextOutFitted(90, 6, 0, nullptr, L"1000", field);
    EXPECT_EQ(fit.size, 25);
    EXPECT_EQ(fit.width, 40);
    RECT ink = canvas.InkBox(0);
    EXPECT_GE(ink.left, 90);
    EXPECT_LE(ink.right, 130);
    // the cell of 25 centred on that of 28: from 7 to 32
    EXPECT_GE(ink.top, 7);
    EXPECT_LE(ink.bottom, 32);
    // one that fits is drawn as ExtTextOut draws it
    Canvas a(300, 60), b(300, 60);
    for (Canvas* c : {&a, &b}) {
        c->dc.SelectObject(&font);
        c->dc.SetTextColor(kWhite);
        c->dc.SetBkColor(0x800000);
    }
    fit = a.dc.ExtTextOutFitted(10, 6, ETO_OPAQUE, &field, L"100", field);
    b.dc.ExtTextOut(10, 6, ETO_OPAQUE, &field, L"100", nullptr);
    EXPECT_EQ(fit.size, 28);
    EXPECT_EQ(fit.width, 36);
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST(DrawnText, LinesOfTheSameRowsMakeOneLine)
{
    DrawnText drawn;
    EXPECT_TRUE(drawn.Empty());
    drawn.Add(28, RECT{10, 5, 22, 33});
    drawn.Add(28, RECT{22, 5, 34, 33});   // the next character of the line
    drawn.Add(26, RECT{0, 33, 20, 59});   // a second line
    EXPECT_FALSE(drawn.Empty());
    const TextFit fit = drawn.Summary();
    EXPECT_EQ(fit.size, 26);
    EXPECT_EQ(fit.width, 24);
    EXPECT_EQ(fit.height, 54);
    drawn.Clear();
    EXPECT_TRUE(drawn.Empty());
    EXPECT_EQ(drawn.Summary().width, 0);
}

TEST(DrawnText, TheTargetIsToldOfWhatIsDrawnNotOfWhatIsMeasured)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    std::vector<uint32_t> pixels(200 * 100);
    auto drawn = std::make_shared<DrawnText>();
    CDC dc;
    dc.SetTarget(DrawTarget{pixels.data(), 200, 100, 200, {0, 0}, {RECT{0, 0, 200, 100}}, drawn});
    dc.SelectObject(&font);
    CRect measure(0, 0, 200, 100);
    dc.DrawText(L"中文", -1, &measure, DT_CALCRECT);
    EXPECT_TRUE(drawn->Empty());
    CRect rect(0, 0, 100, 80);
    dc.DrawTextFitted(L"Pressure:28MPa", &rect, kOneLine);
    EXPECT_EQ(drawn->Summary().size, 19);
    EXPECT_EQ(drawn->Summary().width, 112);
    EXPECT_EQ(drawn->Summary().height, 19);
}

}  // namespace
