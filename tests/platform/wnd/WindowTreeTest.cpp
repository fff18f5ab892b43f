// The window tree: what reaches the screen when windows overlap, hide, move and die, the
// z-order rules, the frame-layout queries and child lookup by id.
#include <gtest/gtest.h>
#include "tests/platform/wnd/WndTestSupport.h"

namespace {
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kPage = RGB(10, 20, 30);

// A page-sized top-level window with two overlapping children. A new child goes below its
// older siblings, so `upper` is made first.
class OverlapFixture : public ::testing::Test {
protected:
    // The children share the square from 150 to 200. The tests probe (120, 120) for lower alone,
    // (170, 170) for the overlap, (240, 240) for upper alone and (50, 50) for the bare page.
    void SetUp() override
    {
        ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
        ASSERT_TRUE(upper.CreateChild(&page, 2, RECT{150, 150, 250, 250}));
        ASSERT_TRUE(lower.CreateChild(&page, 1, RECT{100, 100, 200, 200}));
        // Waiting for both first paints gives each test a finished picture and paint counters to
        // compare with.
        ASSERT_TRUE(PumpUntil([&] { return lower.m_paints > 0 && upper.m_paints > 0; }));
    }
    CSolidWnd page{kPage};
    CSolidWnd upper{kBlue};
    CSolidWnd lower{kRed};
};
}  // namespace

TEST_F(OverlapFixture, LowerWindowRepaintLeavesTheUpperOneOnTop)
{
    EXPECT_EQ(ScreenPixel(120, 120), kRed);
    EXPECT_EQ(ScreenPixel(170, 170), kBlue);  // the overlap belongs to the older sibling
    EXPECT_EQ(ScreenPixel(240, 240), kBlue);
    // The upper window's count must stay the same: the lower repaint has to be clipped, not drawn
    // over the upper window and then covered again.
    const int upperPaints = upper.m_paints;
    lower.m_color = kGreen;
    lower.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(120, 120) == kGreen; }));
    EXPECT_EQ(ScreenPixel(170, 170), kBlue);
    // (199, 199) is the last pixel of the lower window, because the right and bottom edges of a
    // RECT are exclusive.
    EXPECT_EQ(ScreenPixel(199, 199), kBlue);
    EXPECT_EQ(upper.m_paints, upperPaints);
}

TEST_F(OverlapFixture, RaisingAWindowBringsItAboveItsSiblings)
{
    lower.BringWindowToTop();
    // No Invalidate is called here, so the change of z-order must itself cause the uncovered part
    // to be painted.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(170, 170) == kRed; }));
    EXPECT_EQ(ScreenPixel(240, 240), kBlue);
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros meaningless; only the z-order changes.
    lower.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(170, 170) == kBlue; }));
    EXPECT_EQ(ScreenPixel(120, 120), kRed);
}

TEST_F(OverlapFixture, HidingUncoversWhatLiesBelowAndHiddenWindowsDrawNothing)
{
    upper.ShowWindow(SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(170, 170) == kRed; }));
    // This point lies outside the lower window, so hiding the upper one uncovers the page itself.
    EXPECT_EQ(ScreenPixel(240, 240), kPage);
    const int paints = upper.m_paints;
    upper.Invalidate();
    // Gives the loop time to deliver a paint, so that an unchanged counter means something.
    PumpFor(50);
    EXPECT_EQ(upper.m_paints, paints);
    EXPECT_EQ(ScreenPixel(240, 240), kPage);
    EXPECT_FALSE(upper.IsWindowVisible());
}

TEST_F(OverlapFixture, ChildrenOfAHiddenParentDrawNothing)
{
    page.ShowWindow(SW_HIDE);
    PumpFor(30);
    // IsWindowVisible takes the ancestors into account, while the WS_VISIBLE bit describes the
    // child alone. Hiding the parent must leave that bit set.
    EXPECT_FALSE(lower.IsWindowVisible());  // its own style says visible, its parent does not
    EXPECT_TRUE(lower.GetStyle() & WS_VISIBLE);
    const int paints = lower.m_paints;
    lower.Invalidate();
    PumpFor(50);
    EXPECT_EQ(lower.m_paints, paints);
    EXPECT_EQ(ScreenPixel(120, 120), RGB(0, 0, 0));  // the bare screen is black
}

