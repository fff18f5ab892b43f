// Text: each face lands inside its rectangle with the asked colours and alignment, every
// language's letters render, background modes, extents, line layout and the glyph cache.
#include <gtest/gtest.h>
#include <cwchar>
#include "platform/Files.h"
#include "tests/platform/gdi/Canvas.h"

namespace {

// A COLORREF holds its channels as 0x00BBGGRR: 0x800000 is blue 128 with no red or green, and
// 0x0000FF further down is pure red.
constexpr COLORREF kNavy = 0x800000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;

// One font request with the text to draw in it. The height is positive, so it asks for the height
// of the whole character cell.
struct FaceCase {
    const wchar_t* face;
    int weight;
    int height;
    const wchar_t* text;
};

// Both weights, Chinese and Latin text and heights from 20 to 36 are mixed. The label in the test
// is 60 pixels high, so a single line of the tallest face still fits.
const FaceCase kFaces[] = {
    {L"黑体", 600, 36, L"系统参数"},
    {L"黑体", 600, 22, L"Pump 12"},
    {L"宋体", 400, 28, L"首页返回"},
    {L"宋体", 400, 20, L"确定 OK"},
    {L"Times New Roman", 400, 24, L"05535"},
};

// The name does two jobs: it ends the generated test name, and the test compares it to choose
// which gap to check. A name other than "left" or "right" is checked as centred.
struct AlignCase {
    const char* name;
    UINT format;
};

// DT_VCENTER has effect only together with DT_SINGLELINE, so each format carries both.
const AlignCase kAligns[] = {
    {"left", DT_LEFT | DT_SINGLELINE | DT_VCENTER},
    {"centre", DT_CENTER | DT_SINGLELINE | DT_VCENTER},
    {"right", DT_RIGHT | DT_SINGLELINE | DT_VCENTER},
};

// Inclusive at both ends and indifferent to their order. For navy to white the blue channel must
// lie in 128 to 255, while red and green may take any value from 0 to 255.
bool Between(unsigned v, unsigned a, unsigned b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// Every pixel is the background, the text colour or a blend of the two; some are the text colour.
void ExpectOnlyBlendsOf(const Canvas& canvas, COLORREF back, COLORREF text)
{
    // Counts exact matches, because a blank area or text drawn too faintly would still pass the
    // range check on each pixel.
    int full = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            COLORREF c = canvas.At(x, y);
            full += c == text;
            // A failed ASSERT returns from this helper only, so the first bad pixel gives one
            // message and the calling test goes on. Each channel is checked by itself, which
            // accepts any mix of the two colours.
            ASSERT_TRUE(Between(GetRValue(c), GetRValue(back), GetRValue(text)) &&
                        Between(GetGValue(c), GetGValue(back), GetGValue(text)) &&
                        Between(GetBValue(c), GetBValue(back), GetBValue(text)))
                << "pixel " << x << "," << y << " is " << std::hex << c;
        }
    EXPECT_GT(full, 0) << "no pixel has the full text colour";
}

// Each instance gets one face paired with one alignment, so 5 faces and 3 alignments give 15
// tests.
class FaceAlignTest : public testing::TestWithParam<std::tuple<FaceCase, AlignCase>> {};

// Draws one line in a navy label on a black canvas, then checks three things in turn: black is
// untouched outside the label, only navy-to-white colours occur inside, and the empty margins
// around the ink fit the alignment.
TEST_P(FaceAlignTest, TextLandsInsideItsRectangleWithItsColoursAndAlignment)
{
    const FaceCase& f = std::get<0>(GetParam());
    const AlignCase& a = std::get<1>(GetParam());
    Canvas canvas(320, 100, RGB(0, 0, 0));
    CFont font;
    ASSERT_TRUE(font.CreateFont(f.height, 0, 0, 0, f.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, f.face));
    CRect label(20, 10, 300, 70);
    // The fill comes before the text, since the smoothed edges of the letters blend with what is
    // already there.
    canvas.dc.FillSolidRect(&label, kNavy);
    CFont* old = canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    // A new context is in OPAQUE mode, which would paint the background of the text cells as well.
    canvas.dc.SetBkMode(TRANSPARENT);
    // DrawText gets a copy, because it takes a modifiable rectangle and the label is needed
    // unchanged for the checks.
    CRect r = label;
    canvas.dc.DrawText(f.text, -1, &r, a.format);
    // The font is declared after the canvas and so is destroyed first. Putting the old font back
    // means that the context does not go on holding it.
    canvas.dc.SelectObject(old);

    // Nothing outside the label; only navy, white and their blends inside.
    Canvas inside(label.Width(), label.Height());
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            // PtInRect leaves out the right and bottom edges, so x runs from 20 to 299 and y from
            // 10 to 69. That fills the 280 by 60 copy exactly: (20, 10) goes to index 0 and (299,
            // 69) to 59 * 280 + 279 = 16799, the last one.
            if (label.PtInRect(CPoint(x, y)))
                inside.pixels[(y - label.top) * label.Width() + (x - label.left)] = canvas.pixels[y * canvas.width + x];
            else
                ASSERT_EQ(canvas.At(x, y), RGB(0, 0, 0)) << "pixel outside the label at " << x << "," << y;
        }
    ExpectOnlyBlendsOf(inside, kNavy, kWhite);

