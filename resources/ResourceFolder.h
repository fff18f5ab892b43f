#pragma once
#include <string>
// Seeds the device's resource folder "\VornZN\" from the shipped resources when it is missing.
bool SeedResourceFolder(std::string* error);
// The same from a given folder into a given host folder; nothing is copied when the target exists.
bool SeedResourceFolderFrom(const std::string& sourceDir, const std::string& targetDir, std::string* error);
