// Editing on pages 44, 9 and 10: every number row's clamp on F6, the digit wraps, the cursor
// rules of each page, options and the choice, and what the rows show.
#include <gtest/gtest.h>
#include <algorithm>
#include <cwchar>
#include <ostream>
#include <string>
#include "tests/settings/CursorDigitCheck.h"
#include "tests/settings/parampages/ParamPageTestSupport.h"

namespace {

// One typed entry and the value it must end up as. The typed text keeps its leading zeros, since
// every digit under the cursor is entered in turn.
struct ClampCase {
    int page;
    int row;
    const char* typed;
    DWORD stored;
};
// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// ClampCase; it makes a failure name the page, the row and the digits.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << "page " << c.page << " row " << c.row << " " << c.typed; }

// Adds the parameter interface to the page fixture, which is already a test class, so
// TestWithParam cannot serve as a second base.
class ParamClamp : public ParamPageFixture, public ::testing::WithParamInterface<ClampCase> {};

// Types a value on one row, confirms it with F6 and checks both the parameter block and the row's
// text. On page 44, row 2, typing 29999 must store 30000 and typing 65001 must store 65000.
TEST_P(ParamClamp, TypedValueIsStoredClampedIntoTheRowsRange)
{
    const ClampCase& c = GetParam();
    Open(c.page);
    ASSERT_TRUE(GoToRow(c.row));
    Type(c.typed);
    Press(KEYCODE_F6);
    EXPECT_EQ(Value(c.row), c.stored);
    // the row shows the stored value at once
    CString expected;
    expected.Format(L"%u", static_cast<unsigned>(c.stored));
    // Tenths rows store whole tenths and show one decimal, so a stored 255 is expected as 25.5.
    if (page->m_rows[static_cast<size_t>(c.row)].item.Kind == PARAM_KIND_TENTHS)
        expected.Format(L"%.1f", c.stored * 0.1);
    // Compares just the leading characters, because a row may add its unit after the number.
    EXPECT_EQ(Cell(c.row).Left(expected.GetLength()), expected);
}

// Rows 1, 3, 6 and 8 accept 5000 to 25000, and rows 2, 4, 7 and 9 accept 30000 to 65000. The cases
// sit one step outside a limit, far outside it, or inside the range, where the value must stay as
// typed.
INSTANTIATE_TEST_SUITE_P(
    Page44, ParamClamp,
    ::testing::Values(ClampCase{44, 1, "04999", 5000}, ClampCase{44, 1, "25001", 25000}, ClampCase{44, 2, "29999", 30000},
                      ClampCase{44, 2, "65001", 65000}, ClampCase{44, 2, "99999", 65000}, ClampCase{44, 3, "04999", 5000},
                      ClampCase{44, 3, "25001", 25000}, ClampCase{44, 4, "29999", 30000}, ClampCase{44, 4, "65001", 65000},
                      ClampCase{44, 6, "00000", 5000}, ClampCase{44, 6, "99999", 25000}, ClampCase{44, 7, "00001", 30000},
                      ClampCase{44, 7, "70000", 65000}, ClampCase{44, 8, "04000", 5000}, ClampCase{44, 8, "24000", 24000},
                      ClampCase{44, 9, "12345", 30000}, ClampCase{44, 9, "65000", 65000}));
// The typed text is as wide as the row: three digits for row 1, four for row 3, two for rows 6 and
// 7. Row 8 counts in tenths, so its limit of 300 reads 30.0.
INSTANTIATE_TEST_SUITE_P(
    Page9, ParamClamp,
    ::testing::Values(ClampCase{9, 1, "599", 600}, ClampCase{9, 1, "751", 750}, ClampCase{9, 1, "700", 700},
                      ClampCase{9, 3, "0999", 1000}, ClampCase{9, 3, "1501", 1500}, ClampCase{9, 6, "09", 10},
                      ClampCase{9, 6, "17", 16}, ClampCase{9, 7, "09", 10}, ClampCase{9, 7, "17", 16},
                      ClampCase{9, 8, "301", 300}, ClampCase{9, 8, "000", 0}, ClampCase{9, 8, "255", 255},
                      ClampCase{9, 10, "24999", 25000}, ClampCase{9, 10, "65001", 65000},
                      ClampCase{9, 11, "09999", 10000}, ClampCase{9, 11, "25001", 25000}));
// These rows go down to 0, so 00000 and 00007 are stored unchanged. The upper limit is 65000 and
// not the 16-bit maximum, as 65535 is cut down too.
INSTANTIATE_TEST_SUITE_P(
    Page10, ParamClamp,
    ::testing::Values(ClampCase{10, 0, "65001", 65000}, ClampCase{10, 0, "00000", 0}, ClampCase{10, 6, "99999", 65000},
                      ClampCase{10, 7, "00007", 7}, ClampCase{10, 13, "65535", 65000}, ClampCase{10, 13, "64999", 64999}));

// ---------------------------------------------------------------- digit keys
TEST_F(ParamPageFixture, F5WrapsADigitFromNineToZeroAndF4WrapsTheCursor)
{
    Open(44);
    ASSERT_TRUE(GoToRow(1));  // 12000
    Press(KEYCODE_F5, 8);     // 1 -> 9 on the first digit
    // The digits of this row start at index 5 of the page's Digits array, so this is the leading 1
    // of 12000 after eight steps.
    EXPECT_EQ(page->Digits[5], 9);
    Press(KEYCODE_F5);
    EXPECT_EQ(page->Digits[5], 0);
    // The cursor covers five places, 0 to 4, so the fifth F4 brings it back to the first digit.
    Press(KEYCODE_F4, 4);
    EXPECT_EQ(page->DigitCursor, 4);
    Press(KEYCODE_F4);
    EXPECT_EQ(page->DigitCursor, 0);
}

TEST_F(ParamPageFixture, F6WithoutAnF5StoresNothingWhateverTheCursorDid)
{
    Open(44);
    ASSERT_TRUE(GoToRow(1));
    page->Digits[5] = 0;  // digits that differ from the value, yet never changed with F5
    Press(KEYCODE_F4, 3);
    Press(KEYCODE_F6);
    // Had F6 stored the altered digits, 02000 would have been clamped to 5000, so an unchanged
    // 12000 proves that nothing was written.
    EXPECT_EQ(Value(1), 12000u);
    EXPECT_EQ(Status() & PARAM_STATUS_MODIFIED, 0);
}

TEST_F(ParamPageFixture, FourDigitRowsOfPage10KeepTheirTenThousandsDigit)
{
    theMachineState.ParamBlock[1][11] = 0x02;  // wizard item 10: the second item set
    FillControllerGroup3();
    // The page picks its item set while it is made, so the wizard byte above must already be in
    // place.
    Make(10);
    EnterAndWaitForValues(10);
    ASSERT_EQ(page->CursorRow, PAGE10_SECOND_SET_FIRST_ROW);
    ASSERT_TRUE(GoToRow(16));  // 26000
    EXPECT_EQ(Cell(16), CString(L"26000ms"));
    Press(KEYCODE_F4, 4);
    EXPECT_EQ(page->DigitCursor, 0);  // four digits, the thousands to the units
    // The cursor walks the last four digits and leaves the leading one alone: 26000 becomes 29999,
    // and 30500 further down becomes 39999.
    Type("9999");
    Press(KEYCODE_F6);
    EXPECT_EQ(Value(16), 29999u);
    ASSERT_TRUE(GoToRow(19));  // 30500
    Type("9999");
    Press(KEYCODE_F6);
    EXPECT_EQ(Value(19), 39999u);
}

// Rows whose cursor walks fewer digits than the row stores: while edited the row shows those
// digits (more only for a longer value), each cursor digit is the digit shown at its place,
// and F5 there raises that very digit of the stored value.
TEST_F(ParamPageFixture, ShortCursorRowsEditTheDigitsTheyShow)
{
    theMachineState.ParamBlock[1][11] = 0x02;  // page 10's second item set
    FillControllerGroup3();
    Make(10);
    EnterAndWaitForValues(10);
    // Pairs a stored value with its text while edited. Values under four digits are padded to four
    // places, while 12345 and 65000 show all five.
    const struct {
        DWORD value;
        const wchar_t* editing;
    } values[] = {{1234, L"1234ms"}, {7, L"0007ms"}, {0, L"0000ms"}, {12345, L"12345ms"}, {65000, L"65000ms"}};
    int rowsSeen = 0;
    for (int row = 0; row < page->RowCount(); ++row) {
        const ParamRow& r = page->m_rows[static_cast<size_t>(row)];
        // Leaves number rows whose cursor reaches fewer digits than are stored; rows without a
        // cursor or with full reach are passed over.
        if (r.kind != ParamRowKind::Number || r.cursorDigits <= 0 || r.cursorDigits >= r.item.Digits)
            continue;
        ++rowsSeen;
        // Index in Digits of the first digit the cursor can reach. With five stored digits and
        // four under the cursor it is one past FirstDigit, as the leading digit is skipped.
        const int first = r.item.FirstDigit + r.item.Digits - r.cursorDigits;
        for (const auto& v : values) {
            SCOPED_TRACE(testing::Message() << "row " << row << " holding " << v.value);
            // Away and back, so that the row is opened with the value.
            ASSERT_TRUE(GoToRow(PAGE10_DEFAULT_ROW));
            // The value is stored with the low byte first: 12345 is 0x3039, so 0x39 goes to Offset
            // and 0x30 to the byte after it.
            theMachineState.ParamBlock[3][r.item.Offset] = static_cast<BYTE>(v.value);
            theMachineState.ParamBlock[3][r.item.Offset + 1] = static_cast<BYTE>(v.value >> 8);
            ASSERT_TRUE(GoToRow(row));
            const CString text = Cell(row);
            EXPECT_EQ(text, CString(v.editing));
            // A copy of the text as shown before the keys. Raising its characters the way F5
            // raises digits gives the expected number without using the page's own arithmetic.
            std::wstring raised = text.str();
            for (int c = 0; c < r.cursorDigits; ++c) {
                const int at = page->CursorTextPosition(row, c);
                ASSERT_LT(at, text.GetLength());
                EXPECT_EQ(text[at], static_cast<wchar_t>(L'0' + page->Digits[first + c])) << "cursor digit " << c;
            }
            // The first and the last cursor digit raised by one, then stored.
            for (const int c : {0, r.cursorDigits - 1}) {
                wchar_t& ch = raised[static_cast<size_t>(page->CursorTextPosition(row, c))];
                ch = ch == L'9' ? L'0' : static_cast<wchar_t>(ch + 1);
            }
            // Same change through the keys: raise the first digit, step to the last one, raise it,
            // then store.
            Press(KEYCODE_F5);
            Press(KEYCODE_F4, r.cursorDigits - 1);
            Press(KEYCODE_F5);
            Press(KEYCODE_F6);
            // wcstoul stops at the unit, so the ms in the text does no harm. The result is capped
            // at the row's upper limit, as F6 does.
            const DWORD expected = std::min<DWORD>(std::wcstoul(raised.c_str(), nullptr, 10), r.high);
            EXPECT_EQ(Value(row), expected);
            CString shown;
            // Once stored, the row is no longer being edited and shows the number without padding.
            shown.Format(L"%u", static_cast<unsigned>(expected));
            EXPECT_EQ(Cell(row), shown + r.suffix);
        }
    }
    // Guards the loop: if the filter stopped matching rows, the checks above would be skipped
    // without any failure.
    EXPECT_EQ(rowsSeen, 4);
}

// Every kind of number row, walked digit by digit: the cursor digit stands on the digit of the
// row's text, so the row reads as its own text while it is edited.
struct CursorRowCase {
    int page;
    int row;
    // Selects page 10's second item set before the page opens. Rows 16 and 19 need it, because the
    // cursor does not enter them while the first set is active.
    bool secondSet;
    // Appears in the failure text and has no influence on the test.
    const char* kind;
};
void PrintTo(const CursorRowCase& c, std::ostream* os) { *os << "page " << c.page << " row " << c.row << " " << c.kind; }

class CursorDigitPlaces : public ParamPageFixture, public ::testing::WithParamInterface<CursorRowCase> {};

TEST_P(CursorDigitPlaces, TheCursorDigitStandsOnItsDigitOfTheRowText)
{
    const CursorRowCase& c = GetParam();
    // Has to come before Open, since the page reads this byte when it is made.
    if (c.secondSet)
        theMachineState.ParamBlock[1][11] = 0x02;
    Open(c.page);
    ASSERT_TRUE(GoToRow(c.row));
    const int digits = page->CursorDigits(c.row);
    // With no digits the walk below would check nothing and still pass.
    ASSERT_GT(digits, 0);
    // The shared check gets the row's label, a way to ask where digit k stands in the text, and a
    // way to move the cursor on by one digit.
    ExpectCursorDigitsOnTheirText(
        page->m_values[c.row], digits, [&](int k) { return page->CursorTextPosition(c.row, k); },
        [&] { Press(KEYCODE_F4); });
}

INSTANTIATE_TEST_SUITE_P(
    RowKinds, CursorDigitPlaces,
    ::testing::Values(CursorRowCase{10, 0, false, "five digits"}, CursorRowCase{10, 13, false, "five digits"},
                      CursorRowCase{44, 1, false, "five digits"}, CursorRowCase{9, 1, false, "three digits"},
                      CursorRowCase{9, 3, false, "four digits as %04d"}, CursorRowCase{9, 6, false, "two digits"},
                      CursorRowCase{9, 8, false, "tenths"}, CursorRowCase{10, 16, true, "four of five digits, ms"},
                      CursorRowCase{10, 19, true, "four of five digits, ms"}));

// ---------------------------------------------------------------- cursor rules
std::vector<int> Walk(ParamPageFixture& f, CParamPageDlg& page, int steps)
{
    // F6 with no F5 before it stores nothing and just moves to the next row, so it can walk the
    // page without changing a value. The row is noted after each press.
    std::vector<int> rows;
    for (int i = 0; i < steps; ++i) {
        ParamPageFixture::Key(page, KEYCODE_F6);
        rows.push_back(page.CursorRow);
    }
    (void)f;
    return rows;
}

TEST_F(ParamPageFixture, Page44CursorSkipsTheReadoutsAndTheReducedSet)
{
    CParamPageDlg& p = Open(44);
    EXPECT_EQ(p.CursorRow, 0);
    // Rows 10 to 12 are never entered: the cursor goes from 9 to 13 and then wraps. Eleven steps
    // make a full round, so the second walk starts from row 0 again.
    EXPECT_EQ(Walk(*this, p, 11), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 0}));
    auto& p44 = static_cast<CParamPage44Dlg&>(p);
    // With the reduced set, rows 5 to 9 drop out as well and the cursor jumps from 4 to 13.
    p44.ReducedItemSet = 1;
    EXPECT_EQ(Walk(*this, p, 6), (std::vector<int>{1, 2, 3, 4, 13, 0}));
}

