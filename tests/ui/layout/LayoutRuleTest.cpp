// The plain pages' layout rule, its variants and the text sources of a label table.
#include <gtest/gtest.h>
#include "machine/MachineState.h"
#include "ui/PlainPage.h"

namespace {
// One rectangle in design units with its two expected results. The half member is the scaled and
// rounded rectangle, and pixels is half with its four edges doubled, so 56 becomes 112 and 229
// becomes 458.
struct RuleCase {
    int x, y, w, h;
    RECT half;
    RECT pixels;
};

TEST(LayoutRule, DesignRectanglesScaleRoundAndDouble)
{
    // Position and size are rounded separately and then added. In the first row x 37 gives 55.5 ->
    // 56 and width 115 gives 172.5 -> 173, so the right edge is 229. Scaling the right edge 152 in
    // one step would give 228.
    const RuleCase cases[] = {
        {37, 25, 115, 14, {56, 34, 229, 53}, {112, 68, 458, 106}},   // first menu row
        {37, 41, 115, 14, {56, 56, 229, 75}, {112, 112, 458, 150}},  // the next row, 16 units on
        {40, 160, 108, 14, {60, 220, 222, 239}, {120, 440, 444, 478}},
        {40, 160, 93, 14, {60, 220, 200, 239}, {120, 440, 400, 478}},
        {150, 160, 25, 14, {225, 220, 263, 239}, {450, 440, 526, 478}},
        {0, 0, 1, 1, {0, 0, 2, 1}, {0, 0, 4, 2}},                      // 1.5 and 1.375 round up
        {1, 4, 3, 2, {2, 6, 7, 9}, {4, 12, 14, 18}},                   // 5.5 -> 6, 4.5 -> 5, 2.75 -> 3
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        EXPECT_EQ(HalfSizeRect(c.x, c.y, c.w, c.h), CRect(c.half));
        EXPECT_EQ(DoubledRect(c.x, c.y, c.w, c.h), CRect(c.pixels));
        // The table entries must agree with the free functions: Design gives the doubled rectangle
        // and HalfSize the undoubled one.
        EXPECT_EQ(Design(c.x, c.y, c.w, c.h).ToPixels(), CRect(c.pixels));
        EXPECT_EQ(HalfSize(c.x, c.y, c.w, c.h).ToPixels(), CRect(c.half));
    }
}

TEST(LayoutRule, EachCoordinateRoundsHalvesUp)
{
    // The factors are 1.5 across and 1.375 down, so 213 gives 319.5 -> 320 and 292.875 -> 293. The
    // -3 row tells truncation from floor: -4.125 + 0.5 = -3.625 becomes -3, where floor would give
    // -4.
    struct Case {
        int units, x, y;
    } cases[] = {
        {37, 56, 51}, {0, 0, 0}, {1, 2, 1}, {2, 3, 3}, {3, 5, 4}, {4, 6, 6}, {14, 21, 19}, {213, 320, 293},
        {174, 261, 239}, {-3, -4, -3},  // towards zero after adding the half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(ScaleDesignX(c.units), c.x);
        EXPECT_EQ(ScaleDesignY(c.units), c.y);
    }
}

TEST(LayoutRule, PixelRectanglesStandAsGiven)
{
    // Unlike Design, the last two arguments are the right and bottom edges, not a width and
    // height.
    EXPECT_EQ(Pixels(200, 2, 566, 46).ToPixels(), CRect(200, 2, 566, 46));
    EXPECT_EQ(Pixels(200, 215, 280, 240).ToPixels(), CRect(200, 215, 280, 240));
}

TEST(LayoutRule, SoftKeysAreDoubledButNotScaled)
{
    // The ordinary keys are 60 pixels square and 78 apart from y 12, so key 5 starts at 12 + 5 *
    // 78 = 402. The hold test keys are 40 wide, 79 high and 80 apart, so key 5 runs from 400 to
    // 479.
    struct Case {
        int key;
        RECT column, holdTest;
    } cases[] = {
        {0, {580, 12, 640, 72}, {600, 0, 640, 79}},
        {1, {580, 90, 640, 150}, {600, 80, 640, 159}},
        {5, {580, 402, 640, 462}, {600, 400, 640, 479}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SoftKeyRect(c.key), CRect(c.column));
        EXPECT_EQ(HoldTestSoftKeyRect(c.key), CRect(c.holdTest));
    }
}

TEST(SoftKeyCodes, MapToTheKeysFromTheTop)
{
    // A held key clears its own bit in the code. 0x5F has the bits of F3 (0xDF) and F5 (0x7F)
    // clear together, so it names no single key and gives -1.
    struct Case {
        BYTE code;
        int key;
    } cases[] = {
        {KEYCODE_F1, 0}, {KEYCODE_F2, 1}, {KEYCODE_F3, 2}, {KEYCODE_F4, 3}, {KEYCODE_F5, 4}, {KEYCODE_F6, 5},
        {KEYCODE_NONE, -1}, {0x5F, -1}, {0xCF, -1}, {0xF3, -1}, {0x00, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoftKeyIndex(c.code), c.key) << int(c.code);
    // The key code is the low byte of the state word, here 0xF7; the upper bytes are dropped.
    EXPECT_EQ(KeyCodeOf(0x12345FF7u), KEYCODE_F1);
}

// Texts by source and language, read from the text tables under the page's text group.
class LabelTexts : public ::testing::Test {
protected:
    static constexpr int kGroup = 38;
    void SetUp() override
    {
        savedLanguage = theMachineState.Language;
        theMachineState.PageTitleTexts[kGroup * 10 + 0] = L"Pump Parameters";
        theMachineState.PageLineTexts[(kGroup * 50 + 3) * 10 + 1] = L"Stroke";
        theMachineState.SoftKeyTexts[(kGroup * 6 + 5) * 5 + 0] = L"Save";
        theMachineState.ItemValueTexts[(kGroup * 40 + 2) * 20 + 4] = L"On";
    }
    void TearDown() override
    {
        theMachineState.Language = savedLanguage;
        // The machine state is global, so entries left filled would be seen by later tests.
        theMachineState.PageTitleTexts[kGroup * 10 + 0].Empty();
        theMachineState.PageLineTexts[(kGroup * 50 + 3) * 10 + 1].Empty();
        theMachineState.SoftKeyTexts[(kGroup * 6 + 5) * 5 + 0].Empty();
        theMachineState.ItemValueTexts[(kGroup * 40 + 2) * 20 + 4].Empty();
    }
    BYTE savedLanguage = 0;
};

TEST_F(LabelTexts, FollowTheLanguageAndTheTables)
{
    struct Case {
        LabelText text;
        const wchar_t* chinese;
        const wchar_t* other;
    } cases[] = {
        {NoText(), L"", L""},
        {FixedText(L"首页", L"Home\nPage"), L"首页", L"Home\nPage"},
        {FixedText(L"强制泵送"), L"强制泵送", L"强制泵送"},
        {TitleText(0, L"泵送参数"), L"泵送参数", L"Pump Parameters"},
        {TitleText(0), L"Pump Parameters", L"Pump Parameters"},
        {LineText(3, 1, L"行程"), L"行程", L"Stroke"},
        {KeyText(5, 0), L"Save", L"Save"},
        {ValueText(2, 4, L"开"), L"开", L"On"},
        {LineText(3, 2), L"", L""},           // another variant: nothing there
        {LineText(60, 1), L"", L""},          // beyond the page's lines
        {TitleText(11), L"", L""},
    };
    const BYTE languages[] = {0, 1, 5, 6, 9};
    for (BYTE language : languages) {
        theMachineState.Language = language;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "language " << int(language) << " expecting "
                                            << CString(c.chinese).ToUtf8());
            EXPECT_EQ(ResolveLabelText(c.text, kGroup), language == 0 ? c.chinese : c.other);
        }
    }
    // Group 9999 would index title 99990, so the lookup has to refuse the group itself.
    theMachineState.Language = 1;
    EXPECT_EQ(ResolveLabelText(TitleText(0), 9999), L"") << "a text group outside the tables";
}

