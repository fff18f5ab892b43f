// The commissioning link's protocol: splitting the received stream, reading server records,
// applying results and acknowledgements, the records sent, the time texts and the water
// upload's rhythm on a fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/MachineState.h"
#include "machine/ServerTime.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "service/PumpTestLink.h"
#include "service/PumpTestLog.h"

namespace fs = std::filesystem;

namespace {

// Feeds the blocks to one splitter in order, like separate reads from a stream, and gathers the
// lines as they come out. The splitter belongs to the caller, because an unfinished line has to
// survive from one block to the next.
std::vector<std::string> SplitAll(CLineSplitter& splitter, const std::vector<std::string>& blocks)
{
    std::vector<std::string> lines;
    for (const std::string& block : blocks)
        for (const std::string& line : splitter.Split(block.c_str(), static_cast<int>(block.size())))
            lines.push_back(line);
    return lines;
}

TEST(LineSplitter, JoinsBlocksAndSkipsEmptyLines)
{
    // The first case cuts a record inside its identity: "1|BC|01BC0000" has no line end, so it is
    // held until "0001|SJ:x" completes it. The second shows that \r\n, \n and a lone \r each end a
    // line, while the "d" after the last one stays held and is not returned.
    const struct {
        std::vector<std::string> blocks;
        std::vector<std::string> lines;
    } cases[] = {
        {{"1|BC|01BC0000", "0001|SJ:x\r\n2|BC|a\r\n"}, {"1|BC|01BC00000001|SJ:x", "2|BC|a"}},
        {{"a\r\nb\nc\rd"}, {"a", "b", "c"}},
        {{"\r\n\r\n\n"}, {}},
        {{"half", "", " more\n"}, {"half more"}},
        {{std::string(600, 'x') + "\nok\n"}, {"ok"}},  // a line over 511 characters is dropped whole
    };
    for (const auto& c : cases) {
        // Each case needs a new splitter: bytes still held, such as the "d" of the second case,
        // would otherwise run into the next case's first block.
        CLineSplitter splitter;
        EXPECT_EQ(SplitAll(splitter, c.blocks), c.lines);
    }
}

TEST(LineSplitter, DropsHeldBytesThatWouldOverflow)
{
    CLineSplitter splitter;
    // 3000 bytes without a line end give no line and are all held. The next block adds 2000 + 1 +
    // 3 + 1 = 2005 bytes, so keeping both would take 5005.
    const std::string unfinished(3000, 'a');
    EXPECT_TRUE(splitter.Split(unfinished.c_str(), 3000).empty());
    const std::string more = std::string(2000, 'b') + "\nend\n";
    // The held 3000 bytes are dropped; the 2000-byte line is too long to be a line.
    EXPECT_EQ(splitter.Split(more.c_str(), static_cast<int>(more.size())), std::vector<std::string>{"end"});
    // The block ends with the line end after "end", so no unfinished rest remains.
    EXPECT_EQ(splitter.HeldBytes(), 0u);
}

TEST(ServerRecord, MalformedLinesAreNoRecords)
{
    // The lines without a remark fail on a kind that is not a number, a second field other than
    // BC, and fields that are empty or absent.
    const char* const bad[] = {
        "11|BC",                       // two fields
        "19|BC|01BC00000001|KDZX:1",  // kind out of range
        "x|BC|01BC00000001|KDZX:1",
        "11|XC|01BC00000001|KDZX:1",
        "11|BC|01BC0000001|KDZX:1",  // eleven characters
        "",
        "|||",
    };
    for (const char* line : bad) {
        ServerRecord record;
        int kind = -1;
        EXPECT_FALSE(SplitServerRecord(line, record, kind)) << line;
    }
    ServerRecord record;
    int kind = -1;
    // One accepted line carries the tolerated oddities together: blanks around BC and around a
    // name, an entry without a colon, an entry without a value, a repeated name and a closing bar.
    ASSERT_TRUE(SplitServerRecord("11| BC |01BC00000001|KDZX:1|ID:99|noColon| KDYX :|KDZX:0|", record, kind));
    EXPECT_EQ(kind, 11);
    EXPECT_EQ(record["ID"], "11");  // a header entry keeps its value
    EXPECT_EQ(record["KDZX"], "1");  // the first value stays
    EXPECT_EQ(record["KDYX"], "");
    EXPECT_EQ(record.count("noColon"), 0u);
    // The header fields are filed beside the entries: the kind under ID, the identity under
    // PUMPID.
    EXPECT_EQ(record["PUMPID"], "01BC00000001");
}

TEST(ServerRecord, ItemValuesGiveResults)
{
    // An empty value counts as 2, a number that fits a byte counts as itself once blanks are
    // trimmed, and text that is not a plain number gives 255. A number above 255 is unusable,
    // which differs from a result of 255.
    const struct {
        const char* value;
        bool usable;
        BYTE result;
    } cases[] = {{"", true, 2}, {"1", true, 1}, {" 0 ", true, 0}, {"255", true, 255}, {"256", false, 0},
                 {"99999999999", false, 0}, {"ok", true, 255}, {"-1", true, 255}, {"7", true, 7}};
    for (const auto& c : cases) {
        // 123 is none of the expected results, so a usable value that left the output unwritten
        // would be noticed.
        BYTE result = 123;
        EXPECT_EQ(ItemResultOf(c.value, result), c.usable) << c.value;
        if (c.usable) {
            EXPECT_EQ(result, c.result) << c.value;
        }
    }
}

TEST(ServerTime, TextsAndCalendarSecondsAreInverses)
{
    // Month, day and time may have one digit. 2024-2-29 passes as a leap day and 2023-2-29 does
    // not; the years 1999 and 2100 are refused, and so is a date without a time.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"2013-5-6 7:08:09", true}, {"2024-2-29 23:59:59", true}, {"2023-2-29 1:1:1", false},
                 {"1999-12-31 1:1:1", false}, {"2100-1-1 0:0:0", false}, {"2024-13-1 0:0:0", false},
                 {"2024-1-1 24:0:0", false}, {"2024-1-1 0:60:0", false}, {"2024-1-1", false}, {"", false}};
    for (const auto& c : cases) {
        CalendarTime t;
        EXPECT_EQ(ParseServerTimeText(c.text, t), c.valid) << c.text;
        // A refused text leaves no fields worth converting, so only valid ones make the round trip
        // to seconds and back.
        if (!c.valid)
            continue;
        const DWORD seconds = CalendarSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
        const CalendarTime back = CalendarFields(seconds);
        EXPECT_EQ(back.year, t.year);
        EXPECT_EQ(back.month, t.month);
        EXPECT_EQ(back.day, t.day);
        EXPECT_EQ(back.hour, t.hour);
        EXPECT_EQ(back.minute, t.minute);
        EXPECT_EQ(back.second, t.second);
    }
    // The three date fields are packed into one number for a single comparison: 2013 * 10000 + 5 *
    // 100 + 6 = 20130506.
    const CalendarTime t = CalendarFields(CalendarSeconds(2013, 5, 6, 7, 8, 9));
    EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20130506);
}

