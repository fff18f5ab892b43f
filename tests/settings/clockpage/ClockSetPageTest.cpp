// The controller clock page: waiting for the clock, the setting, the wraps of every field, the
// day correction on leaving a date field, the take-over of group 3 and leaving with F1 or F2.
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include "machine/LittleEndian.h"
#include "machine/ServerTime.h"
#include "settings/ClockSetDlg.h"
#include "settings/ParamPageModel.h"
#include "tests/settings/CursorDigitCheck.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

// Runs the message loop until the condition holds; false when the deadline passed first.
template <typename Condition>
bool WaitForCondition(Condition condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpMessages(10);
    }
    return true;
}

struct Date {
    int year, month, day, hour, minute, second;
};

class ClockPageFixture : public SettingsPageFixture {
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        page = std::make_unique<CClockSetDlg>();
        ASSERT_TRUE(page->Create(102, nullptr));
        page->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        page.reset();
        SettingsPageFixture::TearDown();
    }
    static void SendClock(const Date& d)
    {
        CMachineState& m = theMachineState;
        PutU16(&m.RxData[3][8], static_cast<WORD>(d.year));
        m.RxData[3][10] = static_cast<BYTE>(d.month);
        m.RxData[3][11] = static_cast<BYTE>(d.day);
        m.RxData[3][12] = static_cast<BYTE>(d.hour);
        m.RxData[3][13] = static_cast<BYTE>(d.minute);
        m.RxData[3][14] = static_cast<BYTE>(d.second);
    }
    void Enter()
    {
        theMachineState.RequestedPage = CLOCK_SET_PAGE;
        page->OnEnterPage();
    }
    // Entered, the clock shown and editable, the setting started on the year.
    void OpenAndStart(const Date& d)
    {
        SendClock(d);
        Enter();
        Tick();
        ClockFrameCount = 5;
        Tick();
        ASSERT_EQ(page->EditEnabled, 1);
        Press(KEYCODE_F6);
        ASSERT_EQ(page->SettingClock, 1);
    }
    void Tick() { page->SendMessage(WM_TIMER, 1, 0); }
    void Press(BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Key(*page, code);
    }
    void GoToField(int field)
    {
        for (int guard = 0; guard < 6 && page->ClockField != field; ++guard)
            Press(KEYCODE_F6);
        ASSERT_EQ(page->ClockField, field);
    }
    static int Block(int field)
    {
        const auto* b = theMachineState.ParamBlock[3];
        return field == CLOCK_YEAR ? GetU16(&b[8]) : b[9 + field].load();
    }
    static BYTE Status() { return theMachineState.ParamBlock[3][PARAM_STATUS_BYTE]; }

    std::unique_ptr<CClockSetDlg> page;
};

TEST_F(ClockPageFixture, WaitsForMoreThanFourClockFramesThenTakesOverGroup3AndSends)
{
    SendClock({2024, 3, 9, 10, 20, 30});
    PutU16(&theMachineState.RxData[3][76], 10000);  // bytes the page never shows
    PutU16(&theMachineState.RxData[3][94], 52000);
    PutU16(&theMachineState.RxData[3][4], 700);
    Enter();
    Tick();
    EXPECT_EQ(page->m_values[CLOCK_YEAR].m_strText, CString(L"2024"));
    EXPECT_EQ(page->m_values[CLOCK_SECOND].m_strText, CString(L"30"));
    ClockFrameCount = 4;
    Tick();
    EXPECT_EQ(page->EditEnabled, 0);
    Press(KEYCODE_F6);  // nothing before the threshold
    EXPECT_EQ(page->SettingClock, 0);
    EXPECT_FALSE(Status() & CLOCK_STATUS_SETTING);
    EXPECT_EQ(page->m_keys[5].m_crText, LABEL_GREY);
    ClockFrameCount = 5;
    Tick();
    EXPECT_EQ(page->EditEnabled, 1);
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[3][76]), 10000);
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[3][94]), 52000);
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[3][4]), 700);
    EXPECT_EQ(page->m_keys[5].m_crText, LABEL_WHITE);
    EXPECT_EQ(page->m_keys[3].m_crArrow, LABEL_GREY);  // arrows only while setting
    Press(KEYCODE_F4);
    EXPECT_EQ(Block(CLOCK_YEAR), 2024);
    Press(KEYCODE_F6);
    EXPECT_TRUE(Status() & CLOCK_STATUS_SETTING);
    EXPECT_EQ(page->m_keys[3].m_crArrow, LABEL_WHITE);
    EXPECT_EQ(page->m_values[CLOCK_YEAR].m_crText, PARAM_MAGENTA);
}

