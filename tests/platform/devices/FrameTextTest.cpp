// Frame lines as the unix:/tcp: peers and candump logs carry them.
#include <gtest/gtest.h>
#include "platform/Devices.h"

namespace {
// Checks the text and binary forms of a CAN frame record against literal values: formatting,
// parsing, refusal of bad lines, and round trips. Frame builds a record from an identifier and a
// few bytes, and Bytes turns the data back into something that can be compared, so most tests are
// a table walked by a loop. Bit 31 of the identifier marks an extended frame. In text that bit
// shows only as the number of digits, eight instead of three, and the parser sets it again from
// that count. The tests share no state and can run in any order.
CanFrameRecord Frame(uint32_t id, std::initializer_list<uint8_t> data)
{
    CanFrameRecord frame;
    frame.id = id;
    size_t i = 0;
    // The list may hold at most eight bytes, since the loop does not check the index. Bytes left
    // out keep the record's default, which the expected lines take to be zero.
    for (uint8_t byte : data)
        frame.data[i++] = byte;
    return frame;
}

// A vector compares by content and prints its bytes on a mismatch; the bare arrays would be
// compared by address.
std::vector<uint8_t> Bytes(const CanFrameRecord& frame) { return {frame.data, frame.data + 8}; }

struct FormatCase {
    CanFrameRecord frame;
    const char* line;
};

TEST(FrameText, FormatsIdentifierWithoutExtendedBitAndEightDataBytesInUpperCase)
{
    // 0x9C1F1704 without its top three bits is 0x1C1F1704, written in eight digits. 0x80000001
    // keeps eight digits although its value is 1, because bit 31 and not the size makes it
    // extended. The data part has sixteen digits even when no byte was given. The last row does
    // not survive a round trip: its line parses to 0x9C1F1704, with bit 31 set.
    const FormatCase cases[] = {
        {Frame(0x9C1F1704, {0x01, 0x02, 0xAB, 0xcd, 0, 0, 0, 0xFF}), "1C1F1704#0102ABCD000000FF"},
        {Frame(0x80000001, {}), "00000001#0000000000000000"},
        {Frame(0x123, {0xDE, 0xAD}), "123#DEAD000000000000"},
        {Frame(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8}), "7FF#0102030405060708"},
        {Frame(0x005, {}), "005#0000000000000000"},
        // bits 29 and 30 are no part of an extended identifier
        {Frame(0xFFFFFFFF, {}), "1FFFFFFF#0000000000000000"},
        // an identifier that does not fit eleven bits is sent as the extended one it must be
        {Frame(0x1C1F1704, {}), "1C1F1704#0000000000000000"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatFrameLine(c.frame), c.line) << std::hex << c.frame.id;
}

struct ParseCase {
    const char* line;
    uint32_t id;
    std::vector<uint8_t> data;
};

TEST(FrameText, ParsesGoodAndShortLinesWithMissingBytesAsZero)
{
    // The digit count chooses the kind of frame, so "00000000" gives 0x80000000 and not standard
    // identifier 0. Hex digits of either case, dots between bytes, and blanks or a line end around
    // the frame are accepted.
    const ParseCase cases[] = {
        {"1C1F1703#0102030405060708", 0x9C1F1703, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1c1f1703#aabbccddeeff0011", 0x9C1F1703, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x11}},
        {"1C1F1703#0102", 0x9C1F1703, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"1C1F1703#", 0x9C1F1703, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"123#11.22.33", 0x123, {0x11, 0x22, 0x33, 0, 0, 0, 0, 0}},
        {"7FF#FF", 0x7FF, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
        {"00000000#01", 0x80000000, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"1FFFFFFF#01", 0x9FFFFFFF, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"1C1F1703#0102\r\n", 0x9C1F1703, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"  1C1F1703#0102  ", 0x9C1F1703, {1, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const ParseCase& c : cases) {
        std::string error;
        std::optional<CanFrameRecord> frame = ParseFrameLine(c.line, &error);
        // Has to stop the test here, as the lines below dereference the optional. It also ends the
        // loop, so later rows are not tried after a failure.
        ASSERT_TRUE(frame.has_value()) << c.line << ": " << error;
        EXPECT_EQ(frame->id, c.id) << c.line;
        EXPECT_EQ(Bytes(*frame), c.data) << c.line;
    }
}

TEST(FrameText, AcceptsAndIgnoresCandumpTimeStampAndInterface)
{
    // The prefix has a fixed order: time stamp in parentheses, interface, frame, then perhaps R or
    // T. The expected records hold just identifier and data, so two lines that differ in time or
    // interface alone give equal records.
    const ParseCase cases[] = {
        {"(1699999999.123456) can0 1C1F1703#0102", 0x9C1F1703, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"(0000000001.000000) vcan12 123#AA", 0x123, {0xAA, 0, 0, 0, 0, 0, 0, 0}},
        {"(1699999999.123456)\tcan0\t1C1F1703#01", 0x9C1F1703, {1, 0, 0, 0, 0, 0, 0, 0}},
        // candump -x marks the direction after the frame
        {"(1699999999.123456) can0 1C1F1703#0102 R", 0x9C1F1703, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"(1699999999.123456) can0 1C1F1703#0102 T", 0x9C1F1703, {1, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const ParseCase& c : cases) {
        std::string error;
        std::optional<CanFrameRecord> frame = ParseFrameLine(c.line, &error);
        ASSERT_TRUE(frame.has_value()) << c.line << ": " << error;
        EXPECT_EQ(frame->id, c.id) << c.line;
        EXPECT_EQ(Bytes(*frame), c.data) << c.line;
    }
}

TEST(FrameText, RejectsMalformedLinesWithAReason)
{
    // Both kinds of identifier are tried just past their limit: 0x800 needs twelve bits where
    // eleven are allowed, 0x20000000 needs thirty where 29 are. The last five rows show that a
    // broken prefix or suffix rejects the line even when a good frame stands in it.
    const char* const lines[] = {
        "",
        "   ",
        "1C1F1703",                            // no '#'
        "#0102",                               // no identifier
        "1C1F17#01",                           // six digits
        "1C1F170301#01",                       // ten digits
        "12#01",                               // two digits
        "800#01",                              // standard identifier above 0x7FF
        "20000000#01",                         // extended identifier above 0x1FFFFFFF
        "1G1F1703#01",                         // not hex
        "1C1F1703#012",                        // odd number of digits
        "1C1F1703#0X",                         // not hex data
        "1C1F1703#010203040506070809",         // nine bytes
        "1C1F1703#01..02",                     // doubled separator
        "1C1F1703#.01",                        // separator first
        "1C1F1703#01.",                        // separator last
        "123#R",                               // remote frame
        "123##1AABB",                          // CAN FD frame
        "1C1F1703#01 junk",                    // text after the frame
        "(1699999999.123456) 1C1F1703#01",     // no interface
        "(1699999999) can0 1C1F1703#01",       // time stamp without fraction
        "(16999x9999.12) can0 1C1F1703#01",    // bad time stamp
        "1699999999.123456 can0 1C1F1703#01",  // time stamp without parentheses
        "(1699999999.123456) can0 1C1F1703#01 X",
        "(1699999999.123456) can0 1C1F1703#01 R extra",
        "(1699999999.123456) can0 nonsense",
    };
    for (const char* line : lines) {
        // Fresh for each line, so that a reason left by an earlier line cannot satisfy the check
        // below. The quotes in the messages make the empty and the blank line visible.
        std::string error;
        EXPECT_FALSE(ParseFrameLine(line, &error).has_value()) << '"' << line << '"';
        EXPECT_FALSE(error.empty()) << '"' << line << '"';
    }
}

TEST(FrameText, FormattedLinesParseBackToTheSameRecord)
{
    // The zero extended identifier is the hard one: it must come out as "00000000", since "000"
    // would parse back as a standard frame.
    const CanFrameRecord frames[] = {
        Frame(0x9C1F1704, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
        Frame(0x123, {0xFF, 0xFE}),
        Frame(0x80000000, {}),
    };
    for (const CanFrameRecord& frame : frames) {
        // The error argument is left out here, so callers that do not want the reason need not
        // pass one.
        std::optional<CanFrameRecord> back = ParseFrameLine(FormatFrameLine(frame));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->id, frame.id);
        EXPECT_EQ(Bytes(*back), Bytes(frame));
    }
}

TEST(FrameText, CandumpLogLineCarriesTimeStampInterfaceAndFrame)
{
    CanFrameRecord frame = Frame(0x9C1F1703, {1, 2});
    // A double near 1.7e9 has steps of about 0.00000024 seconds, fine enough for the six decimals
    // to print as written.
    EXPECT_EQ(FormatCandumpLogLine(frame, 1699999999.123456, "can0"),
              "(1699999999.123456) can0 1C1F1703#0102000000000000");
    // Seconds are padded with zeros to ten digits, so 5.0 becomes 0000000005.
    EXPECT_EQ(FormatCandumpLogLine(Frame(0x123, {}), 5.0, "vcan0"), "(0000000005.000000) vcan0 123#0000000000000000");
    // rounding up to a whole second carries into the seconds
    EXPECT_EQ(FormatCandumpLogLine(Frame(0x123, {}), 41.9999999, "can0"), "(0000000042.000000) can0 123#0000000000000000");

    // The parser drops the time stamp, so only identifier and data can be compared after the round
    // trip.
    std::optional<CanFrameRecord> back = ParseFrameLine(FormatCandumpLogLine(frame, 1700000000.5, "can0"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->id, frame.id);
    EXPECT_EQ(Bytes(*back), Bytes(frame));
}

TEST(FrameRecord, TwelveBytesIdentifierLittleEndianThenData)
{
    CanFrameRecord frame = Frame(0x9C1F1704, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t record[CAN_FRAME_RECORD_SIZE] = {};
    StoreCanFrameRecord(frame, record);
    // Low byte first: 0x9C1F1704 is stored as 04 17 1F 9C, so the extended bit travels in the
    // fourth byte. Four identifier bytes and eight data bytes make the twelve.
    const uint8_t expected[CAN_FRAME_RECORD_SIZE] = {0x04, 0x17, 0x1F, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<uint8_t>(record, record + 12), std::vector<uint8_t>(expected, expected + 12));
    CanFrameRecord back = LoadCanFrameRecord(record);
    EXPECT_EQ(back.id, frame.id);
    EXPECT_EQ(Bytes(back), Bytes(frame));
}
}  // namespace
