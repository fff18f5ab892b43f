// The key-operated number and address fields: cursor moves, digit steps and limits, edit-mode
// formats, the address display, the private messages and the drawing of the cells.
#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include "platform/Display.h"
#include "ui/DigitEdit.h"

namespace {
// Copied into a string so that comparisons look at the characters and not at addresses.
std::wstring TextOf(const CDigitEdit& field) { return std::wstring(field.m_szText); }

void SetText(CDigitEdit& field, const wchar_t* text)
{
    // wcsncpy writes no terminator when the source fills the count, so the last element is set to
    // zero separately.
    std::wcsncpy(field.m_szText, text, DIGIT_TEXT_CHARS - 1);
    field.m_szText[DIGIT_TEXT_CHARS - 1] = 0;
}

// A number field in edit mode with a text and a cursor, as a page leaves it.
template <class Field>
void Prepare(Field& field, const wchar_t* text, int digits, int cursor, BOOL editing = TRUE)
{
    // The members are written directly, not through SetEditMode, which would rewrite the text and
    // put the cursor on the first position. The order of the assignments does not matter.
    SetText(field, text);
    field.m_nDigits = static_cast<BYTE>(digits);
    field.m_bEditing = editing;
    field.m_nCursor = static_cast<BYTE>(cursor);
}

enum Op { Left, Right, Up, Down };
// Called through the base reference, so the limited and address fields must show their own digit
// steps here, not those of the plain field.
void Apply(CDigitEdit& field, Op op)
{
    switch (op) {
    case Left: field.CursorLeft(); break;
    case Right: field.CursorRight(); break;
    case Up: field.DigitUp(); break;
    case Down: field.DigitDown(); break;
    }
}

void Settle()
{
    // Several rounds, because a handled message may itself cause more work, such as a repaint,
    // that has to be finished before the checks.
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}
}  // namespace

TEST(DigitEditTest, StartsWithTheDefaults)
{
    CDigitEdit field;
    // Colour values hold blue in the high byte and red in the low one. White and magenta read the
    // same in either order.
    EXPECT_EQ(field.m_crCursorBack, 0xFFFFFFu);
    EXPECT_EQ(field.m_crCursorText, 0xFF00FFu);
    EXPECT_EQ(field.m_bEditing, FALSE);
    EXPECT_EQ(field.m_nDigits, 0);
    EXPECT_EQ(field.m_nDecimals, 0);
    EXPECT_EQ(field.m_nFormat, 0);
    EXPECT_EQ(field.m_nCursor, 0);
    EXPECT_EQ(TextOf(field), L"");
    EXPECT_EQ(field.m_logFont.lfHeight, 24);
    EXPECT_EQ(field.m_logFont.lfWeight, 400);
    EXPECT_EQ(std::wstring(field.m_logFont.lfFaceName), L"Times New Roman");
    // The label draws with the field's own font, made from the description.
    ASSERT_NE(field.m_pFont, nullptr);
    // Read back from the font object itself, to show that it was really created from the
    // description.
    LOGFONT made{};
    field.m_pFont->GetLogFont(&made);
    EXPECT_EQ(made.lfHeight, 24);

    LOGFONT bigger = field.m_logFont;
    bigger.lfHeight = 32;
    // SetFont stores the description and makes the font anew. The pointer is read again
    // afterwards, as the font object behind it may have changed.
    field.SetFont(bigger);
    EXPECT_EQ(field.m_logFont.lfHeight, 32);
    field.m_pFont->GetLogFont(&made);
    EXPECT_EQ(made.lfHeight, 32);

    CLimitedDigitEdit limited;
    // The largest 32-bit value stands for no limit, so a fresh limited field behaves like a plain
    // one.
    EXPECT_EQ(limited.m_nMax, 0xFFFFFFFFu);
}

