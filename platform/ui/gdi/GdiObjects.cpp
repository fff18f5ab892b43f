// The drawing objects and their handle table.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>
#include <unordered_map>
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi {

// Keeps drawing objects alive behind handles, and implements the functions and wrapper classes
// that create, read and free them, along with the rectangle arithmetic. A handle is the object's
// own address; a table under a mutex maps it to a shared_ptr, so what Lookup returns stays alive
// even if the handle is deleted meanwhile. Create functions build an object and pass it to
// Register, and a wrapper stores the handle and, if it owns it, deletes it in its destructor.
// Stock objects are made on first request and DeleteObject refuses them.
ObjectImpl::~ObjectImpl()
{
    // The wrapper only names this object; it must not free it again.
    if (wrapper)
        wrapper->m_hObject = nullptr;
}

namespace {

// The 1 x 1 bitmap of a memory context that has none selected.
constexpr int kMemoryBitmapStock = 1000;

std::mutex& TableMutex()
{
    // Never destroyed, like the table below, because wrappers with static lifetime may still call
    // DeleteObject while the program exits.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::unordered_map<HGDIOBJ, std::shared_ptr<ObjectImpl>>& Table()
{
    static auto* table = new std::unordered_map<HGDIOBJ, std::shared_ptr<ObjectImpl>>;
    return *table;
}

template <class Wrapper>
class Unowned : public Wrapper {
public:
    // With m_owned false, neither the wrapper's destructor nor its DeleteObject frees the object
    // it names.
    Unowned() { this->m_owned = false; }
};

// A wrapper that names an object without owning it.
template <class Wrapper>
std::unique_ptr<CGdiObject> MakeWrapper(HGDIOBJ handle)
{
    auto wrapper = std::make_unique<Unowned<Wrapper>>();
    wrapper->m_hObject = handle;
    return wrapper;
}

// The wrapper's class follows the object's kind, so the CGdiObject pointer that WrapperFor returns
// can be cast to CFont, CBitmap, CBrush or CPen accordingly.
std::unique_ptr<CGdiObject> NewWrapper(ObjectImpl& object)
{
    switch (object.kind) {
    case ObjectKind::Font: return MakeWrapper<CFont>(object.handle());
    case ObjectKind::Bitmap: return MakeWrapper<CBitmap>(object.handle());
    case ObjectKind::Brush: return MakeWrapper<CBrush>(object.handle());
    case ObjectKind::Pen: return MakeWrapper<CPen>(object.handle());
    }
    return nullptr;
}

std::shared_ptr<ObjectImpl> MakeStock(int index)
{
    auto brush = [](bool null, COLORREF color) {
        auto b = std::make_shared<BrushImpl>();
        b->null = null;
        b->color = color;
        return std::shared_ptr<ObjectImpl>(b);
    };
    auto pen = [](bool null, COLORREF color) {
        auto p = std::make_shared<PenImpl>();
        p->null = null;
        p->color = color;
        return std::shared_ptr<ObjectImpl>(p);
    };
    switch (index) {
    case WHITE_BRUSH: return brush(false, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(false, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(false, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(false, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(false, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(true, 0);
    case WHITE_PEN: return pen(false, RGB(255, 255, 255));
    case BLACK_PEN: return pen(false, RGB(0, 0, 0));
    case NULL_PEN: return pen(true, 0);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        // The font of a context that has none selected.
        auto font = std::make_shared<FontImpl>();
        font->logFont.lfHeight = 16;
        font->logFont.lfWeight = FW_NORMAL;
        // Copies one character less than the array holds; the last one stays zero from the
        // initialisation and ends the name.
        std::wcsncpy(font->logFont.lfFaceName, L"\u9ed1\u4f53", LF_FACESIZE - 1);
        return font;
    }
    case kMemoryBitmapStock: return MakeBitmap(1, 1, 0);
    default: return nullptr;
    }
}

}  // namespace

HGDIOBJ Register(std::shared_ptr<ObjectImpl> object)
{
    if (!object)
        return nullptr;
    // Taken before the move below, which leaves object null.
    HGDIOBJ handle = object->handle();
    std::lock_guard<std::mutex> lock(TableMutex());
    Table()[handle] = std::move(object);
    return handle;
}

std::shared_ptr<ObjectImpl> Lookup(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> lock(TableMutex());
    // The handle serves as a key and is not dereferenced, so a value that is not registered gives
    // null.
    auto it = Table().find(handle);
    return it == Table().end() ? nullptr : it->second;
}

std::shared_ptr<ObjectImpl> StockObject(int index)
{
    static std::mutex mutex;
    static std::unordered_map<int, std::shared_ptr<ObjectImpl>>* stock =
        new std::unordered_map<int, std::shared_ptr<ObjectImpl>>;
    // Held while the object is made and registered, so two threads asking for one index get the
    // same object. Register takes the table mutex inside this one; code that holds the table mutex
    // must therefore not call StockObject.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = stock->find(index);
    if (it != stock->end())
        return it->second;
    auto object = MakeStock(index);
    if (!object)
        return nullptr;
    // Marked before Register puts it in the table, so DeleteObject cannot find it unmarked.
    object->stock = true;
    if (!object->wrapper)
        object->wrapper = NewWrapper(*object);
    Register(object);
    (*stock)[index] = object;
    return object;
}

std::shared_ptr<FontImpl> DefaultFont()
{
    // The cast holds because MakeStock builds a FontImpl for SYSTEM_FONT.
    static auto font = std::static_pointer_cast<FontImpl>(StockObject(SYSTEM_FONT));
    return font;
}

std::shared_ptr<ObjectImpl> DefaultMemoryBitmap()
{
    return StockObject(kMemoryBitmapStock);
}

// The wrapper is made on first request and belongs to the object, so the returned pointer is good
// for as long as the object lives.
CGdiObject* WrapperFor(const std::shared_ptr<ObjectImpl>& object)
{
    if (!object)
        return nullptr;
    if (!object->wrapper)
        object->wrapper = NewWrapper(*object);
    return object->wrapper.get();
}

std::shared_ptr<BitmapImpl> MakeBitmap(int width, int height, uint32_t pixel)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto bitmap = std::make_shared<BitmapImpl>();
    bitmap->width = width;
    bitmap->height = height;
    // Widened before multiplying: 50000 x 50000 is 2.5 billion pixels, more than an int holds.
    bitmap->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
    return bitmap;
}

}  // namespace gdi

using namespace gdi;

BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    std::shared_ptr<ObjectImpl> doomed;  // freed after the lock is released
    {
        std::lock_guard<std::mutex> lock(TableMutex());
        auto it = Table().find(object);
        if (it == Table().end() || it->second->stock)
            return FALSE;
        // Moved out first, since erasing the entry with its pointer could run the destructor under
        // the lock. If someone else still holds a reference, the object lives until that one goes.
        doomed = std::move(it->second);
        Table().erase(it);
    }
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    // The upper limit keeps internal indexes such as kMemoryBitmapStock out of this function's
    // reach.
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    auto object = StockObject(index);
    return object ? object->handle() : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<BrushImpl>();
    brush->color = color & 0xFFFFFF;
    return Register(brush);
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto pen = std::make_shared<PenImpl>();
    // PS_NULL is the one style that is recorded; a width of 0 or less becomes 1.
    pen->null = style == PS_NULL;
    pen->width = std::max(1, width);
    pen->color = color & 0xFFFFFF;
    return Register(pen);
}

HFONT CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont)
        return nullptr;
    auto font = std::make_shared<FontImpl>();
    font->logFont = *logFont;
    // The caller's name may fill the whole array, so the end is forced.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return Register(font);
}

HBITMAP CreateBitmapPixels(int width, int height, uint32_t pixel)
{
    // MakeBitmap gives null for a width or height of 0 or less, and Register turns that into a
    // null handle.
    return Register(MakeBitmap(width, height, pixel));
}

// Returns the number of bytes written, or 0 for an unknown handle, a null or too small buffer, or
// a brush or pen.
int GetObject(HGDIOBJ object, int size, void* buffer)
{
    auto impl = Lookup(object);
    if (!impl)
        return 0;
    if (impl->kind == ObjectKind::Bitmap) {
        if (!buffer || size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        auto* bitmap = static_cast<BitmapImpl*>(impl.get());
        BITMAP info{};
        info.bmType = 0;
        info.bmWidth = bitmap->width;
        info.bmHeight = bitmap->height;
        info.bmWidthBytes = bitmap->width * 4;
        info.bmPlanes = 1;
        info.bmBitsPixel = 32;
        // Points at the bitmap's own pixels, not at a copy, so it is good while the bitmap lives.
        info.bmBits = bitmap->pixels.data();
        *static_cast<BITMAP*>(buffer) = info;
        return sizeof(BITMAP);
    }
    if (impl->kind == ObjectKind::Font) {
        if (!buffer || size < static_cast<int>(sizeof(LOGFONT)))
            return 0;
        *static_cast<LOGFONT*>(buffer) = static_cast<FontImpl*>(impl.get())->logFont;
        return sizeof(LOGFONT);
    }
    return 0;
}

// ---------------------------------------------------------------- CGdiObject and kin

CGdiObject::~CGdiObject()
{
    if (m_owned && m_hObject)
        ::DeleteObject(m_hObject);
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    // A handle already held is not replaced, as it would be lost without being freed.
    if (m_hObject || !object)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    // From here the caller has to free the object; this wrapper's destructor no longer sees it.
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // The wrapper is emptied first, so it can take a new object whatever the deletion returns.
    HGDIOBJ object = Detach();
    return m_owned ? ::DeleteObject(object) : TRUE;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    HGDIOBJ object = GetStockObject(index);
    if (!object || m_hObject)
        return FALSE;
    // An owning wrapper may hold a stock object: its later DeleteObject is refused by the stock
    // mark.
    m_hObject = object;
    return TRUE;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    lf.lfUnderline = bUnderline;
    lf.lfStrikeOut = cStrikeOut;
    lf.lfCharSet = nCharSet;
    lf.lfOutPrecision = nOutPrecision;
    lf.lfClipPrecision = nClipPrecision;
    lf.lfQuality = nQuality;
    lf.lfPitchAndFamily = nPitchAndFamily;
    if (lpszFacename)
        std::wcsncpy(lf.lfFaceName, lpszFacename, LF_FACESIZE - 1);
    // Inside the class this name means the member below, which fills m_hObject and refuses if a
    // font is already held.
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (m_hObject || !logFont)
        return FALSE;
    m_hObject = ::CreateFontIndirect(logFont);
    return m_hObject != nullptr;
}

// A size of 90 (9 points) gives 90 * 96 / 720 = 12, stored as -12. ResolveFont takes a negative
// height as the pixels per em and a positive one as the cell height.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC*)
{
    LOGFONT lf{};
    // Tenths of a point at 96 pixels per inch, as a character height.
    lf.lfHeight = -static_cast<LONG>(std::lround(nPointSize * 96.0 / 720.0));
    lf.lfWeight = FW_NORMAL;
    if (lpszFaceName)
        std::wcsncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    return GetObject(m_hObject, sizeof(LOGFONT), logFont);
}

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    if (m_hObject)
        return FALSE;
    m_hObject = LoadBitmapResource(resourceId);
    return m_hObject != nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (m_hObject)
        return FALSE;
    // The context plays no part: the bitmap has 32-bit pixels that start at 0. A size of 0 or less
    // leaves the wrapper empty and returns FALSE.
    m_hObject = CreateBitmapPixels(width, height, 0);
    return m_hObject != nullptr;
}

int CBitmap::GetBitmap(BITMAP* bitmap) const
{
    return GetObject(m_hObject, sizeof(BITMAP), bitmap);
}

CSize CBitmap::GetBitmapDimension() const
{
    BITMAP info{};
    if (!GetBitmap(&info))
        return CSize();
    return CSize(info.bmWidth, info.bmHeight);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_hObject)
        return FALSE;
    // The leading :: reaches the free function; without it the call would go to this member
    // itself.
    m_hObject = ::CreateSolidBrush(color);
    return m_hObject != nullptr;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    if (m_hObject)
        return FALSE;
    m_hObject = ::CreatePen(style, width, color);
    return m_hObject != nullptr;
}

