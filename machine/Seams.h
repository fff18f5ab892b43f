#pragma once
// Where the machine floor calls up into code that lives on a higher floor (the boom motion
// recorder, the run page's server time and water-pumping store). The higher floor installs
// its routine once at start-up, before the CAN thread runs; until then a safe default stands.
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"

// The boom motion recorder's frame intake; runs on the CAN thread for every accepted frame.
// Default: nothing.
typedef void (*BoomFrameHandler)(const CAN_FRAME& frame);
void SetBoomFrameHandler(BoomFrameHandler handler);

// The server time in seconds. Default: counted from ServerTimeBase (machine/ServerTime.h),
// which before its first renewal gives the seconds since the device started.
typedef DWORD (*ServerTimeSource)();
void SetServerTimeSource(ServerTimeSource source);
DWORD GetServerTime();

// The run page's store of a water-pumping record; runs on the CAN thread. Default: the record
// is dropped.
typedef void (*WaterRecordStore)(WaterLogRecord record);
void SetWaterRecordStore(WaterRecordStore store);

// Used by the decoder.
void PassFrameToBoomRecorder(const CAN_FRAME& frame);
void StoreWaterTestRecord(const WaterLogRecord& record);
