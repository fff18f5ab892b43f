// The soft keys' targets and the slow timer's raising of the forced-function pop-up (page 26)
// and of the inclinometer alarm (page 22).
#include <gtest/gtest.h>
#include "machine/ServicePasswords.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace {

// Sends key codes and timer messages to a run page and checks what it leaves in theMachineState,
// above all RequestedPage, PopupAlarmMode and the operator flags. The controller's side is played
// by writing RxData and ParamBlock before the message. A test closes a pop-up by setting
// RequestedPage back to the run page itself. Hooks for the pump test, the pop-up state and the
// password entry are replaced by lambdas without captures, so their results go to globals or
// statics.
class RunPageKeys : public RunPageFixture {};

TEST_F(RunPageKeys, SoftKeysRequestTheirPages)
{
    struct Case {
        BYTE code;
        int requested;
    } cases[] = {
        {KEYCODE_F5, 26},  // forced-function pop-up
        {KEYCODE_F6, 24},  // system function menu
        {KEYCODE_F3, 45},  // language page (no maintenance reminder)
    };
    for (const Case& c : cases) {
        // Put back each round, since the key before has left its own page here.
        theMachineState.RequestedPage = RUN_PAGE_NUMBER;
        theMachineState.PopupAlarmMode = 1;
        Key(c.code);
        EXPECT_EQ(theMachineState.RequestedPage.load(), c.requested) << int(c.code);
    }
    Key(KEYCODE_F5);
    EXPECT_EQ(theMachineState.PopupAlarmMode.load(), 0);  // F5 opens the switches, not the alarm
}

TEST_F(RunPageKeys, KeysWithoutTheirConditionDoNothing)
{
    // F2 acts only in pump-test mode, and that mode gives this key a caption; an empty one shows
    // that the mode is off.
    ASSERT_TRUE(page->m_keys[1].m_strText.IsEmpty());  // not in pump-test mode
    for (BYTE code : {KEYCODE_F1, KEYCODE_F2, KEYCODE_F4, KEYCODE_NONE, BYTE{0x5F}}) {
        theMachineState.RequestedPage = RUN_PAGE_NUMBER;
        Key(code);
        EXPECT_EQ(theMachineState.RequestedPage.load(), RUN_PAGE_NUMBER) << int(code);
    }
    // The page's own key faces are not painted red.
    for (CColorLabel& key : page->m_keys)
        EXPECT_EQ(key.m_crBack, LABEL_NAVY);
}

// Counts the calls of the link hook; a global, as the hook's lambda captures nothing.
int g_linkStarts = 0;

// Switches pump-test mode on before the page exists, because the page reads it while it is being
// made. A test that set it in its body would be too late.
class RunPageInPumpTestMode : public RunPageFixture {
protected:
    void BeforePage() override
    {
        PumpTestMode = 1;  // decided at start-up, before the page is made
        // Cleared before the page is made, because making the page already calls the hook once.
        g_linkStarts = 0;
        RunPageExtensions().StartPumpTestLink = [](CRunPageDlg&) { ++g_linkStarts; };
    }
    void TearDown() override
    {
        // The base teardown runs with the mode still on; the globals are cleared after it so that
        // the next test starts in normal mode.
        RunPageFixture::TearDown();
        PumpTestMode = 0;
        PumpTestActive = 0;
    }
};

TEST_F(RunPageInPumpTestMode, F2OpensTheTestConditionsAndTheLinkStarts)
{
    // No key has been pressed yet: the mode became active and the link started while the page was
    // made.
    EXPECT_EQ(PumpTestActive.load(), 1);
    EXPECT_EQ(g_linkStarts, 1);
    EXPECT_EQ(page->m_keys[1].m_strText, CString(L"调试\n工况"));
    Key(KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 80);
    page->RebuildControls();  // a language change keeps the caption
    EXPECT_EQ(page->m_keys[1].m_strText, CString(L"调试\n工况"));
}

