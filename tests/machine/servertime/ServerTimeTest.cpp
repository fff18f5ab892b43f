// The server time base shared by the run page's clock setting and the pump-test link: calendar
// seconds without a time zone, the count from the base, and the seam that may answer instead.
#include <gtest/gtest.h>
#include <ctime>
#include "machine/Seams.h"
#include "machine/ServerTime.h"
#include "platform/Kernel.h"

namespace {

// Checks time arithmetic in two layers. Plain functions turn calendar fields into a 32-bit count
// of seconds and back, tested from tables of worked values; ServerTimeBase then adds elapsed ticks
// to a stored second count. GetServerTime answers from that base until a source function is set.
// Base and source outlive a single test, so the tests that touch them use a fixture that puts both
// back.
TEST(CalendarSeconds, CountsDaysSince1970WithoutATimeZone)
{
    struct Case {
        int year, month, day, hour, minute, second;
        DWORD seconds;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0u},
        {2024, 5, 7, 13, 4, 9, 1715087049u},
        {2000, 2, 29, 23, 59, 59, 951868799u},
        {2106, 2, 7, 6, 28, 16, 0u},           // past 32 bits: cut
        {1969, 12, 31, 23, 59, 59, 0xFFFFFFFFu},
        {1900, 1, 1, 0, 0, 0, static_cast<DWORD>(-2208988800LL)},
        {1899, 12, 31, 23, 59, 59, 0u},        // before 1900: 0
        {0, 0, 0, 0, 0, 0, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalendarSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds) << c.year;
}

TEST(CalendarSeconds, RealTimesAndTheFieldsBack)
{
    // The accepted rows span 2000 to 2099; the refused ones step just outside a year, month, day
    // or time limit.
    const struct {
        CalendarTime t;
        bool real;
    } cases[] = {
        {{2000, 1, 1, 0, 0, 0}, true},     {{2099, 12, 31, 23, 59, 59}, true}, {{2024, 2, 29, 12, 0, 0}, true},
        {{2023, 2, 29, 12, 0, 0}, false},  {{2100, 2, 28, 0, 0, 0}, false},    {{1999, 12, 31, 0, 0, 0}, false},
        {{1970, 1, 1, 0, 0, 5}, false},    {{2024, 0, 1, 0, 0, 0}, false},     {{2024, 4, 31, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0}, false},    {{2024, 1, 1, 24, 0, 0}, false},    {{2024, 1, 1, 0, 60, 0}, false},
        {{2024, 1, 1, 0, 0, 60}, false},   {{0, 0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        const CalendarTime& t = c.t;
        EXPECT_EQ(IsRealTime(t), c.real) << t.year << "-" << t.month << "-" << t.day << " " << t.hour;
        if (!c.real)
            continue;
        const CalendarTime back = CalendarFields(CalendarSecondsOf(t));
        // Packing the fields, 20240229 for 2024-02-29, lets one comparison cover three of them.
        EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, t.year * 10000 + t.month * 100 + t.day);
        EXPECT_EQ(back.hour * 3600 + back.minute * 60 + back.second, t.hour * 3600 + t.minute * 60 + t.second);
    }
    // IsRealTime refuses 1970, yet CalendarFields must still convert such small counts.
    const CalendarTime early = CalendarFields(5);
    EXPECT_EQ(early.year * 10000 + early.month * 100 + early.day, 19700101);
    EXPECT_EQ(early.second, 5);
}

class ServerTimeBaseTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so a renewed base or a fixed source cannot leak into the next
    // one.
    void TearDown() override
    {
        ServerTimeBase.Reset();
        SetServerTimeSource(nullptr);
    }
};

TEST_F(ServerTimeBaseTest, CountsOnFromTheBaseInUnsigned32BitArithmetic)
{
    ServerTimeBase.Reset();
    EXPECT_EQ(ServerTimeBase.SecondsAt(61999), 61u) << "before any renewal: seconds since the start";
    ServerTimeBase.RenewAt(1715087049u, 5000);
    EXPECT_EQ(ServerTimeBase.SecondsAt(5000), 1715087049u);
    // 2999 ms have passed and the part second is dropped, so 2 is added, not 3.
    EXPECT_EQ(ServerTimeBase.SecondsAt(7999), 1715087051u);
    // The tick count wrapped since the renewal.
    ServerTimeBase.RenewAt(100, 0xFFFFF000u);
    // 0x00000FA0 - 0xFFFFF000 wraps to 8096 ms, which adds 8 whole seconds to 100.
    EXPECT_EQ(ServerTimeBase.SecondsAt(0x00000FA0u), 108u);
    const ServerTimeStamp stamp = ServerTimeBase.Read();
    EXPECT_EQ(stamp.seconds, 100u);
    EXPECT_EQ(stamp.tick, 0xFFFFF000u);
}

DWORD FixedServerTime() { return 4242; }

TEST_F(ServerTimeBaseTest, GetServerTimeIsTheBaseUnlessTheSeamAnswers)
{
    ServerTimeBase.Renew(1000000);
    // The clock may step to the next second between the two calls, so 0 or 1 passes; a time before
    // the base would wrap to a huge number and fail.
    EXPECT_LE(GetServerTime() - 1000000u, 1u);
    SetServerTimeSource(FixedServerTime);
    EXPECT_EQ(GetServerTime(), 4242u);
    SetServerTimeSource(nullptr);
    EXPECT_LE(GetServerTime() - 1000000u, 1u);
}

}  // namespace