// Gives each test its own directory as device root, a newly opened log, a known pump identity and
// a set server time. The log, the received bytes, the mode and the time base are globals, so a
// test must not rely on what an earlier one left in them.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/pump-testlink-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "VornKW");
        SetDeviceRoot(root.string());
        SetStorageReady(true);
        ResetTestLog();
        ResetPumpTestValues();
        // Opening comes after the root, the storage flag and the reset, because the database file
        // is created under the root set above and nothing opens while storage is not ready.
        ASSERT_EQ(OpenTestLog(), 1);
        // Clearing the whole frame also zeroes bytes 30 and 31, the upper half of the pump number,
        // which are not set below.
        for (auto& b : theMachineState.RxData[1])
            b = 0;
        // Byte 26 becomes the "07" in front of BC. The pump number follows from byte 28 with the
        // lowest byte first: 0x39 + 0x30 * 256 = 57 + 12288 = 12345, sent as 00012345.
        theMachineState.RxData[1][26] = 7;
        theMachineState.RxData[1][28] = 0x39;  // 12345
        theMachineState.RxData[1][29] = 0x30;
        ServerTimeBase.Renew(CalendarSeconds(2024, 3, 1, 8, 0, 0));
    }
    void TearDown() override
    {
        ResetTestLog();
        ServerTimeBase.Reset();
        PumpTestMode = 0;
        fs::remove_all(root);
    }
    // Records made here differ only in their begin time, which is what an acknowledgement names
    // and what the upload tests compare.
    static WaterLogRecord Water(DWORD begin)
    {
        WaterLogRecord r;
        r.dwBeginDateTime = begin;
        r.ucPumpState = 3;
        return r;
    }
    fs::path root;
};

