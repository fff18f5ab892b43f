// The loggers when the storage goes, the mutex is held elsewhere, or the database fails: nothing
// written twice, nothing advanced that was not written, nothing lost once things are back.
#include <functional>
#include <future>
#include <ostream>
#include <thread>

#include "FaultLogTestSupport.h"

namespace faultlogtest {
namespace {

// Holds SQLiteMutex on a thread of its own until released.
class MutexHolder {
public:
    // Returns only once the helper thread owns the mutex, so a tick made right after construction
    // is certain to find it taken. A second thread is needed because a Windows mutex belongs to a
    // thread: taken on the test's own thread, the logger's wait there would succeed at once.
    MutexHolder()
    {
        std::future<void> taken = m_taken.get_future();
        std::shared_future<void> release = m_release.get_future().share();
        m_thread = std::thread([this, release] {
            // OpenMutex only opens a mutex that already exists; the fixture's SetUp has called
            // CreateSQLiteMutex by then.
            HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, SQLITE_MUTEX_NAME);
            WaitForSingleObject(mutex, INFINITE);
            m_taken.set_value();
            release.wait();
            // The release has to come from the thread that owns the mutex, so Release() only
            // signals and the helper does it here.
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        taken.wait();
    }
    ~MutexHolder() { Release(); }
    void Release()
    {
        // A joined thread is no longer joinable, which lets the destructor run after an explicit
        // Release(). Without this check the second set_value would throw.
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        // Joining makes sure the mutex is free again before the caller's next tick.
        m_thread.join();
    }

private:
    std::promise<void> m_taken;
    std::promise<void> m_release;
    std::thread m_thread;
};

// What the pause between an event's row and its header update does in a test.
std::function<void(int call)> g_onPause;
// Counts from 1 within a test and is not reset between ticks, so a hook that acts on one number
// acts once.
int g_pauseCalls = 0;
// FaultLogPause is a plain function pointer and cannot carry a capturing lambda, so the test's
// action goes through the global g_onPause.
void PauseHook(DWORD)
{
    ++g_pauseCalls;
    if (g_onPause)
        g_onPause(g_pauseCalls);
}

// Fixture whose tests can act in the middle of a tick, through the pause the logger makes while it
// writes events.
class FaultLogFailure : public FaultLogFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it saves the original pause function and installs NoPause. In the
        // other order NoPause would replace the hook, and the hook would be saved as the original.
        FaultLogFixture::SetUp();
        g_pauseCalls = 0;
        g_onPause = nullptr;
        FaultLogPause = &PauseHook;
    }
    void TearDown() override
    {
        // Drops the test's lambda before the base puts the saved pause function back.
        g_onPause = nullptr;
        FaultLogFixture::TearDown();
    }
    // Arms with no fault bits set, so the first armed tick has no begin to write. Codes a test
    // sets afterwards are new faults, not ones active before arming.
    void StartArmed()
    {
        InitPage();
        FaultLoggingArmed = 1;
        Tick();
    }
    // Slot 0 is the header and is left out; what remains shows which code took which slot.
    std::vector<Row> SlotsAndCodes() const
    {
        return Query("select seq_no, err_no from tblFAULT where seq_no > 0 order by seq_no;");
    }
};

struct StorageLossCase {
    const char* name;
    bool statementsFail;  // the panel's disk is gone with the storage bit, not only flagged
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const StorageLossCase& c, std::ostream* os) { *os << c.name; }

class StorageLossMidTick : public FaultLogFailure, public ::testing::WithParamInterface<StorageLossCase> {};

// Five faults begin in one tick and the storage goes at the second pause. In the DiskGone case
// codes 1 and 2 have their rows by then and 3 to 5 must wait. The later ticks have to go on with
// code 3 in slot 3, neither repeating 1 and 2 nor skipping a slot.
TEST_P(StorageLossMidTick, WritesNoBeginTwiceAndLosesNone)
{
    StartArmed();
    g_onPause = [](int call) {
        // The later ticks pause again, as calls 3 and up, and must leave the storage alone.
        if (call != 2)
            return;
        SetStorageReady(false);
        // GetParam is static, so the lambda can call it without capturing the test object.
        if (GetParam().statementsFail)
            FaultDatabase().close();
    };
    SetFaults({1, 2, 3, 4, 5});
    Tick();
    Tick();  // storage still gone
    if (GetParam().statementsFail) {
        EXPECT_FALSE(FaultDatabase().isOpen());
        EXPECT_EQ(theMachineState.FaultDbReopen, 1);
        EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:1", "i:1"}, {"i:2", "i:2"}}));
    }

    SetStorageReady(true);
    Tick();
    Tick();
    EXPECT_EQ(theMachineState.FaultDbReopen, 0);
    EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:1", "i:1"}, {"i:2", "i:2"}, {"i:3", "i:3"}, {"i:4", "i:4"},
                                                 {"i:5", "i:5"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:5", "t:5"}));
    EXPECT_EQ(FaultLogTotal, 5u);
    EXPECT_EQ(FaultLogSeq, 5u);

    // An end seen while the storage is gone is written once it is back.
    SetStorageReady(false);
    SetFaults({1, 2, 4, 5});
    Tick();
    SetStorageReady(true);
    // The clock moves on before the write, which shows that end_time is the time of the tick that
    // writes the end (10:30:00), not of the tick during which the fault went away (10:11:12).
    SetClock(2024, 5, 7, 10, 30, 0);
    Tick();
    EXPECT_EQ(FaultRow(3), (Row{"i:3", "i:3", "t:20240507101112", "t:20240507103000", "i:1"}));
    EXPECT_EQ(DuplicateSlots(), std::vector<Row>{});
}

// The last argument makes the case name the test's suffix; GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, StorageLossMidTick,
                         ::testing::Values(StorageLossCase{"FlagOnly", false}, StorageLossCase{"DiskGone", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultLogFailure, ABusyMutexSkipsTheStatementAndAdvancesNothing)
{
    StartArmed();
    {
        // The inner block sets how long the mutex is held: the destructor frees it at the closing
        // brace, before the ticks that are expected to write.
        MutexHolder holder;
        SetFaults({20});
        Tick();
        theMachineState.ForcedRotationOn = 1;
        RotationTick();
        EXPECT_EQ(FaultLogTotal, 0u);
        // StartArmed has read the header of the new table, which holds 0, so the 0 here is the
        // value read and not the fixture's start value of 1.
        EXPECT_EQ(FaultLogSeq, 0u);
        EXPECT_EQ(RotateLogTotal, 0u);
        EXPECT_EQ(theMachineState.ForcedRotationLogged, 0);
    }
    EXPECT_EQ(FaultRows().size(), 1u);
    EXPECT_EQ(FaultHeader(), (Row{"t:0", "t:0"}));
    EXPECT_EQ(RotateRows().size(), 1u);

    // The fault bits have not changed since the skipped tick. A logger that had already noted code
    // 20 as seen would find no new begin here and lose the event.
    Tick();
    RotationTick();
    EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:1", "i:20"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1", "t:1"}));
    EXPECT_EQ(RotateHeader(), (Row{"t:1", "t:1"}));
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 1);

    // An end skipped by the mutex is written at the next tick.
    {
        MutexHolder holder;
        SetFaults({});
        Tick();
    }
    // Field 4 is err_end: the row is still open because the end could not be written.
    EXPECT_EQ(FaultRow(1)[4], "i:0");
    SetClock(2024, 5, 7, 10, 11, 14);
    Tick();
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:20", "t:20240507101112", "t:20240507101114", "i:1"}));
}

