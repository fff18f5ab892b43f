// Drawing a text or a padded number straight into a dialog control.
#include <gtest/gtest.h>
#include <vector>
#include "machine/MachineState.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ColorLabel.h"

namespace {
constexpr int kHostX = 300;
constexpr int kHostY = 200;
// The drawing calls find the control through the dialog and this id, not through the label object.
constexpr int kFieldId = 9510;
// The field's background as long as a test sets no other; the fixture leaves it at the label's
// default.
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class DrawFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateAt(kHostX, kHostY, 200, 100));
        ASSERT_TRUE(field.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 130, 50), &host, kFieldId));
        // Set before the first paint is pumped. Without a border, the corner pixel (0, 0) shows
        // the background, which the tests rely on.
        field.m_bBorder = 0;
        ASSERT_TRUE(font.CreateFont(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
        PumpPaints();
    }
    // The field's pixels as they are on the screen.
    std::vector<COLORREF> Pixels() const
    {
        // Row by row, 120 * 40 = 4800 colours. Comparing two such lists compares the whole field,
        // background included.
        std::vector<COLORREF> p;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                p.push_back(At(x, y));
        return p;
    }
    // Takes field coordinates and adds the field's offset in the host and the host's place on the
    // screen.
    COLORREF At(int x, int y) const { return ScreenColor(kHostX + 10 + x, kHostY + 10 + y); }
    // Paints the field afresh (navy, empty) and returns its pixels after fn drew into it.
    std::vector<COLORREF> After(const std::function<void()>& fn)
    {
        // The fresh paint removes what an earlier case drew, since such drawing leaves no trace in
        // the label itself. Without it the cases would mix.
        field.Invalidate();
        PumpPaints();
        fn();
        // Pumped again after the drawing, so that the result has to survive paints that are still
        // queued.
        PumpPaints();
        return Pixels();
    }
    std::vector<COLORREF> Text(const wchar_t* text)
    {
        // The reference drawing: text from (4, 6) in the field, white on red, with the last
        // argument 1 for an opaque fill of the whole field.
        return After([&] { theMachineState.DrawTextField(&host, kFieldId, text, &font, 4, 6, kWhite, kRed, 1); });
    }

    CHostWnd host;
    CColorLabel field;
    CFont font;
};

