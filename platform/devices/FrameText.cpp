// The one-frame-a-line text of the unix:/tcp: backends and the candump log lines.
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include "platform/devices/DeviceInternal.h"
#include "platform/kernel/AsciiText.h"

namespace {
// Converts CAN frames between CanFrameRecord and their text and byte forms, and holds the text
// helpers for backend specs and log output. ParseFrameLine trims a line and chooses the candump or
// the compact form by its first character; both forms end in ParseCompactFrame. The inner parsers
// return null for success or a fixed text with the reason, which the two overloads hand on as a
// pointer or a string. Frames are written as text through AppendFrameLine, and the functions share
// no changing state.
constexpr uint32_t kStandardIdMask = 0x7FFu;
constexpr uint32_t kExtendedIdMask = 0x1FFFFFFFu;
constexpr size_t kMaxDataBytes = 8;
constexpr uint8_t kNoHexDigit = 0xFF;

// The value of each character as a hex digit of either case, kNoHexDigit for anything else: one
// lookup a digit, since every character of a received frame line is one.
constexpr std::array<uint8_t, 256> MakeHexDigitTable()
{
    std::array<uint8_t, 256> table{};
    for (uint8_t& value : table)
        value = kNoHexDigit;
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i)
        table['A' + i] = table['a' + i] = static_cast<uint8_t>(10 + i);
    return table;
}
constexpr std::array<uint8_t, 256> kHexDigit = MakeHexDigitTable();

// Without the cast a char above 0x7F could be negative and index before the table.
uint8_t HexDigit(char c) { return kHexDigit[static_cast<unsigned char>(c)]; }

// "(1699999999.123456)": digits, a point, digits.
bool IsCandumpTimeStamp(std::string_view token)
{
    // The shortest stamp is "(1.2)", 5 characters.
    if (token.size() < 5 || token.front() != '(' || token.back() != ')')
        return false;
    size_t point = token.find('.');
    // A point at index 1 has no digit before it, and one just ahead of the closing parenthesis has
    // none after it, as in "(12.)" with 3 + 2 == 5.
    if (point == std::string_view::npos || point == 1 || point + 2 == token.size())
        return false;
    for (size_t i = 1; i + 1 < token.size(); ++i)
        if (i != point && (token[i] < '0' || token[i] > '9'))
            return false;
    return true;
}

// The first kMaxTokens blank-separated words of a line into tokens; returns how many words
// the line has, also beyond kMaxTokens.
constexpr size_t kMaxTokens = 5;
size_t SplitBlanks(std::string_view text, std::string_view (&tokens)[kMaxTokens])
{
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start) {
            if (count < kMaxTokens)
                tokens[count] = text.substr(start, i - start);
            ++count;
        }
    }
    return count;
}

std::string_view WithoutBlanksAtTheEnds(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool HasBlank(std::string_view text)
{
    for (char c : text)
        if (IsBlank(c))
            return true;
    return false;
}

// "IIIIIIII#DD..." or "III#DD...", data bytes optionally separated by points as cansend allows.
// Null, or the reason why the text is no frame.
const char* ParseCompactFrame(std::string_view text, CanFrameRecord& frame)
{
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos)
        return "no '#' between identifier and data";
    // The position of '#' is the number of identifier digits and alone decides the kind:
    // "00000123#" is extended though its value fits 11 bits.
    if (hash != 3 && hash != 8)
        return "the identifier must have 3 (standard) or 8 (extended) hex digits";
    uint32_t id = 0;
    for (size_t i = 0; i < hash; ++i) {
        const uint8_t digit = HexDigit(text[i]);
        if (digit == kNoHexDigit)
            return "the identifier is not hex";
        // Eight digits fill exactly 32 bits, so nothing is shifted out before the range checks
        // below.
        id = (id << 4) | digit;
    }
    // From here on a failure leaves frame partly filled; it is valid only when null is returned.
    // Data bytes the text does not give keep their defaults, and "123#" without data is accepted.
    frame = CanFrameRecord{};
    if (hash == 3) {
        if (id > kStandardIdMask)
            return "a standard identifier is at most 7FF";
        frame.id = id;
    } else {
        if (id > kExtendedIdMask)
            return "an extended identifier is at most 1FFFFFFF";
        frame.id = id | CAN_EXTENDED_FLAG;
    }
    const std::string_view dataText = text.substr(hash + 1);
    if (!dataText.empty() && dataText[0] == '#')
        return "CAN FD frames are not carried";
    if (!dataText.empty() && (dataText[0] == 'R' || dataText[0] == 'r'))
        return "remote frames are not carried";

    size_t count = 0;
    size_t i = 0;
    bool afterByte = false;
    while (i < dataText.size()) {
        // A point counts only behind a byte: "11.22" passes, while in "11..22" the second point is
        // read as a digit and fails.
        if (dataText[i] == '.' && afterByte && i + 1 < dataText.size()) {
            afterByte = false;
            ++i;
            continue;
        }
        if (i + 1 >= dataText.size())
            return "the data has an odd number of hex digits";
        const uint8_t high = HexDigit(dataText[i]);
        const uint8_t low = HexDigit(dataText[i + 1]);
        if (high == kNoHexDigit || low == kNoHexDigit)
            return "the data is not hex";
        if (count == kMaxDataBytes)
            return "more than 8 data bytes";
        frame.data[count++] = static_cast<uint8_t>((high << 4) | low);
        afterByte = true;
        i += 2;
    }
    return nullptr;
}

