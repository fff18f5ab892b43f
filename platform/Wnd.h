#pragma once
// Windows and messages: a window tree with z-order on the one 640 x 480 screen, a message
// queue that any thread may post to, window timers, painting, dialogs built from templates
// given as data, static and picture controls, and the message maps the pages declare.
//
// Threads: windows are made, changed and painted on the user-interface thread (the thread that
// made the first window or runs the message loop). PostMessage may be called from any thread;
// SendMessage from another thread waits until the user-interface thread has handled it.
#include <functional>
#include <string>
#include <vector>
#include "platform/CString.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef void* HCURSOR;
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR timerId, DWORD tickCount);

#ifndef afx_msg
#define afx_msg
#endif

// ---------------------------------------------------------------- messages
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_CTLCOLOR 0x0019u
#define WM_SETFONT 0x0030u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_INITDIALOG 0x0110u
#define WM_TIMER 0x0113u
#define WM_USER 0x0400u

// WM_ACTIVATE states (low word of wParam)
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_CTLCOLOR kinds (nCtlColor of OnCtlColor)
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// WM_SIZE types
#define SIZE_RESTORED 0

#define LOWORD(l) (static_cast<WORD>(static_cast<uintptr_t>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>((static_cast<DWORD>(l) & 0xFFFF) | ((static_cast<DWORD>(h) & 0xFFFF) << 16)))
#define MAKELPARAM(l, h) (static_cast<LPARAM>((static_cast<DWORD>(l) & 0xFFFF) | ((static_cast<DWORD>(h) & 0xFFFF) << 16)))

// ---------------------------------------------------------------- styles
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_CAPTION 0x00C00000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_TABSTOP 0x00010000u
#define WS_EX_TOPMOST 0x00000008u

#define DS_MODALFRAME 0x80u
#define DS_SETFONT 0x40u
#define DS_CENTER 0x0800u

#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_BITMAP 0x0000000Eu
#define SS_TYPEMASK 0x0000001Fu
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u

// ---------------------------------------------------------------- ShowWindow, SetWindowPos
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// Scroll bars (the window system draws none; ShowScrollBar only records the style)
#define SB_HORZ 0
#define SB_VERT 1
#define SB_BOTH 3

// RepositionBars
#define AFX_IDW_PANE_FIRST 0xE900u

// Screen metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int GetSystemMetrics(int index);

// The mouse cursor: there is none on the panel; the calls are kept and counted.
int ShowCursor(BOOL show);
HCURSOR SetCursor(HCURSOR cursor);
// The display count that ShowCursor keeps (below 0: hidden).
int GetCursorShowCount();

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// ---------------------------------------------------------------- message maps
class CWnd;
class CDataExchange;
struct MessageMapEntry {
    UINT message;  // 0 ends a table
    LRESULT (*handler)(CWnd* window, WPARAM wParam, LPARAM lParam);
};
struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

#define DECLARE_MESSAGE_MAP()                           \
protected:                                              \
    static const MessageMap* GetThisMessageMap();       \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                               \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }        \
    const MessageMap* theClass::GetThisMessageMap()                                          \
    {                                                                                        \
        typedef theClass ThisClass;                                                          \
        typedef baseClass TheBaseClass;                                                      \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                    \
            {0, nullptr}};                                                                   \
        static_assert(sizeof(ThisClass) > 0, "a message map of a complete class");           \
        static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries};           \
        return &map;                                                                         \
    }

// afx_msg void OnTimer(UINT_PTR nIDEvent)
#define ON_WM_TIMER()                                                                        \
    {WM_TIMER, [](CWnd* w, WPARAM wp, LPARAM) -> LRESULT {                                   \
         static_cast<ThisClass*>(w)->OnTimer(static_cast<UINT_PTR>(wp));                     \
         return 0;                                                                           \
     }},
