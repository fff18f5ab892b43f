/*
 * Checks mutexes, events, threads, handles, the last error and the tick count through the
 * Windows-style calls of the platform layer. Mutex ownership belongs to a thread, so whether a
 * mutex is free is probed from a second thread; the owner itself would simply take it again. Waits
 * expected to time out have short limits, while waits that depend on another thread's progress
 * mostly have long ones. Names are shared by the whole process, so tests close their handles to
 * leave a name unused for the next test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "platform/Kernel.h"

namespace {
// Runs body on a thread of our own and waits for it (generous limit, never a fixed sleep).
template <class Body>
void OnOtherThread(Body body)
{
    // The join comes before the return, so a body may capture the caller's locals by reference.
    std::thread other(body);
    other.join();
}

TEST(NamedMutex, IsRecursiveForItsOwner)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, L"recursion-test");
    ASSERT_NE(mutex, nullptr);
    // The hold count goes to 1 here and to 2 with the next wait; the two releases bring it to 1
    // and then to 0.
    ASSERT_EQ(WaitForSingleObject(mutex, 10), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex, 10), WAIT_OBJECT_0);  // again on the same thread
    ASSERT_TRUE(ReleaseMutex(mutex));
    // Still held once: another thread cannot take it.
    OnOtherThread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_TIMEOUT); });
    ASSERT_TRUE(ReleaseMutex(mutex));
    // This thread gives the mutex back before it ends, so the refused release further down meets a
    // mutex without an owner.
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
    });
    // Released as often as taken: one more release is refused.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(NamedMutex, OneNameIsOneObjectWhereverCreatedOrOpened)
{
    HANDLE first = CreateMutex(nullptr, FALSE, L"_SQLite_MUTEX_");
    ASSERT_NE(first, nullptr);
    // Success here also needs every earlier handle to this name to be closed, because the name
    // would otherwise still exist.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutex(nullptr, TRUE, L"_SQLite_MUTEX_");  // initial owner ignored
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Two handles, one object: each handle needs its own CloseHandle.
    EXPECT_NE(first, second);
    HANDLE opened = OpenMutex(MUTEX_ALL_ACCESS, FALSE, L"_SQLite_MUTEX_");
    ASSERT_NE(opened, nullptr);

    // Taken through one handle, it is held through the others.
    ASSERT_EQ(WaitForSingleObject(opened, 10), WAIT_OBJECT_0);
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(first, 10), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(second, 10), WAIT_TIMEOUT);
        HANDLE fromThread = CreateMutex(nullptr, FALSE, L"_SQLite_MUTEX_");
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(fromThread, 10), WAIT_TIMEOUT);
        CloseHandle(fromThread);
    });
    // One wait and one release bring the count to 0. Had the second create's TRUE counted, it
    // would still be 1 and the next thread would time out.
    EXPECT_TRUE(ReleaseMutex(first));  // released through another handle of the same mutex
    // Free again: the second create's initial owner was not applied to the existing mutex.
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(second, 10), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(second));
    });

    // A different name is another mutex.
    HANDLE other = CreateMutex(nullptr, FALSE, L"_SQLite_MUTEX_2");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // This thread holds the first mutex while another takes the second, which would time out if
    // both names led to one lock.
    ASSERT_EQ(WaitForSingleObject(first, 10), WAIT_OBJECT_0);
    OnOtherThread([&] {
        EXPECT_EQ(WaitForSingleObject(other, 10), WAIT_OBJECT_0);
        ReleaseMutex(other);
    });
    ReleaseMutex(first);
    for (HANDLE h : {first, second, opened, other})
        EXPECT_TRUE(CloseHandle(h));
}

TEST(NamedMutex, TimedWaitFailsWhileHeldElsewhereAndSucceedsAfterRelease)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, L"_SQLite_MUTEX_");
    ASSERT_NE(mutex, nullptr);
    // Both events are manual-reset, so a signal given before the other side waits is not lost.
    HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        EXPECT_TRUE(ReleaseMutex(mutex));
    });
    // Without this wait the test could reach the mutex before the holder and take it itself.
    ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);

    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_TIMEOUT);
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFE to 8 gives 10.
    // The bound is 9 rather than 10 to allow for ticks being whole milliseconds.
    EXPECT_GE(GetTickCount() - start, 9u);  // it did wait, about 10 ms
    EXPECT_FALSE(ReleaseMutex(mutex));      // not ours to release
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    SetEvent(release);
    holder.join();
    // After the join the holder has surely released the mutex, so 10 ms is enough.
    EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(taken);
    CloseHandle(release);
    CloseHandle(mutex);
}

TEST(NamedMutex, WaiterGetsItWhenReleased)
{
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);  // unnamed, owned by this thread
    ASSERT_NE(mutex, nullptr);
    // Starts as WAIT_FAILED so that a result never stored cannot pass for success.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex, 10000);
        ReleaseMutex(mutex);
    });
    // Gives the waiter time to block. If it starts later it finds the mutex free, and the expected
    // result is the same.
    Sleep(20);
    ASSERT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(NamedMutex, NameLivesWhileAHandleIsOpen)
{
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, L"never-created"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE mutex = CreateMutex(nullptr, FALSE, L"short-lived");
    // This was the only handle, so closing it ends the name as well as the object.
    CloseHandle(mutex);
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, L"short-lived"), nullptr);
    // An event's name is not a mutex.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, L"an-event");
    // Events and mutexes share one set of names, so a name in use by an event gives a null handle
    // instead of a new mutex.
    EXPECT_EQ(CreateMutex(nullptr, FALSE, L"an-event"), nullptr);
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, L"an-event"), nullptr);
    CloseHandle(event);
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // A limit of 0 only polls the state and returns at once.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The wait before this one did not use up the signal, as it would with an auto-reset event.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Event, AutoResetReleasesOneWaitPerSet)
{
    // Created already set, so the first wait succeeds and clears it, and the second times out.
    HANDLE event = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    std::atomic<int> woken{0};
    auto waiter = [&] {
        if (WaitForSingleObject(event, 20000) == WAIT_OBJECT_0)
            ++woken;
    };
    std::thread a(waiter);
    std::thread b(waiter);
    // Works even if neither thread is waiting yet: the event stays set until one wait consumes it.
    SetEvent(event);
    // At most 2000 x 5 ms = 10 s, half of the waiters' 20 s limit, so the thread left over is
    // still waiting when the second set comes.
    for (int i = 0; i < 2000 && woken.load() < 1; ++i)
        Sleep(5);
    EXPECT_EQ(woken.load(), 1);
    // Time for a second waiter to show up if one set had wrongly released both.
    Sleep(50);
    EXPECT_EQ(woken.load(), 1);  // one set, one waiter released
    SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(event);
}

DWORD SetWhenDone(LPVOID parameter)
{
    // The delay keeps the thread running while the test polls its handle with a limit of 0.
    Sleep(30);
    static_cast<std::atomic<int>*>(parameter)->store(42);
    return 7;
}

TEST(Thread, RunsAtOnceAndItsHandleWaitsForTheEnd)
{
    std::atomic<int> value{0};
    DWORD id = 0;
    // The thread writes to value through the pointer, so value has to live until the wait on the
    // handle has succeeded.
    HANDLE thread = CreateThread(nullptr, 0, SetWhenDone, &value, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(value.load(), 42);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays ended
    EXPECT_TRUE(CloseHandle(thread));
}

// Writes to a plain DWORD, so the creator may read it only after waiting for the thread's end.
DWORD ReportId(LPVOID parameter)
{
    *static_cast<DWORD*>(parameter) = GetCurrentThreadId();
    return 0;
}

TEST(Thread, IdSeenInsideIsTheOneReturned)
{
    DWORD inside = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ReportId, &inside, 0, &id);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(inside, id);
    CloseHandle(thread);
    // Without a start routine there is nothing to run, and the result is a null handle.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Handles, ClosedOrUnknownHandlesFail)
{
    // Created set, so a wait that still reached the object would return WAIT_OBJECT_0 and not
    // WAIT_FAILED.
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    // A new object never gets a closed object's handle back.
    HANDLE next = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(next, event);
    // The wrong kind of object.
    EXPECT_FALSE(ReleaseMutex(next));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(next);
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // A new thread starts with ERROR_SUCCESS instead of its creator's code, and what it sets does
    // not come back to the creator.
    OnOtherThread([] {
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(TickCount, CountsMillisecondsAndSleepWaits)
{
    const DWORD start = GetTickCount();
    Sleep(50);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 50u);
    // The upper bound is loose so that a busy machine does not fail the test.
    EXPECT_LT(elapsed, 5000u);
}
}  // namespace
