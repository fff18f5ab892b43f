#pragma once
// The controller's own settings: its initial parameters, versions and identity, and the factory
// values of every parameter group.
#include <cstdint>
#include "sim/ControllerImage.h"

namespace kora {

// Initial parameters of a configured machine (group 1 bytes 8 to 31, the block layout).
extern const uint8_t kConfiguredInitParams[g1::InitParamBytes];

// Fills the parts of the image that do not change while the machine works: initial parameters and
// verdict (zeros and 1 when not configured), versions, identity, GPS, overload record, and the
// factory values of every parameter group.
void LoadControllerDefaults(ControllerImage& image, bool configured);
// Puts one parameter group (3, 4, 5, 6, 7 or 10) back to its factory values, status options too.
void LoadGroupDefaults(ControllerImage& image, uint8_t group);

}  // namespace kora