// The held flag lasts from the chord to the next key message. The timer messages are sent by hand
// instead of waiting for the timer, and each one calls the finish hook, so two ticks give 2.
TEST_F(RunPageKeys, ChordStartsTheFinishTimerAndAnyKeyClearsIt)
{
    int finished = 0;
    static int* counter = nullptr;
    // Assigned apart from the declaration, because a static's initialiser runs only once, while
    // the local it points to is new on each run.
    counter = &finished;
    RunPageExtensions().FinishPumpTest = [](CRunPageDlg&) { ++*counter; };
    Key(KEYCODE_F1_F2);
    EXPECT_EQ(page->m_bFinishChordHeld, 1);
    Key(KEYCODE_NONE);
    EXPECT_EQ(page->m_bFinishChordHeld, 0);
    page->SendMessage(WM_TIMER, RUN_TIMER_FINISH_TEST, 0);
    page->SendMessage(WM_TIMER, RUN_TIMER_FINISH_TEST, 0);
    EXPECT_EQ(finished, 2);
}

// Keeps the last password request and the number of requests. It starts as Wizard, so finding
// Maintenance later proves that the starter was called with it.
struct PasswordRequest {
    int calls = 0;
    ServicePassword which = ServicePassword::Wizard;
    int target = 0;
    int back = 0;
    BYTE confirm = 0;
};
PasswordRequest g_request;

TEST_F(RunPageKeys, MaintenanceReminderTakesF1AndF3)
{
    g_request = {};
    SetPasswordEntryStarter([](ServicePassword which, int target, int back, BYTE confirm) {
        ++g_request.calls;
        g_request.which = which;
        g_request.target = target;
        g_request.back = back;
        g_request.confirm = confirm;
    });
    // Due: age 3 years, 1001 pump hours since the last service.
    theMachineState.RxData[3][8] = 3;
    // The hours are sent low byte first: 0x03E9 = 1001, one more than the 1000 allowed at this
    // age.
    theMachineState.RxData[0][16] = 0xE9;
    theMachineState.RxData[0][17] = 0x03;
    // The reminder is decided on entering the page, so this must follow the changes to the data.
    page->OnEnterPage();
    ASSERT_TRUE(Visible(IDC_RUN_REMINDER));
    Key(KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 23);
    EXPECT_EQ(g_request.calls, 1);
    EXPECT_EQ(g_request.which, ServicePassword::Maintenance);
    EXPECT_EQ(g_request.target, 3);
    EXPECT_EQ(g_request.back, 3);
    EXPECT_EQ(g_request.confirm, 1);
    Key(KEYCODE_F1);
    EXPECT_FALSE(Visible(IDC_RUN_REMINDER));
    theMachineState.RequestedPage = RUN_PAGE_NUMBER;
    Key(KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 45);
    // Still 1: with the reminder gone, F3 went to the language page without asking for a password.
    EXPECT_EQ(g_request.calls, 1);
    // The starter is not tied to the page, so it is removed here to keep this test's lambda from
    // serving later ones.
    SetPasswordEntryStarter(nullptr);
}

