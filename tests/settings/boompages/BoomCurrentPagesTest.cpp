// Pages 12 to 17: each row's clamp, the cursor that never reaches a readout, the live currents
// while editing, the thresholds, the block copies and the F3 partners.
#include <gtest/gtest.h>
#include <ostream>
#include <vector>
#include "machine/LittleEndian.h"
#include "tests/settings/boompages/BoomPagesTestSupport.h"

namespace {

struct ClampCase {
    int page;
    int row;
    const char* typed;
    DWORD stored;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << "page " << c.page << " row " << c.row << " " << c.typed; }

class BoomClamp : public BoomPageFixture, public ::testing::WithParamInterface<ClampCase> {};

// Type only changes digits on the page. F6, which leaves the row, turns them into a value, clamps
// it and writes it to the parameter block. The result is checked in the page, the block and the
// cell, so a clamp that reached only the display would fail.
TEST_P(BoomClamp, TypedValueIsStoredClampedAndShown)
{
    const ClampCase& c = GetParam();
    CParamPageDlg& page = Open(c.page);
    ASSERT_EQ(page.EditEnabled, 1);
    ASSERT_TRUE(GoToRow(c.row));
    Type(c.typed);
    Press(KEYCODE_F6);
    EXPECT_EQ(page.RowValue(c.row), c.stored);
    const int offset = page.m_rows[static_cast<size_t>(c.row)].item.Offset;
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[GroupOf(c.page)][offset]), c.stored);
    CString expected;
    expected.Format(L"%u", static_cast<unsigned>(c.stored));
    EXPECT_EQ(Cell(c.row), expected);
    EXPECT_TRUE(theMachineState.ParamBlock[GroupOf(c.page)][PARAM_STATUS_BYTE] & PARAM_STATUS_MODIFIED);
}

// Five digits can spell more than 16 bits hold, so the limit must be applied before the value is
// narrowed: 70000 cut to 16 bits is 4464, which would pass under 65000 unclamped. 65000 itself is
// allowed.
INSTANTIATE_TEST_SUITE_P(
    Ranges, BoomClamp,
    ::testing::Values(ClampCase{12, 8, "65001", 65000}, ClampCase{12, 8, "99999", 65000}, ClampCase{12, 23, "65000", 65000},
                      ClampCase{12, 15, "00000", 0}, ClampCase{13, 6, "70000", 65000}, ClampCase{13, 17, "12345", 12345},
                      ClampCase{14, 9, "65535", 65000}, ClampCase{15, 11, "65001", 65000}));
// In these cases the even rows stop at 3000 and the odd rows at 5000, so the same 04500 becomes
// 3000 on row 0 of page 16 and stays 4500 on row 1.
INSTANTIATE_TEST_SUITE_P(
    Slopes, BoomClamp,
    ::testing::Values(ClampCase{16, 0, "04500", 3000}, ClampCase{16, 1, "04500", 4500}, ClampCase{16, 1, "65535", 5000},
                      ClampCase{16, 14, "03001", 3000}, ClampCase{16, 15, "05001", 5000}, ClampCase{16, 2, "02999", 2999},
                      ClampCase{17, 0, "04500", 3000}, ClampCase{17, 11, "09999", 5000}, ClampCase{17, 10, "03000", 3000}));

// Records the row after each F6, so the row where the cursor stood at the start is not in the
// result.
std::vector<int> Walk(BoomPageFixture& f, CParamPageDlg& page, int steps)
{
    std::vector<int> rows;
    for (int i = 0; i < steps; ++i) {
        BoomPageFixture::Key(page, KEYCODE_F6);
        rows.push_back(page.CursorRow);
    }
    (void)f;
    return rows;
}

// Builds the walk that starts on the first parameter row: the other parameters, the Default row,
// then the wrap and one step more. For page 12 (8, 23, 24) that is 9 to 23, 24, 8, 9, which makes
// 18 presses.
std::vector<int> Expected(int first, int last, int defaultRow)
{
    std::vector<int> rows;
    for (int r = first + 1; r <= last; ++r)
        rows.push_back(r);
    rows.push_back(defaultRow);
    rows.push_back(first);
    rows.push_back(first + 1);
    return rows;
}

