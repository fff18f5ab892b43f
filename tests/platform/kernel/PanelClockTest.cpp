/*
 * Checks that the panel keeps its own local time as an offset in seconds from the host's clock,
 * stored in .panel-clock under the device root. The tests set a time with SetLocalTime, read it
 * back with GetLocalTime, and compare it with the host after both are turned into seconds. The
 * offset belongs to the current device root, so the tests point SetDeviceRoot at a folder again to
 * make the stored file count. Impossible dates, unreadable files and offsets beyond a century must
 * leave the earlier time or the host's time in force.
 */
#include <gtest/gtest.h>
#include <ctime>
#include "TempRoot.h"
#include "platform/Kernel.h"

namespace {
// The casts do no range check, so month 13 or day 0 reaches SetLocalTime as given. Weekday and
// milliseconds stay zero.
SYSTEMTIME Make(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// Seconds of the panel's local time, as the host's calendar counts them.
time_t ToSeconds(const SYSTEMTIME& t)
{
    tm local{};
    // A tm counts years from 1900 and months from 0, so February 2031 becomes 131 and 1.
    local.tm_year = t.wYear - 1900;
    local.tm_mon = t.wMonth - 1;
    local.tm_mday = t.wDay;
    local.tm_hour = t.wHour;
    local.tm_min = t.wMinute;
    local.tm_sec = t.wSecond;
    // With -1, mktime works out itself whether daylight saving applies on that date; a fixed 0 or
    // 1 could shift the result by an hour.
    local.tm_isdst = -1;
    return mktime(&local);
}

time_t PanelNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return ToSeconds(now);
}

TEST(PanelClock, WithoutSettingItFollowsTheHost)
{
    TempRoot root;
    // Two seconds of slack cover the dropped milliseconds and a second that turns over between the
    // two clock reads.
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - std::time(nullptr))), 2);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    tm host{};
    // ToSeconds ignores wDayOfWeek, so the weekday that localtime_r derives from the date is an
    // independent check of the one GetLocalTime filled in.
    time_t seconds = ToSeconds(now);
    localtime_r(&seconds, &host);
    EXPECT_EQ(now.wDayOfWeek, host.tm_wday);
    EXPECT_LT(now.wMilliseconds, 1000);
}

TEST(PanelClock, SettingChangesOnlyTheOffsetAndSurvivesARestart)
{
    TempRoot root;
    // Read before the setting, so that a change to the host's own clock would show in the
    // comparison below.
    const time_t hostBefore = std::time(nullptr);
    SYSTEMTIME wanted = Make(2031, 2, 28, 23, 59, 30);
    ASSERT_TRUE(SetLocalTime(&wanted));

    // The host's clock is where it was; the panel's runs from the time set.
    EXPECT_LE(std::llabs(static_cast<long long>(std::time(nullptr) - hostBefore)), 2);
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - ToSeconds(wanted))), 2);
    EXPECT_TRUE(root.exists(".panel-clock"));

    // A restart reads the kept offset again from the root.
    SetDeviceRoot(root.dir());
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - ToSeconds(wanted))), 2);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, 2031);

    // Another device root has its own clock.
    {
        TempRoot other;
        EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - std::time(nullptr))), 2);
    }
    // Making the second TempRoot moved the device root away, so the first has to be chosen again
    // before its offset can apply.
    SetDeviceRoot(root.dir());
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - ToSeconds(wanted))), 2);

    // Setting it back to the host's time leaves no offset.
    SYSTEMTIME host{};
    time_t t = std::time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    host = Make(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ASSERT_TRUE(SetLocalTime(&host));
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - std::time(nullptr))), 2);
    // The file is still there after the clock is set back, holding a decimal number near 0 rather
    // than being removed.
    EXPECT_LE(std::llabs(std::stoll(root.read(".panel-clock"))), 2);
}

