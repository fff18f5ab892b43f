#pragma once
// The tables of the eleven input/output test pages.
#include "service/IoLampPageDlg.h"

extern const IoLampPageSpec kInputTest1Page;       // 4
extern const IoLampPageSpec kInputTest2Page;       // 5
extern const IoLampPageSpec kOutputTest1Page;      // 6
extern const IoLampPageSpec kOutputTest2Page;      // 7
extern const IoLampPageSpec kIntlInputTest1Page;   // 28
extern const IoLampPageSpec kIntlInputTest2Page;   // 29
extern const IoLampPageSpec kIntlInputTest3Page;   // 30
extern const IoLampPageSpec kIntlInputTest4Page;   // 31
extern const IoLampPageSpec kIntlOutputTest1Page;  // 32
extern const IoLampPageSpec kIntlOutputTest2Page;  // 33
extern const IoLampPageSpec kIntlOutputTest3Page;  // 34
