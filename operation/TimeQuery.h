#pragma once
// TimeQuery.vorn, the pump-time meter's file (36 bytes, through the block reader and writer):
//   0      MeteringState: 2 runs, 1 stopped, 0 never used
//   1-15   not used (never written)
//   16-35  the snapshot of the controller's counters at the metering start
#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "platform/WinTypes.h"

inline const wchar_t kTimeQueryFile[] = L"\\VornKW\\TimeQuery.vorn";
constexpr DWORD TIME_QUERY_STATE_OFFSET = 0;
constexpr DWORD TIME_QUERY_SNAPSHOT_OFFSET = 16;
constexpr DWORD TIME_QUERY_SNAPSHOT_BYTES = 20;

constexpr BYTE METERING_NEVER_USED = 0;
constexpr BYTE METERING_STOPPED = 1;
constexpr BYTE METERING_RUNNING = 2;

// The controller's values at the start of metering (received items of data group 0), laid
// out little-endian as the file holds them:
//   0 start hour (item 5 mod 24)   1 start minute (item 6 mod 60)   2-3 zero
//   4 pump hours u32 (items 16-19)  8 pump minutes u32 (item 20, upper bytes 0)
//   12 pump strokes u32 (items 12-15)  16 pumped volume u32, cubic metres (items 64-67)
struct TimeQuerySnapshot {
    BYTE startHour = 0;
    BYTE startMinute = 0;
    DWORD pumpHours = 0;
    DWORD pumpMinutes = 0;
    DWORD pumpStrokes = 0;
    DWORD pumpedVolume = 0;

    // The present values of the controller's counters.
    static TimeQuerySnapshot FromReceivedItems()
    {
        const Relaxed<BYTE>* rx = theMachineState.RxData[0];
        TimeQuerySnapshot s;
        s.startHour = static_cast<BYTE>(rx[5] % 24);
        s.startMinute = static_cast<BYTE>(rx[6] % 60);
        s.pumpHours = GetU32(rx + 16);
        s.pumpMinutes = rx[20];
        s.pumpStrokes = GetU32(rx + 12);
        s.pumpedVolume = GetU32(rx + 64);
        return s;
    }
    void ToBytes(BYTE (&bytes)[TIME_QUERY_SNAPSHOT_BYTES]) const
    {
        bytes[0] = startHour;
        bytes[1] = startMinute;
        bytes[2] = 0;
        bytes[3] = 0;
        PutU32(bytes + 4, pumpHours);
        PutU32(bytes + 8, pumpMinutes);
        PutU32(bytes + 12, pumpStrokes);
        PutU32(bytes + 16, pumpedVolume);
    }
    void FromBytes(const BYTE (&bytes)[TIME_QUERY_SNAPSHOT_BYTES])
    {
        startHour = bytes[0];
        startMinute = bytes[1];
        pumpHours = GetU32(bytes + 4);
        pumpMinutes = GetU32(bytes + 8);
        pumpStrokes = GetU32(bytes + 12);
        pumpedVolume = GetU32(bytes + 16);
    }
};
