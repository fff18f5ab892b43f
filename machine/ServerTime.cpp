/*
 * Turns calendar dates into 32-bit seconds and back with whole-number arithmetic, and counts the
 * server time on from one stored pair of seconds and tick. Renew and Reset both go through
 * RenewAt, and SecondsAt goes through Read, so those two are the only places that touch the pair.
 */
#include "machine/ServerTime.h"

#include <cstdint>
#include <mutex>
#include "platform/Kernel.h"

Relaxed<BYTE> ClockSyncCount;
CServerTimeBase ServerTimeBase;

namespace {
// One lock for the pair; a renewal and a read each hold it for two words.
std::mutex g_baseLock;
ServerTimeStamp g_base;
}  // namespace

DWORD CalendarSeconds(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1900)
        return 0;
    int64_t y = year;
    const int64_t m = month;
    // Years run from March here, so the leap day falls last: 2024-02-29 becomes year 2023, shifted
    // month 11, day of year 365, and 19782 days in all.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t shiftedMonth = m > 2 ? m - 3 : m + 9;
    const int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    const int64_t seconds = days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    // A date before 1970 is negative and wraps: the second before 1970 gives 4294967295, which
    // CalendarFields reads as a date in 2106.
    return static_cast<DWORD>(static_cast<uint64_t>(seconds));
}

CalendarTime CalendarFields(DWORD seconds)
{
    CalendarTime t;
    long long days = seconds / 86400;
    const DWORD rest = seconds % 86400;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    // Days since 1970-01-01 to a proleptic Gregorian date.
    days += 719468;
    const long long era = days / 146097;
    const long long doe = days - era * 146097;
    // Takes out the leap days before dividing: day 8765 of an era gives (8765 - 6) / 365 = 23.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

DWORD CalendarSecondsOf(const CalendarTime& t)
{
    return CalendarSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool IsRealTime(const CalendarTime& t)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must pass here before it indexes days below.
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12)
        return false;
    const bool leap = t.year % 4 == 0 && (t.year % 100 != 0 || t.year % 400 == 0);
    const int monthDays = t.month == 2 && leap ? 29 : days[t.month - 1];
    return t.day >= 1 && t.day <= monthDays && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

void CServerTimeBase::Renew(DWORD seconds) { RenewAt(seconds, GetTickCount()); }

void CServerTimeBase::RenewAt(DWORD seconds, DWORD tick)
{
    std::lock_guard<std::mutex> guard(g_baseLock);
    g_base.seconds = seconds;
    g_base.tick = tick;
}

ServerTimeStamp CServerTimeBase::Read() const
{
    std::lock_guard<std::mutex> guard(g_baseLock);
    return g_base;
}

void CServerTimeBase::Reset() { RenewAt(0, 0); }

DWORD CServerTimeBase::SecondsAt(DWORD tickNow) const
{
    const ServerTimeStamp base = Read();
    // Unsigned subtraction carries over the wrap of the tick counter: base tick 4294967000 and
    // tick 704 give 1000 ms, one second. Without a renewal for 2^32 ms, about 49 days, the count
    // starts again from the base.
    return base.seconds + (tickNow - base.tick) / 1000;
}
