// The message queue, window timers, dispatch through the message maps and the loop.
#include <algorithm>
#include <cstdio>
#include <memory>
#include "platform/Display.h"
#include "platform/Kernel.h"
#include "platform/ui/wnd/WndInternal.h"

namespace {
// Moves messages, deferred calls and timers to the windows on one user-interface thread. Enqueue
// can be called from other threads; RunLoop takes one item at a time from the queue, then paints,
// then fires a due timer, and presents the screen when nothing is left to do. DispatchToWindow
// sends each message through the message maps and falls back to DefWindowProc. Other threads get
// work done through RunOnUiThread, on which SendMessage builds. The queue and the timers share
// queueLock, which is released before a handler runs.
struct CurrentMessage {
    CWnd* window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack, because a handler may send further messages; its top is the one being handled, which
// Default reads.
thread_local std::vector<CurrentMessage> t_current;

// The backend is asked for its events at least this often while the loop waits.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

bool HandleOneQueued()
{
    WindowSystem& ws = Ws();
    QueueItem item;
    {
        // The lock covers only the removal. A handler may post or set timers, which takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> guard(ws.queueLock);
        if (ws.queue.empty())
            return false;
        item = std::move(ws.queue.front());
        ws.queue.pop_front();
    }
    if (item.call) {
        item.call();
        return true;
    }
    // Comes before the lookup, so a key closes a box even if the message's own window no longer
    // exists.
    MessageBoxesSeeMessage(item.message, item.wParam);
    // The window may have been destroyed since the message was posted, so the handle is resolved
    // now and a stale message is dropped.
    if (WindowRecord* record = LookupWindow(item.window))
        DispatchToWindow(record, item.message, item.wParam, item.lParam);
    return true;
}

bool FireOneDueTimer()
{
    WindowSystem& ws = Ws();
    HWND window = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(ws.queueLock);
        const auto now = WndClock::now();
        WindowTimer* due = nullptr;
        for (WindowTimer& t : ws.timers) {
            // Picks the timer that has been due longest, so one with a short period can't keep
            // pushing the others back.
            if (t.due <= now && (!due || t.due < due->due))
                due = &t;
        }
        if (!due)
            return false;
        // However many periods were missed, the timer fires once; the next period starts now.
        due->due = now + std::chrono::milliseconds(due->period);
        // Copied out because the handler may add or remove timers, which would invalidate a
        // pointer into the vector.
        window = due->window;
        id = due->id;
        proc = due->proc;
    }
    // A timer with a procedure bypasses the window; no WM_TIMER is dispatched for it.
    if (proc) {
        proc(window, WM_TIMER, id, GetTickCount());
        return true;
    }
    if (WindowRecord* record = LookupWindow(window))
        DispatchToWindow(record, WM_TIMER, id, 0);
    return true;
}

void PresentIfChanged()
{
    WindowSystem& ws = Ws();
    // The flag is cleared before presenting, so a change made during Present marks the screen
    // again and isn't lost.
    if (ws.screenDirty.exchange(false, std::memory_order_relaxed))
        GetDisplayBackend().Present(GetScreen());
}

// Runs the loop until stop() is true or the deadline has passed.
int RunLoop(WndClock::time_point deadline, const std::function<bool()>& stop, bool endOnQuit)
{
    ClaimUiThread();
    WindowSystem& ws = Ws();
    int handled = 0;
    auto lastPoll = WndClock::time_point();
    for (;;) {
        // Only loops started with endOnQuit, the modal ones, act on a quit request here;
        // PumpMessages leaves it to its caller.
        if (endOnQuit && PlatformQuitRequested())
            PlatformExit(PlatformWaitForQuit());
        // Tested before each item, so once a dialog has ended, the messages still queued wait for
        // the next loop.
        if (stop && stop())
            break;
        auto now = WndClock::now();
        if (now - lastPoll >= kPollInterval) {
            lastPoll = now;
            GetDisplayBackend().PollEvents();
        }
        if (HandleOneQueued()) {
            ++handled;
            continue;
        }
        // Painting comes after the queue is empty, so several changes to a window are drawn once.
        // It is not counted in the return value.
        if (PaintInvalidWindows())
            continue;
        if (FireOneDueTimer()) {
            ++handled;
            continue;
        }
        PresentIfChanged();
        now = WndClock::now();
        // Looked at only when there is nothing to do, so steady work can carry the loop past its
        // deadline, while a deadline of now still handles all that is ready.
        if (now >= deadline)
            break;
        std::unique_lock<std::mutex> lock(ws.queueLock);
        // Sleeps until the nearest of deadline, next poll and next timer: with a timer due in 5 ms
        // and no nearer deadline, it waits 5 ms, not 20.
        auto until = std::min(deadline, now + kPollInterval);
        for (const WindowTimer& t : ws.timers)
            until = std::min(until, t.due);
        // The queue is checked under the same lock that Enqueue takes, so an item can't slip in
        // unnoticed between the check and the wait.
        if (ws.queue.empty() && until > now)
            ws.wake.wait_until(lock, until, [&] { return !ws.queue.empty(); });
    }
    PresentIfChanged();
    return handled;
}

void Enqueue(QueueItem item)
{
    WindowSystem& ws = Ws();
    {
        std::lock_guard<std::mutex> guard(ws.queueLock);
        ws.queue.push_back(std::move(item));
    }
    // Notified after unlocking, so the woken thread doesn't run straight into a held mutex.
    ws.wake.notify_one();
}
}  // namespace

