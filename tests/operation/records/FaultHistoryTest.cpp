// Pages 48 and 49: the ended faults of tblFAULT newest first across the ring's wrap, bounded by
// the shared buffer, paged five to a list page; the query menu's cursor, keys and wait line;
// database trouble leaves nothing stale.
#include <gtest/gtest.h>

#include <ostream>

#include "operation/FaultHistoryDlg.h"
#include "operation/FaultQueryMenuDlg.h"
#include "operation/FaultTexts.h"
#include "tests/operation/records/RecordsTestSupport.h"

using namespace recordstest;

namespace {

class FaultHistory : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        ASSERT_TRUE(m_menu.Create(RECORD_PAGE_TEMPLATE, nullptr));
        ASSERT_TRUE(m_history.Create(RECORD_PAGE_TEMPLATE, nullptr));
    }
    void TearDown() override
    {
        // Each dialog was built on a reference to the other, so both windows are closed before the
        // base fixture takes down what they share.
        m_history.DestroyWindow();
        m_menu.DestroyWindow();
        RecordsFixture::TearDown();
    }
    // The slots of the records read, in list order.
    std::vector<int> SlotsRead() const
    {
        std::vector<int> slots;
        // The records lie in the shared FaultRecordTexts, of which only the first m_nRecordCount
        // rows belong to the last load. The slot is worked back from the start time, so the list
        // order can be compared as plain numbers.
        for (int i = 0; i < m_history.m_nRecordCount; ++i)
            slots.push_back(SlotOfStamp(FaultRecordTexts[i][FAULT_FIELD_START]));
        return slots;
    }
    CString Row(int label) const { return m_history.m_rows[label].m_strText; }

    // Members are constructed in this order, so m_history receives a reference to a menu that does
    // not exist yet. Its constructor may keep that reference but must not use the menu.
    CFaultHistoryDlg m_history{m_menu};
    CFaultQueryMenuDlg m_menu{m_history};
};

// ---------------------------------------------------------------- ring order
struct OrderCase {
    const char* name;
    int firstSlot, lastSlot;  // ended rows
    std::vector<int> openSlots;
    // These become FaultLogSeq, the slot written last, and FaultLogTotal, the number of faults
    // ever logged. A total above the ring's 1000 slots means it has wrapped.
    DWORD newest, total;
    std::vector<int> expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OrderCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

std::vector<int> Range(int from, int to)
{
    std::vector<int> slots;
    // Both ends are included and the direction follows the arguments: Range(10, 1) gives 10, 9,
    // ... 1.
    for (int s = from; from <= to ? s <= to : s >= to; from <= to ? ++s : --s)
        slots.push_back(s);
    return slots;
}
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FaultHistoryOrder : public FaultHistory, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FaultHistoryOrder, NewestFirstAcrossTheWrap)
{
    const OrderCase& c = GetParam();
    AddEnded(c.firstSlot, c.lastSlot);
    // All rows are first added as ended, then the chosen ones are reopened by clearing err_end.
    // They keep their slots, so the list has to step over them: with 3 and 7 open, 8 is followed
    // by 6.
    for (int slot : c.openSlots)
        Exec(L"update tblFAULT set err_end = 0 where seq_no = " + std::to_wstring(slot) + L";");
    // The loader starts from these counters, not from the table's contents, so each case sets them
    // itself.
    FaultLogSeq = c.newest;
    FaultLogTotal = c.total;
    ASSERT_TRUE(m_history.LoadFaultHistory());
    EXPECT_EQ(SlotsRead(), c.expected);
    EXPECT_TRUE(MutexIsFree());
}

