// The window tree: records, z-order, geometry, visibility, invalidation and painting.
#include <algorithm>
#include <cstdio>
#include "platform/Display.h"
#include "platform/ui/wnd/WndInternal.h"

// Holds the window tree and turns changes to it into repainted screen areas. Places are stored
// relative to the parent and worked out for the screen by climbing to the desktop; what shows of a
// window is a list of rectangles with the windows above cut away. Invalidation only widens a mark
// on the record and sets anyInvalid. A later pass collects the marked handles, parents before
// children, and sends WM_PAINT; the CPaintDC made by the handler turns the mark into its clip and
// clears it.
WindowSystem& Ws()
{
    static WindowSystem* system = [] {
        auto* ws = new WindowSystem;  // outlives every window, also at static destruction
        // IsShown climbs as far as the desktop, so without this bit no window would count as
        // shown.
        ws->desktop.style = WS_VISIBLE;
        ws->desktop.rect = RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        return ws;
    }();
    return *system;
}

void ClaimUiThread()
{
    WindowSystem& ws = Ws();
    if (ws.uiThreadSet.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(ws.queueLock);
    // Asked again under the lock: two threads may both have passed the first test, and only one
    // may claim.
    if (!ws.uiThreadSet.load(std::memory_order_relaxed)) {
        ws.uiThread = std::this_thread::get_id();
        // Stored after uiThread, with release order, so a thread that reads true here also sees
        // the finished id.
        ws.uiThreadSet.store(true, std::memory_order_release);
    }
}

bool OnUiThread()
{
    WindowSystem& ws = Ws();
    return ws.uiThreadSet.load(std::memory_order_acquire) && ws.uiThread == std::this_thread::get_id();
}

// ---------------------------------------------------------------- regions
bool RectsIntersect(const RECT& a, const RECT& b)
{
    // Strict comparisons, since right and bottom are excluded: {0,0,10,10} and {10,0,20,10} only
    // touch and do not intersect.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT r;
    ::IntersectRect(&r, &a, &b);
    return r;
}

void SubtractRect(std::vector<RECT>& region, const RECT& cut)
{
    // Most cuts (the siblings beside a window) miss the region: nothing to build then.
    if (std::none_of(region.begin(), region.end(), [&](const RECT& r) { return RectsIntersect(r, cut); }))
        return;
    std::vector<RECT> out;
    out.reserve(region.size() + 4);
    // Each rectangle hit is replaced by up to four pieces around the cut. {0,0,100,100} less
    // {20,30,60,70} leaves {0,0,100,30} above, {0,70,100,100} below, {0,30,20,70} left and
    // {60,30,100,70} right.
    for (const RECT& r : region) {
        if (!RectsIntersect(r, cut)) {
            out.push_back(r);
            continue;
        }
        if (r.top < cut.top)
            out.push_back(RECT{r.left, r.top, r.right, cut.top});
        if (cut.bottom < r.bottom)
            out.push_back(RECT{r.left, cut.bottom, r.right, r.bottom});
        // The side pieces span only the rows shared with the cut; the strips above and below
        // already took the full width, so no two pieces overlap.
        LONG top = std::max(r.top, cut.top);
        LONG bottom = std::min(r.bottom, cut.bottom);
        if (r.left < cut.left)
            out.push_back(RECT{r.left, top, cut.left, bottom});
        if (cut.right < r.right)
            out.push_back(RECT{cut.right, top, r.right, bottom});
    }
    region.swap(out);
}

static void IntersectRegion(std::vector<RECT>& region, const RECT& with)
{
    std::vector<RECT> out;
    for (const RECT& r : region) {
        RECT i = IntersectRects(r, with);
        // Empty results are dropped, so that region.empty() tells the callers that nothing is
        // left.
        if (!IsRectEmpty(&i))
            out.push_back(i);
    }
    region.swap(out);
}

static RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// ---------------------------------------------------------------- records and geometry
WindowRecord* LookupWindow(HWND window)
{
    if (!window)
        return nullptr;
    WindowSystem& ws = Ws();
    // Only this thread changes the table, so it may read without the lock. A destroyed window is
    // no longer in the table, which is why callers keep a handle across a dispatch and look it up
    // again.
    if (OnUiThread()) {
        auto it = ws.table.find(window);
        return it == ws.table.end() ? nullptr : it->second;
    }
    std::lock_guard<std::mutex> guard(ws.tableLock);
    auto it = ws.table.find(window);
    return it == ws.table.end() ? nullptr : it->second;
}

WindowRecord* RecordOf(const CWnd* window) { return window ? LookupWindow(window->m_hWnd) : nullptr; }

int BorderOf(const WindowRecord* record) { return (record->style & WS_BORDER) ? 1 : 0; }

POINT ClientOriginOnScreen(const WindowRecord* record)
{
    POINT p{0, 0};
    // Stops before the desktop, which has no parent. A borderless child at (10,20) in a bordered
    // top-level window at (100,50) gets the origin (10+100+1, 20+50+1) = (111,71).
    for (const WindowRecord* r = record; r && r->parent; r = r->parent) {
        p.x += r->rect.left + BorderOf(r);
        p.y += r->rect.top + BorderOf(r);
    }
    return p;
}

RECT WindowRectOnScreen(const WindowRecord* record)
{
    if (!record->parent)
        return record->rect;
    POINT o = ClientOriginOnScreen(record->parent);
    return Offset(record->rect, o.x, o.y);
}

RECT ClientRectOnScreen(const WindowRecord* record)
{
    RECT w = WindowRectOnScreen(record);
    int b = BorderOf(record);
    RECT c{w.left + b, w.top + b, w.right - b, w.bottom - b};
    // A window narrower than its two borders would give an inverted rectangle: from 10 to 11 with
    // a border, left is 11 and right 10. It is made empty instead.
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    return c;
}

bool IsShown(const WindowRecord* record)
{
    // A window shows only if its whole chain of parents is visible. Null passes the loop and
    // yields true, so callers test for it first.
    for (const WindowRecord* r = record; r; r = r->parent) {
        if (!(r->style & WS_VISIBLE))
            return false;
    }
    return true;
}

std::vector<RECT> VisibleRegion(const WindowRecord* record, bool clientOnly)
{
    std::vector<RECT> region;
    if (!IsShown(record))
        return region;
    RECT start = clientOnly ? ClientRectOnScreen(record) : WindowRectOnScreen(record);
    // Clipped to the screen here because BlackOut writes pixels without testing their bounds.
    start = IntersectRects(start, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    if (IsRectEmpty(&start))
        return region;
    region.push_back(start);
    // At each level the region is clipped to the parent's client area and loses what the higher
    // siblings cover. The window's own children are not cut out: they are painted again on top of
    // it.
    for (const WindowRecord* node = record; node->parent; node = node->parent) {
        const WindowRecord* parent = node->parent;
        // The desktop needs no clipping, as the start was already cut to the screen.
        if (parent->parent)
            IntersectRegion(region, ClientRectOnScreen(parent));
        // The later siblings lie above: their rectangles, from the parent's client origin.
        const POINT origin = ClientOriginOnScreen(parent);
        // The window must be in its parent's list, since the step past it would otherwise run
        // beyond the end.
        auto it = std::find(parent->children.begin(), parent->children.end(), node);
        for (++it; it != parent->children.end() && !region.empty(); ++it) {
            if ((*it)->style & WS_VISIBLE)
                SubtractRect(region, Offset((*it)->rect, origin.x, origin.y));
        }
        if (region.empty())
            break;
    }
    return region;
}

// ---------------------------------------------------------------- invalidation
void InvalidateClient(WindowRecord* record, const RECT* clientRect, bool erase)
{
    // The desktop has no parent and takes no mark here; its exposed part is kept in
    // desktopInvalidRect.
    if (!record || !record->parent)
        return;
    RECT client = ClientRectOnScreen(record);
    RECT whole{0, 0, client.right - client.left, client.bottom - client.top};
    RECT part = clientRect ? IntersectRects(*clientRect, whole) : whole;
    if (IsRectEmpty(&part))
        return;
    // One bounding rectangle is kept, not a list: {0,0,10,10} and then {50,50,60,60} become
    // {0,0,60,60}.
    if (record->hasInvalid)
        UnionRect(&record->invalid, &record->invalid, &part);
    else
        record->invalid = part;
    record->hasInvalid = true;
    // An erase once asked for stays until the paint, even if later calls do not ask for it.
    record->erase = record->erase || erase;
    Ws().anyInvalid = true;
}

// Each shown window of the list is invalidated where it lies over the screen rectangle.
static void InvalidateShownOver(const std::vector<WindowRecord*>& windows, const RECT& screenRect)
{
    // Marks one level only. Deeper windows get their mark when PaintOne reaches their parent.
    for (WindowRecord* window : windows) {
        if (!(window->style & WS_VISIBLE))
            continue;
        const RECT area = WindowRectOnScreen(window);
        if (!RectsIntersect(area, screenRect))
            continue;
        const RECT client = ClientRectOnScreen(window);
        // In client coordinates the hit may reach over the border, even below zero;
        // InvalidateClient cuts it back.
        RECT hit = Offset(IntersectRects(area, screenRect), -client.left, -client.top);
        InvalidateClient(window, &hit, true);
    }
}

// A parent paints under its children, so the children over the part it paints are painted
// again after it.
static void InvalidateChildrenOver(WindowRecord* record, const RECT& clientPart)
{
    RECT client = ClientRectOnScreen(record);
    InvalidateShownOver(record->children, Offset(clientPart, client.left, client.top));
}

// Hidden children are marked too, but CollectInvalid passes over them while they are hidden.
void InvalidateTree(WindowRecord* record)
{
    InvalidateClient(record, nullptr, true);
    for (WindowRecord* child : record->children)
        InvalidateTree(child);
}

void ExposeScreenRect(const RECT& screenRect)
{
    WindowSystem& ws = Ws();
    RECT exposed = IntersectRects(screenRect, RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    if (IsRectEmpty(&exposed))
        return;
    if (ws.desktopInvalid)
        UnionRect(&ws.desktopInvalidRect, &ws.desktopInvalidRect, &exposed);
    else
        ws.desktopInvalidRect = exposed;
    ws.desktopInvalid = true;
    ws.anyInvalid = true;
    // The top-level windows are marked as well as the desktop; PaintDesktop later blackens only
    // what none of the visible ones covers.
    InvalidateShownOver(ws.desktop.children, exposed);
}

// ---------------------------------------------------------------- painting
static DrawTarget ScreenTarget(POINT origin, std::vector<RECT> clip)
{
    FrameBuffer& screen = GetScreen();
    DrawTarget target;
    target.pixels = screen.pixels;
    target.width = SCREEN_WIDTH;
    target.height = SCREEN_HEIGHT;
    target.stride = SCREEN_WIDTH;
    target.origin = origin;
    target.clip = std::move(clip);
    // Set when the target is handed out, because the drawing done through it does not come back
    // here.
    Ws().screenDirty.store(true, std::memory_order_relaxed);
    return target;
}

// Where a client DC (clientOnly) or a window DC draws: from the area's corner, clipped to what of
// it shows; nowhere for a window that is gone.
static DrawTarget WindowAreaTarget(HWND window, bool clientOnly)
{
    WindowRecord* record = LookupWindow(window);
    if (!record)
        return ScreenTarget(POINT{0, 0}, {});
    const RECT area = clientOnly ? ClientRectOnScreen(record) : WindowRectOnScreen(record);
    DrawTarget target = ScreenTarget(POINT{area.left, area.top}, VisibleRegion(record, clientOnly));
    target.drawn = record->drawn;
    return target;
}

// Paints the screen black over the region.
static void BlackOut(const std::vector<RECT>& region)
{
    if (region.empty())
        return;
    FrameBuffer& screen = GetScreen();
    for (const RECT& r : region) {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                screen.at(x, y) = 0;
    }
    Ws().screenDirty.store(true, std::memory_order_relaxed);
}

static void PaintFrame(WindowRecord* record)
{
    if (!BorderOf(record))
        return;
    // The frame is what shows of the window rectangle less its client area, so a covering window
    // is not drawn over.
    std::vector<RECT> frame = VisibleRegion(record, false);
    SubtractRect(frame, ClientRectOnScreen(record));
    BlackOut(frame);
}

static void PaintDesktop()
{
    WindowSystem& ws = Ws();
    if (!ws.desktopInvalid)
        return;
    ws.desktopInvalid = false;
    std::vector<RECT> region{ws.desktopInvalidRect};
    for (WindowRecord* top : ws.desktop.children) {
        if (top->style & WS_VISIBLE)
            SubtractRect(region, WindowRectOnScreen(top));
    }
    BlackOut(region);
}

// Takes a handle because the handler of a window painted earlier in the pass may have destroyed
// this one.
static void PaintOne(HWND handle)
{
    WindowRecord* record = LookupWindow(handle);
    if (!record || !record->hasInvalid)
        return;
    if (!IsShown(record)) {
        record->hasInvalid = false;
        record->erase = false;
        return;
    }
    // The frame lies outside the client area, so it is painted before the region is narrowed to
    // the client's invalid part.
    if (record->erase)
        PaintFrame(record);
    std::vector<RECT> region = VisibleRegion(record, true);
    RECT client = ClientRectOnScreen(record);
    IntersectRegion(region, Offset(record->invalid, client.left, client.top));
    // Wholly covered or outside its parent: the mark is dropped and no WM_PAINT is sent.
    if (region.empty()) {
        record->hasInvalid = false;
        record->erase = false;
        return;
    }
    // Done before the dispatch, as the handler clears the mark and may destroy the record.
    // Children not yet in this pass's order wait for the next one, for which anyInvalid is set
    // again.
    InvalidateChildrenOver(record, record->invalid);
    DispatchToWindow(record, WM_PAINT, 0, 0);
}

static void CollectInvalid(WindowRecord* record, std::vector<HWND>& out)
{
    if (!(record->style & WS_VISIBLE))
        return;
    // Added before its children, and the children bottom first, so that what lies above is painted
    // later.
    if (record->hasInvalid && record->parent)
        out.push_back(record->handle);
    for (WindowRecord* child : record->children)
        CollectInvalid(child, out);
}

// The screen shot copies the screen under ScreenPaintMutex while the loop cannot run it on the
// user-interface thread; painting holds the lock once per thread, however deep it nests.
static thread_local int g_paintLockDepth = 0;
class ScreenPaintLock {
public:
    ScreenPaintLock()
    {
        // PaintInvalidWindows brings the depth to 1 and locks; a handler calling UpdateWindow
        // brings it to 2 without locking, and its return to 1 keeps the lock held.
        if (g_paintLockDepth++ == 0)
            ScreenPaintMutex().lock();
    }
    ~ScreenPaintLock()
    {
        if (--g_paintLockDepth == 0)
            ScreenPaintMutex().unlock();
    }
    ScreenPaintLock(const ScreenPaintLock&) = delete;
    ScreenPaintLock& operator=(const ScreenPaintLock&) = delete;
};

// These two tell PaintInOrder whether a handler made a CPaintDC for the window being painted; the
// constructor sets g_paintBegun when the handles match.
static thread_local HWND g_paintingWindow = nullptr;
static thread_local bool g_paintBegun = false;

// Paints the windows in the order given; a window whose handler began no paint is left valid
// all the same.
static void PaintInOrder(const std::vector<HWND>& order)
{
    for (HWND handle : order) {
        // Saved and put back because a handler can start a nested paint through UpdateWindow.
        HWND savedWindow = g_paintingWindow;
        bool savedBegun = g_paintBegun;
        g_paintingWindow = handle;
        g_paintBegun = false;
        PaintOne(handle);
        // Without this a handler that makes no CPaintDC would be called in each pass. After a
        // begun paint the mark is left alone, since the handler may have invalidated the window
        // anew.
        if (!g_paintBegun) {
            if (WindowRecord* record = LookupWindow(handle)) {
                record->hasInvalid = false;
                record->erase = false;
            }
        }
        g_paintingWindow = savedWindow;
        g_paintBegun = savedBegun;
    }
}

bool PaintInvalidWindows()
{
    WindowSystem& ws = Ws();
    if (!ws.anyInvalid)
        return false;
    // Cleared before painting, so that marks made by the handlers ask for another pass.
    ws.anyInvalid = false;
    ScreenPaintLock lock;
    PaintDesktop();
    std::vector<HWND> order;
    CollectInvalid(&ws.desktop, order);
    PaintInOrder(order);
    return !order.empty();
}

void PaintSubtree(WindowRecord* record)
{
    if (!record || !IsShown(record))
        return;
    ScreenPaintLock lock;
    const HWND root = record->handle;
    // A parent's paint makes its children invalid again: paint until the subtree is done.
    for (int pass = 0; pass < 8; ++pass) {
        // Looked up in each pass, as a handler may destroy the root. The limit of eight passes
        // ends the loop for a window that invalidates itself while painting; its mark then stays
        // for PaintInvalidWindows.
        WindowRecord* r = LookupWindow(root);
        if (!r)
            return;
        std::vector<HWND> order;
        CollectInvalid(r, order);
        if (order.empty())
            return;
        PaintInOrder(order);
    }
}

// ---------------------------------------------------------------- device contexts
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    WindowRecord* record = LookupWindow(m_hWnd);
    if (!record) {
        SetTarget(ScreenTarget(POINT{0, 0}, {}));
        return;
    }
    RECT client = ClientRectOnScreen(record);
    std::vector<RECT> clip;
    // With nothing invalid the clip stays empty, so this DC draws nothing.
    if (record->hasInvalid) {
        clip = VisibleRegion(record, true);
        IntersectRegion(clip, Offset(record->invalid, client.left, client.top));
        m_ps.rcPaint = record->invalid;
    }
    m_ps.fErase = record->erase ? TRUE : FALSE;
    bool erase = record->erase;
    // Cleared before the erase message and the handler's drawing, so that an invalidation made
    // during them is kept.
    record->hasInvalid = false;
    record->erase = false;
    if (g_paintingWindow == m_hWnd)
        g_paintBegun = true;
    record->drawn->Clear();
    DrawTarget target = ScreenTarget(POINT{client.left, client.top}, std::move(clip));
    target.drawn = record->drawn;
    SetTarget(target);
    m_ps.hdc = GetSafeHdc();
    // The background is erased while the DC is being constructed, so the handler starts on a
    // filled area. The cast to CDC comes first because the receiver reads wParam back as a CDC
    // pointer.
    if (erase && !GetTarget().clip.empty())
        DispatchToWindow(record, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0);
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    // Unlike CPaintDC, this neither looks at the invalid mark nor clears it: the clip is the whole
    // visible client area.
    SetTarget(WindowAreaTarget(m_hWnd, true));
}

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    SetTarget(WindowAreaTarget(m_hWnd, false));
}
