// The page switcher on timer 4 and the page-number table it works from, with small pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "app/PageTable.h"
#include "app/StartupDlg.h"
#include "machine/MachineState.h"
#include "platform/Bench.h"
#include "tests/app/switcher/FakePages.h"

namespace {

// The tests put a number into RequestedPage, run one tick of the switcher timer and check which
// page is shown, which window gets the keys, which data group is active and whether the page was
// entered. A tick acts only when the request differs from LastShownPage, so the order of the
// requests matters, and a test often goes to another page first to make the next request count.
// The fixture stops the dialog's load timer and creates the start pages itself, which leaves the
// switching to the test. Further down, the page-number table is tested without a dialog, and the
// bench's request command by the value it leaves in RequestedPage.
class Switcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(table.Add(PageRow(3, runPage, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(9, page9, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(10, page10, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(26, popup, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(72, page72, PageWindow::OnFirstSwitch, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(74, page74, PageWindow::OnFirstSwitch, FAKE_PAGE_TEMPLATE)));
        // This row is valid for the table, but its template does not exist, so creating the window
        // fails at the first switch.
        ASSERT_TRUE(table.Add(PageRow(80, page80, PageWindow::OnFirstSwitch, MISSING_TEMPLATE)));
        OpenDialog();
    }
    void OpenDialog()
    {
        dlg = std::make_unique<CStartupDlg>(table, recorded.calls);
        ASSERT_TRUE(dlg->Create(STARTUP_TEMPLATE));
        // Driven by hand: no text load, no page creation behind the test's back.
        dlg->KillTimer(STARTUP_TIMER_LOAD);
        dlg->KillTimer(STARTUP_TIMER_ARM_FAULTS);
        // Makes the windows of the AtStart rows, which the stopped load timer would otherwise have
        // done. The OnFirstSwitch rows stay without a window.
        dlg->CreatePages();
    }
    // The tick runs inside this call, so the switch is complete when it returns. The cast limits
    // the numbers to 0 to 255, the range of the request byte.
    void Switch(int number)
    {
        theMachineState.RequestedPage = static_cast<BYTE>(number);
        dlg->OnTimer(STARTUP_TIMER_SWITCHER);
    }
    // Timers 1 and 2 tick on the page.
    static bool TimersRun(CFakePage& page)
    {
        // Ticks counted earlier are dropped, so only timers running now can satisfy the wait. The
        // messages must be pumped, since that is how timer ticks reach the page.
        page.m_ticks.clear();
        return PumpUntil([&] { return page.TicksOf(PAGE_TIMER_FAST) >= 2 && page.TicksOf(PAGE_TIMER_MEDIUM) >= 1; });
    }
    // Nothing ticks on the page for longer than timer 2's period.
    static bool TimersStopped(CFakePage& page)
    {
        page.m_ticks.clear();
        // Timer 3 has a period of 2008 ms and lies outside this wait, which speaks for timers 1
        // and 2.
        PumpFor(400);
        return page.m_ticks.empty();
    }
    HWND KeyTarget() const { return theMachineState.KeyTargetWnd; }

    StartupFixture fixture;
    // The second number is the page's data group. Pages 9 and 10 share group 3, so a change to
    // group 0 is visible when another page is shown.
    CFakePage runPage{3, 0};
    CFakePage page9{9, 3};
    CFakePage page10{10, 3};
    CFakePage popup{26, 0};
    CFakePage page72{72, 0};
    CFakePage page74{74, 0};
    CFakePage page80{80, 0};
    CPageTable table;
    RecordedCalls recorded;
    // Declared last and so destroyed first, before the table and the pages it was given.
    std::unique_ptr<CStartupDlg> dlg;
};

TEST_F(Switcher, StartPagesAreMadeHiddenInTheirOrderAndTheOthersOnlyWhenShown)
{
    const std::vector<int> order = {3, 9, 10, 26};
    EXPECT_EQ(PageCreationLog(), order);
    for (CFakePage* page : {&runPage, &page9, &page10, &popup}) {
        EXPECT_TRUE(IsWindow(page->m_hWnd)) << page->m_number;
        EXPECT_FALSE(page->IsWindowVisible()) << page->m_number;
        EXPECT_EQ(page->GetPageNumber(), page->m_number);
        // Creating a page does not enter it; that is left to the switch.
        EXPECT_EQ(page->m_enterCount, 0);
    }
    for (CFakePage* page : {&page72, &page74, &page80})
        EXPECT_FALSE(IsWindow(page->m_hWnd)) << page->m_number;
    // The bench answers 0 as long as no page has been shown.
    EXPECT_EQ(RunBenchCommand("page"), "ok 0");
}

TEST_F(Switcher, NothingHappensWhileTheRequestEqualsTheLastPage)
{
    // A switch sets DISPLAY_SHOWN, so this other value still standing after the tick shows that
    // the tick did nothing.
    theMachineState.DisplayStatus = DISPLAY_SENDING;
    Switch(0);  // RequestedPage 0 = LastShownPage 0 at start
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
    EXPECT_EQ(KeyTarget(), dlg->m_hWnd);
    EXPECT_EQ(dlg->m_pShownPage, nullptr);

    Switch(9);
    ASSERT_EQ(dlg->m_pShownPage, &page9);
    Switch(9);
    EXPECT_EQ(page9.m_enterCount, 1) << "the same request again is not a switch";
}

TEST_F(Switcher, ShowsTheRequestedPageWithItsGroupTimersAndKeys)
{
    // Starts from a status other than DISPLAY_SHOWN, so that the check below sees the switch
    // change it.
    theMachineState.DisplayStatus = DISPLAY_SENDING;
    Switch(9);
    EXPECT_EQ(dlg->m_pShownPage, &page9);
    EXPECT_EQ(page9.m_enterCount, 1);
    EXPECT_TRUE(page9.Visible());
    EXPECT_EQ(theMachineState.ShownDataGroup, 3);
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SHOWN);
    EXPECT_EQ(KeyTarget(), page9.m_hWnd);
    EXPECT_EQ(LastShownPage, 9);
    EXPECT_EQ(RunBenchCommand("page"), "ok 9");
    EXPECT_TRUE(TimersRun(page9));
    EXPECT_TRUE(PumpUntil([&] { return page9.TicksOf(PAGE_TIMER_SLOW) >= 1; }, 6000)) << "timer 3 (2008 ms)";

    Switch(10);
    EXPECT_FALSE(page9.Visible());
    EXPECT_TRUE(page10.Visible());
    EXPECT_EQ(KeyTarget(), page10.m_hWnd);
    EXPECT_TRUE(TimersStopped(page9));
    EXPECT_TRUE(TimersRun(page10));
}

TEST_F(Switcher, ThePopupShowsOverThePageBeneathAndGoesBackToIt)
{
    Switch(9);
    // Page 26 is the one that covers the shown page instead of replacing it. The keys and the data
    // group go to the pop-up, while the page beneath keeps its window and its timers.
    Switch(26);
    EXPECT_TRUE(page9.Visible()) << "page 9 stays under the pop-up";
    EXPECT_TRUE(popup.Visible());
    EXPECT_EQ(popup.m_enterCount, 1);
    EXPECT_EQ(KeyTarget(), popup.m_hWnd);
    EXPECT_EQ(theMachineState.ShownDataGroup, 0);
    EXPECT_EQ(dlg->PageBeneathPopup(), &page9);
    EXPECT_EQ(RunBenchCommand("page"), "ok 26");
    EXPECT_TRUE(TimersRun(page9)) << "page 9's timers go on under the pop-up";
    EXPECT_TRUE(TimersRun(popup));

    Switch(9);
    EXPECT_FALSE(popup.Visible());
    EXPECT_TRUE(TimersStopped(popup));
    EXPECT_TRUE(page9.Visible());
    // Going back counts as an ordinary switch, so page 9 is entered a second time although it was
    // visible throughout.
    EXPECT_EQ(page9.m_enterCount, 2);
    EXPECT_EQ(KeyTarget(), page9.m_hWnd);
    EXPECT_EQ(theMachineState.ShownDataGroup, 3);
    EXPECT_EQ(dlg->PageBeneathPopup(), nullptr);
    EXPECT_TRUE(TimersRun(page9));
}

// Leaving the pop-up for a page other than the one beneath hides that page as well.
TEST_F(Switcher, LeavingThePopupElsewhereHidesThePageBeneath)
{
    // Each case shows a page, puts the pop-up over it and leaves by a request. Only when the page
    // shown in the end is the pop-up or the page beneath does the latter stay visible with its
    // timers. With 3 beneath, the unknown number 60 falls back to page 3 and so shows the page
    // beneath again; with 9 beneath, the same request hides page 9.
    struct Case {
        int beneath;
        int leaveTo;
        int shown;             // the page shown afterwards
        bool beneathVisible;   // the page beneath is still visible
        bool beneathTimers;    // and its timers run
    } cases[] = {
        {9, 10, 10, false, false},  // another page: page 9 hidden, its timers stopped
        {9, 3, 3, false, false},    // the run page
        {9, 60, 3, false, false},   // a number without a page shows the run page
        {3, 60, 3, true, true},     // ... which is the page beneath: shown again
        {9, 9, 9, true, true},      // back to the page beneath
        {9, 0, 26, true, true},     // 0: the pop-up again, still over page 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "beneath " << c.beneath << ", leave to " << c.leaveTo);
        Switch(c.beneath);
        Switch(26);
        CFakePage* beneath = c.beneath == 3 ? &runPage : &page9;
        ASSERT_TRUE(beneath->Visible());
        // The last page is 26 at this point, so even a request of 0 is a change and gets handled.
        Switch(c.leaveTo);
        const PageEntry* shown = table.Find(c.shown);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(dlg->m_pShownPage, shown->page);
        EXPECT_TRUE(shown->page->IsWindowVisible());
        EXPECT_EQ(KeyTarget(), shown->page->m_hWnd);
        EXPECT_EQ(beneath->Visible(), c.beneathVisible);
        if (c.beneathTimers)
            EXPECT_TRUE(TimersRun(*beneath));
        else
            EXPECT_TRUE(TimersStopped(*beneath));
        EXPECT_EQ(popup.Visible(), c.shown == 26);
        // From the pop-up the way out leads over page 9 and then to 10. In the other cases page 10
        // is requested straight away and the second request changes nothing. Ending on 10 makes
        // the first switch of the next case, to 9 or 3, a real one.
        Switch(c.shown == 26 ? 9 : 10);  // leave the case on an ordinary page
        Switch(10);
    }
}

TEST_F(Switcher, ZeroShowsTheCurrentPageAgainWithoutEnteringIt)
{
    Switch(9);
    theMachineState.DisplayStatus = DISPLAY_SENDING;  // as a parameter page does
    // 0 differs from the last page 9, so the tick runs, but it names no page of its own: the
    // current one is shown again with its group, keys and timers.
    Switch(0);
    EXPECT_EQ(dlg->m_pShownPage, &page9);
    EXPECT_TRUE(page9.Visible());
    EXPECT_EQ(page9.m_enterCount, 1);
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SHOWN);
    EXPECT_EQ(theMachineState.ShownDataGroup, 3);
    EXPECT_EQ(KeyTarget(), page9.m_hWnd);
    // The 0 itself is remembered as the last request. The bench still answers 9, so its answer
    // follows the page on the screen and not this variable.
    EXPECT_EQ(LastShownPage, 0);
    EXPECT_EQ(RunBenchCommand("page"), "ok 9");
    EXPECT_TRUE(TimersRun(page9));
}

TEST_F(Switcher, PagesFromSeventyAreMadeOnTheirFirstSwitch)
{
    struct Case {
        int number;
        CFakePage* page;
        int entersFirstTime;  // 70 to 73 prepare themselves once; the others never
    } cases[] = {{72, &page72, 1}, {74, &page74, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Starting from page 9 gives the switch a visible page to hide, and in the second pass it
        // leaves page 72 first.
        Switch(9);
        Switch(c.number);
        ASSERT_TRUE(IsWindow(c.page->m_hWnd));
        EXPECT_EQ(c.page->GetPageNumber(), c.number);
        EXPECT_EQ(dlg->m_pShownPage, c.page);
        EXPECT_TRUE(c.page->Visible());
        EXPECT_FALSE(page9.Visible());
        EXPECT_EQ(theMachineState.ShownDataGroup, 0);
        EXPECT_EQ(c.page->m_enterCount, c.entersFirstTime);
        EXPECT_EQ(KeyTarget(), c.page->m_hWnd);
        // Kept for comparison: a window made again on the second visit would have another handle.
        const HWND window = c.page->m_hWnd;

        Switch(9);
        Switch(c.number);
        EXPECT_EQ(c.page->m_hWnd, window) << "made once";
        // This differs from page 9, which is entered again each time it is switched to.
        EXPECT_EQ(c.page->m_enterCount, c.entersFirstTime) << "later switches call nothing";
        EXPECT_TRUE(c.page->Visible());
    }
}

TEST_F(Switcher, APageWhoseWindowCannotBeMadeLeavesThePreviousPage)
{
    Switch(9);
    // The failure must come to light before anything of page 9 is given up: it keeps its window,
    // the keys and the data group, and is not entered again.
    Switch(80);
    EXPECT_FALSE(IsWindow(page80.m_hWnd));
    EXPECT_EQ(dlg->m_pShownPage, &page9);
    EXPECT_TRUE(page9.Visible());
    EXPECT_EQ(KeyTarget(), page9.m_hWnd);
    EXPECT_EQ(theMachineState.ShownDataGroup, 3);
    EXPECT_EQ(RunBenchCommand("page"), "ok 9");
    EXPECT_EQ(page9.m_enterCount, 1);
}

TEST_F(Switcher, ANumberWithoutAPageShowsTheRunPageAsPageThree)
{
    // The numbers cover the ways of having no page: 60 lies between the two ranges the table
    // accepts, 27 and 43 are start numbers without a row, 75 is a first-switch number without one,
    // and 96 and 255 lie beyond the table.
    const int numbers[] = {60, 27, 43, 75, 96, 255};
    ::testing::internal::CaptureStderr();
    // The second round repeats the requests to show that each number is reported on its first
    // request only.
    for (int round = 0; round < 2; ++round) {
        for (int number : numbers) {
            SCOPED_TRACE(number);
            // Goes away from the run page each time. Otherwise it would be visible already and the
            // fallback would prove nothing.
            Switch(9);
            Switch(number);
            EXPECT_EQ(dlg->m_pShownPage, &runPage);
            EXPECT_TRUE(runPage.Visible());
            EXPECT_FALSE(page9.Visible());
            EXPECT_EQ(runPage.m_enterCount, 0) << "the run page does not prepare itself for it";
            // It stands as page 3: its fields draw, its keys act, the controller is told page 3.
            EXPECT_EQ(theMachineState.RequestedPage, 3);
            // With request and last page both set to 3 they are equal again. Had the request kept
            // the unknown number, the next tick would see a difference and switch once more.
            EXPECT_EQ(LastShownPage, 3);
            EXPECT_EQ(theMachineState.ShownDataGroup, 0);
            EXPECT_EQ(KeyTarget(), runPage.m_hWnd);
            EXPECT_EQ(RunBenchCommand("page"), "ok 3");
            dlg->OnTimer(STARTUP_TIMER_SWITCHER);  // the next tick finds nothing to do
            EXPECT_EQ(runPage.m_enterCount, 0);
            EXPECT_TRUE(runPage.Visible());
        }
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    for (int number : numbers) {
        // The space at the end keeps a number from matching a longer one that begins with the same
        // digits.
        const std::string line = "no page " + std::to_string(number) + " ";
        const size_t first = errors.find(line);
        EXPECT_NE(first, std::string::npos) << number << " in " << errors;
        EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << "one line for the first request of " << number;
    }
    EXPECT_TRUE(TimersRun(runPage));
    // The fallback has left 3 as the last page, so a request for 3 would be ignored now. Going to
    // page 9 first makes it a real switch, which enters the run page.
    Switch(9);
    Switch(3);
    EXPECT_EQ(runPage.m_enterCount, 1) << "its own number enters it";
}

TEST(SwitcherWithoutRunPage, ANumberWithoutAPageKeepsTheCurrentPage)
{
    StartupFixture fixture;
    CFakePage page9{9, 3};
    CPageTable table;
    ASSERT_TRUE(table.Add(PageRow(9, page9, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
    RecordedCalls recorded;
    CStartupDlg dlg(table, recorded.calls);
    ASSERT_TRUE(dlg.Create(STARTUP_TEMPLATE));
    dlg.KillTimer(STARTUP_TIMER_LOAD);
    dlg.KillTimer(STARTUP_TIMER_ARM_FAULTS);
    dlg.CreatePages();

    // With neither a current page nor a run page to fall back on, nothing is shown.
    theMachineState.RequestedPage = 3;  // the verdict asks for the run page, which is not there
    dlg.OnTimer(STARTUP_TIMER_SWITCHER);
    EXPECT_EQ(dlg.m_pShownPage, nullptr);
    EXPECT_EQ(RunBenchCommand("page"), "ok 0");

    theMachineState.RequestedPage = 9;
    dlg.OnTimer(STARTUP_TIMER_SWITCHER);
    // Now there is a current page. It stays as it is, with its keys and timers, and is not entered
    // a second time.
    theMachineState.RequestedPage = 60;
    dlg.OnTimer(STARTUP_TIMER_SWITCHER);
    EXPECT_EQ(dlg.m_pShownPage, &page9);
    EXPECT_TRUE(page9.Visible());
    EXPECT_EQ(page9.m_enterCount, 1);
    EXPECT_EQ(theMachineState.KeyTargetWnd.load(), page9.m_hWnd);
    EXPECT_EQ(RunBenchCommand("page"), "ok 9");
    EXPECT_TRUE(PumpUntil([&] { return page9.TicksOf(PAGE_TIMER_FAST) >= 1; }));
}

// ---------------------------------------------------------------- the page-number table

TEST(PageTable, RefusesRowsThatDoNotFit)
{
    CFakePage page{0, 0};
    CFakePage other{0, 0};
    CPageTable table;
    ASSERT_TRUE(table.Add(PageRow(9, page, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
    // Each row breaks one rule: the number is outside 1 to 59 and 70 to 95, the window kind does
    // not suit its range, the number is taken, or the page pointer is null.
    struct Case {
        int number;
        PageWindow window;
        bool withPage;
    } refused[] = {
        {0, PageWindow::AtStart, true},        {96, PageWindow::OnFirstSwitch, true},
        {9, PageWindow::AtStart, true},        // has a page already
        {72, PageWindow::AtStart, true},       // 70 to 95 are made on their first switch
        {12, PageWindow::OnFirstSwitch, true}, // 1 to 59 at start
        {60, PageWindow::AtStart, true},       {69, PageWindow::OnFirstSwitch, true},
        {12, PageWindow::AtStart, false},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.number);
        // The refused rows carry a second page object. Row 9 still leading to the first one
        // afterwards shows that the duplicate did not overwrite it.
        PageEntry entry = PageRow(c.number, other, c.window, FAKE_PAGE_TEMPLATE);
        if (!c.withPage)
            entry.page = nullptr;
        EXPECT_FALSE(table.Add(entry));
    }
    EXPECT_EQ(table.Find(9)->page, &page);
    // The refused numbers must leave no row behind, and numbers outside the table, negative ones
    // included, give null and not an access out of range.
    for (int number : {0, 12, 60, 72, 96, -1, 1000})
        EXPECT_EQ(table.Find(number), nullptr) << number;
    EXPECT_EQ(table.FindPage(&page)->number, 9);
    EXPECT_EQ(table.FindPage(&other), nullptr);
}

TEST(PageTable, RowsFindTheDataGroupAndTheEnterRoutine)
{
    CFakePage entering{41, 4};
    CPlainFakePage plain{13};
    // The rows are used without a table and no window is made, so the template number plays no
    // part here.
    const PageEntry withEnter = PageRow(41, entering, PageWindow::AtStart, 102);
    const PageEntry withoutEnter = PageRow(58, plain, PageWindow::AtStart, 102);
    EXPECT_EQ(withEnter.DataGroup(), 4);
    EXPECT_EQ(withoutEnter.DataGroup(), 13);
    EXPECT_TRUE(withEnter.HasEnter());
    EXPECT_FALSE(withoutEnter.HasEnter());
    withEnter.Enter();
    // Enter may be called on any row without asking HasEnter first; for a page with no enter
    // routine it does nothing.
    withoutEnter.Enter();  // nothing to call
    EXPECT_EQ(entering.m_enterCount, 1);
    entering.m_nDataGroup = 7;  // read when asked, not when the row was made
    EXPECT_EQ(withEnter.DataGroup(), 7);
}

// ---------------------------------------------------------------- the bench

TEST(SwitcherBench, RequestWritesTheRequestedPage)
{
    StartupFixture fixture;
    // No dialog is opened in this test, so the commands are registered directly.
    RegisterSwitcherBenchCommands();
    // The cases depend on their order. After 255 is accepted, the refused lines must leave that
    // value standing, until 26 replaces it. The refused lines are a number above the range, a
    // negative one, one with a letter after it, a missing one and one with leading zeros.
    struct Case {
        const char* line;
        const char* answer;
        int requested;  // afterwards
    } cases[] = {
        {"request 60", "ok", 60},  {"request 0", "ok", 0},    {"request 255", "ok", 255},
        {"request 256", "error: request takes a page number 0 to 255", 255},
        {"request -1", "error: request takes a page number 0 to 255", 255},
        {"request 9x", "error: request takes a page number 0 to 255", 255},
        {"request", "error: request takes a page number 0 to 255", 255},
        {"request 0009", "error: request takes a page number 0 to 255", 255},
        {"request 26", "ok", 26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunBenchCommand(c.line), c.answer) << c.line;
        EXPECT_EQ(theMachineState.RequestedPage, c.requested) << c.line;
    }
    EXPECT_EQ(RunBenchCommand("page 3"), "error: page takes no argument");
}

}  // namespace
