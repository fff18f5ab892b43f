// Device contexts: selection, colours and modes, shapes, text and copies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>
#include "platform/Display.h"
#include "platform/ui/gdi/GdiInternal.h"

using namespace gdi;

namespace gdi {
// Draws shapes, text and pixel copies into 32-bit pixel buffers, with all of a context's settings
// in one DcState. The pixels come from SetTarget or, in a memory context, from the selected
// bitmap. Drawing calls add dx() and dy() to turn logical coordinates into device pixels, take
// their colours from the selected pen and brush or the colour settings, and keep to the target's
// clip list, mostly through a Clipper. Text is split into lines, turned into glyphs and blended.
// Selecting an object stores it in the slot of its kind and returns what was there before.
std::shared_ptr<FontInstance> InstanceOf(FontImpl& font);
std::shared_ptr<ObjectImpl> DefaultMemoryBitmap();
}  // namespace gdi

// impl shares ownership, so drawing goes on after the caller's wrapper is gone. object and typed
// are bare pointers that own nothing and may outlive what they point to, so they are only handed
// back, not read.
struct Selected {
    std::shared_ptr<ObjectImpl> impl;
    CGdiObject* object = nullptr;  // what SelectObject hands back
    void* typed = nullptr;         // the same, already as its class (CFont*, CPen*, ...)
};

namespace {

// The object as the class of its kind, worked out while it is alive.
void* TypedPointer(CGdiObject* object, ObjectKind kind)
{
    // A void pointer may only be cast back to the type it was made from, so the step from
    // CGdiObject to the real class has to happen here, before the type is lost.
    switch (kind) {
    case ObjectKind::Font: return static_cast<CFont*>(object);
    case ObjectKind::Brush: return static_cast<CBrush*>(object);
    case ObjectKind::Pen: return static_cast<CPen*>(object);
    case ObjectKind::Bitmap: return static_cast<CBitmap*>(object);
    }
    return nullptr;
}

Selected MakeSelected(const std::shared_ptr<ObjectImpl>& impl, CGdiObject* object)
{
    return Selected{impl, object, object && impl ? TypedPointer(object, impl->kind) : nullptr};
}

}  // namespace

struct DcState {
    DrawTarget target;
    bool exists = false;  // a target was set or a memory context made
    bool memory = false;
    // The constructor and DeleteDC fill font, brush and pen; bitmap stays empty until
    // CreateCompatibleDC.
    Selected font, brush, pen, bitmap;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT position{0, 0};

    // What to add to a logical x to get a device x. With target origin 10, viewport origin 5 and
    // window origin 3 it is 12, so logical 0 lands on device column 12.
    int dx() const { return target.origin.x + viewportOrg.x - windowOrg.x; }
    int dy() const { return target.origin.y + viewportOrg.y - windowOrg.y; }
    // The result points at this state's clip list and does not copy it, so it must not be used
    // after the target has changed or the state is gone.
    Clipper clipper() const
    {
        Clipper c;
        c.pixels = target.pixels;
        c.stride = target.stride;
        c.clip = &target.clip;
        return c;
    }
    // The unchecked casts here rest on Select, which puts an object only into the slot of its own
    // kind.
    PenImpl* penImpl() const { return static_cast<PenImpl*>(pen.impl.get()); }
    BrushImpl* brushImpl() const { return static_cast<BrushImpl*>(brush.impl.get()); }
};

