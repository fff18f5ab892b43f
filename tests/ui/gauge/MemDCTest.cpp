// The double-buffer context: nothing reaches the target before the end, then the rectangle in
// one copy, at the same place.
#include <gtest/gtest.h>
#include "tests/platform/gdi/Canvas.h"
#include "ui/MemDC.h"

namespace {
constexpr COLORREF kGrey = RGB(50, 50, 50);
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(MemDC, DrawsOffScreenAndCopiesTheRectangleBackWhereItWas)
{
    Canvas canvas(40, 30, kGrey);
    canvas.dc.SetBkColor(RGB(0, 0, 90));
    {
        // The inner block matters: the copy to the target happens when the object is destroyed at
        // its closing brace.
        CMemDC memory(&canvas.dc, CRect(10, 5, 30, 20));
        memory.SetPixel(12, 7, kRed);
        // Of this fill only x 25..29 and y 15..19 lie inside the rectangle, so (29, 19) turns red
        // and (30, 19) stays grey. Drawing uses the target's coordinates, not ones counted from
        // the rectangle's corner.
        memory.FillSolidRect(CRect(25, 15, 40, 30), kRed);  // partly outside: clipped
        EXPECT_EQ(canvas.At(12, 7), kGrey) << "not before the end";
    }
    EXPECT_EQ(canvas.At(12, 7), kRed);
    EXPECT_EQ(canvas.At(11, 7), RGB(0, 0, 90)) << "the rest of the rectangle: the target's background colour";
    EXPECT_EQ(canvas.At(29, 19), kRed);
    EXPECT_EQ(canvas.At(30, 19), kGrey) << "outside the rectangle nothing changes";
    EXPECT_EQ(canvas.At(9, 5), kGrey);
    EXPECT_EQ(canvas.At(12, 4), kGrey);
}

TEST(MemDC, StraightIntoTheTargetWhenNotOffScreen)
{
    Canvas canvas(40, 30, kGrey);
    canvas.dc.SetBkColor(RGB(0, 0, 90));
    {
        // With FALSE there is no buffer, so both the background fill and later drawing show on the
        // target while the object still lives.
        CMemDC memory(&canvas.dc, CRect(10, 5, 30, 20), FALSE);
        EXPECT_EQ(canvas.At(11, 7), RGB(0, 0, 90)) << "filled at once";
        memory.SetPixel(12, 7, kRed);
        EXPECT_EQ(canvas.At(12, 7), kRed);
    }
    EXPECT_EQ(canvas.At(12, 7), kRed);
    EXPECT_EQ(canvas.At(31, 7), kGrey);
}
}  // namespace