TEST(DigitEditTest, CursorMovesWrapAndPassOverNonDigits)
{
    struct Case {
        const wchar_t* text;
        int digits;
        // Positions count from 1 and include the decimal point, and 0 means no cursor. In "12.34"
        // position 3 is the point, so a step right from 2 lands on 4.
        int cursor;
        Op op;
        int expect;
    } cases[] = {
        {L"12345", 5, 1, Right, 2},
        {L"12345", 5, 4, Right, 5},
        {L"12345", 5, 5, Right, 1},   // last -> first
        {L"12345", 5, 0, Right, 1},   // no cursor -> first
        {L"12345", 5, 9, Right, 1},   // beyond the end -> first
        {L"12345", 5, 3, Left, 2},
        {L"12345", 5, 1, Left, 5},    // first -> last
        {L"12345", 5, 0, Left, 5},
        {L"12345", 5, 9, Left, 5},
        {L"12.34", 5, 2, Right, 4},   // over the point
        {L"12.34", 5, 4, Left, 2},
        {L"12.34", 5, 5, Right, 1},
        {L"123.4", 5, 3, Right, 5},
        {L"123.4", 5, 1, Left, 5},
        {L"1234.", 5, 4, Right, 1},   // a point at the end wraps on to the first
        {L"1234.", 5, 1, Left, 4},    // and the other way back to the last digit
        {L"12", 5, 2, Right, 1},      // positions past the text hold no digit
    };
    for (const Case& c : cases) {
        // The text is narrowed character by character for the message, which is enough for these
        // digits and points.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)) << " cursor " << c.cursor
                                        << " op " << c.op);
        CDigitEdit field;
        Prepare(field, c.text, c.digits, c.cursor);
        Apply(field, c.op);
        EXPECT_EQ(field.m_nCursor, c.expect);
        // Moving the cursor must leave the text untouched.
        EXPECT_EQ(TextOf(field), c.text);
    }
}

