// The label's drawing: shapes 0 to 12 at their vertices, the fill, border and erase flags,
// rounded corners and the lamp.
#include <gtest/gtest.h>
#include "tests/ui/UiTestSupport.h"
#include "ui/ColorLabel.h"

namespace {
constexpr int kHostX = 100;
constexpr int kHostY = 100;
constexpr COLORREF kBack = RGB(0, 0, 128);    // the label's navy default
constexpr COLORREF kArrow = RGB(255, 255, 255);
constexpr COLORREF kBorder = RGB(128, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A 40 x 24 label at (10, 10) of a host window; w/4 = 10 and h/4 = 6 tell the axes apart.
class LabelShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateAt(kHostX, kHostY, 120, 80));
        PumpPaints();
        hostColor = ScreenColor(kHostX + 100, kHostY + 70);
    }
    void Show(CColorLabel& label, int w = 40, int h = 24)
    {
        ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + w, 10 + h), &host, 501));
        PumpPaints();
    }
    // A pixel of the label, in its client coordinates.
    COLORREF At(int x, int y) const { return ScreenColor(kHostX + 10 + x, kHostY + 10 + y); }

    CHostWnd host;
    COLORREF hostColor = 0;
};

struct Sample {
    int x, y;
    COLORREF color;
};
struct ShapeCase {
    int shape;
    std::vector<Sample> samples;
};

TEST_F(LabelShapes, ArrowsSitWhereTheirVerticesSay)
{
    const ShapeCase cases[] = {
        // box only: navy inside, grey outline
        {0, {{20, 12, kBack}, {0, 0, kBorder}, {39, 23, kBorder}, {0, 12, kBorder}, {20, 23, kBorder}}},
        // small up: (20, 6), (30, 18), (10, 18)
        {1, {{20, 15, kArrow}, {12, 8, kBack}, {28, 8, kBack}, {20, 4, kBack}, {20, 20, kBack}, {20, 6, kBorder}}},
        // small down: (20, 18), (30, 6), (10, 6)
        {2, {{20, 9, kArrow}, {12, 16, kBack}, {28, 16, kBack}, {20, 20, kBack}, {20, 4, kBack}, {20, 18, kBorder}}},
        // full up: (0, 24), (40, 24), (20, 0)
        {3, {{20, 6, kArrow}, {4, 20, kArrow}, {8, 6, kBack}, {32, 6, kBack}}},
        // full down: (0, 0), (40, 0), (20, 24)
        {4, {{20, 18, kArrow}, {4, 3, kArrow}, {8, 18, kBack}, {32, 18, kBack}}},
        // full left: (40, 0), (40, 24), (0, 12)
        {5, {{30, 12, kArrow}, {8, 3, kBack}, {8, 20, kBack}}},
        // small right: (30, 12), (10, 6), (10, 18)
        {6, {{15, 12, kArrow}, {28, 7, kBack}, {28, 17, kBack}, {6, 12, kBack}, {34, 12, kBack}, {30, 12, kBorder}}},
        // two heads left and right, d = 16: (1, 12), (17, 6), (17, 18) and (39, 12), (23, 6), (23, 18)
        {7, {{12, 12, kArrow}, {28, 12, kArrow}, {20, 12, kBack}, {4, 4, kBack}, {36, 20, kBack}}},
        // two heads up and down, d = 8: (20, 1), (10, 9), (30, 9) and (20, 23), (10, 15), (30, 15)
        {8, {{20, 6, kArrow}, {20, 18, kArrow}, {20, 12, kBack}, {6, 12, kBack}, {34, 4, kBack}}},
        // full right: (0, 0), (0, 24), (40, 12)
        {11, {{6, 12, kArrow}, {32, 3, kBack}, {32, 20, kBack}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape);
        CColorLabel label;
        label.m_nShape = c.shape;
        Show(label);
        for (const Sample& s : c.samples)
            EXPECT_EQ(At(s.x, s.y), s.color) << "at " << s.x << "," << s.y;
    }
}

TEST_F(LabelShapes, ArrowTrianglesAreOutlinedByTheBorderPen)
{
    CColorLabel label;
    label.m_nShape = LABEL_SHAPE_ARROW_UP;
    label.m_crBorder = RGB(0, 255, 0);
    label.m_nBorderWidth = 1;
    Show(label);
    // the triangle's base row (y 18) from x 10 to 30 is the pen's colour
    for (int x = 11; x < 30; ++x)
        EXPECT_EQ(At(x, 18), RGB(0, 255, 0)) << x;
    EXPECT_EQ(At(20, 17), kArrow);
    EXPECT_EQ(At(20, 19), kBack);
}

TEST_F(LabelShapes, RoundedCornersLeaveTheCornerToTheBlackErase)
{
    CColorLabel label;
    label.m_nCornerWidth = 16;
    label.m_nCornerHeight = 16;
    Show(label);
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(1, 1), kBlack);
    EXPECT_EQ(At(39, 23), kBlack);
    EXPECT_EQ(At(20, 0), kBorder);
    EXPECT_EQ(At(0, 12), kBorder);
    EXPECT_EQ(At(20, 12), kBack);
}

