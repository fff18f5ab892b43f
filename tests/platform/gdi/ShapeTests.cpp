// Exact pixels of the shapes: bounds exclude right and bottom, the pen lies inside the bounds,
// null pens and null brushes, pen widths, lines and polygons, clipping and origins.
#include <gtest/gtest.h>
#include <functional>
#include "tests/platform/gdi/Canvas.h"

namespace {

// Pen and brush differ from each other and from the ground, so the art shows which of them painted
// each pixel.
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kPen = RGB(255, 0, 0);
constexpr COLORREF kBrush = RGB(0, 0, 255);
const std::map<COLORREF, char> kLegend{{kBack, '.'}, {kPen, '#'}, {kBrush, 'o'}};

// One drawing on a fresh canvas. The pen and brush are already selected when draw runs, so it only
// makes the shape calls.
struct ShapeCase {
    const char* name;
    int width, height;
    int penWidth;  // 0: the null pen
    bool nullBrush;
    std::function<void(CDC&)> draw;
    std::string expected;
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, DrawsExactPixels)
{
    const ShapeCase& c = GetParam();
    Canvas canvas(c.width, c.height, kBack);
    CPen pen;
    // The null pen is a created object like the others, so it goes through the same selection and
    // restoring.
    if (c.penWidth > 0)
        pen.CreatePen(PS_SOLID, c.penWidth, kPen);
    else
        pen.CreatePen(PS_NULL, 1, kPen);
    CBrush brush;
    brush.CreateSolidBrush(kBrush);
    CPen* oldPen = canvas.dc.SelectObject(&pen);
    // The stock call returns the base class, so the previous brush is kept as a CGdiObject in both
    // cases.
    CGdiObject* oldBrush = c.nullBrush ? canvas.dc.SelectStockObject(NULL_BRUSH) : canvas.dc.SelectObject(&brush);
    ASSERT_NE(oldPen, nullptr);
    ASSERT_NE(oldBrush, nullptr);
    c.draw(canvas.dc);
    EXPECT_EQ(canvas.Art(kLegend), c.expected) << c.name;
    // Pen and brush are locals, so the context gets its own objects back before they are
    // destroyed.
    canvas.dc.SelectObject(oldPen);
    canvas.dc.SelectObject(oldBrush);
}

// Rectangle(1, 1, 6, 5) covers columns 1 to 5 and rows 1 to 4. A pen of 2 on a 7 x 6 rectangle
// leaves 3 x 2 pixels for the brush; on one only 3 wide the two sides meet and no fill is left.
// Without a pen the brush fills the full bounds. Reversed corners are put in order first, and a
// rectangle of zero width draws nothing, not even an outline.
const ShapeCase kShapes[] = {
    {"rectangle_pen1", 8, 6, 1, false, [](CDC& dc) { dc.Rectangle(1, 1, 6, 5); },
     Rows({"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"})},
    {"rectangle_pen2", 8, 6, 2, false, [](CDC& dc) { dc.Rectangle(0, 0, 7, 6); },
     Rows({"#######.", "#######.", "##ooo##.", "##ooo##.", "#######.", "#######."})},
    {"rectangle_narrower_than_two_pens", 6, 4, 2, false, [](CDC& dc) { dc.Rectangle(1, 0, 4, 4); },
     Rows({".###..", ".###..", ".###..", ".###.."})},
    {"rectangle_null_pen_fills_bounds", 7, 4, 0, false, [](CDC& dc) { dc.Rectangle(1, 1, 6, 3); },
     Rows({".......", ".ooooo.", ".ooooo.", "......."})},
    {"rectangle_null_brush_outline_only", 6, 5, 1, true, [](CDC& dc) { dc.Rectangle(0, 0, 5, 5); },
     Rows({"#####.", "#...#.", "#...#.", "#...#.", "#####."})},
    {"rectangle_given_reversed", 6, 4, 1, false, [](CDC& dc) { dc.Rectangle(4, 3, 1, 0); },
     Rows({".###..", ".#o#..", ".###..", "......"})},
    {"empty_rectangle_draws_nothing", 4, 3, 1, false, [](CDC& dc) { dc.Rectangle(2, 1, 2, 3); },
     Rows({"....", "....", "...."})},
    {"ellipse_circle_8", 8, 8, 1, false, [](CDC& dc) { dc.Ellipse(0, 0, 8, 8); },
     Rows({"..####..", ".#oooo#.", "#oooooo#", "#oooooo#", "#oooooo#", "#oooooo#", ".#oooo#.", "..####.."})},
    {"ellipse_null_pen", 8, 8, 0, false, [](CDC& dc) { dc.Ellipse(0, 0, 8, 8); },
     Rows({"..oooo..", ".oooooo.", "oooooooo", "oooooooo", "oooooooo", "oooooooo", ".oooooo.", "..oooo.."})},
    {"ellipse_pen2_null_brush", 8, 8, 2, true, [](CDC& dc) { dc.Ellipse(0, 0, 8, 8); },
     Rows({"..####..", ".######.", "###..###", "##....##", "##....##", "###..###", ".######.", "..####.."})},
    {"round_rect_4x4_corners", 10, 8, 1, false, [](CDC& dc) { dc.RoundRect(0, 0, 10, 8, 4, 4); },
     Rows({".########.", "#oooooooo#", "#oooooooo#", "#oooooooo#", "#oooooooo#", "#oooooooo#", "#oooooooo#",
           ".########."})},
    {"round_rect_zero_corners_is_rectangle", 5, 4, 1, false, [](CDC& dc) { dc.RoundRect(0, 0, 5, 4, 0, 0); },
     Rows({"#####", "#ooo#", "#ooo#", "#####"})},
    {"line_horizontal_excludes_end", 7, 3, 1, false,
     [](CDC& dc) {
         // Columns 1 to 4 are painted; the end point (5, 1) is not.
         dc.MoveTo(1, 1);
         dc.LineTo(5, 1);
     },
     Rows({".......", ".####..", "......."})},
    {"line_vertical_and_diagonal", 5, 5, 1, false,
     [](CDC& dc) {
         // The diagonal stops at (2, 2). The second line runs upwards, so row 4 is painted and row
         // 0 is not: the pixel left out is the LineTo point, not the right or lower one.
         dc.MoveTo(0, 0);
         dc.LineTo(3, 3);
         dc.MoveTo(4, 4);
         dc.LineTo(4, 0);
     },
     Rows({"#....", ".#..#", "..#.#", "....#", "....#"})},
    {"line_width3_round_ends", 9, 5, 3, false,
     [](CDC& dc) {
         // The pen reaches one pixel around the line: rows 1 to 3, and columns 0 to 7 for ends at
         // 1 and 6. Unlike with a pen of 1, the end point is covered.
         dc.MoveTo(1, 2);
         dc.LineTo(6, 2);
     },
     Rows({".........", "########.", "########.", "########.", "........."})},
    {"line_null_pen_draws_nothing", 4, 2, 0, false,
     [](CDC& dc) {
         dc.MoveTo(0, 0);
         dc.LineTo(3, 0);
     },
     Rows({"....", "...."})},
    {"polygon_triangle_fill_null_pen", 6, 6, 0, false,
     [](CDC& dc) {
         // A pixel is filled when its centre lies inside. In row 0 the slanted edge is at 5.5, so
         // column 5, whose centre is exactly on it, stays empty; in row 5 the edge is at 0.5 and
         // nothing is filled.
         POINT p[] = {{0, 0}, {6, 0}, {0, 6}};
         dc.Polygon(p, 3);
     },
     Rows({"ooooo.", "oooo..", "ooo...", "oo....", "o.....", "......"})},
    {"polygon_square_with_outline", 6, 6, 1, false,
     [](CDC& dc) {
         // The outline runs through the corner points themselves, so column 4 and row 4 are
         // painted: 4 x 4 pixels, where Rectangle(1, 1, 4, 4) would cover 3 x 3.
         POINT p[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
         dc.Polygon(p, 4);
     },
     Rows({"......", ".####.", ".#oo#.", ".#oo#.", ".####.", "......"})},
};

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(Fill, FillRectAndFillSolidRectExcludeRightAndBottom)
{
    Canvas canvas(5, 4);
    CBrush brush(kBrush);
    // Columns 1 to 3 and rows 1 to 2.
    RECT r{1, 1, 4, 3};
    canvas.dc.FillRect(&r, &brush);
    EXPECT_EQ(canvas.Art(kLegend), Rows({".....", ".ooo.", ".ooo.", "....."}));
    canvas.dc.FillSolidRect(0, 0, 2, 1, kPen);
    EXPECT_EQ(canvas.Art(kLegend), Rows({"##...", ".ooo.", ".ooo.", "....."}));
    // FillSolidRect leaves its colour as the background colour.
    EXPECT_EQ(canvas.dc.GetBkColor(), kPen);
}

TEST(Fill, NullBrushFillsNothingAndPenDoesNotTouchFillRect)
{
    Canvas canvas(4, 3);
    CPen pen(PS_SOLID, 1, kPen);
    // A red pen is selected on purpose: if FillRect drew an outline, the last picture would show
    // '#' at its edge.
    canvas.dc.SelectObject(&pen);
    RECT r{0, 0, 4, 3};
    canvas.dc.FillRect(&r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(canvas.CountNot(kBack), 0);
    CBrush brush(kBrush);
    canvas.dc.FillRect(&r, &brush);
    EXPECT_EQ(canvas.Art(kLegend), Rows({"oooo", "oooo", "oooo"}));
}

TEST(Clip, OnlyTheClipListIsPainted)
{
    std::vector<uint32_t> pixels(8 * 4, 0);
    CDC dc;
    // Two separate clip rectangles: columns 0 and 1 in all rows, and columns 5 to 7 in rows 1 and
    // 2.
    DrawTarget target{pixels.data(), 8, 4, 8, {0, 0}, {RECT{0, 0, 2, 4}, RECT{5, 1, 8, 3}}, nullptr};
    dc.SetTarget(target);
    dc.FillSolidRect(0, 0, 8, 4, kBrush);
    CPen pen(PS_SOLID, 1, kPen);
    dc.SelectObject(&pen);
    dc.MoveTo(0, 2);
    // One line across both rectangles: it is painted in columns 0, 1 and 5 to 7 of row 2 and skips
    // the gap between them.
    dc.LineTo(8, 2);
    std::string art;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            COLORREF c = PixelToColor(pixels[y * 8 + x]);
            art += c == kBack ? '.' : c == kPen ? '#' : 'o';
        }
        art += '\n';
    }
    EXPECT_EQ(art, Rows({"oo......", "oo...ooo", "##...###", "oo......"}));
}

TEST(Clip, EmptyClipListDrawsNothing)
{
    std::vector<uint32_t> pixels(4 * 4, 0);
    CDC dc;
    // An empty list means that nothing may be painted, not that there is no clipping.
    dc.SetTarget(DrawTarget{pixels.data(), 4, 4, 4, {0, 0}, {}, nullptr});
    dc.FillSolidRect(0, 0, 4, 4, kBrush);
    dc.Rectangle(0, 0, 4, 4);
    dc.Ellipse(0, 0, 4, 4);
    // (1, 1) lies inside the 4 x 4 target, so the refusal comes from the clip list alone.
    EXPECT_EQ(dc.SetPixel(1, 1, kPen), CLR_INVALID);
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0u);
}