// An event's row and its header are one transaction: a header that cannot be written takes the
// row back with it, so the next start never finds a row its header does not name.
TEST_F(FaultLogFailure, AnEventWhoseHeaderCannotBeWrittenLeavesNeitherRowNorHeader)
{
    StartArmed();
    // Code 33 is written normally first, so the check below compares against a header of 1 and not
    // against an empty table.
    SetFaults({33});
    Tick();
    // The triggers fire only for the header rows, so the event's row itself is accepted. In
    // SQLite, raise(abort) undoes just the failing statement and leaves the transaction open; the
    // row disappears only if the logger rolls back.
    Exec("create trigger header_fails before update on tblFAULT when old.seq_no = 0 "
         "begin select raise(abort, 'header not written'); end;"
         "create trigger rotate_header_fails before update on tblQzRotateINFO when old.rotate_no = 0 "
         "begin select raise(abort, 'header not written'); end;");
    SetFaults({33, 34});
    Tick();
    theMachineState.ForcedRotationOn = 1;
    RotationTick();
    EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:1", "i:33"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1", "t:1"}));
    EXPECT_EQ(FaultLogTotal, 1u);
    EXPECT_EQ(FaultLogSeq, 1u);
    EXPECT_EQ(RotateRows().size(), 1u);
    // The start stays marked as not logged, and that is what makes the later tick try it again.
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 0);

    Exec("drop trigger header_fails; drop trigger rotate_header_fails;");
    Tick();
    RotationTick();
    EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:1", "i:33"}, {"i:2", "i:34"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:2", "t:2"}));
    EXPECT_EQ(RotateHeader(), (Row{"t:1", "t:1"}));
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 1);
}

