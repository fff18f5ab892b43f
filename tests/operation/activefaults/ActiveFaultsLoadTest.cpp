// Loading the open faults of tblFAULT: newest first across the ring's wrap, bounded by the
// list's arrays, the storage gate and the mutex.
#include <gtest/gtest.h>

#include <ostream>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "tests/operation/activefaults/ActiveFaultsTestSupport.h"
#include "tests/support/SQLiteMutexHolder.h"

namespace {

// Rows 1 to last, open where the slot is in `open`, ended elsewhere.
std::vector<FaultRow> Ring(int last, const std::set<int>& open)
{
    std::vector<FaultRow> rows;
    for (int slot = 1; slot <= last; ++slot)
        rows.push_back({slot, slot % 122 + 1, StartOfSlot(slot), open.count(slot) ? 0 : 1});
    return rows;
}

using testsupport::MutexHolder;
using testsupport::MutexIsFree;

class ActiveFaultsLoad : public ActiveFaultsFixture {};

struct OrderCase {
    const char* name;
    int rowsWritten;  // slots 1 to this exist
    DWORD newestSlot;
    DWORD total;
    std::set<int> open;
    std::vector<int> expected;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ActiveFaultsOrder : public ActiveFaultsFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ActiveFaultsOrder, NewestFirstAcrossTheWrap)
{
    const OrderCase& c = GetParam();
    AddRows(Ring(c.rowsWritten, c.open));
    SetRing(c.newestSlot, c.total);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    EXPECT_EQ(SlotsRead(page), c.expected);
    EXPECT_EQ(page.m_nNewestSeq, static_cast<int>(c.newestSlot));
    // Each code goes with its own row's start time.
    for (int i = 0; i < page.m_nFaultCount; ++i) {
        const int slot = c.expected[static_cast<size_t>(i)];
        EXPECT_EQ(page.m_strFaultCodes[i], CString(std::to_wstring(slot % 122 + 1))) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rings, ActiveFaultsOrder,
    ::testing::Values(
        OrderCase{"NotWrapped", 6, 6, 6, {1, 2, 4, 6}, {6, 4, 2, 1}},
        OrderCase{"WrappedNewestAt3", 1000, 3, 1003, {1, 2, 3, 4, 500, 1000}, {3, 2, 1, 1000, 500, 4}},
        OrderCase{"WrappedNewestAt1", 1000, 1, 1001, {1, 2, 3, 4, 500, 1000}, {1, 1000, 500, 4, 3, 2}},
        OrderCase{"WrappedNewestAt1000", 1000, 1000, 2000, {1, 2, 3, 4, 500, 1000}, {1000, 500, 4, 3, 2, 1}},
        OrderCase{"FullRingNotYetWrapped", 1000, 1000, 1000, {1, 999, 1000}, {1000, 999, 1}},
        OrderCase{"NothingOpen", 1000, 3, 1003, {}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(ActiveFaultsLoad, HeaderRowIsNeverAnOpenFault)
{
    // The header's err_end is -1; an empty ring gives an empty list.
    AddRows({{1, 7, StartOfSlot(1), 1}});
    SetRing(1, 1);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    EXPECT_EQ(page.m_nFaultCount, 0);
    EXPECT_TRUE(SlotsRead(page).empty());
}

TEST_F(ActiveFaultsLoad, NoNewestSlotLeavesTheListAsItWas)
{
    AddRows(Slots(1, 3, 0));
    SetRing(3, 3);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    ASSERT_EQ(page.m_nFaultCount, 3);
    // An empty header read at start-up gives newest slot 0.
    SetRing(0, 0);
    OpenListAsMenu(page);
    EXPECT_EQ(page.m_nFaultCount, 3);
    EXPECT_EQ(page.m_nNewestSeq, 0);
}

// All 128 codes open, and more: the list keeps the newest 70 and reads no further.
struct BoundCase {
    const char* name;
    DWORD newestSlot;
    DWORD total;
    int openFirst;  // open slots openFirst..openLast, the rest of 1..1000 ended
    int openLast;
    std::vector<int> firstExpected;  // the first entries
    int lastExpected;                // entry 69
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ActiveFaultsBound : public ActiveFaultsFixture, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(ActiveFaultsBound, KeepsTheNewestSeventy)
{
    const BoundCase& c = GetParam();
    std::set<int> open;
    for (int slot = c.openFirst; slot <= c.openLast; ++slot)
        open.insert(slot);
    AddRows(Ring(1000, open));
    SetRing(c.newestSlot, c.total);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    ASSERT_EQ(page.m_nFaultCount, ACTIVE_FAULT_ROWS);
    const std::vector<int> slots = SlotsRead(page);
    ASSERT_EQ(slots.size(), static_cast<size_t>(ACTIVE_FAULT_ROWS));
    for (size_t i = 0; i < c.firstExpected.size(); ++i)
        EXPECT_EQ(slots[i], c.firstExpected[i]) << "entry " << i;
    EXPECT_EQ(slots.back(), c.lastExpected);
    // Fourteen list pages are counted; F4 stops at list page 10.
    EXPECT_EQ(page.m_nPageCount, 14);
    for (int i = 0; i < 20; ++i)
        page.OnKey(KEYCODE_F4, 4);
    EXPECT_EQ(page.m_nPage, FAULT_LIST_PAGE_LIMIT);
}

INSTANTIATE_TEST_SUITE_P(
    AllCodesOpen, ActiveFaultsBound,
    ::testing::Values(
        // 128 open rows in a ring that has not wrapped: slots 128 down to 59.
        BoundCase{"NotWrapped", 128, 128, 1, 128, {128, 127}, 59},
        // The newer part alone fills the list: the older part is not read at all.
        BoundCase{"NewerPartFillsTheList", 200, 1200, 1, 200, {200, 199}, 131}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST_F(ActiveFaultsLoad, WrappedRingFillsTheListFromBothParts)
{
    // Open: slots 1-40 (newer) and 913-1000 (older), 128 rows: the 40 newer ones first, then 30
    // of the older part from slot 1000 down.
    std::set<int> open;
    for (int slot = 1; slot <= 40; ++slot)
        open.insert(slot);
    for (int slot = 913; slot <= 1000; ++slot)
        open.insert(slot);
    AddRows(Ring(1000, open));
    SetRing(40, 1040);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    const std::vector<int> slots = SlotsRead(page);
    ASSERT_EQ(slots.size(), static_cast<size_t>(ACTIVE_FAULT_ROWS));
    EXPECT_EQ(slots[0], 40);
    EXPECT_EQ(slots[39], 1);
    EXPECT_EQ(slots[40], 1000);
    EXPECT_EQ(slots[69], 971);
}

TEST_F(ActiveFaultsLoad, StorageNotReadyKeepsTheListAndReopensLater)
{
    AddRows(Slots(1, 2, 0));
    SetRing(2, 2);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    ASSERT_EQ(SlotsRead(page), (std::vector<int>{2, 1}));

    AddRows({{3, 9, StartOfSlot(3), 0}});
    SetRing(3, 3);
    SetStorageReady(false);
    OpenListAsMenu(page);
    EXPECT_EQ(SlotsRead(page), (std::vector<int>{2, 1}));
    EXPECT_FALSE(FaultDatabase().isOpen());
    EXPECT_EQ(theMachineState.FaultDbReopen, 1);
    EXPECT_EQ(page.m_nNewestSeq, 3);

    SetStorageReady(true);
    OpenListAsMenu(page);
    EXPECT_EQ(theMachineState.FaultDbReopen, 0);
    EXPECT_TRUE(FaultDatabase().isOpen());
    EXPECT_EQ(SlotsRead(page), (std::vector<int>{3, 2, 1}));
}

TEST_F(ActiveFaultsLoad, MutexBusyKeepsTheListAsItWas)
{
    AddRows(Ring(1000, {1, 2, 999}));
    SetRing(2, 1002);
    CActiveFaultsDlg page;
    OpenListAsMenu(page);
    ASSERT_EQ(SlotsRead(page), (std::vector<int>{2, 1, 999}));

    FaultDatabase().execDML(L"update tblFAULT set err_end = 0 where seq_no = 500;");
    for (DWORD total : {DWORD{2}, DWORD{1002}}) {  // the plain and the wrapped ring
        SCOPED_TRACE(total);
        SetRing(2, total);
        MutexHolder holder;
        ASSERT_TRUE(holder.Held());
        page.LoadActiveFaults();
        EXPECT_EQ(SlotsRead(page), (std::vector<int>{2, 1, 999}));
    }
    // Free again: the next load sees the new row.
    SetRing(2, 1002);
    OpenListAsMenu(page);
    EXPECT_EQ(SlotsRead(page), (std::vector<int>{2, 1, 999, 500}));
}

TEST_F(ActiveFaultsLoad, MenuHoldingTheMutexLoadsOnTheSameThread)
{
    AddRows(Slots(1, 3, 0));
    SetRing(3, 3);
    CActiveFaultsDlg page;
    ASSERT_EQ(WaitForSingleObject(SQLiteMutex, SQLITE_MUTEX_WAIT_MS), WAIT_OBJECT_0);
    page.LoadActiveFaults();
    ReleaseMutex(SQLiteMutex);
    EXPECT_EQ(SlotsRead(page), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(ActiveFaultsLoad, DatabaseErrorIsReportedAndReleasesTheMutex)
{
    AddRows(Slots(1, 2, 0));
    SetRing(2, 2);
    FaultDatabase().execDML(L"drop table tblFAULT;");
    CActiveFaultsDlg page;
    testing::internal::CaptureStderr();
    OpenListAsMenu(page);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("active faults page"), std::string::npos) << log;
    EXPECT_EQ(page.m_nFaultCount, 0);
    EXPECT_TRUE(MutexIsFree());
    // The next load sets the database up again and reads the new, empty table.
    EXPECT_EQ(theMachineState.FaultDbReopen, 1);
    OpenListAsMenu(page);
    EXPECT_EQ(theMachineState.FaultDbReopen, 0);
    EXPECT_TRUE(FaultDatabase().tableExists(L"tblFAULT"));
    EXPECT_EQ(page.m_nFaultCount, 0);
}

}  // namespace
