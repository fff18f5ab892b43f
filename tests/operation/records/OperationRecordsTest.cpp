// Pages 56, 57, 55, 50, 51 and 52: the records menu, the ten-row start records across their
// ring's wrap, the overload history's paging and texts, and the overload values.
#include <gtest/gtest.h>

#include "operation/ForceRotateInfoDlg.h"
#include "operation/HighPressInfoDlg.h"
#include "operation/OperationInfoDlg.h"
#include "operation/OverloadHistoryDlg.h"
#include "operation/OverloadMenuDlg.h"
#include "operation/OverloadRealtimeDlg.h"
#include "tests/operation/records/RecordsTestSupport.h"

using namespace recordstest;

namespace {

// Checks the records menu, the two start-record pages and the overload pages against database rows
// and received bytes. For the records, a test inserts rows by slot, sets the ring's newest slot
// and total, and then enters or opens the page, which reads the table at that moment; so rows and
// counters must be in place before the call. The overload menu is built with the history page and
// opens it itself. The overload values need no rows: they come from RxData when the slow timer
// fires or the controls are rebuilt.
class OperationRecords : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        for (CDialog* page : Pages())
            ASSERT_TRUE(page->Create(RECORD_PAGE_TEMPLATE, nullptr));
    }
    void TearDown() override
    {
        for (CDialog* page : Pages())
            page->DestroyWindow();
        RecordsFixture::TearDown();
    }
    std::vector<CDialog*> Pages()
    {
        return {&m_menu, &m_rotate, &m_highPress, &m_overloadHistory, &m_overloadMenu, &m_overloadValues};
    }
    // tblOVERLOAD rows first..last: start from the slot, end 09:10:ss, max and average by slot.
    static void AddOverloads(int first, int last, const wchar_t* ended = L"1")
    {
        // Slot 7 ends at 09:10:07 with maximum 350 and average 7. The slot is also the second of
        // the end time, so it must stay below 60.
        for (int slot = first; slot <= last; ++slot)
            Exec(L"insert into tblOVERLOAD values(" + std::to_wstring(slot) + L", '" + StampOfSlot(slot) +
                 L"', '202405070910" + (slot < 10 ? L"0" : L"") + std::to_wstring(slot) + L"', '" +
                 std::to_wstring(slot * 50) + L"', '" + std::to_wstring(slot) + L"', '" + ended + L"');");
    }

    COperationInfoDlg m_menu;
    CForceRotateInfoDlg m_rotate;
    CHighPressInfoDlg m_highPress;
    COverloadHistoryDlg m_overloadHistory;
    // Declared after m_overloadHistory, which it is given: the history is built first and outlives
    // the menu.
    COverloadMenuDlg m_overloadMenu{m_overloadHistory};
    COverloadRealtimeDlg m_overloadValues;
};