TEST_F(OverlapFixture, MovingAWindowRepaintsWhereItWas)
{
    // MoveWindow takes a width and a height, not a right and bottom edge: 300 + 50 gives the
    // bottom of 350 checked below. The page stands at the screen's origin, so its client
    // coordinates equal screen coordinates here.
    upper.MoveWindow(400, 300, 50, 50);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(420, 320) == kBlue; }));
    // Both old places must be repainted, each by what now lies there: the lower window in the
    // former overlap and the page beyond it.
    EXPECT_EQ(ScreenPixel(170, 170), kRed);
    EXPECT_EQ(ScreenPixel(240, 240), kPage);
    RECT r;
    upper.GetWindowRect(&r);
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.bottom, 350);
}

TEST_F(OverlapFixture, DestroyedWindowUncoversAndItsHandleIsRejected)
{
    // Kept because DestroyWindow resets m_hWnd, and the checks below need the old value.
    HWND stale = upper.m_hWnd;
    ASSERT_TRUE(::PostMessage(stale, WM_TEST_KEY, 1, 0));  // queued before the end: dropped
    upper.DestroyWindow();
    EXPECT_EQ(upper.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(stale));
    // Once the window is gone, a post is refused, a send returns 0 without reaching a handler, and
    // the handle no longer maps to an object.
    EXPECT_FALSE(::PostMessage(stale, WM_TEST_KEY, 2, 0));
    EXPECT_EQ(::SendMessage(stale, WM_TEST_KEY, 3, 0), 0);
    EXPECT_EQ(CWnd::FromHandle(stale), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(240, 240) == kPage; }));
    EXPECT_EQ(ScreenPixel(170, 170), kRed);
    EXPECT_EQ(page.GetDlgItem(2), nullptr);
}

TEST_F(OverlapFixture, ParentRepaintPaintsItsChildrenAgainOverIt)
{
    const int lowerPaints = lower.m_paints;
    page.Invalidate();
    // The wait uses the child's paint count because the expected colours are the same before and
    // after the repaint, so a pixel could not show that it happened.
    ASSERT_TRUE(PumpUntil([&] { return lower.m_paints > lowerPaints; }));
    EXPECT_EQ(ScreenPixel(120, 120), kRed);
    EXPECT_EQ(ScreenPixel(170, 170), kBlue);
    EXPECT_EQ(ScreenPixel(50, 50), kPage);
}

TEST(WindowTree, DrawingThroughAClientContextIsClippedToTheVisiblePart)
{
    CSolidWnd page(kPage);
    CSolidWnd cover(kBlue);
    CSolidWnd target(kRed);
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    // The cover is made first and so lies above the target. They overlap from x 300 to 350.
    ASSERT_TRUE(cover.CreateChild(&page, 1, RECT{300, 0, 400, 100}));
    ASSERT_TRUE(target.CreateChild(&page, 2, RECT{250, 0, 350, 100}));
    ASSERT_TRUE(PumpUntil([&] { return target.m_paints > 0 && cover.m_paints > 0; }));
    CDC* dc = target.GetDC();
    ASSERT_NE(dc, nullptr);
    // These are client coordinates: 0 to 100 across becomes 250 to 350 on the screen. The fill
    // therefore reaches under the cover, where (320, 50) must stay blue, while (260, 50) belongs
    // to the target alone.
    RECT all{0, 0, 100, 100};
    dc->FillSolidRect(&all, kGreen);
    target.ReleaseDC(dc);
    EXPECT_EQ(ScreenPixel(260, 50), kGreen);
    EXPECT_EQ(ScreenPixel(320, 50), kBlue);
    // What was drawn stays until the window's own next repaint.
    PumpFor(30);
    EXPECT_EQ(ScreenPixel(260, 50), kGreen);
    // OnPaint fills with m_color, which is still red, so the next repaint wipes out the green.
    target.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(260, 50) == kRed; }));
}

TEST(WindowTree, UpdateWindowPaintsAPendingRepaintAtOnce)
{
    CSolidWnd page(kPage);
    CSolidWnd label(kRed);
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    ASSERT_TRUE(label.CreateChild(&page, 1, RECT{10, 10, 60, 60}));
    ASSERT_TRUE(PumpUntil([&] { return label.m_paints > 0; }));
    label.m_color = kGreen;
    label.Invalidate();
    // No messages are pumped before the pixel is read, so UpdateWindow has to paint before it
    // returns.
    label.UpdateWindow();
    EXPECT_EQ(ScreenPixel(20, 20), kGreen);
    const int paints = label.m_paints;
    label.UpdateWindow();  // nothing invalid: no paint
    EXPECT_EQ(label.m_paints, paints);
}

