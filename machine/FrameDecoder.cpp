// The received frame decoder: from RxFrame into the data groups, counters and flags.
#include "machine/MachineState.h"

#include <utility>
#include "machine/CanGlobals.h"
#include "machine/LittleEndian.h"
#include "machine/PumpTestValues.h"
#include "machine/Seams.h"

namespace {

// Group bytes of the identifiers 0x1C1F<group><message>.
constexpr BYTE GROUP_FAULTS = 0x11;
constexpr BYTE GROUP_CONTROLLER = 0x12;
constexpr BYTE GROUP_GPS = 0x14;
constexpr BYTE GROUP_VALUES = 0x17;
constexpr BYTE GROUP_TEST = 0x18;

// Identity check of byte 3 and byte 2 of the identifier.
constexpr BYTE ID_BYTE3 = 0x1C;
constexpr BYTE ID_BYTE2 = 0x1F;

constexpr BYTE CAN_WATER_TEST = 0x50;      // 'P'
constexpr BYTE CAN_TEST_TIME = 0x51;       // 'Q'
constexpr BYTE CAN_TEST_PRESSURES = 0x52;  // 'R'

// Layout of HoldPressureRecord.
constexpr int kFirstStampEntry = 0;
constexpr int kSecondStampEntry = 1;
constexpr int kFirstStamp = HoldEntryOffset(kFirstStampEntry);
constexpr int kSecondStamp = HoldEntryOffset(kSecondStampEntry);
constexpr int kStampBytes = 7;
constexpr int SlotStart(int k) { return HoldEntryOffset(HoldSlotStartEntry(k)); }
constexpr int SlotDone(int k) { return HoldEntryOffset(HoldSlotDoneEntry(k)); }
static_assert(SlotStart(0) == 14 && SlotDone(0) == 17 && SlotStart(11) == 80 && SlotDone(11) == 83);

constexpr DWORD kCylinderHoldTarget = 100;
constexpr DWORD kBoomHoldTarget = 50;

// Copies Count bytes of a frame into shared bytes, one whole store each, unrolled and inlined:
// the copies are most of the decoder's work, and in a function this long the compiler would
// otherwise leave a loop or a call behind for each of them.
template <int... I>
[[gnu::always_inline]] inline void CopyBytes(Relaxed<BYTE>* to, const BYTE* from, std::integer_sequence<int, I...>)
{
    ((to[I] = from[I]), ...);
}

template <int Count>
[[gnu::always_inline]] inline void Copy(Relaxed<BYTE>* to, const BYTE* from)
{
    CopyBytes(to, from, std::make_integer_sequence<int, Count>{});
}

// A frame counter + 1, inlined for the same reason.
[[gnu::always_inline]] inline void CountFrame(Relaxed<DWORD>& counter)
{
    counter = counter + 1;
}

// The counted frames of the parameter pages count only while one of their pages is requested.
template <class... Pages>
bool IsOneOf(BYTE page, Pages... pages)
{
    return ((page == pages) || ...);
}

// Seconds of a controller clock (year u16, month, day, hour, minute, second), as on a calendar
// without time zones; only differences of these values are used.
DWORD ClockToSeconds(const Relaxed<BYTE>* clock)
{
    int64_t year = GetU16(clock);
    const int64_t month = clock[2];
    const int64_t day = clock[3];
    // days from 1970-01-01 of the proleptic Gregorian calendar
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    const int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    const int64_t seconds = days * 86400 + clock[4] * 3600 + clock[5] * 60 + clock[6];
    return static_cast<DWORD>(static_cast<uint64_t>(seconds));
}

bool SameStamp(const Relaxed<BYTE>* stamp, const Relaxed<BYTE>* last)
{
    return stamp[0] == last[0] && stamp[1] == last[1] && stamp[2] == last[2];
}

}  // namespace