TEST(Clip, ClipRectanglesBeyondTheTargetAreCut)
{
    std::vector<uint32_t> pixels(4 * 3 + 4, 0x123456);  // four guard pixels after the target
    CDC dc;
    // The clip reaches beyond the buffer on all sides, so it has to be cut to 4 x 3 before pixels
    // are written.
    dc.SetTarget(DrawTarget{pixels.data(), 4, 3, 4, {0, 0}, {RECT{-10, -10, 100, 100}}, nullptr});
    dc.FillSolidRect(-5, -5, 50, 50, kBrush);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pixels[i], ColorToPixel(kBrush));
    // Pixels 12 to 15 follow the last row directly; a fill running one row too far would change
    // them.
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(pixels[i], 0x123456u) << "guard pixel " << i;
}

TEST(Origin, LogicalOriginLandsAtTheTargetOrigin)
{
    // A window whose client area starts at (3, 2) on a 6 x 4 screen, with a stride wider than it.
    std::vector<uint32_t> pixels(8 * 4, 0);
    CDC dc;
    // Origin and clip are both in target coordinates: the clip starts at the origin (3, 2) and
    // ends at the screen's edge.
    dc.SetTarget(DrawTarget{pixels.data(), 6, 4, 8, {3, 2}, {RECT{3, 2, 6, 4}}, nullptr});
    CBrush brush(kBrush);
    dc.SelectObject(&brush);
    dc.SelectStockObject(NULL_PEN);
    // With the null pen the brush fills logical (0, 0) to (1, 1), which lands on target (3, 2) to
    // (4, 3).
    dc.Rectangle(0, 0, 2, 2);
    EXPECT_EQ(dc.GetPixel(0, 0), kBrush);
    // Rows are 8 apart, not 6: row 2, column 3 is index 19.
    EXPECT_EQ(PixelToColor(pixels[2 * 8 + 3]), kBrush);
    EXPECT_EQ(PixelToColor(pixels[3 * 8 + 4]), kBrush);
    // Column 5 is inside the clip but right of the rectangle, so it stays black.
    EXPECT_EQ(PixelToColor(pixels[2 * 8 + 5]), kBack);
    // Outside the window's clip: not painted, and GetPixel says so.
    EXPECT_EQ(dc.GetPixel(-1, 0), CLR_INVALID);
    // The window origin moves logical coordinates the other way.
    dc.SetWindowOrg(1, 1);
    // Logical (1, 1) less the window origin (1, 1) plus the target origin (3, 2) is (3, 2), the
    // pixel that was blue before.
    dc.SetPixel(1, 1, kPen);
    EXPECT_EQ(PixelToColor(pixels[2 * 8 + 3]), kPen);
}

