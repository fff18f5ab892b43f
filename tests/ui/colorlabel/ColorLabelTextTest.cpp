// The label's text: alignment, margins, one line centred or several from the top, the font,
// and when SetText repaints.
#include <gtest/gtest.h>
#include <cwchar>
#include "tests/ui/UiTestSupport.h"
#include "ui/ColorLabel.h"

namespace {
// The tests judge real screen pixels, so a label coordinate becomes a screen coordinate by adding
// this origin and the label's own offset of 10.
constexpr int kHostX = 200;
constexpr int kHostY = 120;
// Pixel checks match this exact value, so it must differ from the black fill and from colours used
// for shapes in these tests.
constexpr COLORREF kInk = RGB(255, 255, 0);

// Counts its paints.
class CCountingLabel : public CColorLabel {
public:
    // A running total that is not reset; a test takes a baseline and compares differences.
    int paints = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Counted before the base class handles the message, which is passed on in either case so
        // that the label still draws.
        if (message == WM_PAINT)
            ++paints;
        return CColorLabel::WindowProc(message, wParam, lParam);
    }
};

class LabelText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, so the tests need not
        // check the host or the font again.
        ASSERT_TRUE(host.CreateAt(kHostX, kHostY, 260, 160));
        // A positive height is the height of the character cell, so one line of text takes 20
        // pixels. The vertical limits in the tests build on that.
        ASSERT_TRUE(font.CreateFont(20, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"黑体"));
    }
    // A label of w x h at (10, 10) with black fill, no border and the test ink.
    void Show(CColorLabel& label, const wchar_t* text, int w, int h)
    {
        // Show overwrites the colours, the border and the font. A test that needs other values for
        // these sets them after Show and repaints; alignment, margins and shape are left alone and
        // can be set before.
        label.m_crBack = RGB(0, 0, 0);
        label.m_bBorder = 0;
        label.m_crText = kInk;
        label.m_pFont = &font;
        // The text goes into the member before the window exists, so the first paint already shows
        // it. The window text given to Create stays empty.
        label.m_strText = text;
        ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + w, 10 + h), &host, 600));
        // The first paint must have reached the screen before a test reads pixels.
        PumpPaints();
        // Screen coordinates with right and bottom exclusive: a width of 200 gives 210 to 410
        // across.
        area = RECT{kHostX + 10, kHostY + 10, kHostX + 10 + w, kHostY + 10 + h};
    }
    // The ink's bounding box in the label's client coordinates; anti-aliased edges are not ink.
    RECT Ink() const
    {
        // Without ink the box is empty and is returned unshifted, with right at 0. Tests use
        // Ink().right == 0 to say that no ink is visible, which a shift by the label's origin
        // would spoil.
        RECT box = ScreenBoxOf(area, kInk);
        if (box.right > box.left)
            OffsetRect(&box, -area.left, -area.top);
        return box;
    }

    // The labels are locals of the test bodies and point to this host and to the font below, so
    // the fixture's members outlive them.
    CHostWnd host;
    CFont font;
    RECT area{};
};

TEST_F(LabelText, AlignmentAndMarginsPlaceTheLine)
{
    struct Case {
        int align;
        int marginX;
        // Limits for both edges of the ink, in label coordinates. A range of 0 to 200 leaves that
        // edge open, because only the aligned side is exact. Right with a margin of 20 must end
        // between 176 and 180, since 200 - 20 = 180; the few pixels of slack cover the blank
        // beside the letter.
        int minLeft, maxLeft, minRight, maxRight;
    } cases[] = {
        {LABEL_ALIGN_LEFT, 0, 0, 4, 0, 200},
        {LABEL_ALIGN_LEFT, 20, 20, 24, 0, 200},
        {LABEL_ALIGN_RIGHT, 0, 0, 200, 196, 200},
        {LABEL_ALIGN_RIGHT, 20, 0, 200, 176, 180},
        {LABEL_ALIGN_CENTER, 0, 70, 100, 100, 130},
        {7, 0, 70, 100, 100, 130},  // any other value centres
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " margin " << c.marginX);
        CColorLabel label;
        // Alignment and margin are set before Show, so the first paint already uses them.
        label.m_nAlign = c.align;
        label.m_nMarginX = c.marginX;
        Show(label, L"HHH", 200, 40);
        const RECT ink = Ink();
        EXPECT_GE(ink.left, c.minLeft);
        EXPECT_LE(ink.left, c.maxLeft);
        EXPECT_GE(ink.right, c.minRight);
        EXPECT_LE(ink.right, c.maxRight);
    }
}