// Another process holding Fault.db's lock: each statement waits about 50 ms at most and the
// rest of the tick is left for a later one, so the user-interface thread is never held long.
TEST_F(FaultLogFailure, ADatabaseLockedByAnotherConnectionCostsATickAtMostAFewWaits)
{
    StartArmed();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps the logger's connection from writing until the rollback
    // below.
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);

    std::vector<int> codes;
    // Forty begins make a missing early exit visible: at about 50 ms each, waiting for every one
    // would take some 2000 ms, twice the limit checked below.
    for (int code = 1; code <= 40; ++code)
        codes.push_back(code);
    SetFaults(codes);
    const DWORD started = GetTickCount();
    Tick();
    theMachineState.ForcedRotationOn = 1;
    RotationTick();
    // Unsigned subtraction gives the right span even if the tick counter wraps in between.
    const DWORD took = GetTickCount() - started;
    EXPECT_LT(took, 1000u) << "two ticks against a locked database took " << took << " ms";
    EXPECT_EQ(FaultLogTotal, 0u);
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 0);

    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A single tick catches up on all 40 begins; there is no limit per tick that would spread them
    // out.
    Tick();
    RotationTick();
    EXPECT_EQ(FaultLogTotal, 40u);
    EXPECT_EQ(FaultHeader(), (Row{"t:40", "t:40"}));
    EXPECT_EQ(Query("select count(*) from tblFAULT where seq_no > 0;"), (std::vector<Row>{{"i:40"}}));
    EXPECT_EQ(RotateHeader(), (Row{"t:1", "t:1"}));
}

// FaultLogFirstRun may become 1 only when the closing pass has really run. Set too early, the row
// left open by the earlier run would stay open for the whole run.
TEST_F(FaultLogFailure, TheClosingPassKeptFromRunningByTheMutexIsMadeAtTheNextTick)
{
    Exec("insert into tblFAULT values('1','4','20240101000000','0','0');"
         "update tblFAULT set start_time = '1', end_time = '1' where seq_no = 0;");
    InitPage();
    Tick();
    FaultLoggingArmed = 1;
    {
        MutexHolder holder;
        Tick();
    }
    EXPECT_EQ(FaultLogFirstRun, 0);
    EXPECT_EQ(FaultRow(1)[4], "i:0");
    Tick();
    EXPECT_EQ(FaultLogFirstRun, 1);
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:4", "t:20240101000000", "t:20240507101112", "i:1"}));
}

// Follows the counters over a lost table. The failing tick leaves the total at 3 while the table
// is made again with a header of 0; the next tick reads that header, so code 50 takes slot 1 and
// the total becomes 1. Codes 1 to 3 are still active but began earlier, so they get no new rows.
TEST_F(FaultLogFailure, ADroppedFaultTableIsSetUpAgainAndTheRingStartsAnew)
{
    StartArmed();
    theMachineState.ForcedRotationOn = 1;
    RotationTick();
    SetFaults({1, 2, 3});
    Tick();
    EXPECT_EQ(FaultLogTotal, 3u);

    Exec("drop table tblFAULT;");
    SetFaults({1, 2, 3, 50});
    Tick();  // the statement fails: nothing advances, the table is made again
    EXPECT_EQ(FaultRows(), (std::vector<Row>{{"i:0", "i:0", "t:0", "t:0", "i:-1"}}));
    EXPECT_EQ(FaultLogTotal, 3u);

    Tick();  // the new header is read before the next event
    EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:1", "i:50"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1", "t:1"}));
    EXPECT_EQ(FaultLogTotal, 1u);
    EXPECT_EQ(FaultLogSeq, 1u);
    EXPECT_EQ(RotateRows().size(), 2u);  // the other tables are kept
}

TEST_F(FaultLogFailure, ADroppedRotationTableIsSetUpAgainAndTheStartIsWrittenThen)
{
    InitPage();
    // Each start is followed by a tick with the flag off; without it the second pass would be the
    // same rotation continuing, not a new start.
    for (int start = 0; start < 2; ++start) {
        theMachineState.ForcedRotationOn = 1;
        RotationTick();
        theMachineState.ForcedRotationOn = 0;
        RotationTick();
    }
    EXPECT_EQ(RotateHeader(), (Row{"t:2", "t:2"}));
    Exec("drop table tblQzRotateINFO;");
    theMachineState.ForcedRotationOn = 1;
    // This tick finds the table missing and only sets it up again. The start stays pending and is
    // written by the next tick, as row 1 of the new table.
    RotationTick();
    EXPECT_EQ(RotateRows(), (std::vector<Row>{{"i:0", "t:0", "t:0"}}));
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 0);
    RotationTick();
    EXPECT_EQ(RotateRows(), (std::vector<Row>{{"i:0", "t:1", "t:1"}, {"i:1", "t:20240507101112", "t:0"}}));
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 1);
}

