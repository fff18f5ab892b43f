// The run page's text formats: dates, times, signed inclinations (a value that rounds to zero
// without a sign), the turret angle and the pump states.
#include <gtest/gtest.h>
#include "machine/MachineState.h"
#include "operation/RunPageDlg.h"

namespace {

// Checks the run page's formatting functions by plain calls, with no page window made. Each table
// pairs raw controller values with the exact text expected, and includes values out of range,
// because the functions wrap such input instead of refusing it. The pump state test alone writes
// to the shared theMachineState, and puts the old text back.
struct DateCase {
    int year, month, day;
    const wchar_t* shown;
};

TEST(RunPageDate, MonthAndDayFollowTheMonthRules)
{
    // The month is taken modulo 13 and the day modulo one more than the days of that month; a
    // remainder of 0 shows as 01. In the last row 255 mod 13 = 8, August has 31 days and 255 mod
    // 32 = 31, giving 08-31.
    const DateCase cases[] = {
        {2024, 5, 7, L"2024-05-07"},
        {2023, 4, 31, L"2023-04-01"},   // April has no 31st: 31 mod 31
        {2024, 2, 29, L"2024-02-29"},   // leap year
        {2023, 2, 29, L"2023-02-01"},   // not a leap year: 29 mod 29
        {2023, 2, 28, L"2023-02-28"},
        {2024, 2, 30, L"2024-02-01"},
        {2023, 13, 5, L"2023-01-05"},   // month 13 mod 13 = 0 shows 01
        {2023, 14, 5, L"2023-01-05"},   // 14 mod 13 = 1
        {2023, 1, 31, L"2023-01-31"},
        {2023, 1, 32, L"2023-01-01"},
        {2023, 12, 31, L"2023-12-31"},
        {2023, 11, 31, L"2023-11-01"},
        {0, 0, 0, L"0000-01-01"},       // before the controller's clock frame
        {65535, 255, 255, L"65535-08-31"},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(FormatRunDate(c.year, c.month, c.day), CString(c.shown)) << c.year << "-" << c.month << "-" << c.day;
}

TEST(RunPageTime, HoursMinutesSecondsWrap)
{
    EXPECT_EQ(FormatRunTime(0, 0, 0), CString(L"00:00:00"));
    EXPECT_EQ(FormatRunTime(23, 59, 59), CString(L"23:59:59"));
    EXPECT_EQ(FormatRunTime(24, 60, 61), CString(L"00:00:01"));
    // Hours wrap at 24 and the others at 60; 255 leaves a remainder of 15 both times.
    EXPECT_EQ(FormatRunTime(255, 255, 255), CString(L"15:15:15"));
}

TEST(RunPageInclination, SignedThousandthsAndTheirNegation)
{
    // The bytes form a signed 16-bit number, low byte first: 0x38, 0xFF is 0xFF38 = -200
    // thousandths, shown as -0.2. The negation of -32768 does not fit in 16 bits, so it must be
    // done in a wider type.
    struct Case {
        BYTE low, high;
        const wchar_t* value;
        const wchar_t* negated;
    } cases[] = {
        {0x38, 0xFF, L"-0.2", L"0.2"},      // -200
        {0x00, 0x80, L"-32.8", L"32.8"},    // -32768
        {0xFF, 0x7F, L"32.8", L"-32.8"},    // 32767
        {0xC8, 0x00, L"0.2", L"-0.2"},      // 200
        {0xDC, 0x05, L"1.5", L"-1.5"},      // 1500
        {0x00, 0x00, L"0.0", L"0.0"},       // zero has no sign, negated or not
        {0xE2, 0xFF, L"0.0", L"0.0"},       // -30 rounds to zero
        {0x1E, 0x00, L"0.0", L"0.0"},       // 30
        {0xA2, 0xFF, L"-0.1", L"0.1"},      // -94
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatInclination(c.low, c.high, false), CString(c.value)) << int(c.low) << "," << int(c.high);
        EXPECT_EQ(FormatInclination(c.low, c.high, true), CString(c.negated)) << int(c.low) << "," << int(c.high);
    }
}

TEST(RunPageSignedDecimal, AValueThatRoundsToZeroHasNoSign)
{
    // The sign depends on the rounded text, not on the value: -0.049 becomes 0.0, while -0.06
    // becomes -0.1.
    struct Case {
        double value;
        int decimals;
        const wchar_t* text;
    } cases[] = {
        {-0.0, 1, L"0.0"},     {-0.04, 1, L"0.0"},    {-0.049, 1, L"0.0"},  {-0.06, 1, L"-0.1"},
        {0.04, 1, L"0.0"},     {-10.0, 1, L"-10.0"},  {-100.04, 1, L"-100.0"}, {-0.004, 2, L"0.00"},
        {0.0, 0, L"0"},        {-0.4, 0, L"0"},       {-12.0, 0, L"-12"},   {-255.0, 0, L"-255"},
        {1234.5, 1, L"1234.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSignedDecimal(c.value, c.decimals), CString(c.text)) << c.value << " " << c.decimals;
}

TEST(RunPageTurret, SignItemGivesTheSignAndTheGaugeTruncates)
{
    // The angle is unsigned tenths, low byte first: 0x3039 = 12345 gives 1234.5. A sign byte other
    // than zero makes it negative, as 7 does here. The gauge drops the fraction towards zero, so
    // -0.7 gives 0.
    struct Case {
        BYTE low, high, sign;
        int language;
        const wchar_t* text;
        int gauge;
    } cases[] = {
        {0x39, 0x30, 1, 0, L"转塔:-1234.5°", -1234},
        {0x39, 0x30, 0, 0, L"转塔:1234.5°", 1234},
        {0x39, 0x30, 7, 1, L"Angle:-1234.5°", -1234},
        {0x07, 0x00, 0, 1, L"Angle:0.7°", 0},
        {0x07, 0x00, 1, 0, L"转塔:-0.7°", 0},
        {0x10, 0x0E, 0, 3, L"Angle:360.0°", 360},
        {0xFF, 0xFF, 1, 0, L"转塔:-6553.5°", -6553},
        {0x00, 0x00, 1, 0, L"转塔:0.0°", 0},       // a negative zero shows no sign
        {0x00, 0x00, 2, 1, L"Angle:0.0°", 0},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a call that leaves the gauge unwritten fails.
        int gauge = 12345;
        EXPECT_EQ(FormatTurretAngle(c.low, c.high, c.sign, c.language, &gauge), CString(c.text));
        EXPECT_EQ(gauge, c.gauge) << CString(c.text).ToUtf8();
    }
}

TEST(RunPagePumpState, ChineseBuiltInOtherLanguagesFromTextGroup35)
{
    EXPECT_EQ(PumpStateText(1, 0), CString(L"近控正泵中....."));
    EXPECT_EQ(PumpStateText(10, 0), CString(L"系统自动憋压中....."));
    EXPECT_EQ(PumpStateText(11, 0), CString(L"臂架憋压中....."));
    for (int state : {0, 12, 200, -1})
        EXPECT_TRUE(PumpStateText(state, 0).IsEmpty()) << state;

    const int index = (RUN_PAGE_TEXT_GROUP * VALUES_PER_PAGE + 20) * VALUE_VARIANTS + 4;
    // The text table outlives this test. The checks are EXPECT, which carries on after a failure,
    // so the old text is still put back.
    const CString saved = theMachineState.ItemValueTexts[index];
    theMachineState.ItemValueTexts[index] = L"Remote rev.....";
    EXPECT_EQ(PumpStateText(4, 1), CString(L"Remote rev....."));
    EXPECT_TRUE(PumpStateText(12, 1).IsEmpty());
    theMachineState.ItemValueTexts[index] = saved;
}

}  // namespace
