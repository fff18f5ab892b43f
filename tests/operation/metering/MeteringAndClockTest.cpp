// The run page's pump-time meter (F4, TimeQuery.vorn, the two fields) and the setting of the
// panel clock from the controller's clock.
#include <gtest/gtest.h>
#include <fstream>
#include <vector>
#include "machine/LittleEndian.h"
#include "machine/ServerTime.h"
#include "platform/Kernel.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace {

// Drives the run page through simulated keys, timer messages and controller bytes, then checks the
// fields, the key caption, the meter file and the clock state. The metering tests put counters
// into the receive buffer, press F4 to take a start snapshot, change the counters and compare the
// differences shown. The restart fixtures plant a file first, so the page comes up with a meter
// already running. The clock tests write a controller date into the same buffer and follow the
// count of settings and the server time base. Machine state, count and base are globals shared by
// the tests, so the order of set-up matters.
constexpr int kMeterTime = 22;
constexpr int kMeterCount = 23;

// Raw controller values. They are not brought into range, so a case can hand the page an hour of
// 25 or a minute of 61.
struct Counters {
    int hour, minute;   // the controller's clock, items 5 and 6
    DWORD pumpHours;    // items 16-19
    BYTE pumpMinutes;   // item 20
    DWORD strokes;      // items 12-15
    DWORD volume;       // items 64-67
};

// Writes straight into the receive buffer and does not touch the page. The new values show only
// after UpdateCounters, a timer message or F4 has read them.
void SetCounters(const Counters& c)
{
    auto& rx = theMachineState.RxData[0];
    rx[5] = static_cast<BYTE>(c.hour);
    rx[6] = static_cast<BYTE>(c.minute);
    // The hours take bytes 16 to 19 and the minutes byte 20, so the two writes lie side by side
    // without overlapping.
    PutU32(rx + 16, c.pumpHours);
    rx[20] = c.pumpMinutes;
    PutU32(rx + 12, c.strokes);
    PutU32(rx + 64, c.volume);
}

class Metering : public RunPageFixture {
protected:
    std::filesystem::path FilePath() const { return m_root / "VornKW" / "TimeQuery.vorn"; }
    // A missing file and an empty one both give an empty vector, so a test that needs content must
    // check the size before it indexes.
    std::vector<uint8_t> ReadFile() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file. The stream creates no folders, so VornKW must already exist under
    // the root.
    void WriteFile(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CString Text(int label) const { return FieldText(label); }
};

// One key toggles the meter: state 2 is running and 1 is stopped. The first byte of the file
// follows the state, and the snapshot starts at byte 16.
TEST_F(Metering, F4StartsOnANewDeviceAndStopsTheSecondTime)
{
    Counters start{10, 58, 1250, 50, 1520000, 98800};
    SetCounters(start);
    Key(KEYCODE_F4);
    EXPECT_EQ(theMachineState.MeteringState.load(), 2);
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"停止\n计量"));
    auto file = ReadFile();
    ASSERT_EQ(file.size(), 36u);
    EXPECT_EQ(file[0], 2);
    // Hour and minute take one byte each, followed by two zero bytes. Four little-endian values
    // follow: pump hours, pump minutes, strokes and volume. For example 1250 is 0x04E2, stored as
    // E2 04 00 00, and 1520000 is 0x173180, stored as 80 31 17 00.
    const uint8_t snapshot[20] = {10, 58, 0, 0, 0xE2, 0x04, 0, 0, 50, 0, 0, 0, 0x80, 0x31, 0x17, 0, 0xF0, 0x81, 0x01, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, file.end()), std::vector<uint8_t>(snapshot, snapshot + 20));
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(file[i], 0) << i;

    // The counters still equal the snapshot, so both differences are zero while the time field
    // already carries the start time 10:58.
    page->UpdateCounters();
    EXPECT_TRUE(Visible(1043));
    EXPECT_TRUE(Visible(1044));
    EXPECT_EQ(Text(kMeterTime), CString(L"10:58 0.0时"));
    EXPECT_EQ(Text(kMeterCount), CString(L"0次 0方"));
    EXPECT_EQ(page->m_fields[kMeterTime].m_crText, LABEL_RED);

    Key(KEYCODE_F4);
    EXPECT_EQ(theMachineState.MeteringState.load(), 1);
    // Stopping is checked by the state byte alone; the snapshot bytes are not compared here.
    EXPECT_EQ(ReadFile()[0], 1);
    EXPECT_FALSE(Visible(1043));
    EXPECT_FALSE(Visible(1044));
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"开始\n计量"));
}

