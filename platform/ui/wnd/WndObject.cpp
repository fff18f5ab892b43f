// CWnd: making and destroying windows, z-order, showing, moving, texts, fonts and the
// default handling of messages.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include "platform/Display.h"
#include "platform/WinApp.h"
#include "platform/ui/wnd/WndInternal.h"

// Implements CWnd and the free window functions on top of the window records. An object reaches
// its record through m_hWnd with a fresh look-up in each call, so a call on an object without a
// window does nothing or returns an empty result. Stacking, showing, moving and destroying go
// through a few shared helpers that change the record, mark the affected screen area and send the
// messages. Handlers run inside those messages and may destroy windows. Messages a class does not
// handle itself can end in DefWindowProc, which supplies erasing, colours, text and closing.
struct WindowSystemAccess {
    static void SetAutoDelete(CWnd* window, bool on) { window->m_autoDelete = on; }
    static bool AutoDelete(const CWnd* window) { return window->m_autoDelete; }
};

// Stand for positions in the z-order, not windows. They let SetWindowPos take a CWnd for
// insertAfter, and the destructor leaves their handles alone.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace {
bool IsSpecialHandle(HWND h)
{
    return h == HWND_TOP || h == HWND_BOTTOM || h == HWND_TOPMOST || h == HWND_NOTOPMOST;
}

size_t IndexIn(const std::vector<WindowRecord*>& list, const WindowRecord* record)
{
    // Gives list.size() when the record is not in the list.
    return static_cast<size_t>(std::find(list.begin(), list.end(), record) - list.begin());
}

bool IsTopmost(const WindowRecord* r) { return (r->exStyle & WS_EX_TOPMOST) != 0; }

// Where a window goes: top-level windows keep the topmost ones above the others.
void PlaceInZOrder(WindowRecord* record, HWND insertAfter)
{
    WindowRecord* parent = record->parent;
    auto& list = parent->children;
    // Taken out first, so the positions below are counted without the window itself. The list runs
    // from bottom to top.
    auto it = std::find(list.begin(), list.end(), record);
    if (it != list.end())
        list.erase(it);
    const bool topLevel = parent == &Ws().desktop;
    // Stays at the end of the list when there is no topmost window, and for children, which have
    // no topmost group.
    size_t firstTopmost = list.size();
    if (topLevel) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (IsTopmost(list[i])) {
                firstTopmost = i;
                break;
            }
        }
    }
    size_t index = list.size();
    if (insertAfter == HWND_TOPMOST) {
        // The index stays at the end of the list, above the other topmost windows.
        record->exStyle |= WS_EX_TOPMOST;
    } else if (insertAfter == HWND_NOTOPMOST) {
        record->exStyle &= ~WS_EX_TOPMOST;
        // Goes to the top of the ordinary windows: with [A, B, T] and T topmost, moving A leaves
        // [B, T], finds index 1 and gives [B, A, T].
        index = firstTopmost;
    } else if (insertAfter == HWND_TOP) {
        index = (topLevel && !IsTopmost(record)) ? firstTopmost : list.size();
    } else if (insertAfter == HWND_BOTTOM) {
        // The very bottom, below its owner too: the pages made hidden at start-up and moved
        // there by the full-screen idiom stay behind the start-up screen.
        if (topLevel)
            record->exStyle &= ~WS_EX_TOPMOST;
        index = 0;
    } else {
        WindowRecord* after = LookupWindow(insertAfter);
        // Inserting at that window's index pushes it one place up: X after B in [A, B, C] gives
        // [A, X, B, C]. A handle that is gone, or a window with another parent, gives the end of
        // the list.
        index = after ? IndexIn(list, after) : list.size();  // just below that window
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), record);
}

WindowRecord* TopVisibleTopLevel(const WindowRecord* except)
{
    auto& list = Ws().desktop.children;
    // Walked from the back, where the highest window is. Topmost windows are passed over, so they
    // do not inherit the activation.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it != except && ((*it)->style & WS_VISIBLE) && !IsTopmost(*it))
            return *it;
    }
    return nullptr;
}