TEST(DigitEditTest, DigitsStepAndWrapUnderTheCursor)
{
    // A step changes one digit and carries nothing over: the 9 at the end of "12349" becomes 0 and
    // the 4 before it stays.
    struct Case {
        const wchar_t* text;
        int cursor;
        Op op;
        const wchar_t* expect;
    } cases[] = {
        {L"12345", 1, Up, L"22345"},
        {L"92345", 1, Up, L"02345"},
        {L"12349", 5, Up, L"12340"},
        {L"02345", 1, Down, L"92345"},
        {L"12345", 3, Down, L"12245"},
        {L"12345", 0, Up, L"12345"},   // no cursor
        {L"12345", 6, Up, L"12345"},   // beyond m_nDigits
        {L"12.34", 3, Up, L"12.34"},   // a cursor on the point changes nothing
        {L"12.34", 3, Down, L"12.34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " op " << c.op);
        CDigitEdit field;
        Prepare(field, c.text, 5, c.cursor);
        Apply(field, c.op);
        EXPECT_EQ(TextOf(field), c.expect);
        // The cursor stays where it is, also when the step had no effect.
        EXPECT_EQ(field.m_nCursor, c.cursor);
    }
}

TEST(DigitEditTest, CursorAndDigitOperationsNeedEditModeAndALeadingDigit)
{
    // Each case breaks one condition and keeps the others, so it shows that the condition alone
    // blocks the operations. Only the first character is tested for being a digit.
    struct Case {
        const char* name;
        const wchar_t* text;
        int digits;
        BOOL editing;
    } cases[] = {
        {"not editing", L"12345", 5, FALSE},
        {"empty text", L"", 5, TRUE},
        {"leading sign", L"-0012", 5, TRUE},
        {"leading blank", L" 1234", 5, TRUE},
        {"no positions", L"12345", 0, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each operation, so that one step cannot undo another unnoticed. The
        // cursor starts at 2, from where a move either way would show.
        for (Op op : {Left, Right, Up, Down}) {
            CDigitEdit field;
            Prepare(field, c.text, c.digits, 2, c.editing);
            Apply(field, op);
            EXPECT_EQ(field.m_nCursor, 2);
            EXPECT_EQ(TextOf(field), c.text);
        }
        CDigitEdit field;
        Prepare(field, c.text, c.digits, 2, c.editing);
        // Setting the position is bound by the same conditions, so position 1 is refused too.
        field.SetCursorPos(1, 0);
        EXPECT_EQ(field.m_nCursor, 2);
    }
}

TEST(DigitEditTest, SetCursorPosTakesPositionsUpToTheDigitCount)
{
    struct Case {
        int position;
        int expect;
    } cases[] = {{3, 3}, {5, 5}, {0, 0}, {6, 2}, {255, 2}, {-1, 2}};
    // A refused position leaves the cursor at 2, where it was. Zero is accepted and takes the
    // cursor away.
    for (const Case& c : cases) {
        CDigitEdit field;
        Prepare(field, L"12345", 5, 2);
        // For a number field the first argument is the position; address fields use the two as
        // octet and digit.
        field.SetCursorPos(c.position, 0);
        EXPECT_EQ(field.m_nCursor, c.expect) << c.position;
    }
}

TEST(DigitEditTest, EditModeRewritesTheNumberInItsFormat)
{
    struct Case {
        const wchar_t* text;
        int digits;
        // The number is rewritten with this many decimals even without padding: 7 with two becomes
        // "7.00".
        int decimals;
        // Format 0 pads in neither mode, 1 pads only while editing and 2 pads in both. The width
        // includes the decimal point, so "3.5" in five positions becomes "003.5".
        int format;
        BOOL on;
        const wchar_t* expect;
    } cases[] = {
        {L"42", 5, 0, 1, TRUE, L"00042"},
        {L"00042", 5, 0, 1, FALSE, L"42"},
        {L"42", 5, 0, 2, FALSE, L"00042"},
        {L"42", 5, 0, 2, TRUE, L"00042"},
        {L"00042", 5, 0, 0, TRUE, L"42"},
        {L"3.5", 5, 1, 1, TRUE, L"003.5"},
        {L"003.5", 5, 1, 1, FALSE, L"3.5"},
        {L"3.25", 6, 2, 2, FALSE, L"003.25"},
        {L"7", 4, 2, 0, TRUE, L"7.00"},
        {L"", 5, 0, 1, TRUE, L"00000"},
        {L"65535", 5, 0, 1, TRUE, L"65535"},
        {L"123456", 3, 0, 1, TRUE, L"123456"},  // wider than the field: kept whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)) << " format " << c.format
                                        << " on " << c.on);
        CDigitEdit field;
        // The field starts in the opposite mode with the cursor at 3, so the switch and the new
        // cursor position both show.
        Prepare(field, c.text, c.digits, 3, !c.on);
        field.m_nDecimals = static_cast<BYTE>(c.decimals);
        field.m_nFormat = static_cast<BYTE>(c.format);
        field.SetEditMode(c.on);
        // An empty text is read as zero, so it becomes "00000" when padded to five.
        EXPECT_EQ(TextOf(field), c.expect);
        EXPECT_EQ(field.m_bEditing, c.on);
        // Entering edit mode puts the cursor on the first position, leaving it removes the cursor.
        EXPECT_EQ(field.m_nCursor, c.on ? 1 : 0);
    }
}

TEST(DigitEditTest, PaddingWiderThanTheTextBufferIsCutToIt)
{
    CDigitEdit field;
    // Forty positions are more than the text buffer holds, so the padding has to be limited by the
    // buffer and not by the digit count.
    Prepare(field, L"7", 40, 0, FALSE);
    field.m_nFormat = DIGIT_FORMAT_PAD_ALWAYS;
    field.SetEditMode(TRUE);
    // One element is left for the terminator.
    EXPECT_EQ(std::wcslen(field.m_szText), static_cast<size_t>(DIGIT_TEXT_CHARS - 1));
    EXPECT_EQ(field.m_szText[0], L'0');
}

TEST(LimitedDigitEditTest, DigitsAreKeptAtOrBelowTheMaximum)
{
    struct Case {
        // The limit applies to the number as it would be after the step. Going up, a number that
        // is too high sets the digit to 0. Going down, 0 turns into 9 and the digit is then
        // lowered until the number fits: "09999" with 65535 tries 99999, 89999, 79999 and 69999
        // and stops at 59999.
        DWORD max;
        const wchar_t* text;
        int cursor;
        Op op;
        const wchar_t* expect;
    } cases[] = {
        {65535, L"65535", 1, Up, L"05535"},    // 75535 is too high: the digit becomes 0
        {65535, L"05535", 1, Down, L"65535"},  // 95535, lowered step by step to 6
        {65535, L"65535", 5, Up, L"65530"},
        {65535, L"60000", 2, Up, L"61000"},
        {65535, L"09999", 1, Down, L"59999"},
        {65535, L"65535", 5, Down, L"65534"},
        {100, L"000", 1, Down, L"100"},
        {50, L"099", 1, Up, L"099"},           // 199 too high -> 0 again
        {50, L"099", 1, Down, L"099"},         // 999 lowered to 0, still above: stops there
        {0xFFFFFFFFu, L"99999", 1, Up, L"09999"},  // no limit: the plain wrap
        {0xFFFFFFFFu, L"4294967295", 10, Up, L"4294967290"},  // compared unsigned, 32 bits
        {0xFFFFFFFFu, L"4294967295", 1, Down, L"3294967295"},
        {0xFFFFFFFFu, L"3294967296", 1, Up, L"0294967296"},
        {6553, L"6553.5", 1, Up, L"0553.5"},   // the number is its leading digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << " " << std::string(c.text, c.text + std::wcslen(c.text)) << " cursor "
                                        << c.cursor << " op " << c.op);
        CLimitedDigitEdit field;
        field.m_nMax = c.max;
        // The digit count is the length of the text, so each cursor position in the table is
        // inside the field, also in the ten-digit numbers.
        Prepare(field, c.text, static_cast<int>(std::wcslen(c.text)), c.cursor);
        // A result beyond 32 bits must count as too high, not wrap round to a small number:
        // raising the first digit of 3294967296 would give 4294967296, so the digit becomes 0.
        Apply(field, c.op);
        EXPECT_EQ(TextOf(field), c.expect);
    }
}

