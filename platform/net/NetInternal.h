#pragma once
// Internal to platform/net: the test answers in force and the address-change notice.
#include <memory>
#include "platform/Net.h"

// A copy of the answers tests have set (the defaults: the host's).
NetworkTestAnswers CurrentNetworkTestAnswers();
// Sets every event registered with NotifyAddrChange once, and forgets them.
void RaiseAddressChange();
// The tests' registry write budget starts again.
void ResetRegistryWriteCount();

class KernelObject;
// The device behind "NDS0:"; null with SetLastError done when a test took it away.
std::shared_ptr<KernelObject> OpenNdisStreamDevice();
