/*
 * Builds the adapter's address set by starting from the built-in values and overwriting a field
 * only when the settings file gives it a valid IPv4 text. One table ties a key name to its struct
 * member and its default, and both public functions walk it, so a further address needs a member
 * and a row. The parser works line by line and carries just one state between lines: whether the
 * wanted section is open.
 */
#include "emac/EmacAddresses.h"

#include <arpa/inet.h>
#include <cstdio>
#include <string>
#include "platform/Files.h"

namespace {
struct AddressKey {
    const char* name;
    std::wstring EmacAddresses::*field;
    const wchar_t* builtIn;
};
// One private network: the display, its gateway, and the gateway again as DNS and WINS.
const AddressKey kKeys[] = {
    {"IpAddress", &EmacAddresses::ipAddress, L"192.168.10.20"},
    {"DefaultGateway", &EmacAddresses::defaultGateway, L"192.168.10.1"},
    {"Subnetmask", &EmacAddresses::subnetMask, L"255.255.255.0"},
    {"DNS", &EmacAddresses::dns, L"192.168.10.1"},
    {"WINS", &EmacAddresses::wins, L"192.168.10.1"},
};
const wchar_t kSettingsFile[] = L"\\VornZN\\EmacSetting.ini";
const char kSection[] = "TcpIp";

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool SameName(const std::string& a, const char* b)
{
    // Both texts must end together, so a mere prefix does not match. The cast matters because
    // tolower is undefined for negative char values.
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

bool IsDottedIpv4(const std::string& text)
{
    in_addr address{};
    // 15 is the length of the longest dotted form, 255.255.255.255.
    return text.size() <= 15 && inet_pton(AF_INET, text.c_str(), &address) == 1;
}
}  // namespace

EmacAddresses BuiltInEmacAddresses()
{
    EmacAddresses addresses;
    for (const AddressKey& key : kKeys)
        addresses.*key.field = key.builtIn;
    return addresses;
}

EmacAddresses ReadEmacAddresses(bool reportBadValues)
{
    EmacAddresses addresses = BuiltInEmacAddresses();
    FILE* file = OpenWholeFile(kSettingsFile, L"rb");
    if (!file)
        return addresses;
    bool inSection = false;
    char buffer[512];
    bool first = true;
    // A line longer than 511 bytes arrives in pieces, and each piece is parsed as a line of its
    // own.
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line = buffer;
        // A UTF-8 byte order mark left in place would hide a '[' or ';' that opens the file.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // The test for ']' comes first: a lone "[" fails it, so size() - 2 cannot wrap around.
            // Any other header closes the section.
            inSection = line.back() == ']' && SameName(Trim(line.substr(1, line.size() - 2)), kSection);
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        const std::string name = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        for (const AddressKey& key : kKeys) {
            if (!SameName(name, key.name))
                continue;
            if (IsDottedIpv4(value)) {
                // The loop keeps no note of keys already met, so of several valid values for one
                // key the last stands.
                addresses.*key.field = Utf8ToWide(value);
            } else if (reportBadValues) {
                std::string shown;
                // At most 40 bytes are shown, with '?' for each byte outside printable ASCII, so
                // control characters in the file do not reach the terminal.
                for (char c : value.substr(0, 40))
                    shown += (c >= 0x20 && c < 0x7F) ? c : '?';
                std::fprintf(stderr, "EmacSetting.ini: %s \"%s\" is no IPv4 address; %s is used\n", key.name,
                             shown.c_str(), WideToUtf8(key.builtIn).c_str());
            }
        }
    }
    std::fclose(file);
    return addresses;
}