// The pump time is the difference of hours and minutes together, cut down to tenths of an hour.
// From 1250:50 to 1251:05 is one hour less 45 minutes, so 15 minutes or 0.25 h, shown as 0.2. The
// differences are signed: 10 less 5000 hours gives -4990.0 and not a huge unsigned number.
TEST_F(Metering, DifferencesWrapTheMinutesAndMayGoBack)
{
    struct Case {
        Counters start, now;
        const wchar_t* time;
        const wchar_t* count;
    } cases[] = {
        // started at 10:58 with pump minutes 50; minutes 05 an hour later: 15 minutes, 0.2 h
        {{10, 58, 1250, 50, 1000, 500}, {11, 13, 1251, 5, 1010, 501}, L"10:58 0.2时", L"10次 1方"},
        {{8, 30, 100, 0, 0, 0}, {20, 0, 112, 30, 9000, 648}, L"08:30 12.5时", L"9000次 648方"},
        {{8, 30, 100, 59, 0, 0}, {8, 31, 101, 0, 0, 0}, L"08:30 0.0时", L"0次 0方"},
        // a replaced controller: its counters went back
        {{8, 30, 5000, 10, 2000, 900}, {9, 0, 10, 10, 1995, 898}, L"08:30 -4990.0时", L"-5次 -2方"},
        // the start's clock items are kept modulo 24 and 60
        {{25, 61, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, L"01:01 0.0时", L"0次 0方"},
    };
    for (const Case& c : cases) {
        SetCounters(c.start);
        // F4 toggles, and the case before left the meter running. Without this reset every second
        // case would stop the meter instead of taking a new snapshot.
        theMachineState.MeteringState = 1;
        Key(KEYCODE_F4);  // start
        // Must come after F4, because the key press takes the snapshot from the buffer as it
        // stands.
        SetCounters(c.now);
        page->UpdateCounters();
        EXPECT_EQ(Text(kMeterTime), CString(c.time));
        EXPECT_EQ(Text(kMeterCount), CString(c.count));
    }
}

// A marker text replaces what the page wrote. If the page sets the field again the marker is lost,
// so a surviving marker proves that nothing was redrawn.
TEST_F(Metering, FieldsAreRedrawnOnlyWhenWhatTheyShowChanged)
{
    SetCounters({9, 0, 10, 0, 100, 10});
    Key(KEYCODE_F4);
    // The first update lets the page show its text once, so that the later updates have something
    // to compare with.
    page->UpdateCounters();
    page->m_fields[kMeterTime].m_strText = L"marker";
    page->m_fields[kMeterCount].m_strText = L"marker";
    // Tenths are cut off, not rounded: 5 minutes are 0.083 h and stay 0.0, and only the sixth
    // minute makes 0.1. The controller clock moves on as well, but the field shows the start time,
    // which does not change.
    SetCounters({9, 2, 10, 5, 100, 10});  // 5 minutes: still 0.0 h, no stroke
    page->UpdateCounters();
    EXPECT_EQ(Text(kMeterTime), CString(L"marker"));
    EXPECT_EQ(Text(kMeterCount), CString(L"marker"));
    // Both fields change now: 6 minutes make 0.1 h and 101 less 100 strokes makes 1. The time
    // shown is still the start, 09:00.
    SetCounters({9, 3, 10, 6, 101, 10});
    page->UpdateCounters();
    EXPECT_EQ(Text(kMeterTime), CString(L"09:00 0.1时"));
    EXPECT_EQ(Text(kMeterCount), CString(L"1次 0方"));
}

// Plants the file of a running meter before the page exists, so the page takes state and snapshot
// from it without a key press.
class MeteringAfterRestart : public Metering {
protected:
    void BeforePage() override
    {
        std::vector<uint8_t> file(36, 0);
        file[0] = 2;
        // Start at 07:05 with 100 pump hours, 20 minutes, 0x2710 = 10000 strokes and a volume of
        // 50.
        const uint8_t snapshot[20] = {7, 5, 0, 0, 100, 0, 0, 0, 20, 0, 0, 0, 0x10, 0x27, 0, 0, 50, 0, 0, 0};
        std::copy(snapshot, snapshot + 20, file.begin() + 16);
        // Cut only after the copy, which needs room for all 36 bytes.
        file.resize(fileLength);
        WriteFile(file);
    }
    // A derived fixture lowers this before it calls the base BeforePage, to plant a truncated
    // file.
    size_t fileLength = 36;
};

TEST_F(MeteringAfterRestart, ResumesFromTheFileWithTheFieldsHiddenUntilTimer17)
{
    EXPECT_EQ(theMachineState.MeteringState.load(), 2);
    EXPECT_FALSE(Visible(1043));
    EXPECT_EQ(page->m_meteringStart.startHour, 7);
    EXPECT_EQ(page->m_meteringStart.pumpHours, 100u);
    EXPECT_EQ(page->m_meteringStart.pumpStrokes, 10000u);
    // From 100:20 to 102:50 is 2 h 30 min, hence 2.5. Strokes give 10500 - 10000 = 500 and volume
    // 62 - 50 = 12.
    SetCounters({12, 0, 102, 50, 10500, 62});
    // Sent directly, so the test need not wait for the real timer to run out.
    page->SendMessage(WM_TIMER, RUN_TIMER_METERING_START, 0);
    EXPECT_TRUE(Visible(1043));
    EXPECT_EQ(Text(kMeterTime), CString(L"07:05 2.5时"));
    EXPECT_EQ(Text(kMeterCount), CString(L"500次 12方"));
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"停止\n计量"));
}