TEST_F(LinkFixture, ItemRecordSetsResultsOfItsKindOnly)
{
    ServerRecord record;
    int kind = 0;
    // KDZX and KDYX set items 1 and 2, and KD1BZK:300 does not fit a byte. MDZX is the slow list's
    // code for data id 1; here it must change neither kind 12 nor this kind's own first item. The
    // call returns 0, the lower of the two results applied.
    ASSERT_TRUE(SplitServerRecord("11|BC|07BC00012345|KDZX:1|KDYX:0|MDZX:0|ID:0|KD1BZK:300", record, kind));
    EXPECT_EQ(ApplyItemResults(record, 11), 0);
    EXPECT_EQ(GetTestItem(11, 1).ucResult, 1);
    EXPECT_EQ(GetTestItem(11, 2).ucResult, 0);
    EXPECT_EQ(GetTestItem(11, 3).ucResult, 255);  // 300 changes nothing
    EXPECT_EQ(GetTestItem(12, 1).ucResult, 255);
    EXPECT_NE(GetTestItem(11, 1).dwTransmitDateTime, 0u);
    // Only header entries: nothing to judge.
    ASSERT_TRUE(SplitServerRecord("5|BC|07BC00012345|DT0DYZX:", record, kind));
    // The empty value of this kind 5 item counts as 2, which is both stored and returned.
    EXPECT_EQ(ApplyItemResults(record, 5), 2);
    EXPECT_EQ(GetTestItem(5, 1).ucResult, 2);
    // PUMPID is a name the header has already filled, so no item is judged and the call returns
    // 255.
    ASSERT_TRUE(SplitServerRecord("7|BC|07BC00012345|PUMPID:1", record, kind));
    EXPECT_EQ(ApplyItemResults(record, 7), 255);
}

TEST_F(LinkFixture, RecordsSentCarryThePumpIdAndTheRightItems)
{
    EXPECT_EQ(FormatHeartbeat(), "0|BC|07BC00012345\r\n");
    SetItemValue(7, 1, L"35", FALSE);
    SetItemValue(7, 2, L"0", FALSE);
    // With the flag false, the second item and its value "0" are left out; with true it is sent as
    // well.
    EXPECT_EQ(FormatItemRecord(7, GetTestItems(7), false), "7|BC|07BC00012345|ZYLFYLD:35\r\n");
    EXPECT_EQ(FormatItemRecord(7, GetTestItems(7), true), "7|BC|07BC00012345|ZYLFYLD:35|ZYLFYLX:0\r\n");
    // An item that has received result 1 is not sent again, even with the flag true, so only the
    // second one remains.
    SetItemResultByCode(7, L"ZYLFYLD", 1, 5, FALSE);
    EXPECT_EQ(FormatItemRecord(7, GetTestItems(7), true), "7|BC|07BC00012345|ZYLFYLX:0\r\n");
    // Kind 8 has items but no values yet, and kind 13 has no items. Both give an empty text and
    // not a bare header.
    EXPECT_EQ(FormatItemRecord(8, GetTestItems(8), true), "");
    EXPECT_EQ(FormatItemRecord(13, {}, true), "");
    WaterLogRecord r = Water(CalendarSeconds(2024, 5, 7, 13, 4, 9));
    r.DSPID = 3;
    // A float holds 45.25 exactly, so one decimal is a true tie; the expected text has 45.2, not
    // 45.3.
    r.fOilTemperature = 45.25f;
    EXPECT_EQ(FormatWaterRecord(r),
              "13|BC|07BC00012345|DSPID:3|DSKSSJ:2024-05-07 13:04:09|DSKJST:0|DSYKST:0|DSGDY:0|DSBSZT:3|DSPL:0|"
              "DSHXCS:0|DSZXTYL:0|DSJBYL:0|DSYW:45.2\r\n");
}