void CMachineState::DecodeCanFrame()
{
    // The extended bit and the bits above bit 28 do not count. The identifier is read once and
    // tested as read: a wider load of the byte just written back would wait for that store.
    const DWORD id = RxFrame.GetId() & 0x1FFFFFFFu;
    RxFrame.Id[3] = static_cast<BYTE>(id >> 24);
    if (static_cast<BYTE>(id >> 16) != ID_BYTE2 || static_cast<BYTE>(id >> 24) != ID_BYTE3)
        return;

    const BYTE group = static_cast<BYTE>(id >> 8);
    const BYTE message = static_cast<BYTE>(id);
    const BYTE* d = RxFrame.Data;

    // Most of the controller's frames are of group 0x17: tested first, so that one switch
    // stands between the identifier and the copy.
    if (group == GROUP_VALUES) {
        switch (message) {
        case 0x09:  // CAN_DISPLAY_FLAGS
            if (d[5] == 'Z')
                ControllerZFlag = 1;
            break;
        case 0x06:  // CAN_INITPARAM_STATUS; byte 0 is ControllerParamStatus
            CountFrame(StatusFrameCount);
            Copy<5>(&RxData[1][0], d);
            break;
        case 0x05:  // CAN_INITPARAM_C; d2 is not stored
            CountFrame(InitParamFrameCount);
            RxData[1][26] = d[0];
            RxData[1][27] = d[1];
            RxData[1][21] = d[3];
            Copy<4>(&RxData[1][28], d + 4);
            InitParamFrameSeen[INITPARAM_SEEN_C] = 1;
            break;
        case 0x07:  // CAN_INITPARAM_A
            CountFrame(InitParamFrameCount);
            Copy<8>(&RxData[1][9], d);
            InitParamFrameSeen[INITPARAM_SEEN_A] = 1;
            break;
        case 0x08:  // CAN_INITPARAM_B
            CountFrame(InitParamFrameCount);
            Copy<4>(&RxData[1][17], d);
            RxData[1][24] = d[4];
            RxData[1][25] = d[5];
            RxData[1][22] = d[6];
            RxData[1][23] = d[7];
            InitParamFrameSeen[INITPARAM_SEEN_B] = 1;
            break;
        case 0x14:
        case 0x15:  // CAN_G0_VALUES; 0x15 also carries byte 58
            Copy<8>(&RxData[0][8 + 8 * (message - 0x14)], d);
            if (message == 0x15)
                RxData[0][58] = d[5];
            break;
        case 0x21:  // CAN_G3_VALUES
            RxData[3][4] = d[0];
            RxData[3][5] = d[1];
            RxData[0][56] = d[2];
            RxData[0][57] = d[3];
            RxData[3][15] = d[7];
            break;
        case 0x43:  // CAN_CTRL_NOTICE
            RxData[0][21] = d[3];
            RxData[9][8] = d[5];
            break;
        case 0x17:  // CAN_G0_VALUES
            RxData[0][32] = d[4];
            RxData[0][33] = d[5];
            RxData[0][36] = d[0];
            RxData[0][37] = d[1];
            break;
        case 0x82:
        case 0x83:
        case 0x84:  // CAN_G0_OVERLOAD
            Copy<8>(&RxData[0][400 + 8 * (message - 0x82)], d);
            break;
        case 0x19:
            Copy<4>(&RxData[0][48], d);
            break;
        case 0x66:  // CAN_RUN_FLAGS
            Copy<4>(ControllerRunFlags, d);
            break;
        case 0x16:
            Copy<4>(&RxData[0][64], d);
            Copy<4>(&RxData[2][52], d + 4);
            break;
        case 0x01:  // CAN_G2_INPUTS
            Copy<7>(&RxData[2][8], d);
            break;
        case 0x02:  // CAN_G2_OUTPUTS
            Copy<8>(&RxData[2][16], d);
            break;
        case 0x1A:
            Copy<4>(&RxData[2][24], d);
            break;
        case 0x48:
            Copy<4>(&RxData[2][56], d);
            break;
        case 0x50:
        case 0x51:
        case 0x52: {  // also the two valve current groups
            const int k = message - 0x50;
            Copy<8>(&RxData[2][28 + 8 * k], d);
            Copy<8>(&RxData[5][8 + 8 * k], d);
            Copy<8>(&RxData[6][8 + 8 * k], d);
            break;
        }
        case 0x53:
            Copy<4>(&RxData[2][72], d);
            Copy<4>(&RxData[5][88], d);
            Copy<4>(&RxData[6][88], d);
            break;
        case 0x1E:
            Copy<8>(&RxData[2][60], d);
            break;
        case 0x1F:
            Copy<3>(&RxData[2][68], d);
            break;
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x29:  // CAN_G3_VALUES; the last one counts for the group-3 pages
            Copy<8>(&RxData[3][16 + 8 * (message - 0x22)], d);
            if (message == 0x29 && IsOneOf(RequestedPage.load(), 9, 10, 44))
                CountFrame(Group3FrameCount);
            break;
        case 0x2F:
            Copy<8>(&RxData[3][88], d);
            break;
        case 0x44:  // CAN_G10_VALUES
            if (RequestedPage == 38)
                CountFrame(Group10FrameCount);
            Copy<8>(&RxData[10][8], d);
            break;
        case 0x03: {  // CAN_GROUP_STATUS: the controller's status byte of each parameter group
            for (int i = 0; i < STATUS_GROUP_COUNT; ++i)
                RxData[kStatusGroups[i]][PARAM_STATUS_BYTE] = d[1 + i];
            break;
        }
        case 0x2A:
        case 0x2B:
        case 0x2C:
        case 0x2D:  // CAN_G4_VALUES
            Copy<8>(&RxData[4][8 + 8 * (message - 0x2A)], d);
            break;
        case 0x2E:
            Copy<8>(&RxData[4][48], d);
            break;
        case 0x46:
            Copy<4>(&RxData[4][68], d + 4);
            break;
        case 0x47:
            Copy<4>(&RxData[4][72], d);
            break;
        case 0x49:
            CountFrame(Group4FrameCount);
            RxData[4][56] = d[0];
            RxData[4][57] = d[1];
            RxData[4][76] = d[2];
            RxData[4][77] = d[3];
            RxData[4][58] = d[4];
            RxData[4][59] = d[5];
            break;
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x36:  // CAN_G5_VALUES
            if (message == 0x36 && IsOneOf(RequestedPage.load(), 12, 13))
                CountFrame(Group5FrameCount);
            Copy<8>(&RxData[5][32 + 8 * (message - 0x30)], d);
            break;
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0x74:
        case 0x75:
        case 0x76:  // CAN_G6_VALUES
            if (message == 0x76 && IsOneOf(RequestedPage.load(), 14, 15))
                CountFrame(Group6FrameCount);
            Copy<8>(&RxData[6][32 + 8 * (message - 0x70)], d);
            break;
        case 0x37:
        case 0x38:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D:  // CAN_G7_VALUES
            if (message == 0x3D && IsOneOf(RequestedPage.load(), 16, 17))
                CountFrame(Group7FrameCount);
            Copy<8>(&RxData[7][32 + 8 * (message - 0x37)], d);
            break;
        case 0x90:
        case 0x91:
        case 0x92:
        case 0x93:
        case 0x94:  // CAN_G11_VALUES
            Copy<8>(&RxData[11][8 * (message - 0x90)], d);
            break;
        case 0xA1:  // CAN_G13_HOLD_STATUS
            Copy<5>(&RxData[13][8], d);
            return FinishHoldStatusFrame(d);
        case 0xA2:
        case 0xA3:
        case 0xA4:  // CAN_G13_HOLD_COUNTS
            Copy<8>(&RxData[13][16 + 8 * (message - 0xA2)], d);
            return FinishHoldCountsFrame();
        default:
            break;
        }
        PassFrameToBoomRecorder(RxFrame);
        return;
    }

    switch (group) {
    case GROUP_CONTROLLER:
        switch (message) {
        case 0x03:  // CAN_MACHINE_CONFIG
            RxData[1][6] = d[0];
            RxData[1][7] = d[1];
            MachineConfig2[0] = d[2];
            MachineConfig2[1] = d[3];
            break;
        case 0x02:  // CAN_CTRL_CLOCK: year u16, month, day, hour, minute, second
            CountFrame(ClockFrameCount);
            Copy<7>(&RxData[0][1], d);
            Copy<7>(&RxData[3][8], d);
            break;
        case 0x04:  // CAN_CTRL_VERSION
            Copy<8>(&RxData[0][40], d);
            break;
        default:
            break;
        }
        break;

    case GROUP_GPS:
        if (message == 0x26)
            Copy<4>(&RxData[0][68], d);
        else if (message == 0x01)
            Copy<8>(&RxData[0][24], d);
        break;

    case GROUP_FAULTS:
        switch (message) {
        case 0x05:
            Copy<4>(&RxData[0][52], d);
            break;
        case 0x06:
            Copy<4>(&RxData[0][60], d);
            ExtFaultBytes[6] = d[4];
            ExtFaultBytes[7] = d[5];
            break;
        case 0x08:
            ExtFaultBytes[0] = d[2];
            ExtFaultBytes[1] = d[3];
            ExtFaultBytes[2] = d[4];
            ExtFaultBytes[5] = d[7];
            break;
        case 0x09:
            ExtFaultBytes[3] = d[0];
            ExtFaultBytes[4] = d[1];
            break;
        default:
            break;
        }
        break;

    case GROUP_TEST:
        return FinishTestFrame(message, d);

    default:
        break;
    }

    PassFrameToBoomRecorder(RxFrame);
}

