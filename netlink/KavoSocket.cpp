// The network link library: CConnectServer arrives with the network issue.
#include "netlink/KavoSocket.h"
