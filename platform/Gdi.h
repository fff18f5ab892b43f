#pragma once
// Drawing: device contexts over 32-bit pixel targets (the screen or a memory bitmap), fonts,
// brushes, pens, bitmaps by resource id and from BMP files.
//
// Geometry, as the display's code relies on it:
// - A shape given by (left, top, right, bottom) covers the pixels left <= x < right and
//   top <= y < bottom (right and bottom are excluded).
// - The pen is drawn inside the shape's bounds: a pen of width w takes the outer w pixels of a
//   rectangle, round rectangle or ellipse; the brush fills what lies inside the pen. With the
//   null pen the brush fills the whole bounds; with the null brush only the outline is drawn.
// - A line (MoveTo/LineTo) of width 1 covers the pixels from its start up to, not including,
//   its end point; a wider line covers the pixels whose centres lie within w/2 of the segment.
// - A polygon's inside is the even-odd rule at pixel centres; its outline is its edges drawn as
//   lines with the pen.
// - Text: a font's height is its cell height in pixels (a negative height is the character
//   height); TextOut's (x, y) is the top left of the cell; glyphs are anti-aliased and blended
//   over what lies below. A character the face lacks comes from a fallback face.
//
// All drawing is clipped to the target's clip list (rectangles in target pixels that must not
// overlap; an empty list draws nothing).
//
// Threads: the drawing objects and the glyph cache are meant for the user-interface thread.
// The glyph cache and the bitmap resource registry are locked, so a test or a bench thread may
// draw as well, but one CDC must not be used by two threads at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/CString.h"
#include "platform/WinTypes.h"

// ---------------------------------------------------------------- geometry helpers
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;
typedef SIZE* LPSIZE;
typedef int* LPINT;

class CPoint : public POINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int px, int py) { x = px; y = py; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    void Offset(int dx, int dy) { x += dx; y += dy; }
    bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
    bool operator!=(const POINT& p) const { return !(*this == p); }
};

class CSize : public SIZE {
public:
    CSize() { cx = 0; cy = 0; }
    CSize(int w, int h) { cx = w; cy = h; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const SIZE& s) const { return !(*this == s); }
};

class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    CRect(LPCRECT r) { *this = r ? CRect(*r) : CRect(); }
    CRect(POINT topLeft, SIZE size) { left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect();
    // Empty result: all zero (and false).
    bool IntersectRect(LPCRECT a, LPCRECT b);
    bool UnionRect(LPCRECT a, LPCRECT b);

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
    bool operator==(const RECT& r) const { return left == r.left && top == r.top && right == r.right && bottom == r.bottom; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
};

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(LPCRECT rect);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT result, LPCRECT a, LPCRECT b);
BOOL UnionRect(LPRECT result, LPCRECT a, LPCRECT b);
BOOL PtInRect(LPCRECT rect, POINT point);
BOOL EqualRect(LPCRECT a, LPCRECT b);
BOOL CopyRect(LPRECT target, LPCRECT source);

// ---------------------------------------------------------------- handles
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
// The typed handles are the same objects as HGDIOBJ, told apart at run time.
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
struct HDC__;
typedef HDC__* HDC;
typedef void* HINSTANCE;

// Frees a font, brush, pen or bitmap. Stock objects and unknown handles are refused (FALSE).
// An object still selected into a context stays usable by that context until deselected.
BOOL DeleteObject(HGDIOBJ object);

// ---------------------------------------------------------------- stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
HGDIOBJ GetStockObject(int index);

// ---------------------------------------------------------------- fonts
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONT* LPLOGFONT;

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
typedef TEXTMETRIC* LPTEXTMETRIC;

// Glyphs rasterised since the process started (each code point of each face, size and weight
// once); for tests that check the glyph cache.
uint64_t GetGlyphRasterCount();

// ---------------------------------------------------------------- bitmaps
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;  // width x height pixels 0x00RRGGBB, row after row (stride = width)
};
typedef BITMAP* LPBITMAP;