// A fake clock: records each sleep and answers the acknowledgement waits from a script.
class FakeClock : public CWaterUploadClock {
public:
    // Pauses are noted in order and not waited out, so a test can compare the upload's rhythm as a
    // list.
    std::vector<DWORD> sleeps;
    std::vector<int> acks;  // per wait: 1 a right ack arrives, 2 a wrong one, 0 none
    // Counts the waits and is also the position in the script. A test reads it to see whether the
    // upload waited at all.
    size_t waits = 0;
    int rounds = 0;
    bool Sleep(DWORD ms) override
    {
        sleeps.push_back(ms);
        // The first seven pauses return true and the eighth false. The count is of pauses, not of
        // upload rounds, and the tests here stay below it with at most four.
        return ++rounds < 8;
    }
    // Noted like a plain pause, so idle waits appear in the same list; no new record ever cuts one
    // short.
    bool SleepUntilRecord(DWORD ms) override { return Sleep(ms); }
    bool WaitForAck(DWORD ms) override
    {
        EXPECT_EQ(ms, WATER_ACK_WAIT_MS);
        // Past the end of the script no acknowledgement comes, so an empty script means none at
        // all.
        const int ack = waits < acks.size() ? acks[waits] : 0;
        ++waits;
        if (ack == 0)
            return false;
        DWORD index = 0;
        // The reply is built from the record pending at this moment, so the script needs no begin
        // times. A wrong reply names one second later, which for records at base and base + 1 is
        // the next stored record, and even that must not count.
        const WaterLogRecord pending = GetPendingWaterLog(&index);
        ServerRecord record{{"DSKSSJ", ""}};
        const CalendarTime t = CalendarFields(ack == 1 ? pending.dwBeginDateTime : pending.dwBeginDateTime + 1);
        char text[40];
        std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        record["DSKSSJ"] = text;
        AckWaterTestRecord(record);
        // The wait succeeds after a wrong acknowledgement too, so its return value alone does not
        // tell the upload that its record was accepted.
        return true;  // the event is set by every kind-13 record
    }
    // Nothing to clear: the answers come from the script and no event can stay set from an earlier
    // round.
    void ClearAck() override {}
};

// RecordSend has no object to write to, so it notes the begin times here. A test that sends
// through it clears the list first.
std::vector<DWORD> g_sent;
bool RecordSend(const WaterLogRecord& r)
{
    g_sent.push_back(r.dwBeginDateTime);
    return true;
}
bool LinkDownSend(const WaterLogRecord&) { return false; }

TEST_F(LinkFixture, WaterUploadWithRightWrongAndNoAcknowledgements)
{
    const DWORD base = CalendarSeconds(2024, 1, 1, 0, 0, 0);
    // In the second case round one sends base, gets a wrong reply and pauses; round two sends base
    // again and round three base + 1, both acknowledged, so the index ends at 2. In the first case
    // the third round finds nothing left to send and only idles.
    const struct {
        std::vector<int> acks;
        std::vector<DWORD> sentOffsets;  // begin times sent, minus base
        std::vector<DWORD> firstSleeps;
        DWORD pendingAfter;
    } cases[] = {
        // Both acknowledged: 500 ms between, then idle.
        {{1, 1}, {0, 1}, {WATER_NEXT_MS, WATER_NEXT_MS, WATER_IDLE_MS}, 2},
        // A wrong acknowledgement counts as none: pause, then the same record again.
        {{2, 1, 1}, {0, 0, 1}, {WATER_IDLE_MS, WATER_NEXT_MS, WATER_NEXT_MS}, 2},
        // No acknowledgement at all: the first record again after every pause.
        {{}, {0, 0, 0}, {WATER_IDLE_MS, WATER_IDLE_MS, WATER_IDLE_MS}, 0},
    };
    for (const auto& c : cases) {
        // Memory and file both go between cases: a kept file would bring back records with the
        // same begin times, and InsertWaterLog refuses those.
        ResetTestLog();
        fs::remove(root / "VornKW" / "PumpTestLog_V2.db");
        ASSERT_EQ(OpenTestLog(), 1);
        ASSERT_EQ(InsertWaterLog(Water(base)), 1);
        ASSERT_EQ(InsertWaterLog(Water(base + 1)), 1);
        g_sent.clear();
        FakeClock clock;
        clock.acks = c.acks;
        long long last = -1;
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE(WaterUploadRound(clock, last, RecordSend));
        std::vector<DWORD> sentOffsets;
        for (DWORD t : g_sent)
            sentOffsets.push_back(t - base);
        EXPECT_EQ(sentOffsets, c.sentOffsets);
        EXPECT_EQ(clock.sleeps, c.firstSleeps);
        // The index counts from zero and names the first record still to be acknowledged, so 2
        // means that both are done.
        EXPECT_EQ(PendingWaterIndex, c.pendingAfter);
    }
}

