// Posting and sending across threads, message maps with their base classes, default handling
// and running work on the user-interface thread.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "tests/platform/wnd/WndTestSupport.h"

namespace {
// Sends and posts private messages to small recording windows and checks which handler ran, on
// which thread, in what order and with what result. CBaseHandlers and CDerivedHandlers append to
// shared vectors without locks, which works because their handlers run on the thread that created
// the window, here the test's thread. Other threads reach a window through its handle or
// RunOnUiThread, and the test pumps so that their requests get handled.
constexpr UINT WM_BASE_ONLY = WM_USER + 20;
constexpr UINT WM_BOTH = WM_USER + 21;
constexpr UINT WM_SEQUENCE = WM_USER + 22;

class CBaseHandlers : public CWnd {
public:
    std::vector<std::string> m_calls;
    // Filled in step with m_sequence, so equal indexes describe the same message.
    std::vector<std::thread::id> m_threads;
    std::vector<WPARAM> m_sequence;
    afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM)
    {
        m_calls.push_back("base-only");
        return 11;
    }
    afx_msg LRESULT OnBoth(WPARAM, LPARAM)
    {
        m_calls.push_back("base-both");
        return 12;
    }
    afx_msg void OnTimer(UINT_PTR id)
    {
        m_calls.push_back("base-timer " + std::to_string(id));
        CWnd::OnTimer(id);
    }
    afx_msg LRESULT OnSequence(WPARAM wParam, LPARAM)
    {
        m_threads.push_back(std::this_thread::get_id());
        m_sequence.push_back(wParam);
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseHandlers, CWnd)
ON_MESSAGE(WM_BASE_ONLY, &CBaseHandlers::OnBaseOnly)
ON_MESSAGE(WM_BOTH, &CBaseHandlers::OnBoth)
ON_MESSAGE(WM_SEQUENCE, &CBaseHandlers::OnSequence)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedHandlers : public CBaseHandlers {
public:
    // Hides the base function rather than overriding it, as neither is virtual. The derived
    // message map is what selects it for WM_BOTH.
    afx_msg LRESULT OnBoth(WPARAM, LPARAM)
    {
        m_calls.push_back("derived-both");
        return 22;
    }
    // Passes the text on to the default handling, which stores it.
    afx_msg LRESULT OnSetText(WPARAM, LPARAM)
    {
        m_calls.push_back("derived-settext");
        // Takes no arguments because it works on the message being handled. Without this call the
        // text would not be stored, and GetWindowText could not return it.
        return Default();
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedHandlers, CBaseHandlers)
ON_MESSAGE(WM_BOTH, &CDerivedHandlers::OnBoth)
ON_MESSAGE(WM_SETTEXT, &CDerivedHandlers::OnSetText)
END_MESSAGE_MAP()
}  // namespace

TEST(MessageMaps, MostDerivedEntryWinsAndBaseEntriesStillApply)
{
    CDerivedHandlers wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0));
    // Distinct results tell the handlers apart: 22 from the derived entry, 11 from the base map.
    // WM_USER + 99 has no entry and falls through to the default result 0.
    struct Case {
        UINT message;
        LRESULT result;
        const char* call;
    } cases[] = {{WM_BOTH, 22, "derived-both"}, {WM_BASE_ONLY, 11, "base-only"}, {WM_USER + 99, 0, nullptr}};
    for (const Case& c : cases) {
        wnd.m_calls.clear();
        EXPECT_EQ(wnd.SendMessage(c.message), c.result);
        if (c.call) {
            ASSERT_EQ(wnd.m_calls.size(), 1u);
            EXPECT_EQ(wnd.m_calls[0], c.call);
        } else {
            EXPECT_TRUE(wnd.m_calls.empty());
        }
    }
    wnd.m_calls.clear();
    // Reaches OnSetText through the message map, leaving exactly one recorded call.
    wnd.SetWindowText(L"abc");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, L"abc");
    ASSERT_EQ(wnd.m_calls.size(), 1u);
    wnd.SetTimer(4, 1);
    // CDerivedHandlers has no timer entry, so the tick must be found in the base class's map.
    ASSERT_TRUE(PumpUntil([&] { return !wnd.m_calls.empty() && wnd.m_calls.back() == "base-timer 4"; }));
}

