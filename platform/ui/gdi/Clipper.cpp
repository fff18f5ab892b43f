// Pixel writes limited to a context's clip list.
#include <algorithm>
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi {

void Clipper::FillSpan(int y, int x0, int x1, uint32_t pixel) const
{
    if (x1 <= x0 || !pixels)
        return;
    for (const RECT& c : *clip) {
        if (y < c.top || y >= c.bottom)
            continue;
        int a = std::max<int>(x0, c.left), b = std::min<int>(x1, c.right);
        if (a < b)
            std::fill(pixels + static_cast<ptrdiff_t>(y) * stride + a, pixels + static_cast<ptrdiff_t>(y) * stride + b,
                      pixel);
    }
}

void Clipper::FillRect(int left, int top, int right, int bottom, uint32_t pixel) const
{
    if (right <= left || bottom <= top || !pixels)
        return;
    for (const RECT& c : *clip) {
        int l = std::max<int>(left, c.left), r = std::min<int>(right, c.right);
        int t = std::max<int>(top, c.top), b = std::min<int>(bottom, c.bottom);
        if (l >= r)
            continue;
        for (int y = t; y < b; ++y)
            std::fill(pixels + static_cast<ptrdiff_t>(y) * stride + l, pixels + static_cast<ptrdiff_t>(y) * stride + r,
                      pixel);
    }
}

bool Clipper::Inside(int x, int y) const
{
    if (!pixels)
        return false;
    for (const RECT& c : *clip)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
            return true;
    return false;
}

RECT Clipper::Bounds() const
{
    RECT box{0, 0, 0, 0};
    bool first = true;
    for (const RECT& c : *clip) {
        if (first) {
            box = c;
            first = false;
            continue;
        }
        box.left = std::min(box.left, c.left);
        box.top = std::min(box.top, c.top);
        box.right = std::max(box.right, c.right);
        box.bottom = std::max(box.bottom, c.bottom);
    }
    return box;
}

void Clipper::Plot(int x, int y, uint32_t pixel) const
{
    if (Inside(x, y))
        pixels[static_cast<ptrdiff_t>(y) * stride + x] = pixel;
}

namespace {

inline uint32_t Mix(uint32_t below, uint32_t over, unsigned alpha)
{
    auto channel = [&](int shift) {
        unsigned b = (below >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        unsigned v = o * alpha + b * (255 - alpha) + 127;
        return ((v + (v >> 8)) >> 8) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

}  // namespace

void Clipper::Blend(int x, int y, const Glyph& glyph, uint32_t pixel, const RECT* bounds) const
{
    if (!pixels || glyph.width <= 0 || glyph.rows <= 0)
        return;
    for (const RECT& c : *clip) {
        int l = std::max<int>(x, c.left), r = std::min<int>(x + glyph.width, c.right);
        int t = std::max<int>(y, c.top), b = std::min<int>(y + glyph.rows, c.bottom);
        if (bounds) {
            l = std::max<int>(l, bounds->left);
            r = std::min<int>(r, bounds->right);
            t = std::max<int>(t, bounds->top);
            b = std::min<int>(b, bounds->bottom);
        }
        for (int py = t; py < b; ++py) {
            const uint8_t* row = glyph.coverage.data() + static_cast<size_t>(py - y) * glyph.width;
            uint32_t* out = pixels + static_cast<ptrdiff_t>(py) * stride;
            for (int px = l; px < r; ++px) {
                unsigned a = row[px - x];
                if (a == 0)
                    continue;
                out[px] = a == 255 ? pixel : Mix(out[px], pixel, a);
            }
        }
    }
}

}  // namespace gdi
