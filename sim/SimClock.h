#pragma once
// The controller's own clock: a civil date and time counted in whole seconds, no time zone.
#include <cstdint>

namespace kora {

struct CivilTime {
    int year = 2026, month = 5, day = 12, hour = 8, minute = 0, second = 0;
    bool operator==(const CivilTime&) const = default;
};

// Whether the date and time exist (years 1970 to 2099, as the controller's clock keeps them).
bool IsValidCivilTime(const CivilTime& time);
int64_t ToSeconds(const CivilTime& time);
CivilTime FromSeconds(int64_t seconds);
// The host's local time now (the clock a controller's battery-backed clock would show).
CivilTime HostLocalTime();

}  // namespace kora