TEST(Messages, PostedFromAnotherThreadArriveOnTheUiThreadInOrder)
{
    CBaseHandlers wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0));
    // The handle is copied so that the posting thread does not touch the window object while this
    // thread changes its vectors.
    const HWND target = wnd.m_hWnd;
    constexpr int kCount = 2000;
    std::thread poster([target] {
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(::PostMessage(target, WM_SEQUENCE, static_cast<WPARAM>(i), 0));
    });
    ASSERT_TRUE(PumpUntil([&] { return wnd.m_sequence.size() == static_cast<size_t>(kCount); }, 10000));
    poster.join();
    for (int i = 0; i < kCount; ++i) {
        // Message i must sit at index i, so a lost, repeated or reordered one fails here.
        ASSERT_EQ(wnd.m_sequence[static_cast<size_t>(i)], static_cast<WPARAM>(i));
        ASSERT_EQ(wnd.m_threads[static_cast<size_t>(i)], std::this_thread::get_id());
    }
}

TEST(Messages, PostWakesAnIdleLoopPromptly)
{
    CBaseHandlers wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0));
    const HWND target = wnd.m_hWnd;
    std::atomic<int64_t> postedAt{0};
    std::thread poster([&] {
        // Gives the loop time to go idle, so the test measures waking up and not a message found
        // during a busy pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Stored before the post, so the value is in place by the time the message can be handled.
        postedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        ::PostMessage(target, WM_SEQUENCE, 7, 0);
    });
    ASSERT_TRUE(PumpUntil([&] { return !wnd.m_sequence.empty(); }));
    const auto handledAt = std::chrono::steady_clock::now().time_since_epoch().count();
    poster.join();
    const auto latency = std::chrono::steady_clock::duration(handledAt - postedAt.load());
    EXPECT_LT(latency, std::chrono::milliseconds(200));
}

TEST(Messages, SendFromAnotherThreadRunsOnTheUiThreadAndReturnsTheResult)
{
    CBaseHandlers wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0));
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    const HWND target = wnd.m_hWnd;
    std::thread sender([&] {
        // Blocks until the handler has run, so this thread must pump before it joins the sender.
        result = ::SendMessage(target, WM_BASE_ONLY, 0, 0);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(result.load(), 11);
    ASSERT_EQ(wnd.m_calls.size(), 1u);
}

TEST(Messages, RunOnUiThreadGivesUpWhenTheThreadDoesNotAnswer)
{
    CBaseHandlers wnd;  // makes this thread the user-interface thread
    ASSERT_TRUE(wnd.CreateEx(0, WS_POPUP, L"", RECT{0, 0, 10, 10}, nullptr, 0));
    std::atomic<int> runs{0};
    // Starts as true so that the false expected below has to come from RunOnUiThread.
    bool answered = true;
    std::thread asker([&] { answered = RunOnUiThread([&] { ++runs; }, 100); });
    asker.join();  // this thread does not pump meanwhile
    EXPECT_FALSE(answered);
    // Pumping now would run a request still in the queue. The count staying 0 shows that the
    // abandoned one was withdrawn, which matters because its caller may no longer exist.
    PumpFor(30);
    EXPECT_EQ(runs.load(), 0);  // a call given up never runs later
    std::thread second([&] { answered = RunOnUiThread([&] { ++runs; }, 5000); });
    ASSERT_TRUE(PumpUntil([&] { return runs.load() == 1; }));
    // answered is a plain bool written by the other thread, so it is read after the join.
    second.join();
    EXPECT_TRUE(answered);
}

// A routine that waits on the user-interface thread of its own (the start-up wait for the
// controller) can keep the screen and the bench answered without handling messages.
TEST(Messages, UpdateScreenNowPaintsAndAnswersTheBenchButLeavesMessagesQueued)
{
    CRecordingWnd page;
    page.m_color = RGB(0, 200, 0);
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 64, 48}));
    page.PostMessage(WM_TEST_KEY, 0xF7, 4);
    std::atomic<bool> answered{false};
    std::thread bench([&] {
        answered = RunOnUiThread([] {}, 5000);
    });
    // Stands in for a routine that occupies this thread: the request from the bench thread gets
    // answered, yet the key posted above must still be waiting afterwards.
    while (!answered) {
        UpdateScreenNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bench.join();
    EXPECT_EQ(ScreenPixel(10, 10), RGB(0, 200, 0));
    EXPECT_EQ(page.CountOf('K', 0xF7), 0);
    // Handles what is already queued, which shows that the key was held back and not lost.
    PumpMessages(0);
    EXPECT_EQ(page.CountOf('K', 0xF7), 1);
}