// afx_msg void OnPaint()
#define ON_WM_PAINT()                                                                        \
    {WM_PAINT, [](CWnd* w, WPARAM, LPARAM) -> LRESULT {                                      \
         static_cast<ThisClass*>(w)->OnPaint();                                              \
         return 0;                                                                           \
     }},
// afx_msg void OnDestroy()
#define ON_WM_DESTROY()                                                                      \
    {WM_DESTROY, [](CWnd* w, WPARAM, LPARAM) -> LRESULT {                                    \
         static_cast<ThisClass*>(w)->OnDestroy();                                            \
         return 0;                                                                           \
     }},
// afx_msg BOOL OnEraseBkgnd(CDC* pDC)
#define ON_WM_ERASEBKGND()                                                                   \
    {WM_ERASEBKGND, [](CWnd* w, WPARAM wp, LPARAM) -> LRESULT {                              \
         return static_cast<ThisClass*>(w)->OnEraseBkgnd(reinterpret_cast<CDC*>(wp));        \
     }},
// afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
#define ON_WM_CTLCOLOR()                                                                     \
    {WM_CTLCOLOR, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                             \
         CWnd* control = CWnd::FromHandle(reinterpret_cast<HWND>(lp));                       \
         UINT kind = (control == w) ? CTLCOLOR_DLG : CTLCOLOR_STATIC;                        \
         return reinterpret_cast<LRESULT>(                                                   \
             static_cast<ThisClass*>(w)->OnCtlColor(reinterpret_cast<CDC*>(wp), control, kind)); \
     }},
// afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
#define ON_WM_ACTIVATE()                                                                     \
    {WM_ACTIVATE, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                             \
         static_cast<ThisClass*>(w)->OnActivate(LOWORD(wp), CWnd::FromHandle(reinterpret_cast<HWND>(lp)), \
                                                HIWORD(wp) != 0);                            \
         return 0;                                                                           \
     }},
// afx_msg void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE()                                                                         \
    {WM_SIZE, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                                 \
         static_cast<ThisClass*>(w)->OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));  \
         return 0;                                                                           \
     }},
// afx_msg LRESULT OnSomething(WPARAM wParam, LPARAM lParam), given as &CClass::OnSomething
#define ON_MESSAGE(message, memberFxn)                                                       \
    {message, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                                 \
         return (static_cast<ThisClass*>(w)->*(memberFxn))(wp, lp);                          \
     }},

// ---------------------------------------------------------------- windows
class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The z-order places of SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // rect: in the parent's client coordinates for a child, screen coordinates otherwise. A child
    // is made at the bottom of its siblings' z-order, a top-level window at the top.
    BOOL CreateEx(DWORD exStyle, DWORD style, LPCTSTR text, const RECT& rect, CWnd* parent, int id);
    BOOL Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    // Binds this object to the existing child with that id (a template control): from then on
    // this object's class paints it and handles its messages.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object of a window, or null for an unknown or destroyed handle.
    static CWnd* FromHandle(HWND window);

    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    // The first child made with that id (ids are plain ints and may repeat).
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void ShowScrollBar(UINT bar, BOOL show = TRUE);

    BOOL ShowWindow(int command);
    // This window and all its parents are shown.
    BOOL IsWindowVisible() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void BringWindowToTop();
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    // The frame layout: no control bars exist, so the pane gets the whole client rectangle.
    enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2, reposNoPosLeftOver = 0x8000 };
    void RepositionBars(UINT firstId, UINT lastId, UINT leftOverId, UINT flags = reposDefault,
                        LPRECT rectParam = nullptr, LPCRECT rectClient = nullptr, BOOL stretch = TRUE);

    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buffer, int maxCount) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    // Paints this window (and its children) now when any of it is invalid.
    void UpdateWindow();
    // A context over the client area (ReleaseDC frees it).
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // What `screen` reports for this window; a class that keeps its own text and colours
    // reports those.
    virtual void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const;
    // The page number a page's top-level window belongs to; children report their parents'.
    void SetPageNumber(int page) { m_nPageNumber = page; }
    int GetPageNumber() const;

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
    // The default handling of the message being handled.
    LRESULT Default();

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnSize(UINT type, int cx, int cy);

    // Erases the client area with the brush that WM_CTLCOLOR gives (the parent's for a child).
    void EraseWithCtlColor(CDC* dc);

