#pragma once
// Where the frame decoder keeps the pressure-hold stamps in HoldPressureRecord (SysSupPress.vorn):
// the main cylinder's first and second stamps (year u16, month, day, hour, minute, second), then
// for each boom slot its start and done dates (day, hour, minute).
#include "machine/LittleEndian.h"
#include "machine/MachineState.h"

constexpr int HOLD_FIRST_STAMP = 0;
constexpr int HOLD_SECOND_STAMP = 7;
constexpr int HoldSlotStart(int slot) { return 14 + 6 * slot; }
constexpr int HoldSlotDone(int slot) { return 17 + 6 * slot; }

constexpr int HOLD_DATA_GROUP = 13;
constexpr int HOLD_COMMAND_BYTE = 0;       // ParamBlock[13][0]: the command bits sent
constexpr BYTE HOLD_START_SYSTEM = 0x01;   // page 40
constexpr BYTE HOLD_START_BOOM = 0x02;     // page 35
constexpr int HOLD_STATUS_BYTE = 8;        // RxData[13][8]
constexpr BYTE HOLD_STATUS_SYSTEM_RUNNING = 0x01;
constexpr BYTE HOLD_STATUS_BOOM_DONE = 0x02;
constexpr int HOLD_COUNT_BYTE = 1;         // ParamBlock[13][1]: the automatic holding count, 0 to 100
constexpr int HOLD_MODE_BYTE = 3;          // ParamBlock[13][3]: 0 retract, 1 extend
constexpr int HOLD_TOTAL_BYTE = 9;         // u16 accumulated count
constexpr int HOLD_MASK_BYTE = 11;         // u16 mask of the boom slots under holding
constexpr int HoldCounterByte(int slot) { return 16 + 2 * slot; }

// "%02d日 %02d:%02d" of a slot date, or "无" while its day is 0.
inline CString FormatHoldSlotDate(int at)
{
    const Relaxed<BYTE>* r = theMachineState.HoldPressureRecord;
    if (r[at] == 0)
        return L"无";
    CString text;
    text.Format(L"%02d日 %02d:%02d", r[at].load(), r[at + 1].load(), r[at + 2].load());
    return text;
}

// "%04d-%02d-%02d %02d:%02d:%02d" of a stamp, or "无" while its year is 0.
inline CString FormatHoldStamp(int at)
{
    const Relaxed<BYTE>* r = theMachineState.HoldPressureRecord;
    const int year = GetU16(&r[at]);
    if (year == 0)
        return L"无";
    CString text;
    text.Format(L"%04d-%02d-%02d %02d:%02d:%02d", year, r[at + 2].load(), r[at + 3].load(), r[at + 4].load(),
                r[at + 5].load(), r[at + 6].load());
    return text;
}