TEST_F(LabelText, OneLineIsCentredVerticallySeveralStartAtTheTop)
{
    CColorLabel single;
    Show(single, L"H", 100, 100);
    const RECT one = Ink();
    // A 20 pixel line centred in 100 fills the rows from 40 to 60. The limits of 35 and 65 leave 5
    // pixels of play on either side.
    EXPECT_GT(one.top, 35);
    EXPECT_LT(one.bottom, 65);
    // The next label takes the same place and id, so this one has to go first or both would share
    // the pixels being measured.
    single.DestroyWindow();

    CColorLabel several;
    Show(several, L"H\nH", 100, 100);
    const RECT two = Ink();
    // From the top, the first line fills rows 0 to 20 and the second 20 to 40. A bottom above 25
    // proves that the second line is there, and one below 50 that the block was not centred.
    EXPECT_LT(two.top, 8);
    EXPECT_GT(two.bottom, 25);
    EXPECT_LT(two.bottom, 50);
    several.DestroyWindow();

    CColorLabel inset;  // from the top of the inset rectangle
    // The margin moves the starting edge down, so the first ink is expected from row 30 on, not
    // from row 0.
    inset.m_nMarginY = 30;
    Show(inset, L"H\nH", 100, 100);
    EXPECT_GE(Ink().top, 30);
    EXPECT_LT(Ink().top, 38);
}

TEST_F(LabelText, TheLampsTextIsInsetTwice)
{
    CColorLabel lamp;
    lamp.m_nShape = LABEL_SHAPE_LAMP_ON;
    lamp.m_crArrow = RGB(0, 0, 0);
    lamp.m_nAlign = LABEL_ALIGN_LEFT;
    // The margin counts twice for this shape: 15 + 15 = 30 is the smallest left edge accepted
    // below. With a single inset the ink would start near 15 and fail.
    lamp.m_nMarginX = 15;
    Show(lamp, L"H", 200, 40);
    EXPECT_GE(Ink().left, 30);
    EXPECT_LE(Ink().left, 34);
}

TEST_F(LabelText, AnEmptyTextDrawsOnlyTheShape)
{
    CColorLabel label;
    label.m_crBack = RGB(0, 0, 128);
    label.m_bBorder = 1;
    Show(label, L"", 100, 40);
    // The box holds exact ink pixels only, so a right edge of 0 means that no character was drawn.
    EXPECT_EQ(Ink().right, 0);
    EXPECT_EQ(ScreenColor(area.left + 50, area.top + 20), RGB(0, 0, 0)) << "Show paints black";
}

TEST_F(LabelText, SetTextRepaintsOnlyForADifferentText)
{
    CCountingLabel label;
    Show(label, L"abc", 100, 40);
    // Creation may cause more than one paint, so later counts are measured from here instead of
    // from a fixed number.
    const int painted = label.paints;
    ASSERT_GE(painted, 1);

    // The steps run in order on one label, so each text is compared with the one the step before
    // left behind. That is why the same text can stand twice with different results.
    struct Step {
        const wchar_t* text;
        bool repaints;
    } steps[] = {
        {L"abc", false},
        {L"ABC", true},   // case counts
        {L"ABC", false},
        {L"ABC ", true},
        {L"", true},
        {L"", false},
    };
    int expected = painted;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "text '" << CString(s.text).ToUtf8() << "'");
        // The result is TRUE also when the text is unchanged and nothing is repainted, so it does
        // not tell whether there was a change.
        EXPECT_TRUE(label.SetText(s.text));
        // Any paint that SetText requested runs here, before the counter is read.
        PumpPaints();
        // The expected count adds up over the steps. An unneeded repaint in one step would
        // therefore show at that step and in those that follow.
        expected += s.repaints ? 1 : 0;
        EXPECT_EQ(label.paints, expected);
        EXPECT_EQ(label.m_strText, s.text);
    }
}

TEST_F(LabelText, SetTextColorWaitsForTheNextPaint)
{
    CColorLabel label;
    Show(label, L"HHH", 100, 40);
    // The call stores the colour without invalidating the window. A caller who wants to see it at
    // once has to invalidate the label, as is done further down.
    label.SetTextColor(RGB(0, 255, 255));
    EXPECT_EQ(label.m_crText, RGB(0, 255, 255));
    // If SetTextColor had requested a paint it would happen here and the old ink would vanish.
    PumpPaints();
    EXPECT_NE(Ink().right, 0) << "still the old ink";
    label.Invalidate();
    PumpPaints();
    // After a real paint the old colour is gone and the new one is found in the same area.
    EXPECT_EQ(Ink().right, 0);
    EXPECT_NE(ScreenBoxOf(area, RGB(0, 255, 255)).right, 0);
}

