// The Ethernet settings library: its functions arrive with the network issue.
#include "emac/KavoEmacSetting.h"