    // The box encloses the pixels that differ from navy. Its right and bottom lie one past the
    // ink, so subtracting them from the label's size gives the number of empty columns and rows.
    RECT ink = inside.InkBox(kNavy);
    // Without ink the gaps below would mean nothing, so the test stops here.
    ASSERT_GT(ink.right, ink.left);
    int leftGap = ink.left, rightGap = label.Width() - ink.right;
    // The vertical limit at the end is height / 3 + 2: 14 for height 36 and 8 for height 20. A
    // difference of 14 between the gaps means that the ink sits 7 pixels off the middle.
    int topGap = ink.top, bottomGap = label.Height() - ink.bottom;
    // Four pixels leave room for the blank margin that a glyph has at its side. In the centred
    // case a difference of 4 between the gaps is a shift of only 2 pixels.
    if (std::string(a.name) == "left")
        EXPECT_LE(leftGap, 4);
    else if (std::string(a.name) == "right")
        EXPECT_LE(rightGap, 4);
    else
        EXPECT_LE(std::abs(leftGap - rightGap), 4) << "left " << leftGap << " right " << rightGap;
    // Centred vertically: the ink sits about the middle (glyph shapes differ by a few pixels).
    EXPECT_LE(std::abs(topGap - bottomGap), f.height / 3 + 2) << "top " << topGap << " bottom " << bottomGap;
}

// Test names may hold only ASCII letters, digits and underscores, so the face name is left out and
// its height and weight stand for it.
INSTANTIATE_TEST_SUITE_P(Faces, FaceAlignTest, testing::Combine(testing::ValuesIn(kFaces), testing::ValuesIn(kAligns)),
                         [](const testing::TestParamInfo<std::tuple<FaceCase, AlignCase>>& info) {
                             // The alignment varies fastest in Combine. Index 4 is therefore the
                             // second face with the second alignment, named "h22_w600_4_centre".
                             return "h" + std::to_string(std::get<0>(info.param).height) + "_w" +
                                    std::to_string(std::get<0>(info.param).weight) + "_" +
                                    std::to_string(info.index) + "_" + std::get<1>(info.param).name;
                         });