struct UnreadHeaderCase {
    const char* name;
    bool mutexBusy;  // else the storage is not ready
};
void PrintTo(const UnreadHeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderUnreadAtStart : public FaultLogFailure, public ::testing::WithParamInterface<UnreadHeaderCase> {};

// The counters still hold their start values when the header could not be read. Writing from
// FaultLogSeq 1 would put code 90 into slot 2, which code 2 already has; with the header read
// first it goes to slot 4.
TEST_P(HeaderUnreadAtStart, IsReadBeforeTheFirstWriteSoNoSlotIsTakenTwice)
{
    Exec("insert into tblFAULT values('1','1','20240101000000','0','0');"
         "insert into tblFAULT values('2','2','20240101000000','0','0');"
         "insert into tblFAULT values('3','3','20240101000000','0','0');"
         "update tblFAULT set start_time = '3', end_time = '3' where seq_no = 0;"
         "insert into tblQzRotateINFO values('1','20240101000000','0');"
         "update tblQzRotateINFO set start_time = '1', end_time = '1' where rotate_no = 0;");
    if (GetParam().mutexBusy) {
        MutexHolder holder;
        EXPECT_FALSE(m_page->LoadFaultIndex());
        EXPECT_FALSE(m_page->LoadRotationIndex());
    } else {
        SetStorageReady(false);
        EXPECT_FALSE(m_page->LoadFaultIndex());
        EXPECT_FALSE(m_page->LoadRotationIndex());
        EXPECT_EQ(theMachineState.FaultDbReopen, 1);
        SetStorageReady(true);
    }
    // A failed load leaves both counters as SetUp made them.
    EXPECT_EQ(FaultLogSeq, 1u);
    EXPECT_EQ(FaultLogTotal, 0u);

    Tick();
    FaultLoggingArmed = 1;
    Tick();
    SetFaults({90});
    Tick();
    theMachineState.ForcedRotationOn = 1;
    RotationTick();
    // Only the closing pass has touched this row: code and start time are the old ones.
    EXPECT_EQ(FaultRow(2), (Row{"i:2", "i:2", "t:20240101000000", "t:20240507101112", "i:1"}));
    EXPECT_EQ(FaultRow(4), (Row{"i:4", "i:90", "t:20240507101112", "t:0", "i:0"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:4", "t:4"}));
    EXPECT_EQ(RotateHeader(), (Row{"t:2", "t:2"}));
    EXPECT_EQ(RotateRows().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderUnreadAtStart,
                         ::testing::Values(UnreadHeaderCase{"StorageNotReady", false},
                                           UnreadHeaderCase{"MutexBusy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The header names slot 2 as the last, so the next event takes slot 3, which already holds code 3.
// The logger must update that row, since an insert would give the slot two rows.
TEST_F(FaultLogFailure, ASlotThatHasARowIsOverwrittenNotInsertedAgain)
{
    // The header lags behind the rows (a header update lost on the panel).
    Exec("insert into tblFAULT values('1','1','20240101000000','0','1');"
         "insert into tblFAULT values('2','2','20240101000000','0','1');"
         "insert into tblFAULT values('3','3','20240101000000','20240101000001','1');"
         "update tblFAULT set start_time = '2', end_time = '2' where seq_no = 0;");
    StartArmed();
    SetFaults({60});
    Tick();
    EXPECT_EQ(DuplicateSlots(), std::vector<Row>{});
    // The overwritten row keeps the old end_time; err_end 0 is what marks it as open.
    EXPECT_EQ(FaultRow(3), (Row{"i:3", "i:60", "t:20240507101112", "t:20240101000001", "i:0"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:3", "t:3"}));
}

// Without a header the counters stay at 1 and 0, so the first event takes slot 2 and slot 1 stays
// empty. The header put back reads 1 and 2, the total and the last slot, and the second event
// moves it to 2 and 3.
TEST_F(FaultLogFailure, AMissingHeaderRowIsPutBackByTheNextEvent)
{
    Exec("delete from tblFAULT where seq_no = 0;");
    StartArmed();
    SetFaults({61});
    Tick();
    EXPECT_EQ(Query("select * from tblFAULT where seq_no = 0;"),
              (std::vector<Row>{{"i:0", "i:0", "t:1", "t:2", "i:-1"}}));
    EXPECT_EQ(SlotsAndCodes(), (std::vector<Row>{{"i:2", "i:61"}}));
    SetFaults({61, 62});
    Tick();
    // The second event must update the restored header, not insert another one.
    EXPECT_EQ(Query("select count(*) from tblFAULT where seq_no = 0;"), (std::vector<Row>{{"i:1"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:2", "t:3"}));
}

}  // namespace
}  // namespace faultlogtest
