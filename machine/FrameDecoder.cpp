// The received frame decoder: from RxFrame into the data groups, counters and flags.
#include "machine/MachineState.h"

#include <initializer_list>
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

void Copy(Relaxed<BYTE>* to, const BYTE* from, int count)
{
    for (int i = 0; i < count; ++i)
        to[i] = from[i];
}

// The counted frames of the parameter pages count only while one of their pages is requested.
bool IsOneOf(BYTE page, std::initializer_list<BYTE> pages)
{
    for (BYTE p : pages)
        if (page == p)
            return true;
    return false;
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
    // The extended bit and the bits above bit 28 do not count.
    RxFrame.Id[3] &= 0x1F;
    if (RxFrame.Id[2] != ID_BYTE2 || RxFrame.Id[3] != ID_BYTE3)
        return;

    const BYTE group = RxFrame.GroupByte();
    const BYTE message = RxFrame.MessageByte();
    const BYTE* d = RxFrame.Data;

    switch (group) {
    case GROUP_VALUES:
        switch (message) {
        case 0x09:  // CAN_DISPLAY_FLAGS
            if (d[5] == 'Z')
                ControllerZFlag = 1;
            break;
        case 0x06:  // CAN_INITPARAM_STATUS; byte 0 is ControllerParamStatus
            ++StatusFrameCount;
            Copy(&RxData[1][0], d, 5);
            break;
        case 0x05:  // CAN_INITPARAM_C; d2 is not stored
            ++InitParamFrameCount;
            RxData[1][26] = d[0];
            RxData[1][27] = d[1];
            RxData[1][21] = d[3];
            Copy(&RxData[1][28], d + 4, 4);
            InitParamFrameSeen[INITPARAM_SEEN_C] = 1;
            break;
        case 0x07:  // CAN_INITPARAM_A
            ++InitParamFrameCount;
            Copy(&RxData[1][9], d, 8);
            InitParamFrameSeen[INITPARAM_SEEN_A] = 1;
            break;
        case 0x08:  // CAN_INITPARAM_B
            ++InitParamFrameCount;
            Copy(&RxData[1][17], d, 4);
            RxData[1][24] = d[4];
            RxData[1][25] = d[5];
            RxData[1][22] = d[6];
            RxData[1][23] = d[7];
            InitParamFrameSeen[INITPARAM_SEEN_B] = 1;
            break;
        case 0x14:
        case 0x15:  // CAN_G0_VALUES; 0x15 also carries byte 58
            Copy(&RxData[0][8 + 8 * (message - 0x14)], d, 8);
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
            Copy(&RxData[0][400 + 8 * (message - 0x82)], d, 8);
            break;
        case 0x19:
            Copy(&RxData[0][48], d, 4);
            break;
        case 0x66:  // CAN_RUN_FLAGS
            Copy(ControllerRunFlags, d, 4);
            break;
        case 0x16:
            Copy(&RxData[0][64], d, 4);
            Copy(&RxData[2][52], d + 4, 4);
            break;
        case 0x01:  // CAN_G2_INPUTS
            Copy(&RxData[2][8], d, 7);
            break;
        case 0x02:  // CAN_G2_OUTPUTS
            Copy(&RxData[2][16], d, 8);
            break;
        case 0x1A:
            Copy(&RxData[2][24], d, 4);
            break;
        case 0x48:
            Copy(&RxData[2][56], d, 4);
            break;
        case 0x50:
        case 0x51:
        case 0x52: {  // also the two valve current groups
            const int k = message - 0x50;
            Copy(&RxData[2][28 + 8 * k], d, 8);
            Copy(&RxData[5][8 + 8 * k], d, 8);
            Copy(&RxData[6][8 + 8 * k], d, 8);
            break;
        }
        case 0x53:
            Copy(&RxData[2][72], d, 4);
            Copy(&RxData[5][88], d, 4);
            Copy(&RxData[6][88], d, 4);
            break;
        case 0x1E:
            Copy(&RxData[2][60], d, 8);
            break;
        case 0x1F:
            Copy(&RxData[2][68], d, 3);
            break;
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x29:  // CAN_G3_VALUES; the last one counts for the group-3 pages
            Copy(&RxData[3][16 + 8 * (message - 0x22)], d, 8);
            if (message == 0x29 && IsOneOf(RequestedPage, {9, 10, 44}))
                ++Group3FrameCount;
            break;
        case 0x2F:
            Copy(&RxData[3][88], d, 8);
            break;
        case 0x44:  // CAN_G10_VALUES
            if (RequestedPage == 38)
                ++Group10FrameCount;
            Copy(&RxData[10][8], d, 8);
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
            Copy(&RxData[4][8 + 8 * (message - 0x2A)], d, 8);
            break;
        case 0x2E:
            Copy(&RxData[4][48], d, 8);
            break;
        case 0x46:
            Copy(&RxData[4][68], d + 4, 4);
            break;
        case 0x47:
            Copy(&RxData[4][72], d, 4);
            break;
        case 0x49:
            ++Group4FrameCount;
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
            if (message == 0x36 && IsOneOf(RequestedPage, {12, 13}))
                ++Group5FrameCount;
            Copy(&RxData[5][32 + 8 * (message - 0x30)], d, 8);
            break;
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0x74:
        case 0x75:
        case 0x76:  // CAN_G6_VALUES
            if (message == 0x76 && IsOneOf(RequestedPage, {14, 15}))
                ++Group6FrameCount;
            Copy(&RxData[6][32 + 8 * (message - 0x70)], d, 8);
            break;
        case 0x37:
        case 0x38:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D:  // CAN_G7_VALUES
            if (message == 0x3D && IsOneOf(RequestedPage, {16, 17}))
                ++Group7FrameCount;
            Copy(&RxData[7][32 + 8 * (message - 0x37)], d, 8);
            break;
        case 0x90:
        case 0x91:
        case 0x92:
        case 0x93:
        case 0x94:  // CAN_G11_VALUES
            Copy(&RxData[11][8 * (message - 0x90)], d, 8);
            break;
        case 0xA1:  // CAN_G13_HOLD_STATUS
            Copy(&RxData[13][8], d, 5);
            TakeHoldStatusStamps(d);
            break;
        case 0xA2:
        case 0xA3:
        case 0xA4:  // CAN_G13_HOLD_COUNTS
            Copy(&RxData[13][16 + 8 * (message - 0xA2)], d, 8);
            TakeBoomDoneDates();
            break;
        default:
            break;
        }
        break;

    case GROUP_CONTROLLER:
        switch (message) {
        case 0x03:  // CAN_MACHINE_CONFIG
            RxData[1][6] = d[0];
            RxData[1][7] = d[1];
            MachineConfig2[0] = d[2];
            MachineConfig2[1] = d[3];
            break;
        case 0x02:  // CAN_CTRL_CLOCK: year u16, month, day, hour, minute, second
            ++ClockFrameCount;
            Copy(&RxData[0][1], d, 7);
            Copy(&RxData[3][8], d, 7);
            break;
        case 0x04:  // CAN_CTRL_VERSION
            Copy(&RxData[0][40], d, 8);
            break;
        default:
            break;
        }
        break;

    case GROUP_GPS:
        if (message == 0x26)
            Copy(&RxData[0][68], d, 4);
        else if (message == 0x01)
            Copy(&RxData[0][24], d, 8);
        break;

    case GROUP_FAULTS:
        switch (message) {
        case 0x05:
            Copy(&RxData[0][52], d, 4);
            break;
        case 0x06:
            Copy(&RxData[0][60], d, 4);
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

    default:
        break;
    }

    PassFrameToBoomRecorder(RxFrame);

    if (group == GROUP_TEST)
        TakeTestValues(message, d);
}

// Pressure-hold status: the main cylinder's two stamps and the boom slots' start dates.
void CMachineState::TakeHoldStatusStamps(const BYTE* d)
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
void CMachineState::TakeBoomDoneDates()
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
void CMachineState::TakeTestValues(BYTE message, const BYTE* d)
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
