/*
 * Holds the storage for the decoder's counters and flags and for the transmit schedule's steps,
 * and returns them to zero in one function. The variables are independent of each other and no
 * lock joins them. A global added here needs its line in the reset as well.
 */
#include "machine/CanGlobals.h"

Relaxed<DWORD> ClockFrameCount;
Relaxed<DWORD> StatusFrameCount;
Relaxed<DWORD> InitParamFrameCount;
Relaxed<DWORD> Group3FrameCount;
Relaxed<DWORD> Group4FrameCount;
Relaxed<DWORD> Group5FrameCount;
Relaxed<DWORD> Group6FrameCount;
Relaxed<DWORD> Group7FrameCount;
Relaxed<DWORD> Group10FrameCount;

Relaxed<BYTE> InitParamFrameSeen[3];
Relaxed<BYTE> ControllerZFlag;
Relaxed<BYTE> InitParamMissing;
Relaxed<BYTE> InitParamMissingNotice;
Relaxed<BYTE> ExtFaultBytes[8];
Relaxed<BYTE> LastBoomStartStamp[3];
Relaxed<BYTE> LastBoomDoneStamp[3];

// Plain types, unlike the Relaxed ones above, because a single thread uses them; a reset from
// another thread while the schedule runs would be a data race.
DWORD TxStepCommon;
DWORD TxStepGroup0;
DWORD TxStepIdentity;
DWORD TxStepGroup1;
DWORD TxStepGroup3;
DWORD TxStepGroup4;
DWORD TxStepGroup5;
DWORD TxStepGroup6;
DWORD TxStepGroup7;
DWORD TxStepGroup9;
DWORD TxStepGroup10;
BYTE IdentityBSent;

void ResetCanGlobals()
{
    for (Relaxed<DWORD>* counter : {&ClockFrameCount, &StatusFrameCount, &InitParamFrameCount, &Group3FrameCount,
                                    &Group4FrameCount, &Group5FrameCount, &Group6FrameCount, &Group7FrameCount,
                                    &Group10FrameCount})
        *counter = 0;
    // By reference: a copy would leave the array unchanged.
    for (auto& flag : InitParamFrameSeen)
        flag = 0;
    ControllerZFlag = 0;
    InitParamMissing = 0;
    InitParamMissingNotice = 0;
    for (auto& byte : ExtFaultBytes)
        byte = 0;
    for (int i = 0; i < 3; ++i) {
        LastBoomStartStamp[i] = 0;
        LastBoomDoneStamp[i] = 0;
    }
    for (DWORD* step : {&TxStepCommon, &TxStepGroup0, &TxStepIdentity, &TxStepGroup1, &TxStepGroup3, &TxStepGroup4,
                        &TxStepGroup5, &TxStepGroup6, &TxStepGroup7, &TxStepGroup9, &TxStepGroup10})
        *step = 0;
    // Once this is zero, the identity frames count as not yet sent.
    IdentityBSent = 0;
}
