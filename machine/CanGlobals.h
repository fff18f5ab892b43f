#pragma once
// State of the frame decoder and the transmit scheduler that lives outside theMachineState:
// the frame counters and flags the pages wait on, the extended fault bytes, and the step
// counters of the transmit schedule. All zero at program start.
#include <cstdint>
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"

// ---- frame counters: incremented by the decoder, read and zeroed by the pages
extern Relaxed<DWORD> ClockFrameCount;      // 0x12/2
extern Relaxed<DWORD> StatusFrameCount;     // 0x17/6
extern Relaxed<DWORD> InitParamFrameCount;  // 0x17/5, 0x17/7, 0x17/8
extern Relaxed<DWORD> Group3FrameCount;     // 0x17/0x29 while page 9, 10 or 44 is requested
extern Relaxed<DWORD> Group4FrameCount;     // 0x17/0x49
extern Relaxed<DWORD> Group5FrameCount;     // 0x17/0x36 while page 12 or 13 is requested
extern Relaxed<DWORD> Group6FrameCount;     // 0x17/0x76 while page 14 or 15 is requested
extern Relaxed<DWORD> Group7FrameCount;     // 0x17/0x3D while page 16 or 17 is requested
extern Relaxed<DWORD> Group10FrameCount;    // 0x17/0x44 while page 38 is requested

// ---- flags
// One each for 0x17/7, 0x17/8 and 0x17/5; set once seen, never cleared.
constexpr int INITPARAM_SEEN_A = 0;
constexpr int INITPARAM_SEEN_B = 1;
constexpr int INITPARAM_SEEN_C = 2;
extern Relaxed<BYTE> InitParamFrameSeen[3];
// Set by 0x17/9 with 'Z' in d5; read and cleared by the initial-parameter save.
extern Relaxed<BYTE> ControllerZFlag;
// InitParam.vorn could not be opened at start; the notice is sent once by the schedule.
extern Relaxed<BYTE> InitParamMissing;
extern Relaxed<BYTE> InitParamMissingNotice;

// Fault bytes 8 to 15 (fault codes 65 to 128).
extern Relaxed<BYTE> ExtFaultBytes[8];

// ---- pressure-hold bookkeeping of the decoder (the counts and times are in PumpTestValues)
extern Relaxed<BYTE> LastBoomStartStamp[3];  // day, hour, minute
extern Relaxed<BYTE> LastBoomDoneStamp[3];

// ---- transmit schedule: touched by the CAN thread only
extern DWORD TxStepCommon;
extern DWORD TxStepGroup0;
extern DWORD TxStepIdentity;
extern DWORD TxStepGroup1;
extern DWORD TxStepGroup3;
extern DWORD TxStepGroup4;
extern DWORD TxStepGroup5;
extern DWORD TxStepGroup6;
extern DWORD TxStepGroup7;
extern DWORD TxStepGroup9;
extern DWORD TxStepGroup10;
// The three identity frames to group byte 0x11 went out (once a run).
extern BYTE IdentityBSent;

// Everything above back to its start value, as at program start.
void ResetCanGlobals();