namespace {

// Half-open: a is the first pixel and b the one after the last, so b - a is the width.
struct Span {
    int a = 0;
    int b = 0;
    bool empty() const { return b <= a; }
};

// Slack for rounding errors, so that a pixel centre lying exactly on a curve's edge is not lost to
// the last digits of a square root.
constexpr double kEdge = 1e-9;

Span ContinuousToPixels(double left, double right)
{
    // Pixels whose centres lie in [left, right].
    Span s;
    // For [2.5, 4.5] a is 2 and b is 5: pixels 2, 3 and 4, whose centres 2.5 and 4.5 on the edges
    // still count.
    s.a = static_cast<int>(std::ceil(left - 0.5 - kEdge));
    s.b = static_cast<int>(std::floor(right - 0.5 + kEdge)) + 1;
    return s;
}

// Takes the row at its centre and solves the ellipse for x. For the box 0, 0, 10, 10 and y = 0, d
// is -0.9 and half about 2.18, so the row runs from 2.82 to 7.18 and covers pixels 3 to 6.
Span EllipseSpan(double l, double t, double r, double b, int y)
{
    if (r - l <= 0 || b - t <= 0)
        return {};
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    double d = (y + 0.5 - cy) / ry;
    if (std::fabs(d) >= 1)
        return {};
    double half = rx * std::sqrt(1 - d * d);
    return ContinuousToPixels(cx - half, cx + half);
}

Span RoundRectSpan(double l, double t, double r, double b, double cw, double ch, int y)
{
    if (r - l <= 0 || b - t <= 0)
        return {};
    double yc = y + 0.5;
    if (yc < t || yc > b)
        return {};
    // cw and ch are whole widths of the corner ellipse, hence the halves. They are capped at the
    // box: a corner 40 wide on a box 20 wide gives a radius of 10.
    double rx = std::min(cw, r - l) / 2, ry = std::min(ch, b - t) / 2;
    if (rx <= 0 || ry <= 0)
        return Span{static_cast<int>(l), static_cast<int>(r)};
    double d;
    // d grows from 0 where the straight side begins to 1 at the top or bottom edge. Rows between
    // the corners take the full width.
    if (yc < t + ry)
        d = (t + ry - yc) / ry;
    else if (yc > b - ry)
        d = (yc - (b - ry)) / ry;
    else
        return Span{static_cast<int>(l), static_cast<int>(r)};
    if (d >= 1)
        return {};
    double half = rx * std::sqrt(1 - d * d);
    // The left arc is measured from l + rx and the right one from r - rx, so the straight stretch
    // between the corners is part of the span.
    Span s = ContinuousToPixels(l + rx - half, r - rx + half);
    s.a = std::max(s.a, static_cast<int>(l));
    s.b = std::min(s.b, static_cast<int>(r));
    return s;
}

// Fills a shape given by its row spans: the pen takes what lies outside the inner shape.
template <class Outer, class Inner>
void FillRings(const DcState& s, int top, int bottom, Outer outer, Inner inner)
{
    Clipper c = s.clipper();
    PenImpl* pen = s.penImpl();
    BrushImpl* brush = s.brushImpl();
    bool hasPen = pen && !pen->null;
    bool hasBrush = brush && !brush->null;
    uint32_t penPixel = hasPen ? ColorToPixel(pen->color) : 0;
    uint32_t brushPixel = hasBrush ? ColorToPixel(brush->color) : 0;
    int clipTop = 0, clipBottom = 0;
    // Finds the rows the clip list covers, so that a shape reaching far outside costs no work
    // there. Equal values mean that no rectangle has been taken in yet; with an empty list both
    // stay 0 and no row is drawn.
    for (const RECT& r : s.target.clip) {
        if (clipTop == clipBottom) {
            clipTop = r.top;
            clipBottom = r.bottom;
        } else {
            clipTop = std::min<int>(clipTop, r.top);
            clipBottom = std::max<int>(clipBottom, r.bottom);
        }
    }
    top = std::max(top, clipTop);
    bottom = std::min(bottom, clipBottom);
    for (int y = top; y < bottom; ++y) {
        Span o = outer(y);
        if (o.empty())
            continue;
        if (!hasPen) {
            if (hasBrush)
                c.FillSpan(y, o.a, o.b, brushPixel);
            continue;
        }
        Span i = inner(y);
        // Kept within the outer span, so that the two pen pieces below cannot reach outside the
        // shape.
        i.a = std::max(i.a, o.a);
        i.b = std::min(i.b, o.b);
        // Happens near the top and bottom and in shapes thinner than two pen widths: the whole row
        // belongs to the pen.
        if (i.empty()) {
            c.FillSpan(y, o.a, o.b, penPixel);
            continue;
        }
        c.FillSpan(y, o.a, i.a, penPixel);
        c.FillSpan(y, i.b, o.b, penPixel);
        if (hasBrush)
            c.FillSpan(y, i.a, i.b, brushPixel);
    }
}

// 0 stands for no pen or a null pen, and callers test for it before they read the pen's colour. A
// real pen of width 0 still draws one pixel wide.
int PenWidth(const DcState& s)
{
    PenImpl* pen = s.penImpl();
    return pen && !pen->null ? std::max(1, pen->width) : 0;
}

// A rectangle with square corners, in device pixels: the pen's ring w wide and the brush inside
// it, as FillRings lays them out, filled block by block instead of row by row.
void FillBox(const DcState& s, int l, int t, int r, int b)
{
    if (r <= l || b <= t)
        return;
    Clipper c = s.clipper();
    PenImpl* pen = s.penImpl();
    BrushImpl* brush = s.brushImpl();
    const bool hasBrush = brush && !brush->null;
    const int w = PenWidth(s);
    if (w == 0) {
        if (hasBrush)
            c.FillRect(l, t, r, b, ColorToPixel(brush->color));
        return;
    }
    const uint32_t penPixel = ColorToPixel(pen->color);
    // The two sides of the ring meet and leave no inside: a pen 3 wide fills a box 6 wide
    // completely.
    if (r - l <= 2 * w || b - t <= 2 * w) {
        c.FillRect(l, t, r, b, penPixel);
        return;
    }
    // The top and bottom strips take the corners and the side strips only the rows between, so no
    // pixel is written twice.
    c.FillRect(l, t, r, t + w, penPixel);
    c.FillRect(l, b - w, r, b, penPixel);
    c.FillRect(l, t + w, l + w, b - w, penPixel);
    c.FillRect(r - w, t + w, r, b - w, penPixel);
    if (hasBrush)
        c.FillRect(l + w, t + w, r - w, b - w, ColorToPixel(brush->color));
}

// Lets callers give corners in either order; the fills treat a rectangle with right below left as
// empty.
void Normalize(int& l, int& t, int& r, int& b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
}

// A line of width 1 from (x0, y0) up to, not including, (x1, y1).
void ThinLine(const Clipper& c, int x0, int y0, int x1, int y1, uint32_t pixel, bool includeEnd)
{
    // Whole-number line stepping: err holds the distance from the true line, with dy kept
    // negative. From (0, 0) to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0) and (2,
    // 1); the end point (3, 1) is left for the next segment to start on.
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x0 == x1 && y0 == y1) {
            if (includeEnd)
                c.Plot(x0, y0, pixel);
            break;
        }
        c.Plot(x0, y0, pixel);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// A wide line: the pixels whose centres lie within width / 2 of the segment.
void WideLine(const Clipper& c, int x0, int y0, int x1, int y1, int width, uint32_t pixel)
{
    double half = width / 2.0;
    int pad = static_cast<int>(std::ceil(half)) + 1;
    // Limits the scan to the box around the clip list, since each pixel in it costs a distance
    // test. FillSpan still does the exact clipping. The right and bottom limits are inclusive
    // here, hence the - 1.
    RECT visible = c.Bounds();
    int left = std::max<int>(std::min(x0, x1) - pad, visible.left);
    int right = std::min<int>(std::max(x0, x1) + pad, visible.right - 1);
    int top = std::max<int>(std::min(y0, y1) - pad, visible.top);
    int bottom = std::min<int>(std::max(y0, y1) + pad, visible.bottom - 1);
    double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    // Squared, to save a root per pixel. Width 3 gives 2.25: a diagonal neighbour of a point, at
    // 2, is inside, and a pixel two columns away, at 4, is not.
    double limit = half * half + kEdge;
    for (int y = top; y <= bottom; ++y) {
        int runStart = 0;
        bool inRun = false;
        // Goes one column past right, where inside stays false, so that a run touching the right
        // limit is closed and drawn.
        for (int x = left; x <= right + 1; ++x) {
            bool inside = false;
            if (x <= right) {
                // Pixel centres against the segment between the two points' centres.
                double px = x - x0, py = y - y0;
                // The nearest place on the segment, 0 at the start and 1 at the end. The clamp
                // gives the line round ends, and a segment of no length becomes a dot instead of a
                // division by zero.
                double tpos = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
                double ex = px - tpos * vx, ey = py - tpos * vy;
                inside = ex * ex + ey * ey <= limit;
            }
            if (inside && !inRun) {
                inRun = true;
                runStart = x;
            } else if (!inside && inRun) {
                inRun = false;
                c.FillSpan(y, runStart, x, pixel);
            }
        }
    }
}

std::wstring TextOf(LPCTSTR text, int count)
{
    if (!text)
        return std::wstring();
    // The text must end in a null character even when count is given, because its length is
    // measured first. A negative count means the whole text, and one that is too large is cut to
    // the length.
    size_t length = std::wcslen(text);
    if (count >= 0)
        length = std::min(length, static_cast<size_t>(count));
    return std::wstring(text, length);
}

bool IsBreakableBefore(wchar_t ch)
{
    // Chinese and the other wide scripts break between any two characters.
    return ch >= 0x2E80;
}

}  // namespace