TEST_F(LabelText, TheScreenReportShowsTheLabelsOwnTextAndColours)
{
    CColorLabel label;
    label.m_crBack = RGB(0, 0, 255);
    Show(label, L"", 100, 40);
    // Set once more because Show has replaced the colour with black.
    label.m_crBack = RGB(0, 0, 255);
    // There is no pumping between this and the report, so the report has to come from the label's
    // members and not from an earlier paint.
    label.SetText(L"转塔");
    CString text;
    COLORREF fg = 0;
    COLORREF bg = 0;
    label.ReportLook(text, fg, bg);
    // The window text passed to Create was empty, so this text can only be the label's own.
    EXPECT_EQ(text, L"转塔");
    EXPECT_EQ(fg, kInk);
    EXPECT_EQ(bg, RGB(0, 0, 255));
}
}  // namespace

namespace {

TEST_F(LabelText, ATextWiderThanTheLabelIsDrawnSmallerAndWhole)
{
    // "宋体" 28: 12 pixels a half-width character, so the 14 characters need 168.
    CFont song;
    ASSERT_TRUE(song.CreateFont(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
    // In each case the 168 pixels exceed the room left between the margins: 150, 170 - 20 = 150
    // and 140 - 8 = 132.
    struct Case {
        int width;
        int align;
        int margin;
    } cases[] = {{150, LABEL_ALIGN_CENTER, 0}, {170, LABEL_ALIGN_LEFT, 10}, {140, LABEL_ALIGN_RIGHT, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " align " << c.align << " margin " << c.margin);
        CColorLabel label;
        label.m_nAlign = c.align;
        label.m_nMarginX = c.margin;
        Show(label, L"Pressure:28MPa", c.width, 36);
        // Show has painted with the fixture's font. Assigning the pointer alone draws nothing, so
        // the label is invalidated and painted again with the large font.
        label.m_pFont = &song;
        label.Invalidate();
        PumpPaints();
        // The width check below asks for four fifths of the room: 120 pixels for the first two
        // cases and 132 * 4 / 5 = 105 for the third. A text that was cut off or shrunk far too
        // much fails it.
        const RECT ink = Ink();
        EXPECT_GE(ink.left, c.margin);
        EXPECT_LE(ink.right, c.width - c.margin);
        // "P" to "a" both drawn: most of the room is ink
        EXPECT_GT(ink.right - ink.left, (c.width - 2 * c.margin) * 4 / 5);
        // still centred on one line
        EXPECT_GE(ink.top, 4);
        // A line of 28 centred in 36 covers rows 4 to 32. A smaller one lies inside these limits,
        // while a text broken into lines would pass them.
        EXPECT_LE(ink.bottom, 32);
    }
}

// Each character drawn again over itself, in the label's own colours, changes no pixel: the
// place is that of the paint, by every alignment, through a decimal point and at the smaller
// size of a text that is shrunk to fit.
TEST_F(LabelText, ACharacterDrawnOverItselfLandsOnItsOwnPixels)
{
    CFont song;
    ASSERT_TRUE(song.CreateFont(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
    struct Case {
        const wchar_t* text;
        int width;
        int align;
        int margin;
        // True where the text at 12 pixels a character is wider than the label less its margins:
        // 13 * 12 = 156 against 116, and 10 * 12 = 120 against 100. The 13 characters in the label
        // of 200 also need 156 but fit.
        bool shrunk;
    } cases[] = {
        {L"02168", 84, LABEL_ALIGN_LEFT, 2, false},      {L"12.7", 84, LABEL_ALIGN_LEFT, 2, false},
        {L"0957ms", 114, LABEL_ALIGN_LEFT, 2, false},    {L" 03BC23456789", 200, LABEL_ALIGN_CENTER, 0, false},
        {L"4725", 90, LABEL_ALIGN_RIGHT, 3, false},      {L"1234567890123", 120, LABEL_ALIGN_LEFT, 2, true},
        {L"98765432.1", 100, LABEL_ALIGN_CENTER, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case of width " << c.width << ", " << std::wcslen(c.text) << " characters");
        CColorLabel label;
        label.m_nAlign = c.align;
        label.m_nMarginX = c.margin;
        Show(label, c.text, c.width, 33);
        label.m_pFont = &song;
        label.Invalidate();
        PumpPaints();
        // The picture of the painted label as text, one sign for the ink and one for the fill. It
        // is the reference for the comparisons below.
        const std::string plain = ScreenArt(area, {{kInk, '#'}, {RGB(0, 0, 0), '.'}});
        // Two empty pictures would be equal as well, so the reference must contain ink.
        ASSERT_NE(plain.find('#'), std::string::npos);
        for (int i = 0; i < label.m_strText.GetLength(); ++i) {
            LabelCharacterPlace place;
            ASSERT_TRUE(label.CharacterPlace(i, place));
            // The cell height is below the font's 28 just when the text was shrunk, so the place
            // reports the size used in the paint and not that of the font.
            EXPECT_EQ(place.cellHeight < 28, c.shrunk) << place.cellHeight;
            label.DrawOverCharacter(i, label.m_strText.Mid(i, 1), kInk, RGB(0, 0, 0));
            // Read without pumping, because the character is drawn straight to the screen. A shift
            // of one pixel would change the picture. As the drawings stay on the screen, an error
            // would also show for the indexes that follow.
            EXPECT_EQ(ScreenArt(area, {{kInk, '#'}, {RGB(0, 0, 0), '.'}}), plain) << "character " << i;
        }
        // A different character shows: the place is not simply passed by.
        label.DrawOverCharacter(0, CString(L"8"), kInk, RGB(0, 0, 0));
        // None of the texts begins with an 8, so the picture has to change here.
        EXPECT_NE(ScreenArt(area, {{kInk, '#'}, {RGB(0, 0, 0), '.'}}), plain);
    }
    CColorLabel lines;
    Show(lines, L"1\n2", 60, 60);
    LabelCharacterPlace place;
    // A text of several lines has no character places, even for an index inside it. Index 5 lies
    // beyond the three characters as well.
    EXPECT_FALSE(lines.CharacterPlace(0, place));
    EXPECT_FALSE(lines.CharacterPlace(5, place));
}

}  // namespace

namespace {

// The window's part of the bench's `screen` answer.
std::string ScreenEntryOf(int id)
{
    const std::string json = DescribeScreenJson();
    // The comma belongs to the search text, so that 600 does not also match an id such as 6001.
    const size_t at = json.find("{\"id\":" + std::to_string(id) + ",");
    // The entry ends at the first closing brace, which works as long as it holds no nested object.
    // An unknown id gives an empty string.
    return at == std::string::npos ? std::string() : json.substr(at, json.find('}', at) - at + 1);
}

TEST_F(LabelText, TheScreenReportTellsWhatTheTextWasDrawnAt)
{
    CFont song;
    ASSERT_TRUE(song.CreateFont(28, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
    CColorLabel label;
    Show(label, L"", 150, 36);
    EXPECT_EQ(ScreenEntryOf(600).find("\"drawn\""), std::string::npos) << "no text, nothing drawn";
    label.m_pFont = &song;
    label.SetText(L"08:30 12.5时");
    PumpPaints();
    // The three numbers are the line height, the width of the widest line and the height of the
    // whole text. Here ten half-width characters take 120 and the full-width one 24, together 144.
    EXPECT_NE(ScreenEntryOf(600).find("\"drawn\":[28,144,28]"), std::string::npos) << ScreenEntryOf(600);
    label.SetText(L"Pressure:28MPa");  // 168 at 28: drawn at 25 (em 20)
    PumpPaints();
    // The 14 characters are now 10 pixels wide each, and 140 fits into the label's 150.
    EXPECT_NE(ScreenEntryOf(600).find("\"drawn\":[25,140,25]"), std::string::npos) << ScreenEntryOf(600);
    label.SetText(L"Stop\nMetering");  // two lines, the wider 96 at 28
    PumpPaints();
    // Both lines fit at full size, so the height stays 28 and the whole text takes 2 * 28 = 56.
    // The wider line has 8 characters, 8 * 12 = 96.
    EXPECT_NE(ScreenEntryOf(600).find("\"drawn\":[28,96,56]"), std::string::npos) << ScreenEntryOf(600);
    label.SetText(L"");
    PumpPaints();
    // The entry must follow the latest paint: the numbers of the earlier texts may not stay behind
    // once the label is empty.
    EXPECT_EQ(ScreenEntryOf(600).find("\"drawn\""), std::string::npos) << ScreenEntryOf(600);
}

}  // namespace
