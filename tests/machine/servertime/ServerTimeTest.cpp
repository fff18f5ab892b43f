// The server time base shared by the run page's clock setting and the pump-test link: calendar
// seconds without a time zone, the count from the base, and the seam that may answer instead.
#include <gtest/gtest.h>
#include <ctime>
#include "machine/Seams.h"
#include "machine/ServerTime.h"
#include "platform/Kernel.h"

namespace {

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

class ServerTimeBaseTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(ServerTimeBase.SecondsAt(7999), 1715087051u);
    // The tick count wrapped since the renewal.
    ServerTimeBase.RenewAt(100, 0xFFFFF000u);
    EXPECT_EQ(ServerTimeBase.SecondsAt(0x00000FA0u), 108u);
    const ServerTimeStamp stamp = ServerTimeBase.Read();
    EXPECT_EQ(stamp.seconds, 100u);
    EXPECT_EQ(stamp.tick, 0xFFFFF000u);
}

DWORD FixedServerTime() { return 4242; }

TEST_F(ServerTimeBaseTest, GetServerTimeIsTheBaseUnlessTheSeamAnswers)
{
    ServerTimeBase.Renew(1000000);
    EXPECT_LE(GetServerTime() - 1000000u, 1u);
    SetServerTimeSource(FixedServerTime);
    EXPECT_EQ(GetServerTime(), 4242u);
    SetServerTimeSource(nullptr);
    EXPECT_LE(GetServerTime() - 1000000u, 1u);
}

}  // namespace
