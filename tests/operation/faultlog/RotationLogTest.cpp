// The forced-rotation log in tblQzRotateINFO: one row per start of forced rotation, a ring of 10.
#include "FaultLogTestSupport.h"

namespace faultlogtest {
namespace {

using RotationLog = FaultLogFixture;

TEST_F(RotationLog, EachStartIsOneRowAndTheEleventhOverwritesRowOne)
{
    // The header row has to exist before the first start is logged; row numbers and totals
    // continue from it.
    InitPage();  // not gated by the fault logger's arming
    for (int start = 1; start <= 10; ++start) {
        // The start number doubles as the seconds, so the tenth row must end in 10 and a stamp
        // taken at another start would show.
        SetClock(2024, 3, 1, 12, 0, start);
        theMachineState.ForcedRotationOn = 1;
        RotationTick();
        RotationTick();  // still on: nothing new
        theMachineState.ForcedRotationOn = 0;
        RotationTick();  // turning it off writes nothing
    }
    // Ten starts plus the header in row 0.
    EXPECT_EQ(RotateRows().size(), 11u);
    EXPECT_EQ(RotateHeader(), (Row{"t:10", "t:10"}));
    EXPECT_EQ(Query("select * from tblQzRotateINFO where rotate_no = 10;"),
              (std::vector<Row>{{"i:10", "t:20240301120010", "t:0"}}));

    // The eleventh start takes slot (11 - 1) % 10 + 1 = 1. Its row is reused, so the table stays
    // at 11 rows while the total in the header moves on to 11.
    SetClock(2024, 3, 2, 8, 30, 0);
    theMachineState.ForcedRotationOn = 1;
    RotationTick();
    EXPECT_EQ(Query("select * from tblQzRotateINFO where rotate_no = 1;"),
              (std::vector<Row>{{"i:1", "t:20240302083000", "t:0"}}));
    EXPECT_EQ(RotateHeader(), (Row{"t:11", "t:1"}));
    EXPECT_EQ(RotateLogTotal, 11u);
    EXPECT_EQ(RotateLogSeq, 1u);
    EXPECT_EQ(RotateRows().size(), 11u);
    EXPECT_EQ(DuplicateSlots("tblQzRotateINFO", "rotate_no"), std::vector<Row>{});
}

TEST_F(RotationLog, AStartSeenWithoutStorageIsWrittenOnceTheStorageIsBack)
{
    InitPage();
    SetStorageReady(false);
    theMachineState.ForcedRotationOn = 1;
    RotationTick();
    // The flag stays 0, which leaves the start pending for a later tick.
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 0);
    EXPECT_EQ(theMachineState.FaultDbReopen, 1);
    EXPECT_FALSE(FaultDatabase().isOpen());
    // Only the header row is there.
    EXPECT_EQ(RotateRows().size(), 1u);

    SetStorageReady(true);
    // The first tick writes the pending start; the second must not write it again.
    RotationTick();
    RotationTick();
    EXPECT_EQ(theMachineState.ForcedRotationLogged, 1);
    EXPECT_EQ(RotateRows(), (std::vector<Row>{{"i:0", "t:1", "t:1"}, {"i:1", "t:20240507101112", "t:0"}}));
}

}  // namespace
}  // namespace faultlogtest
