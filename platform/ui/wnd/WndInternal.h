#pragma once
// Internal to platform/ui/wnd: the window records, the queue and the timers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>
#include "platform/Wnd.h"

using WndClock = std::chrono::steady_clock;

struct WindowRecord {
    HWND handle = nullptr;
    CWnd* object = nullptr;
    WindowRecord* parent = nullptr;  // the desktop for a top-level window
    WindowRecord* owner = nullptr;   // a top-level window's owner, kept below it
    std::vector<WindowRecord*> children;  // bottom of the z-order first
    uint64_t sequence = 0;                // creation order
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    RECT rect{};  // window rectangle in the parent's client coordinates (desktop: screen)
    CString text;
    CFont* font = nullptr;
    HBITMAP bitmap = nullptr;
    bool ownsBitmap = false;  // loaded by a dialog template
    bool hasInvalid = false;
    bool erase = false;
    RECT invalid{};  // client coordinates
    bool destroying = false;
    // The text drawn into the window since its last paint began (the bench reports it).
    std::shared_ptr<DrawnText> drawn = std::make_shared<DrawnText>();
};

struct QueueItem {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> call;  // set: run on the user-interface thread instead
};

struct WindowTimer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT period = 1;
    WndClock::time_point due;
    TIMERPROC proc = nullptr;
};

struct WindowSystem {
    // The handle table: written on the user-interface thread under tableLock, read by any
    // thread under it (the user-interface thread reads without it).
    std::mutex tableLock;
    std::unordered_map<HWND, WindowRecord*> table;
    uintptr_t nextHandle = 0x1000;
    uint64_t nextSequence = 1;
    WindowRecord desktop;
    HWND active = nullptr;
    bool anyInvalid = false;
    bool desktopInvalid = false;
    RECT desktopInvalidRect{};

    std::mutex queueLock;
    std::condition_variable wake;
    std::deque<QueueItem> queue;
    std::vector<WindowTimer> timers;

    std::atomic<bool> uiThreadSet{false};
    std::thread::id uiThread;
    std::atomic<bool> screenDirty{false};
    int cursorCount = 0;
};

WindowSystem& Ws();
// The calling thread becomes the user-interface thread unless one is set.
void ClaimUiThread();
bool OnUiThread();

WindowRecord* LookupWindow(HWND window);
WindowRecord* RecordOf(const CWnd* window);
int BorderOf(const WindowRecord* record);
POINT ClientOriginOnScreen(const WindowRecord* record);
RECT WindowRectOnScreen(const WindowRecord* record);
RECT ClientRectOnScreen(const WindowRecord* record);
bool IsShown(const WindowRecord* record);
// Screen rectangles of the window (or its client area) that no window above covers.
std::vector<RECT> VisibleRegion(const WindowRecord* record, bool clientOnly);
void InvalidateClient(WindowRecord* record, const RECT* clientRect, bool erase);
void InvalidateTree(WindowRecord* record);
void ExposeScreenRect(const RECT& screenRect);
// Paints every invalid window, bottom first; true when anything was painted.
bool PaintInvalidWindows();
void PaintSubtree(WindowRecord* record);
void RemoveTimersOf(HWND window);
// Message boxes close on any key press; called for each posted message before its dispatch.
void MessageBoxesSeeMessage(UINT message, WPARAM wParam);

LRESULT DispatchToWindow(WindowRecord* record, UINT message, WPARAM wParam, LPARAM lParam);
// The background the dialogs paint when WM_CTLCOLOR gives no brush (the application's colour).
HBRUSH DialogBackBrush();
COLORREF DialogTextColor();
COLORREF DialogBackColor();

// Region helpers (screen rectangles; right and bottom excluded).
bool RectsIntersect(const RECT& a, const RECT& b);
RECT IntersectRects(const RECT& a, const RECT& b);
void SubtractRect(std::vector<RECT>& region, const RECT& cut);

// Runs the loop until ended() is true; ends the process when an end was asked for.
int RunModalLoop(const std::function<bool()>& ended);
// A window made by a dialog template: its object is freed with the window.
void SetAutoDeleteWindow(CWnd* window);