// Each letter, alone, leaves ink: nothing is missing in any face (the face's own glyph or the
// fallback face's), and nothing is drawn as an empty cell.
TEST(Letters, EveryLanguageRendersInEveryFace)
{
    // Each letter is a single wchar_t, which lets the loop step one element at a time and draw
    // with a count of 1.
    const wchar_t* letters = L"中文字体首页返回确定ABCxyz0123456789ğşıİĞŞçÇöÖüÜäÄßéèêëàâîïôùûœæñ¿¡áíóú";
    for (const wchar_t* face : {L"黑体", L"宋体", L"Times New Roman"}) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, face));
        for (const wchar_t* p = letters; *p; ++p) {
            // A new canvas for each letter keeps the ink of one from being counted for the next.
            Canvas canvas(60, 40);
            canvas.dc.SelectObject(&font);
            canvas.dc.SetTextColor(kWhite);
            canvas.dc.SetBkMode(TRANSPARENT);
            canvas.dc.TextOut(4, 2, p, 1);
            // The threshold is low because narrow letters such as ı and ¡ cover few pixels. The
            // count is taken against black, so the canvas has to start black.
            EXPECT_GT(canvas.CountNot(RGB(0, 0, 0)), 4)
                << "letter U+" << std::hex << static_cast<unsigned>(*p) << " in face " << WideToUtf8(face);
        }
    }
}

// Draws ğ and g with one font at the same origin on two canvases and compares the top and bottom
// of their ink.
TEST(Letters, MissingLetterIsNotABox)
{
    // WenQuanYi Zen Hei lacks ğ: the fallback's ğ has a hole where a box would be solid, and
    // differs from the face's own replacement glyph.
    CFont font;
    ASSERT_TRUE(font.CreateFont(40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"黑体"));
    Canvas a(60, 60), b(60, 60);
    // Both contexts get the same settings, so a difference between the boxes can come only from
    // the letter.
    for (Canvas* c : {&a, &b}) {
        c->dc.SelectObject(&font);
        c->dc.SetTextColor(kWhite);
        c->dc.SetBkMode(TRANSPARENT);
    }
    a.dc.TextOut(4, 4, L"ğ", 1);
    b.dc.TextOut(4, 4, L"g", 1);
    // ğ is a g with a breve: it has the g's ink and more above it.
    RECT ia = a.InkBox(0), ib = b.InkBox(0);
    // y grows downwards, so a smaller top means ink that reaches higher.
    EXPECT_LT(ia.top, ib.top);
    // Both letters hang below the baseline by about the same amount. Two pixels allow for glyphs
    // that come from different faces.
    EXPECT_NEAR(ia.bottom, ib.bottom, 2);
}

// Draws the same digit in both background modes. In OPAQUE mode the background counts as ink on
// the black canvas, so the ink box must equal the whole text cell and not just the digit.
TEST(TextModes, OpaqueTextOutFillsTheCellsTransparentDoesNot)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    Canvas canvas(120, 40);
    canvas.dc.SelectObject(&font);
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);  // the default of a new context
    // The background has to differ from black, or the filled cell would not show in InkBox(0).
    canvas.dc.SetBkColor(kNavy);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.TextOut(5, 6, L"7", 1);
    // The extent is measured with the font still selected and gives the expected edges: the cell
    // starts at (5, 6), so its exclusive ends are 5 + cx and 6 + cy.
    CSize cell = canvas.dc.GetTextExtent(L"7", 1);
    EXPECT_EQ(cell.cy, 24);
    EXPECT_EQ(canvas.InkBox(0).left, 5);
    EXPECT_EQ(canvas.InkBox(0).top, 6);
    EXPECT_EQ(canvas.InkBox(0).right, 5 + cell.cx);
    EXPECT_EQ(canvas.InkBox(0).bottom, 6 + cell.cy);
    // The corner of the cell holds background, as the shape of a 7 leaves it free.
    EXPECT_EQ(canvas.At(5, 6), kNavy);

    Canvas clear(120, 40);
    clear.dc.SelectObject(&font);
    clear.dc.SetBkMode(TRANSPARENT);
    // The background colour is set here too, so that the mode is the only thing that can keep navy
    // off the canvas.
    clear.dc.SetBkColor(kNavy);
    clear.dc.SetTextColor(kWhite);
    clear.dc.TextOut(5, 6, L"7", 1);
    for (int y = 0; y < clear.height; ++y)
        for (int x = 0; x < clear.width; ++x)
            ASSERT_NE(clear.At(x, y), kNavy);
}