void Activate(WindowRecord* record)
{
    WindowSystem& ws = Ws();
    HWND now = record ? record->handle : nullptr;
    if (ws.active == now)
        return;
    HWND before = ws.active;
    // Set before the messages go out, so handlers see the new state and a nested call for the same
    // window returns at once.
    ws.active = now;
    if (WindowRecord* old = LookupWindow(before))
        DispatchToWindow(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(now));
    // Looked up only now, because the handler of the first message may have destroyed this window.
    if (WindowRecord* fresh = LookupWindow(now))
        DispatchToWindow(fresh, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(before));
}

void SetVisible(WindowRecord* record, bool visible)
{
    // Compares the window's own bit, not whether it shows: a child of a hidden parent can change
    // its bit without any painting.
    const bool was = (record->style & WS_VISIBLE) != 0;
    if (was == visible)
        return;
    const bool wasShown = IsShown(record);
    if (visible) {
        record->style |= WS_VISIBLE;
        // Under a hidden parent nothing is marked yet; showing that parent later marks its whole
        // tree, this window included.
        if (IsShown(record))
            InvalidateTree(record);
    } else {
        RECT old = WindowRectOnScreen(record);
        record->style &= ~WS_VISIBLE;
        // Exposed after the bit is cleared, so the hidden window is not marked again itself.
        // wasShown was read before, since IsShown is false by now.
        if (wasShown)
            ExposeScreenRect(old);
        // The activation passes to the highest visible window that is not topmost, or to none.
        if (Ws().active == record->handle)
            Activate(TopVisibleTopLevel(record));
    }
}

void SetGeometry(WindowRecord* record, const RECT& rect, bool redraw)
{
    if (EqualRect(&rect, &record->rect))
        return;
    const bool sized = (rect.right - rect.left) != (record->rect.right - record->rect.left) ||
                       (rect.bottom - rect.top) != (record->rect.bottom - record->rect.top);
    // Both are read before the rectangle changes, as the old place must be exposed and can't be
    // worked out afterwards.
    const bool shown = IsShown(record);
    RECT old = WindowRectOnScreen(record);
    record->rect = rect;
    if (shown && redraw) {
        ExposeScreenRect(old);
        // The children's rectangles are relative and do not change, but they move on the screen
        // with the parent, so the whole tree is painted again.
        InvalidateTree(record);
    }
    // A mere move sends no WM_SIZE. The message carries the client size: a bordered window of 102
    // by 52 reports 100 by 50. It goes last because its handler may destroy the window.
    if (sized) {
        RECT c = ClientRectOnScreen(record);
        DispatchToWindow(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    }
}

void DestroyRecord(WindowRecord* record)
{
    if (record->destroying)
        return;
    // Guards against a WM_DESTROY handler that asks for the same window to be destroyed again.
    record->destroying = true;
    WindowSystem& ws = Ws();
    // Read while the window still hangs in the tree; both are needed for the exposure after it is
    // taken out.
    const bool shown = IsShown(record);
    RECT old = WindowRectOnScreen(record);
    // Sent while the handle, the parent and the children are still in place, so the handler can
    // use them.
    DispatchToWindow(record, WM_DESTROY, 0, 0);
    // A copy, because each child takes itself out of record->children as it goes. The highest
    // child goes first.
    std::vector<WindowRecord*> children = record->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        DestroyRecord(*it);
    RemoveTimersOf(record->handle);
    // Owned windows are not destroyed with their owner; they only lose the pointer, which would
    // otherwise dangle.
    for (WindowRecord* top : ws.desktop.children) {
        if (top->owner == record)
            top->owner = nullptr;
    }
    auto& siblings = record->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), record), siblings.end());
    {
        // Other threads look handles up under this lock. From here on the handle finds nothing.
        std::lock_guard<std::mutex> guard(ws.tableLock);
        ws.table.erase(record->handle);
    }
    if (shown)
        ExposeScreenRect(old);
    if (ws.active == record->handle) {
        // Cleared first, so Activate has no former window to send WA_INACTIVE to.
        ws.active = nullptr;
        Activate(TopVisibleTopLevel(nullptr));
    }
    if (record->ownsBitmap && record->bitmap)
        DeleteObject(record->bitmap);
    CWnd* object = record->object;
    // After SubclassDlgItem an object may have given up this window, so only a handle that still
    // matches is cleared.
    if (object && object->m_hWnd == record->handle)
        object->m_hWnd = nullptr;
    delete record;
    // Comes last and with m_hWnd already null, so the destructor does not try to destroy the
    // window again.
    if (object && WindowSystemAccess::AutoDelete(object))
        delete object;
}