// ---------------------------------------------------------------- dispatch
LRESULT DispatchToWindow(WindowRecord* record, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null record or one without an object yields 0, so callers can pass the result of
    // LookupWindow unchecked.
    CWnd* window = record ? record->object : nullptr;
    if (!window)
        return 0;
    t_current.push_back(CurrentMessage{window, message, wParam, lParam});
    LRESULT result = window->WindowProc(message, wParam, lParam);
    t_current.pop_back();
    return result;
}

const MessageMap* CWnd::GetThisMessageMap()
{
    // The end of every chain: no base, and a list holding just the entry with a null handler that
    // stops the search.
    static const MessageMapEntry entries[] = {{0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Goes from the most derived class to the base, and the first match wins. A derived handler
    // thus hides the base's handler unless it calls that itself or uses Default.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->handler; ++e) {
            if (e->message == message)
                return e->handler(this, wParam, lParam);
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

// Passes the message now being handled to DefWindowProc with its original parameters, skipping the
// message maps; called from the handler through WindowProc it would recurse.
LRESULT CWnd::Default()
{
    if (t_current.empty())
        return 0;
    const CurrentMessage m = t_current.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// ---------------------------------------------------------------- posting and sending
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!LookupWindow(window))
        return FALSE;
    Enqueue(QueueItem{window, message, wParam, lParam, nullptr});
    return TRUE;
}

// Runs directly on the user-interface thread, or while no such thread is set. From other threads
// it blocks without limit, so the caller must not hold a lock that the handler needs.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Ws().uiThreadSet.load(std::memory_order_acquire) || OnUiThread())
        return DispatchToWindow(LookupWindow(window), message, wParam, lParam);
    if (!LookupWindow(window))
        return 0;
    LRESULT result = 0;
    // Looked up again over there, because the window may be destroyed while the call waits in the
    // queue.
    RunOnUiThread([&] { result = DispatchToWindow(LookupWindow(window), message, wParam, lParam); }, INFINITE);
    return result;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

namespace {
// Shared by the waiting caller and the queued call. Under its lock either started or abandoned is
// set first, and that decides whether the function runs.
struct CallState {
    std::mutex lock;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};
}  // namespace

// True means fn has finished; false means it has not run and will not run later. Callers can
// therefore capture their locals by reference.
bool RunOnUiThread(const std::function<void()>& fn, DWORD timeoutMs)
{
    if (!Ws().uiThreadSet.load(std::memory_order_acquire) || OnUiThread()) {
        fn();
        return true;
    }
    // Shared ownership, since a caller that gave up returns before the loop reaches the queued
    // item.
    auto state = std::make_shared<CallState>();
    // A plain pointer is enough: the caller stays until fn has finished, or marks the call
    // abandoned so that the pointer is not used.
    const std::function<void()>* target = &fn;
    Enqueue(QueueItem{nullptr, 0, 0, 0, [state, target] {
                          {
                              std::lock_guard<std::mutex> guard(state->lock);
                              if (state->abandoned)
                                  return;
                              state->started = true;
                          }
                          (*target)();
                          std::lock_guard<std::mutex> guard(state->lock);
                          state->finished = true;
                          state->done.notify_all();
                      }});
    std::unique_lock<std::mutex> lock(state->lock);
    if (timeoutMs == INFINITE)
        state->done.wait(lock, [&] { return state->finished; });
    else
        state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; });
    if (state->finished)
        return true;
    // The timeout limits only the wait for the start. With 3000 ms, a function started after 2900
    // that takes 500 still gives true, after 3400.
    if (!state->started) {
        state->abandoned = true;
        return false;
    }
    // It runs already and uses fn: wait for its end.
    state->done.wait(lock, [&] { return state->finished; });
    return true;
}