// ---------------------------------------------------------------- life and selection

CDC::CDC() : m_state(std::make_unique<DcState>())
{
    // The slots start with real objects, so the first SelectObject of a font, brush or pen has
    // something to hand back.
    m_state->font = MakeSelected(DefaultFont(), WrapperFor(DefaultFont()));
    auto brush = StockObject(WHITE_BRUSH);
    auto pen = StockObject(BLACK_PEN);
    m_state->brush = MakeSelected(brush, WrapperFor(brush));
    m_state->pen = MakeSelected(pen, WrapperFor(pen));
}

CDC::~CDC() = default;

// A handle is the address of the CDC itself, as SetTarget and CreateCompatibleDC store it. The
// cast checks nothing, so the handle must come from a CDC that is still alive.
CDC* CDC::FromHandle(HDC dc)
{
    return reinterpret_cast<CDC*>(dc);
}

void CDC::SetTarget(const DrawTarget& target)
{
    DrawTarget& t = m_state->target;
    t = target;
    // The stride counts pixels, not bytes; 0 or less means rows without a gap.
    if (t.stride <= 0)
        t.stride = t.width;
    // Only the part of each clip rectangle that lies on the target counts.
    std::vector<RECT> clip;
    for (const RECT& r : target.clip) {
        RECT c{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, t.width),
               std::min<LONG>(r.bottom, t.height)};
        // From here on the listed rectangles are non-empty and inside the buffer, and the copy
        // loop of BitBlt relies on that. Without pixels the list ends up empty.
        if (c.left < c.right && c.top < c.bottom && t.pixels)
            clip.push_back(c);
    }
    // Replaced only after the loop, because target may be this context's own target, as GetTarget
    // hands it out by reference.
    t.clip = std::move(clip);
    m_state->exists = true;
    m_hDC = reinterpret_cast<HDC>(this);
}

const DrawTarget& CDC::GetTarget() const
{
    return m_state->target;
}

void CDC::SetClipList(const std::vector<RECT>& clip)
{
    // Works on a copy and goes through SetTarget, so the new rectangles are cut to the target as
    // well. They replace the old list and are not intersected with it.
    DrawTarget t = m_state->target;
    t.clip = clip;
    SetTarget(t);
}

namespace {

// Replaces the whole target, so the origin, the clip list and the record of drawn text do not
// carry over from the bitmap before. The pixel pointer is borrowed: the bitmap slot must hold the
// same bitmap to keep it valid.
void TargetBitmap(DcState& s, BitmapImpl* bitmap)
{
    DrawTarget t;
    t.pixels = bitmap->pixels.data();
    t.width = bitmap->width;
    t.height = bitmap->height;
    t.stride = bitmap->width;
    t.clip = {RECT{0, 0, bitmap->width, bitmap->height}};
    s.target = std::move(t);
}

}  // namespace

// The context passed in is ignored, as memory contexts here share one pixel format.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    DcState& s = *m_state;
    auto bitmap = DefaultMemoryBitmap();
    s.bitmap = MakeSelected(bitmap, WrapperFor(bitmap));
    // Lets Select accept bitmaps; a context set up by SetTarget alone refuses them.
    s.memory = true;
    s.exists = true;
    TargetBitmap(s, static_cast<BitmapImpl*>(bitmap.get()));
    m_hDC = reinterpret_cast<HDC>(this);
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_state->exists)
        return FALSE;
    // A fresh state lets go of the selected objects and resets colours, origins and position. The
    // CDC itself can be set up again afterwards.
    m_state = std::make_unique<DcState>();
    m_state->font = MakeSelected(DefaultFont(), WrapperFor(DefaultFont()));
    auto brush = StockObject(WHITE_BRUSH);
    auto pen = StockObject(BLACK_PEN);
    m_state->brush = MakeSelected(brush, WrapperFor(brush));
    m_state->pen = MakeSelected(pen, WrapperFor(pen));
    m_hDC = nullptr;
    return TRUE;
}

namespace {

Selected* SlotFor(DcState& s, ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Font: return &s.font;
    case ObjectKind::Brush: return &s.brush;
    case ObjectKind::Pen: return &s.pen;
    case ObjectKind::Bitmap: return &s.bitmap;
    }
    return nullptr;
}

// The caller may pass a plain CGdiObject around a font handle. TypedPointer's cast to CFont* would
// then be wrong, so the implementation's own wrapper is stored in its place.
template <class T>
CGdiObject* HandBack(CGdiObject* given, const std::shared_ptr<ObjectImpl>& impl)
{
    return dynamic_cast<T*>(given) ? given : WrapperFor(impl);
}

// Puts impl into its slot; returns the slot's previous entry, or null when refused.
bool Select(DcState& s, const std::shared_ptr<ObjectImpl>& impl, CGdiObject* object, Selected& previous)
{
    if (!impl)
        return false;
    if (impl->kind == ObjectKind::Bitmap) {
        if (!s.memory)
            return false;
        // Copied out before the slot changes. The caller's previous also shares ownership, so the
        // old bitmap lives at least until the caller is done with it.
        previous = s.bitmap;
        s.bitmap = MakeSelected(impl, object);
        TargetBitmap(s, static_cast<BitmapImpl*>(impl.get()));
        return true;
    }
    Selected* slot = SlotFor(s, impl->kind);
    previous = *slot;
    *slot = MakeSelected(impl, object);
    return true;
}

// The slot's object is always of the slot's class (checked when it was selected), so it is
// handed back without being looked at: the caller may have freed it meanwhile.
template <class T>
T* SelectTyped(DcState& s, T* object, ObjectKind kind)
{
    if (!object)
        return nullptr;
    auto impl = Lookup(object->m_hObject);
    // Keeps each slot true to its class: a CPen object that holds a brush handle is refused and
    // the selection stays as it was.
    if (!impl || impl->kind != kind)
        return nullptr;
    Selected previous;
    if (!Select(s, impl, object, previous))
        return nullptr;
    return static_cast<T*>(previous.typed);
}

}  // namespace