TEST_F(LabelShapes, WithoutEraseTheCornerKeepsWhatLayBeneath)
{
    CColorLabel label;
    label.m_nCornerWidth = 16;
    label.m_nCornerHeight = 16;
    label.m_bErase = 0;
    Show(label);
    ASSERT_NE(hostColor, kBlack);
    EXPECT_EQ(At(0, 0), hostColor);
    EXPECT_EQ(At(20, 12), kBack);
}

TEST_F(LabelShapes, FillAndBorderFlags)
{
    struct Case {
        BYTE fill, border, erase;
        COLORREF inside, edge;
    } cases[] = {
        {1, 1, 1, kBack, kBorder},
        {0, 1, 1, kBlack, kBorder},   // outline only, on black
        {1, 0, 1, kBack, kBack},      // no outline: the brush fills the whole box
        {0, 0, 1, kBlack, kBlack},    // a black rectangle
        {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF},  // nothing at all: the host shows through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << int(c.fill) << " border " << int(c.border) << " erase "
                                        << int(c.erase));
        CColorLabel label;
        label.m_bFill = c.fill;
        label.m_bBorder = c.border;
        label.m_bErase = c.erase;
        Show(label);
        EXPECT_EQ(At(20, 12), c.inside == 0xFFFFFFFF ? hostColor : c.inside);
        EXPECT_EQ(At(0, 0), c.edge == 0xFFFFFFFF ? hostColor : c.edge);
        EXPECT_EQ(At(39, 12), c.edge == 0xFFFFFFFF ? hostColor : c.edge);
    }
}

TEST_F(LabelShapes, LampsAreEllipsesWithAnInnerDiscOfTheArrowColour)
{
    CColorLabel off;
    off.m_nShape = LABEL_SHAPE_LAMP_OFF;
    off.m_crArrow = RGB(0, 255, 0);
    Show(off);
    EXPECT_EQ(At(20, 12), kBack);
    EXPECT_EQ(At(1, 1), kBlack);   // no box round the ellipse
    EXPECT_EQ(At(38, 22), kBlack);
    EXPECT_EQ(At(0, 12), kBorder);
    EXPECT_EQ(At(20, 0), kBorder);
    off.DestroyWindow();

    CColorLabel on;
    on.m_nShape = LABEL_SHAPE_LAMP_ON;
    on.m_crArrow = RGB(0, 255, 0);
    on.m_nMarginX = 6;
    on.m_nMarginY = 6;
    Show(on);
    EXPECT_EQ(At(20, 12), RGB(0, 255, 0));
    EXPECT_EQ(At(12, 12), RGB(0, 255, 0));
    EXPECT_EQ(At(3, 12), kBack);    // the outer ring
    EXPECT_EQ(At(20, 3), kBack);
    EXPECT_EQ(At(20, 6), kBorder);  // the inner disc's outline at the inset box
    EXPECT_EQ(At(1, 1), kBlack);
}

TEST_F(LabelShapes, ShapesAboveElevenDrawOnlyTheTextAfterTheErase)
{
    for (int shape : {12, 40, -1}) {
        SCOPED_TRACE(shape);
        CColorLabel label;
        label.m_nShape = shape;
        Show(label);
        const RECT r{kHostX + 10, kHostY + 10, kHostX + 50, kHostY + 34};
        EXPECT_EQ(ScreenBoxOf(r, kBlack).right - ScreenBoxOf(r, kBlack).left, 40);
        EXPECT_EQ(ScreenBoxOf(r, kBorder).right, 0) << "no outline";
        EXPECT_EQ(ScreenBoxOf(r, kBack).right, 0) << "no fill";
    }
}
}  // namespace