// The frames that do more than copy bytes finish out of the copy path, which then needs no
// registers saved and only jumps on to the recorder.
[[gnu::noinline]] void CMachineState::FinishHoldStatusFrame(const BYTE* d)
{
    TakeHoldStatusStamps(d);
    PassFrameToBoomRecorder(RxFrame);
}

[[gnu::noinline]] void CMachineState::FinishHoldCountsFrame()
{
    TakeBoomDoneDates();
    PassFrameToBoomRecorder(RxFrame);
}

// The commissioning rows run after the recorder has had the frame.
[[gnu::noinline]] void CMachineState::FinishTestFrame(BYTE message, const BYTE* d)
{
    PassFrameToBoomRecorder(RxFrame);
    TakeTestValues(message, d);
}

// Pressure-hold status: the main cylinder's two stamps and the boom slots' start dates.
[[gnu::noinline]] void CMachineState::TakeHoldStatusStamps(const BYTE* d)
{
    const Relaxed<BYTE>* clock = &RxData[0][1];
    Relaxed<BYTE>* record = HoldPressureRecord;
    bool stamped = false;

    if ((d[0] & 0x01) && !HoldRecordTaken[kFirstStampEntry]) {
        for (int i = 0; i < kStampBytes; ++i)
            record[kFirstStamp + i] = clock[i].load();
        HoldRecordTaken[kFirstStampEntry] = 1;
        PumpTestValues.CylinderHoldStartTime = ClockToSeconds(clock);
        HoldStampFlags[0] = 1;
        stamped = true;
    }

    PumpTestValues.CylinderHoldCount = GetU16(d + 1);
    if (PumpTestValues.CylinderHoldCount == kCylinderHoldTarget && !HoldRecordTaken[kSecondStampEntry]) {
        for (int i = 0; i < kStampBytes; ++i)
            record[kSecondStamp + i] = clock[i].load();
        HoldRecordTaken[kSecondStampEntry] = 1;
        const DWORD t = ClockToSeconds(clock);
        if (t != PumpTestValues.CylinderHoldEndTime) {
            PumpTestValues.CylinderHoldEndTime = t;
            PumpTestValues.CylinderHoldSeconds += t - PumpTestValues.CylinderHoldStartTime;
        }
        HoldStampFlags[1] = 1;
        stamped = true;
    }

    const Relaxed<BYTE>* date = &RxData[0][4];  // day, hour, minute
    const unsigned mask = GetU16(d + 3);
    for (int k = 0; k < HOLD_BOOM_SLOTS; ++k) {
        if (!(mask & (1u << k)) || HoldRecordTaken[HoldSlotStartEntry(k)])
            continue;
        for (int i = 0; i < 3; ++i)
            record[SlotStart(k) + i] = date[i].load();
        HoldRecordTaken[HoldSlotStartEntry(k)] = 1;
        HoldBoomFlags[k] = 1;
        stamped = true;
        // Slots started within one minute share one start time.
        if (!SameStamp(date, LastBoomStartStamp)) {
            for (int i = 0; i < 3; ++i)
                LastBoomStartStamp[i] = date[i].load();
            PumpTestValues.BoomHoldStartTime = GetServerTime();
        }
    }
    // One write of the record for all the stamps this frame brought.
    if (stamped)
        SaveHoldPressureRecord();
}

