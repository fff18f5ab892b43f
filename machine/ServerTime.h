#pragma once
// The panel clock's bookkeeping shared by the run page (which sets the clock from the
// controller's), the controller clock page and the pump-test link (which takes the server's
// time): how often in a row the clock was set from the controller, and the base from which
// the server time counts on.
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"

// Successful settings in a row of the panel clock from the controller's clock. The run page
// sets the clock while it is below 5; a failed setting puts it back to 0; the controller clock
// page sets it to 0 again, the first server time to 6 (which ends the setting for good).
constexpr BYTE CLOCK_SYNC_SETTINGS = 5;
constexpr BYTE CLOCK_SYNC_BY_SERVER = 6;
extern Relaxed<BYTE> ClockSyncCount;

// Seconds of a calendar date and time counted without a time zone: days of the proleptic
// Gregorian calendar since 1970-01-01 times 86400 plus the time of day, cut to 32 bits. The
// same fields always give the same number, whatever daylight saving the host keeps. 0 for a
// year before 1900.
DWORD CalendarSeconds(int year, int month, int day, int hour, int minute, int second);

// The calendar fields of such seconds (the inverse of CalendarSeconds).
struct CalendarTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
CalendarTime CalendarFields(DWORD seconds);
DWORD CalendarSecondsOf(const CalendarTime& time);
// A time the clocks take: a real date of the years 2000 to 2099 and a time of day.
bool IsRealTime(const CalendarTime& time);

// The local time at the latest renewal (calendar seconds) and the tick count at that moment.
// Both are renewed together and read together under one small lock, so that the pump-test
// link's thread and the user-interface thread never see half of a renewal.
struct ServerTimeStamp {
    DWORD seconds = 0;
    DWORD tick = 0;
};
class CServerTimeBase {
public:
    // seconds at the present tick count.
    void Renew(DWORD seconds);
    void RenewAt(DWORD seconds, DWORD tick);
    ServerTimeStamp Read() const;
    // Back to no renewal (both 0), as at program start.
    void Reset();
    // The base seconds plus the whole seconds since its tick (unsigned 32-bit arithmetic):
    // before any renewal, the seconds since the device started.
    DWORD SecondsAt(DWORD tickNow) const;
};
extern CServerTimeBase ServerTimeBase;

// The server time in seconds: from ServerTimeBase, unless a source was put behind the seam
// SetServerTimeSource (machine/Seams.h), which then answers instead.
DWORD GetServerTime();