// The restored state is 2, so this F4 stops the meter. KillTimer serves as a probe here: it
// returns true only if the timer was still set.
TEST_F(MeteringAfterRestart, StoppedBeforeItsFieldsAppearedTheyStayHidden)
{
    Key(KEYCODE_F4);
    EXPECT_EQ(theMachineState.MeteringState.load(), 1);
    EXPECT_FALSE(page->KillTimer(RUN_TIMER_METERING_START)) << "timer 17 would show the fields again";
    EXPECT_FALSE(page->KillTimer(RUN_TIMER_METERING));
    EXPECT_FALSE(Visible(1043));
    EXPECT_FALSE(Visible(1044));
}

TEST_F(MeteringAfterRestart, TimersOfAStartedMeter)
{
    EXPECT_TRUE(page->KillTimer(RUN_TIMER_METERING_START)) << "set by the start-up";
    // The probe above removed the timer, so it is set again before its message is sent. Otherwise
    // the check that the handler ends it would pass without proving anything.
    page->SetTimer(RUN_TIMER_METERING_START, RUN_TIMER_METERING_START_MS);
    page->SendMessage(WM_TIMER, RUN_TIMER_METERING_START, 0);
    EXPECT_FALSE(page->KillTimer(RUN_TIMER_METERING_START)) << "once";
    // The handler of the one-shot timer must also have started the repeating one that keeps the
    // fields current.
    EXPECT_TRUE(page->KillTimer(RUN_TIMER_METERING));
}

class MeteringShortFile : public MeteringAfterRestart {
protected:
    void BeforePage() override
    {
        fileLength = 26;  // the snapshot up to the pump minutes' first two bytes
        MeteringAfterRestart::BeforePage();
    }
};