CFont* CDC::SelectObject(CFont* font)
{
    return SelectTyped(*m_state, font, ObjectKind::Font);
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return SelectTyped(*m_state, bitmap, ObjectKind::Bitmap);
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return SelectTyped(*m_state, brush, ObjectKind::Brush);
}

CPen* CDC::SelectObject(CPen* pen)
{
    return SelectTyped(*m_state, pen, ObjectKind::Pen);
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    auto impl = Lookup(object->m_hObject);
    if (!impl)
        return nullptr;
    CGdiObject* given = object;
    switch (impl->kind) {
    case ObjectKind::Font: given = HandBack<CFont>(object, impl); break;
    case ObjectKind::Bitmap: given = HandBack<CBitmap>(object, impl); break;
    case ObjectKind::Brush: given = HandBack<CBrush>(object, impl); break;
    case ObjectKind::Pen: given = HandBack<CPen>(object, impl); break;
    }
    Selected previous;
    if (!Select(*m_state, impl, given, previous))
        return nullptr;
    return previous.object;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    auto impl = Lookup(object);
    if (!impl)
        return nullptr;
    Selected previous;
    // A bare handle brings no wrapper along, so the one from WrapperFor is stored for later calls
    // that return an object.
    if (!Select(*m_state, impl, WrapperFor(impl), previous))
        return nullptr;
    return previous.impl ? previous.impl->handle() : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    auto impl = StockObject(index);
    if (!impl)
        return nullptr;
    Selected previous;
    if (!Select(*m_state, impl, WrapperFor(impl), previous))
        return nullptr;
    return previous.object;
}

CFont* CDC::GetCurrentFont() const
{
    return static_cast<CFont*>(m_state->font.typed);
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return static_cast<CBitmap*>(m_state->bitmap.typed);
}

// ---------------------------------------------------------------- coordinates, colours, modes

CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint old(m_state->viewportOrg);
    m_state->viewportOrg = POINT{x, y};
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    return CPoint(m_state->viewportOrg);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old(m_state->windowOrg);
    m_state->windowOrg = POINT{x, y};
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    return CPoint(m_state->windowOrg);
}

int CDC::GetClipBox(LPRECT rect) const
{
    const DcState& s = *m_state;
    CRect box;
    for (const RECT& r : s.target.clip)
        box.UnionRect(&box, &r);
    // The clip list is in device pixels and callers expect logical ones: with dx() at 12, a clip
    // edge at column 20 is reported as 8.
    box.OffsetRect(-s.dx(), -s.dy());
    if (rect)
        *rect = box;
    if (s.target.clip.empty())
        return NULLREGION;
    return s.target.clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    // Keeps the three colour bytes and drops the top one; the former colour is returned so that
    // the caller can restore it.
    return std::exchange(m_state->textColor, color & 0xFFFFFF);
}

COLORREF CDC::GetTextColor() const
{
    return m_state->textColor;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return std::exchange(m_state->bkColor, color & 0xFFFFFF);
}

COLORREF CDC::GetBkColor() const
{
    return m_state->bkColor;
}

int CDC::SetBkMode(int mode)
{
    // An unknown mode changes nothing, and 0 tells the caller so.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_state->bkMode, mode);
}

int CDC::GetBkMode() const
{
    return m_state->bkMode;
}

// ---------------------------------------------------------------- fills and shapes

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    if (brush)
        FillRect(rect, static_cast<HBRUSH>(brush->m_hObject));
}

int CDC::FillRect(LPCRECT rect, HBRUSH brush)
{
    auto impl = Lookup(brush);
    if (!rect || !impl || impl->kind != ObjectKind::Brush)
        return 0;
    auto* b = static_cast<BrushImpl*>(impl.get());
    // A null brush paints nothing, yet counts as success; 0 is kept for a missing rectangle or a
    // handle that is no brush.
    if (b->null)
        return 1;
    int l = rect->left, t = rect->top, r = rect->right, bo = rect->bottom;
    Normalize(l, t, r, bo);
    const DcState& s = *m_state;
    s.clipper().FillRect(l + s.dx(), t + s.dy(), r + s.dx(), bo + s.dy(), ColorToPixel(b->color));
    return 1;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (!rect)
        return;
    FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    DcState& s = *m_state;
    // The colour stays behind as the background colour, so opaque text drawn afterwards gets it
    // too.
    s.bkColor = color & 0xFFFFFF;
    int l = x, t = y, r = x + cx, b = y + cy;
    Normalize(l, t, r, b);
    s.clipper().FillRect(l + s.dx(), t + s.dy(), r + s.dx(), b + s.dy(), ColorToPixel(color));
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    if (!rect || !brush)
        return;
    auto impl = Lookup(brush->m_hObject);
    if (!impl || impl->kind != ObjectKind::Brush || static_cast<BrushImpl*>(impl.get())->null)
        return;
    uint32_t pixel = ColorToPixel(static_cast<BrushImpl*>(impl.get())->color);
    int l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    Normalize(l, t, r, b);
    const DcState& s = *m_state;
    Clipper c = s.clipper();
    l += s.dx(), r += s.dx(), t += s.dy(), b += s.dy();
    // The frame lies inside the rectangle and is one pixel thick whatever pen is selected.
    c.FillRect(l, t, r, t + 1, pixel);
    c.FillRect(l, b - 1, r, b, pixel);
    c.FillRect(l, t, l + 1, b, pixel);
    c.FillRect(r - 1, t, r, b, pixel);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    Normalize(left, top, right, bottom);
    const DcState& s = *m_state;
    FillBox(s, left + s.dx(), top + s.dy(), right + s.dx(), bottom + s.dy());
    return TRUE;
}

