/*
 * Defines the commissioning test's shared values; a reset clears them one by one, so another
 * thread may briefly see old and zeroed values mixed.
 */
#include "machine/PumpTestValues.h"

Relaxed<BYTE> PumpTestMode;
Relaxed<BYTE> PumpTestActive;
Relaxed<BYTE> CurrentTestKind;
Relaxed<BYTE> MeasuringItem;

PumpTestValueBlock PumpTestValues;

void ResetPumpTestValues()
{
    PumpTestMode = 0;
    PumpTestActive = 0;
    CurrentTestKind = 0;
    MeasuringItem = 0;
    PumpTestValues = PumpTestValueBlock{};
}