// Between a window's client co-ordinates and the screen's: direction +1 to the screen, -1 back.
// Nothing moves for a window that is gone.
POINT ClientShift(const CWnd* window, int direction)
{
    const WindowRecord* r = RecordOf(window);
    if (!r)
        return POINT{0, 0};
    const POINT o = ClientOriginOnScreen(r);
    // With the client origin at (111,71), +1 takes the client point (5,5) to (116,76) on the
    // screen, and -1 takes it back.
    return POINT{direction * o.x, direction * o.y};
}

void ShiftPoint(const CWnd* window, LPPOINT point, int direction)
{
    if (!point)
        return;
    const POINT d = ClientShift(window, direction);
    point->x += d.x;
    point->y += d.y;
}

void ShiftRect(const CWnd* window, LPRECT rect, int direction)
{
    if (!rect)
        return;
    const POINT d = ClientShift(window, direction);
    ::OffsetRect(rect, d.x, d.y);
}
}  // namespace

void SetAutoDeleteWindow(CWnd* window) { WindowSystemAccess::SetAutoDelete(window, true); }

// ---------------------------------------------------------------- CWnd
CWnd::CWnd() = default;

CWnd::CWnd(HWND special) : m_hWnd(special) {}

CWnd::~CWnd()
{
    // A window still open goes with its object. By now the derived parts are gone, so virtual
    // calls on the object reach only CWnd's own versions.
    if (m_hWnd && !IsSpecialHandle(m_hWnd)) {
        m_autoDelete = false;  // being deleted already
        DestroyWindow();
    }
}