TEST_F(ParamPageFixture, Page9CursorFollowsTheOptionAndTheMode)
{
    CParamPageDlg& p = Open(9);  // bit 2 set, mode 1
    EXPECT_EQ(p.CursorRow, 0);
    // Twelve steps make the full round of page 9; row 4 is the one row missing from it.
    EXPECT_EQ(Walk(*this, p, 12), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
    // mode 4 and bit 2 off: rows 1 and 3 are skipped; the readout row 4 always
    theMachineState.ParamBlock[3][15] = 4;
    Press(KEYCODE_F5);  // row 0: bit 2 off
    EXPECT_EQ(Status() & 0x04, 0);
    EXPECT_EQ(Walk(*this, p, 10), (std::vector<int>{2, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
}

TEST_F(ParamPageFixture, Page10CursorStaysInsideTheActiveItemSet)
{
    CParamPageDlg& first = Open(10);
    EXPECT_EQ(first.CursorRow, 0);
    std::vector<int> expected;
    for (int r = 1; r <= 13; ++r)
        expected.push_back(r);
    // Row 20 follows the last row of either set, so it turns up in this walk after 13 and in the
    // second one after 19.
    expected.push_back(20);
    expected.push_back(0);
    EXPECT_EQ(Walk(*this, first, 15), expected);

    // Destroys the first page, so the reference named first must not be used from here on.
    page.reset();
    theMachineState.ParamBlock[1][11] = 0x10;  // low nibble 0: the second set
    CParamPageDlg& second = Make(10);
    EnterAndWaitForValues(10);
    EXPECT_EQ(second.CursorRow, 14);
    // Seven steps go once round rows 14 to 20 and never touch rows 0 to 13.
    EXPECT_EQ(Walk(*this, second, 7), (std::vector<int>{15, 16, 17, 18, 19, 20, 14}));
}

TEST_F(ParamPageFixture, Page10InactiveSetIsGreyZerosWhateverTheControllerSends)
{
    theMachineState.ParamBlock[1][11] = 0x02;
    FillControllerGroup3();
    auto& p = static_cast<CPumpingParamDlg&>(Make(10));
    EXPECT_EQ(p.ItemSetSecond, 1);
    EnterAndWaitForValues(10);
    // Rows 0 to 13 form the first set, inactive here. They must read 0 in grey although the
    // controller's values have already arrived.
    for (int r = 0; r < 14; ++r) {
        EXPECT_EQ(Cell(r), CString(L"0")) << r;
        EXPECT_EQ(p.m_values[r].m_crText, LABEL_GREY) << r;
    }
    EXPECT_EQ(p.m_captions[3].m_crText, LABEL_GREY);
    EXPECT_EQ(p.m_captions[14].m_crText, PARAM_GREEN);
    EXPECT_EQ(Value(0), 2000u);  // copied into the block all the same
    // The cell of the Default row moves with the active set: its left edge is at 424 for the
    // second set and at 172 for the first.
    CRect cell;
    p.m_values[PAGE10_DEFAULT_ROW].GetWindowRect(&cell);
    EXPECT_EQ(cell, CRect(424, 438, 568, 474));

    theMachineState.ParamBlock[1][11] = 0x01;
    // Switches the set on the living page. Row 0 can show 2000 at once because the block kept the
    // value while the row was drawn as zero; row 16 now turns to zero but keeps its unit.
    p.SelectItemSet();
    EXPECT_EQ(p.ItemSetSecond, 0);
    EXPECT_EQ(p.CursorRow, 0);
    EXPECT_EQ(Cell(0), CString(L"2000"));
    EXPECT_EQ(Cell(16), CString(L"0ms"));
    p.m_values[PAGE10_DEFAULT_ROW].GetWindowRect(&cell);
    EXPECT_EQ(cell.left, 172);
}

// ---------------------------------------------------------------- options and the choice
TEST_F(ParamPageFixture, Page44OptionRowsToggleBitsFourAndFive)
{
    Open(44);
    ASSERT_TRUE(GoToRow(0));
    // The starting options are read rather than assumed, so the checks below hold whichever way
    // the bits stood.
    const BYTE before = Status();
    Press(KEYCODE_F4);  // nothing on an option row
    EXPECT_EQ(Status(), before);
    Press(KEYCODE_F5);
    // Row 0 flips bit 4 and row 5 flips bit 5, right on F5 and without an F6.
    EXPECT_EQ(Status() & 0x10, (before & 0x10) ^ 0x10);
    EXPECT_EQ(Cell(0), CString((before & 0x10) ? L"否" : L"是"));
    ASSERT_TRUE(GoToRow(5));
    Press(KEYCODE_F5);
    EXPECT_EQ(Status() & 0x20, (before & 0x20) ^ 0x20);
    EXPECT_NE(Status() & PARAM_STATUS_MODIFIED, 0);
}

TEST_F(ParamPageFixture, Page9ModeStepsFourOneTwoAndLeavesThreeAndFive)
{
    Open(9);
    ASSERT_TRUE(GoToRow(2));
    // F5 steps the mode round 4, 1, 2 and back to 4. Modes 3 and 5 are outside that round and stay
    // as they are.
    const struct {
        BYTE from;
        BYTE to;
    } steps[] = {{4, 1}, {1, 2}, {2, 4}, {3, 3}, {5, 5}};
    for (const auto& s : steps) {
        theMachineState.ParamBlock[3][15] = s.from;
        // Clears the status byte before each press, so that the modified bit seen afterwards comes
        // from this press and not from an earlier step.
        theMachineState.ParamBlock[3][PARAM_STATUS_BYTE] = 0;
        Press(KEYCODE_F5);
        EXPECT_EQ(theMachineState.ParamBlock[3][15], s.to) << int(s.from);
        EXPECT_NE(Status() & PARAM_STATUS_MODIFIED, 0) << "still marks the group modified";
    }
}

TEST_F(ParamPageFixture, Page9OptionShowsAndHidesItsRowAtOnce)
{
    Open(9);
    ASSERT_TRUE(GoToRow(0));
    // Looks at the window's own style bit, so the answer does not depend on whether the page
    // around it is shown.
    auto visible = [&](CWnd& w) { return (w.GetStyle() & WS_VISIBLE) != 0; };
    EXPECT_TRUE(visible(page->m_values[1]));
    Press(KEYCODE_F5);
    EXPECT_FALSE(visible(page->m_values[1]));
    EXPECT_FALSE(visible(page->m_captions[1]));
    Press(KEYCODE_F5);
    EXPECT_TRUE(visible(page->m_values[1]));
}

// ---------------------------------------------------------------- what rows show
TEST_F(ParamPageFixture, RowsShowTheirTextsAndAnIndexThePageLacksDrawsNothing)
{
    // The table is indexed by page, then row, then variant: this is page 9, row 2, variant 1, the
    // mode the page opens with.
    theMachineState.ItemValueTexts[(9 * VALUES_PER_PAGE + 2) * VALUE_VARIANTS + 1] = L"M1";
    // Planted in the slots of the following row, where an index running past the variants of row 2
    // would end up.
    theMachineState.ItemValueTexts[(9 * VALUES_PER_PAGE + 3) * VALUE_VARIANTS + 5] = L"another item";
    Open(9);
    EXPECT_EQ(Cell(2), CString(L"M1"));
    EXPECT_EQ(Cell(8), CString(L"15.0"));
    // a mode above the table's variants shows no text, never another item's
    theMachineState.ParamBlock[3][15] = 25;
    page->DrawItem(2, LABEL_WHITE, LABEL_BLACK, 0);
    EXPECT_EQ(Cell(2), CString(L""));
    // the counter is unsigned
    theMachineState.ParamBlock[3][24] = 0x00;
    theMachineState.ParamBlock[3][25] = 0x5E;
    theMachineState.ParamBlock[3][26] = 0xD0;
    theMachineState.ParamBlock[3][27] = 0xB2;  // 3000000000
    page->DrawItem(4, LABEL_WHITE, LABEL_BLACK, 0);
    EXPECT_EQ(Cell(4), CString(L"3000000000"));
    EXPECT_EQ(Cell(5), CString(L"设置为零点"));
    // Page 9 ends at row 12, so 13 is the first index beyond it and 99 is far outside. The last
    // row serves as the witness that neither call drew over it.
    const CString before = Cell(12);
    page->DrawItem(99, LABEL_RED, LABEL_RED, 0);
    page->DrawItem(13, LABEL_RED, LABEL_RED, 0);
    EXPECT_EQ(Cell(12), before);
    EXPECT_EQ(page->m_values[12].m_crText, LABEL_WHITE);
    // editing zero-pads
    page->DrawItem(6, PARAM_KEEP_COLOR, PARAM_KEEP_COLOR, 1);
    EXPECT_EQ(Cell(6), CString(L"12"));
    page->DrawItem(1, PARAM_KEEP_COLOR, PARAM_KEEP_COLOR, 1);
    EXPECT_EQ(Cell(1), CString(L"680"));
    page->DrawItem(8, PARAM_KEEP_COLOR, PARAM_KEEP_COLOR, 1);
    EXPECT_EQ(Cell(8), CString(L"15.0"));
}

TEST_F(ParamPageFixture, Page44ReadoutsAndTheStrokesTimer)
{
    Open(44);
    theMachineState.RxData[0][23] = 18;
    // Timer 2 refreshes row 10 from the received data, while row 11 below is drawn directly from
    // the parameter block.
    page->SendMessage(WM_TIMER, 2, 0);
    EXPECT_EQ(Cell(10), CString(L"18次/分钟"));
    theMachineState.ParamBlock[2][64] = 31;
    page->DrawItem(11, LABEL_WHITE, LABEL_BLACK, 0);
    EXPECT_EQ(Cell(11), CString(L"31MPa"));
}

TEST_F(ParamPageFixture, Page44TakesTheControllersOptionsOnTheFirstWaitingTicksOnly)
{
    FillControllerGroup3();
    auto& p = static_cast<CParamPage44Dlg&>(Make(44));
    theMachineState.RequestedPage = 44;
    EXPECT_EQ(p.ReducedItemSet, 1);
    // 0x30 sets bits 4 and 5, so both option rows should end up showing yes.
    theMachineState.RxData[3][7] = 0x30;
    p.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(p.ReducedItemSet, 0);
    EXPECT_EQ(Cell(0), CString(L"是"));
    EXPECT_EQ(Cell(5), CString(L"")) << "row 5 shows no option state while the reduced set stood";
    EXPECT_EQ(p.OptionDisplayCount, 1);
    // The first tick cleared the reduced set but still left row 5 blank; this second one fills it
    // in.
    p.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Cell(5), CString(L"是"));
    p.SendMessage(WM_TIMER, 1, 0);
    p.SendMessage(WM_TIMER, 1, 0);
    // Four ticks have run by now, yet the count stays at 3, which is where the taking of options
    // ends.
    EXPECT_EQ(p.OptionDisplayCount, 3);
    // items 88-95 are refreshed while waiting too
    EXPECT_EQ(theMachineState.ParamBlock[3][94], theMachineState.RxData[3][94]);
}

TEST_F(ParamPageFixture, WaitingStateGreysTheFacesAndShowsTheWaitingLine)
{
    theMachineState.PageLineTexts[(44 * LINES_PER_PAGE + 15) * LINE_VARIANTS] = L"waiting";
    FillControllerGroup3();
    Make(44);
    theMachineState.RequestedPage = 44;
    page->OnEnterPage();
    EXPECT_EQ(page->m_captions[15].m_strText, CString(L"waiting"));
    EXPECT_EQ(page->m_keys[5].m_crText, LABEL_GREY);
    EXPECT_EQ(page->m_keys[4].m_crArrow, LABEL_GREY);
    // keys do nothing while waiting: no red face, no change
    page->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_F5, 4);
    EXPECT_EQ(page->m_keys[4].m_crBack, LABEL_NAVY);
    page->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_NONE, 4);
    // Nine received frames are enough to end the waiting on the next tick: the waiting line is
    // blanked, the key faces turn white again and the display goes over to sending.
    Group3FrameCount = 9;
    Tick();
    EXPECT_EQ(page->m_captions[15].m_strText, CString(L" "));
    EXPECT_EQ(page->m_keys[5].m_crText, LABEL_WHITE);
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
}

}  // namespace
