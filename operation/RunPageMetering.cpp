// The run page's pump-time meter (F4, timers 17 and 18, TimeQuery.vorn) and the setting of the
// panel clock from the controller's clock (slow timer).
#include <cstdint>
#include "machine/ServerTime.h"
#include "operation/RunPageDlg.h"
#include "platform/Kernel.h"

namespace {

// The numbers index m_fields and m_keys of the run page, so they must follow the order in which
// that page lays out its fields and soft keys.
constexpr int LABEL_METER_TIME = 22;   // control 1043
constexpr int LABEL_METER_COUNT = 23;  // control 1044
constexpr int METERING_KEY = 3;        // F4
constexpr int DATE_FIELD = 0;
constexpr COLORREF kDateBack = 0x0B02ED;

const wchar_t kMeteringTimeFormat[] = L"%02d:%02d %d.%d时";   // started at, pumping hours since
const wchar_t kMeteringCountFormat[] = L"%d次 %d方";          // strokes and cubic metres since

// The window's own visible bit is compared first, so UpdateCounters can call this on each pass
// without repeating ShowWindow.
void ShowLabel(CWnd& window, bool show)
{
    if (!window.GetSafeHwnd())
        return;
    if (((window.GetStyle() & WS_VISIBLE) != 0) != show)
        window.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void DrawMeteringLabel(CColorLabel& label, const CString& text)
{
    label.m_crBack = LABEL_BLACK;
    label.m_crText = LABEL_RED;
    label.m_strText = text;
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

// The face names what the next press does, not the state: Stop while running, Start for both
// stopped and never used.
SoftKeyFace MeteringKeyFace()
{
    if (theMachineState.MeteringState.load() == METERING_RUNNING)
        return {FixedText(L"停止\n计量", L"Stop")};
    return {FixedText(L"开始\n计量", L"Start")};
}

void CRunPageDlg::UpdateMeteringKeyText()
{
    m_keys[METERING_KEY].m_strText = ResolveLabelText(MeteringKeyFace().text, m_nTextGroup);
}

void CRunPageDlg::ReadMeteringState()
{
    // A new file (or storage not ready) reads nothing and leaves the state as it is.
    BYTE state = theMachineState.MeteringState;
    ReadFileBlock(kTimeQueryFile, &state, TIME_QUERY_STATE_OFFSET, 1);
    theMachineState.MeteringState = state;
    if (state == METERING_RUNNING) {
        // A short file leaves the snapshot's later bytes as they were.
        BYTE bytes[TIME_QUERY_SNAPSHOT_BYTES];
        m_meteringStart.ToBytes(bytes);
        ReadFileBlock(kTimeQueryFile, bytes, TIME_QUERY_SNAPSHOT_OFFSET, TIME_QUERY_SNAPSHOT_BYTES);
        m_meteringStart.FromBytes(bytes);
        // Delays the display of a resumed meter; MeteringDisplayStart ends this timer and starts
        // the periodic one.
        SetTimer(RUN_TIMER_METERING_START, RUN_TIMER_METERING_START_MS);
    }
    // Hidden even when the meter is running; UpdateCounters shows them once there are values to
    // draw.
    ShowLabel(m_fields[LABEL_METER_TIME], false);
    ShowLabel(m_fields[LABEL_METER_COUNT], false);
}

void CRunPageDlg::MeteringDisplayStart()
{
    UpdateMeteringKeyText();
    // A timer repeats until it is killed, and this step is wanted once.
    KillTimer(RUN_TIMER_METERING_START);
    UpdateCounters();
    SetTimer(RUN_TIMER_METERING, RUN_TIMER_METERING_MS);
}

void CRunPageDlg::ToggleMetering()
{
    // Ended before the state changes, because a further UpdateCounters would show the fields again
    // after a stop has hidden them.
    KillTimer(RUN_TIMER_METERING);
    // A meter resumed at start-up and stopped before its fields appeared must not show them.
    KillTimer(RUN_TIMER_METERING_START);
    if (theMachineState.MeteringState.load() != METERING_RUNNING) {
        // Forces the time text on the next UpdateCounters: its start hour and minute are new,
        // while the elapsed hours and tenths may equal those last drawn, such as 0 and 0.
        MeteringJustStarted = 1;
        const BYTE state = METERING_RUNNING;
        theMachineState.MeteringState = state;
        WriteFileBlock(kTimeQueryFile, &state, TIME_QUERY_STATE_OFFSET, 1);
        SaveTimeQuery();
    } else {
        MeteringJustStarted = 0;
        const BYTE state = METERING_STOPPED;
        theMachineState.MeteringState = state;
        WriteFileBlock(kTimeQueryFile, &state, TIME_QUERY_STATE_OFFSET, 1);
        ShowLabel(m_fields[LABEL_METER_TIME], false);
        ShowLabel(m_fields[LABEL_METER_COUNT], false);
    }
    UpdateMeteringKeyText();
    if (m_keys[METERING_KEY].GetSafeHwnd())
        m_keys[METERING_KEY].Invalidate(TRUE);
}

void CRunPageDlg::SaveTimeQuery()
{
    // The counters received at this moment become the zero point, kept in memory for
    // UpdateCounters and in the file for ReadMeteringState after a restart.
    m_meteringStart = TimeQuerySnapshot::FromReceivedItems();
    BYTE bytes[TIME_QUERY_SNAPSHOT_BYTES];
    m_meteringStart.ToBytes(bytes);
    WriteFileBlock(kTimeQueryFile, bytes, TIME_QUERY_SNAPSHOT_OFFSET, TIME_QUERY_SNAPSHOT_BYTES);
    SetTimer(RUN_TIMER_METERING, RUN_TIMER_METERING_FIRST_MS);
}

void CRunPageDlg::UpdateCounters()
{
    m_meteringNow = TimeQuerySnapshot::FromReceivedItems();
    // A replaced controller's counters can go back: the differences are signed.
    const auto strokes = static_cast<int32_t>(m_meteringNow.pumpStrokes - m_meteringStart.pumpStrokes);
    const auto volume = static_cast<int32_t>(m_meteringNow.pumpedVolume - m_meteringStart.pumpedVolume);
    auto minutes = static_cast<int32_t>(m_meteringNow.pumpMinutes - m_meteringStart.pumpMinutes);
    // Borrows an hour. From 10 h 50 min to 12 h 10 min the minutes give -40, which becomes 20, and
    // the present hours drop to 11, leaving 1 h 20 min. The borrow does not build up, since
    // m_meteringNow is taken afresh on each call.
    if (minutes < 0) {
        minutes += 60;
        m_meteringNow.pumpHours -= 1;
    }
    // Six minutes are a tenth of an hour, rounded down: the 20 minutes above give 3, shown as 1.3.
    // A difference of 0 to 59 keeps this to one digit.
    const int tenths = minutes / 6;

    ShowLabel(m_fields[LABEL_METER_TIME], true);
    ShowLabel(m_fields[LABEL_METER_COUNT], true);

    const auto hours = static_cast<int32_t>(m_meteringNow.pumpHours - m_meteringStart.pumpHours);
    // MeteringDrawn is still 0 here on the first pass, because only the count branch below sets
    // it; with the branches swapped, the first time text could be left out.
    if (hours != m_nShownMeteringHours || tenths != m_nShownMeteringTenths || !MeteringDrawn || MeteringJustStarted) {
        MeteringJustStarted = 0;
        CString text;
        text.Format(kMeteringTimeFormat, static_cast<int>(m_meteringStart.startHour),
                    static_cast<int>(m_meteringStart.startMinute), static_cast<int>(hours), tenths);
        DrawMeteringLabel(m_fields[LABEL_METER_TIME], text);
        m_nShownMeteringHours = hours;
        m_nShownMeteringTenths = tenths;
    }
    // MeteringJustStarted is not needed here: the text holds nothing but the two values compared,
    // so equal values mean the label is already right.
    if (strokes != m_nShownMeteringStrokes || volume != m_nShownMeteringVolume || !MeteringDrawn) {
        MeteringDrawn = 1;
        CString text;
        text.Format(kMeteringCountFormat, static_cast<int>(strokes), static_cast<int>(volume));
        DrawMeteringLabel(m_fields[LABEL_METER_COUNT], text);
        m_nShownMeteringStrokes = strokes;
        m_nShownMeteringVolume = volume;
    }
}

void CRunPageDlg::SetClockFromController()
{
    const Relaxed<BYTE>* rx = theMachineState.RxData[0];
    bool dateChanged = false;
    // Compared before the limit below, so the date field keeps following the controller after the
    // clock is no longer set.
    for (int i = 0; i < 4; ++i) {
        const BYTE value = rx[1 + i];
        if (value != m_clockDateSeen[i]) {
            m_clockDateSeen[i] = value;
            dateChanged = true;
        }
    }
    if (dateChanged)
        UpdateField(DATE_FIELD, LABEL_WHITE, kDateBack);

    // The count is of successes in a row: a failed setting puts it back to 0, and the attempts go
    // on until enough have followed each other.
    if (ClockSyncCount.load() >= CLOCK_SYNC_SETTINGS)
        return;
    SYSTEMTIME time{};
    // Low byte first: 232 and 7 give 232 + 256 * 7 = 2024.
    time.wYear = static_cast<WORD>(rx[1] + 256 * rx[2]);
    // The remainders bound the values but let month 0 and day 0 through, so the result of
    // SetLocalTime and the IsRealTime test still matter.
    time.wMonth = static_cast<WORD>(rx[3] % 13);
    time.wDay = static_cast<WORD>(rx[4] % 32);
    time.wHour = static_cast<WORD>(rx[5] % 24);
    time.wMinute = static_cast<WORD>(rx[6] % 60);
    time.wSecond = static_cast<WORD>(rx[7] % 60);
    time.wMilliseconds = 0;
    if (SetLocalTime(&time))
        ClockSyncCount = static_cast<BYTE>(ClockSyncCount.load() + 1);
    else
        ClockSyncCount = 0;
    // Renewed after a failed setting too, but only from a real time: a controller without a
    // clock leaves the count from the device's start.
    const CalendarTime taken{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
    if (IsRealTime(taken))
        ServerTimeBase.Renew(CalendarSecondsOf(taken));
}