// ---------------------------------------------------------------- the records menu
TEST_F(OperationRecords, MenuItemsOpenTheirPagesAndTheCursorStays)
{
    int refreshed = 0;
    // Counts calls through a reference to a local, so the hook must not run after the test body.
    m_menu.m_refreshBoomLogDays = [&refreshed] { ++refreshed; };
    const int expected[] = {55, 57, 70, 11};
    for (int item = 0; item < OPERATION_INFO_ITEMS; ++item) {
        theMachineState.RequestedPage = 0;
        Press(m_menu, KEYCODE_F6);
        EXPECT_EQ(theMachineState.RequestedPage.load(), expected[item]) << item;
        // The refresh belongs to item 2 alone: the count goes to 1 there and item 3 doesn't raise
        // it.
        EXPECT_EQ(refreshed, item >= 2 ? 1 : 0) << item;
        Press(m_menu, KEYCODE_F5);
    }
    EXPECT_EQ(m_menu.m_nCursor, 0);  // wrapped
    Press(m_menu, KEYCODE_F4);
    EXPECT_EQ(m_menu.m_nCursor, 3);
    EXPECT_EQ(m_menu.m_items[3].m_crBack, LABEL_RED);
    // Leaving and coming back keeps the cursor (the page has no on-enter routine).
    Press(m_menu, KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(m_menu.m_nCursor, 3);
    theMachineState.Language = 1;
    m_menu.Relayout();
    EXPECT_TRUE(m_menu.m_items[3].m_strText.IsEmpty());
    // The item has no English text, but the cursor's red background still marks its place.
    EXPECT_EQ(m_menu.m_items[3].m_crBack, LABEL_RED);
}

// ---------------------------------------------------------------- start records
struct StartCase {
    const char* name;
    // Slots 1 to rows are filled; newest and total are the log's counters, and expected lists the
    // slots from the top line down.
    int rows;
    DWORD newest, total;
    std::vector<int> expected;
};

TEST_F(OperationRecords, RotationStartsNewestFirstAcrossTheWrap)
{
    // The ring has ten slots. Twelve starts have overwritten slots 1 and 2, so the newest is 2 and
    // the order is 2, 1, then 10 down to 3.
    const StartCase cases[] = {
        {"ThreeStarts", 3, 3, 3, {3, 2, 1}},
        {"TwelveWrappedAtTwo", 10, 2, 12, {2, 1, 10, 9, 8, 7, 6, 5, 4, 3}},
        {"TenNotWrapped", 10, 10, 10, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the next case would add slots that are already stored, and the page could
        // list them twice.
        Exec(L"delete from tblQzRotateINFO where rotate_no > 0;");
        AddStartRows(L"tblQzRotateINFO", 1, c.rows);
        RotateLogSeq = c.newest;
        RotateLogTotal = c.total;
        m_rotate.OnEnterPage();
        // ASSERT, since the loop below reads expected up to this count and could run past its end.
        ASSERT_EQ(RotateRecordCount, static_cast<int>(c.expected.size()));
        for (int row = 0; row < START_RECORD_LINES; ++row) {
            if (row < RotateRecordCount) {
                CString text;
                const int slot = c.expected[static_cast<size_t>(row)];
                text.Format(L"%d、Start:2024-05-07 08:%02d:%02d ", row + 1, slot / 100, slot % 100);
                EXPECT_EQ(m_rotate.m_rows[row].m_strText, text) << row;
                EXPECT_EQ(m_rotate.m_rows[row].m_crText, LABEL_WHITE);
            } else {
                EXPECT_TRUE(m_rotate.m_rows[row].m_strText.IsEmpty()) << row;
                EXPECT_EQ(m_rotate.m_rows[row].m_crText, LABEL_BLACK) << row;
            }
        }
    }
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(OperationRecords, HighPressureRecordsOfAFreshDatabaseAreNone)
{
    m_highPress.OnEnterPage();
    EXPECT_EQ(HighPressRecordCount, 0);
    for (int row = 0; row < START_RECORD_LINES; ++row)
        EXPECT_TRUE(m_highPress.m_rows[row].m_strText.IsEmpty());
    // A file that already holds rows shows them; the display's newest slot stays 1.
    AddStartRows(L"tblHPRESSINFO", 1, 10);
    m_highPress.OnEnterPage();
    // Ten rows are stored, but with the newest slot at 1 the page takes slot 1 alone.
    EXPECT_EQ(HighPressRecordCount, 1);
    EXPECT_EQ(m_highPress.m_rows[0].m_strText, CString(L"1、Start:2024-05-07 08:00:01 "));
}

TEST_F(OperationRecords, DuplicateSlotsStopAtTheTenRows)
{
    AddStartRows(L"tblQzRotateINFO", 1, 10);
    // Slots 1 to 5 are now stored twice, fifteen rows in all. The count must stop at
    // START_RECORD_ROWS, and the mutex must be free after that early stop too.
    AddStartRows(L"tblQzRotateINFO", 1, 5);
    RotateLogSeq = 10;
    RotateLogTotal = 25;
    m_rotate.OnEnterPage();
    EXPECT_EQ(RotateRecordCount, START_RECORD_ROWS);
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(OperationRecords, StartRecordErrorLeavesNothingStale)
{
    AddStartRows(L"tblQzRotateINFO", 1, 3);
    RotateLogSeq = 3;
    RotateLogTotal = 3;
    m_rotate.OnEnterPage();
    // Three records have to be on the page first, or the checks after the error would pass without
    // any clearing.
    ASSERT_EQ(RotateRecordCount, 3);
    Exec(L"drop table tblQzRotateINFO;");
    testing::internal::CaptureStderr();
    m_rotate.OnEnterPage();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("forced-rotation records page"), std::string::npos);
    EXPECT_EQ(RotateRecordCount, 0);
    EXPECT_TRUE(RotateRecordTexts[0].IsEmpty());
    EXPECT_TRUE(m_rotate.m_rows[0].m_strText.IsEmpty());
    EXPECT_TRUE(MutexIsFree());
}

// ---------------------------------------------------------------- overload history
TEST_F(OperationRecords, OverloadHistoryPagesFiveRecordsOfTwoLines)
{
    AddOverloads(1, 7);
    OverloadLogSeq = 7;
    OverloadLogTotal = 7;
    Press(m_overloadMenu, KEYCODE_F5);  // item 1: the history
    // F6 on the menu both loads the history and asks for page 51.
    Press(m_overloadMenu, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 51);
    EXPECT_EQ(m_overloadHistory.m_nRecordCount, 7);
    EXPECT_EQ(m_overloadHistory.m_lines[0].m_strText,
              CString(L"1、Start:2024-05-07 08:00:07 End:09:10:07"));
    EXPECT_EQ(m_overloadHistory.m_lines[0].m_crText, RECORD_TIME_GREEN);
    // "%03s" pads with zeros, as the panel's C library does.
    EXPECT_EQ(m_overloadHistory.m_lines[1].m_strText, CString(L"     最大值:350Bar        平均值:007Bar"));
    EXPECT_EQ(m_overloadHistory.m_lines[1].m_crText, LABEL_WHITE);
    EXPECT_EQ(m_overloadHistory.m_lines[OVERLOAD_PAGE_LINE].m_strText, CString(L"第1页/共2页 共7条"));
    EXPECT_EQ(m_overloadHistory.m_keys[4].m_strText, CString(L"下页"));

    Press(m_overloadHistory, KEYCODE_F5);
    EXPECT_EQ(m_overloadHistory.m_nPage, 1);
    // The first page holds five records, so this one starts with number 6, slot 2; slot 1 follows,
    // its maximum 1 * 50 padded to 050.
    EXPECT_EQ(m_overloadHistory.m_lines[0].m_strText.Left(2), CString(L"6、"));
    EXPECT_EQ(m_overloadHistory.m_lines[2].m_strText.Left(2), CString(L"7、"));
    EXPECT_EQ(m_overloadHistory.m_lines[3].m_strText, CString(L"     最大值:050Bar        平均值:001Bar"));
    for (int line = 4; line < OVERLOAD_PAGE_LINE; ++line) {
        EXPECT_TRUE(m_overloadHistory.m_lines[line].m_strText.IsEmpty()) << line;
        EXPECT_EQ(m_overloadHistory.m_lines[line].m_crText, LABEL_BLACK) << line;
    }
    EXPECT_TRUE(m_overloadHistory.m_keys[4].m_strText.IsEmpty());
    EXPECT_EQ(m_overloadHistory.m_keys[3].m_strText, CString(L"上页"));
    Press(m_overloadHistory, KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 50);
}

TEST_F(OperationRecords, OverloadNotEndedShowsNoEndTimeInEnglish)
{
    theMachineState.Language = 1;
    // The row does hold an end time, but its ended mark of 0 keeps it off the line.
    AddOverloads(1, 1, L"0");
    m_overloadHistory.OpenFromMenu();
    EXPECT_EQ(m_overloadHistory.m_lines[0].m_strText, CString(L"1、Start:2024-05-07 08:00:01 End:"));
    EXPECT_EQ(m_overloadHistory.m_lines[1].m_strText, CString(L"     Max:050Bar        Average:001Bar"));
    EXPECT_EQ(m_overloadHistory.m_lines[OVERLOAD_PAGE_LINE].m_strText, CString(L"1Page/1Page"));
}

TEST_F(OperationRecords, TwentyFiveOverloadRowsStopAtTwenty)
{
    AddOverloads(1, 20);
    // 25 rows come from twenty slots, five of them stored twice; the stop at OVERLOAD_RECORDS
    // gives 20 / 5 = 4 pages.
    AddOverloads(1, 5);
    OverloadLogSeq = 20;
    OverloadLogTotal = 20;
    m_overloadHistory.OpenFromMenu();
    EXPECT_EQ(m_overloadHistory.m_nRecordCount, OVERLOAD_RECORDS);
    EXPECT_EQ(m_overloadHistory.m_nPageCount, 4);
}

TEST(OverloadPadding, ShortTextsTakeLeadingZeros)
{
    EXPECT_EQ(ZeroPaddedText(CString(L""), 3), CString(L"000"));
    EXPECT_EQ(ZeroPaddedText(CString(L"7"), 3), CString(L"007"));
    EXPECT_EQ(ZeroPaddedText(CString(L"350"), 3), CString(L"350"));
    // The width is a minimum: a longer text is kept whole, not cut.
    EXPECT_EQ(ZeroPaddedText(CString(L"1234"), 3), CString(L"1234"));
}

// ---------------------------------------------------------------- overload values
TEST_F(OperationRecords, OverloadValuesFromTheReceivedBytes)
{
    auto& rx = theMachineState.RxData[0];
    // Low byte first: 0x012C is 300.
    rx[419] = 0x2C;
    rx[420] = 0x01;
    rx[410] = 72;
    const BYTE count[4] = {0x00, 0x00, 0x00, 0x80};  // 2^31: shown unsigned
    for (int i = 0; i < 4; ++i)
        rx[400 + i] = count[i];
    // 125 hours in four bytes, low byte first, with the upper three cleared; the 59 minutes at 416
    // add 59 / 6 = 9 tenths.
    rx[404] = 125;
    rx[405] = rx[406] = rx[407] = 0;
    rx[416] = 59;
    m_overloadValues.SendMessage(WM_TIMER, RECORD_PAGE_TIMER_SLOW, 0);
    EXPECT_EQ(m_overloadValues.m_values[0].m_strText, CString(L"300Bar"));
    EXPECT_EQ(m_overloadValues.m_values[1].m_strText, CString(L"72°"));
    EXPECT_EQ(m_overloadValues.m_values[2].m_strText, CString(L"2147483648"));
    EXPECT_EQ(m_overloadValues.m_values[3].m_strText, CString(L"125.9H"));
    // Only the slow timer redraws.
    rx[410] = 10;
    m_overloadValues.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(m_overloadValues.m_values[1].m_strText, CString(L"72°"));
    theMachineState.Language = 1;
    // Rebuilding reads the bytes again, so the 10 that timer 1 left out appears now.
    m_overloadValues.RebuildControls();
    EXPECT_EQ(m_overloadValues.m_values[1].m_strText, CString(L"10°"));
    EXPECT_EQ(m_overloadValues.m_captions[0].m_strText, CString(L"Press of 1# Boom"));
    Press(m_overloadValues, KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 50);
    // The menu's cursor was not moved in this test, so F6 opens item 0, the values page.
    Press(m_overloadMenu, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 52);
}

}  // namespace
