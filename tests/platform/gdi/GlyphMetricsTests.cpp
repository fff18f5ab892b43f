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

// The panel's em: the largest even number of pixels not above six sevenths of the cell height,
// never more than the face's own em at that height ("黑体", WenQuanYi Zen Hei Mono, has the
// smaller one at every height and keeps it).
struct EmCase {
    const wchar_t* face;
    int height;
    const wchar_t* text;
    int width;
};

const EmCase kEmCases[] = {
    // the run page's pressure field, 168 pixels
    {L"宋体", 28, L"系统压力:28MPa", 168},
    {L"宋体", 28, L"Pressure:28MPa", 168},
    // page 47's heading, 120 pixels
    {L"宋体", 28, L"故障代码：", 120},
    // the metering time, 145 pixels
    {L"宋体", 28, L"08:30 12.5时", 144},
    // the maintenance reminder's key line, 390 pixels
    {L"宋体", 28, L"F1下次再说          F3已完成保养", 384},
    {L"宋体", 28, L"中", 24},
    {L"宋体", 26, L"中", 22},
    {L"宋体", 26, L"Home", 44},
    {L"宋体", 36, L"中", 30},
    {L"宋体", 24, L"中a", 30},
    {L"宋体", 20, L"360", 24},
    {L"宋体", 21, L"中", 18},
    {L"黑体", 32, L"中", 24},
    {L"黑体", 36, L"中1", 42},
    {L"黑体", 24, L"中", 18},
    {L"黑体", 22, L"ab", 16},
};

TEST(CellMetrics, EmIsSixSeventhsOfTheCellHeight)
{
    for (const EmCase& c : kEmCases) {
        CFont font;
        const int weight = std::wstring(c.face) == L"黑体" ? 600 : 400;
        ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0x20, c.face));
        const CSize extent = Extent(font, c.text);
        EXPECT_EQ(extent.cx, c.width) << WideToUtf8(c.face) << " " << c.height << " \"" << WideToUtf8(c.text) << "\"";
        // The cell height stays that of the font.
        EXPECT_EQ(extent.cy, c.height) << WideToUtf8(c.face) << " " << c.height;
    }
}

TEST(CellMetrics, GlyphsOfTheSmallerEmStayInTheirCells)
{
    // "宋体" 28: a full-width character's ink within its 24 pixels, a digit's within its 12,
    // and the text's ink within the cell height.
    CFont font;
    ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    for (const auto& [text, width] : {std::pair{L"系", 24}, std::pair{L"压", 24}, std::pair{L"8", 12}, std::pair{L"M", 12}}) {
        Canvas canvas(100, 40);
        canvas.dc.SelectObject(&font);
        canvas.dc.SetTextColor(kWhite);
        canvas.dc.SetBkMode(TRANSPARENT);
        canvas.dc.TextOut(30, 4, text, 1);
        RECT ink = canvas.InkBox(0);
        EXPECT_GE(ink.left, 30) << WideToUtf8(text);
        EXPECT_LE(ink.right, 30 + width) << WideToUtf8(text);
        EXPECT_GT(ink.right - ink.left, width / 3) << WideToUtf8(text);
        EXPECT_GE(ink.top, 4) << WideToUtf8(text);
        EXPECT_LE(ink.bottom, 4 + 28) << WideToUtf8(text);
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

const FitCase kFits[] = {
    {"pressure", L"宋体", 28, CRect(408, 367, 576, 395), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"系统压力:28MPa"},
    {"pressure_en", L"宋体", 28, CRect(408, 367, 576, 395), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"Pressure:28MPa"},
    {"metering_time", L"宋体", 28, CRect(431, 447, 576, 480), DT_CENTER | DT_VCENTER | DT_SINGLELINE, L"08:30 12.5时"},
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