TEST(Selection, SelectObjectReturnsThePreviousObject)
{
    Canvas canvas(2, 2);
    CPen a(PS_SOLID, 1, kPen), b(PS_SOLID, 3, kBrush);
    CPen* original = canvas.dc.SelectObject(&a);
    ASSERT_NE(original, nullptr);
    // The very object passed in comes back, so callers can compare pointers and restore in reverse
    // order.
    EXPECT_EQ(canvas.dc.SelectObject(&b), &a);
    EXPECT_EQ(canvas.dc.SelectObject(original), &b);
    CFont font;
    font.CreateFont(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, L"宋体");
    CFont* oldFont = canvas.dc.SelectObject(&font);
    // A context has a font before one is selected, so there is something to restore.
    ASSERT_NE(oldFont, nullptr);
    EXPECT_EQ(canvas.dc.GetCurrentFont(), &font);
    EXPECT_EQ(canvas.dc.SelectObject(oldFont), &font);
    // A bitmap goes only into a memory context.
    CBitmap bitmap;
    // The bitmap itself is valid, so the null below is the context's refusal.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&canvas.dc, 2, 2));
    EXPECT_EQ(canvas.dc.SelectObject(&bitmap), nullptr);
}

TEST(Selection, StockObjectsCannotBeDeletedAndDeletedHandlesAreRefused)
{
    EXPECT_FALSE(DeleteObject(GetStockObject(NULL_BRUSH)));
    HBRUSH brush = CreateSolidBrush(kBrush);
    EXPECT_TRUE(DeleteObject(brush));
    // The handle is already gone: a second delete reports failure instead of freeing it again, and
    // so does a null handle.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(Selection, ObjectDeletedWhileSelectedStaysUsableByTheContext)
{
    Canvas canvas(3, 1);
    // On the heap, so that it can be destroyed before the context that has it selected.
    auto* brush = new CBrush(kBrush);
    CBrush* old = canvas.dc.SelectObject(brush);
    delete brush;  // freed while selected: the context keeps drawing with it
    // The rectangle is one pixel high, so an outline would cover the fill being tested.
    canvas.dc.SelectStockObject(NULL_PEN);
    canvas.dc.Rectangle(0, 0, 3, 1);
    EXPECT_EQ(canvas.Art(kLegend), "ooo\n");
    // The result is not used, as the brush being replaced has been deleted.
    canvas.dc.SelectObject(old);
}

}  // namespace