// With the newest at 10 and a total of 1010, slots 10 to 1 are the latest ten and 1000 down to 11
// the older part, which makes 11 the oldest. With the newest at 1000 the same ring reads in one
// run. The last argument turns each name into part of the test name, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rings, FaultHistoryOrder,
    ::testing::Values(OrderCase{"NotWrapped", 1, 10, {}, 10, 10, Range(10, 1)},
                      // Rows above the newest slot of a ring that has not wrapped are stale.
                      OrderCase{"NotWrappedIgnoresSlotsAboveTheNewest", 1, 12, {}, 10, 10, Range(10, 1)},
                      OrderCase{"OpenRowsLeftOut", 1, 10, {3, 7}, 10, 10, {10, 9, 8, 6, 5, 4, 2, 1}},
                      OrderCase{"WrappedNewestTen", 1, 1000, {}, 10, 1010, Join(Range(10, 1), Range(1000, 11))},
                      OrderCase{"WrappedNewestLast", 1, 1000, {}, 1000, 2000, Range(1000, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultHistory, MoreEndedRowsThanTheBufferHoldsStopAtItsEnd)
{
    // 1005 ended rows: slots 1 to 1000 and five slots written twice.
    AddEnded(1, 1000);
    // Slots 3 to 7 now have two rows each, so slots 10 to 1 yield 15 records. That leaves 1000 -
    // 15 = 985 places for the older part, which fills them with slots 1000 down to 16.
    AddFaultRows({{3, 9, 1}, {4, 9, 1}, {5, 9, 1}, {6, 9, 1}, {7, 9, 1}});
    FaultLogSeq = 10;
    FaultLogTotal = 1500;
    ASSERT_TRUE(m_history.LoadFaultHistory());
    EXPECT_EQ(m_history.m_nRecordCount, FAULT_RECORD_ROWS);
    const std::vector<int> slots = SlotsRead();
    // The size is asserted, not just expected, because front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(slots.size(), 1000u);
    EXPECT_EQ(slots.front(), 10);
    // The older part was cut at the buffer's end: slot 11 is not reached.
    EXPECT_NE(slots.back(), 11);
    EXPECT_TRUE(MutexIsFree());
}

// ---------------------------------------------------------------- paging and captions
struct PagingCase {
    const char* name;
    int language;
    int records;
    // May be more than the list has pages; the page field then holds where paging stops.
    int nextPresses;
    int page;             // 0-based after the presses
    int rowsShown;
    const wchar_t* pageLine;
    const wchar_t* f4;
    const wchar_t* f5;
};
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class FaultHistoryPaging : public FaultHistory, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(FaultHistoryPaging, RowsPageLineAndCaptions)
{
    const PagingCase& c = GetParam();
    theMachineState.Language = static_cast<BYTE>(c.language);
    AddEnded(1, c.records);
    // Newest slot and total are both the number of records, which describes a ring that has not
    // wrapped.
    FaultLogSeq = static_cast<DWORD>(c.records);
    FaultLogTotal = static_cast<DWORD>(c.records);
    m_history.LoadAndShow();
    Press(m_history, KEYCODE_F5, c.nextPresses);

    EXPECT_EQ(m_history.m_nPage, c.page);
    EXPECT_EQ(Row(FAULT_HISTORY_PAGE_LINE), CString(c.pageLine));
    for (int k = 0; k < FAULT_HISTORY_ROWS_PER_PAGE; ++k) {
        SCOPED_TRACE(k);
        // Index over the whole list: on page 2 with k = 1 it is 5 * 2 + 1 = 11, the last of twelve
        // records. The number shown is one higher.
        const int record = FAULT_HISTORY_ROWS_PER_PAGE * c.page + k;
        if (k < c.rowsShown) {
            CString name;
            name.Format(L"%d、", record + 1);
            EXPECT_EQ(Row(2 * k), name + NumberedFaultName(9));
            // The newest record comes first, so of twelve records index 0 is slot 12 and index 11
            // is slot 1.
            const int slot = c.records - record;
            // Each record takes two labels, the name at 2k and the times at 2k + 1. The minutes
            // are at position 10 of the stamp and the seconds at 12; the end time is the stamp of
            // slot + 5000.
            EXPECT_EQ(Row(2 * k + 1), CString(L"Start:24-05-07 08:" + StampOfSlot(slot).substr(10, 2) + L":" +
                                              StampOfSlot(slot).substr(12, 2) + L" End:24-05-07 08:" +
                                              StampOfSlot(slot + 5000).substr(10, 2) + L":" +
                                              StampOfSlot(slot + 5000).substr(12, 2)));
            EXPECT_EQ(m_history.m_rows[2 * k].m_crText, LABEL_WHITE);
            EXPECT_EQ(m_history.m_rows[2 * k + 1].m_crText, RECORD_TIME_GREEN);
        } else {
            // Past the last record: nothing, black on black.
            EXPECT_TRUE(Row(2 * k).IsEmpty());
            EXPECT_TRUE(Row(2 * k + 1).IsEmpty());
            // The colours are checked as well as the text, because a label keeps the look of an
            // earlier page unless it is set again.
            EXPECT_EQ(m_history.m_rows[2 * k].m_crText, LABEL_BLACK);
            EXPECT_EQ(m_history.m_rows[2 * k + 1].m_crBack, LABEL_BLACK);
        }
    }
    EXPECT_EQ(m_history.m_keys[3].m_strText, CString(c.f4));
    EXPECT_EQ(m_history.m_keys[4].m_strText, CString(c.f5));
}

// Pages are rounded up: 12 records need 3, and 10 need exactly 2 with no empty third. F4 has no
// caption on the first page and F5 none on the last. In the five-press case, the presses after the
// second change nothing.
INSTANTIATE_TEST_SUITE_P(
    Lists, FaultHistoryPaging,
    ::testing::Values(PagingCase{"ThreeFaults", 0, 3, 0, 0, 3, L"第1页/共1页 共3条", L"", L""},
                      PagingCase{"TwelveFirstPage", 0, 12, 0, 0, 5, L"第1页/共3页 共12条", L"", L"下页"},
                      PagingCase{"TwelveSecondPage", 0, 12, 1, 1, 5, L"第2页/共3页 共12条", L"上页", L"下页"},
                      PagingCase{"TwelveLastPage", 0, 12, 2, 2, 2, L"第3页/共3页 共12条", L"上页", L""},
                      PagingCase{"NoPastTheLast", 0, 12, 5, 2, 2, L"第3页/共3页 共12条", L"上页", L""},
                      PagingCase{"TenExactlyTwoPages", 0, 10, 1, 1, 5, L"第2页/共2页 共10条", L"上页", L""},
                      PagingCase{"EnglishFirstPage", 1, 12, 0, 0, 5, L"1Page/3Page", L"", L"Next\nPage"},
                      PagingCase{"EnglishLastPage", 1, 12, 2, 2, 2, L"3Page/3Page", L"Pre\nPage", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultHistory, PreviousPageGoesBackToTheFirst)
{
    AddEnded(1, 12);
    FaultLogSeq = 12;
    FaultLogTotal = 12;
    m_history.LoadAndShow();
    Press(m_history, KEYCODE_F5, 2);
    // One press more than needed: two lead back to page 0 and the third must not go below it.
    Press(m_history, KEYCODE_F4, 3);
    EXPECT_EQ(m_history.m_nPage, 0);
    EXPECT_EQ(Row(0), CString(L"1、") + NumberedFaultName(9));
    EXPECT_TRUE(m_history.m_keys[3].m_strText.IsEmpty());
    EXPECT_EQ(m_history.m_keys[4].m_strText, CString(L"下页"));
}

TEST_F(FaultHistory, CountersOutOfStepPageOverTheRowsRead)
{
    // Twelve ended rows counted, but the newest slot says 3: only three rows are read.
    AddEnded(1, 12);
    FaultLogSeq = 3;
    FaultLogTotal = 3;
    m_history.LoadAndShow();
    EXPECT_EQ(m_history.m_nRecordCount, 3);
    // The page count comes from the three rows read. Twelve counted rows would have given three
    // pages, the last two of them blank, and F5 would have moved.
    EXPECT_EQ(m_history.m_nPageCount, 1);
    EXPECT_EQ(Row(FAULT_HISTORY_PAGE_LINE), CString(L"第1页/共1页 共3条"));
    EXPECT_TRUE(Row(6).IsEmpty());
    Press(m_history, KEYCODE_F5);
    EXPECT_EQ(m_history.m_nPage, 0);
}

// ---------------------------------------------------------------- trouble
TEST_F(FaultHistory, DatabaseErrorZeroesTheCountsAndReleasesTheMutex)
{
    AddEnded(1, 12);
    FaultLogSeq = 12;
    FaultLogTotal = 12;
    // A good load comes first so that there are old counts and texts which the failing load has to
    // clear.
    m_history.LoadAndShow();
    ASSERT_EQ(m_history.m_nRecordCount, 12);
    Exec(L"drop table tblFAULT;");
    // The capture covers the failing load alone, and GetCapturedStderr ends it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_history.LoadFaultHistory());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("fault history page"), std::string::npos) << errors;
    EXPECT_EQ(m_history.m_nRecordCount, 0);
    EXPECT_TRUE(FaultRecordTexts[0][FAULT_FIELD_START].IsEmpty());
    EXPECT_TRUE(MutexIsFree());
    EXPECT_EQ(theMachineState.FaultDbReopen.load(), 1);
    // Twelve records had three pages before the error, so F5 would still move if the old page
    // count had been left.
    Press(m_history, KEYCODE_F5);
    EXPECT_EQ(m_history.m_nPage, 0);
}

TEST_F(FaultHistory, StorageNotReadyFindsNothingAndMarksTheReopen)
{
    AddEnded(1, 3);
    FaultLogSeq = 3;
    FaultLogTotal = 3;
    SetStorageReady(false);
    EXPECT_FALSE(m_history.LoadFaultHistory());
    EXPECT_EQ(m_history.m_nRecordCount, 0);
    EXPECT_EQ(theMachineState.FaultDbReopen.load(), 1);
    SetStorageReady(true);
    // Loading works again as soon as the storage is ready, with no other step by the caller.
    EXPECT_TRUE(m_history.LoadFaultHistory());
    EXPECT_EQ(m_history.m_nRecordCount, 3);
}

TEST_F(FaultHistory, BusyMutexSkipsTheRowQueries)
{
    AddEnded(1, 5);
    FaultLogSeq = 5;
    FaultLogTotal = 5;
    ASSERT_TRUE(m_history.LoadFaultHistory());
    // Holds the mutex until the end of the test body, so it covers the second load.
    MutexHolder holder;
    // The count keeps its last value; the rows cannot be read, so none is shown.
    EXPECT_TRUE(m_history.LoadFaultHistory());
    EXPECT_EQ(m_history.m_nRecordCount, 0);
}

TEST_F(FaultHistory, ShortTimeTextsAreShownAsTheyStand)
{
    // Both texts are too short to be cut into date and time. They must appear unchanged, without
    // reading past their end.
    Exec(L"insert into tblFAULT values(1, 9, '2024', '', 1);");
    FaultLogSeq = 1;
    FaultLogTotal = 1;
    m_history.LoadAndShow();
    EXPECT_EQ(Row(1), CString(L"Start:2024 End:"));
}

// ---------------------------------------------------------------- the query menu
TEST_F(FaultHistory, MenuCursorWrapsAndPressedKeysTurnRed)
{
    m_menu.OnEnterPage();
    EXPECT_EQ(m_menu.m_nCursor, 0);
    EXPECT_EQ(m_menu.m_items[0].m_crBack, LABEL_RED);
    EXPECT_EQ(m_menu.m_items[1].m_crBack, LABEL_NAVY);
    // Press and release are sent as separate messages here, so the red of the held key can be seen
    // in between.
    m_menu.SendMessage(WM_KEYSTATE, KEYCODE_F4, 4);
    EXPECT_EQ(m_menu.m_nCursor, 1);
    EXPECT_EQ(m_menu.m_keys[3].m_crBack, LABEL_RED);
    EXPECT_EQ(m_menu.m_items[1].m_crBack, LABEL_RED);
    EXPECT_EQ(m_menu.m_items[0].m_crBack, LABEL_NAVY);
    m_menu.SendMessage(WM_KEYSTATE, KEYCODE_NONE, 4);
    EXPECT_EQ(m_menu.m_keys[3].m_crBack, LABEL_NAVY);
    m_menu.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);
    EXPECT_EQ(m_menu.m_nCursor, 0);
    EXPECT_EQ(m_menu.m_keys[4].m_crBack, LABEL_RED);
    // An unused key releases too.
    m_menu.SendMessage(WM_KEYSTATE, KEYCODE_F3, 4);
    EXPECT_EQ(m_menu.m_keys[4].m_crBack, LABEL_NAVY);
    // A disabled (grey) item is skipped.
    m_menu.m_items[1].m_crBack = LABEL_GREY;
    Press(m_menu, KEYCODE_F5);
    EXPECT_EQ(m_menu.m_nCursor, 0);
}

TEST_F(FaultHistory, MenuOkOpensTheQueryOrTheLoadedHistory)
{
    AddEnded(1, 7);
    FaultLogSeq = 7;
    FaultLogTotal = 7;
    m_menu.OnEnterPage();
    Press(m_menu, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 19);

    // F5 moves up, so from item 0 it wraps round to item 1.
    Press(m_menu, KEYCODE_F5);
    Press(m_menu, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 49);
    // The test never loads the history itself: F6 in the menu does it before page 49 is shown.
    EXPECT_EQ(m_history.m_nRecordCount, 7);
    EXPECT_EQ(Row(0), CString(L"1、") + NumberedFaultName(9));
    // Loaded: the wait is over, the wait line stays until the page is entered again.
    EXPECT_EQ(m_menu.m_bWaiting, 0);
    EXPECT_EQ(m_menu.m_waitLine.m_strText, CString(L"页面切换中，请稍候......"));
    EXPECT_NE(m_menu.m_waitLine.GetDlgCtrlID(), m_menu.m_title.GetDlgCtrlID());
    m_menu.OnEnterPage();
    EXPECT_TRUE(m_menu.m_waitLine.m_strText.IsEmpty());
}

TEST_F(FaultHistory, KeysLeaveForTheirPages)
{
    struct KeyCase {
        CWnd* page;
        BYTE key;
        int expected;
    } cases[] = {
        {&m_history, KEYCODE_F1, 3}, {&m_history, KEYCODE_F2, 24}, {&m_history, KEYCODE_F3, 48},
        {&m_menu, KEYCODE_F1, 3},    {&m_menu, KEYCODE_F2, 24},
    };
    for (const KeyCase& c : cases) {
        // Cleared before each key, so a key that is ignored shows as 0 and not as the page left by
        // the case before.
        theMachineState.RequestedPage = 0;
        Press(*c.page, c.key);
        EXPECT_EQ(theMachineState.RequestedPage.load(), c.expected) << int(c.key);
    }
}

}  // namespace