BOOL CDC::Rectangle(LPCRECT rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    Normalize(left, top, right, bottom);
    const DcState& s = *m_state;
    if (cornerWidth <= 0 || cornerHeight <= 0) {
        FillBox(s, left + s.dx(), top + s.dy(), right + s.dx(), bottom + s.dy());  // square corners
        return TRUE;
    }
    double l = left + s.dx(), r = right + s.dx(), t = top + s.dy(), b = bottom + s.dy();
    double cw = cornerWidth, ch = cornerHeight;
    int w = PenWidth(s);
    FillRings(
        s, static_cast<int>(t), static_cast<int>(b), [&](int y) { return RoundRectSpan(l, t, r, b, cw, ch, y); },
        [&](int y) {
            // The inner shape is w smaller on each side, and its corner ellipse 2 * w smaller
            // across, which keeps the ring even round the bend. A corner of 8 with a pen of 2
            // leaves an inner corner of 4; from a pen of 4 on, the inside has square corners.
            return RoundRectSpan(l + w, t + w, r - w, b - w, std::max(0.0, cw - 2 * w), std::max(0.0, ch - 2 * w), y);
        });
    return TRUE;
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner)
{
    return rect ? RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y) : FALSE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    Normalize(left, top, right, bottom);
    const DcState& s = *m_state;
    double l = left + s.dx(), r = right + s.dx(), t = top + s.dy(), b = bottom + s.dy();
    // The inner ellipse is inset by w on each side. Once the box is no wider or higher than 2 * w
    // its spans are empty, and FillRings gives the whole ellipse to the pen.
    int w = PenWidth(s);
    FillRings(
        s, static_cast<int>(t), static_cast<int>(b), [&](int y) { return EllipseSpan(l, t, r, b, y); },
        [&](int y) { return EllipseSpan(l + w, t + w, r - w, b - w, y); });
    return TRUE;
}

BOOL CDC::Ellipse(LPCRECT rect)
{
    return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    const DcState& s = *m_state;
    std::vector<POINT> p(points, points + count);
    for (POINT& q : p) {
        q.x += s.dx();
        q.y += s.dy();
    }
    Clipper c = s.clipper();
    BrushImpl* brush = s.brushImpl();
    // Two points enclose nothing, so only the outline is drawn for them.
    if (brush && !brush->null && count >= 3) {
        uint32_t pixel = ColorToPixel(brush->color);
        int top = p[0].y, bottom = p[0].y;
        for (const POINT& q : p) {
            top = std::min<int>(top, q.y);
            bottom = std::max<int>(bottom, q.y);
        }
        RECT visible = c.Bounds();
        top = std::max<int>(top, visible.top);
        bottom = std::min<int>(bottom, visible.bottom);
        std::vector<double> xs;
        for (int y = top; y < bottom; ++y) {
            double yc = y + 0.5;
            xs.clear();
            for (int i = 0; i < count; ++i) {
                const POINT& a = p[i];
                const POINT& b = p[(i + 1) % count];
                // Points are whole numbers and yc ends in .5, so a row never passes through a
                // corner. Horizontal edges therefore never count, and the closed outline is
                // crossed an even number of times.
                if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y))
                    xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // Fills between the first and second crossing, the third and fourth, and so on.
            // Crossings at 2, 6, 8 and 12 leave the stretch from 6 to 8 unpainted, so overlapping
            // parts of an outline make holes.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Pixels whose centres lie in [xa, xb).
                int a = static_cast<int>(std::ceil(xs[i] - 0.5));
                // The right edge is left out: crossings at 2 and 5 give pixels 2, 3 and 4, and a
                // neighbour that starts at 5 does not overlap.
                int b = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
                c.FillSpan(y, a, b, pixel);
            }
        }
    }
    // The outline comes after the fill because it lies on top of it. The index wraps round, which
    // joins the last point to the first.
    int w = PenWidth(s);
    if (w > 0) {
        uint32_t pixel = ColorToPixel(s.penImpl()->color);
        for (int i = 0; i < count; ++i) {
            const POINT& a = p[i];
            const POINT& b = p[(i + 1) % count];
            if (w == 1)
                ThinLine(c, a.x, a.y, b.x, b.y, pixel, false);
            else
                WideLine(c, a.x, a.y, b.x, b.y, w, pixel);
        }
    }
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old(m_state->position);
    // Kept in logical units. LineTo adds the origins when it draws, so changing an origin between
    // the two calls moves the start of the line too.
    m_state->position = POINT{x, y};
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    DcState& s = *m_state;
    POINT from = s.position;
    // The position moves even when there is no pen to draw with, so a chain of LineTo calls stays
    // in step.
    s.position = POINT{x, y};
    int w = PenWidth(s);
    if (w == 0)
        return TRUE;
    uint32_t pixel = ColorToPixel(s.penImpl()->color);
    Clipper c = s.clipper();
    int x0 = from.x + s.dx(), y0 = from.y + s.dy(), x1 = x + s.dx(), y1 = y + s.dy();
    if (w == 1)
        ThinLine(c, x0, y0, x1, y1, pixel, false);
    else
        WideLine(c, x0, y0, x1, y1, w, pixel);
    return TRUE;
}

CPoint CDC::GetCurrentPosition() const
{
    return CPoint(m_state->position);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    const DcState& s = *m_state;
    Clipper c = s.clipper();
    int px = x + s.dx(), py = y + s.dy();
    // A pixel outside the clip list is left alone and reported as CLR_INVALID, not as its present
    // colour.
    if (!c.Inside(px, py))
        return CLR_INVALID;
    c.Plot(px, py, ColorToPixel(color));
    return color & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    const DcState& s = *m_state;
    int px = x + s.dx(), py = y + s.dy();
    // Also guards the read below: Inside is false when there are no pixels, and listed rectangles
    // lie within the buffer.
    if (!s.clipper().Inside(px, py))
        return CLR_INVALID;
    return PixelToColor(s.target.pixels[static_cast<ptrdiff_t>(py) * s.target.stride + px]);
}

// ---------------------------------------------------------------- text

namespace {

FontInstance& FontOf(const DcState& s)
{
    // Made at the first use and held until the program ends, so a reference to it stays valid.
    static std::shared_ptr<FontInstance> fallback = InstanceOf(*DefaultFont());
    auto* font = static_cast<FontImpl*>(s.font.impl.get());
    if (!font)
        return *fallback;
    auto instance = InstanceOf(*font);
    return instance ? *instance : *fallback;
}

// When dx is given it replaces the glyphs' own advances and must have an entry for each glyph.
int Advance(const std::vector<const Glyph*>& glyphs, const int* dx)
{
    int width = 0;
    for (size_t i = 0; i < glyphs.size(); ++i)
        width += dx ? dx[i] : glyphs[i]->advance;
    return width;
}

// Draws glyphs with the cell's top left at device (x, y).
void DrawGlyphs(const DcState& s, FontInstance& font, int x, int y, const std::vector<const Glyph*>& glyphs,
                const int* dx, const RECT* bounds)
{
    Clipper c = s.clipper();
    uint32_t pixel = ColorToPixel(s.textColor);
    // Glyphs are placed from the baseline, not from the top of the cell. With y 100 and ascent 12
    // the baseline is 112, and a glyph whose top is 9 starts at row 103.
    int baseline = y + font.ascent;
    int pen = x;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = *glyphs[i];
        c.Blend(pen + g.left, baseline - g.top, g, pixel, bounds);
        pen += dx ? dx[i] : g.advance;
    }
}

}  // namespace

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    // A negative count draws nothing here, while DrawText takes it as the whole text.
    return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

