// The commissioning test log: seeding, the in-memory tables, the summary rule, the water log
// with its pending index across restarts, persist order and the start-up preloads.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/PumpTestValues.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "service/PumpTestLog.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty device root with storage ready and the log still closed, so that a test
// can prepare the file or the storage flag before it calls OpenTestLog. Checks look at both sides:
// the tables in memory through the log's functions, and the file through a connection of its own.
class TestLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pump-testlog-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "VornKW");
        SetDeviceRoot(root.string());
        SetStorageReady(true);
        ResetTestLog();
        ResetPumpTestValues();
    }
    void TearDown() override
    {
        ResetTestLog();
        // The flag is global and some tests switch storage off, so it is put back for whatever
        // runs next.
        SetStorageReady(true);
        fs::remove_all(root);
    }
    // Drops the memory and opens the file again, as a restart does.
    int Restart()
    {
        ResetTestLog();
        return OpenTestLog();
    }
    std::string DbPath() const { return (root / "VornKW" / "PumpTestLog_V2.db").string(); }
    // One column of the first row of a query, as text ("" for none).
    std::string Sql(const std::string& query)
    {
        // Writes are queued, and this separate connection sees only what has reached the file, so
        // the queue is emptied first.
        FlushTestLogWrites();
        sqlite3* db = nullptr;
        std::string text;
        if (sqlite3_open(DbPath().c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            // A column that is NULL gives a null pointer, from which no string may be built; it
            // reads as "", the same as a query that fails or finds no row.
            if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
                sqlite3_column_text(st, 0))
                text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // Only now may the statement go, because the column text belongs to it and has been
            // copied above. Finalizing a null statement, as after a failed prepare, does nothing.
            sqlite3_finalize(st);
        }
        // sqlite3_open normally hands out a handle even when it fails, so the close is outside the
        // condition.
        sqlite3_close(db);
        return text;
    }
    // The callers vary begin time and pump state: the first identifies a record, the second shows
    // which of two was kept.
    static WaterLogRecord Water(DWORD begin, BYTE pumpState)
    {
        WaterLogRecord r;
        r.dwBeginDateTime = begin;
        r.ucWorkState = 1;
        r.ucPumpState = pumpState;
        r.ucPumpPercent = 80;
        r.fOilTemperature = 45.0f;
        return r;
    }
    fs::path root;
};

