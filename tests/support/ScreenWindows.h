#pragma once
// The bench's `screen` answer read into its windows, bottom of the z-order first.
#include <string>
#include <vector>

namespace testsupport {

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Overlaps(const ScreenRect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

struct ScreenWindowInfo {
    int id = 0;
    std::string cls;
    ScreenRect rect;
    std::string text;  // unescaped, UTF-8
    bool hasDrawn = false;
    int drawn[3] = {0, 0, 0};  // the size the text was drawn at, its width and height
    int page = 0;
};

// The windows of an `ok {"windows":[...]}` line (or of the JSON alone); empty when it does not
// parse.
std::vector<ScreenWindowInfo> ParseScreen(const std::string& answer);
// True when the text has a character other than blanks and line breaks.
bool HasVisibleText(const std::string& text);

}  // namespace testsupport