// The 26 bytes hold 10 bytes of snapshot: clock, pump hours and the low half of the pump minutes.
// The value 20 fits in that half and is read in full, while strokes stay 0 although the uncut file
// would have said 10000.
TEST_F(MeteringShortFile, LeavesTheRestOfTheSnapshotAsItWas)
{
    EXPECT_EQ(theMachineState.MeteringState.load(), 2);
    EXPECT_EQ(page->m_meteringStart.pumpHours, 100u);
    EXPECT_EQ(page->m_meteringStart.pumpMinutes, 20u);
    EXPECT_EQ(page->m_meteringStart.pumpStrokes, 0u);
    EXPECT_EQ(page->m_meteringStart.pumpedVolume, 0u);
}

TEST_F(Metering, StorageNotReadyKeepsTheMeterInMemoryOnly)
{
    // Switched off only once the page is up, so the start-up read has run normally and just the
    // write on F4 is refused.
    SetStorageReady(false);
    Key(KEYCODE_F4);
    SetStorageReady(true);
    EXPECT_EQ(theMachineState.MeteringState.load(), 2);
    EXPECT_TRUE(ReadFile().empty()) << "the start-up read made it empty; nothing was written";
}

TEST_F(Metering, CaptionInOtherLanguages)
{
    theMachineState.Language = 3;
    // Changing the language does not by itself relabel the key, so the caption is renewed by hand.
    // The F4 below renews it as part of the toggle.
    page->UpdateMeteringKeyText();
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"Start"));
    Key(KEYCODE_F4);
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"Stop"));
}

// ---------------------------------------------------------------- the panel clock
class PanelClock : public RunPageFixture {
protected:
    // The count and the base are globals that outlive a test. They are cleared before the base
    // set-up so that the page is built without an earlier test's clock.
    void SetUp() override
    {
        ClockSyncCount = 0;
        ServerTimeBase.Reset();
        RunPageFixture::SetUp();
    }
    void TearDown() override
    {
        ClockSyncCount = 0;
        ServerTimeBase.Reset();
        RunPageFixture::TearDown();
    }
    // The year is a 16-bit value at byte 1 and the rest are single bytes. Nothing is checked, so
    // impossible dates reach the page as given.
    void SetControllerClock(int year, int month, int day, int hour, int minute, int second)
    {
        auto& rx = theMachineState.RxData[0];
        PutU16(rx + 1, static_cast<WORD>(year));
        rx[3] = static_cast<BYTE>(month);
        rx[4] = static_cast<BYTE>(day);
        rx[5] = static_cast<BYTE>(hour);
        rx[6] = static_cast<BYTE>(minute);
        rx[7] = static_cast<BYTE>(second);
    }
    static SYSTEMTIME Panel()
    {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        return t;
    }
};

// Each accepted setting raises the count by one, and at 5 the controller's clock is refused, so a
// later jump to 2035 changes neither the panel clock nor the base.
TEST_F(PanelClock, FiveSettingsInARowThenTheControllersClockIsNoLongerTaken)
{
    SetControllerClock(2031, 3, 4, 5, 6, 7);
    for (int n = 1; n <= 5; ++n) {
        page->SetClockFromController();
        EXPECT_EQ(ClockSyncCount.load(), n);
        EXPECT_EQ(ServerTimeBase.Read().seconds, CalendarSeconds(2031, 3, 4, 5, 6, 7));
    }
    EXPECT_EQ(Panel().wYear, 2031);
    EXPECT_EQ(Panel().wMonth, 3);
    SetControllerClock(2035, 9, 9, 9, 9, 9);
    page->SetClockFromController();
    EXPECT_EQ(ClockSyncCount.load(), 5);
    EXPECT_EQ(Panel().wYear, 2031) << "the clock jumped on the controller only";
    EXPECT_EQ(ServerTimeBase.Read().seconds, CalendarSeconds(2031, 3, 4, 5, 6, 7));
}