// With ETO_OPAQUE the rectangle is filled whatever the size of the text. The digit starts at (30,
// 8), well inside the rectangle at (10, 5), so an ink box beginning at (10, 5) must come from the
// fill.
TEST(TextModes, ExtTextOutOpaqueFillsTheWholeRectangle)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    Canvas canvas(100, 50);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetBkColor(0xFFFFFF);
    canvas.dc.SetTextColor(0xFF00FF);
    CRect r(10, 5, 90, 45);
    canvas.dc.ExtTextOut(30, 8, ETO_OPAQUE, &r, L"5", 1, nullptr);
    EXPECT_EQ(canvas.InkBox(0).left, 10);
    EXPECT_EQ(canvas.InkBox(0).top, 5);
    EXPECT_EQ(canvas.InkBox(0).right, 90);
    EXPECT_EQ(canvas.InkBox(0).bottom, 45);
    EXPECT_EQ(canvas.At(10, 5), 0xFFFFFFu);
    // (89, 44) is the last pixel inside, because the right edge 90 and the bottom edge 45 are
    // exclusive.
    EXPECT_EQ(canvas.At(89, 44), 0xFFFFFFu);
    // The digit is drawn in magenta over the white, right of x 30.
    Canvas digit(100, 50);
    // Turns the white fill into black and keeps the other colours, so that the next ink box sees
    // the digit alone.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            digit.pixels[y * 100 + x] = canvas.pixels[y * 100 + x] == 0xFFFFFFu ? 0 : canvas.pixels[y * 100 + x];
    RECT ink = digit.InkBox(0);
    EXPECT_GE(ink.left, 30);
    EXPECT_GE(ink.top, 8);
}

// The text cell begins at (5, 2), left of and above the rectangle, and its 28 rows run down to y
// 30, below the rectangle's bottom at 20. Clipping therefore has something to cut at the top and
// the bottom.
TEST(TextModes, ClippedExtTextOutStaysInsideItsRectangle)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    Canvas canvas(120, 40);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.SetTextColor(kWhite);
    CRect r(10, 8, 30, 20);
    canvas.dc.ExtTextOut(5, 2, ETO_CLIPPED, &r, L"88888", 5, nullptr);
    RECT ink = canvas.InkBox(0);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 8);
    EXPECT_LE(ink.right, 30);
    EXPECT_LE(ink.bottom, 20);
    // Clipping must not remove everything: part of the digits lies inside the rectangle and has to
    // show.
    EXPECT_GT(canvas.CountNot(0), 0);
}

// Relies on OPAQUE being the mode of a new context, as no mode is set. With a height of 20 the
// lines cover rows 0 to 19 and 20 to 39, so the samples at y 0, 20 and 40 hit the first row of
// each line and the first row after them.
TEST(TextModes, OpaqueDrawTextFillsEachLineBoxOnly)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体"));
    Canvas canvas(120, 60);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetBkColor(kNavy);
    canvas.dc.SetTextColor(kWhite);
    // Measured with the font that draws the text, so wide.cx - 1 is the last filled column of the
    // first line and wide.cx the first one left black.
    CSize wide = canvas.dc.GetTextExtent(L"OKOK", 4);
    CRect r(0, 0, 120, 60);
    canvas.dc.DrawText(L"OKOK\nO", -1, &r, DT_LEFT);
    EXPECT_EQ(canvas.At(0, 0), kNavy);
    EXPECT_EQ(canvas.At(wide.cx - 1, 0), kNavy);
    EXPECT_EQ(canvas.At(wide.cx, 0), RGB(0, 0, 0));      // the first line's box ends with its text
    EXPECT_EQ(canvas.At(0, 20), kNavy);                    // the second line
    EXPECT_EQ(canvas.At(wide.cx - 1, 20), RGB(0, 0, 0));  // which is shorter
    EXPECT_EQ(canvas.At(0, 40), RGB(0, 0, 0));            // and nothing below it
}