TEST(LimitedDigitEditTest, LimitsNeedTheSamePreconditions)
{
    CLimitedDigitEdit field;
    field.m_nMax = 65535;
    // The number stands exactly at its maximum, but without edit mode the limit handling may not
    // touch it.
    Prepare(field, L"65535", 5, 1, FALSE);
    field.DigitUp();
    field.DigitDown();
    EXPECT_EQ(TextOf(field), L"65535");
}

// ---------------------------------------------------------------- address fields
TEST(IpDigitEditTest, StartsAsAnEditedZeroAddress)
{
    CIpDigitEdit field;
    EXPECT_EQ(TextOf(field), L"0.0.0.0");
    // Room for the longest address: four octets of three digits and three points, 12 + 3 = 15.
    EXPECT_EQ(field.m_nDigits, 15);
    EXPECT_EQ(field.m_nFormat, 1);
    // Unlike the number field, an address field is in edit mode from the start.
    EXPECT_EQ(field.m_bEditing, TRUE);
    EXPECT_EQ(field.m_nOctet, 0);
    EXPECT_EQ(field.m_nOctetDigit, 0);
    for (BYTE octet : field.m_octets)
        EXPECT_EQ(octet, 0);
    EXPECT_EQ(std::wstring(field.GetAddress()), L"0.0.0.0");
}

TEST(IpDigitEditTest, CurrentOctetIsPaddedAndTheCursorFollowsIt)
{
    struct Case {
        BYTE octets[4];
        int octet;
        int digit;
        const wchar_t* text;
        // The position in the text as shown, counted from 1. Only the current octet is padded to
        // three digits, so its place depends on the octets before it: "192.168." has 8 characters,
        // which puts digit 0 of the third octet at 9.
        int cursor;
    } cases[] = {
        {{192, 168, 1, 10}, 2, 0, L"192.168.001.10", 9},
        {{192, 168, 1, 10}, 0, 0, L"192.168.1.10", 1},
        {{192, 168, 1, 10}, 0, 2, L"192.168.1.10", 3},
        {{192, 168, 1, 10}, 1, 1, L"192.168.1.10", 6},
        {{192, 168, 1, 10}, 3, 2, L"192.168.1.010", 13},
        {{0, 0, 0, 0}, 3, 0, L"0.0.0.000", 7},
        {{0, 0, 0, 0}, 1, 2, L"0.000.0.0", 5},
        {{255, 255, 255, 255}, 3, 2, L"255.255.255.255", 15},
        {{192, 168, 1, 10}, 4, 1, L"192.168.1.10", 1},  // octet 4: octet 0, digit 0
        {{192, 168, 1, 10}, 2, 3, L"192.168.1.10", 1},  // digit 3: octet 0, digit 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.octet << "/" << c.digit);
        CIpDigitEdit field;
        field.SetAddress(c.octets[0], c.octets[1], c.octets[2], c.octets[3]);
        // An octet or digit out of range sends the cursor to the start of the address. A number
        // field would keep its old position instead.
        field.SetCursorPos(c.octet, c.digit);
        EXPECT_EQ(TextOf(field), c.text);
        EXPECT_EQ(field.m_nCursor, c.cursor);
    }
}

TEST(IpDigitEditTest, OutOfEditModeTheAddressIsPlainWithoutCursor)
{
    CIpDigitEdit field;
    field.SetAddress(10, 0, 20, 5);
    field.SetCursorPos(2, 1);
    // Leaving edit mode removes the padding as well as the cursor. Octet 2 and digit 1 were
    // current until here.
    field.SetEditMode(FALSE);
    EXPECT_EQ(TextOf(field), L"10.0.20.5");
    EXPECT_EQ(field.m_nCursor, 0);
    // Not editing: the cursor and digit messages change nothing.
    field.CursorRight();
    // With a cursor still in effect this step would change an octet, so the unchanged text shows
    // that it is ignored.
    field.DigitUp();
    EXPECT_EQ(TextOf(field), L"10.0.20.5");
    // Back on: the first digit of the first octet.
    field.SetEditMode(TRUE);
    // The padding is on the first octet although the third was current before, so switching on
    // starts afresh.
    EXPECT_EQ(TextOf(field), L"010.0.20.5");
    EXPECT_EQ(field.m_nCursor, 1);
    // Editing goes on where the cursor stands: the first octet.
    field.DigitUp();
    EXPECT_EQ(TextOf(field), L"110.0.20.5");
    // The address follows each digit step at once and need not be fetched through a change of
    // mode.
    EXPECT_EQ(std::wstring(field.GetAddress()), L"110.0.20.5");
}