// ---------------------------------------------------------------- drawn text

namespace {
constexpr size_t kMaxDrawnLines = 64;
}

void DrawnText::Clear() { m_lines.clear(); }

void DrawnText::Add(int size, const RECT& box)
{
    for (Line& line : m_lines) {
        // Pieces with the same top and bottom count as one line: 10 to 50 and 60 to 90 become 10
        // to 90, gap included, and the smaller size wins.
        if (line.box.top == box.top && line.box.bottom == box.bottom) {
            line.size = std::min(line.size, size);
            line.box.left = std::min(line.box.left, box.left);
            line.box.right = std::max(line.box.right, box.right);
            return;
        }
    }
    // Beyond the limit new lines are dropped without notice; pieces of lines already held are
    // still merged above.
    if (m_lines.size() < kMaxDrawnLines)
        m_lines.push_back(Line{size, box});
}

// Gives the smallest size, the widest single line and the height from the topmost to the lowest
// edge. Lines at 0 to 16 and 20 to 36 make a height of 36, with the gap counted. With no lines the
// result is a default TextFit.
TextFit DrawnText::Summary() const
{
    TextFit fit;
    if (m_lines.empty())
        return fit;
    LONG top = m_lines.front().box.top, bottom = m_lines.front().box.bottom;
    fit.size = m_lines.front().size;
    for (const Line& line : m_lines) {
        fit.size = std::min(fit.size, line.size);
        fit.width = std::max(fit.width, static_cast<int>(line.box.right - line.box.left));
        top = std::min(top, line.box.top);
        bottom = std::max(bottom, line.box.bottom);
    }
    fit.height = static_cast<int>(bottom - top);
    return fit;
}

namespace {

// Tells the target's record of drawn text of a line drawn with its cell at device (x, y).
void NoteLine(const DcState& s, const FontInstance& font, int x, int y, int width)
{
    // The box is the full cell in device pixels, before clipping, so text that the clip list hides
    // is recorded as well.
    if (s.target.drawn)
        s.target.drawn->Add(font.height, RECT{x, y, x + width, y + font.height});
}

void ExtTextOutWith(const DcState& s, FontInstance& font, int x, int y, UINT options, LPCRECT rect,
                    const std::wstring& chars, const int* dx)
{
    std::vector<const Glyph*> glyphs;
    font.Glyphs(chars.data(), static_cast<int>(chars.size()), glyphs);
    int px = x + s.dx(), py = y + s.dy();
    Clipper c = s.clipper();
    RECT bounds{};
    bool haveRect = rect != nullptr;
    if (haveRect) {
        bounds = RECT{rect->left + s.dx(), rect->top + s.dy(), rect->right + s.dx(), rect->bottom + s.dy()};
        // This fill comes before the glyphs and ignores the background mode, so it happens with
        // TRANSPARENT too.
        if (options & ETO_OPAQUE)
            c.FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom, ColorToPixel(s.bkColor));
    }
    int width = Advance(glyphs, dx);
    // Opaque text needs its cell filled only if the rectangle has not been filled already. With
    // ETO_CLIPPED the fill stops at the rectangle, like the glyphs.
    if (s.bkMode == OPAQUE && !(haveRect && (options & ETO_OPAQUE))) {
        if (haveRect && (options & ETO_CLIPPED)) {
            RECT cell{px, py, px + width, py + font.height};
            RECT part;
            if (IntersectRect(&part, &cell, &bounds))
                c.FillRect(part.left, part.top, part.right, part.bottom, ColorToPixel(s.bkColor));
        } else {
            c.FillRect(px, py, px + width, py + font.height, ColorToPixel(s.bkColor));
        }
    }
    DrawGlyphs(s, font, px, py, glyphs, dx, haveRect && (options & ETO_CLIPPED) ? &bounds : nullptr);
    if (!chars.empty())
        NoteLine(s, font, px, py, width);
}

}  // namespace

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx)
{
    // A count of 0xFFFFFFFF turns into -1 here, which TextOf takes as the whole text.
    ExtTextOutWith(*m_state, FontOf(*m_state), x, y, options, rect, TextOf(text, static_cast<int>(count)), dx);
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx)
{
    return ExtTextOut(x, y, options, rect, text.GetString(), static_cast<UINT>(text.GetLength()), dx);
}

namespace {

// Splits a text into the lines DrawText shows.
std::vector<std::wstring> LayoutLines(FontInstance& font, const std::wstring& text, UINT format, int maxWidth)
{
    std::vector<std::wstring> lines;
    // Line ends are removed, not replaced by spaces: a break between "a" and "b" gives "ab". The
    // result is one line even for an empty text.
    if (format & DT_SINGLELINE) {
        std::wstring line;
        for (wchar_t ch : text)
            if (ch != L'\r' && ch != L'\n')
                line += ch;
        lines.push_back(line);
        return lines;
    }
    // Starts with one paragraph, so an empty text still yields one empty line and has a height.
    std::vector<std::wstring> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t ch = text[i];
        if (ch == L'\r') {
            // A carriage return and the line feed after it are one break; either of them alone is
            // a break too.
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            paragraphs.emplace_back();
        } else if (ch == L'\n') {
            paragraphs.emplace_back();
        } else {
            paragraphs.back() += ch;
        }
    }
    if (!(format & DT_WORDBREAK))
        return paragraphs;
    std::vector<const Glyph*> glyphs;
    for (const std::wstring& paragraph : paragraphs) {
        glyphs.clear();
        font.Glyphs(paragraph.data(), static_cast<int>(paragraph.size()), glyphs);
        size_t start = 0;
        while (start < paragraph.size()) {
            int width = 0;
            size_t lastBreak = std::wstring::npos;  // a line may end before this index
            size_t i = start;
            for (; i < paragraph.size(); ++i) {
                // A line may end before a space and on both sides of a wide character. Requiring i
                // > start keeps lastBreak beyond start, so each line uses up at least one
                // character and the loop ends.
                if (i > start && (paragraph[i] == L' ' || IsBreakableBefore(paragraph[i]) ||
                                  IsBreakableBefore(paragraph[i - 1])))
                    lastBreak = i;
                width += glyphs[i]->advance;
                // A space may hang over the edge since it is trimmed below. A word without a break
                // point runs past maxWidth until one turns up. With characters 10 wide and a limit
                // of 50, "abcd efgh" passes the limit at "e" and is broken after "abcd".
                if (width > maxWidth && paragraph[i] != L' ' && lastBreak != std::wstring::npos)
                    break;
            }
            if (i >= paragraph.size()) {
                lines.push_back(paragraph.substr(start));
                break;
            }
            std::wstring line = paragraph.substr(start, lastBreak - start);
            while (!line.empty() && line.back() == L' ')
                line.pop_back();
            lines.push_back(line);
            start = lastBreak;
            // Spaces at the break belong to neither line; otherwise the next line would start
            // indented.
            while (start < paragraph.size() && paragraph[start] == L' ')
                ++start;
        }
        // The loop above does not run for an empty paragraph, so its blank line is added here.
        if (paragraph.empty())
            lines.emplace_back();
    }
    return lines;
}

}  // namespace

