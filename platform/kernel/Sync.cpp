// Threads, events, named mutexes, waits, Sleep and the tick count.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include "platform/kernel/KernelObject.h"

namespace {
using Clock = std::chrono::steady_clock;

// Starts at 1 because 0 means "no id yet" in t_threadId and "free" in MutexObject.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// Waits on cv until ready() holds or the time is up; true when it holds.
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD milliseconds, Ready ready)
{
    // INFINITE is a marker, not a duration, and must not be added to the clock.
    if (milliseconds == INFINITE) {
        cv.wait(lock, ready);
        return true;
    }
    // The deadline is fixed once, so spurious wakeups do not lengthen the wait. With 0
    // milliseconds it has already passed and the result is simply ready(), which makes the call a
    // poll.
    return cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(milliseconds), ready);
}

// Signaled once, when the routine returns, and never reset, so waits made after the end succeed at
// once.
class ThreadObject : public KernelObject {
public:
    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return WaitFor(m_changed, lock, milliseconds, [this] { return m_finished; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    void Finish()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
};

// Set, Reset and the test in Wait share m_lock. A manual-reset event stays signaled until Reset;
// an auto-reset one is used up by the wait that it releases.
class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!WaitFor(m_changed, lock, milliseconds, [this] { return m_signaled; }))
            return WAIT_TIMEOUT;
        // Cleared under the same lock that saw the signal, so one Set releases one waiter. Two
        // Sets before any wait also count as one, as the signal is a flag and not a counter.
        if (!m_manualReset)
            m_signaled = false;
        return WAIT_OBJECT_0;
    }
    void Set()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signaled = true;
        // An auto-reset signal can satisfy just one thread, so waking more would only send them
        // back to sleep.
        if (m_manualReset)
            m_changed.notify_all();
        else
            m_changed.notify_one();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signaled = false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_signaled;
};

// Recursive: the owning thread may take it again and must release it as often.
class MutexObject : public KernelObject {
public:
    // With an owner the mutex starts as if taken once by that thread, which then owes one Release.
    explicit MutexObject(DWORD owner) : m_owner(owner), m_count(owner ? 1 : 0) {}
    DWORD Wait(DWORD milliseconds) override
    {
        const DWORD me = GetCurrentThreadId();
        std::unique_lock<std::mutex> lock(m_lock);
        // This test comes before the wait: an owner that waited for m_owner to become 0 would
        // block on itself.
        if (m_owner == me) {
            ++m_count;
            return WAIT_OBJECT_0;
        }
        if (!WaitFor(m_changed, lock, milliseconds, [this] { return m_owner == 0; }))
            return WAIT_TIMEOUT;
        m_owner = me;
        m_count = 1;
        return WAIT_OBJECT_0;
    }
    bool Release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A free mutex has owner 0, which is no thread's id, so releasing it is refused as well
        // and the count cannot drop below zero.
        if (m_owner != GetCurrentThreadId())
            return false;
        // After two Waits by one thread the first Release takes the count from 2 to 1 and keeps
        // ownership; the second reaches 0 and wakes one waiter.
        if (--m_count == 0) {
            m_owner = 0;
            m_changed.notify_one();
        }
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    DWORD m_owner;  // thread id, 0: free
    unsigned m_count;
};

// Named events and mutexes share one name space; an object lives while a handle to it is open.
struct NamedObjects {
    std::mutex lock;
    // Weak pointers, so the table does not keep an object alive. An entry whose object is gone
    // stays and is filled again by the next creation under that name.
    std::map<std::wstring, std::weak_ptr<KernelObject>> objects;
};

NamedObjects& Names()
{
    static NamedObjects* names = new NamedObjects;  // outlives the worker threads at exit
    return *names;
}

bool HasName(LPCTSTR name) { return name != nullptr && name[0] != L'\0'; }

