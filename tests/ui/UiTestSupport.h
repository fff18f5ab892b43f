#pragma once
// Small helpers for the tests of ui/: a host window on the screen, running the loop until the
// screen is painted, and reading screen pixels.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include "platform/Display.h"
#include "platform/Wnd.h"

// Runs the loop until nothing is due (paints included), at most about a second.
inline void PumpPaints()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int idle = 0; idle < 3 && std::chrono::steady_clock::now() < end;)
        idle = PumpMessages(0) == 0 ? idle + 1 : 0;
}

inline COLORREF ScreenColor(int x, int y) { return PixelToColor(GetScreen().at(x, y)); }

// Writes a colour straight into the screen, as a mark that only a repaint removes.
inline void MarkScreen(int x, int y, COLORREF color) { GetScreen().at(x, y) = ColorToPixel(color); }

// One character a pixel of a screen rectangle, by the legend; '?' for any other colour.
inline std::string ScreenArt(const RECT& r, const std::map<COLORREF, char>& legend)
{
    std::string art;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            auto it = legend.find(ScreenColor(x, y));
            art += it == legend.end() ? '?' : it->second;
        }
        art += '\n';
    }
    return art;
}

// Bounding box, in screen pixels, of the pixels of one colour inside a rectangle.
inline RECT ScreenBoxOf(const RECT& r, COLORREF color)
{
    RECT box{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (ScreenColor(x, y) == color) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (box.right <= box.left)
        box = RECT{0, 0, 0, 0};
    return box;
}

// A plain top-level window that the labels under test sit on, at (left, top) of the screen.
class CHostWnd : public CWnd {
public:
    BOOL CreateAt(int left, int top, int width, int height)
    {
        return CreateEx(0, WS_POPUP | WS_VISIBLE, L"", RECT{left, top, left + width, top + height}, nullptr, 0);
    }
};
