#include "sim/SimBackend.h"

// Until the simulator runs, the platform's own "sim" backend (a peer that takes every frame and
// sends none) stays registered.
void RegisterSimBackend() {}
