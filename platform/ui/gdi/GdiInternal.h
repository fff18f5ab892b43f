#pragma once
// Inside the drawing code: what a drawing-object handle stands for, the glyph cache and the
// clipped pixel operations.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/Gdi.h"

namespace gdi {

enum class ObjectKind { Font, Brush, Pen, Bitmap };

struct ObjectImpl {
    explicit ObjectImpl(ObjectKind k) : kind(k) {}
    virtual ~ObjectImpl();
    ObjectKind kind;
    bool stock = false;
    // A wrapper that SelectObject can hand back for an object selected by its handle.
    std::unique_ptr<CGdiObject> wrapper;
    HGDIOBJ handle() { return reinterpret_cast<HGDIOBJ>(this); }
};

struct BrushImpl : ObjectImpl {
    BrushImpl() : ObjectImpl(ObjectKind::Brush) {}
    bool null = false;
    COLORREF color = 0;
};

struct PenImpl : ObjectImpl {
    PenImpl() : ObjectImpl(ObjectKind::Pen) {}
    bool null = false;
    int width = 1;
    COLORREF color = 0;
};

struct BitmapImpl : ObjectImpl {
    BitmapImpl() : ObjectImpl(ObjectKind::Bitmap) {}
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class FontInstance;
struct FontImpl : ObjectImpl {
    FontImpl() : ObjectImpl(ObjectKind::Font) {}
    LOGFONT logFont{};
    std::shared_ptr<FontInstance> instance;  // resolved on first use
};

// The handle table: every live object by its handle.
HGDIOBJ Register(std::shared_ptr<ObjectImpl> object);
std::shared_ptr<ObjectImpl> Lookup(HGDIOBJ handle);
std::shared_ptr<ObjectImpl> StockObject(int index);
// The wrapper object for an implementation (its own wrapper or the stock wrapper).
CGdiObject* WrapperFor(const std::shared_ptr<ObjectImpl>& object);
std::shared_ptr<BitmapImpl> MakeBitmap(int width, int height, uint32_t pixel);

// ---- fonts
struct Glyph {
    int left = 0;     // from the pen position to the bitmap's left column
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    int advance = 0;  // whole pixels
    std::vector<uint8_t> coverage;
};

class FontInstance {
public:
    virtual ~FontInstance() = default;
    int height = 0;   // cell height
    int ascent = 0;
    int descent = 0;
    int weight = 400;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    // Glyphs of a text, from the cache (rasterised once); stable pointers.
    virtual void Glyphs(const wchar_t* text, int count, std::vector<const Glyph*>& out) = 0;
};
std::shared_ptr<FontInstance> ResolveFont(const LOGFONT& logFont);
// The font a context uses until one is selected.
std::shared_ptr<FontImpl> DefaultFont();

// ---- pixels
struct Clipper {
    uint32_t* pixels = nullptr;
    int stride = 0;
    const std::vector<RECT>* clip = nullptr;
    // Rectangles in target pixels, half-open.
    void FillSpan(int y, int x0, int x1, uint32_t pixel) const;
    void FillRect(int left, int top, int right, int bottom, uint32_t pixel) const;
    void Plot(int x, int y, uint32_t pixel) const;
    bool Inside(int x, int y) const;
    // The bounding box of the clip list (empty when the list is).
    RECT Bounds() const;
    // Blends a coverage map (0 none .. 255 full) of colour pixel at (x, y), limited to bounds.
    void Blend(int x, int y, const Glyph& glyph, uint32_t pixel, const RECT* bounds) const;
};

}  // namespace gdi