private:
    friend struct WindowSystemAccess;
    explicit CWnd(HWND special);
    int m_nPageNumber = 0;
    bool m_autoDelete = false;  // made by a dialog template: freed with its window
};

// ---------------------------------------------------------------- static and picture controls
class CStatic : public CWnd {
public:
    CStatic() = default;
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // A picture control (SS_BITMAP) shows the bitmap at its top left; the caller keeps owning it.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// ---------------------------------------------------------------- dialog templates as data
// A control of a dialog template: a static text, or a picture (bitmapId not 0) from the
// program's bitmap resources. x, y, cx, cy in the template's units.
struct DialogTemplateItem {
    int id = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = WS_VISIBLE;  // WS_CHILD is implied; SS_BITMAP is implied by a bitmapId
    const wchar_t* text = L"";
    UINT bitmapId = 0;
};
struct DialogTemplate {
    // Dialog units are 1.5 pixels wide and 1.375 pixels high (each value rounded by adding 0.5
    // and cutting off); false: pixels.
    bool dialogUnits = true;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = WS_POPUP;  // DS_CENTER centres it on the screen
    std::vector<DialogTemplateItem> items;
};
// Registers (or replaces) the template of an id; pages register theirs before they are created.
void RegisterDialogTemplate(UINT templateId, const DialogTemplate& dialogTemplate);
bool HasDialogTemplate(UINT templateId);
// One template value in pixels, as the conversion makes it.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// ---------------------------------------------------------------- dialogs
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};
// Binds a member control to the template control with that id (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Modeless: makes the window from the template (hidden unless the template is WS_VISIBLE),
    // then WM_INITDIALOG. FALSE when the template is unknown.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Makes, shows and runs the dialog until EndDialog; returns its result. The loop ends the
    // process when an end was asked for (bench quit, signal).
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateFromTemplate(UINT templateId, CWnd* parent);
    bool m_modalRunning = false;
    bool m_modalEnded = false;
    int m_modalResult = -1;
};

// ---------------------------------------------------------------- device contexts of windows
// Paints the window's invalid part (only inside WM_PAINT); erases first when asked for.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};
// Draws into the visible part of the client area.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    HWND m_hWnd;
};
// Draws into the visible part of the whole window (frame included).
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* window);
    HWND m_hWnd;
};

// ---------------------------------------------------------------- free functions
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL DestroyWindow(HWND window);
HWND GetDlgItem(HWND dialog, int id);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
CWnd* AfxGetMainWnd();

// ---------------------------------------------------------------- the loop
// Registers `screen` on the bench and the on-screen message boxes; done by the first window
// too, so calling it is optional.
void InitWindowSystem();
// Runs the loop for maxWaitMs: handles what is due (posted messages first, then the painting of
// invalid windows, then one due timer at a time), presents the screen when it changed, and
// waits without spinning while nothing is due. With 0 it handles what is due now and returns.
// Returns the number of messages and timers handled. On the user-interface thread only (tests
// use it; the program's loop is DoModal's).
int PumpMessages(DWORD maxWaitMs);
// For a routine that holds the user-interface thread in a wait of its own: paints what is
// invalid, presents the screen and answers the bench's pending requests; window messages and
// timers stay queued, in order, for the loop.
void UpdateScreenNow();
// Runs fn on the user-interface thread and waits up to timeoutMs; false when it did not run in
// time (then it never runs). On the user-interface thread itself fn runs at once.
bool RunOnUiThread(const std::function<void()>& fn, DWORD timeoutMs);
// Runs fn on the user-interface thread later, without waiting.
void PostToUiThread(std::function<void()> fn);
// The `screen` answer's JSON, built on the calling thread (for the user-interface thread).
std::string DescribeScreenJson();