TEST(PanelClock, ImpossibleDatesAreRefusedAndChangeNothing)
{
    TempRoot root;
    SYSTEMTIME good = Make(2030, 6, 15, 12, 0, 0);
    ASSERT_TRUE(SetLocalTime(&good));
    const std::string kept = root.read(".panel-clock");

    // Each entry breaks one field and keeps the others valid, so a refusal points to the check of
    // that field.
    const SYSTEMTIME impossible[] = {
        Make(2023, 2, 29, 0, 0, 0),   // not a leap year
        Make(1900, 2, 29, 0, 0, 0),   // century, not a leap year
        Make(2024, 4, 31, 0, 0, 0),
        Make(2024, 13, 1, 0, 0, 0),
        Make(2024, 0, 1, 0, 0, 0),
        Make(2024, 1, 0, 0, 0, 0),
        Make(2024, 1, 1, 24, 0, 0),
        Make(2024, 1, 1, 0, 60, 0),
        Make(2024, 1, 1, 0, 0, 60),
        Make(0, 1, 1, 0, 0, 0),
    };
    for (const SYSTEMTIME& t : impossible) {
        EXPECT_FALSE(SetLocalTime(&t)) << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":"
                                       << t.wMinute << ":" << t.wSecond;
    }
    SYSTEMTIME badMilliseconds = good;
    badMilliseconds.wMilliseconds = 1000;
    EXPECT_FALSE(SetLocalTime(&badMilliseconds));
    EXPECT_FALSE(SetLocalTime(nullptr));
    // Comparing the file's text catches a refused call that still stored something; the next line
    // checks the running clock as well.
    EXPECT_EQ(root.read(".panel-clock"), kept);
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - ToSeconds(good))), 2);

    // 2024 is a leap year, so 29 February must pass here though it is refused above for 2023 and
    // 1900.
    SYSTEMTIME leap = Make(2024, 2, 29, 6, 30, 0);
    EXPECT_TRUE(SetLocalTime(&leap));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(now.wMonth, 2);
    EXPECT_EQ(now.wDay, 29);
}

TEST(PanelClock, UnreadableOffsetFileFallsBackToTheHost)
{
    TempRoot root;
    root.write(".panel-clock", "soon\n");
    // The file was written after the root was set up, so the root is set again to have it read.
    SetDeviceRoot(root.dir());
    EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - std::time(nullptr))), 2);
}

// A kept offset beyond a century is no setting (one that reaches past the calendar's range
// overflowed the time arithmetic): the host's time; one within it is taken.
TEST(PanelClock, OffsetsBeyondACenturyAreIgnored)
{
    // A century here is 100 years of 365.25 days: 36525 * 86400 = 3155760000 seconds. The limit
    // itself is taken and one second more is refused, in both directions.
    constexpr long long kCentury = 36525LL * 86400;
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"1000000000000000000\n", false}, {"-9223372036854775807\n", false},
        {"3155760001\n", false},          {"-3155760001\n", false},
        {"3155760000\n", true},           {"-3100000000\n", true},
    };
    static_assert(kCentury == 3155760000LL);
    for (const Case& c : cases) {
        TempRoot root;
        root.write(".panel-clock", c.text);
        SetDeviceRoot(root.dir());
        // A refused offset counts as 0, so the same comparison then expects plain host time.
        const long long wanted = c.taken ? std::stoll(c.text) : 0;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // The lowest offset taken, -3100000000, goes back about 98 years, so a year before 1800
        // would mean the arithmetic went wrong.
        EXPECT_GE(now.wYear, 1800) << c.text;
        EXPECT_LE(std::llabs(static_cast<long long>(PanelNow() - std::time(nullptr)) - wanted), 2) << c.text;
    }
    // Nor can a setting put the clock that far.
    TempRoot root;
    // This root starts without a clock file, so its absence afterwards shows that the refused
    // setting stored nothing.
    SYSTEMTIME far = Make(2300, 1, 1, 0, 0, 0);
    EXPECT_FALSE(SetLocalTime(&far));
    EXPECT_FALSE(root.exists(".panel-clock"));
}
}  // namespace
