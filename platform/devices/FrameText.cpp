// The one-frame-a-line text of the unix:/tcp: backends and the candump log lines.
#include <cmath>
#include <cstdio>
#include <string_view>
#include "platform/devices/DeviceInternal.h"
#include "platform/kernel/AsciiText.h"

namespace {
constexpr uint32_t kStandardIdMask = 0x7FFu;
constexpr uint32_t kExtendedIdMask = 0x1FFFFFFFu;
constexpr size_t kMaxDataBytes = 8;

std::optional<CanFrameRecord> Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// "(1699999999.123456)": digits, a point, digits.
bool IsCandumpTimeStamp(std::string_view token)
{
    if (token.size() < 5 || token.front() != '(' || token.back() != ')')
        return false;
    size_t point = token.find('.');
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

// "IIIIIIII#DD..." or "III#DD...", data bytes optionally separated by points as cansend allows.
std::optional<CanFrameRecord> ParseCompactFrame(std::string_view text, std::string* error)
{
    size_t hash = text.find('#');
    if (hash == std::string_view::npos)
        return Fail(error, "no '#' between identifier and data");
    std::string_view idText = text.substr(0, hash);
    std::string_view dataText = text.substr(hash + 1);
    if (idText.size() != 3 && idText.size() != 8)
        return Fail(error, "the identifier must have 3 (standard) or 8 (extended) hex digits");
    uint32_t id = 0;
    if (!ParseHex(idText, id))
        return Fail(error, "the identifier is not hex");
    CanFrameRecord frame;
    if (idText.size() == 3) {
        if (id > kStandardIdMask)
            return Fail(error, "a standard identifier is at most 7FF");
        frame.id = id;
    } else {
        if (id > kExtendedIdMask)
            return Fail(error, "an extended identifier is at most 1FFFFFFF");
        frame.id = id | CAN_EXTENDED_FLAG;
    }
    if (!dataText.empty() && dataText[0] == '#')
        return Fail(error, "CAN FD frames are not carried");
    if (!dataText.empty() && (dataText[0] == 'R' || dataText[0] == 'r'))
        return Fail(error, "remote frames are not carried");

    size_t count = 0;
    size_t i = 0;
    bool afterByte = false;
    while (i < dataText.size()) {
        if (dataText[i] == '.' && afterByte && i + 1 < dataText.size()) {
            afterByte = false;
            ++i;
            continue;
        }
        if (i + 1 >= dataText.size())
            return Fail(error, "the data has an odd number of hex digits");
        int high = HexValue(dataText[i]);
        int low = HexValue(dataText[i + 1]);
        if (high < 0 || low < 0)
            return Fail(error, "the data is not hex");
        if (count == kMaxDataBytes)
            return Fail(error, "more than 8 data bytes");
        frame.data[count++] = static_cast<uint8_t>((high << 4) | low);
        afterByte = true;
        i += 2;
    }
    return frame;
}
}  // namespace

bool IsExtendedFrameId(uint32_t id)
{
    // An identifier that does not fit eleven bits can only be an extended one.
    return (id & CAN_EXTENDED_FLAG) != 0 || (id & ~CAN_EXTENDED_FLAG) > kStandardIdMask;
}

void AppendFrameLine(const CanFrameRecord& frame, std::string& out)
{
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

std::optional<CanFrameRecord> ParseFrameLine(const std::string& line, std::string* error)
{
    std::string_view tokens[kMaxTokens];
    const size_t count = SplitBlanks(line, tokens);
    if (count == 0)
        return Fail(error, "empty line");
    if (count == 1)
        return ParseCompactFrame(tokens[0], error);
    // A candump log line: "(sec.usec) IFACE FRAME", and candump -x adds the direction R or T.
    if (!IsCandumpTimeStamp(tokens[0]))
        return Fail(error, tokens[0][0] == '(' ? "bad candump time stamp" : "text after the frame");
    if (count < 3)
        return Fail(error, "a candump line needs an interface name and a frame");
    if (count > 4 || (count == 4 && tokens[3] != "R" && tokens[3] != "T"))
        return Fail(error, "text after the frame");
    return ParseCompactFrame(tokens[2], error);
}

std::string FormatCandumpLogLine(const CanFrameRecord& frame, double unixSeconds, const std::string& iface)
{
    if (!(unixSeconds >= 0))
        unixSeconds = 0;
    double whole = std::floor(unixSeconds);
    auto seconds = static_cast<unsigned long long>(whole);
    auto micros = static_cast<unsigned long>(std::llround((unixSeconds - whole) * 1e6));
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
    for (int i = 0; i < 4; ++i)
        record[CAN_RECORD_ID_OFFSET + i] = static_cast<uint8_t>(frame.id >> (8 * i));
    for (int i = 0; i < 8; ++i)
        record[CAN_RECORD_DATA_OFFSET + i] = frame.data[i];
}

CanFrameRecord LoadCanFrameRecord(const uint8_t* record)
{
    CanFrameRecord frame;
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
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    if (text.size() > kMaxShown)
        shown += "...";
    return shown;
}

void SplitBackendSpec(const std::string& spec, std::string& scheme, std::string& argument)
{
    size_t colon = spec.find(':');
    scheme = spec.substr(0, colon);
    argument = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
}