namespace {

// The three vectors run in step, one entry per line. The glyph pointers are not owned, so a layout
// must be drawn with the font that made it.
struct LaidOut {
    std::vector<std::wstring> lines;
    std::vector<std::vector<const Glyph*>> glyphs;
    std::vector<int> widths;
    int maxWidth = 0;
};

LaidOut Lay(FontInstance& font, const std::wstring& chars, UINT format, int rectWidth)
{
    LaidOut laid;
    laid.lines = LayoutLines(font, chars, format, rectWidth);
    laid.glyphs.resize(laid.lines.size());
    laid.widths.resize(laid.lines.size());
    for (size_t i = 0; i < laid.lines.size(); ++i) {
        font.Glyphs(laid.lines[i].data(), static_cast<int>(laid.lines[i].size()), laid.glyphs[i]);
        laid.widths[i] = Advance(laid.glyphs[i], nullptr);
        laid.maxWidth = std::max(laid.maxWidth, laid.widths[i]);
    }
    return laid;
}

int DrawTextWith(const DcState& s, FontInstance& font, const std::wstring& chars, LPRECT rect, UINT format,
                 TextFit* fit)
{
    int rectWidth = rect->right - rect->left;
    LaidOut laid = Lay(font, chars, format, rectWidth);
    int lineHeight = font.height;
    int totalHeight = lineHeight * static_cast<int>(laid.lines.size());
    if (fit)
        *fit = TextFit{font.height, laid.maxWidth, totalHeight};
    // Only measures: left and top stay, right and bottom are moved to fit the text, and nothing is
    // drawn. When breaking words, the width passed in is the limit for the lines.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + laid.maxWidth;
        rect->bottom = rect->top + totalHeight;
        return totalHeight;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    RECT bounds{rect->left + s.dx(), rect->top + s.dy(), rect->right + s.dx(), rect->bottom + s.dy()};
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &bounds;
    Clipper c = s.clipper();
    for (size_t i = 0; i < laid.lines.size(); ++i, y += lineHeight) {
        int x = rect->left;
        // A line wider than the rectangle gets a negative offset: 120 in 100 starts 10 to the left
        // and sticks out evenly on both sides, where the clip rectangle cuts it unless DT_NOCLIP
        // is set.
        if (format & DT_CENTER)
            x = rect->left + (rectWidth - laid.widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - laid.widths[i];
        int px = x + s.dx(), py = y + s.dy();
        if (s.bkMode == OPAQUE) {
            RECT cell{px, py, px + laid.widths[i], py + lineHeight}, part = cell;
            if (!clip || IntersectRect(&part, &cell, clip))
                c.FillRect(part.left, part.top, part.right, part.bottom, ColorToPixel(s.bkColor));
        }
        DrawGlyphs(s, font, px, py, laid.glyphs[i], nullptr, clip);
        if (!chars.empty())
            NoteLine(s, font, px, py, laid.widths[i]);
    }
    return totalHeight;
}

// The selected font's description (the default font's when none is selected).
LOGFONT SelectedLogFont(const DcState& s)
{
    auto* font = static_cast<FontImpl*>(s.font.impl.get());
    return font ? font->logFont : DefaultFont()->logFont;
}

// The font a text is fitted into a width with: the selected one when the text fits, else the
// same face at the largest smaller cell height that fits, down to two thirds of the height.
std::shared_ptr<FontInstance> FittingFont(const DcState& s, const std::wstring& chars, UINT format, int width,
                                          LOGFONT* fittingLogFont = nullptr)
{
    FontInstance& selected = FontOf(s);
    LOGFONT logFont = SelectedLogFont(s);
    if (fittingLogFont)
        *fittingLogFont = logFont;
    // Null tells the callers to stay with the selected font.
    if (chars.empty() || Lay(selected, chars, format, width).maxWidth <= width)
        return nullptr;
    const int height = logFont.lfHeight == 0 ? 16 : std::abs(static_cast<int>(logFont.lfHeight));
    // The sign of lfHeight says how the height is meant, so it is put back on each height tried.
    const int sign = logFont.lfHeight < 0 ? -1 : 1;
    // Two thirds, rounded up: height 16 gives 11, so 15 down to 11 are tried.
    const int floor = (2 * height + 2) / 3;
    std::shared_ptr<FontInstance> font;
    for (int h = height - 1; h >= floor && h > 0; --h) {
        logFont.lfHeight = sign * h;
        font = ResolveFont(logFont);
        // Written at each try, so it ends up describing the font that is returned.
        if (fittingLogFont)
            *fittingLogFont = logFont;
        if (Lay(*font, chars, format, width).maxWidth <= width)
            return font;
    }
    // Even the smallest size was too wide. It is returned all the same, so callers cannot take a
    // font from here as proof that the text fits.
    return font;
}

}  // namespace

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
{
    if (!rect)
        return 0;
    return DrawTextWith(*m_state, FontOf(*m_state), TextOf(text, count), rect, format, nullptr);
}

TextFit CDC::DrawTextFitted(const CString& text, LPRECT rect, UINT format)
{
    TextFit fit;
    if (!rect)
        return fit;
    std::wstring chars = text.str();
    // Holding the pointer in a local keeps the smaller font alive while it is drawn with.
    auto font = FittingFont(*m_state, chars, format, rect->right - rect->left);
    DrawTextWith(*m_state, font ? *font : FontOf(*m_state), chars, rect, format, &fit);
    return fit;
}

TextFit CDC::ExtTextOutFitted(int x, int y, UINT options, LPCRECT rect, const CString& text, const RECT& fitTo)
{
    std::wstring chars = text.str();
    FontInstance& selected = FontOf(*m_state);
    auto fitted = FittingFont(*m_state, chars, DT_SINGLELINE, fitTo.right - x);
    FontInstance& font = fitted ? *fitted : selected;
    // Centres the smaller cell on the selected font's: 12 in place of 16 starts 2 lower, so the
    // text stays level with its neighbours.
    const int top = y + (selected.height - font.height) / 2;
    ExtTextOutWith(*m_state, font, x, top, options, rect, chars, nullptr);
    std::vector<const Glyph*> glyphs;
    font.Glyphs(chars.data(), static_cast<int>(chars.size()), glyphs);
    return TextFit{font.height, Advance(glyphs, nullptr), font.height};
}

int CDC::FittingHeight(const CString& text, int width, UINT format) const
{
    auto font = FittingFont(*m_state, text.str(), format, width);
    return font ? font->height : FontOf(*m_state).height;
}

BOOL CDC::GetFittingLogFont(const CString& text, int width, UINT format, LOGFONT* logFont) const
{
    if (!logFont)
        return FALSE;
    // Only the description is wanted, so the font itself is dropped. TRUE does not mean that the
    // text fits.
    FittingFont(*m_state, text.str(), format, width, logFont);
    return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    FontInstance& font = FontOf(*m_state);
    std::wstring chars = TextOf(text, count);
    std::vector<const Glyph*> glyphs;
    font.Glyphs(chars.data(), static_cast<int>(chars.size()), glyphs);
    // The height is that of one cell even for an empty text, and line breaks in the text start no
    // new line.
    return CSize(Advance(glyphs, nullptr), font.height);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC metrics) const
{
    if (!metrics)
        return FALSE;
    FontInstance& font = FontOf(*m_state);
    TEXTMETRIC tm{};
    tm.tmHeight = font.height;
    tm.tmAscent = font.ascent;
    tm.tmDescent = font.descent;
    tm.tmAveCharWidth = font.aveCharWidth;
    tm.tmMaxCharWidth = font.maxCharWidth;
    tm.tmWeight = font.weight;
    *metrics = tm;
    return TRUE;
}

// ---------------------------------------------------------------- copies and capabilities

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    const DcState& d = *m_state;
    if (width <= 0 || height <= 0)
        return FALSE;
    Clipper c = d.clipper();
    int dx = x + d.dx(), dy = y + d.dy();
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
        return PatBlt(x, y, width, height, rop);
    if (rop != SRCCOPY || !source || !source->m_state->target.pixels)
        return FALSE;
    const DcState& s = *source->m_state;
    int sx = xSource + s.dx(), sy = ySource + s.dy();
    // Only where the source has pixels.
    int l = std::max(0, -sx), t = std::max(0, -sy);
    // l, t, r and b are offsets within the block. With sx -3, width 10 and a source 5 wide, l is 3
    // and r is 8, which reads source columns 0 to 4. The source's clip list plays no part.
    int r = std::min(width, s.target.width - sx), b = std::min(height, s.target.height - sy);
    if (l >= r || t >= b)
        return TRUE;
    const uint32_t* from = s.target.pixels;
    int fromStride = s.target.stride;
    std::vector<uint32_t> copy;
    // Without the copy, moving a block down by one row would read each row after it had been
    // overwritten by the one above.
    if (s.target.pixels == d.target.pixels) {
        // The same pixels on both sides: copy the source block first.
        copy.resize(static_cast<size_t>(r - l) * static_cast<size_t>(b - t));
        for (int row = t; row < b; ++row)
            std::memcpy(copy.data() + static_cast<size_t>(row - t) * (r - l),
                        from + static_cast<ptrdiff_t>(sy + row) * fromStride + sx + l, sizeof(uint32_t) * (r - l));
        from = copy.data() - static_cast<ptrdiff_t>(t) * (r - l) - l;
        fromStride = r - l;
        sx = 0;
        sy = 0;
    }
    for (const RECT& clip : d.target.clip) {
        // Listed rectangles lie inside the buffer, so cutting to them is all that keeps the memcpy
        // below within the target's rows.
        int cl = std::max<int>(dx + l, clip.left), cr = std::min<int>(dx + r, clip.right);
        int ct = std::max<int>(dy + t, clip.top), cb = std::min<int>(dy + b, clip.bottom);
        if (cl >= cr)
            continue;
        for (int row = ct; row < cb; ++row) {
            int srow = row - dy;
            const uint32_t* in = from + static_cast<ptrdiff_t>(sy + srow) * fromStride + sx + (cl - dx);
            std::memcpy(c.pixels + static_cast<ptrdiff_t>(row) * c.stride + cl, in, sizeof(uint32_t) * (cr - cl));
        }
    }
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    const DcState& s = *m_state;
    uint32_t pixel;
    if (rop == BLACKNESS)
        pixel = 0;
    else if (rop == WHITENESS)
        pixel = 0xFFFFFF;
    else if (rop == PATCOPY) {
        BrushImpl* brush = s.brushImpl();
        if (!brush || brush->null)
            return TRUE;
        pixel = ColorToPixel(brush->color);
    } else {
        return FALSE;
    }
    int l = x, t = y, r = x + width, b = y + height;
    // Negative sizes reach to the left or upwards: x 10 with width -4 fills columns 6 to 9. BitBlt
    // has already refused such sizes before it calls here.
    Normalize(l, t, r, b);
    s.clipper().FillRect(l + s.dx(), t + s.dy(), r + s.dx(), b + s.dy(), pixel);
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const
{
    const DcState& s = *m_state;
    switch (index) {
    // A memory context reports the screen's size and not its bitmap's, so layouts worked out on it
    // match the screen.
    case HORZRES: return s.memory || !s.target.pixels ? SCREEN_WIDTH : s.target.width;
    case VERTRES: return s.memory || !s.target.pixels ? SCREEN_HEIGHT : s.target.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}
