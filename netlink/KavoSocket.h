#pragma once
// The network link library (KavoSocket).
#include "emac/KavoEmacSetting.h"
