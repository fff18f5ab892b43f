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
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t shiftedMonth = m > 2 ? m - 3 : m + 9;
    const int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    const int64_t seconds = days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    return static_cast<DWORD>(static_cast<uint64_t>(seconds));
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
    return base.seconds + (tickNow - base.tick) / 1000;
}