TEST(IpDigitEditTest, CursorWrapsWithinTheOctetAndOctetsWrapWithinTheAddress)
{
    struct Case {
        int octet;
        int digit;
        // Held as member pointers, because the octet moves exist only in the address field and are
        // not covered by Op.
        void (CIpDigitEdit::*step)();
        // Cursor steps stay inside the octet and wrap from digit 2 to 0 or back. Octet steps wrap
        // from 3 to 0 or back and land on digit 0, wherever the cursor stood.
        int expectOctet;
        int expectDigit;
    } cases[] = {
        {1, 0, &CIpDigitEdit::CursorRight, 1, 1},
        {1, 2, &CIpDigitEdit::CursorRight, 1, 0},
        {1, 0, &CIpDigitEdit::CursorLeft, 1, 2},
        {1, 2, &CIpDigitEdit::CursorLeft, 1, 1},
        {0, 2, &CIpDigitEdit::NextOctet, 1, 0},
        {3, 1, &CIpDigitEdit::NextOctet, 0, 0},
        {0, 1, &CIpDigitEdit::PrevOctet, 3, 0},
        {2, 2, &CIpDigitEdit::PrevOctet, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.octet << "/" << c.digit);
        CIpDigitEdit field;
        field.SetAddress(192, 168, 1, 10);
        field.SetCursorPos(c.octet, c.digit);
        (field.*c.step)();
        EXPECT_EQ(field.m_nOctet, c.expectOctet);
        EXPECT_EQ(field.m_nOctetDigit, c.expectDigit);
        // The cursor stands on that digit of the padded octet.
        CIpDigitEdit reference;
        // A second field is put straight on the expected place. If text and cursor agree, stepping
        // leads to the same state as setting the position.
        reference.SetAddress(192, 168, 1, 10);
        reference.SetCursorPos(c.expectOctet, c.expectDigit);
        EXPECT_EQ(TextOf(field), TextOf(reference));
        EXPECT_EQ(field.m_nCursor, reference.m_nCursor);
    }
}

TEST(IpDigitEditTest, DigitStepsKeepTheOctetAtMost255)
{
    struct Case {
        BYTE octets[4];
        int octet;
        // Counted from 0 within the three padded digits, so digit 0 is the hundreds. The limits
        // work as in the number field with a maximum of 255: from 099, going down on the hundreds
        // tries 999 and lowers it to 199, the first value that fits.
        int digit;
        Op op;
        const wchar_t* text;
        int value;  // the current octet afterwards
    } cases[] = {
        {{10, 250, 0, 0}, 1, 1, Up, L"10.200.0.0", 200},   // 260 is too high: the digit becomes 0
        {{1, 2, 3, 4}, 0, 0, Up, L"101.2.3.4", 101},
        {{255, 2, 3, 4}, 0, 0, Up, L"055.2.3.4", 55},
        {{9, 2, 3, 4}, 0, 2, Up, L"000.2.3.4", 0},
        {{1, 2, 3, 249}, 3, 2, Up, L"1.2.3.240", 240},
        {{0, 0, 0, 0}, 0, 0, Down, L"200.0.0.0", 200},     // 900 lowered to 200
        {{55, 0, 0, 0}, 0, 0, Down, L"255.0.0.0", 255},
        {{99, 0, 0, 0}, 0, 0, Down, L"199.0.0.0", 199},
        {{0, 0, 250, 0}, 2, 2, Down, L"0.0.255.0", 255},   // 259 lowered to 255
        {{0, 0, 0, 120}, 3, 1, Down, L"0.0.0.110", 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.octet << "/" << c.digit << " op " << c.op);
        CIpDigitEdit field;
        field.SetAddress(c.octets[0], c.octets[1], c.octets[2], c.octets[3]);
        field.SetCursorPos(c.octet, c.digit);
        // Taken after the position was set, since a digit step has to leave the cursor there.
        const int cursor = field.m_nCursor;
        Apply(field, c.op);
        EXPECT_EQ(TextOf(field), c.text);
        EXPECT_EQ(field.m_octets[c.octet], c.value);
        EXPECT_EQ(field.m_nCursor, cursor);
        for (int i = 0; i < 4; ++i) {
            // Nothing is carried into the neighbouring octets: 009 stepped up on its last digit
            // becomes 000 and the rest of the address stays.
            if (i != c.octet) {
                EXPECT_EQ(field.m_octets[i], c.octets[i]) << i;
            }
        }
    }
}

