#pragma once
// Internal to platform/net: the test answers in force and the address-change notice.
#include <memory>
#include <vector>
#include "platform/Net.h"

// What the choice of the panel's adapter looks at, per interface.
struct InterfaceState {
    unsigned index = 0;
    bool loopback = false;
    bool up = false;
    bool ethernet = false;  // an Ethernet hardware address of six bytes
    BYTE address[6] = {};
};
// The position in the list of the interface that stands for the panel's Ethernet adapter: in
// index order, the first that is not the loopback, is up and has a non-zero Ethernet address;
// when none has, the first that is not the loopback; -1 when there is none.
int PrimaryInterface(const std::vector<InterfaceState>& interfaces);

// A copy of the answers tests have set (the defaults: the host's).
NetworkTestAnswers CurrentNetworkTestAnswers();
// Sets every event registered with NotifyAddrChange once, and forgets them.
void RaiseAddressChange();
// The tests' registry write budget starts again.
void ResetRegistryWriteCount();

class KernelObject;
// The device behind "NDS0:"; null with SetLastError done when a test took it away.
std::shared_ptr<KernelObject> OpenNdisStreamDevice();