// The program's pictures: the picture generator registers each bitmap resource by its id
// (pixels 0x00RRGGBB, row after row); a later registration of an id replaces it.
void RegisterBitmapResource(UINT id, int width, int height, const uint32_t* pixels);
bool HasBitmapResource(UINT id);
// A new bitmap holding a copy of the resource's pixels, or null when the id is unknown.
HBITMAP LoadBitmapResource(UINT id);
// A picture file on the device (a device path, "\VornZN\WiresImage\x.bmp"), read as BMP (or
// any format the image reader knows). Null when the file is missing or broken; the caller owns
// the bitmap (DeleteObject).
HBITMAP SHLoadDIBitmap(LPCTSTR devicePath);
// The same from a host path.
HBITMAP LoadBitmapFile(const std::string& hostPath);
// A new bitmap of the given size filled with a colour (0x00RRGGBB pixels); null for a size
// that is not positive.
HBITMAP CreateBitmapPixels(int width, int height, uint32_t pixel = 0);
// Size and pixels of a bitmap handle (bmBits points into the bitmap); 0 for another object.
int GetObject(HGDIOBJ object, int size, void* buffer);

// ---------------------------------------------------------------- drawing objects
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Takes ownership of a handle (FALSE when one is already attached or the handle is null).
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    // Frees the attached object; FALSE when there is none.
    BOOL DeleteObject();
    // Makes this object the wrapper of a stock object (not owned, never freed).
    BOOL CreateStockObject(int index);

    HGDIOBJ m_hObject = nullptr;

protected:
    bool m_owned = true;
};

class CFont : public CGdiObject {
public:
    // Faces: "黑体" (WenQuanYi Zen Hei Mono), "宋体" (AR PL UMing CN), "Times New Roman"
    // (Liberation Serif); other names are looked up through fontconfig. Weight 600 and above
    // is bold (emboldened where the face has no bold). Width, escapement, italic, underline and
    // strike-out are kept in the description but not drawn. FALSE when one is already attached.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                    BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    // Height in tenths of a point at 96 pixels per inch.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, class CDC* dc = nullptr);
    int GetLogFont(LOGFONT* logFont) const;
    operator HFONT() const { return m_hObject; }
};

class CBitmap : public CGdiObject {
public:
    // From the registered resources; FALSE when the id is unknown or one is already attached.
    BOOL LoadBitmap(UINT resourceId);
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) const;
    CSize GetBitmapDimension() const;
    operator HBITMAP() const { return m_hObject; }
};

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return m_hObject; }
};

#define PS_SOLID 0
#define PS_NULL 5
#define PS_INSIDEFRAME 6

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // PS_SOLID (and PS_INSIDEFRAME, the same here) or PS_NULL; width below 1 is 1.
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return m_hObject; }
};

HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* logFont);

// ---------------------------------------------------------------- device contexts
// What a text drawing showed: the pixel size (cell height) of the font it was drawn at, and the
// drawn text's width (its widest line) and height (all its lines).
struct TextFit {
    int size = 0;
    int width = 0;
    int height = 0;
};

// The text drawn into one window since its last paint began, line by line (texts drawn on the
// same cell rows, such as characters drawn one at a time, make one line).
class DrawnText {
public:
    void Clear();
    // A drawn line: the font's cell height and the line's cell box in target pixels.
    void Add(int size, const RECT& box);
    bool Empty() const { return m_lines.empty(); }
    // The smallest size drawn, the widest line, the height from the first line's top to the
    // last line's bottom.
    TextFit Summary() const;

private:
    struct Line {
        int size;
        RECT box;
    };
    std::vector<Line> m_lines;
};

// Where a context draws: pixels 0x00RRGGBB, stride in pixels; origin is where the context's
// logical (0, 0) lies in target pixels (a window's client origin on the screen); clip holds
// the visible rectangles in target pixels; drawn, when set, is told of every text drawn.
struct DrawTarget {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    POINT origin{0, 0};
    std::vector<RECT> clip;
    std::shared_ptr<DrawnText> drawn;
};

#define TRANSPARENT 1
#define OPAQUE 2

#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u

#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_END_ELLIPSIS 0x00008000u

#define SRCCOPY 0x00CC0020u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define PATCOPY 0x00F00021u

#define CLR_INVALID 0xFFFFFFFFu

#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