TEST(IpDigitEditTest, AddressTextsAreReadAndWritten)
{
    // Blanks and line ends around an address are accepted. Each octet needs one to three digits
    // and a value up to 255, and there must be exactly four of them.
    struct Case {
        const wchar_t* text;
        BYTE expect[4];
    } cases[] = {
        {L"192.168.1.10", {192, 168, 1, 10}},
        {L"0.0.0.0", {0, 0, 0, 0}},
        {L"255.255.255.255", {255, 255, 255, 255}},
        {L" 10.1.2.3\r\n", {10, 1, 2, 3}},
        {nullptr, {0, 0, 0, 0}},
        {L"", {0, 0, 0, 0}},
        // not an address: reported, 0.0.0.0
        {L"300.1.1.1", {0, 0, 0, 0}},
        {L"1.2.3", {0, 0, 0, 0}},
        {L"1.2.3.4.5", {0, 0, 0, 0}},
        {L"a.b.c.d", {0, 0, 0, 0}},
        {L"1..2.3", {0, 0, 0, 0}},
        {L"0001.2.3.4", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::wcslen(c.text)) : std::string("null"));
        CIpDigitEdit field;
        // Starts from another address, so that the zeros expected for null, empty and malformed
        // texts must come from the call and are not left over.
        field.SetAddress(9, 9, 9, 9);
        field.SetAddress(c.text);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(field.m_octets[i], c.expect[i]) << i;
        // Fifteen characters for the longest address and one for the terminator.
        wchar_t expected[16];
        std::swprintf(expected, 16, L"%d.%d.%d.%d", c.expect[0], c.expect[1], c.expect[2], c.expect[3]);
        EXPECT_EQ(std::wstring(field.GetAddress()), expected);
        EXPECT_EQ(field.GetAddress(), field.m_szAddress);
    }
}

// ---------------------------------------------------------------- messages and drawing
namespace {
class FieldWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent is a popup at (0, 0) without a border or caption, so a field's rectangle in
        // it can be used directly as screen coordinates.
        ASSERT_TRUE(m_parent.CreateEx(0, WS_POPUP | WS_VISIBLE, L"", CRect(0, 0, 640, 480), nullptr, 0));
    }
    template <class Field>
    void Place(Field& field, const CRect& rect)
    {
        // The window is needed for posted messages and for painting; the tests further up work on
        // the objects alone.
        ASSERT_TRUE(field.Create(L"", WS_CHILD | WS_VISIBLE, rect, &m_parent, 4200));
    }
    CWnd m_parent;
};
}  // namespace

TEST_F(FieldWindowTest, PostedMessagesReachTheOperations)
{
    CLimitedDigitEdit port;
    Place(port, CRect(10, 10, 200, 40));
    // Text, digit count and format are set while the field is not editing, so the first message
    // has to do the padding.
    SetText(port, L"8000");
    port.m_nDigits = 5;
    port.m_nFormat = DIGIT_FORMAT_PAD_EDIT;
    port.m_nMax = 65535;

    // The steps build on each other, so one cannot be moved or left out without changing the
    // expected texts after it. The first turns "8000" into "08000", and the last but one takes the
    // zero away again.
    struct Step {
        UINT message;
        WPARAM wParam;
        const wchar_t* text;
        int cursor;
    } steps[] = {
        {WM_DIGIT_EDIT, 1, L"08000", 1},
        {WM_DIGIT_UP, 0, L"18000", 1},
        {WM_DIGIT_LEFT, 0, L"18000", 5},
        {WM_DIGIT_DOWN, 0, L"18009", 5},
        {WM_DIGIT_RIGHT, 0, L"18009", 1},
        {WM_DIGIT_SETPOS, 1, L"18009", 1},
        {WM_DIGIT_SETPOS, 2, L"18009", 2},
        {WM_DIGIT_UP, 0, L"19009", 2},
        {WM_DIGIT_SETPOS, 0, L"19009", 0},
        {WM_DIGIT_SETPOS, 1, L"19009", 1},
        {WM_DIGIT_UP, 0, L"29009", 1},
        {WM_DIGIT_UP, 0, L"39009", 1},
        {WM_DIGIT_UP, 0, L"49009", 1},
        {WM_DIGIT_UP, 0, L"59009", 1},
        {WM_DIGIT_UP, 0, L"09009", 1},   // 69009 is above 65535
        {WM_DIGIT_EDIT, 0, L"9009", 0},
        {WM_DIGIT_UP, 0, L"9009", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.message << " " << s.wParam);
        // Each message goes through the queue and is handled in Settle, so the table tests the
        // window's message handling and not only the methods behind it.
        ASSERT_TRUE(port.PostMessage(s.message, s.wParam));
        Settle();
        EXPECT_EQ(TextOf(port), s.text);
        EXPECT_EQ(port.m_nCursor, s.cursor);
    }

    // The posting operations post the same messages.
    ASSERT_TRUE(port.PostEditMode(TRUE));
    ASSERT_TRUE(port.PostRight());
    ASSERT_TRUE(port.PostUp());
    ASSERT_TRUE(port.PostLeft());
    ASSERT_TRUE(port.PostDown());
    ASSERT_TRUE(port.PostSetPos(4));
    ASSERT_TRUE(port.PostUp());
    EXPECT_EQ(TextOf(port), L"9009");  // nothing before the loop runs
    Settle();
    // 09009 -> 00009 -> 90009 lowered to 60009 -> 60019
    EXPECT_EQ(TextOf(port), L"60019");
    EXPECT_EQ(port.m_nCursor, 4);
}