// With base 0 the year item is the age. The reminder is due above 1000 hours up to age 5, above
// 500 up to 10, above 250 up to 15, and not from 16 on. A year below the base is held to 500
// hours: 2020 against 2021 is due at 501 but not at 500.
TEST_F(RunPageKeys, ReminderIsDueByAgeAndHours)
{
    struct Case {
        int controllerYear;
        DWORD base;
        DWORD hours;
        DWORD lastService;
        bool due;
    } cases[] = {
        {3, 0, 1000, 0, false}, {3, 0, 1001, 0, true},   {8, 0, 500, 0, false},    {8, 0, 501, 0, true},
        {12, 0, 250, 0, false}, {12, 0, 251, 0, true},   {16, 0, 100000, 0, false}, {2020, 2021, 500, 0, false},
        {2020, 2021, 501, 0, true}, {3, 0, 2000, 1000, false}, {3, 0, 2001, 1000, true},
        // the edges of each age band, and the hours since going back (a replaced controller)
        {0, 0, 1001, 0, true},  {5, 0, 1001, 0, true},   {5, 0, 1000, 0, false},   {6, 0, 501, 0, true},
        {10, 0, 501, 0, true},  {10, 0, 500, 0, false},  {11, 0, 251, 0, true},    {15, 0, 251, 0, true},
        {15, 0, 250, 0, false}, {16, 0, 251, 0, false},  {3, 0, 100, 1000, false}, {2000, 2050, 501, 0, true},
    };
    for (const Case& c : cases) {
        theMachineState.RxData[3][8] = static_cast<BYTE>(c.controllerYear);
        theMachineState.RxData[3][9] = static_cast<BYTE>(c.controllerYear >> 8);
        theMachineState.ServiceAgeBase = c.base;
        // Four bytes, low byte first: 100000 = 0x000186A0 is sent as A0, 86, 01, 00.
        for (int i = 0; i < 4; ++i)
            theMachineState.RxData[0][16 + i] = static_cast<BYTE>(c.hours >> (8 * i));
        theMachineState.LastServiceHours = c.lastService;
        // One page serves all the cases, so entering has to hide a reminder left by the case
        // before as well as show a new one.
        page->OnEnterPage();
        EXPECT_EQ(Visible(IDC_RUN_REMINDER), c.due) << c.controllerYear << " " << c.hours;
        if (c.due) {
            CString expected;
            // The text gives the hours since the last service, not the total: 2001 with a service
            // at 1000 shows 1001.
            expected.Format(L"\n\n\n距离上次保养已泵送%d小时\n请联系服务工程师进行车辆保养\n\n\nF1下次再说          F3已完成保养",
                            static_cast<int>(c.hours - c.lastService));
            EXPECT_EQ(page->m_reminder.m_strText, expected);
        }
    }
}

// ---- pop-ups
class RunPagePopups : public RunPageFixture {
protected:
    void SetAlarmInput(bool on) { theMachineState.RxData[2][11] = on ? 1 : 0; }
    void EnableAlarmPopup() { theMachineState.ParamBlock[1][20] = 0x10; }
    // Bit 0x04 of item 52 is fault code 3, the inclination sensor.
    void SetInclinometerFault(bool on) { SetRx0(52, on ? 0x04 : 0x00); }
    // SendMessage returns after the page has handled the tick, so a check may follow at once.
    void SlowTick() { page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0); }
};

TEST_F(RunPagePopups, AlarmInputRaisesPage26InAlarmModeOnlyWhenEnabledAndNotAccepted)
{
    // The low four bits of the option play no part: 0x1F raises the pop-up just as 0x10 does. An
    // alarm already accepted is not raised again.
    struct Case {
        bool input;
        BYTE option;
        BYTE accepted;
        bool raised;
    } cases[] = {
        {true, 0x10, 0, true}, {false, 0x10, 0, false}, {true, 0x20, 0, false}, {true, 0x00, 0, false},
        {true, 0x1F, 0, true}, {true, 0x10, 1, false},
    };
    for (const Case& c : cases) {
        // A raised case leaves page 26 requested, which would hold back the next case, so both
        // values are reset.
        theMachineState.RequestedPage = RUN_PAGE_NUMBER;
        theMachineState.PopupAlarmMode = 0;
        SetAlarmInput(c.input);
        theMachineState.ParamBlock[1][20] = c.option;
        theMachineState.PopupAlarmAccepted = c.accepted;
        SlowTick();
        EXPECT_EQ(theMachineState.RequestedPage.load() == 26, c.raised) << int(c.option);
        EXPECT_EQ(theMachineState.PopupAlarmMode.load() == 1, c.raised) << int(c.option);
    }
}

TEST_F(RunPagePopups, WhilePage26IsShownNothingChangesThenTheFirstTickAfterRaisesIt)
{
    EnableAlarmPopup();
    Key(KEYCODE_F5);  // the operator opens the switches
    ASSERT_EQ(theMachineState.RequestedPage.load(), 26);
    // The input stays on from here to the end, so the alarm is only put off while page 26 is open.
    SetAlarmInput(true);
    SlowTick();
    SlowTick();
    EXPECT_EQ(theMachineState.PopupAlarmMode.load(), 0);  // the open switch pop-up keeps its mode
    EXPECT_EQ(theMachineState.RequestedPage.load(), 26);
    theMachineState.RequestedPage = RUN_PAGE_NUMBER;  // the pop-up closed
    SlowTick();
    EXPECT_EQ(theMachineState.PopupAlarmMode.load(), 1);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 26);
}

