#pragma once
// Ethernet adapter settings (C functions exported by KavoEmacSetting): the adapter EMACB1's
// TCP/IP values in the registry, then a rebind by the NDIS driver so they take effect at once.
// The setters give 1 on success and 0 on failure.
#include "platform/WinTypes.h"

#define KAVO_EMAC_EXPORT __attribute__((visibility("default")))

extern "C" {
// The first adapter's current IP address as dotted 8-bit text; "" when there is none. The
// text lives in one buffer of the library, overwritten by the next call.
KAVO_EMAC_EXPORT char* KavoCurrentIPRead();
// EnableDHCP 0 with the default address, gateway and mask (\VornZN\EmacSetting.ini).
KAVO_EMAC_EXPORT int KavoEmacDHCPDisable();
// EnableDHCP 1.
KAVO_EMAC_EXPORT int KavoEmacDHCPEnable();
// The five addresses as dotted wide texts, and EnableDHCP 0.
KAVO_EMAC_EXPORT int KavoEmacIPchange(LPCTSTR ipAddress, LPCTSTR gateway, LPCTSTR subnetMask, LPCTSTR dns,
                                      LPCTSTR wins);
// 0x100.
KAVO_EMAC_EXPORT DWORD KavoEmacReadVer();
}