// ---------------------------------------------------------------- rectangles

void CRect::NormalizeRect()
{
    // Edges 50 and 20 become 20 and 50; the width turns from -30 to 30.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool CRect::IntersectRect(LPCRECT a, LPCRECT b)
{
    return ::IntersectRect(this, a, b) != FALSE;
}

bool CRect::UnionRect(LPCRECT a, LPCRECT b)
{
    return ::UnionRect(this, a, b) != FALSE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL IsRectEmpty(LPCRECT rect)
{
    // A null pointer and a rectangle with crossed edges count as empty too.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Each side moves, so the width grows by twice dx. A negative dx can cross the edges: 0 to 10
    // with -6 gives left 6 and right 4, which IsRectEmpty reports as empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT result, LPCRECT a, LPCRECT b)
{
    if (!result || !a || !b)
        return FALSE;
    // Built in a local so that result may be a or b. 0 to 10 and 5 to 20 meet in 5 to 10, while 0
    // to 10 and 10 to 20 merely touch, which counts as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.right <= r.left || r.bottom <= r.top) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *result = r;
    return TRUE;
}

BOOL UnionRect(LPRECT result, LPCRECT a, LPCRECT b)
{
    if (!result || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing; otherwise one at 0, 0 would stretch a union with 100 to 120
    // back to the origin.
    bool aEmpty = IsRectEmpty(a), bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (aEmpty) {
        *result = *b;
        return TRUE;
    }
    if (bEmpty) {
        *result = *a;
        return TRUE;
    }
    *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL PtInRect(LPCRECT rect, POINT point)
{
    // The right and bottom edges are outside: a rectangle from 0 to 10 holds 9 but not 10, so
    // adjoining rectangles never share a point.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL EqualRect(LPCRECT a, LPCRECT b)
{
    // Edges are compared as they are, so two empty rectangles at different places are not equal,
    // and a null pointer equals nothing.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL CopyRect(LPRECT target, LPCRECT source)
{
    if (!target || !source)
        return FALSE;
    *target = *source;
    return TRUE;
}