// The year's cursor digit stands on its digit of the year's "%04d", and the digits it leaves
// behind stay on theirs.
TEST_F(ClockPageFixture, YearCursorDigitsStandOnTheDigitsOfTheYear)
{
    OpenAndStart({2047, 5, 5, 5, 5, 5});
    ExpectCursorDigitsOnTheirText(page->m_values[CLOCK_YEAR], 4, [](int c) { return c; },
                                  [&] { Press(KEYCODE_F3); });
}

TEST_F(ClockPageFixture, YearDigitsStepWithWrapAndTheCursorWalksFourDigits)
{
    OpenAndStart({2009, 5, 5, 5, 5, 5});
    Press(KEYCODE_F3, 2);  // the tens
    EXPECT_EQ(page->YearDigitPos, 2);
    Press(KEYCODE_F4);
    EXPECT_EQ(Block(CLOCK_YEAR), 2019);
    EXPECT_EQ(page->m_values[CLOCK_YEAR].m_strText, CString(L"2019"));
    Press(KEYCODE_F3, 2);  // past the units back to the thousands
    EXPECT_EQ(page->YearDigitPos, 0);
    Press(KEYCODE_F5);
    EXPECT_EQ(Block(CLOCK_YEAR), 1019);
    Press(KEYCODE_F5, 2);
    EXPECT_EQ(Block(CLOCK_YEAR), 9019);
    Press(KEYCODE_F4);
    EXPECT_EQ(Block(CLOCK_YEAR), 19);
}

struct WrapCase {
    int field;
    int from;
    BYTE key;
    int to;
};
class ClockWrap : public ClockPageFixture, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ClockWrap, FieldWrapsAndIsSentAtOnce)
{
    const WrapCase& c = GetParam();
    Date d{2025, 7, 15, 12, 30, 30};  // July: a 31st that stays
    int* fields[] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
    *fields[c.field] = c.from;
    OpenAndStart(d);
    GoToField(c.field);
    Press(c.key);
    EXPECT_EQ(Block(c.field), c.to);
    EXPECT_EQ(page->FieldTouched[c.field], 1);
    CString shown;
    shown.Format(L"%02d", c.to);
    EXPECT_EQ(page->m_values[c.field].m_strText, shown);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ClockWrap,
    ::testing::Values(WrapCase{CLOCK_MONTH, 12, KEYCODE_F4, 1}, WrapCase{CLOCK_MONTH, 1, KEYCODE_F5, 12},
                      WrapCase{CLOCK_MONTH, 0, KEYCODE_F5, 12}, WrapCase{CLOCK_DAY, 31, KEYCODE_F4, 1},
                      WrapCase{CLOCK_DAY, 1, KEYCODE_F5, 31}, WrapCase{CLOCK_HOUR, 0, KEYCODE_F5, 23},
                      WrapCase{CLOCK_HOUR, 23, KEYCODE_F4, 0}, WrapCase{CLOCK_MINUTE, 0, KEYCODE_F5, 59},
                      WrapCase{CLOCK_SECOND, 59, KEYCODE_F4, 0}, WrapCase{CLOCK_SECOND, 10, KEYCODE_F5, 9}));