CWnd* CWnd::FromHandle(HWND window)
{
    WindowRecord* record = LookupWindow(window);
    return record ? record->object : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, DWORD style, LPCTSTR text, const RECT& rect, CWnd* parent, int id)
{
    InitWindowSystem();
    // The first thread to create a window becomes the user-interface thread if none was claimed
    // before.
    ClaimUiThread();
    // Only a live window blocks the call; an object holding a stale handle may create a new one.
    if (m_hWnd && LookupWindow(m_hWnd)) {
        std::fprintf(stderr, "window system: Create of id %d: the object has a window already\n", id);
        return FALSE;
    }
    WindowSystem& ws = Ws();
    WindowRecord* parentRecord = RecordOf(parent);
    if ((style & WS_CHILD) && !parentRecord) {
        std::fprintf(stderr, "window system: Create of child id %d without a parent window\n", id);
        return FALSE;
    }
    auto* record = new WindowRecord;
    record->object = this;
    // Made hidden first, so WM_CREATE runs before anything shows. SetVisible at the end then sees
    // a change of the bit and marks the window; with the bit set already it would return at once.
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->id = id;
    record->rect = rect;
    record->text = text ? text : L"";
    record->sequence = ws.nextSequence++;
    if (style & WS_CHILD) {
        record->parent = parentRecord;
    } else {
        record->parent = &ws.desktop;
        WindowRecord* owner = parentRecord;
        // For a window without WS_CHILD the given parent means an owner, and owners are top-level:
        // a window opened from a button in a dialog is owned by the dialog.
        while (owner && owner->parent != &ws.desktop)
            owner = owner->parent;
        record->owner = owner;
    }
    {
        std::lock_guard<std::mutex> guard(ws.tableLock);
        // Handles are counted up by 4 and not reused, so an old handle does not come to mean a
        // newer window.
        ws.nextHandle += 4;
        record->handle = reinterpret_cast<HWND>(ws.nextHandle);
        ws.table[record->handle] = record;
    }
    // Set before WM_CREATE, so the handler can already work through the object.
    m_hWnd = record->handle;
    // A new child goes below its siblings; a new top-level window above the others.
    if (style & WS_CHILD)
        record->parent->children.insert(record->parent->children.begin(), record);
    else
        PlaceInZOrder(record, (exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    DispatchToWindow(record, WM_CREATE, 0, 0);
    if (!LookupWindow(record->handle))
        return FALSE;
    if (style & WS_VISIBLE)
        SetVisible(record, true);
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, style, text, rect, parent, static_cast<int>(id));
}

BOOL CWnd::DestroyWindow()
{
    WindowRecord* record = RecordOf(this);
    // For an object marked for automatic deletion a successful call also deletes the object, so
    // the caller must not touch it afterwards.
    if (!record)
        return FALSE;
    DestroyRecord(record);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* current = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    WindowRecord* record = RecordOf(current);
    if (!record) {
        std::fprintf(stderr, "window system: no control %u to bind\n", id);
        return FALSE;
    }
    if (current == this)
        return TRUE;
    if (m_hWnd && LookupWindow(m_hWnd)) {
        std::fprintf(stderr, "window system: control %u: the object has a window already\n", id);
        return FALSE;
    }
    // Only the object behind the record changes; the handle, place, text and z-order of the
    // control stay.
    record->object = this;
    m_hWnd = record->handle;
    // Must be cleared before the delete, or the old object's destructor would destroy the window
    // just taken over.
    current->m_hWnd = nullptr;
    if (WindowSystemAccess::AutoDelete(current))
        delete current;
    InvalidateClient(record, nullptr, true);
    return TRUE;
}

int CWnd::GetDlgCtrlID() const
{
    WindowRecord* r = RecordOf(this);
    return r ? r->id : 0;
}

int CWnd::SetDlgCtrlID(int id)
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return 0;
    int old = r->id;
    r->id = id;
    return old;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return nullptr;
    WindowRecord* found = nullptr;
    for (WindowRecord* child : r->children) {
        // Among direct children with the same id the one created first wins. The list order can't
        // decide this, since it changes with the z-order.
        if (child->id == id && (!found || child->sequence < found->sequence))
            found = child;
    }
    return found ? found->object : nullptr;
}

CWnd* CWnd::GetParent() const
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return nullptr;
    if (r->parent && r->parent != &Ws().desktop)
        return r->parent->object;
    // A top-level window has no parent object, so its owner is reported, if it has one.
    return r->owner ? r->owner->object : nullptr;
}

DWORD CWnd::GetStyle() const
{
    WindowRecord* r = RecordOf(this);
    return r ? r->style : 0;
}

DWORD CWnd::GetExStyle() const
{
    WindowRecord* r = RecordOf(this);
    return r ? r->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return FALSE;
    // The visible bit is kept out of the plain change, so that SetVisible can see it turn and do
    // the marking. If both remove and add name it, add wins.
    const DWORD visible = r->style & WS_VISIBLE;
    r->style = ((r->style & ~remove) | add) & ~WS_VISIBLE;
    r->style |= visible;
    if ((remove & WS_VISIBLE) || (add & WS_VISIBLE))
        SetVisible(r, (add & WS_VISIBLE) != 0);
    // The whole tree is marked because a changed border also shifts the children's origin.
    if (IsShown(r))
        InvalidateTree(r);
    return TRUE;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show)
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return;
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    if (show)
        r->style |= bits;
    else
        r->style &= ~bits;
}

