// The fault ring of tblFAULT: rows, slots, the header, the wrap and the order within a tick.
#include "FaultLogTestSupport.h"

namespace faultlogtest {
namespace {

using FaultRing = FaultLogFixture;

TEST_F(FaultRing, FirstFaultOfAnEmptyDatabaseBecomesRowOneAndItsEndIsFilledIn)
{
    InitPage();
    EXPECT_EQ(FaultLogTotal, 0u);
    EXPECT_EQ(FaultLogSeq, 0u);  // the empty header's newest slot
    FaultLoggingArmed = 1;
    Tick();  // first armed tick, nothing active

    SetClock(2024, 5, 7, 10, 11, 12);
    SetFaults({5});
    Tick();
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:5", "t:20240507101112", "t:0", "i:0"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1", "t:1"}));
    EXPECT_EQ(FaultRows().size(), 2u);
    EXPECT_EQ(FaultLogTotal, 1u);
    EXPECT_EQ(FaultLogSeq, 1u);

    Tick();  // still active: nothing new
    EXPECT_EQ(FaultRows().size(), 2u);

    SetClock(2024, 5, 7, 10, 12, 0);
    SetFaults({});
    Tick();
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:5", "t:20240507101112", "t:20240507101200", "i:1"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1", "t:1"}));
    // The header keeps err_no 0 and the seed's err_end -1.
    EXPECT_EQ(FaultRow(0), (Row{"i:0", "i:0", "t:1", "t:1", "i:-1"}));
}

