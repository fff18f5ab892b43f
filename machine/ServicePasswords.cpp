#include "machine/ServicePasswords.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "machine/Sha256.h"
#include "platform/Files.h"

namespace {

const wchar_t kPasswordFile[] = L"\\VornZN\\ServicePasswords.ini";

struct StoredHash {
    const char* name;
    const char* saltHex;
    const char* hashHex;
};
// The shipped defaults, as the settings file holds them.
constexpr StoredHash kDefaults[SERVICE_PASSWORD_COUNT] = {
    {"Wizard", "3f9a2c71d0e84b56a1c7e2f09b38d465", "aa10518f537487ba439bfcd1e59b31350cd3bdcb656c0f4204cd953be0babde2"},
    {"Menu", "8b1e47c2a95d03f6e7204c9ab1d8f352", "c61cc16ed1973e56003935e2d51077898da20ae97b7c58f6e04991248327a460"},
    {"FaultHistory", "c40d9e3b7a1f5628d3e9b04a7c61f2e8", "96a66d1bd1783eab4455978df746124b257f2f3fe22e43ec9010fbfc1fc77f50"},
    {"Maintenance", "5e72b8a10c3d94f6b2e17a08d5c94f3b", "80634127fcc172ec6fcd2d618ca0e81f7239ab91b139d1be1d0a7b6ee77a47e8"},
};

bool HexToBytes(const std::string& hex, std::vector<uint8_t>& bytes)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            int nibble;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            else
                return false;
            value = value * 16 + nibble;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

bool IsHexDigest(const std::string& text)
{
    std::vector<uint8_t> bytes;
    return text.size() == 64 && HexToBytes(text, bytes);
}

// The salt and hash of a password from the settings file; false when the file or the entry is
// missing or malformed.
bool ReadStoredHash(const char* name, std::string& saltHex, std::string& hashHex)
{
    FILE* file = _wfopen(kPasswordFile, L"rb");
    if (!file)
        return false;
    bool found = false;
    char line[512];
    const size_t nameLength = std::strlen(name);
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (text.size() <= nameLength || text.compare(0, nameLength, name) != 0 || text[nameLength] != '=')
            continue;
        const std::string value = text.substr(nameLength + 1);
        const size_t colon = value.find(':');
        if (colon == std::string::npos)
            break;
        saltHex = value.substr(0, colon);
        hashHex = value.substr(colon + 1);
        std::vector<uint8_t> salt;
        found = HexToBytes(saltHex, salt) && IsHexDigest(hashHex);
        break;
    }
    std::fclose(file);
    return found;
}

bool SameText(const std::string& a, const std::string& b)
{
    // Compared whole, without an early end.
    if (a.size() != b.size())
        return false;
    unsigned difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'F')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'F')
            y = static_cast<char>(y - 'A' + 'a');
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

void NoPanel(ServicePassword which, int targetPage, int, BYTE)
{
    std::fprintf(stderr, "service passwords: no password panel for the %s entry (target page %d)\n",
                 ServicePasswordName(which), targetPage);
}

PasswordEntryStarter g_entryStarter = &NoPanel;

}  // namespace

const char* ServicePasswordName(ServicePassword which)
{
    const int index = static_cast<int>(which);
    return index >= 0 && index < SERVICE_PASSWORD_COUNT ? kDefaults[index].name : "unknown";
}

std::string HashServicePassword(const std::string& saltHex, const std::string& digits)
{
    std::vector<uint8_t> salt;
    if (!HexToBytes(saltHex, salt))
        return std::string();
    CSha256 first;
    first.Update(salt.data(), salt.size());
    first.Update(digits.data(), digits.size());
    Sha256Digest digest = first.Final();
    for (int round = 1; round < SERVICE_PASSWORD_HASH_ROUNDS; ++round) {
        CSha256 next;
        next.Update(salt.data(), salt.size());
        next.Update(digest.data(), digest.size());
        digest = next.Final();
    }
    return DigestToHex(digest);
}

bool ServicePasswordMatches(ServicePassword which, DWORD entered)
{
    const int index = static_cast<int>(which);
    if (index < 0 || index >= SERVICE_PASSWORD_COUNT || entered > 99999999u)
        return false;
    const StoredHash& fallback = kDefaults[index];
    std::string saltHex, hashHex;
    if (!ReadStoredHash(fallback.name, saltHex, hashHex)) {
        static bool reported[SERVICE_PASSWORD_COUNT] = {};
        if (!reported[index])
            std::fprintf(stderr, "service passwords: no valid %s entry in \\VornZN\\ServicePasswords.ini; the default stands\n",
                         fallback.name);
        reported[index] = true;
        saltHex = fallback.saltHex;
        hashHex = fallback.hashHex;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(entered));
    const std::string hash = HashServicePassword(saltHex, digits);
    std::memset(digits, 0, sizeof digits);
    return SameText(hash, hashHex);
}

void SetPasswordEntryStarter(PasswordEntryStarter starter) { g_entryStarter = starter ? starter : &NoPanel; }

void BeginServicePasswordEntry(ServicePassword which, int targetPage, int returnPage, BYTE maintenanceConfirm)
{
    g_entryStarter(which, targetPage, returnPage, maintenanceConfirm);
}
