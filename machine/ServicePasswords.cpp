/*
 * Checks an entered number against one of four stored password hashes and converts files of the
 * older form on the way. ServicePasswordMatches first runs UpgradeServicePasswordFile and then
 * reads the file afresh, so a changed file counts from the next check. ReadEntry finds the line,
 * ParseEntry sorts its value into one of three forms held in an Entry, and EntryMatches chooses
 * the calculation by which fields are filled. A missing or malformed entry gives way to a built-in
 * hash. Apart from this, a replaceable starter routine passes on requests for the password panel.
 */
#include "machine/ServicePasswords.h"

#include <sodium.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "machine/MachineState.h"
#include "platform/Files.h"

namespace {

const wchar_t kPasswordFile[] = L"\\VornZN\\ServicePasswords.ini";

// Argon2id at about 0.1 s a check (5 passes over 32 MiB, measured on one x86-64 core):
// eight digits are only 10^8 candidates, so each one must cost that much.
constexpr unsigned long long kHashPasses = 5;
constexpr size_t kHashMemory = 32u << 20;
// A file's hash may name other costs; beyond these it is no entry of ours (a check must not
// take the user-interface thread for minutes or gigabytes).
constexpr unsigned long long kMaxHashPasses = 16;
constexpr unsigned long long kMaxHashMemoryKiB = 256u << 10;

const char kArgon2Prefix[] = "$argon2id$";

// The table is indexed by the value of ServicePassword, so its rows must keep the order of that
// enumeration. The name is also the key searched for in the file.
struct Default {
    const char* name;
    const char* hash;
};
// The shipped defaults, as the settings file holds them.
constexpr Default kDefaults[SERVICE_PASSWORD_COUNT] = {
    {"Wizard", "$argon2id$v=19$m=32768,t=5,p=1$VLFVb0k8c0VYVXYtEH5xdg$4FaSHt85I31RM4C95oj+Ny3PZ2v+v0R80v3Vc2HhFec"},
    {"Menu", "$argon2id$v=19$m=32768,t=5,p=1$7KkMGQe8bYAK5W3KnRzOAg$gNmFWABAi+f92I9HsAtsFAiKd0qcEEPF3mOnrnRyctU"},
    {"FaultHistory", "$argon2id$v=19$m=32768,t=5,p=1$CE+CzeHTWq3GXrx+wsAwTQ$LPkPox206ftW5EGQ4A+GUqeVkSjShL/lvdjFHO10g7s"},
    {"Maintenance", "$argon2id$v=19$m=32768,t=5,p=1$OKCFp81HdYPCWTJZ91ETCA$puT7UJD6rlqe7FaxiCEMXUZCjl4Qwek4NnXK0mP0o1s"},
};

// The lines of the shipped file of the older form that described it.
const char* const kOldHeader[] = {
    "; Service passwords: NAME=SALT:HASH, both hexadecimal. HASH is SHA-256 of the salt's bytes",
    "; followed by the eight digits, then 9999 more times SHA-256 of the salt's bytes followed by",
    "; the previous hash.",
};
const char kHeader[] =
    "; Service passwords: NAME=HASH, the Argon2id hash of the eight digits in libsodium's string form.\n"
    "; NAME=SALT:HASH is the Argon2id hash of an older salted SHA-256 hash (hexadecimal) of them.\n";

// sodium_init gives 0 the first time, 1 when it was already done and -1 on failure. The static
// runs it once, so a failure lasts until the program ends and makes every hash or check here fail.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Each pair of digits makes one byte: "4f" gives 4 * 16 + 15 = 79. Empty text and an odd number of
// digits are refused before bytes is touched; a wrong character further on leaves it partly
// filled, so callers use it only after true.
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

// A SHA-256 digest is 32 bytes, hence exactly 64 digits.
bool IsHexDigest(const std::string& text)
{
    std::vector<uint8_t> bytes;
    return text.size() == 64 && HexToBytes(text, bytes);
}

// An Argon2id string whose costs stay within bounds.
bool IsArgon2Hash(const std::string& text)
{
    // sizeof counts the closing zero of the prefix, which must not take part in the comparison.
    // The length limit leaves room for the closing zero in libsodium's string buffer.
    if (text.compare(0, sizeof kArgon2Prefix - 1, kArgon2Prefix) != 0 || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    unsigned long long memory = 0, passes = 0, lanes = 0;
    const size_t costs = text.find("$m=");
    if (costs == std::string::npos ||
        std::sscanf(text.c_str() + costs, "$m=%llu,t=%llu,p=%llu$", &memory, &passes, &lanes) != 3)
        return false;
    // The memory cost in the string is in KiB: the 32 MiB used for new hashes appear as m=32768,
    // and the limit is 262144.
    return memory > 0 && memory <= kMaxHashMemoryKiB && passes > 0 && passes <= kMaxHashPasses && lanes == 1;
}

// The verification takes its costs from the string itself, so the bounds must be tested before it
// is called.
bool VerifyArgon2(const std::string& hash, const std::string& secret)
{
    return SodiumReady() && IsArgon2Hash(hash) &&
           crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

// libsodium draws a new salt on each call and puts it into the string. Two results for the same
// secret therefore differ, and only VerifyArgon2 can compare them with a secret.
std::string NewArgon2(const std::string& secret)
{
    char out[crypto_pwhash_STRBYTES] = {};
    if (!SodiumReady() || crypto_pwhash_str_alg(out, secret.data(), secret.size(), kHashPasses, kHashMemory,
                                                crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::string();
    return out;
}

// A settings file entry: the new form (salt empty), the older hash hashed again (salt set,
// argon2 set), or the older form itself (salt and legacy set).
struct Entry {
    // An empty salt is what marks the new form in EntryMatches. ParseEntry cannot confuse the two,
    // because HexToBytes refuses an empty salt before a colon.
    std::string saltHex;
    std::string argon2;
    std::string legacyHex;
};

bool ParseEntry(const std::string& value, Entry& entry)
{
    // Clears fields left from an earlier value, as EntryMatches judges the form by which of them
    // are empty. A refused value can still leave saltHex set, so the entry counts only after true.
    entry = Entry();
    if (IsArgon2Hash(value)) {
        entry.argon2 = value;
        return true;
    }
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return false;
    std::vector<uint8_t> salt;
    if (!HexToBytes(value.substr(0, colon), salt))
        return false;
    entry.saltHex = value.substr(0, colon);
    const std::string hash = value.substr(colon + 1);
    if (IsArgon2Hash(hash))
        entry.argon2 = hash;
    else if (IsHexDigest(hash))
        entry.legacyHex = hash;
    else
        return false;
    return true;
}

std::string TrimmedLine(const char* line)
{
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::vector<std::string> ReadLines()
{
    std::vector<std::string> lines;
    FILE* file = OpenWholeFile(kPasswordFile, L"rb");
    if (!file)
        return lines;
    char line[512];
    // A line longer than 511 characters arrives as several elements. An Argon2id string is below
    // crypto_pwhash_STRBYTES, so an entry with a salt of usual length fits.
    while (std::fgets(line, sizeof line, file))
        lines.push_back(TrimmedLine(line));
    std::fclose(file);
    return lines;
}

// The value of NAME=VALUE, or false.
bool ValueOf(const std::string& line, const char* name, std::string& value)
{
    const size_t nameLength = std::strlen(name);
    // The equals sign must follow the name directly, so "Menu" matches neither "Menu2=" nor "Menu
    // =". The size test comes first to keep line[nameLength] inside the text.
    if (line.size() <= nameLength || line.compare(0, nameLength, name) != 0 || line[nameLength] != '=')
        return false;
    value = line.substr(nameLength + 1);
    return true;
}

// The entry of a password from the settings file; false when the file or the entry is
// missing or malformed.
bool ReadEntry(const char* name, Entry& entry)
{
    for (const std::string& line : ReadLines()) {
        std::string value;
        // The first line with the name decides, even when its value is malformed; a later
        // duplicate is not looked at.
        if (ValueOf(line, name, value))
            return ParseEntry(value, entry);
    }
    return false;
}

// Upper-case A to F count as lower-case, because HashServicePassword gives lower-case digits while
// a file may hold either. An empty text from a failed hash differs in size from the 64 digits and
// so does not match.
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

// With a salt, the older hash is worked out from the digits first. It is then either compared
// directly or used as the secret of the Argon2id hash, since the upgrade had only that hash and
// not the digits.
bool EntryMatches(const Entry& entry, const std::string& digits)
{
    if (entry.saltHex.empty())
        return VerifyArgon2(entry.argon2, digits);
    const std::string legacy = HashServicePassword(entry.saltHex, digits);
    return entry.argon2.empty() ? SameText(legacy, entry.legacyHex) : VerifyArgon2(entry.argon2, legacy);
}

// The whole file through a temporary file beside it and a rename, so it is never half written.
bool ReplaceFile(const std::string& text)
{
    const std::string path = DevicePathToHost(kPasswordFile);
    const std::string temporary = path + ".new";
    FILE* file = _wfopen((std::wstring(kPasswordFile) + L".new").c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. The rename is tried only after both succeed; otherwise the present file stays as it
    // was.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void NoPanel(ServicePassword which, int targetPage, int, BYTE)
{
    std::fprintf(stderr, "service passwords: no password panel for the %s entry (target page %d)\n",
                 ServicePasswordName(which), targetPage);
}

// Never null: it starts as NoPanel and SetPasswordEntryStarter puts NoPanel back for a null
// argument, so BeginServicePasswordEntry can call it untested.
PasswordEntryStarter g_entryStarter = &NoPanel;

}  // namespace

const char* ServicePasswordName(ServicePassword which)
{
    const int index = static_cast<int>(which);
    // The index is tested because a value cast to the enumeration can lie outside the table.
    return index >= 0 && index < SERVICE_PASSWORD_COUNT ? kDefaults[index].name : "unknown";
}

std::string HashServicePassword(const std::string& saltHex, const std::string& digits)
{
    std::vector<uint8_t> salt;
    if (!HexToBytes(saltHex, salt) || !SodiumReady())
        return std::string();
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, salt.data(), salt.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(digits.data()), digits.size());
    crypto_hash_sha256_final(&state, digest);
    // Starts at 1 because the digest over salt and digits above is the first of the 10000 rounds,
    // which leaves 9999 here. Changing the count would make every stored hash of the older form
    // fail.
    for (int round = 1; round < SERVICE_PASSWORD_HASH_ROUNDS; ++round) {
        crypto_hash_sha256_init(&state);
        crypto_hash_sha256_update(&state, salt.data(), salt.size());
        crypto_hash_sha256_update(&state, digest, sizeof digest);
        crypto_hash_sha256_final(&state, digest);
    }
    // Two digits for each of the 32 bytes and a closing zero, 65 characters.
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    sodium_memzero(digest, sizeof digest);
    return hex;
}

std::string ServicePasswordEntry(const std::string& digits) { return NewArgon2(digits); }

// Works in two steps: the hashes are replaced in memory first, then the whole text is built and
// written. Any return before ReplaceFile leaves the file untouched, and its older hashes can still
// be checked.
void UpgradeServicePasswordFile()
{
    // One rewrite at a time, and no check reads a file that is being replaced.
    static std::mutex upgrading;
    std::lock_guard<std::mutex> guard(upgrading);
    std::vector<std::string> lines = ReadLines();
    bool old = false;
    for (std::string& line : lines) {
        const size_t equals = line.find('=');
        Entry entry;
        if (line.empty() || line[0] == ';' || equals == std::string::npos ||
            !ParseEntry(line.substr(equals + 1), entry) || entry.legacyHex.empty())
            continue;
        old = true;
        // Asked only once an older hash was found, so a file already converted needs no storage
        // test here.
        if (!IsStorageReady())
            return;  // the older hashes still check; the rewrite waits for the storage
        const std::string hash = NewArgon2(entry.legacyHex);
        // One failure gives up the whole rewrite, including lines already changed in memory.
        if (hash.empty()) {
            std::fprintf(stderr, "service passwords: cannot make an Argon2id hash; %ls stays in the older form\n",
                         kPasswordFile);
            return;
        }
        // The salt must stay, as EntryMatches needs it to get from the digits to the older hash.
        // NAME=ab12:HASH becomes NAME=ab12:$argon2id$ and so on.
        line = line.substr(0, equals + 1) + entry.saltHex + ":" + hash;
    }
    if (!old)
        return;
    std::string text;
    bool headerDropped = false;
    // Other lines are carried over in their order, comments and unknown names included, but
    // without trailing blanks or carriage returns, which ReadLines took off.
    for (const std::string& line : lines) {
        bool isOldHeader = false;
        for (const char* header : kOldHeader)
            isOldHeader = isOldHeader || line == header;
        headerDropped = headerDropped || isOldHeader;
        if (!isOldHeader)
            text += line + "\n";
    }
    // The new description goes in only where an old one was taken out; a file without it gets
    // none.
    if (headerDropped)
        text = kHeader + text;
    if (ReplaceFile(text))
        std::fprintf(stderr, "service passwords: %ls rewritten with Argon2id hashes\n", kPasswordFile);
    else
        std::fprintf(stderr, "service passwords: cannot rewrite %ls: %s\n", kPasswordFile, std::strerror(errno));
}

bool ServicePasswordMatches(ServicePassword which, DWORD entered)
{
    const int index = static_cast<int>(which);
    // More than eight digits cannot be a password, and %08u below would print them all rather than
    // cut them.
    if (index < 0 || index >= SERVICE_PASSWORD_COUNT || entered > 99999999u)
        return false;
    UpgradeServicePasswordFile();
    const Default& fallback = kDefaults[index];
    Entry entry;
    if (!ReadEntry(fallback.name, entry)) {
        // One flag for each password keeps the message to a single line per run, although the file
        // is read at every check.
        static bool reported[SERVICE_PASSWORD_COUNT] = {};
        if (!reported[index])
            std::fprintf(stderr, "service passwords: no valid %s entry in \\VornZN\\ServicePasswords.ini; the default stands\n",
                         fallback.name);
        reported[index] = true;
        // Needed because a refused value may have left its salt behind, which would make
        // EntryMatches treat the default as a hash of the older form.
        entry = Entry();
        entry.argon2 = fallback.hash;
    }
    char digits[16];
    // The hashes are over text, so leading zeros matter: 1234 is checked as "00001234".
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(entered));
    std::string text(digits);
    const bool matches = EntryMatches(entry, text);
    // Wipes both local copies of the digits once the result is known. sodium_memzero is used
    // because a plain memset of memory no longer read may be left out by the compiler.
    sodium_memzero(digits, sizeof digits);
    sodium_memzero(text.data(), text.size());
    return matches;
}

void SetPasswordEntryStarter(PasswordEntryStarter starter) { g_entryStarter = starter ? starter : &NoPanel; }

// Checks nothing itself; the result of the entry is the business of the installed starter.
void BeginServicePasswordEntry(ServicePassword which, int targetPage, int returnPage, BYTE maintenanceConfirm)
{
    g_entryStarter(which, targetPage, returnPage, maintenanceConfirm);
}