struct DayCase {
    int year, month, day, corrected;
};
TEST(ClockDayCorrection, MonthLengthsAndLeapYears)
{
    const DayCase cases[] = {
        {2023, 4, 31, 1},  {2023, 4, 30, 30}, {2023, 6, 31, 1},  {2023, 9, 31, 1},  {2023, 11, 31, 1},
        {2023, 1, 31, 31}, {2023, 7, 31, 31}, {2023, 8, 31, 31}, {2023, 12, 31, 31}, {2023, 2, 29, 1},
        {2024, 2, 29, 29}, {2024, 2, 30, 1},  {2000, 2, 29, 29}, {2100, 2, 29, 1},  {1900, 2, 29, 1},
        {2023, 2, 28, 28}, {2023, 5, 0, 1},   {2023, 3, 15, 15},
    };
    for (const DayCase& c : cases)
        EXPECT_EQ(CorrectedClockDay(c.year, c.month, c.day), c.corrected) << c.year << "-" << c.month << "-" << c.day;
}

TEST_F(ClockPageFixture, LeavingTheDayCorrectsItAndKeepsTheCorrectionAgainstTheController)
{
    OpenAndStart({2023, 4, 30, 8, 0, 0});
    GoToField(CLOCK_DAY);
    Press(KEYCODE_F4);  // 31 April
    EXPECT_EQ(Block(CLOCK_DAY), 31);
    Press(KEYCODE_F6);  // to the hour
    EXPECT_EQ(Block(CLOCK_DAY), 1);
    EXPECT_EQ(page->m_values[CLOCK_DAY].m_strText, CString(L"01"));
    // the controller still says the 30th: the corrected day stays
    Tick();
    EXPECT_EQ(Block(CLOCK_DAY), 1);
}

TEST_F(ClockPageFixture, ChangingTheYearOrMonthAfterTheDayCorrectsTheDayToo)
{
    // 29 February 2024 is set, then the year goes to 2023
    OpenAndStart({2024, 2, 29, 8, 0, 0});
    Press(KEYCODE_F3, 3);  // the units
    Press(KEYCODE_F5);     // 2023
    EXPECT_EQ(Block(CLOCK_DAY), 29);
    Press(KEYCODE_F6);  // leaving the year
    EXPECT_EQ(Block(CLOCK_DAY), 1);
    EXPECT_EQ(page->FieldTouched[CLOCK_DAY], 1);
    Tick();  // the controller's untouched 29 does not come back
    EXPECT_EQ(Block(CLOCK_DAY), 1);

    // the 31st of March becomes a 31st of June when the month changes after the day
    OpenAndStart({2025, 3, 31, 8, 0, 0});
    GoToField(CLOCK_MONTH);
    Press(KEYCODE_F4, 3);  // June
    Press(KEYCODE_F6);     // leaving the month
    EXPECT_EQ(Block(CLOCK_DAY), 1);
    // a date that exists is left as it is and keeps following the controller
    OpenAndStart({2024, 2, 29, 8, 0, 0});
    GoToField(CLOCK_HOUR);
    EXPECT_EQ(Block(CLOCK_DAY), 29);
    EXPECT_EQ(page->FieldTouched[CLOCK_DAY], 0);
}

TEST_F(ClockPageFixture, UntouchedFieldsFollowTheControllerTouchedOnesKeepTheUsersValue)
{
    OpenAndStart({2025, 6, 15, 12, 30, 30});
    GoToField(CLOCK_MINUTE);
    Press(KEYCODE_F4);  // 31
    SendClock({2025, 6, 15, 12, 32, 45});
    Tick();
    EXPECT_EQ(Block(CLOCK_MINUTE), 31);
    EXPECT_EQ(Block(CLOCK_SECOND), 45);
    EXPECT_EQ(page->m_values[CLOCK_SECOND].m_strText, CString(L"45"));
    EXPECT_EQ(page->m_values[CLOCK_MINUTE].m_crText, PARAM_MAGENTA);  // the cursor's colours stay
}

TEST_F(ClockPageFixture, NextFieldPutsTheClockSyncCountBackBelowTheServersSix)
{
    OpenAndStart({2025, 6, 15, 12, 30, 30});
    ClockSyncCount = 5;
    Press(KEYCODE_F6);
    EXPECT_EQ(ClockSyncCount.load(), 0);
    ClockSyncCount = CLOCK_SYNC_BY_SERVER;
    Press(KEYCODE_F6);
    EXPECT_EQ(ClockSyncCount.load(), CLOCK_SYNC_BY_SERVER);
    // F3 has its arrow only on the year
    EXPECT_EQ(page->m_keys[2].m_nShape, LABEL_SHAPE_BOX);
    GoToField(CLOCK_YEAR);
    EXPECT_EQ(page->m_keys[2].m_nShape, LABEL_SHAPE_ARROW_RIGHT);
    EXPECT_EQ(page->YearDigitPos, 0);
    ClockSyncCount = 0;
}

