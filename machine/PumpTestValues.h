#pragma once
// The commissioning test's shared state that the frame decoder and the transmit schedule use:
// the commissioning state bytes, the controller-measured values and the water-pumping record.
// The test log, the station pages and the server link build on these.
#include <cstdint>
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"

// ---- commissioning state bytes (user-interface, CAN and worker threads, no lock)
extern Relaxed<BYTE> PumpTestMode;     // decided at start-up
extern Relaxed<BYTE> PumpTestActive;   // byte 3 of the display status frame
extern Relaxed<BYTE> CurrentTestKind;  // byte 4; selects where a measured time goes
extern Relaxed<BYTE> MeasuringItem;    // byte 5; 255 while a work condition runs unmeasured

// Test kinds the decoder acts on.
constexpr BYTE PT_BOOM_FAST_TIMES = 11;
constexpr BYTE PT_BOOM_SLOW_TIMES = 12;
constexpr int MOTION_TIME_ITEMS = 14;

// ---- the controller-measured values (seconds for times)
struct PumpTestValueBlock {
    Relaxed<WORD> FastMotionTimes[MOTION_TIME_ITEMS];
    Relaxed<WORD> SlowMotionTimes[MOTION_TIME_ITEMS];
    Relaxed<DWORD> BoomHoldCount;
    Relaxed<DWORD> BoomHoldSeconds;
    Relaxed<DWORD> BoomHoldStartTime;  // server time
    Relaxed<DWORD> BoomHoldEndTime;
    Relaxed<BYTE> ReliefValvePressures[2];
    Relaxed<BYTE> PumpPressures[4];
    Relaxed<DWORD> CylinderHoldCount;
    Relaxed<DWORD> CylinderHoldSeconds;
    Relaxed<DWORD> CylinderHoldStartTime;  // controller clock
    Relaxed<DWORD> CylinderHoldEndTime;
};
extern PumpTestValueBlock PumpTestValues;

// One water-pumping record (fields named as the columns of tblPumpWaterLog, in order).
struct WaterLogRecord {
    DWORD DSPID = 0;
    DWORD dwBeginDateTime = 0;
    DWORD dwEndDateTime = 0;
    BYTE ucWorkState = 0;
    BYTE ucRemoteControl = 0;
    BYTE ucHighOrLowPressure = 0;
    BYTE ucPumpState = 0;
    BYTE ucPumpPercent = 0;
    BYTE ucCommutateTimes = 0;
    BYTE ucMainSystemPressure = 0;
    BYTE ucMillPressure = 0;
    float fOilTemperature = 0.0f;
    DWORD dwTransmitDateTime = 0;
    BYTE ucResult = 0;
};

// The commissioning values and state bytes back to zero, as at program start.
void ResetPumpTestValues();