TEST_F(FieldWindowTest, AddressMessagesStepOctetsAndSetThePosition)
{
    CIpDigitEdit address;
    Place(address, CRect(10, 50, 300, 80));
    // The field is editing from the start with the cursor on the first octet, so the first step
    // already leads to the second one.
    address.SetAddress(L"192.168.1.10");
    struct Step {
        UINT message;
        WPARAM wParam;
        // For the position message wParam is the octet and lParam the digit. Octet 1 and digit 2
        // give position 7, the last digit of the 168.
        LPARAM lParam;
        const wchar_t* text;
        int cursor;
    } steps[] = {
        {WM_IP_NEXTFIELD, 0, 0, L"192.168.1.10", 5},
        {WM_IP_NEXTFIELD, 0, 0, L"192.168.001.10", 9},
        {WM_DIGIT_RIGHT, 0, 0, L"192.168.001.10", 10},
        {WM_DIGIT_UP, 0, 0, L"192.168.011.10", 10},
        {WM_IP_NEXTFIELD, 0, 0, L"192.168.11.010", 12},
        {WM_IP_NEXTFIELD, 0, 0, L"192.168.11.10", 1},
        {WM_IP_PREVFIELD, 0, 0, L"192.168.11.010", 12},
        {WM_DIGIT_SETPOS, 1, 2, L"192.168.11.10", 7},
        {WM_DIGIT_SETPOS, 4, 0, L"192.168.11.10", 1},  // octet 4: octet 0, digit 0
        {WM_DIGIT_EDIT, 0, 0, L"192.168.11.10", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.message << " " << s.wParam << " " << s.lParam);
        ASSERT_TRUE(address.PostMessage(s.message, s.wParam, s.lParam));
        Settle();
        // Moving on removes the padding of the octet left behind but keeps its new value: 011 is
        // shown as 11 once the last octet is current.
        EXPECT_EQ(TextOf(address), s.text);
        EXPECT_EQ(address.m_nCursor, s.cursor);
    }
    EXPECT_EQ(std::wstring(address.GetAddress()), L"192.168.11.10");

    // Editing starts again on the first octet. The position message then goes to the tens of the
    // last one, where 010 becomes 020, and the step back makes octet 2 current.
    address.PostEditMode(TRUE);
    address.PostNextOctet();
    address.PostSetOctetPos(3, 1);
    address.PostUp();
    address.PostPrevOctet();
    Settle();
    // The address is given without the zeros that pad the current octet in the display.
    EXPECT_EQ(std::wstring(address.GetAddress()), L"192.168.11.20");
    EXPECT_EQ(address.m_nOctet, 2);
}

namespace {
// Converts the screen's pixel to a colour value, so that it can be compared with RGB constants.
COLORREF ScreenAt(int x, int y) { return PixelToColor(GetScreen().at(x, y)); }

// The cell size as the field computes it: a "5" in its font, plus one pixel.
CSize CellSize(CDigitEdit& field)
{
    // A memory context made for the screen measures the text without drawing anything.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(field.m_pFont);
    CSize five = dc.GetTextExtent(L"5", 1);
    // The old font goes back before the context is destroyed, because the selected font belongs to
    // the field and is still in use there.
    dc.SelectObject(old);
    return CSize(five.cx + 1, five.cy);
}

int CountIn(int left, int top, int right, int bottom, COLORREF color)
{
    // Only exact matches count, and right and bottom are exclusive. Blended pixels at the edges of
    // a digit belong to no colour.
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            n += ScreenAt(x, y) == color ? 1 : 0;
    }
    return n;
}
}  // namespace