// A positive height gives the height of the cell. A negative one gives the height of the
// characters without the leading above them, so the cell comes out taller than the number asked
// for.
TEST(TextExtent, HeightIsTheCellAndNegativeHeightIsTheCharacter)
{
    for (const wchar_t* face : {L"黑体", L"宋体", L"Times New Roman"}) {
        for (int height : {20, 24, 28, 36}) {
            CFont cell, character;
            cell.CreateFont(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, face);
            character.CreateFont(-height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, face);
            // The canvas can be tiny because the context is used only for measuring.
            Canvas canvas(4, 4);
            canvas.dc.SelectObject(&cell);
            CSize a = canvas.dc.GetTextExtent(L"AB", 2);
            CSize aa = canvas.dc.GetTextExtent(L"A", 1);
            CSize bb = canvas.dc.GetTextExtent(L"B", 1);
            TEXTMETRIC tm{};
            canvas.dc.GetTextMetrics(&tm);
            EXPECT_EQ(a.cy, height);
            EXPECT_EQ(tm.tmHeight, height);
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, height);
            // Widths add up exactly, so there is no kerning between the two letters.
            EXPECT_EQ(a.cx, aa.cx + bb.cx);
            canvas.dc.SelectObject(&character);
            EXPECT_GT(canvas.dc.GetTextExtent(L"AB", 2).cy, height);
        }
    }
}

// DrawText returns the height of the text, here two lines of 20. The first line takes y 10 to 30
// and the second 30 to 50, which gives the limits for the ink.
TEST(DrawTextLayout, LineFeedsMakeLinesFromTheTop)
{
    CFont font;
    font.CreateFont(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    Canvas canvas(100, 80);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.SetBkMode(TRANSPARENT);
    CRect r(0, 10, 100, 80);
    int height = canvas.dc.DrawText(L"Home\nPage", -1, &r, DT_CENTER);
    EXPECT_EQ(height, 40);
    RECT ink = canvas.InkBox(0);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.top, 16);       // first line at the top, not centred in 70 pixels
    EXPECT_GT(ink.bottom, 10 + 20); // second line below the first
    EXPECT_LE(ink.bottom, 10 + 40);
}