TEST_F(BoomPageFixture, CursorVisitsTheParameterRowsAndTheDefaultRowButNeverAReadout)
{
    struct Case {
        int page, first, last, defaultRow;
    } cases[] = {{12, 8, 23, 24}, {13, 6, 17, 18}, {14, 8, 23, 24}, {15, 6, 17, 18}, {16, 0, 15, 16}, {17, 0, 11, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CParamPageDlg& page = Open(c.page);
        ASSERT_EQ(page.CursorRow, c.first);  // the first tick moved it from the Default row
        const auto expected = Expected(c.first, c.last, c.defaultRow);
        EXPECT_EQ(Walk(*this, page, static_cast<int>(expected.size())), expected);
    }
}

// Two pages can count the same frames and still need different numbers: page 12 turns editable at
// 3, page 13 at 9. Each case first stops one frame short and then gives the missing one, so an
// error of one in either direction fails.
TEST_F(BoomPageFixture, ThresholdsAreTheThirdNinthAndSixthFrames)
{
    struct Case {
        int page;
        DWORD notYet, enough;
    } cases[] = {{12, 2, 3}, {13, 8, 9}, {14, 2, 3}, {15, 8, 9}, {16, 5, 6}, {17, 8, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CParamPageDlg& page = Open(c.page, c.notYet);
        EXPECT_EQ(page.EditEnabled, 0);
        EXPECT_NE(theMachineState.DisplayStatus, DISPLAY_SENDING);
        CounterOf(c.page) = c.enough;
        Tick();
        EXPECT_EQ(page.EditEnabled, 1);
        EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
        // what it sends is what the controller sent
        const int group = GroupOf(c.page);
        // Turning editable must not alter a parameter, so the 28 words from byte 32 to byte 86 are
        // compared. The fill makes them all different (532 at byte 32 of group 5), so a shifted
        // copy fails too.
        for (int at = 32; at <= 86; at += 2)
            EXPECT_EQ(GetU16(&theMachineState.ParamBlock[group][at]), GetU16(&theMachineState.RxData[group][at])) << at;
    }
}

TEST_F(BoomPageFixture, FastPagesCopyTheWholeReceivedBlockWhileWaitingTheSlowPagesDoNot)
{
    Open(12, 0);
    // a byte that no row shows (the ItemPageTable leaves nothing out, so use the status-free gap)
    theMachineState.RxData[5][91] = 0x5A;
    // The counter is still 0, so this tick runs while the page waits. The fill had left 2 in byte
    // 91 (590 is 0x024E), so 0x5A can only have come with this tick.
    Tick();
    EXPECT_EQ(theMachineState.ParamBlock[5][91], 0x5A);
    Open(14, 0);
    theMachineState.ParamBlock[6][8] = 0;
    theMachineState.RxData[6][8] = 0x11;
    Tick();  // the refresh copies only what page 14 shows
    EXPECT_EQ(theMachineState.ParamBlock[6][8], 0x11);
    theMachineState.RxData[6][90] = 0x22;
    Tick();
    EXPECT_EQ(theMachineState.ParamBlock[6][90], 0x22);  // page 15's readout, copied by the refresh
}

// The new value and the ninth frame are both there before the same tick, so the tick that sets
// EditEnabled must also copy the block. Without that copy byte 64 would keep the 564 of the fill
// and editing would start from an old value.
TEST_F(BoomPageFixture, Page13CopiesOnceMoreAsItTurnsEditable)
{
    CParamPageDlg& page = Open(13, 0);
    PutRx16(5, 64, 4321);
    CounterOf(13) = 9;
    Tick();
    ASSERT_EQ(page.EditEnabled, 1);
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[5][64]), 4321);
}

