// The panel's local time: the host's local time plus an offset in seconds kept in the file
// .panel-clock of the device root. Setting the panel clock changes only that offset.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/time.h>
#include "platform/Files.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/KernelObject.h"

namespace {
std::mutex g_clockLock;
long long g_offsetSeconds = 0;
unsigned g_loadedGeneration = ~0u;  // the root generation the offset was read for

// The panel clock stays within a century of the host's: a larger offset is no clock setting
// (and beyond the calendar's range it would overflow the time arithmetic).
constexpr long long kMaxOffsetSeconds = 36525LL * 86400;  // 100 years

bool OffsetInRange(long long offset) { return offset >= -kMaxOffsetSeconds && offset <= kMaxOffsetSeconds; }

std::string OffsetFilePath() { return DevicePathToHost(L"\\.panel-clock"); }

// Reads the kept offset once per device root (caller holds g_clockLock).
void LoadOffset()
{
    const unsigned generation = DeviceRootGeneration();
    if (generation == g_loadedGeneration)
        return;
    g_loadedGeneration = generation;
    g_offsetSeconds = 0;
    const std::string path = OffsetFilePath();
    FILE* file = OpenRegularStream(path, "r");
    if (!file)
        return;  // never set: the host's time
    char text[64] = {};
    size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    while (end && (*end == '\n' || *end == '\r' || *end == ' '))
        ++end;
    if (end == text || !end || *end != '\0' || errno != 0) {
        std::fprintf(stderr, "panel clock: %s does not hold a number of seconds; using the host's time\n",
                     path.c_str());
        return;
    }
    if (!OffsetInRange(value)) {
        std::fprintf(stderr, "panel clock: the offset in %s is more than 100 years; using the host's time\n",
                     path.c_str());
        return;
    }
    g_offsetSeconds = value;
}

// Writes the offset through a temporary file, so a power loss never leaves half a number.
bool StoreOffset(long long offset)
{
    const std::string path = OffsetFilePath();
    const std::string temporary = path + ".new";
    FILE* file = OpenRegularStream(temporary, "w");
    if (!file) {
        std::fprintf(stderr, "panel clock: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fprintf(file, "%lld\n", offset) > 0;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "panel clock: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidTime(const SYSTEMTIME& t)
{
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12)
        return false;
    if (t.wDay < 1 || t.wDay > DaysInMonth(t.wYear, t.wMonth))
        return false;
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}
}  // namespace

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    long long offset;
    {
        std::lock_guard<std::mutex> guard(g_clockLock);
        LoadOffset();
        offset = g_offsetSeconds;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    time_t panel = static_cast<time_t>(now.tv_sec + offset);
    tm local{};
    localtime_r(&panel, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(now.tv_usec / 1000);
}

BOOL SetLocalTime(const SYSTEMTIME* time)
{
    if (!time || !IsValidTime(*time)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    tm wanted{};
    wanted.tm_year = time->wYear - 1900;
    wanted.tm_mon = time->wMonth - 1;
    wanted.tm_mday = time->wDay;
    wanted.tm_hour = time->wHour;
    wanted.tm_min = time->wMinute;
    wanted.tm_sec = time->wSecond;
    wanted.tm_isdst = -1;
    errno = 0;
    time_t target = mktime(&wanted);
    if (target == static_cast<time_t>(-1) && errno != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    const long long offset = static_cast<long long>(target) - static_cast<long long>(now.tv_sec);
    if (!OffsetInRange(offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_clockLock);
    LoadOffset();
    g_offsetSeconds = offset;
    // The clock runs on with the new offset for this run even when the root cannot keep it.
    StoreOffset(offset);
    return TRUE;
}
