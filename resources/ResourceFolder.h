#pragma once
#include <string>
// Seeds the device's resource folder "\VornZN\" from the shipped resources when it is missing.
bool SeedResourceFolder(std::string* error);