// Boom hold counters: a slot whose counter reaches 50 exactly gets its done date.
[[gnu::noinline]] void CMachineState::TakeBoomDoneDates()
{
    const Relaxed<BYTE>* date = &RxData[0][4];
    Relaxed<BYTE>* record = HoldPressureRecord;
    bool stamped = false;
    for (int j = 0; j < HOLD_BOOM_SLOTS; ++j) {
        const DWORD counter = GetU16(&RxData[13][16 + 2 * j]);
        if (counter != kBoomHoldTarget || HoldRecordTaken[HoldSlotDoneEntry(j)])
            continue;
        for (int i = 0; i < 3; ++i)
            record[SlotDone(j) + i] = date[i].load();
        HoldRecordTaken[HoldSlotDoneEntry(j)] = 1;
        HoldBoomFlags[HOLD_BOOM_SLOTS + j] = 1;
        stamped = true;
        if (!SameStamp(date, LastBoomDoneStamp)) {
            for (int i = 0; i < 3; ++i)
                LastBoomDoneStamp[i] = date[i].load();
            PumpTestValues.BoomHoldEndTime = GetServerTime();
            PumpTestValues.BoomHoldCount += kBoomHoldTarget;
            PumpTestValues.BoomHoldSeconds += PumpTestValues.BoomHoldEndTime - PumpTestValues.BoomHoldStartTime;
        }
    }
    if (stamped)
        SaveHoldPressureRecord();
}