TEST_F(RunPagePopups, TheSwitcherCanTellWhenThePopupIsShown)
{
    static bool shown = true;
    // The hook's answer counts even though RequestedPage is still the run page: while it says
    // shown, the tick raises nothing.
    RunPageExtensions().SwitchPopupShown = [] { return shown; };
    EnableAlarmPopup();
    SetAlarmInput(true);
    SlowTick();
    EXPECT_EQ(theMachineState.RequestedPage.load(), RUN_PAGE_NUMBER);
    shown = false;
    SlowTick();
    EXPECT_EQ(theMachineState.RequestedPage.load(), 26);
    EXPECT_EQ(theMachineState.PopupAlarmMode.load(), 1);
}

TEST_F(RunPagePopups, InclinometerFaultWinsOverTheAlarmInTheSameTick)
{
    EnableAlarmPopup();
    SetAlarmInput(true);
    SetInclinometerFault(true);
    SlowTick();
    EXPECT_EQ(theMachineState.RequestedPage.load(), 22);
    EXPECT_EQ(theMachineState.InclAlarmShown.load(), 1);
    // The alarm has set its mode in this tick too; only its page request gave way to 22.
    EXPECT_EQ(theMachineState.PopupAlarmMode.load(), 1);
    // Raised once; the alarm input asks for page 26 again on the next tick.
    theMachineState.RequestedPage = RUN_PAGE_NUMBER;
    SlowTick();
    EXPECT_EQ(theMachineState.RequestedPage.load(), 26);
}

TEST_F(RunPagePopups, InclinometerAlarmWaitsForPage26AndItsEndClearsTheIgnoreBit)
{
    theMachineState.RequestedPage = 26;
    SetInclinometerFault(true);
    SlowTick();
    EXPECT_EQ(theMachineState.RequestedPage.load(), 26);
    // Still 0, so the fault stays pending and the first tick after page 26 closes raises it.
    EXPECT_EQ(theMachineState.InclAlarmShown.load(), 0);
    theMachineState.RequestedPage = RUN_PAGE_NUMBER;
    SlowTick();
    EXPECT_EQ(theMachineState.RequestedPage.load(), 22);

    // Only 0x20 belongs to this alarm. The other bit must survive: 0x21 becomes 0x01.
    theMachineState.OperatorCommandFlags = 0x20 | 0x01;
    SetInclinometerFault(false);
    SlowTick();
    EXPECT_EQ(theMachineState.InclAlarmShown.load(), 0);
    EXPECT_EQ(theMachineState.OperatorCommandFlags.load(), 0x01);
}

// The fast timer does this, and only once the input is off. Clearing the acceptance lets the next
// alarm raise the pop-up again; of the flags 0x18 only 0x08 goes, leaving 0x10.
TEST_F(RunPagePopups, ReleasedAlarmInputResetsTheConfirmation)
{
    SetAlarmInput(true);
    theMachineState.PopupAlarmPressCount = 1;
    theMachineState.PopupAlarmAccepted = 1;
    theMachineState.OperatorCommandFlags = 0x08 | 0x10;
    page->SendMessage(WM_TIMER, RUN_TIMER_FAST, 0);
    EXPECT_EQ(theMachineState.PopupAlarmAccepted.load(), 1);
    SetAlarmInput(false);
    page->SendMessage(WM_TIMER, RUN_TIMER_FAST, 0);
    EXPECT_EQ(theMachineState.PopupAlarmPressCount.load(), 0);
    EXPECT_EQ(theMachineState.PopupAlarmAccepted.load(), 0);
    EXPECT_EQ(theMachineState.OperatorCommandFlags.load(), 0x10);
}

}  // namespace