// DT_CALCRECT changes the rectangle instead of drawing. For the single line the left and top stay
// at 5, the right becomes 5 plus the text width and the bottom 5 + 20 = 25, although the rectangle
// came in 395 wide and with no height.
TEST(DrawTextLayout, CalcRectMeasuresWithoutDrawing)
{
    CFont font;
    font.CreateFont(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    Canvas canvas(200, 100);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    CSize one = canvas.dc.GetTextExtent(L"alpha beta", -1);
    CRect r(5, 5, 400, 5);
    canvas.dc.DrawText(L"alpha beta", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r, CRect(5, 5, 5 + one.cx, 25));
    // Word breaks: a rectangle narrower than the text makes two lines, broken at the space.
    CSize alpha = canvas.dc.GetTextExtent(L"alpha", -1);
    // Two spare pixels let "alpha" fit but not the whole text. The result shrinks to the wider
    // line, so the width is that of "alpha" without the spare pixels or the space.
    CRect narrow(0, 0, alpha.cx + 2, 0);
    canvas.dc.DrawText(L"alpha beta", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(narrow.Height(), 40);
    EXPECT_EQ(narrow.Width(), alpha.cx);
    // Chinese breaks between characters.
    CSize two = canvas.dc.GetTextExtent(L"等待", -1);
    // Room for exactly two characters, so the four characters make two lines of 20 without a space
    // to break at.
    CRect cjk(0, 0, two.cx, 0);
    canvas.dc.DrawText(L"等待接收", -1, &cjk, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(cjk.Height(), 40);
    // Checked last, so it covers all three measuring calls.
    EXPECT_EQ(canvas.CountNot(0), 0);
}

// The text needs far more than the 40 pixels it gets. As it is centred it would run out on both
// sides, so both edges are checked.
TEST(DrawTextLayout, TextWiderThanItsRectangleIsClippedToIt)
{
    CFont font;
    font.CreateFont(28, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    Canvas canvas(200, 60);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kWhite);
    canvas.dc.SetBkMode(TRANSPARENT);
    CRect r(50, 10, 90, 50);
    canvas.dc.DrawText(L"正在与KORA检验本地参数配置", -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    RECT ink = canvas.InkBox(0);
    EXPECT_GE(ink.left, 50);
    EXPECT_LE(ink.right, 90);
    EXPECT_GT(ink.right, ink.left);
}

TEST(Weight, BoldFaceHasMoreInk)
{
    // Adds up the brightness of the text at a given weight. White on black makes one byte per
    // pixel enough: a full pixel adds 255 and a smoothed edge adds its share.
    auto ink = [](int weight) {
        CFont font;
        font.CreateFont(32, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0x20, L"黑体");
        Canvas canvas(200, 50);
        canvas.dc.SelectObject(&font);
        canvas.dc.SetTextColor(kWhite);
        canvas.dc.SetBkMode(TRANSPARENT);
        canvas.dc.TextOut(2, 2, L"页面标题", 4);
        int sum = 0;
        for (uint32_t p : canvas.pixels)
            sum += static_cast<int>(p & 0xFF);
        return sum;
    };
    // Bold must have over a tenth more ink: if the normal weight sums to 100000, the bold one must
    // exceed 110000.
    EXPECT_GT(ink(600), ink(400) * 11 / 10);
}

// Watches the counter of rasterised glyphs across repeated drawing. The first TextOut fills the
// cache, so the counter is read only after it, and only differences are compared because earlier
// tests have rasterised glyphs too.
TEST(GlyphCache, TextDrawnBeforeIsNotRasterisedAgain)
{
    CFont font;
    font.CreateFont(26, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    Canvas canvas(300, 40);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kRed);
    const wchar_t* text = L"缓存测试 Çağ";
    canvas.dc.TextOut(0, 0, text, static_cast<int>(wcslen(text)));
    uint64_t after = GetGlyphRasterCount();
    // Drawing, measuring and aligned drawing all have to find their glyphs in the cache, so each
    // is repeated.
    for (int i = 0; i < 5; ++i) {
        canvas.dc.TextOut(0, 0, text, static_cast<int>(wcslen(text)));
        canvas.dc.GetTextExtent(text, -1);
        CRect r(0, 0, 300, 40);
        canvas.dc.DrawText(text, -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    EXPECT_EQ(GetGlyphRasterCount(), after);
    // A second font object of the same face, size and weight shares the glyphs.
    CFont same;
    same.CreateFont(26, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    // The cache must go by the properties of the font and not by the font object, or this draw
    // would raise the count.
    canvas.dc.SelectObject(&same);
    canvas.dc.TextOut(0, 0, text, static_cast<int>(wcslen(text)));
    EXPECT_EQ(GetGlyphRasterCount(), after);
    // Another size is rasterised anew.
    CFont other;
    // Height 27 occurs nowhere else in these tests. If the character drawn below were already
    // cached at this height, the count would not rise.
    other.CreateFont(27, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    canvas.dc.SelectObject(&other);
    canvas.dc.GetTextExtent(L"", 0);  // the new size's metrics take a few glyphs of their own
    uint64_t before = GetGlyphRasterCount();
    canvas.dc.TextOut(0, 0, L"缓缓", 2);
    // The same character twice costs one rasterisation, as the second is served by the first.
    EXPECT_EQ(GetGlyphRasterCount(), before + 1);
}

}  // namespace