TEST(WindowTree, TopLevelZOrderKeepsTopmostWindowsAboveAndBottomMeansBottom)
{
    // The owner spans 0 to 300, the owned window 100 to 250 and the topmost one 200 to 260. (220,
    // 220) lies in all three, (150, 150) in the owner and the owned window only.
    CSolidWnd owner(kRed);
    CSolidWnd owned(kBlue);
    CSolidWnd topmost(kGreen);
    ASSERT_TRUE(owner.CreateTop(RECT{0, 0, 300, 300}));
    ASSERT_TRUE(topmost.CreateEx(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, L"", RECT{200, 200, 260, 260}, nullptr, 0));
    // For a WS_POPUP window the parent argument names an owner: the window is not clipped to it
    // and its rectangle is in screen coordinates, yet GetParent returns it.
    ASSERT_TRUE(owned.CreateEx(0, WS_POPUP | WS_VISIBLE, L"", RECT{100, 100, 250, 250}, &owner, 0));
    ASSERT_TRUE(PumpUntil([&] { return owned.m_paints > 0 && topmost.m_paints > 0; }));
    EXPECT_EQ(ScreenPixel(220, 220), kGreen);  // a new window does not go above a topmost one
    EXPECT_EQ(ScreenPixel(150, 150), kBlue);
    EXPECT_EQ(owned.GetParent(), &owner);
    // A page sent to the bottom goes behind its owner (the start-up screen stays in front)...
    owned.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(150, 150) == kRed; }));
    EXPECT_TRUE(owned.IsWindowVisible());
    // ... until it is shown, which raises it, though not above the topmost window.
    owned.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(150, 150) == kBlue; }));
    EXPECT_EQ(ScreenPixel(220, 220), kGreen);
}

TEST(WindowTree, ShowingAPageActivatesItAndDeactivatesThePreviousOne)
{
    CRecordingWnd first;
    CRecordingWnd second;
    // Both are created hidden, so that no activation is recorded before the ShowWindow calls.
    ASSERT_TRUE(first.CreateTop(RECT{0, 0, 640, 480}, false));
    ASSERT_TRUE(second.CreateTop(RECT{0, 0, 640, 480}, false));
    first.ShowWindow(SW_SHOW);
    // The counts are read without pumping, so the activation messages must arrive during
    // ShowWindow itself.
    EXPECT_EQ(first.CountOf('A', WA_ACTIVE), 1);
    second.ShowWindow(SW_SHOW);
    EXPECT_EQ(first.CountOf('A', WA_INACTIVE), 1);
    EXPECT_EQ(second.CountOf('A', WA_ACTIVE), 1);
    second.ShowWindow(SW_SHOW);  // already active: nothing new
    EXPECT_EQ(second.CountOf('A', WA_ACTIVE), 1);
    second.ShowWindow(SW_HIDE);  // the next visible window takes over
    // Two in total: the activation from the first ShowWindow and the one gained now.
    EXPECT_EQ(first.CountOf('A', WA_ACTIVE), 2);
}

namespace {
// The style is added to WS_POPUP and decides the frame; the start rectangle is where the dialog
// stands before it is stretched over the screen.
struct FrameCase {
    DWORD style;
    RECT start;
};
class FullScreenIdiom : public ::testing::TestWithParam<FrameCase> {};
}  // namespace