// A candump log line: "(sec.usec) IFACE FRAME", and candump -x adds the direction R or T.
const char* ParseCandumpLine(std::string_view line, CanFrameRecord& frame)
{
    std::string_view tokens[kMaxTokens];
    const size_t count = SplitBlanks(line, tokens);
    // The caller passes text that starts with '(', so there is at least one word.
    if (!IsCandumpTimeStamp(tokens[0]))
        return "bad candump time stamp";
    if (count < 3)
        return "a candump line needs an interface name and a frame";
    if (count > 4 || (count == 4 && tokens[3] != "R" && tokens[3] != "T"))
        return "text after the frame";
    // The interface name in tokens[1] is not checked, and the direction is dropped.
    return ParseCompactFrame(tokens[2], frame);
}
}  // namespace

// The flag makes even a small identifier extended: 0x123 with it is written as "00000123#", whose
// 8 digits bring the flag back on parsing.
bool IsExtendedFrameId(uint32_t id)
{
    // An identifier that does not fit eleven bits can only be an extended one.
    return (id & CAN_EXTENDED_FLAG) != 0 || (id & ~CAN_EXTENDED_FLAG) > kStandardIdMask;
}

void AppendFrameLine(const CanFrameRecord& frame, std::string& out)
{
    // The longest line is 8 + 1 + 16 = 25 characters and the terminator, so snprintf does not cut
    // it and n stays the true length.
    char text[32];
    int n;
    if (IsExtendedFrameId(frame.id))
        n = std::snprintf(text, sizeof text, "%08X#", static_cast<unsigned>(frame.id & kExtendedIdMask));
    else
        n = std::snprintf(text, sizeof text, "%03X#", static_cast<unsigned>(frame.id & kStandardIdMask));
    for (size_t i = 0; i < kMaxDataBytes; ++i)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02X", frame.data[i]);
    out.append(text, static_cast<size_t>(n));
}

std::string FormatFrameLine(const CanFrameRecord& frame)
{
    std::string line;
    AppendFrameLine(frame, line);
    return line;
}

bool ParseFrameLine(std::string_view line, CanFrameRecord& frame, const char** reason)
{
    const std::string_view text = WithoutBlanksAtTheEnds(line);
    const char* failure;
    if (text.empty()) {
        failure = "empty line";
    } else if (text[0] == '(') {
        failure = ParseCandumpLine(text, frame);
    } else {
        // The link's own form, one frame alone on its line, is taken without splitting the line.
        failure = ParseCompactFrame(text, frame);
        // Text with a blank inside does not parse anyway, so this only replaces the reason with a
        // clearer one.
        if (failure && HasBlank(text))
            failure = "text after the frame";
    }
    if (reason)
        *reason = failure;
    return failure == nullptr;
}

std::optional<CanFrameRecord> ParseFrameLine(std::string_view line, std::string* error)
{
    CanFrameRecord frame;
    const char* reason = nullptr;
    if (ParseFrameLine(line, frame, &reason))
        return frame;
    if (error)
        *error = reason;
    return std::nullopt;
}

std::string FormatCandumpLogLine(const CanFrameRecord& frame, double unixSeconds, const std::string& iface)
{
    // The negated test also catches NaN, which a plain < 0 would let through.
    if (!(unixSeconds >= 0))
        unixSeconds = 0;
    double whole = std::floor(unixSeconds);
    auto seconds = static_cast<unsigned long long>(whole);
    auto micros = static_cast<unsigned long>(std::llround((unixSeconds - whole) * 1e6));
    // Rounding can reach a full second: 1.9999999 gives 1000000 microseconds, which are carried to
    // make 2.000000.
    if (micros >= 1000000ul) {
        ++seconds;
        micros -= 1000000ul;
    }
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "(%010llu.%06lu) ", seconds, micros);
    return std::string(stamp) + iface + " " + FormatFrameLine(frame);
}

void StoreCanFrameRecord(const CanFrameRecord& frame, uint8_t* record)
{
    // Lowest byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        record[CAN_RECORD_ID_OFFSET + i] = static_cast<uint8_t>(frame.id >> (8 * i));
    for (int i = 0; i < 8; ++i)
        record[CAN_RECORD_DATA_OFFSET + i] = frame.data[i];
}

CanFrameRecord LoadCanFrameRecord(const uint8_t* record)
{
    CanFrameRecord frame;
    // Widened before the shift, since a byte promotes to int and 24 places could reach its sign
    // bit. The OR relies on an id that starts at zero.
    for (int i = 0; i < 4; ++i)
        frame.id |= static_cast<uint32_t>(record[CAN_RECORD_ID_OFFSET + i]) << (8 * i);
    for (int i = 0; i < 8; ++i)
        frame.data[i] = record[CAN_RECORD_DATA_OFFSET + i];
    return frame;
}

std::string PrintableForLog(const std::string& text)
{
    constexpr size_t kMaxShown = 120;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so that a \x41 in the input is shown as \x5Cx41 and cannot
        // be taken for an escape made here.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    // The limit counts input bytes; since each may take four characters, the result can reach 483.
    if (text.size() > kMaxShown)
        shown += "...";
    return shown;
}

void SplitBackendSpec(const std::string& spec, std::string& scheme, std::string& argument)
{
    size_t colon = spec.find(':');
    // Only the first colon splits: "tcp:host:99" gives "tcp" and "host:99". Without a colon, npos
    // makes substr return the whole text as the scheme.
    scheme = spec.substr(0, colon);
    argument = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
}