// The commissioning test's frames: water-pumping records, measured times and pressures.
[[gnu::noinline]] void CMachineState::TakeTestValues(BYTE message, const BYTE* d)
{
    switch (message) {
    case CAN_WATER_TEST: {
        WaterLogRecord record;
        record.ucWorkState = d[0] & 0x01;
        record.ucRemoteControl = (d[0] >> 1) & 0x01;
        record.ucHighOrLowPressure = (d[0] >> 2) & 0x01;
        record.ucPumpState = d[1];
        record.ucPumpPercent = d[2];
        record.ucCommutateTimes = d[3];
        record.ucMainSystemPressure = d[4];
        record.ucMillPressure = d[5];
        record.fOilTemperature = static_cast<float>(d[7]);
        StoreWaterTestRecord(record);
        break;
    }
    case CAN_TEST_TIME: {
        const WORD value = GetU16(d);
        const BYTE kind = CurrentTestKind;
        const BYTE item = MeasuringItem;
        if (item < 1 || item > MOTION_TIME_ITEMS)
            break;
        if (kind == PT_BOOM_FAST_TIMES)
            PumpTestValues.FastMotionTimes[item - 1] = value;
        else if (kind == PT_BOOM_SLOW_TIMES)
            PumpTestValues.SlowMotionTimes[item - 1] = value;
        break;
    }
    case CAN_TEST_PRESSURES:
        for (int i = 0; i < 2; ++i)
            if (d[i])
                PumpTestValues.ReliefValvePressures[i] = d[i];
        for (int i = 0; i < 4; ++i)
            if (d[2 + i])
                PumpTestValues.PumpPressures[i] = d[2 + i];
        break;
    default:
        break;
    }
}