// While a row is edited, the readouts of its page keep following the controller.
TEST_F(BoomPageFixture, LiveCurrentsMoveWhileEditingAndLeaveTheCursorRowAlone)
{
    // The readouts are 16-bit words in a row: on page 12 row r lies at 8 + 2r, so row 7 is at 22.
    // On pages 13 and 15 rows 0 and 3 follow 24 + 2r, but rows 4 and 5 jump to 88 and 90.
    struct Case {
        int page;
        std::vector<std::pair<int, int>> rowsAndBytes;  // readout row, its first byte
    } cases[] = {
        {12, {{0, 8}, {3, 14}, {7, 22}}},
        {13, {{0, 24}, {3, 30}, {4, 88}, {5, 90}}},
        {14, {{0, 8}, {7, 22}}},
        {15, {{0, 24}, {3, 30}, {4, 88}, {5, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CParamPageDlg& page = Open(c.page);
        const int group = GroupOf(c.page);
        Press(KEYCODE_F5);  // a digit of the cursor row changed, not yet stored
        const int cursor = page.CursorRow;
        const CString cursorText = Cell(cursor);
        // Each readout gets its own number, 1001, 1002 and so on, so a cell fed from another row's
        // bytes cannot pass.
        int value = 1000;
        for (auto [row, at] : c.rowsAndBytes) {
            PutRx16(group, at, ++value);
            Tick();
            CString shown;
            shown.Format(L"%d", value);
            EXPECT_EQ(Cell(row), shown) << "row " << row;
            EXPECT_EQ(page.m_values[row].m_crText, LABEL_WHITE);
        }
        // the high byte alone (page 15 left byte 31 out)
        PutRx16(group, c.rowsAndBytes.back().second, value + 256);
        // Adding 256 leaves the low byte as it was: on page 12, 1003 (0x03EB) becomes 1259
        // (0x04EB). A refresh that looked only at low bytes would miss it.
        Tick();
        CString shown;
        shown.Format(L"%d", value + 256);
        EXPECT_EQ(Cell(c.rowsAndBytes.back().first), shown);
        EXPECT_EQ(page.CursorRow, cursor);
        EXPECT_EQ(Cell(cursor), cursorText);
        EXPECT_EQ(page.DigitEdited, 1);
    }
}

TEST_F(BoomPageFixture, Page15HighByteOfItsFourthReadout)
{
    CParamPageDlg& page = Open(15);
    PutRx16(6, 30, 0x0105);
    Tick();
    EXPECT_EQ(Cell(3), CString(L"261"));
    // 0x0105 is 261 and 0x0205 is 517, so the second reading depends on byte 31 alone.
    theMachineState.RxData[6][31] = 0x02;  // only the high byte moves
    Tick();
    EXPECT_EQ(Cell(3), CString(L"517"));
    // page 14's first values follow the controller without being drawn here
    PutRx16(6, 32, 777);
    Tick();
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[6][32]), 777);
    (void)page;
}

// An editable page may copy only its live ranges, because a copy of the whole block would
// overwrite what the user has just set. The fill goes no higher than 790, so 999 could reach the
// block only through such a copy.
TEST_F(BoomPageFixture, EditableRangesLeaveTheOtherBytesAlone)
{
    Open(12);
    PutRx16(5, 24, 999);  // page 13's readout
    PutRx16(5, 40, 999);  // a parameter of page 12
    Tick();
    EXPECT_NE(GetU16(&theMachineState.ParamBlock[5][24]), 999);
    EXPECT_NE(GetU16(&theMachineState.ParamBlock[5][40]), 999);
    Open(16);
    PutRx16(7, 32, 999);  // the slopes have no live range
    Tick();
    EXPECT_NE(GetU16(&theMachineState.ParamBlock[7][32]), 999);
}

TEST_F(BoomPageFixture, F3LeadsToThePartnerEditableOnlyWhileEditable)
{
    struct Case {
        int from, to;
    } cases[] = {{12, 13}, {13, 12}, {14, 15}, {15, 14}, {16, 17}, {17, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // The partner must exist before F3 is pressed, since its EditEnabled is used below and
        // Open creates only the page it opens.
        Make(c.to);
        Make(c.from);
        Open(c.from, 0);
        ASSERT_EQ(current->EditEnabled, 0);
        theMachineState.RequestedPage = static_cast<BYTE>(c.from);
        Press(KEYCODE_F3);
        EXPECT_EQ(theMachineState.RequestedPage, c.from);
        CounterOf(c.from) = 9;
        Tick();
        ASSERT_EQ(current->EditEnabled, 1);
        PageOf(c.to).EditEnabled = 0;
        Press(KEYCODE_F3);
        EXPECT_EQ(theMachineState.RequestedPage, c.to);
        EXPECT_EQ(PageOf(c.to).EditEnabled, 1);
        Press(KEYCODE_F2);
        EXPECT_EQ(theMachineState.RequestedPage, 25);
    }
}

// Enter is called directly because Open would zero the counter and hide that page 17 keeps it. The
// 20 frames kept make page 17 editable on its first tick. F4 on the Default row then sets the
// count to 0, so frames from before the restore cannot make the page editable again.
TEST_F(BoomPageFixture, Page17KeepsTheCounterOnEntryAndWaitsForNineNewFramesAfterARestore)
{
    Make(17);
    Open(16);
    Group7FrameCount = 20;
    Press(KEYCODE_F3);
    Enter(17);
    EXPECT_EQ(Group7FrameCount, 20u);
    Tick();
    ASSERT_EQ(current->EditEnabled, 1);
    ASSERT_TRUE(GoToRow(12));
    Press(KEYCODE_F4);
    EXPECT_EQ(current->EditEnabled, 0);
    EXPECT_EQ(Group7FrameCount, 0u);
    EXPECT_TRUE(theMachineState.ParamBlock[7][PARAM_STATUS_BYTE] & PARAM_STATUS_RESTORE);
    Group7FrameCount = 8;
    Tick();
    EXPECT_EQ(current->EditEnabled, 0);
    Group7FrameCount = 9;
    Tick();
    EXPECT_EQ(current->EditEnabled, 1);
    // entering page 16 starts its count again
    Group7FrameCount = 20;
    Enter(16);
    EXPECT_EQ(Group7FrameCount, 0u);
}

// m_keys counts from 0, so m_keys[3] is F4 and m_keys[4] is F5. Both carry arrows on a parameter
// row; on the Default row F4 becomes the key that executes the restore and F5 does nothing.
TEST_F(BoomPageFixture, FacesOnParameterRowsAndOnTheDefaultRow)
{
    CParamPageDlg& page = Open(12);
    EXPECT_EQ(page.m_keys[3].m_nShape, LABEL_SHAPE_LEFT_RIGHT);
    EXPECT_EQ(page.m_keys[4].m_nShape, LABEL_SHAPE_UP_DOWN);
    ASSERT_TRUE(GoToRow(24));
    EXPECT_EQ(page.m_keys[3].m_nShape, LABEL_SHAPE_BOX);
    EXPECT_EQ(page.m_keys[3].m_strText, CString(L"执行"));
    EXPECT_EQ(page.m_keys[4].m_nShape, LABEL_SHAPE_BOX);
    EXPECT_EQ(Cell(24), CString(L"恢复默认值"));
    Press(KEYCODE_F5);  // nothing on the Default row
    // Reaching row 24 took 16 presses of F6 over unchanged rows, so the clear bit also shows that
    // leaving a row unedited is no modification.
    EXPECT_FALSE(theMachineState.ParamBlock[5][PARAM_STATUS_BYTE] & PARAM_STATUS_MODIFIED);
}

TEST_F(BoomPageFixture, UnitCaptionHidesWhileTheFirstPageWaitsOutsideChinese)
{
    struct Case {
        int page, caption;
    } cases[] = {{12, 28}, {14, 28}, {16, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        for (BYTE language : {BYTE{0}, BYTE{1}}) {
            theMachineState.Language = language;
            Make(c.page);
            CParamPageDlg& page = Open(c.page, 0);
            EXPECT_EQ(page.m_captions[c.caption].IsWindowVisible() != FALSE, language == 0);
            CounterOf(c.page) = 9;
            Tick();
            EXPECT_TRUE(page.m_captions[c.caption].IsWindowVisible());
        }
    }
    theMachineState.Language = 0;
}

TEST_F(BoomPageFixture, WaitingLineShowsUntilTheValuesArrive)
{
    struct Case {
        int page, caption;
    } cases[] = {{12, 33}, {13, 25}, {16, 25}, {17, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Make(c.page);
        // The table is flat, ordered by page, line and variant, and this index is variant 0 of the
        // caption. It is filled after Make, so the page has to fetch the text when it is entered
        // or refreshed, not just when it is created.
        theMachineState.PageLineTexts[(c.page * LINES_PER_PAGE + c.caption) * LINE_VARIANTS] = L"wait";
        CParamPageDlg& page = Open(c.page, 0);
        EXPECT_EQ(page.m_captions[c.caption].m_strText, CString(L"wait"));
        EXPECT_EQ(page.m_captions[c.caption].m_crText, LABEL_RED);
        EXPECT_EQ(page.m_keys[3].m_crArrow, LABEL_GREY);
        EXPECT_EQ(page.m_keys[4].m_crArrow, LABEL_GREY);
        EXPECT_EQ(page.m_keys[2].m_crText, LABEL_GREY);
        Press(KEYCODE_F6);  // nothing while waiting
        EXPECT_EQ(page.CursorRow, page.DefaultRowIndex());
        CounterOf(c.page) = 9;
        Tick();
        EXPECT_EQ(page.m_captions[c.caption].m_strText, CString(L" "));
    }
}

}  // namespace

namespace {

// The key text planted for page 12 and the title planted for page 14 must not appear, because
// those pages use fixed wording here. Page 13 takes its keys from the table in both languages, but
// its title only outside Chinese.
TEST_F(BoomPageFixture, Page13NamesItsKeysFromItsTableEntriesInChineseTooAndTitlesFollowTheLanguage)
{
    auto key = [](int page, int k) -> CString& {
        return theMachineState.SoftKeyTexts[(page * KEYS_PER_PAGE + k) * KEY_VARIANTS];
    };
    key(13, 0) = L"K0";
    key(13, 1) = L"K1";
    key(13, 2) = L"K2";
    key(13, 5) = L"K5";
    key(12, 0) = L"not page 12";
    theMachineState.PageTitleTexts[13 * TITLE_VARIANTS] = L"Fast two";
    theMachineState.PageTitleTexts[14 * TITLE_VARIANTS] = L"not shown";
    CParamPageDlg& p13 = Make(13);
    EXPECT_EQ(p13.m_keys[0].m_strText, CString(L"K0"));
    EXPECT_EQ(p13.m_keys[1].m_strText, CString(L"K1"));
    EXPECT_EQ(p13.m_keys[2].m_strText, CString(L"K2"));
    EXPECT_EQ(p13.m_keys[5].m_strText, CString(L"K5"));
    EXPECT_EQ(p13.m_title.m_strText, CString(L"臂架驱动电流范围设置(快)"));
    CParamPageDlg& p12 = Make(12);
    EXPECT_EQ(p12.m_keys[0].m_strText, CString(L"首页"));
    EXPECT_EQ(p12.m_keys[2].m_strText, CString(L"下页"));
    theMachineState.Language = 1;
    p13.RebuildControls();
    EXPECT_EQ(p13.m_title.m_strText, CString(L"Fast two"));
    EXPECT_EQ(p13.m_keys[0].m_strText, CString(L"K0"));
    CParamPageDlg& p14 = Make(14);
    EXPECT_EQ(p14.m_title.m_strText, CString(L"Set Current of CAN Radio Control - Slow"));
    EXPECT_EQ(p14.m_keys[2].m_strText, CString(L"Next\nPage"));
    theMachineState.Language = 0;
}

}  // namespace
