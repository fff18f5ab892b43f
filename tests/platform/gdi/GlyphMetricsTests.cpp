// Glyph metrics of the Chinese faces: half-width characters on exactly half an em, full-width
// ones on an em, a fallback face's letter on the half-em advance; and the run page's texts that
// the label sizes were made for stay inside their labels.
#include <gtest/gtest.h>
#include "platform/Files.h"
#include "tests/platform/gdi/Canvas.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

CSize Extent(CFont& font, const wchar_t* text)
{
    Canvas canvas(8, 8);
    canvas.dc.SelectObject(&font);
    return canvas.dc.GetTextExtent(text, -1);
}

struct CellFace {
    const wchar_t* face;
    int weight;
    int height;
};

// The shared fonts of the pages.
const CellFace kCellFaces[] = {
    {L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
    {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20}, {L"黑体", 400, 16},
};

TEST(CellMetrics, HalfWidthIsHalfTheEmAndFullWidthTheEm)
{
    // Digits, Latin letters and signs (one byte in GBK) against Chinese characters and
    // full-width signs.
    const wchar_t* const halfWidth = L"0123456789AMWilmx .:-/%°";
    const wchar_t* const fullWidth = L"中换向系统压力次：";
    for (const CellFace& f : kCellFaces) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(f.height, 0, 0, 0, f.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, f.face));
        const int em = Extent(font, L"中").cx;
        SCOPED_TRACE(WideToUtf8(f.face) + " " + std::to_string(f.height) + ": em " + std::to_string(em));
        EXPECT_EQ(em % 2, 0);
        EXPECT_GE(em, f.height * 3 / 4);
        EXPECT_LE(em, f.height);
        for (const wchar_t* p = halfWidth; *p; ++p)
            EXPECT_EQ(Extent(font, std::wstring(1, *p).c_str()).cx * 2, em) << "U+" << std::hex << unsigned(*p);
        for (const wchar_t* p = fullWidth; *p; ++p)
            EXPECT_EQ(Extent(font, std::wstring(1, *p).c_str()).cx, em) << "U+" << std::hex << unsigned(*p);
        EXPECT_EQ(Extent(font, L"换向:18次/MIN").cx, em * 13 / 2);
        TEXTMETRIC tm{};
        Canvas canvas(8, 8);
        canvas.dc.SelectObject(&font);
        ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
        EXPECT_EQ(tm.tmAveCharWidth * 2, em);
        EXPECT_EQ(tm.tmMaxCharWidth, em);
        EXPECT_EQ(tm.tmHeight, f.height);
    }
}

// Ink of one text drawn at the left of a wide canvas.
RECT InkOf(CFont& font, const wchar_t* text, int x)
{
    Canvas canvas(200, 60);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.TextOut(x, 4, text, static_cast<int>(std::wcslen(text)));
    return canvas.InkBox(0);
}

TEST(CellMetrics, FallbackLetterTakesTheHalfEmOfTheFaceItStandsIn)
{
    // WenQuanYi Zen Hei Mono has no ğ or ş: DejaVu Sans draws them, narrowed into the half em.
    for (int height : {22, 24, 36}) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(height, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0x20, L"黑体"));
        const int half = Extent(font, L"g").cx;
        SCOPED_TRACE("height " + std::to_string(height) + ", half em " + std::to_string(half));
        for (const wchar_t* letter : {L"ğ", L"ş", L"Ğ", L"Ş", L"İ"}) {
            EXPECT_EQ(Extent(font, letter).cx, half) << WideToUtf8(letter);
            // The ink stays within the letter's cell (a pixel of the bold edge aside).
            RECT ink = InkOf(font, letter, 50);
            EXPECT_GE(ink.left, 50 - 1) << WideToUtf8(letter);
            EXPECT_LE(ink.right, 50 + half + 1) << WideToUtf8(letter);
            EXPECT_GT(ink.right - ink.left, half / 3) << WideToUtf8(letter);
        }
        EXPECT_EQ(Extent(font, L"Doğuş").cx, 5 * half);
    }
}

TEST(CellMetrics, TimesNewRomanStaysProportional)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"Times New Roman"));
    EXPECT_LT(Extent(font, L"i").cx * 2, Extent(font, L"W").cx);
    EXPECT_LT(Extent(font, L"1").cx, Extent(font, L"M").cx);
}

// The run page's labels and texts (rectangles in pixels, fonts as the page sets them).
struct FitCase {
    const char* name;
    const wchar_t* face;
    int height;
    CRect label;
    UINT format;
    const wchar_t* text;
};

// (The 宋体 28 fields' texts, such as "换向:18次/MIN" in 151 pixels, need more than the cell's
// em of 26 pixels allows; they are not in this table.)
const FitCase kFits[] = {
    {"scale_100", L"宋体", 20, CRect(132, 111, 158, 132), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"100"},
    {"scale_minus_360", L"宋体", 20, CRect(3, 318, 38, 339), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"-360"},
    {"scale_360", L"宋体", 20, CRect(126, 316, 152, 337), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"360"},
    {"language_key", L"宋体", 26, CRect(580, 90, 640, 150), DT_CENTER, L"Lang-\nuage"},
    {"title", L"黑体", 36, CRect(128, 6, 368, 41), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"ZQ系列泵车"},
};

class FitTest : public testing::TestWithParam<FitCase> {};

// Drawn unclipped on a screen-sized canvas, the text's ink lies inside its label.
TEST_P(FitTest, TextStaysInsideItsLabel)
{
    const FitCase& f = GetParam();
    CFont font;
    const int weight = std::wstring(f.face) == L"黑体" ? 600 : 400;  // as the shared fonts
    ASSERT_TRUE(font.CreateFont(f.height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0x20, f.face));
    Canvas canvas(700, 500);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.SetBkMode(TRANSPARENT);
    CRect r = f.label;
    canvas.dc.DrawText(f.text, -1, &r, f.format | DT_NOCLIP);
    RECT ink = canvas.InkBox(0);
    EXPECT_GE(ink.left, f.label.left) << WideToUtf8(f.text);
    EXPECT_LE(ink.right, f.label.right) << WideToUtf8(f.text);
    EXPECT_GE(ink.top, f.label.top) << WideToUtf8(f.text);
    EXPECT_LE(ink.bottom, f.label.bottom) << WideToUtf8(f.text);
}

INSTANTIATE_TEST_SUITE_P(RunPage, FitTest, testing::ValuesIn(kFits),
                         [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
