// Arming of the fault logger: what it does before arming, and the first armed tick's closing
// of the rows an earlier run left open.
#include "FaultLogTestSupport.h"

namespace faultlogtest {
namespace {

using FaultArming = FaultLogFixture;

TEST_F(FaultArming, AFaultActiveBeforeArmingGetsNoRowWhileItLasts)
{
    InitPage();
    SetFaults({12});
    Tick();
    Tick();
    SetFaults({12, 13});
    Tick();
    SetFaults({12});
    Tick();  // 13 began and ended before arming: never written
    EXPECT_EQ(FaultRows().size(), 1u);

    FaultLoggingArmed = 1;
    Tick();
    Tick();
    EXPECT_EQ(FaultRows().size(), 1u);
    EXPECT_EQ(FaultLogTotal, 0u);

    SetFaults({});
    Tick();  // its end closes nothing
    EXPECT_EQ(FaultRows().size(), 1u);
    SetFaults({12});
    Tick();  // and it begins again
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:12", "t:20240507101112", "t:0", "i:0"}));
}

TEST_F(FaultArming, TheFirstArmedTickClosesStaleRowsOfInactiveCodesOnce)
{
    Exec("insert into tblFAULT values('1','4','20240101000000','0','0');"
         "insert into tblFAULT values('2','9','20240101000001','0','0');"
         "insert into tblFAULT values('3','4','20231201000000','20231201000100','1');"
         "update tblFAULT set start_time = '3', end_time = '3' where seq_no = 0;");
    InitPage();
    SetFaults({9});
    Tick();
    EXPECT_EQ(Query("select count(*) from tblFAULT where err_end = 0;"), (std::vector<Row>{{"i:2"}}));

    FaultLoggingArmed = 1;
    SetClock(2024, 7, 8, 9, 10, 11);
    Tick();
    EXPECT_EQ(FaultLogFirstRun, 1);
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:4", "t:20240101000000", "t:20240708091011", "i:1"}));
    EXPECT_EQ(FaultRow(2), (Row{"i:2", "i:9", "t:20240101000001", "t:0", "i:0"}));  // still active
    EXPECT_EQ(FaultRow(3), (Row{"i:3", "i:4", "t:20231201000000", "t:20231201000100", "i:1"}));
    EXPECT_EQ(FaultRows().size(), 4u);

    // Once a run: an open row that appears later is not closed by a later tick.
    Exec("insert into tblFAULT values('4','5','20240101000002','0','0');");
    SetClock(2024, 7, 8, 9, 10, 20);
    Tick();
    EXPECT_EQ(FaultRow(4), (Row{"i:4", "i:5", "t:20240101000002", "t:0", "i:0"}));

    // The code that was active at arming continues its old row and closes it when it ends.
    SetFaults({});
    Tick();
    EXPECT_EQ(FaultRow(2), (Row{"i:2", "i:9", "t:20240101000001", "t:20240708091020", "i:1"}));
    EXPECT_EQ(FaultLogTotal, 3u);
}

// The controller's fault bytes often come only after arming: a code left open by the previous
// run that is active at the first armed tick continues its row, it never gets a second one.
TEST_F(FaultArming, ACodeLeftOpenThatIsActiveAgainAtTheFirstArmedTickKeepsItsOneOpenRow)
{
    Exec("insert into tblFAULT values('1','9','20240101000001','0','0');"
         "insert into tblFAULT values('2','4','20240101000002','0','0');"
         "update tblFAULT set start_time = '2', end_time = '2' where seq_no = 0;");
    InitPage();
    Tick();  // before arming: no fault bits yet
    FaultLoggingArmed = 1;
    SetFaults({9, 10});
    SetClock(2024, 7, 8, 9, 10, 11);
    Tick();
    EXPECT_EQ(Query("select err_no, count(*) from tblFAULT where err_end = 0 group by err_no order by err_no;"),
              (std::vector<Row>{{"i:9", "i:1"}, {"i:10", "i:1"}}));
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:9", "t:20240101000001", "t:0", "i:0"}));
    EXPECT_EQ(FaultRow(2), (Row{"i:2", "i:4", "t:20240101000002", "t:20240708091011", "i:1"}));
    EXPECT_EQ(FaultRow(3), (Row{"i:3", "i:10", "t:20240708091011", "t:0", "i:0"}));  // new: it had no row
    EXPECT_EQ(FaultHeader(), (Row{"t:3", "t:3"}));

    Tick();
    SetFaults({});
    SetClock(2024, 7, 8, 9, 10, 30);
    Tick();
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:9", "t:20240101000001", "t:20240708091030", "i:1"}));
    EXPECT_EQ(FaultRows().size(), 4u);
}

TEST_F(FaultArming, AFirstArmedTickWithoutStorageEndsAndTheNextMakesThePass)
{
    Exec("insert into tblFAULT values('1','4','20240101000000','0','0');"
         "update tblFAULT set start_time = '1', end_time = '1' where seq_no = 0;");
    InitPage();
    Tick();
    FaultLoggingArmed = 1;
    SetStorageReady(false);
    SetFaults({30});
    Tick();
    EXPECT_FALSE(FaultDatabase().isOpen());
    EXPECT_EQ(theMachineState.FaultDbReopen, 1);
    EXPECT_EQ(FaultRows().size(), 2u);

    SetStorageReady(true);
    SetClock(2024, 7, 8, 9, 10, 11);
    Tick();
    EXPECT_TRUE(FaultDatabase().isOpen());
    EXPECT_EQ(theMachineState.FaultDbReopen, 0);
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:4", "t:20240101000000", "t:20240708091011", "i:1"}));
    EXPECT_EQ(FaultRow(2), (Row{"i:2", "i:30", "t:20240708091011", "t:0", "i:0"}));
}

}  // namespace
}  // namespace faultlogtest