TEST_F(LinkFixture, WaterRecordThatCouldNotGoWaitsNoAcknowledgement)
{
    ASSERT_EQ(InsertWaterLog(Water(1000)), 1);
    FakeClock clock;
    // A right acknowledgement stands ready. If the upload waited for it after a failed send, the
    // index would move past a record that never left.
    clock.acks = {1};
    long long last = -1;
    ASSERT_TRUE(WaterUploadRound(clock, last, LinkDownSend));
    EXPECT_EQ(clock.waits, 0u);
    EXPECT_EQ(clock.sleeps, std::vector<DWORD>{WATER_IDLE_MS});
    EXPECT_EQ(PendingWaterIndex, 0u);
}

TEST_F(LinkFixture, WaterStoreDropsRepeatsWithinTwentyMinutes)
{
    // The last record and its tick are set by hand, so the first call below meets an equal record
    // from the same moment.
    PumpTestMode = 1;
    LastWaterRecord = WaterLogRecord{};
    LastWaterTick = GetTickCount();
    WaterLogRecord r;
    StoreWaterTestRecord(r);  // the same five bytes as the last, just now: dropped
    r.ucPumpState = 4;
    // Read before storing, because the server time may move on in between; the stored begin time
    // can only be compared with a lower bound.
    const DWORD begin = GetServerTime();
    StoreWaterTestRecord(r);
    FlushTestLogWrites();
    std::vector<WaterLogRecord> log;
    EXPECT_EQ(CopyWaterLog(log), 1);
    EXPECT_EQ(log[0].ucPumpState, 4);
    EXPECT_GE(log[0].dwBeginDateTime, begin);
    // Older than twenty minutes: the same state is stored again (a new begin time needed).
    LastWaterTick = GetTickCount() - 1200001;
    // The tick just set lies 1200001 ms back, one more than 20 * 60 * 1000.
    ServerTimeBase.Renew(GetServerTime() + 5);
    StoreWaterTestRecord(r);
    FlushTestLogWrites();
    EXPECT_EQ(CopyWaterLog(log), 2);
    // Outside the mode nothing is stored.
    PumpTestMode = 0;
    // State 9 differs from the stored 4, so it is the mode and not the check for repeats that
    // keeps this record out.
    r.ucPumpState = 9;
    StoreWaterTestRecord(r);
    FlushTestLogWrites();
    EXPECT_EQ(CopyWaterLog(log), 2);
}

// A pump number of nine digits makes a thirteen-character identity; the server's replies that
// carry it are the display's own.
TEST_F(LinkFixture, ALongPumpIdIsAcceptedWhenItIsTheDisplaysOwn)
{
    // With the lowest byte first, the four bytes give 0x05F5E100 = 100000000, the first number
    // that eight digits cannot hold.
    theMachineState.RxData[1][28] = 0x00;  // 100000000
    theMachineState.RxData[1][29] = 0xE1;
    theMachineState.RxData[1][30] = 0xF5;
    theMachineState.RxData[1][31] = 0x05;
    ASSERT_EQ(FormatHeartbeat(), "0|BC|07BC100000000\r\n");
    // Twelve characters pass on their form alone: 07BC10000000 is not this display's identity
    // either. Thirteen pass only when they equal its own, after trimming, and fourteen are
    // refused.
    const struct {
        const char* line;
        bool record;
    } cases[] = {
        {"1|BC|07BC100000000|SJ:2013-5-6 7:08:09", true},
        {"1|BC| 07BC100000000 |SJ:2013-5-6 7:08:09", true},
        {"1|BC|07BC100000001|SJ:2013-5-6 7:08:09", false},  // another machine's
        {"1|BC|07BC10000000|SJ:2013-5-6 7:08:09", true},    // twelve characters, as ever
        {"1|BC|07BC1000000000|SJ:2013-5-6 7:08:09", false},
    };
    for (const auto& c : cases) {
        ServerRecord record;
        int kind = -1;
        EXPECT_EQ(SplitServerRecord(c.line, record, kind), c.record) << c.line;
    }
}