// Creates the named object with make(), or opens the existing one of the same kind.
template <class T, class Make>
HANDLE CreateNamed(LPCTSTR name, Make make)
{
    // The lock is held from the search to the store, so two threads creating the same name end up
    // with one object.
    NamedObjects& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    std::weak_ptr<KernelObject>& slot = names.objects[name];
    if (std::shared_ptr<KernelObject> existing = slot.lock()) {
        // A name held by the other kind fails: CreateEvent on a living mutex's name gives null and
        // ERROR_INVALID_HANDLE.
        if (!std::dynamic_pointer_cast<T>(existing)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        HANDLE handle = MakeHandle(existing);
        // The handle is valid here; the last error is how the caller learns that the object was
        // not new. It is set after MakeHandle so that it is the final value.
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    std::shared_ptr<T> object = make();
    slot = object;
    HANDLE handle = MakeHandle(object);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// Resolves a handle to an object of kind T. An unknown handle and one of another kind both give
// null with ERROR_INVALID_HANDLE, so SetEvent on a mutex fails cleanly.
template <class T>
std::shared_ptr<T> Lookup(HANDLE handle)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// A function-local static, so the start time is set by the first call, even one made during static
// initialization before the anchor below.
Clock::time_point ProcessStart()
{
    static const Clock::time_point start = Clock::now();
    return start;
}
// Taken when the library is loaded, so the tick count starts with the process.
const Clock::time_point g_processStartAnchor = ProcessStart();
}  // namespace

// Threads not started by CreateThread, such as the main one, get their id at the first call and
// keep it.
DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD, DWORD* threadId)
{
    if (routine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    // Drawn before the thread starts, so the id handed to the caller and the one the thread sees
    // agree. A failed start leaves its number unused.
    const DWORD id = g_nextThreadId.fetch_add(1);
    try {
        // The lambda holds its own reference to the object, so Finish has a valid target even when
        // the handle was closed long before. The thread is detached; its end is observed through
        // the object, not by a join.
        std::thread([object, id, routine, parameter] {
            t_threadId = id;
            routine(parameter);
            object->Finish();
        }).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "CreateThread: cannot start a thread: %s\n", e.what());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    return MakeHandle(object);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // The shared pointer keeps the object alive for the whole wait, even if another thread closes
    // the handle meanwhile. Which Wait runs depends on the object's kind.
    std::shared_ptr<KernelObject> object = LookupHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds);
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCTSTR name)
{
    auto make = [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); };
    if (HasName(name))
        return CreateNamed<EventObject>(name, make);
    SetLastError(ERROR_SUCCESS);
    return MakeHandle(make());
}

BOOL SetEvent(HANDLE event)
{
    auto object = Lookup<EventObject>(event);
    if (!object)
        return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = Lookup<EventObject>(event);
    if (!object)
        return FALSE;
    object->Reset();
    return TRUE;
}

HANDLE CreateMutex(void*, BOOL initialOwner, LPCTSTR name)
{
    // The initial owner applies only to a new mutex, as on the panel.
    auto make = [&] { return std::make_shared<MutexObject>(initialOwner ? GetCurrentThreadId() : 0); };
    if (HasName(name))
        return CreateNamed<MutexObject>(name, make);
    SetLastError(ERROR_SUCCESS);
    return MakeHandle(make());
}

HANDLE OpenMutex(DWORD, BOOL, LPCTSTR name)
{
    if (!HasName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    NamedObjects& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    // find, not operator[], so asking for an unknown name adds no empty entry.
    auto it = names.objects.find(name);
    std::shared_ptr<KernelObject> existing = it == names.objects.end() ? nullptr : it->second.lock();
    if (!existing) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<MutexObject>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return MakeHandle(existing);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = Lookup<MutexObject>(mutex);
    if (!object)
        return FALSE;
    // Only the owning thread may release; for others the mutex stays unchanged.
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // Sleeps in day-long pieces and does not return.
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount()
{
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ProcessStart());
    // The cast keeps the low bits, so with a 32-bit DWORD the count returns to 0 after 4294967296
    // ms, about 49.7 days. Unsigned subtraction of two counts still gives the right interval
    // across one wrap.
    return static_cast<DWORD>(static_cast<uint64_t>(elapsed.count()));
}
