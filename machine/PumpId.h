#pragma once
// The machine's pump number as the test server and the boom log export name it: "%02uBC%08u"
// from item 26 of received data group 1 (modulo 100) and items 28 to 31 of that group as a
// little-endian 32-bit number, both unsigned.
#include "platform/CString.h"

CString PumpId();
