// The dial: needle angle from the value, radius and centre from the control's size, the face
// picture cached on the first paint, and the needle on the screen.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "tests/ui/UiTestSupport.h"
#include "ui/GaugeCtrl.h"

namespace {
// Face, needle and empty background each have their own colour, so one pixel read from the screen
// tells which of them was painted there.
constexpr UINT kGreenFace = 9801;
constexpr UINT kBlueFace = 9802;
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kNeedle = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Makes a solid picture of w by h pixels and registers it under the id. Calling it again with a
// known id is how a test changes the picture behind that id.
void RegisterFace(UINT id, int w, int h, COLORREF color)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, ColorToPixel(color));
    RegisterBitmapResource(id, w, h, pixels.data());
}

TEST(GaugeAngle, FollowsTheValueAndStaysBetweenTheAngles)
{
    // The expected angle is start + (value - minimum) / (maximum - minimum) * (end - start), with
    // the value held inside the range. For 150 to 30 over 0..100, the value 25 gives 150 - 0.25 *
    // 120 = 120. A range of no width and a NaN have no usable quotient, so their rows fix the
    // result by hand.
    struct Case {
        int start, end;
        double minimum, maximum, value;
        double angle;
    } cases[] = {
        {180, 0, 0, 3000, 1500, 90},      // engine speed at half: straight up
        {180, 0, 0, 3000, 0, 180},
        {180, 0, 0, 3000, 3000, 0},
        {150, 30, 0, 100, 25, 120},
        {150, 30, 0, 100, -5, 150},       // below the minimum: the start
        {150, 30, 0, 100, 250, 30},       // above the maximum: the end
        {150, 30, -360, 360, 0, 90},      // turret angle
        {150, 30, -360, 360, -360, 150},
        {150, 30, 0, 30, 10, 110},
        {150, 30, 5, 5, 5, 150},          // a range of no width rests at the start
        {150, 30, 5, 5, 9, 30},
        {150, 30, 0, 100, std::nan(""), 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " " << c.minimum << ".." << c.maximum << " value "
                                        << c.value);
        // A fresh gauge for each row, so no angle, range or value carries over from the row
        // before.
        CGaugeCtrl gauge;
        gauge.SetAngles(c.start, c.end);
        gauge.SetRange(c.minimum, c.maximum);
        gauge.SetValue(c.value);
        EXPECT_NEAR(gauge.GetNeedleAngle(), c.angle, 1e-9);
    }
}

