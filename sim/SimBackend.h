#pragma once
// Registers the controller simulator as the display's "sim" CAN backend.
void RegisterSimBackend();