struct DcState;

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The window system points a paint or client context at the screen with this.
    void SetTarget(const DrawTarget& target);
    const DrawTarget& GetTarget() const;
    // Replaces only the clip list (target pixels).
    void SetClipList(const std::vector<RECT>& clip);
    HDC GetSafeHdc() const { return m_hDC; }
    // The context behind a handle (null for an unknown one).
    static CDC* FromHandle(HDC dc);
    operator HDC() const { return m_hDC; }
    BOOL IsPrinting() const { return FALSE; }

    // A memory context: draws into the bitmap selected into it (a 1 x 1 bitmap until then).
    BOOL CreateCompatibleDC(CDC* dc);
    // Deselects everything and detaches from the target.
    BOOL DeleteDC();

    // Selection returns the previous object (never null for a context that exists).
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CBrush* SelectObject(CBrush* brush);
    CPen* SelectObject(CPen* pen);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // Coordinates: target = logical - window origin + viewport origin + target origin.
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint GetWindowOrg() const;
    // Bounding box of the clip list in logical coordinates; returns 1 (NULLREGION) when empty,
    // 2 (SIMPLEREGION) for one rectangle, 3 (COMPLEXREGION) for more.
    int GetClipBox(LPRECT rect) const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;

    // Fills with a brush (the null brush fills nothing); does not use the pen.
    void FillRect(LPCRECT rect, CBrush* brush);
    int FillRect(LPCRECT rect, HBRUSH brush);
    // Fills with a colour; the background colour becomes that colour, as on the panel.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    BOOL RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    BOOL RoundRect(LPCRECT rect, POINT corner);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect);
    BOOL Polygon(const POINT* points, int count);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;

    // Text at (x, y), the top left of the first cell; an opaque background mode fills the cells.
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    // ETO_OPAQUE fills the rectangle with the background colour first; ETO_CLIPPED clips the
    // text to it. dx (per-character advances) may be null.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx);
    // Lines break at line feeds (not with DT_SINGLELINE) and, with DT_WORDBREAK, where a line
    // would pass the right edge. Count -1: up to the terminating zero. Returns the text's
    // height; DT_CALCRECT only measures (right and bottom set from left and top).
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    // DrawText for labels, where no character may be lost: a text whose widest line is wider
    // than the rectangle at the selected font is drawn at the largest smaller height of the same
    // face at which it fits, not below two thirds of the font's height (rounded up); a text that
    // does not fit even then is drawn at that height and cut at the rectangle's edges.
    TextFit DrawTextFitted(const CString& text, LPRECT rect, UINT format);
    // ExtTextOut by the same rule: the text at (x, y) fits when it ends within the right edge of
    // fitTo; a smaller font's cell is centred on the selected font's.
    TextFit ExtTextOutFitted(int x, int y, UINT options, LPCRECT rect, const CString& text, const RECT& fitTo);
    // The cell height the fitted drawing uses for a text in a width (DrawText's line rules).
    int FittingHeight(const CString& text, int width, UINT format) const;
    // The description of the font that fitted drawing uses for a text in a width (the selected
    // font's when the text fits), so that a part of the text can be drawn again at that size.
    BOOL GetFittingLogFont(const CString& text, int width, UINT format, LOGFONT* logFont) const;
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;

    // Copies from another context (source coordinates are the source's logical ones); where the
    // source has no pixels the target keeps its own.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    int GetDeviceCaps(int index) const;

    HDC m_hDC = nullptr;

private:
    std::unique_ptr<DcState> m_state;
};

// ---------------------------------------------------------------- the screen
// The window system holds this while it paints into the screen (GetScreen of Display.h); the
// screen shot holds it while it copies the screen, so a shot is never half painted.
std::mutex& ScreenPaintMutex();
// Where the window system can run a function on the user-interface thread and wait for it, it
// installs a runner here (false: not run, for example because the loop does not run); the
// screen shot then copies the screen there instead of under the lock.
using UiThreadRunner = std::function<bool(const std::function<void()>& work)>;
void SetUiThreadRunner(UiThreadRunner runner);
// Writes the screen as an RGB PNG file at a host path; false with a reason. The path must end
// in .png and be new or a regular file in a folder outside the device root (after .. and
// symbolic links); the picture goes into a temporary file beside it and is renamed over it,
// so nothing but such a file is ever written, and never through a link.
bool WriteScreenPng(const std::string& hostPath, std::string* error);
// Registers the bench command "shot PATH" (answers "ok" or "error: ..."). Idempotent;
// OpenDisplayBackend calls it too.
void RegisterScreenShotCommand();
// Registers the key backend scheme "sdl" (the shared key state that the sdl display sets from
// F1-F6 and clicks on the soft-key faces). Idempotent; OpenDisplayBackend calls it too.
void RegisterSdlKeyBackend();