// ParseServerTimeText refuses years such as 1999, yet a record stored without a clock begins in
// 1970 and its acknowledgement must still match.
TEST_F(LinkFixture, AcknowledgementNamesTheBeginTimeAsSentWhateverTheYear)
{
    ASSERT_EQ(InsertWaterLog(Water(5)), 1);  // stored before any clock: 1970-01-01 00:00:05
    ASSERT_EQ(InsertWaterLog(Water(6)), 1);
    const struct {
        const char* text;
        bool names;
    } cases[] = {
        {"1970-01-01 00:00:05", true},  // the text sent
        {"1970-1-1 0:0:5", true},       // the same seconds
        {"1970-01-01 00:00:06", false},
        {"1970-01-00 24:00:05", false},  // no calendar date, though it counts to the same seconds
        {"1969-12-31 23:59:59", false},
        {"", false},
        {"1970-01-01", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesBeginTime(c.text, 5), c.names) << c.text;
    EXPECT_EQ(WaterTimeText(5), "1970-01-01 00:00:05");
    EXPECT_FALSE(AckWaterTestRecord(ServerRecord{{"DSKSSJ", "1970-01-01 00:00:06"}})) << "not the pending one";
    EXPECT_EQ(PendingWaterIndex, 0u);
    EXPECT_TRUE(AckWaterTestRecord(ServerRecord{{"DSKSSJ", "1970-01-01 00:00:05"}}));
    EXPECT_EQ(PendingWaterIndex, 1u);
    // The second record is pending by now, so a repeated reply for the first no longer matches and
    // cannot move the index again.
    EXPECT_FALSE(AckWaterTestRecord(ServerRecord{{"DSKSSJ", "1970-01-01 00:00:05"}})) << "acknowledged once";
    EXPECT_EQ(PendingWaterIndex, 1u);
}

TEST_F(LinkFixture, RecordsOf1970AreAcknowledgedOnceAndNotSentAgain)
{
    ASSERT_EQ(InsertWaterLog(Water(5)), 1);
    ASSERT_EQ(InsertWaterLog(Water(6)), 1);
    g_sent.clear();
    FakeClock clock;
    clock.acks = {1, 1};
    long long last = -1;
    // Two records and four rounds: the last two rounds have nothing to send and must only idle.
    for (int round = 0; round < 4; ++round)
        ASSERT_TRUE(WaterUploadRound(clock, last, RecordSend));
    EXPECT_EQ(g_sent, (std::vector<DWORD>{5, 6}));
    EXPECT_EQ(PendingWaterIndex, 2u);
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{WATER_NEXT_MS, WATER_NEXT_MS, WATER_IDLE_MS, WATER_IDLE_MS}));
}

TEST_F(LinkFixture, ARecordWithoutABeginTimeHoldsUpNoneAfterIt)
{
    ASSERT_EQ(InsertWaterLog(Water(0)), 1);  // as an older display stored it
    ASSERT_EQ(InsertWaterLog(Water(1)), 1);
    g_sent.clear();
    FakeClock clock;
    clock.acks = {1};
    long long last = -1;
    // A single round passes over the record with begin time 0 and sends the one behind it, so the
    // index goes from 0 to 2 with one acknowledgement.
    ASSERT_TRUE(WaterUploadRound(clock, last, RecordSend));
    EXPECT_EQ(g_sent, std::vector<DWORD>{1});
    EXPECT_EQ(PendingWaterIndex, 2u);
    std::vector<WaterLogRecord> log;
    ASSERT_EQ(CopyWaterLog(log), 2);
    EXPECT_EQ(log[0].ucResult, 255) << "passed over, not acknowledged";
    EXPECT_EQ(log[1].ucResult, 1);
}

TEST_F(LinkFixture, RecordsOfOneSecondAreStoredASecondApart)
{
    PumpTestMode = 1;
    LastWaterRecord = WaterLogRecord{};
    LastWaterTick = GetTickCount();
    // Each state differs from the one before, so no record is dropped as a repeat. The expected
    // time is the larger of the server time and the last stored time plus one: at 41 with 42
    // stored last it is 43, and at 100 it is 100 itself.
    const struct {
        DWORD now;
        BYTE state;
        DWORD stored;
    } cases[] = {
        {0, 1, 1},      // the first second after the start: 0 names no time
        {0, 2, 2},
        {40, 3, 40},
        {40, 4, 41},    // the same second
        {40, 5, 42},    // and again
        {41, 6, 43},    // a second later, but 41 is taken
        {100, 7, 100},
    };
    for (const auto& c : cases) {
        ServerTimeBase.RenewAt(c.now, GetTickCount());  // the server time is c.now
        WaterLogRecord r;
        r.ucPumpState = c.state;
        StoreWaterTestRecord(r);
    }
    FlushTestLogWrites();
    std::vector<WaterLogRecord> log;
    // Two records with the same begin time would leave the log short, since the second would be
    // refused.
    ASSERT_EQ(CopyWaterLog(log), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].ucPumpState, cases[i].state);
        EXPECT_EQ(log[i].dwBeginDateTime, cases[i].stored) << "record " << i + 1;
    }
}

}  // namespace
