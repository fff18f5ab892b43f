#pragma once
// The four service passwords (initial-parameter wizard, parameter menu, fault history,
// maintenance confirmation). They are kept in \VornZN\ServicePasswords.ini as Argon2id hashes
// of their eight-digit text ("NAME=$argon2id$...", libsodium's string form), never in the
// clear; a missing or broken entry falls back to the hash of the shipped default. A file of
// the older form ("NAME=SALT:HASH", salted SHA-256 in hexadecimal) is rewritten when read: each
// such hash is hashed again with Argon2id ("NAME=SALT:$argon2id$..."), so no fast hash stays.
#include <string>
#include "platform/WinTypes.h"

enum class ServicePassword : BYTE {
    Wizard = 0,        // device information page, F6
    Menu = 1,          // system function menu rows 1, 2 and 7
    FaultHistory = 2,  // system function menu row 5
    Maintenance = 3,   // run page, F3 on the maintenance reminder
};
constexpr int SERVICE_PASSWORD_COUNT = 4;
constexpr int SERVICE_PASSWORD_HASH_ROUNDS = 10000;  // of the older SHA-256 form

// The settings file's key of a password ("Maintenance").
const char* ServicePasswordName(ServicePassword which);
// True when the entered number (the eight digits the panel read, as one decimal number) is
// the password. Nothing about the entry is logged.
bool ServicePasswordMatches(ServicePassword which, DWORD entered);
// The older form's hash, in hexadecimal, of eight digits under a salt given in hexadecimal;
// empty for a salt that is not hexadecimal. Only for reading files of that form.
std::string HashServicePassword(const std::string& saltHex, const std::string& digits);
// The settings file's value for eight digits: a new Argon2id hash with a random salt; empty
// when it could not be made.
std::string ServicePasswordEntry(const std::string& digits);
// Rewrites a settings file that still holds hashes of the older form (see above); nothing
// when there are none or the storage is not ready. Runs before every check, and at start.
void UpgradeServicePasswordFile();

// The password panel's entry: prepares the panel for a password with its target and return
// pages; maintenanceConfirm 1 makes a correct entry confirm a maintenance. The caller then
// requests page 23. Installed by the panel; until then a request is reported and dropped.
typedef void (*PasswordEntryStarter)(ServicePassword which, int targetPage, int returnPage, BYTE maintenanceConfirm);
void SetPasswordEntryStarter(PasswordEntryStarter starter);
void BeginServicePasswordEntry(ServicePassword which, int targetPage, int returnPage, BYTE maintenanceConfirm);