TEST_F(TestLogFixture, FreshDatabaseIsSeededOnceWithAllItems)
{
    ASSERT_EQ(OpenTestLog(), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpTestLog;"), "122");
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpTestLog WHERE ucResult=255 AND tszValue IS NULL;"), "122");
    EXPECT_EQ(Sql("SELECT tszCode FROM tblPumpTestLog WHERE ucPumpTestID=5 AND ucPumpTestDataID=28;"), "DKT4");
    // Seeded in the kinds' order 11 first, 16 last.
    EXPECT_EQ(Sql("SELECT tszCode FROM tblPumpTestLog WHERE rowid=1;"), "KDZX");
    EXPECT_EQ(Sql("SELECT tszCode FROM tblPumpTestLog WHERE rowid=122;"), "ZGBYSJ");
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name='tblPumpWaterLog';"), "1");
    // The counts add up to the rows in the file: 28 + 2 + 4 + 14 + 14 + 0 + 2 + 2 + 28 + 28 = 122.
    const struct { BYTE kind; size_t count; } kinds[] = {{5, 28}, {7, 2}, {8, 4}, {11, 14}, {12, 14},
                                                         {13, 0}, {15, 2}, {16, 2}, {17, 28}, {18, 28}};
    for (const auto& k : kinds)
        EXPECT_EQ(GetTestItems(k.kind).size(), k.count) << int(k.kind);
    EXPECT_EQ(TestCodeMap.size(), 122u);

    // The second start finds the rows and must not seed again, which would make 244.
    ASSERT_EQ(Restart(), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpTestLog;"), "122");
}

TEST_F(TestLogFixture, FailedSeedIsRolledBackWhole)
{
    // A trigger that refuses the first row of kind 5 makes the seed fail part-way.
    {
        CppSQLite3DB db;
        db.open(L"\\VornKW\\PumpTestLog_V2.db");
        // The table is made by hand because the trigger needs it to exist before the seeding
        // starts.
        db.execDML(L"CREATE TABLE tblPumpTestLog(ucPumpTestID int(1), ucPumpTestDataID int(1), tszCode varchar(16), "
                   L"ucState int(1), ucTransmitDataState int(1), dwTransmitDateTime int(4), tszValue varchar(16), "
                   L"ucResult int(1));");
        // Kind 11 is seeded before kind 5, so rows are already in when the trigger refuses. ABORT
        // takes back only the refused statement; the earlier rows disappear only if the seeding
        // rolls back its own transaction.
        db.execDML(L"CREATE TRIGGER refuse BEFORE INSERT ON tblPumpTestLog WHEN NEW.ucPumpTestID=5 "
                   L"BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        EXPECT_EQ(SeedTestItems(db), 0);
        db.close();
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpTestLog;"), "0");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
    // Dropping the table removes its trigger as well, so the next seeding meets no refusal.
    sqlite3_exec(raw, "DROP TABLE tblPumpTestLog;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // The next start seeds again.
    ASSERT_EQ(OpenTestLog(), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpTestLog;"), "122");
}

TEST_F(TestLogFixture, SummaryTakesLowestResultAndEarliestTime)
{
    ASSERT_EQ(OpenTestLog(), 1);
    // The lowest result wins and 255 counts as the highest, so one judged item is enough to change
    // the summary. The time is the earliest one that is not zero, whatever its item's result: in
    // the second case 300 comes from an item still at 255, and in the third the zeros are passed
    // over for 900.
    struct Case {
        std::vector<BYTE> results;
        std::vector<DWORD> times;
        BYTE expected;
        DWORD expectedTime;
    } cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 0}, 255, 0},
        {{2, 1, 255, 255}, {0, 500, 300, 0}, 1, 300},
        {{2, 1, 0, 255}, {900, 0, 0, 0}, 0, 900},
        {{2, 2, 255, 2}, {0, 0, 0, 0}, 2, 0},
        {{1, 1, 1, 1}, {7, 6, 5, 4}, 1, 4},
    };
    for (const Case& c : cases) {
        ResetTestLog();
        ASSERT_EQ(OpenTestLog(), 1);
        const auto& codes = TestItemCodes(PT_PUMP_PRESSURES);
        for (size_t i = 0; i < codes.size(); ++i)
            SetItemResultByCode(PT_PUMP_PRESSURES, codes[i].c_str(), c.results[i], c.times[i], FALSE);
        const TestItem summary = GetTestSummary(PT_PUMP_PRESSURES, 0);
        EXPECT_EQ(summary.ucResult, c.expected);
        EXPECT_EQ(summary.dwTransmitDateTime, c.expectedTime);
        // Data id 0 asks for the whole kind; any other id gives that single item's result.
        EXPECT_EQ(GetTestSummary(PT_PUMP_PRESSURES, 2).ucResult, c.results[1]);
    }
    // A kind without items has nothing to sum up and counts as not judged.
    EXPECT_EQ(GetTestSummary(PT_WATER_PUMPING, 0).ucResult, TEST_NOT_JUDGED);
}

TEST_F(TestLogFixture, ItemChangesOnlyWithinTheKind)
{
    ASSERT_EQ(OpenTestLog(), 1);
    // Data ids start at 1 and this kind has 14 items, so 0 and 15 lie just outside; the water kind
    // has none. Such calls must change nothing.
    SetItemValue(PT_BOOM_FAST_TIMES, 0, L"9", TRUE);
    SetItemValue(PT_BOOM_FAST_TIMES, 15, L"9", TRUE);
    SetItemValue(PT_WATER_PUMPING, 1, L"9", TRUE);
    for (const TestItem& item : GetTestItems(PT_BOOM_FAST_TIMES))
        EXPECT_STREQ(item.tszValue, L"");
    // A code of the slow list names data id 1, which the fast list has too.
    SetItemResultByCode(PT_BOOM_FAST_TIMES, L"MDZX", 1, 77, FALSE);
    // The code only supplies the data id, while the kind comes from the argument. So the fast item
    // 1 changes and the slow item 1, whose code it is, stays at 255.
    EXPECT_EQ(GetTestItem(PT_BOOM_FAST_TIMES, 1).ucResult, 1);
    EXPECT_EQ(GetTestItem(PT_BOOM_SLOW_TIMES, 1).ucResult, 255);
    SetItemResultByCode(PT_BOOM_FAST_TIMES, L"NOSUCH", 0, 77, FALSE);
    // "DKT4" is data id 28, beyond the 14 fast items.
    SetItemResultByCode(PT_BOOM_FAST_TIMES, L"DKT4", 0, 77, FALSE);
    // Both refused calls carried result 0, which no accepted call used, so a 0 anywhere would show
    // that one got through.
    for (const TestItem& item : GetTestItems(PT_BOOM_FAST_TIMES))
        EXPECT_NE(item.ucResult, 0);
    // Asking for an item that does not exist gives a blank one with kind 0 and no error; callers
    // can tell by that.
    EXPECT_EQ(GetTestItem(PT_BOOM_FAST_TIMES, 0).ucPumpTestID, 0);
    EXPECT_EQ(GetTestItem(PT_WATER_PUMPING, 1).ucPumpTestID, 0);
    // A value longer than fifteen characters is cut to fifteen.
    SetItemValue(PT_RELIEF_VALVE, 1, L"12345678901234567890", TRUE);
    // Memory and file must hold the same shortened text, or the value would change at the next
    // start.
    EXPECT_STREQ(GetTestItem(PT_RELIEF_VALVE, 1).tszValue, L"123456789012345");
    EXPECT_EQ(Sql("SELECT tszValue FROM tblPumpTestLog WHERE ucPumpTestID=7 AND ucPumpTestDataID=1;"),
              "123456789012345");
}

TEST_F(TestLogFixture, PersistsEndWithTheLatestValuesInRequestOrder)
{
    ASSERT_EQ(OpenTestLog(), 1);
    for (int v = 1; v <= 60; ++v) {
        SetItemValue(PT_BOOM_HOLD, 1, std::to_wstring(v).c_str(), TRUE);
        // This code is data id 2 of the kind, so value and result go to different items. The last
        // pass leaves result 60 % 2 = 0 and time 4000000060, which fits an unsigned 32-bit number
        // but not a signed one.
        SetItemResultByCode(PT_BOOM_HOLD, L"BJBYSJ", static_cast<BYTE>(v % 2), 4000000000u + v, FALSE);
        // Data id 0 writes the whole kind, which also brings the result of item 2 into the file.
        PersistItemAsync(PT_BOOM_HOLD, 0);
    }
    EXPECT_EQ(Sql("SELECT tszValue FROM tblPumpTestLog WHERE ucPumpTestID=15 AND ucPumpTestDataID=1;"), "60");
    // Times above 2^31 are stored as unsigned numbers and read back whole.
    EXPECT_EQ(Sql("SELECT dwTransmitDateTime FROM tblPumpTestLog WHERE ucPumpTestID=15 AND ucPumpTestDataID=2;"),
              "4000000060");
    ASSERT_EQ(Restart(), 1);
    EXPECT_EQ(GetTestItem(PT_BOOM_HOLD, 2).dwTransmitDateTime, 4000000060u);
    EXPECT_EQ(GetTestItem(PT_BOOM_HOLD, 2).ucResult, 0);
    EXPECT_STREQ(GetTestItem(PT_BOOM_HOLD, 1).tszValue, L"60");
}

// A burst of requests while the writer waits for the file queues each write once.
TEST_F(TestLogFixture, RequestsForAWriteStillQueuedAddNone)
{
    ASSERT_EQ(OpenTestLog(), 1);
    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &lock), SQLITE_OK);
    // The exclusive lock of a second connection keeps the writer from finishing, so requests pile
    // up behind it.
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // 5000 passes make 15000 requests but only three different ones: kind 15 with data id 1, kind
    // 15 as a whole and kind 7 as a whole.
    for (int v = 1; v <= 5000; ++v) {
        SetItemValue(PT_BOOM_HOLD, 1, std::to_wstring(v).c_str(), TRUE);
        PersistItemAsync(PT_BOOM_HOLD, 0);
        PersistItemAsync(PT_RELIEF_VALVE, 0);
    }
    EXPECT_LE(QueuedTestLogWrites(), 3u) << "one write per kind and data id waits";
    // The lock must be gone before the flush, which waits for writes that need the file.
    sqlite3_exec(lock, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
    FlushTestLogWrites();
    // The request that stayed queued may date from an early pass, so a write has to take the value
    // current when it runs, not the one at the time of the request.
    EXPECT_EQ(Sql("SELECT tszValue FROM tblPumpTestLog WHERE ucPumpTestID=15 AND ucPumpTestDataID=1;"), "5000");
}

TEST_F(TestLogFixture, WaterRecordsAppendRejectDuplicatesAndChain)
{
    ASSERT_EQ(OpenTestLog(), 1);
    EXPECT_EQ(InsertWaterLog(Water(1000, 1)), 1);
    EXPECT_EQ(InsertWaterLog(Water(1005, 2)), 1);
    EXPECT_EQ(InsertWaterLog(Water(1005, 3)), 0);  // same begin time
    std::vector<WaterLogRecord> log;
    ASSERT_EQ(CopyWaterLog(log), 2);
    EXPECT_EQ(log[0].DSPID, 1u);
    EXPECT_EQ(log[1].DSPID, 2u);
    // A new record closes the one before it: its begin time becomes the earlier record's end time.
    EXPECT_EQ(log[0].dwEndDateTime, 1005u);
    EXPECT_EQ(log[1].ucResult, 255);
    // The refused record had state 3; finding 2 shows that it did not replace the last one in
    // memory.
    EXPECT_EQ(GetLastWaterLog().ucPumpState, 2);
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPumpWaterLog;"), "2");
    SetStorageReady(false);
    // Without storage a record is refused altogether and not kept in memory alone, so the count
    // stays at 2.
    EXPECT_EQ(InsertWaterLog(Water(2000, 1)), 0);
    EXPECT_EQ(CopyWaterLog(log), 2);
}

// The pending index after a restart stands behind the last record with a result below 3.
TEST_F(TestLogFixture, RestartFindsThePendingIndex)
{
    struct Case {
        std::vector<int> results;  // per record; -1 left at 255
        DWORD pending;
    } cases[] = {
        {{-1, -1, -1}, 0},
        {{1, -1, -1}, 1},
        {{1, 1, 1}, 3},
        {{-1, 1, -1}, 2},  // the first counts as done though never acknowledged
        {{}, 0},
    };
    for (const Case& c : cases) {
        // The file is removed as well, because each case reuses the begin times from 100 upwards
        // and expects record numbers to start at 1.
        ResetTestLog();
        fs::remove(DbPath());
        ASSERT_EQ(OpenTestLog(), 1);
        for (size_t i = 0; i < c.results.size(); ++i)
            ASSERT_EQ(InsertWaterLog(Water(100 + static_cast<DWORD>(i), 1)), 1);
        // The rows must be in the file before the separate connection below updates them.
        FlushTestLogWrites();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
        // Results are written into the file behind the log's back, so only the restart can bring
        // them into memory. Record numbers start at 1, hence i + 1.
        for (size_t i = 0; i < c.results.size(); ++i)
            if (c.results[i] >= 0)
                sqlite3_exec(db,
                             ("UPDATE tblPumpWaterLog SET ucResult=" + std::to_string(c.results[i]) +
                              " WHERE DSPID=" + std::to_string(i + 1) + ";")
                                 .c_str(),
                             nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(Restart(), 1);
        EXPECT_EQ(PendingWaterIndex, c.pending);
        // 99 is no expected index, so the checks also prove that the call writes it when nothing
        // is pending.
        DWORD index = 99;
        const WaterLogRecord pending = GetPendingWaterLog(&index);
        if (c.pending < c.results.size()) {
            EXPECT_EQ(index, c.pending);
            EXPECT_EQ(pending.dwBeginDateTime, 100 + c.pending);
        } else {
            // With nothing pending the index is 0, the same as for a pending first record; only
            // the empty begin time tells the two apart.
            EXPECT_EQ(index, 0u);
            EXPECT_EQ(pending.dwBeginDateTime, 0u);
        }
    }
}

TEST_F(TestLogFixture, AcknowledgementMovesOnlyThePendingRecord)
{
    ASSERT_EQ(OpenTestLog(), 1);
    InsertWaterLogAsync(Water(500, 1));
    InsertWaterLogAsync(Water(501, 1));
    // The acknowledgement queued right behind its record reaches the file after it.
    FlushTestLogWrites();
    // Record 500 is still pending, so this acknowledgement leaves the index alone, yet the row of
    // 501 in the file does receive result 1 and time 9000.
    UpdateWaterLogResult(501, 1, 9000);  // not the pending one: memory unchanged
    EXPECT_EQ(PendingWaterIndex, 0u);
    UpdateWaterLogResult(500, 1, 9001);
    EXPECT_EQ(PendingWaterIndex, 1u);
    EXPECT_EQ(Sql("SELECT dwTransmitDateTime FROM tblPumpWaterLog WHERE dwBeginDateTime=500;"), "9001");
    EXPECT_EQ(Sql("SELECT ucResult FROM tblPumpWaterLog WHERE dwBeginDateTime=501;"), "1");
    // Now 501 is pending and the index moves on to 2. The file keeps the time 9000 from the first
    // acknowledgement, not the 0 passed here.
    UpdateWaterLogResult(501, 1, 0);
    EXPECT_EQ(PendingWaterIndex, 2u);
    EXPECT_EQ(Sql("SELECT dwTransmitDateTime FROM tblPumpWaterLog WHERE dwBeginDateTime=501;"), "9000");
}

TEST_F(TestLogFixture, PreloadsPutStoredValuesBack)
{
    ASSERT_EQ(OpenTestLog(), 1);
    SetItemValue(PT_BOOM_HOLD, 1, L"150", TRUE);
    SetItemValue(PT_BOOM_HOLD, 2, L"3600", TRUE);
    for (BYTE n = 1; n <= 14; ++n) {
        SetItemValue(PT_BOOM_FAST_TIMES, n, std::to_wstring(n * 10).c_str(), TRUE);
        // 70000 + n is more than 16 bits hold; the preload keeps the low part, so the first slow
        // time becomes 70001 - 65536 = 4465.
        SetItemValue(PT_BOOM_SLOW_TIMES, n, std::to_wstring(70000 + n).c_str(), TRUE);
    }
    SetItemValue(PT_MAIN_CYL_HOLD, 1, L"12", TRUE);
    // A text that is not a number must come back as 0.
    SetItemValue(PT_MAIN_CYL_HOLD, 2, L"x", TRUE);
    SetItemValue(PT_RELIEF_VALVE, 1, L"300", TRUE);  // low 8 bits
    SetItemValue(PT_PUMP_PRESSURES, 4, L"33", TRUE);
    // The restart empties the tables, so the preloads below can only work from what was read back
    // from the file.
    ASSERT_EQ(Restart(), 1);
    PreloadBoomTestValues();
    PreloadPumpTestValues();
    EXPECT_EQ(PumpTestValues.BoomHoldCount.load(), 150u);
    EXPECT_EQ(PumpTestValues.BoomHoldSeconds.load(), 3600u);
    EXPECT_EQ(PumpTestValues.FastMotionTimes[0].load(), 10);
    EXPECT_EQ(PumpTestValues.FastMotionTimes[13].load(), 140);
    EXPECT_EQ(PumpTestValues.SlowMotionTimes[0].load(), static_cast<WORD>(70001));
    EXPECT_EQ(PumpTestValues.CylinderHoldCount.load(), 12u);
    EXPECT_EQ(PumpTestValues.CylinderHoldSeconds.load(), 0u);
    // 300 & 0xFF = 44, the part that fits the byte.
    EXPECT_EQ(PumpTestValues.ReliefValvePressures[0].load(), 300 & 0xFF);
    EXPECT_EQ(PumpTestValues.PumpPressures[3].load(), 33);
    // Only the fourth pressure was stored; an item without a value leaves its place at 0.
    EXPECT_EQ(PumpTestValues.PumpPressures[0].load(), 0);
}

TEST_F(TestLogFixture, NothingLoadedWhileStorageNotReady)
{
    SetStorageReady(false);
    EXPECT_EQ(OpenTestLog(), 0);
    // A preload without loaded items must run through quietly and leave the values at zero.
    PreloadBoomTestValues();
    EXPECT_TRUE(GetTestItems(PT_BOOM_HOLD).empty());
    EXPECT_EQ(PumpTestValues.BoomHoldCount.load(), 0u);
    // A failed opening must not leave a database file behind either.
    EXPECT_FALSE(fs::exists(DbPath()));
}

}  // namespace