TEST_F(ClockPageFixture, LeavingClearsTheSettingBitAndDropsKeysUntilThePageChanges)
{
    for (BYTE key : {KEYCODE_F1, KEYCODE_F2}) {
        SCOPED_TRACE(static_cast<int>(key));
        OpenAndStart({2025, 6, 15, 12, 30, 30});
        ASSERT_TRUE(Status() & CLOCK_STATUS_SETTING);
        Press(key);
        EXPECT_FALSE(Status() & CLOCK_STATUS_SETTING);
        EXPECT_EQ(theMachineState.RequestedPage, CLOCK_SET_PAGE);  // not yet
        page->SettingClock = 0;
        Press(KEYCODE_F6);  // would start a new setting
        Press(KEYCODE_F4);
        EXPECT_FALSE(Status() & CLOCK_STATUS_SETTING);
        EXPECT_EQ(page->SettingClock, 0);
        // the one-shot wait ends
        page->SendMessage(WM_TIMER, CLOCK_TIMER_LEAVE, 0);
        EXPECT_EQ(theMachineState.RequestedPage, key == KEYCODE_F1 ? 3 : 25);
        Press(KEYCODE_F6);
        EXPECT_FALSE(Status() & CLOCK_STATUS_SETTING);
    }
    // entered again: keys act again
    OpenAndStart({2025, 6, 15, 12, 30, 30});
    EXPECT_TRUE(Status() & CLOCK_STATUS_SETTING);
}

TEST_F(ClockPageFixture, LeaveWaitRunsOnTheMessageLoop)
{
    OpenAndStart({2025, 6, 15, 12, 30, 30});
    Press(KEYCODE_F2);
    EXPECT_TRUE(WaitForCondition([] { return theMachineState.RequestedPage == 25; }, 2000));
}

TEST_F(ClockPageFixture, WaitingLineAndItsThreeStates)
{
    theMachineState.PageLineTexts[(39 * LINES_PER_PAGE + 7) * LINE_VARIANTS] = L"wait";
    SendClock({2025, 6, 15, 12, 30, 30});
    Enter();
    EXPECT_EQ(page->m_captions[7].m_strText, CString(L"wait"));
    EXPECT_EQ(page->m_captions[7].m_crText, LABEL_RED);
    ClockFrameCount = 5;
    Tick();
    EXPECT_EQ(page->m_captions[7].m_strText, CString(L" "));
    EXPECT_EQ(page->m_keys[2].m_crArrow, LABEL_GREY);
    Press(KEYCODE_F6);
    EXPECT_EQ(page->m_keys[2].m_crArrow, LABEL_WHITE);
    // entering again starts waiting from the beginning
    Enter();
    EXPECT_EQ(page->EditEnabled, 0);
    EXPECT_EQ(page->SettingClock, 0);
    EXPECT_EQ(page->ClockField, 0);
    EXPECT_EQ(ClockFrameCount.load(), 0u);
    EXPECT_EQ(page->m_captions[7].m_strText, CString(L"wait"));
    // the parameter menu reaches it by number
    EXPECT_EQ(EditEnabledOf(CLOCK_SET_PAGE), &page->EditEnabled);
}

}  // namespace

namespace {

TEST_F(ClockPageFixture, AnUntouchedYearFollowsTheControllerWithItsDigits)
{
    OpenAndStart({2029, 12, 31, 23, 59, 59});
    SendClock({2030, 1, 1, 0, 0, 0});
    Tick();
    EXPECT_EQ(Block(CLOCK_YEAR), 2030);
    EXPECT_EQ(page->YearDigits[2], 3);
    Press(KEYCODE_F3, 3);
    Press(KEYCODE_F4);  // the units of the year now shown
    EXPECT_EQ(Block(CLOCK_YEAR), 2031);
}

}  // namespace
