/*
 * Formats the pump number from the bytes group 1 holds at the call; while they are all zero the
 * result is "00BC00000000".
 */
#include "machine/PumpId.h"

#include "machine/MachineState.h"

CString PumpId()
{
    const auto& group = theMachineState.RxData[1];
    const unsigned series = group[26] % 100u;
    const unsigned number = static_cast<unsigned>(group[28]) | static_cast<unsigned>(group[29]) << 8 |
                            static_cast<unsigned>(group[30]) << 16 | static_cast<unsigned>(group[31]) << 24;
    CString id;
    id.Format(L"%02uBC%08u", series, number);
    return id;
}
