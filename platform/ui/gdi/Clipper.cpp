// Pixel writes limited to a context's clip list. The row loops are plain loops over whole rows
// that the compiler turns into wide stores and wide arithmetic (this file is built with -O3),
// the same on every processor.
#include <algorithm>
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi {

namespace {

void FillRow(uint32_t* __restrict out, int count, uint32_t pixel)
{
    for (int i = 0; i < count; ++i)
        out[i] = pixel;
}

// over * alpha + below * (255 - alpha), divided by 255 and rounded: below * 255 + (over - below)
// * alpha + 127 (exact modulo 2^32, and no lane's true value exceeds 255 * 255 + 127 + 254), on
// red and blue at once in two 16-bit lanes of one word and on green alone; alpha 0 leaves the
// pixel as it was.
inline uint32_t Mix(uint32_t below, uint32_t over, uint32_t a)
{
    const uint32_t redBlue = below & 0xFF00FF, green = below & 0xFF00;
    uint32_t rb = (redBlue << 8) - redBlue + ((over & 0xFF00FF) - redBlue) * a + 0x7F007F;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t g = (green << 8) - green + ((over & 0xFF00) - green) * a + 0x7F00;
    g = ((g + ((g >> 8) & 0xFF00)) >> 8) & 0xFF00;
    return a != 0 ? (rb | g) : below;
}

void BlendRow(uint32_t* __restrict out, const uint8_t* __restrict coverage, int count, uint32_t over)
{
    for (int i = 0; i < count; ++i)
        out[i] = Mix(out[i], over, coverage[i]);
}

}  // namespace

void Clipper::FillSpan(int y, int x0, int x1, uint32_t pixel) const
{
    if (x1 <= x0 || !pixels)
        return;
    for (const RECT& c : *clip) {
        if (y < c.top || y >= c.bottom)
            continue;
        int a = std::max<int>(x0, c.left), b = std::min<int>(x1, c.right);
        if (a < b)
            FillRow(pixels + static_cast<ptrdiff_t>(y) * stride + a, b - a, pixel);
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
            FillRow(pixels + static_cast<ptrdiff_t>(y) * stride + l, r - l, pixel);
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
        if (l >= r)
            continue;
        for (int py = t; py < b; ++py)
            BlendRow(pixels + static_cast<ptrdiff_t>(py) * stride + l,
                     glyph.coverage.data() + static_cast<size_t>(py - y) * glyph.width + (l - x), r - l, pixel);
    }
}

}  // namespace gdi