TEST(GaugeGeometry, RadiusAndCentreFollowTheLongerSide)
{
    // The rows fit a radius of 10/21 of the longer side and a centre at (w / 2, h / 2 + radius /
    // 2), each half rounded down by itself. For 150 x 97: 1500 / 21 gives 71, and the centre is
    // (75, 48 + 35) = (75, 83). Halving the sum 97 + 71 in one step would give 84 instead.
    struct Case {
        int w, h;
        int radius, cx, cy;
    } cases[] = {
        {150, 97, 71, 75, 83},
        {250, 137, 119, 125, 127},
        {150, 98, 71, 75, 84},
        {97, 150, 71, 48, 110},  // the longer side may be the height
        {21, 21, 10, 10, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const RECT client{0, 0, c.w, c.h};
        EXPECT_EQ(CGaugeCtrl::RadiusFor(client), c.radius);
        EXPECT_EQ(CGaugeCtrl::CentreFor(client), CPoint(c.cx, c.cy));
    }
}

TEST(GaugeDefaults, AreThoseOfAnUnconfiguredDial)
{
    CGaugeCtrl gauge;
    EXPECT_EQ(gauge.m_bFaceBuilt, 0);
    EXPECT_EQ(gauge.m_strUnits, L"0");
    // As a COLORREF, 255 is pure red, because red is the lowest byte.
    EXPECT_EQ(gauge.m_crNeedle, 255u);
    EXPECT_EQ(gauge.m_dValue, 50.0);
    EXPECT_EQ(gauge.m_dMinimum, 0.0);
    EXPECT_EQ(gauge.m_dMaximum, 100.0);
    EXPECT_EQ(gauge.m_nStartAngle, 225);
    EXPECT_EQ(gauge.m_nEndAngle, 315);
    EXPECT_EQ(gauge.m_bPictureFace, 0);
}

// The engine-speed dial: 250 x 138 at (100, 100), centre (125, 128) in the control.
class GaugeOnScreen : public ::testing::Test {
protected:
    // The control sits away from the screen's origin, so its coordinates and the screen's differ:
    // At adds this offset and Needle takes it off again.
    static constexpr int kX = 100;
    static constexpr int kY = 100;
    // Sets up the gauge but does not create its window, so a test can still choose another face
    // before the first paint fixes it.
    void SetUp() override
    {
        RegisterFace(kGreenFace, 250, 138, kGreen);
        RegisterFace(kBlueFace, 250, 138, kBlue);
        ASSERT_TRUE(host.CreateAt(0, 0, 640, 480));
        // With these angles and this range 0 points left, 1500 straight up and 3000 right.
        gauge.SetAngles(180, 0);
        gauge.SetRange(0, 3000);
        gauge.SetNeedleColor(kNeedle);
        gauge.SetNeedleLength(80);
        gauge.SetFaceBitmap(kGreenFace);
        gauge.m_bPictureFace = 1;
    }
    // Creates the child window and runs its first paint, so the face is already cached on return.
    // A failed assertion here leaves only Show, not the calling test.
    void Show(int w = 250, int h = 138)
    {
        ASSERT_TRUE(gauge.Create(L"", WS_CHILD | WS_VISIBLE, CRect(kX, kY, kX + w, kY + h), &host, 2732));
        PumpPaints();
    }
    COLORREF At(int x, int y) const { return ScreenColor(kX + x, kY + y); }
    // The needle's pixels in the control.
    RECT Needle() const
    {
        RECT box = ScreenBoxOf(RECT{kX, kY, kX + 250, kY + 138}, kNeedle);
        // An empty box is handed on unmoved. Shifting a right edge of 0 would make it -100, and a
        // test for "right is not 0" would then pass with no needle on the screen.
        if (box.right > box.left)
            OffsetRect(&box, -kX, -kY);
        return box;
    }
    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> p;
        for (int y = 0; y < 138; ++y)
            for (int x = 0; x < 250; ++x)
                p.push_back(At(x, y));
        return p;
    }

    // The host is declared first and so destroyed last, after the child gauge that was created in
    // it.
    CHostWnd host;
    CGaugeCtrl gauge;
};

TEST_F(GaugeOnScreen, TheNeedleRunsFromTenPixelsOutToItsLength)
{
    struct Case {
        double value;
        RECT around;  // where the needle lies, with room for the pen's round ends
    } cases[] = {
        {1500, {123, 48 - 3, 128, 118 + 3}},   // up: (125, 118) to (125, 48)
        {0, {45 - 3, 126, 115 + 3, 131}},      // left: (115, 128) to (45, 128)
        {3000, {135 - 3, 126, 205 + 3, 131}},  // right
        {-400, {45 - 3, 126, 115 + 3, 131}},   // below the minimum: left
    };
    gauge.SetValue(1500);
    Show();
    // One control goes through all rows, so remains of the previous needle would widen the box and
    // break the limits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        gauge.SetValue(c.value);
        PumpPaints();
        const RECT needle = Needle();
        EXPECT_GE(needle.left, c.around.left);
        EXPECT_LE(needle.right, c.around.right);
        EXPECT_GE(needle.top, c.around.top);
        EXPECT_LE(needle.bottom, c.around.bottom);
        // The needle lies along an axis here, so one side of the box holds its length, 80 - 10 =
        // 70, and the other its thickness. A missing needle gives an empty box and fails.
        EXPECT_GE((needle.right - needle.left) + (needle.bottom - needle.top), 70 + 3) << "a needle of length 70";
    }
    EXPECT_EQ(At(125, 128), kGreen) << "the hub is left free";
    EXPECT_EQ(At(20, 20), kGreen);
}