TEST_F(DrawFields, NumbersArePaddedToTheDigitCountKeepingTheSign)
{
    // The sign uses one of the positions, so -7 in three becomes "-07". A number wider than the
    // count is kept whole, and a count of zero or less pads nothing.
    struct Case {
        int digits;
        int value;
        const wchar_t* shown;
    } cases[] = {
        {3, 7, L"007"}, {0, 7, L"7"}, {2, 123, L"123"}, {3, -7, L"-07"}, {-2, 42, L"42"}, {5, 0, L"00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " digits of " << c.value);
        const auto drawn = After([&] {
            theMachineState.DrawNumberField(&host, kFieldId, c.value, &font, 4, 6, kWhite, kRed, 1, c.digits);
        });
        // The number is compared as pixels with the expected text drawn by DrawTextField at the
        // same place and in the same colours, so nothing has to be read back from the screen.
        EXPECT_EQ(drawn, Text(c.shown));
    }
    EXPECT_NE(Text(L"007"), Text(L"7")) << "the texts must look different for the cases to mean anything";
}

TEST_F(DrawFields, OpaqueFillsTheWholeClientAreaElseOnlyTheCharacterCells)
{
    Text(L"5");
    // The digit is 12 wide and starts at 4, so its cell ends at 16. This point and the corner
    // below are well outside it and are red only through the full fill.
    EXPECT_EQ(At(110, 35), kRed);
    EXPECT_EQ(At(0, 0), kRed);

    // The last argument is now 0 and the rest is unchanged, so the two drawings differ only in how
    // far the background reaches.
    After([&] { theMachineState.DrawTextField(&host, kFieldId, L"5", &font, 4, 6, kWhite, kRed, 0); });
    EXPECT_EQ(At(110, 35), kNavy) << "outside the cell the label stays";
    EXPECT_EQ(At(0, 0), kNavy);
    EXPECT_EQ(At(5, 7), kRed) << "the cell's background";
}

TEST_F(DrawFields, ThePendingPaintOfTheControlHappensFirst)
{
    field.SetText(L"");  // nothing changes
    field.m_crBack = RGB(0, 128, 0);
    field.Invalidate();  // a paint is pending when the text is drawn
    // No pumping comes before this call, so it has to let the control paint first. Otherwise the
    // green paint would run in the pump below and cover the red.
    theMachineState.DrawTextField(&host, kFieldId, L"5", &font, 4, 6, kWhite, kRed, 1);
    PumpPaints();
    EXPECT_EQ(At(110, 35), kRed) << "the field's own paint must not cover the text";
}

TEST_F(DrawFields, NoFontNoControlOrNoDialogDrawNothing)
{
    // The empty navy field. Since the text would be drawn with a red fill, the slightest drawing
    // makes the pictures differ.
    const auto before = After([] {});
    EXPECT_EQ(After([&] { theMachineState.DrawTextField(&host, kFieldId, L"8", nullptr, 4, 6, kWhite, kRed, 1); }),
              before);
    // No control of the host has this id.
    EXPECT_EQ(After([&] { theMachineState.DrawTextField(&host, 4711, L"8", &font, 4, 6, kWhite, kRed, 1); }), before);
    EXPECT_EQ(After([&] { theMachineState.DrawTextField(nullptr, kFieldId, L"8", &font, 4, 6, kWhite, kRed, 1); }),
              before);
    EXPECT_EQ(After([&] { theMachineState.DrawNumberField(&host, 4711, 8, &font, 4, 6, kWhite, kRed, 1, 3); }), before);
    // An object without a window behind it, which must be treated like a missing dialog.
    CWnd noWindow;
    EXPECT_EQ(After([&] { theMachineState.DrawTextField(&noWindow, kFieldId, L"8", &font, 4, 6, kWhite, kRed, 1); }),
              before);
    EXPECT_EQ(At(60, 20), kNavy);
}

TEST_F(DrawFields, TheControlsNextPaintDrawsOverTheText)
{
    Text(L"5");
    ASSERT_EQ(At(110, 35), kRed);
    // The text was drawn over the control and not stored in it, so a repaint brings back the plain
    // field. A page has to draw its text again after each paint of the control.
    field.Invalidate();
    PumpPaints();
    EXPECT_EQ(At(110, 35), kNavy);
}
}  // namespace

namespace {

TEST_F(DrawFields, ATextThatWouldPassTheRightEdgeIsDrawnSmallerAndWhole)
{
    // The field is 120 wide: "1000" at 12 pixels a digit from x 80 needs 48 of the 40 left.
    // Ink: what is not the red background, in field coordinates.
    auto inkBox = [&] {
        // The box starts inside out, so the first pixel found sets both edges. If nothing is found
        // the width is negative and the checks below fail.
        RECT box{120, 40, 0, 0};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                if (At(x, y) != kRed) {
                    box.left = std::min<LONG>(box.left, x);
                    box.right = std::max<LONG>(box.right, x + 1);
                }
        return box;
    };
    // The text starts at x 80 of 120, so only a reduced size can keep all of it inside the field.
    After([&] { theMachineState.DrawTextField(&host, kFieldId, L"1000", &font, 80, 6, kWhite, kRed, 1); });
    const RECT ink = inkBox();
    EXPECT_GE(ink.left, 80);
    EXPECT_LE(ink.right, 120);
    EXPECT_GT(ink.right - ink.left, 30) << "all four digits";
    // One that fits is drawn at the font's size.
    After([&] { theMachineState.DrawTextField(&host, kFieldId, L"1000", &font, 4, 6, kWhite, kRed, 1); });
    const RECT wide = inkBox();
    // At full size the digits take 4 * 12 = 48 pixels, more than the 40 the first text had, so the
    // smaller size shows in the width.
    EXPECT_GT(wide.right - wide.left, ink.right - ink.left);
}

}  // namespace