// The start-up dialog and the plain pages put their client area on the whole screen.
TEST_P(FullScreenIdiom, ClientAreaCoversTheScreenAtTheBottomOfTheZOrder)
{
    CSolidWnd other(kBlue);
    ASSERT_TRUE(other.CreateTop(RECT{0, 0, 50, 50}));
    CSolidWnd dialog(kRed);
    ASSERT_TRUE(dialog.CreateEx(0, WS_POPUP | GetParam().style, L"", GetParam().start, nullptr, 0));
    RECT window;
    dialog.GetWindowRect(&window);
    // ShowCursor returns the new counter, and the cursor is hidden while that is below zero. The
    // ShowCursor(TRUE) at the end undoes this step, so the next case starts from the same count.
    const int count = ShowCursor(FALSE);
    EXPECT_EQ(count, GetCursorShowCount());
    EXPECT_LT(count, 0);
    RECT client{};
    // With reposQuery nothing is moved: the call only writes the area left for a client pane into
    // the rectangle. It is in client coordinates, hence the conversion to screen coordinates next.
    dialog.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &client);
    dialog.ClientToScreen(&client);
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(cx, 640);
    EXPECT_EQ(cy, 480);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // The frame's offset and thickness are added around the screen, so that the client area lands
    // exactly on it. For a start of {30, 40, 200, 100} and a border of 1 pixel a side, the client
    // is {31, 41, 199, 99}. The position becomes -1, -1 and the size 640 + (170 - 168) = 642 by
    // 480 + (60 - 58) = 482. Without a frame the result is simply 0, 0, 640, 480.
    dialog.SetWindowPos(&CWnd::wndBottom, window.left - client.left, window.top - client.top,
                        cx + (width - (client.right - client.left)), cy + (height - (client.bottom - client.top)),
                        SWP_SHOWWINDOW);
    RECT result{};
    // GetClientRect starts at 0, 0 by definition, so only after the conversion does the rectangle
    // tell where the client area stands.
    dialog.GetClientRect(&result);
    dialog.ClientToScreen(&result);
    EXPECT_EQ(result.left, 0);
    EXPECT_EQ(result.top, 0);
    EXPECT_EQ(result.right, 640);
    EXPECT_EQ(result.bottom, 480);
    EXPECT_TRUE(dialog.IsWindowVisible());
    ASSERT_TRUE(PumpUntil([&] { return dialog.m_paints > 0; }));
    EXPECT_EQ(ScreenPixel(10, 10), kBlue);  // behind the other window
    // A point outside the other window's 50 by 50 square, in the last screen row, shows that the
    // dialog reaches the bottom.
    EXPECT_EQ(ScreenPixel(0, 479), kRed);
    ShowCursor(TRUE);
}

// No frame, a frame at the origin, and a small framed window elsewhere: the end position must not
// depend on the starting one.
INSTANTIATE_TEST_SUITE_P(Frames, FullScreenIdiom,
                         ::testing::Values(FrameCase{0, RECT{0, 0, 636, 417}}, FrameCase{WS_BORDER, RECT{0, 0, 636, 417}},
                                           FrameCase{WS_BORDER, RECT{30, 40, 200, 100}}));

TEST(WindowTree, GetDlgItemFindsTheFirstChildOfAnIdLargeIdsToo)
{
    CSolidWnd page(kPage);
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    CSolidWnd a(kRed), b(kRed), c(kRed), d(kRed);
    ASSERT_TRUE(a.CreateChild(&page, 9400, RECT{0, 0, 10, 10}));
    ASSERT_TRUE(b.CreateChild(&page, 9400, RECT{10, 0, 20, 10}));
    ASSERT_TRUE(c.CreateChild(&page, 70000, RECT{20, 0, 30, 10}));
    ASSERT_TRUE(d.CreateChild(&page, 0x12345678, RECT{30, 0, 40, 10}));
    // Ids are compared in full. 70000 - 65536 = 4464 is what remains of 70000 in 16 bits, so
    // finding a window there would mean that ids are cut short. 65535 is simply an id no child
    // has.
    struct Case {
        int id;
        CWnd* expected;
    } cases[] = {{9400, &a}, {70000, &c}, {0x12345678, &d}, {65535, nullptr}, {70000 - 65536, nullptr}};
    for (const Case& k : cases)
        EXPECT_EQ(page.GetDlgItem(k.id), k.expected) << k.id;
    a.BringWindowToTop();  // the z-order does not change which one is first
    EXPECT_EQ(page.GetDlgItem(9400), &a);
    // With the first holder of 9400 gone, the lookup falls through to the second child with that
    // id.
    a.DestroyWindow();
    EXPECT_EQ(page.GetDlgItem(9400), &b);
    EXPECT_EQ(::GetDlgItem(page.m_hWnd, 70000), c.m_hWnd);
    EXPECT_EQ(c.GetDlgCtrlID(), 70000);
}

TEST(WindowTree, RecreatingAChildAfterDestroyKeepsOneWindowPerId)
{
    CSolidWnd page(kPage);
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    CSolidWnd label(kRed);
    for (int round = 0; round < 3; ++round) {
        // The object has no window in round 0. In rounds 1 and 2 the old one must go first, since
        // an object that still has a window cannot be given another.
        if (label.GetSafeHwnd())
            label.DestroyWindow();
        ASSERT_TRUE(label.CreateChild(&page, 3900, RECT{580, 12, 640, 72}));
    }
    EXPECT_EQ(page.GetDlgItem(3900), &label);
    EXPECT_FALSE(label.CreateChild(&page, 3900, RECT{0, 0, 1, 1}));  // one window per object
}