TEST_F(GaugeOnScreen, TheNeedlePointsIntoTheUpperHalfOnly)
{
    gauge.SetAngles(150, 30);
    gauge.SetRange(0, 100);
    gauge.SetValue(50);
    Show();
    // a start angle below the horizontal still draws upwards: |sin| is used
    gauge.SetAngles(200, -20);
    gauge.SetRange(0, 100);
    gauge.SetValue(0);  // 200 degrees: left and a little down, drawn left and a little up
    PumpPaints();
    gauge.Invalidate();
    PumpPaints();
    // At 200 degrees and length 80 the tip is about 75 left of the centre and 27 off its height.
    // Drawn upwards it lands near (50, 101); with the sign of the sine kept it would be near y =
    // 155 and break the limit on the bottom.
    const RECT needle = Needle();
    EXPECT_LE(needle.bottom, 128 + 3);
    EXPECT_LT(needle.top, 128 - 20);
    EXPECT_LT(needle.left, 60);
}

TEST_F(GaugeOnScreen, TheFaceIsCachedOnTheFirstPaint)
{
    Show();
    EXPECT_EQ(gauge.m_bFaceBuilt, 1);
    EXPECT_EQ(At(20, 20), kGreen);
    gauge.SetFaceBitmap(kBlueFace);
    RegisterFace(kGreenFace, 250, 138, RGB(200, 200, 0));  // the resource changes too
    // The new value causes a repaint, so green afterwards comes from the cached face and not from
    // a screen left alone.
    gauge.SetValue(200);
    PumpPaints();
    EXPECT_EQ(At(20, 20), kGreen);
}

TEST_F(GaugeOnScreen, AFaceSmallerThanTheControlLeavesBlack)
{
    RegisterFace(kBlueFace, 100, 50, kBlue);
    // The face has to be set before Show, since a later change would not get past the cache.
    gauge.SetFaceBitmap(kBlueFace);
    Show();
    // The face is drawn unscaled from the top left corner: (99, 49) is its last pixel, and the two
    // black points lie to its right and below it.
    EXPECT_EQ(At(10, 10), kBlue);
    EXPECT_EQ(At(99, 49), kBlue);
    EXPECT_EQ(At(150, 20), kBlack);
    EXPECT_EQ(At(20, 100), kBlack);
}

TEST_F(GaugeOnScreen, AnUnknownFaceShowsABlackDialWithItsNeedle)
{
    gauge.SetFaceBitmap(9899);
    Show();
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_NE(Needle().right, 0);
}

TEST_F(GaugeOnScreen, SetCentreChangesNothingOnScreen)
{
    Show();
    const auto before = Pixels();
    gauge.SetCentre(10, 10);
    // Forces a real repaint, so equal pixels do not merely mean that nothing was drawn.
    gauge.Invalidate();
    PumpPaints();
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(gauge.m_ptCentre, CPoint(125, 128));
}

TEST_F(GaugeOnScreen, SetValueRepaintsAndSetUnitsOnlyStores)
{
    Show();
    gauge.SetUnits(L"1500rpm");
    EXPECT_EQ(gauge.m_strUnits, L"1500rpm");
    // Puts a foreign pixel on the screen over the control. It lasts until that spot is painted
    // again, which makes it a detector for repaints.
    MarkScreen(kX + 20, kY + 20, RGB(255, 0, 255));
    PumpPaints();
    EXPECT_EQ(At(20, 20), RGB(255, 0, 255)) << "no repaint for the units";
    gauge.SetValue(700);
    PumpPaints();
    EXPECT_EQ(At(20, 20), kGreen);
}
}  // namespace