void PostToUiThread(std::function<void()> fn) { Enqueue(QueueItem{nullptr, 0, 0, 0, std::move(fn)}); }

// ---------------------------------------------------------------- timers
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!LookupWindow(window))
        return 0;
    WindowSystem& ws = Ws();
    // A period of 0 would make the timer due again at once on each pass, so 1 ms is the least.
    const UINT period = std::max<UINT>(elapse, 1);
    {
        std::lock_guard<std::mutex> guard(ws.queueLock);
        const auto due = WndClock::now() + std::chrono::milliseconds(period);
        auto it = std::find_if(ws.timers.begin(), ws.timers.end(),
                               [&](const WindowTimer& t) { return t.window == window && t.id == id; });
        // The same window and id restart the existing timer with the new period and procedure
        // instead of adding a second one.
        if (it != ws.timers.end()) {
            it->period = period;
            it->due = due;
            it->proc = proc;
        } else {
            ws.timers.push_back(WindowTimer{window, id, period, due, proc});
        }
    }
    ws.wake.notify_one();
    // 0 means failure, so success with id 0 is reported as 1. The timer stays stored under 0, and
    // KillTimer needs that value.
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    WindowSystem& ws = Ws();
    std::lock_guard<std::mutex> guard(ws.queueLock);
    auto it = std::find_if(ws.timers.begin(), ws.timers.end(),
                           [&](const WindowTimer& t) { return t.window == window && t.id == id; });
    if (it == ws.timers.end())
        return FALSE;
    ws.timers.erase(it);
    return TRUE;
}

void RemoveTimersOf(HWND window)
{
    WindowSystem& ws = Ws();
    std::lock_guard<std::mutex> guard(ws.queueLock);
    ws.timers.erase(std::remove_if(ws.timers.begin(), ws.timers.end(), [&](const WindowTimer& t) { return t.window == window; }),
                    ws.timers.end());
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// ---------------------------------------------------------------- the loop
int PumpMessages(DWORD maxWaitMs)
{
    return RunLoop(WndClock::now() + std::chrono::milliseconds(maxWaitMs), nullptr, false);
}

// Brings the screen up to date from inside a long-running handler. Deferred calls are run, but
// window messages stay queued in their order, so no posted message is handled in the middle of
// that work.
void UpdateScreenNow()
{
    ClaimUiThread();
    WindowSystem& ws = Ws();
    GetDisplayBackend().PollEvents();
    // Collected first and run after unlocking, since a call may enqueue others; those wait for the
    // next round.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> guard(ws.queueLock);
        for (auto it = ws.queue.begin(); it != ws.queue.end();) {
            if (it->call) {
                calls.push_back(std::move(it->call));
                it = ws.queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& call : calls)
        call();
    // Limited to eight passes, so a window that invalidates itself while painting can't hold this
    // up forever.
    for (int pass = 0; pass < 8 && PaintInvalidWindows(); ++pass) {
    }
    PresentIfChanged();
}

int RunModalLoop(const std::function<bool()>& ended)
{
    return RunLoop(WndClock::time_point::max(), ended, true);
}