BOOL CWnd::ShowWindow(int command)
{
    WindowRecord* r = RecordOf(this);
    if (!r)
        return FALSE;
    // The result is the window's own former bit, so a visible child of a hidden parent reports
    // TRUE.
    const BOOL was = (r->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        SetVisible(r, false);
        return was;
    }
    const bool topLevel = r->parent == &Ws().desktop;
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (topLevel && activate) {
        // Showing a top-level window activates it, which raises it.
        auto& list = r->parent->children;
        const size_t before = IndexIn(list, r);
        PlaceInZOrder(r, HWND_TOP);
        // A window already visible needs new paint only if it really moved up; one still hidden is
        // marked by SetVisible below.
        if (was && IndexIn(list, r) != before)
            InvalidateTree(r);
    }
    SetVisible(r, true);
    if (topLevel && activate)
        Activate(r);
    return was;
}

BOOL CWnd::IsWindowVisible() const
{
    WindowRecord* r = RecordOf(this);
    return r && IsShown(r) ? TRUE : FALSE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (WindowRecord* r = RecordOf(this))
        SetGeometry(r, RECT{x, y, x + width, y + height}, repaint != FALSE);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // No insertAfter means the top of the z-order.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

// Without SWP_SHOWWINDOW in the flags this changes only the z-order, neither showing nor
// activating the window.
void CWnd::BringWindowToTop() { SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (!rect)
        return;
    WindowRecord* r = RecordOf(this);
    *rect = r ? WindowRectOnScreen(r) : RECT{0, 0, 0, 0};
}

void CWnd::GetClientRect(LPRECT rect) const
{
    if (!rect)
        return;
    WindowRecord* r = RecordOf(this);
    if (!r) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    // Only the size is taken over; client coordinates start at 0,0.
    RECT c = ClientRectOnScreen(r);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

void CWnd::ClientToScreen(LPPOINT point) const { ShiftPoint(this, point, +1); }

void CWnd::ClientToScreen(LPRECT rect) const { ShiftRect(this, rect, +1); }

void CWnd::ScreenToClient(LPPOINT point) const { ShiftPoint(this, point, -1); }

void CWnd::ScreenToClient(LPRECT rect) const { ShiftRect(this, rect, -1); }

void CWnd::RepositionBars(UINT, UINT, UINT, UINT flags, LPRECT rectParam, LPCRECT rectClient, BOOL)
{
    RECT client;
    if (rectClient)
        client = *rectClient;
    else
        GetClientRect(&client);
    // No bars are arranged here: a query gets back the given client rectangle, or the window's own
    // when none is given.
    if ((flags & reposQuery) && rectParam)
        *rectParam = client;
}

// Sent as a message so that a class can react to WM_SETTEXT; the default handling stores the text
// and repaints.
void CWnd::SetWindowText(LPCTSTR text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")); }

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const
{
    WindowRecord* r = RecordOf(this);
    if (!buffer || maxCount <= 0)
        return 0;
    // From here the buffer holds a terminated string, even for a window that is gone.
    buffer[0] = 0;
    if (!r)
        return 0;
    // maxCount includes the closing zero: "Hello" with maxCount 4 copies 3 characters and returns
    // 3.
    int n = std::min(r->text.GetLength(), maxCount - 1);
    std::wmemcpy(buffer, r->text.GetString(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

void CWnd::GetWindowText(CString& text) const
{
    WindowRecord* r = RecordOf(this);
    text = r ? r->text : CString();
}

int CWnd::GetWindowTextLength() const
{
    WindowRecord* r = RecordOf(this);
    return r ? r->text.GetLength() : 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    if (WindowRecord* r = RecordOf(this)) {
        // Only the pointer is kept, so the font must live as long as the window uses it.
        r->font = font;
        if (redraw)
            InvalidateClient(r, nullptr, true);
    }
}

CFont* CWnd::GetFont() const
{
    WindowRecord* r = RecordOf(this);
    return r ? r->font : nullptr;
}

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    if (WindowRecord* r = RecordOf(this))
        InvalidateClient(r, rect, erase != FALSE);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    WindowRecord* r = RecordOf(this);
    if (!r || !r->hasInvalid)
        return;
    // With a single rectangle on record, a partial validation can't be expressed: {10,10,50,50}
    // stays invalid after validating {0,0,30,60}. Null validates everything.
    if (!rect || (rect->left <= r->invalid.left && rect->top <= r->invalid.top && rect->right >= r->invalid.right &&
                  rect->bottom >= r->invalid.bottom)) {
        r->hasInvalid = false;
        r->erase = false;
    }
}

void CWnd::UpdateWindow() { PaintSubtree(RecordOf(this)); }

CDC* CWnd::GetDC()
{
    if (!RecordOf(this))
        return nullptr;
    // The caller owns the DC and gives it back through ReleaseDC, which deletes it.
    return new CClientDC(this);
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    delete dc;
    return 1;
}

int CWnd::GetPageNumber() const
{
    // The nearest number other than 0 wins, starting with the window itself and ending at its
    // top-level window. An object without a window reports its own.
    for (WindowRecord* r = RecordOf(this); r && r->object; r = r->parent) {
        if (r->object->m_nPageNumber != 0)
            return r->object->m_nPageNumber;
        if (r->parent == &Ws().desktop)
            break;
    }
    return m_nPageNumber;
}

void CWnd::ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const
{
    GetWindowText(text);
    textColor = DialogTextColor();
    backColor = DialogBackColor();
}

// ---------------------------------------------------------------- default handling
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* r = RecordOf(this);
    switch (message) {
    case WM_PAINT: {
        // Making the DC is enough: its constructor clears the invalid mark and sends WM_ERASEBKGND
        // if an erase is due.
        CPaintDC dc(this);
        return 0;
    }
    case WM_ERASEBKGND:
        // Only top-level windows fill their background; a child returns 0 and keeps what its
        // parent painted beneath it.
        if (r && r->parent == &Ws().desktop) {
            EraseWithCtlColor(reinterpret_cast<CDC*>(wParam));
            return 1;
        }
        return 0;
    case WM_CTLCOLOR: {
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        if (dc) {
            dc->SetTextColor(DialogTextColor());
            dc->SetBkColor(DialogBackColor());
        }
        // The brush handle travels as the message result, and EraseWithCtlColor turns it back.
        return reinterpret_cast<LRESULT>(DialogBackBrush());
    }
    case WM_SETTEXT:
        if (r) {
            const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
            r->text = text ? text : L"";
            InvalidateClient(r, nullptr, true);
        }
        return TRUE;
    case WM_GETTEXT:
        return GetWindowText(reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
    case WM_SETFONT:
        SetFont(nullptr, FALSE);
        return 0;
    case WM_CLOSE:
        // May delete this object, so nothing after it may touch a member.
        DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

void CWnd::EraseWithCtlColor(CDC* dc)
{
    WindowRecord* r = RecordOf(this);
    if (!dc || !r)
        return;
    // A child's colours are asked of its parent, with the child's handle in lParam. A top-level
    // window, or one whose parent has no object, asks itself.
    CWnd* asker = (r->parent == &Ws().desktop || !r->parent->object) ? this : r->parent->object;
    LRESULT brush = asker->SendMessage(WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd));
    RECT client;
    GetClientRect(&client);
    // A handler that returns no brush gets the dialog background.
    HBRUSH fill = brush ? reinterpret_cast<HBRUSH>(brush) : DialogBackBrush();
    dc->FillRect(&client, fill);
}

void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnDestroy() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }

// ---------------------------------------------------------------- application colours
COLORREF DialogTextColor()
{
    CWinApp* app = AfxGetApp();
    // Until an application object exists the dialogs use black text, on the light grey returned by
    // DialogBackColor.
    return app ? app->m_dialogTextColor : RGB(0, 0, 0);
}

COLORREF DialogBackColor()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_dialogBackColor : RGB(192, 192, 192);
}

HBRUSH DialogBackBrush()
{
    // One brush per colour in use, kept for the process's life.
    static std::vector<std::pair<COLORREF, HBRUSH>>* brushes = new std::vector<std::pair<COLORREF, HBRUSH>>;
    COLORREF color = DialogBackColor();
    for (auto& entry : *brushes) {
        // When the colour changes, the earlier brush stays in the list, so handles already given
        // out remain usable.
        if (entry.first == color)
            return entry.second;
    }
    HBRUSH brush = CreateSolidBrush(color);
    brushes->push_back({color, brush});
    return brush;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

// ---------------------------------------------------------------- free functions
BOOL IsWindow(HWND window) { return LookupWindow(window) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window)
{
    WindowRecord* r = LookupWindow(window);
    return r && IsShown(r) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    CWnd* w = CWnd::FromHandle(window);
    return w ? w->ShowWindow(command) : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowRecord* r = LookupWindow(window);
    if (!r)
        return FALSE;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        RECT rect = r->rect;
        if (!(flags & SWP_NOMOVE)) {
            // The move keeps the size, and the size then counts from the new corner:
            // {10,10,110,60} moved to (30,20) is {30,20,130,70}, and with cx 50 and cy 40 it ends
            // as {30,20,80,60}.
            rect.right += x - rect.left;
            rect.bottom += y - rect.top;
            rect.left = x;
            rect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + cx;
            rect.bottom = rect.top + cy;
        }
        SetGeometry(r, rect, !(flags & SWP_NOREDRAW));
        // SetGeometry may send WM_SIZE, whose handler can destroy the window.
        r = LookupWindow(window);
        if (!r)
            return FALSE;
    }
    if (!(flags & SWP_NOZORDER)) {
        auto& list = r->parent->children;
        const size_t before = IndexIn(list, r);
        PlaceInZOrder(r, insertAfter);
        // Exposing the window's place marks the top-level windows lying there, and painting them
        // marks their children in turn, so this also works for a child that changed its order.
        if (IndexIn(list, r) != before && IsShown(r) && !(flags & SWP_NOREDRAW))
            ExposeScreenRect(WindowRectOnScreen(r));
    }
    if (flags & SWP_HIDEWINDOW)
        SetVisible(r, false);
    // Handled after hiding, so with both flags the window ends up visible. Activating here does
    // not raise it, unlike ShowWindow.
    if (flags & SWP_SHOWWINDOW) {
        SetVisible(r, true);
        if (r->parent == &Ws().desktop && !(flags & SWP_NOACTIVATE))
            Activate(r);
    }
    return TRUE;
}

BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase)
{
    WindowRecord* r = LookupWindow(window);
    if (!r)
        return FALSE;
    InvalidateClient(r, rect, erase != FALSE);
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    WindowRecord* r = LookupWindow(window);
    if (!r)
        return FALSE;
    PaintSubtree(r);
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    CWnd* w = CWnd::FromHandle(window);
    if (!w || !rect)
        return FALSE;
    w->GetWindowRect(rect);
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    CWnd* w = CWnd::FromHandle(window);
    if (!w || !rect)
        return FALSE;
    w->GetClientRect(rect);
    return TRUE;
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* r = LookupWindow(window);
    if (!r)
        return FALSE;
    DestroyRecord(r);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    CWnd* d = CWnd::FromHandle(dialog);
    CWnd* item = d ? d->GetDlgItem(id) : nullptr;
    return item ? item->m_hWnd : nullptr;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return SCREEN_WIDTH;
    case SM_CYSCREEN:
        return SCREEN_HEIGHT;
    // Only the screen size is known; any other index gives 0.
    default:
        return 0;
    }
}

int ShowCursor(BOOL show)
{
    WindowSystem& ws = Ws();
    std::lock_guard<std::mutex> guard(ws.queueLock);
    // The count starts at 0: one hide gives -1, and the matching show brings it back to 0.
    ws.cursorCount += show ? 1 : -1;
    return ws.cursorCount;
}

HCURSOR SetCursor(HCURSOR) { return nullptr; }

int GetCursorShowCount()
{
    WindowSystem& ws = Ws();
    std::lock_guard<std::mutex> guard(ws.queueLock);
    return ws.cursorCount;
}