TEST_F(FaultRing, FaultsBeginningInOneTickTakeConsecutiveSlotsInAscendingCodeOrder)
{
    InitPage();
    FaultLoggingArmed = 1;
    Tick();
    SetFaults({128, 70, 3, 64, 9});
    Tick();
    const std::vector<Row> rows = Query("select seq_no, err_no from tblFAULT where seq_no > 0 order by seq_no;");
    EXPECT_EQ(rows, (std::vector<Row>{{"i:1", "i:3"}, {"i:2", "i:9"}, {"i:3", "i:64"}, {"i:4", "i:70"},
                                      {"i:5", "i:128"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:5", "t:5"}));
}

TEST_F(FaultRing, AllCodesActiveAtOnceAreWrittenWithinTheBytes)
{
    InitPage();
    FaultLoggingArmed = 1;
    Tick();
    std::vector<int> all;
    for (int code = 1; code <= 128; ++code)
        all.push_back(code);
    SetFaults(all);
    Tick();
    EXPECT_EQ(Query("select count(*), min(err_no), max(err_no) from tblFAULT where seq_no > 0;"),
              (std::vector<Row>{{"i:128", "i:1", "i:128"}}));
    SetFaults({});
    Tick();
    EXPECT_EQ(Query("select count(*) from tblFAULT where err_end = 0;"), (std::vector<Row>{{"i:0"}}));
}

TEST_F(FaultRing, AnEndingCodeClosesEveryOpenRowOfTheCodeWithOneEndTime)
{
    // Two rows of code 7 left open by an earlier run (the code began again without ending) and
    // one open row of code 8.
    Exec("insert into tblFAULT values('1','7','20240101000000','0','0');"
         "insert into tblFAULT values('2','8','20240101000001','0','0');"
         "insert into tblFAULT values('3','7','20240101000002','0','0');"
         "update tblFAULT set start_time = '3', end_time = '3' where seq_no = 0;");
    SetFaults({7, 8});
    InitPage();
    Tick();  // before arming: only follows the bits
    FaultLoggingArmed = 1;
    Tick();  // the first armed tick keeps the rows of active codes open
    EXPECT_EQ(Query("select count(*) from tblFAULT where err_end = 0;"), (std::vector<Row>{{"i:3"}}));

    SetClock(2024, 6, 1, 8, 0, 30);
    SetFaults({8});
    Tick();
    EXPECT_EQ(Query("select seq_no, end_time, err_end from tblFAULT where err_no = 7 order by seq_no;"),
              (std::vector<Row>{{"i:1", "t:20240601080030", "i:1"}, {"i:3", "t:20240601080030", "i:1"}}));
    EXPECT_EQ(FaultRow(2), (Row{"i:2", "i:8", "t:20240101000001", "t:0", "i:0"}));
}

// Writes `count` more faults: all codes (up to 128 at once) begin in one tick and end in the
// next, so that each begin is one event.
void WriteFaultEvents(FaultLogFixture& fixture, int count, void (FaultLogFixture::*tick)())
{
    while (count > 0) {
        const int batch = count < 128 ? count : 128;
        std::vector<int> codes;
        for (int code = 1; code <= batch; ++code)
            codes.push_back(code);
        FaultLogFixture::SetFaults(codes);
        (fixture.*tick)();
        FaultLogFixture::SetFaults({});
        (fixture.*tick)();
        count -= batch;
    }
}

class FaultRingWrap : public FaultLogFixture {
protected:
    void SetUp() override
    {
        FaultLogFixture::SetUp();
        // Thousands of single-statement transactions; the file's durability is not under test.
        FaultDatabase().execDML(L"pragma synchronous = off;");
        InitPage();
        FaultLoggingArmed = 1;
        Tick();
    }
    void Events(int count) { WriteFaultEvents(*this, count, &FaultLogFixture::Tick); }
    void ExpectRingIntact(int rows)
    {
        EXPECT_EQ(DuplicateSlots(), std::vector<Row>{});
        EXPECT_EQ(Query("select count(*), min(seq_no), max(seq_no) from tblFAULT;"),
                  (std::vector<Row>{{"i:" + std::to_string(rows + 1), "i:0", "i:" + std::to_string(rows)}}));
        EXPECT_EQ(Query("select err_no, err_end from tblFAULT where seq_no = 0;"),
                  (std::vector<Row>{{"i:0", "i:-1"}}));
    }
};

TEST_F(FaultRingWrap, TheRingFillsToRowThousandThenOverwritesFromRowOne)
{
    SetClock(2024, 1, 1, 0, 0, 0);
    Events(999);
    ExpectRingIntact(999);
    SetClock(2024, 1, 2, 0, 0, 0);
    Events(1);  // the 1000th
    EXPECT_EQ(FaultHeader(), (Row{"t:1000", "t:1000"}));
    EXPECT_EQ(FaultRow(1000), (Row{"i:1000", "i:1", "t:20240102000000", "t:20240102000000", "i:1"}));
    ExpectRingIntact(1000);

    // The 1001st overwrites row 1 and keeps its end time until the new fault ends.
    SetClock(2024, 1, 3, 0, 0, 0);
    SetFaults({42});
    Tick();
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:42", "t:20240103000000", "t:20240101000000", "i:0"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1001", "t:1"}));
    EXPECT_EQ(FaultLogTotal, 1001u);
    EXPECT_EQ(FaultLogSeq, 1u);
    SetClock(2024, 1, 3, 0, 0, 5);
    SetFaults({});
    Tick();
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:42", "t:20240103000000", "t:20240103000005", "i:1"}));
    ExpectRingIntact(1000);

    SetClock(2024, 1, 4, 0, 0, 0);
    Events(998);  // the 1999th
    SetClock(2024, 1, 5, 0, 0, 0);
    SetFaults({77});
    Tick();  // the 2000th
    EXPECT_EQ(FaultRow(1000), (Row{"i:1000", "i:77", "t:20240105000000", "t:20240102000000", "i:0"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:2000", "t:1000"}));
    SetFaults({77, 78});
    Tick();  // the 2001st
    EXPECT_EQ(FaultRow(1), (Row{"i:1", "i:78", "t:20240105000000", "t:20240103000005", "i:0"}));
    EXPECT_EQ(FaultHeader(), (Row{"t:2001", "t:1"}));
    ExpectRingIntact(1000);
}

TEST_F(FaultRingWrap, ARestartContinuesTheRingFromItsHeader)
{
    Events(1003);
    EXPECT_EQ(FaultHeader(), (Row{"t:1003", "t:3"}));

    // A new run: the counters back at their start values, then the header is read.
    FaultLogSeq = 1;
    FaultLogTotal = 0;
    FaultLogIndexRead = 0;
    FaultLogFirstRun = 0;
    FaultLoggingArmed = 0;
    InitPage();
    EXPECT_EQ(FaultLogTotal, 1003u);
    EXPECT_EQ(FaultLogSeq, 3u);
    FaultLoggingArmed = 1;
    Tick();
    SetFaults({99});
    Tick();
    EXPECT_EQ(Query("select err_no from tblFAULT where seq_no = 4;"), (std::vector<Row>{{"i:99"}}));
    EXPECT_EQ(FaultHeader(), (Row{"t:1004", "t:4"}));
    ExpectRingIntact(1000);
}

struct StampCase {
    int year, month, day, hour, minute, second;
    const wchar_t* stamp;
};

TEST(FaultTimeStamp, TakesTheControllersClockItemsReducedToTheirRanges)
{
    const StampCase cases[] = {
        {2024, 5, 7, 10, 11, 12, L"20240507101112"},
        {0, 0, 0, 0, 0, 0, L"00000000000000"},
        {2023, 12, 31, 23, 59, 59, L"20231231235959"},
        {2023, 13, 32, 24, 60, 61, L"20230000000001"},  // month mod 13, day mod 32, hour mod 24, ...
        {2023, 25, 40, 47, 119, 255, L"20231208235915"},
        {65535, 255, 255, 255, 255, 255, L"655350831151515"},  // the year is not cut to four digits
    };
    for (const StampCase& c : cases) {
        FaultLogFixture::SetClock(c.year, c.month, c.day, c.hour, c.minute, c.second);
        wchar_t stamp[32];
        FormatFaultTimeStamp(stamp);
        EXPECT_EQ(std::wstring(stamp), c.stamp) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(FaultLogHeaderText, ReadsTheLeadingDecimalDigits)
{
    const std::pair<const wchar_t*, DWORD> cases[] = {
        {L"1001", 1001}, {L"0", 0}, {L"", 0}, {nullptr, 0}, {L"12ab", 12}, {L"-1", 0}, {L" 5", 0}, {L"007", 7},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(LeadingDecimal(text), value) << (text ? WideToUtf8(text) : "null");
}

}  // namespace
}  // namespace faultlogtest
