// Window timers: periods, replacing, killing, hidden windows, and what a blocked
// user-interface thread gets afterwards.
#include <gtest/gtest.h>
#include <thread>
#include "platform/Kernel.h"
#include "tests/platform/wnd/WndTestSupport.h"

namespace {
using Clock = std::chrono::steady_clock;

class TimerFixture : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests use the window
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(page.CreateTop(RECT{0, 0, 100, 100})); }
    int Ticks(UINT_PTR id) const { return page.CountOf('T', id); }
    CRecordingWnd page;
};
}  // namespace

TEST_F(TimerFixture, TimerFiresAboutOncePerPeriodAndNeverFaster)
{
    // Nothing can tick before the loop runs. Creating the clock reading right after SetTimer
    // therefore measures the whole time in which ticks may come.
    page.SetTimer(1, 30);
    const auto start = Clock::now();
    PumpFor(600);
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int ticks = Ticks(1);
    // The limit comes from the measured time, not the nominal 600 ms, because the loop may run
    // over. Exactly 600 ms allows 600 / 30 + 1 = 21 ticks.
    EXPECT_LE(ticks, static_cast<int>(elapsed / 30.0) + 1);
    EXPECT_GE(ticks, 8);  // 20 on an idle machine; generous for a loaded one
    for (size_t i = 1; i < page.m_events.size(); ++i) {
        const double gap = std::chrono::duration<double, std::milli>(page.m_events[i].at - page.m_events[i - 1].at).count();
        EXPECT_GE(gap, 29.0);
    }
}

TEST_F(TimerFixture, KillTimerStopsDeliveryAndOtherTimersGoOn)
{
    page.SetTimer(1, 10);
    page.SetTimer(2, 10);
    // Both timers have to be seen ticking before the kill; otherwise an unchanged count afterwards
    // would prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return Ticks(1) >= 2 && Ticks(2) >= 2; }));
    EXPECT_TRUE(page.KillTimer(1));
    // Killing a timer twice and killing an id that was never set both report FALSE.
    EXPECT_FALSE(page.KillTimer(1));
    EXPECT_FALSE(page.KillTimer(77));
    // No messages are pumped between the kill and this reading, so a tick that was already due
    // would still show up as a higher count.
    const int killed = Ticks(1);
    const int running = Ticks(2);
    PumpFor(150);
    EXPECT_EQ(Ticks(1), killed);
    EXPECT_GT(Ticks(2), running);
}

TEST_F(TimerFixture, SetTimerWithARunningIdReplacesItsPeriod)
{
    struct Case {
        UINT first;
        UINT second;
        // With {1000, 20} a tick inside 200 ms can only come from the second period. With {20,
        // 5000} a surviving first timer would tick about ten times, so zero ticks shows it is
        // gone.
        bool ticksWithin200ms;
    } cases[] = {{1000, 20, true}, {20, 5000, false}};
    for (const Case& c : cases) {
        // The cases share one page, so earlier ticks are cleared here and the timer is killed at
        // the end of each round.
        page.m_events.clear();
        page.SetTimer(5, c.first);
        page.SetTimer(5, c.second);
        PumpFor(200);
        EXPECT_EQ(Ticks(5) > 0, c.ticksWithin200ms) << c.first << " then " << c.second;
        if (c.ticksWithin200ms) {
            EXPECT_LE(Ticks(5), 11);  // one timer, not two
        }
        page.KillTimer(5);
    }
}

TEST_F(TimerFixture, HiddenWindowsTimersStillFire)
{
    page.ShowWindow(SW_HIDE);
    page.SetTimer(8, 10);
    EXPECT_TRUE(PumpUntil([&] { return Ticks(8) >= 3; }));
}

TEST_F(TimerFixture, DestroyedWindowsTimersStop)
{
    CRecordingWnd other;
    ASSERT_TRUE(other.CreateTop(RECT{0, 0, 10, 10}));
    other.SetTimer(1, 5);
    // Both windows use id 1: an id counts only within its window, so the two timers run side by
    // side.
    page.SetTimer(1, 5);
    ASSERT_TRUE(PumpUntil([&] { return other.CountOf('T', 1) >= 1; }));
    // The handle is copied first because DestroyWindow clears m_hWnd.
    HWND stale = other.m_hWnd;
    other.DestroyWindow();
    EXPECT_EQ(::SetTimer(stale, 1, 5, nullptr), 0u);
    PumpFor(50);  // no tick reaches the destroyed window (ASan would see it)
    EXPECT_GT(Ticks(1), 0);
}

// A page that blocks the user-interface thread gets one tick afterwards, however many periods
// passed, and the keys posted meanwhile come first, in order.
TEST_F(TimerFixture, AfterABlockOneTickFollowsTheKeysPostedMeanwhile)
{
    bool blocked = false;
    Clock::time_point blockEnd;
    page.m_onTimer = [&](CRecordingWnd& wnd, UINT_PTR id) {
        // The tick is recorded before this hook runs, so the blocking tick is itself in m_events.
        // The flag makes the hook block just once.
        if (id != 1 || blocked)
            return;
        blocked = true;
        // The thread gets the plain handle by value and never touches the window object, which
        // belongs to this thread.
        const HWND target = wnd.m_hWnd;
        std::thread keys([target] {
            for (WPARAM k : {0xF7u, 0xFFu, 0xBFu}) {
                ::PostMessage(target, WM_TEST_KEY, k, 4);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        Sleep(300);
        // The three posts take about 60 ms of the 300 ms sleep, and the join guarantees that all
        // are queued before the block ends.
        keys.join();
        blockEnd = Clock::now();
    };
    page.SetTimer(1, 10);
    ASSERT_TRUE(PumpUntil([&] { return blocked; }));
    // Three ticks are needed: the blocking one, the one after the keys and the next regular one.
    // With the three keys that makes the six events indexed from i below.
    ASSERT_TRUE(PumpUntil([&] { return page.CountOf('K', 0xBF) == 1 && Ticks(1) >= 3; }));
    // After the blocking tick: the three keys, then a single tick, spaced a period from the next.
    size_t i = 0;
    // Skips whatever was recorded before the first tick, such as an activation.
    while (page.m_events[i].kind != 'T')
        ++i;
    ASSERT_GE(page.m_events.size(), i + 6);
    EXPECT_EQ(page.m_events[i + 1].kind, 'K');
    EXPECT_EQ(page.m_events[i + 1].value, 0xF7u);
    EXPECT_EQ(page.m_events[i + 2].value, 0xFFu);
    EXPECT_EQ(page.m_events[i + 3].value, 0xBFu);
    EXPECT_EQ(page.m_events[i + 4].kind, 'T');
    EXPECT_EQ(page.m_events[i + 5].kind, 'T');
    const double gap =
        std::chrono::duration<double, std::milli>(page.m_events[i + 5].at - page.m_events[i + 4].at).count();
    // Ticks saved up during the block would arrive back to back, with a gap near zero.
    EXPECT_GE(gap, 9.0);
    EXPECT_LE(page.m_events[i + 4].at - blockEnd, std::chrono::milliseconds(1000));
}

TEST_F(TimerFixture, IdleLoopSleepsUntilTheNextTimer)
{
    page.SetTimer(1, 100);
    // std::clock counts processor time, so time spent asleep in the loop adds next to nothing.
    const std::clock_t cpuStart = std::clock();
    PumpFor(500);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 100.0);  // far below a spinning loop's 500 ms
    EXPECT_GE(Ticks(1), 2);
}
