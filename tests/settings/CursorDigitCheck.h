#pragma once
// The digit under an editing cursor seen on the screen: it must stand exactly on its own place
// in the row's text, whatever the font's em and whatever size the text is drawn at.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "tests/ui/UiTestSupport.h"
#include "ui/ColorLabel.h"

constexpr COLORREF kCursorInk = 0xFF00FF;  // magenta, the text of an edited row and of its cursor digit

// The label's fully inked pixels ('#'), as a picture to compare.
inline std::string InkArt(CColorLabel& label, COLORREF ink = kCursorInk)
{
    CRect r;
    label.GetWindowRect(&r);
    return ScreenArt(r, {{ink, '#'}});
}

// Every pixel of the label, to compare whole.
inline std::vector<COLORREF> LabelPixels(CColorLabel& label)
{
    CRect r;
    label.GetWindowRect(&r);
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(ScreenColor(x, y));
    return pixels;
}

// The row under the cursor, walked over its `digits` cursor digits by `next` (F4): at each step
// the cursor's white cell starts where the label puts character `textAt(c)` of its text, and
// the fully inked pixels are those of the label's own text drawn plain, so no digit shows twice
// (the digits the cursor left behind stay drawn magenta on black over their own places).
inline void ExpectCursorDigitsOnTheirText(CColorLabel& label, int digits, const std::function<int(int)>& textAt,
                                          const std::function<void()>& next)
{
    ASSERT_TRUE(label.GetSafeHwnd());
    CRect r;
    label.GetWindowRect(&r);
    std::vector<std::string> shown;
    for (int c = 0; c < digits; ++c) {
        SCOPED_TRACE(testing::Message() << "cursor digit " << c);
        shown.push_back(InkArt(label));
        const RECT cell = ScreenBoxOf(r, RGB(255, 255, 255));
        LabelCharacterPlace place;
        ASSERT_TRUE(label.CharacterPlace(textAt(c), place));
        EXPECT_EQ(cell.left - r.left, place.x);
        EXPECT_GT(cell.right, cell.left);
        next();
    }
    label.Invalidate(TRUE);
    label.UpdateWindow();
    const std::string plain = InkArt(label);
    EXPECT_NE(plain.find('#'), std::string::npos);
    for (int c = 0; c < digits; ++c)
        EXPECT_EQ(shown[static_cast<size_t>(c)], plain) << "cursor digit " << c << " of " << label.m_strText.str().size()
                                                        << " characters";
}