TEST_F(LabelTexts, LooksTakeTheFontOfTheLanguage)
{
    CColorLabel key;
    theMachineState.Language = 0;
    ApplyLabelLook(key, kSoftKeyLook);
    EXPECT_EQ(key.m_pFont, &theMachineState.Fonts[FONT_SONG_28]);
    EXPECT_EQ(key.m_nCornerWidth, 16);
    EXPECT_EQ(key.m_nCornerHeight, 16);
    EXPECT_EQ(key.m_crBack, LABEL_NAVY);
    EXPECT_EQ(key.m_crBorder, LABEL_GREY);
    // The same label gets the look again, so the font pointer must be replaced when the language
    // changes.
    theMachineState.Language = 3;
    ApplyLabelLook(key, kSoftKeyLook);
    EXPECT_EQ(key.m_pFont, &theMachineState.Fonts[FONT_SONG_26]);

    CColorLabel title;
    // A page can vary a shared look by copying it and changing one field. The language is still 3
    // here, so fontOther applies first, and the untouched Chinese font follows below.
    LabelLook smaller = kTitleLook;
    smaller.fontOther = FONT_HEI_24;
    ApplyLabelLook(title, smaller);
    EXPECT_EQ(title.m_pFont, &theMachineState.Fonts[FONT_HEI_24]);
    EXPECT_EQ(title.m_crBack, 0x0B02EDu);
    EXPECT_EQ(title.m_crBorder, 0x0B02EDu);
    EXPECT_EQ(title.m_bErase, 0);
    theMachineState.Language = 0;
    ApplyLabelLook(title, smaller);
    EXPECT_EQ(title.m_pFont, &theMachineState.Fonts[FONT_HEI_36]);

    // A default look must clear the font left by the earlier call, and an index one past the last
    // shared font gives null rather than an address outside the array.
    LabelLook none;
    ApplyLabelLook(title, none);
    EXPECT_EQ(title.m_pFont, nullptr);
    EXPECT_EQ(SharedFont(SHARED_FONTS), nullptr);
}
}  // namespace
