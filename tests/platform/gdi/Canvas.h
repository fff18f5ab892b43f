#pragma once
// A small pixel target for drawing tests, with a text picture of its pixels.
#include <map>
#include <string>
#include <vector>
#include "platform/Display.h"
#include "platform/Gdi.h"

struct Canvas {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    CDC dc;

    Canvas(int w, int h, COLORREF background = RGB(0, 0, 0)) : width(w), height(h), pixels(w * h, ColorToPixel(background))
    {
        DrawTarget target;
        target.pixels = pixels.data();
        target.width = w;
        target.height = h;
        target.stride = w;
        target.clip = {RECT{0, 0, w, h}};
        dc.SetTarget(target);
    }

    COLORREF At(int x, int y) const { return PixelToColor(pixels[static_cast<size_t>(y) * width + x]); }

    // One character a pixel, by the legend (colour -> character); '?' for any other colour.
    std::string Art(const std::map<COLORREF, char>& legend) const
    {
        std::string art;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                auto it = legend.find(At(x, y));
                art += it == legend.end() ? '?' : it->second;
            }
            art += '\n';
        }
        return art;
    }

    // Bounding box of the pixels that differ from the background (empty when none).
    RECT InkBox(COLORREF background) const
    {
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (box.right == 0)
            box = RECT{0, 0, 0, 0};
        return box;
    }

    int CountNot(COLORREF background) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += At(x, y) != background;
        return n;
    }
};

// Lines joined with line feeds, for readable expected pictures.
inline std::string Rows(std::initializer_list<const char*> rows)
{
    std::string art;
    for (const char* row : rows) {
        art += row;
        art += '\n';
    }
    return art;
}