// Two settings bring the count to 2, and then times that cannot be set must bring it back to 0
// without touching the base.
TEST_F(PanelClock, FailedSettingStartsTheCountAgainAndKeepsTheBase)
{
    SetControllerClock(2031, 3, 4, 5, 6, 7);
    page->SetClockFromController();
    page->SetClockFromController();
    ASSERT_EQ(ClockSyncCount.load(), 2);
    // Both parts are kept, because a base renewed with equal seconds would still differ in its
    // tick.
    const ServerTimeStamp base = ServerTimeBase.Read();
    // A time that names no real time leaves the base as it was.
    const struct {
        int year, month, day, hour, minute, second;
    } unreal[] = {{2031, 2, 30, 5, 6, 7}, {1899, 12, 31, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2031, 0, 4, 5, 6, 7}};
    for (const auto& t : unreal) {
        SetControllerClock(t.year, t.month, t.day, t.hour, t.minute, t.second);
        page->SetClockFromController();
        EXPECT_EQ(ServerTimeBase.Read().seconds, base.seconds) << t.year << "-" << t.month << "-" << t.day;
        EXPECT_EQ(ServerTimeBase.Read().tick, base.tick) << t.year;
    }
    EXPECT_EQ(ClockSyncCount.load(), 0);
    EXPECT_EQ(Panel().wMonth, 3);
    // Month and day are taken modulo 13 and 32: month 13 is 0, which is no month.
    SetControllerClock(2031, 13, 1, 0, 0, 0);
    page->SetClockFromController();
    EXPECT_EQ(ClockSyncCount.load(), 0);
    // Taking the remainders turns these out-of-range values into a real time, so this setting
    // succeeds and the count starts again at 1.
    SetControllerClock(2031, 14, 33, 25, 61, 62);  // month 1, day 1, 01:01:02
    page->SetClockFromController();
    EXPECT_EQ(ClockSyncCount.load(), 1);
    EXPECT_EQ(Panel().wMonth, 1);
    EXPECT_EQ(Panel().wDay, 1);
    EXPECT_EQ(Panel().wHour, 1);
}

TEST_F(PanelClock, WithoutAControllerClockTheServerTimeCountsFromTheStart)
{
    SetControllerClock(0, 0, 0, 0, 0, 0);  // no clock frame yet
    for (int n = 0; n < 3; ++n)
        page->SetClockFromController();
    EXPECT_EQ(ServerTimeBase.Read().seconds, 0u);
    EXPECT_EQ(ServerTimeBase.Read().tick, 0u);
    // Read before GetServerTime, so a second that passes in between gives a difference of 1, which
    // is allowed. The subtraction is unsigned: a server time behind this value would wrap to a
    // huge number and fail.
    const DWORD sinceStart = GetTickCount() / 1000;
    EXPECT_LE(GetServerTime() - sinceStart, 1u) << "1970 seconds, never stuck at 0";
}

// Once the count says that the server has set the time, the controller's clock must change neither
// the count, the base nor the panel.
TEST_F(PanelClock, ServerTimeCountSixEndsTheSetting)
{
    ClockSyncCount = CLOCK_SYNC_BY_SERVER;
    ServerTimeBase.RenewAt(777, 0);
    SetControllerClock(2031, 3, 4, 5, 6, 7);
    page->SetClockFromController();
    EXPECT_EQ(ClockSyncCount.load(), 6);
    EXPECT_EQ(ServerTimeBase.Read().seconds, 777u);
    EXPECT_NE(Panel().wYear, 2031);
}

TEST_F(PanelClock, DateFieldIsRedrawnWhenTheDateChanges)
{
    // At this count the test is about the field alone: it goes on following the controller's date.
    ClockSyncCount = CLOCK_SYNC_SETTINGS;
    SetControllerClock(2031, 3, 4, 5, 6, 7);
    page->SetClockFromController();
    EXPECT_EQ(FieldText(0), CString(L"2031-03-04"));
    page->m_fields[0].m_strText = L"marker";
    // Same date, later time. The marker must survive, since the field shows no time of day.
    SetControllerClock(2031, 3, 4, 23, 59, 59);  // the time only
    page->SetClockFromController();
    EXPECT_EQ(FieldText(0), CString(L"marker"));
    SetControllerClock(2031, 3, 5, 0, 0, 0);
    page->SetClockFromController();
    EXPECT_EQ(FieldText(0), CString(L"2031-03-05"));
}

}  // namespace
