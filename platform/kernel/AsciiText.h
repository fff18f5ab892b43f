#pragma once
// Internal to the platform: the small scanning steps of the one-line texts it reads (frame
// lines, bench commands, backend specs).
#include <cstdint>
#include <string>
#include <string_view>

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without blanks at either end.
inline std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// 0 to 15 for a hex digit of either case, -1 for anything else.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One or more hex digits and nothing else (at most eight, or the value overflows).
inline bool ParseHex(std::string_view text, uint32_t& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// A number of one to maxDigits decimal digits and nothing else.
inline bool ParseDecimal(const std::string& text, size_t maxDigits, unsigned& value)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// A TCP port: 1 to 65535 in at most five decimal digits.
inline bool IsPortNumber(const std::string& text)
{
    unsigned value = 0;
    return ParseDecimal(text, 5, value) && value >= 1 && value <= 65535;
}