TEST_F(FieldWindowTest, TheCursorCellIsFilledAndDrawnInTheCursorColour)
{
    constexpr COLORREF kBack = RGB(0, 0, 128);
    constexpr COLORREF kText = RGB(255, 255, 0);
    const CRect rect(100, 100, 400, 140);
    CDigitEdit field;
    Place(field, rect);
    field.m_crBack = kBack;
    field.m_crText = kText;
    SetText(field, L"8888");
    field.m_nDigits = 4;
    field.m_bEditing = TRUE;
    // Position 3 counts from 1, so it is the cell with index 2 in the table below.
    field.m_nCursor = 3;
    // The members were set directly, which repaints nothing by itself.
    field.Invalidate();
    Settle();
    const CSize cell = CellSize(field);
    // One pixel is added to the measured width, so a text without width would still give 1. Only a
    // larger value shows that the font was measured.
    ASSERT_GT(cell.cx, 1);
    ASSERT_GT(cell.cy, 0);

    struct Cell {
        int index;
        bool cursor;
    } cells[] = {{0, false}, {1, false}, {2, true}, {3, false}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.index);
        // Cells stand side by side from the left edge of the field, each as wide as a "5" and one
        // pixel more.
        const int left = rect.left + c.index * cell.cx;
        const int right = left + cell.cx;
        const int bottom = rect.top + cell.cy;
        const int whites = CountIn(left, rect.top, right, bottom, 0xFFFFFF);
        const int magentas = CountIn(left, rect.top, right, bottom, 0xFF00FF);
        const int texts = CountIn(left, rect.top, right, bottom, kText);
        if (c.cursor) {
            // The digit and its blended edges take part of the cell, so a third of its area in
            // pure white is enough to prove the fill.
            EXPECT_GT(whites, cell.cx * cell.cy / 3);  // the filled cell
            EXPECT_GT(magentas, 5);                     // its digit
            // The digit under the cursor is drawn only in the cursor colour, with none of the
            // normal text colour showing through.
            EXPECT_EQ(texts, 0);
        } else {
            // Other cells may contain neither the fill nor the cursor's text colour, so the
            // highlight must not spread to its neighbours.
            EXPECT_EQ(whites, 0);
            EXPECT_EQ(magentas, 0);
            EXPECT_GT(texts, 5);
        }
    }
    // The corners of the cursor cell are filled exactly.
    EXPECT_EQ(ScreenAt(rect.left + 2 * cell.cx, rect.top), 0xFFFFFFu);
    // The last pixel of the cell, at 3 * width - 1, is still filled and the one to its right no
    // longer is. The two checks fix the edge to the pixel.
    EXPECT_EQ(ScreenAt(rect.left + 3 * cell.cx - 1, rect.top + cell.cy - 1), 0xFFFFFFu);
    EXPECT_NE(ScreenAt(rect.left + 3 * cell.cx, rect.top), 0xFFFFFFu);
    // Past the text and below the cells: the background.
    EXPECT_EQ(ScreenAt(rect.right - 2, rect.bottom - 2), kBack);
    // The text has four cells, so this point lies just to the right of the last one.
    EXPECT_EQ(ScreenAt(rect.left + 4 * cell.cx + 2, rect.top + 2), kBack);

    // Out of edit mode no cell is filled.
    field.m_bEditing = FALSE;
    // The cursor position stays at 3 in the member; the mode alone must keep the cell from being
    // filled.
    field.Invalidate();
    Settle();
    // Counted over the whole field, so a highlight in another cell would be found as well.
    EXPECT_EQ(CountIn(rect.left, rect.top, rect.right, rect.bottom, 0xFFFFFF), 0);
    EXPECT_EQ(CountIn(rect.left, rect.top, rect.right, rect.bottom, 0xFF00FF), 0);
}

TEST_F(FieldWindowTest, AChangeRepaintsTheField)
{
    const CRect rect(100, 200, 300, 240);
    CDigitEdit field;
    Place(field, rect);
    SetText(field, L"1111");
    field.m_nDigits = 4;
    field.m_bEditing = TRUE;
    field.m_nCursor = 1;
    field.Invalidate();
    Settle();
    const CSize cell = CellSize(field);
    // The top left pixel of a cell is covered by the fill, so it tells whether the cursor stands
    // there.
    EXPECT_EQ(ScreenAt(rect.left, rect.top), 0xFFFFFFu);
    // The test does not invalidate the field after this, so the repaint has to be requested by the
    // cursor move itself.
    field.PostRight();
    Settle();
    // The old cell must lose its fill in the same repaint in which the next one gains it.
    EXPECT_NE(ScreenAt(rect.left, rect.top), 0xFFFFFFu);
    EXPECT_EQ(ScreenAt(rect.left + cell.cx, rect.top), 0xFFFFFFu);
}
