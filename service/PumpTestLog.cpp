/*
 * Keeps the pump test items and the water-pumping records in memory tables and mirrors them to an
 * SQLite file. OpenTestLog creates and seeds the file if needed and fills the tables; it comes
 * first, because setters ignore items that are not loaded. Getters return copies taken under a
 * mutex. Item changes and acknowledgements alter memory at once and queue the file write, while a
 * water record goes to the file first and into memory after. Queued writes run one after another
 * on a single writer thread, each with its own database connection. PendingWaterIndex marks the
 * next water record to be acknowledged.
 */
#include "service/PumpTestLog.h"

#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <functional>
#include <set>
#include <thread>

#include "machine/MachineState.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"

namespace {

const wchar_t kTestLogPath[] = L"\\VornKW\\PumpTestLog_V2.db";
// One minute: how long a statement waits for a lock held by another connection before it fails
// with an exception.
constexpr int TEST_LOG_BUSY_TIMEOUT_MS = 60000;

// Column order matters: seeding inserts by position and OpenTestLog reads fields 0 to 7 of a
// SELECT *. No key is declared; updates find a row by the pair ucPumpTestID and ucPumpTestDataID.
const wchar_t kCreateItemTable[] =
    L"CREATE TABLE tblPumpTestLog("
    L"ucPumpTestID int(1),"
    L"ucPumpTestDataID int(1),"
    L"tszCode varchar(16),"
    L"ucState int(1),"
    L"ucTransmitDataState int(1),"
    L"dwTransmitDateTime int(4),"
    L"tszValue varchar(16),"
    L"ucResult int(1));";

// InsertWaterLog fills the columns by position and LoadWaterLog reads them as fields 0 to 13, so a
// change here has to be made there too. The unique begin time identifies a record for updates;
// inserting a second one with the same time fails and rolls its transaction back.
const wchar_t kCreateWaterTable[] =
    L"CREATE TABLE tblPumpWaterLog("
    L"DSPID INTEGER PRIMARY KEY AUTOINCREMENT,"
    L"dwBeginDateTime int(4) UNIQUE ON CONFLICT Rollback,"
    L"dwEndDateTime int(4),"
    L"ucWorkState int(1),"
    L"ucRemoteControl int(1),"
    L"ucHighOrLowPressure int(1),"
    L"ucPumpState int(1),"
    L"ucPumpPercent int(1),"
    L"ucCommutateTimes int(1),"
    L"ucMainSystemPressure int(1),"
    L"ucMillPressure int(1),"
    L"fOilTemperature float,"
    L"dwTransmitDateTime int(4),"
    L"ucResult int(1));";

// The item kinds in the order the table is read.
const BYTE kItemKinds[] = {5, 7, 8, 11, 12, 15, 16, 17, 18};
// The order in which a fresh table is seeded.
const BYTE kSeedOrder[] = {11, 12, 17, 18, 15, 7, 8, 5, 16};

// TestItemCodes returns a reference, so the empty answer for an unknown kind needs an object that
// outlives the call.
const std::vector<std::wstring> kNoCodes;
// A code's place in its list, counted from 1, becomes its data ID when a fresh table is seeded:
// KD1BZK is item 3 of kind 11. An existing table keeps the rows it was seeded with, whatever
// changes here. Codes have to differ across all kinds, since TestCodeMap holds one entry per code,
// and a new kind also belongs in kItemKinds and kSeedOrder.
const std::map<int, std::vector<std::wstring>> kItemCodes = {
    {11, {L"KDZX", L"KDYX", L"KD1BZK", L"KD1BSH", L"KD2BZK", L"KD2BSH", L"KD3BZK", L"KD3BSH", L"KD4BZK",
          L"KD4BSH", L"KD5BZK", L"KD5BSH", L"KD6BZK", L"KD6BSH"}},
    {12, {L"MDZX", L"MDYX", L"MD1BZK", L"MD1BSH", L"MD2BZK", L"MD2BSH", L"MD3BZK", L"MD3BSH", L"MD4BZK",
          L"MD4BSH", L"MD5BZK", L"MD5BSH", L"MD6BZK", L"MD6BSH"}},
    {17, {L"KDZZZX", L"KDZZZD", L"KDYZZX", L"KDYZZD", L"KD1BZZX", L"KD1BZZD", L"KD1BSZX", L"KD1BSZD",
          L"KD2BZZX", L"KD2BZZD", L"KD2BSZX", L"KD2BSZD", L"KD3BZZX", L"KD3BZZD", L"KD3BSZX", L"KD3BSZD",
          L"KD4BZZX", L"KD4BZZD", L"KD4BSZX", L"KD4BSZD", L"KD5BZZX", L"KD5BZZD", L"KD5BSZX", L"KD5BSZD",
          L"KD6BZZX", L"KD6BZZD", L"KD6BSZX", L"KD6BSZD"}},
    {18, {L"MDZZZX", L"MDZZZD", L"MDYZZX", L"MDYZZD", L"MD1BZZX", L"MD1BZZD", L"MD1BSZX", L"MD1BSZD",
          L"MD2BZZX", L"MD2BZZD", L"MD2BSZX", L"MD2BSZD", L"MD3BZZX", L"MD3BZZD", L"MD3BSZX", L"MD3BSZD",
          L"MD4BZZX", L"MD4BZZD", L"MD4BSZX", L"MD4BSZD", L"MD5BZZX", L"MD5BZZD", L"MD5BSZX", L"MD5BSZD",
          L"MD6BZZX", L"MD6BZZD", L"MD6BSZX", L"MD6BSZD"}},
    {15, {L"BJBYCS", L"BJBYSJ"}},
    {7, {L"ZYLFYLD", L"ZYLFYLX"}},
    {8, {L"Q190YL", L"H190YL", L"JBYL", L"JBFZYL"}},
    {5, {L"DT0DYZX", L"DT0DYZD", L"DT0GYZX", L"DT0GYZD", L"DT1DYZX", L"DT1DYZD", L"DT1GYZX", L"DT1GYZD",
         L"YK90GY", L"YK90DY", L"YK890GY", L"YK890DY", L"YK780GY", L"YK780DY", L"YK670GY", L"YK670DY",
         L"YK560GY", L"YK560DY", L"YK50GY", L"YK50DY", L"YKGYZX", L"YKDYZX", L"DKGYZX", L"DKDYZX", L"DKT1",
         L"DKT2", L"DKT3", L"DKT4"}},
    {16, {L"ZGBYCS", L"ZGBYSJ"}},
};

// Copies at most 15 characters and the terminator.
void CopyText(wchar_t (&field)[TEST_TEXT_CHARS], const wchar_t* text)
{
    size_t i = 0;
    for (; text && text[i] && i < TEST_TEXT_CHARS - 1; ++i)
        field[i] = text[i];
    // Clearing the whole rest leaves nothing of a longer earlier text behind; null text simply
    // empties the field.
    for (; i < TEST_TEXT_CHARS; ++i)
        field[i] = L'\0';
}

// Times are bound as decimal text, so one above 2147483647 does not pass through a signed int. The
// int(4) columns have integer affinity, so SQLite stores and compares such text as a number.
std::wstring UnsignedText(DWORD value) { return std::to_wstring(value); }

// A NULL column reads as 0, and only the low eight bits of a number are kept.
BYTE ByteField(CppSQLite3Query& query, int field)
{
    return static_cast<BYTE>(std::wcstol(query.getStringField(field, L"0"), nullptr, 10));
}

void ReportDbError(const char* where, const CppSQLite3Exception& e)
{
    std::fprintf(stderr, "PumpTestLog: %s: %s\n", where, WideToUtf8(e.errorMessage()).c_str());
}

void OpenDb(CppSQLite3DB& db)
{
    db.setBusyTimeout(TEST_LOG_BUSY_TIMEOUT_MS);
    db.open(kTestLogPath);
}

// The one writer of the test log: jobs run in the order they were queued, so the table ends
// with the latest values and an acknowledgement never reaches the file before its record.
class TestLogWriter {
public:
    // Lets the thread finish everything still queued before joining it, so writes requested just
    // before program end still reach the file.
    ~TestLogWriter()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // A job with a key (>= 0) that is still queued with that key is not queued again: the one
    // queued does the same when it runs.
    void Post(std::function<void()> job, int key = -1)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (key >= 0 && !m_queuedKeys.insert(key).second)
                return;
            m_jobs.push_back({key, std::move(job)});
            // The thread starts with the first job, under the lock, so two callers cannot both
            // start it.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_all();
    }

    // Blocks until the queue is empty and no job is running. A job must not call this, as it would
    // wait for itself; nor may a caller holding TestItemsMutex or WaterLogMutex, which jobs need
    // in order to finish.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

    // Counts waiting jobs only; the one being run has already left the queue.
    size_t Queued()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs.size();
    }

private:
    // Takes jobs from the front one at a time. The mutex is released while a job runs, so Post
    // does not have to wait for a slow database write.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // A stop request ends the wait but not the loop: while jobs remain they are still
            // taken, and only an empty queue lets the thread return.
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;  // stopped with nothing left to write
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (job.key >= 0)
                m_queuedKeys.erase(job.key);  // a request from now on is queued again
            // Set before the lock is released, because the queue may already be empty while the
            // job is still writing; WaitIdle checks both.
            m_busy = true;
            lock.unlock();
            job.run();
            lock.lock();
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }

    struct Job {
        int key;
        std::function<void()> run;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::set<int> m_queuedKeys;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

TestLogWriter& Writer()
{
    // Built on first use. When that happens after the global tables were constructed, it is
    // destroyed before them, so the last jobs can still read the tables.
    static TestLogWriter writer;
    return writer;
}

// Writes the items as they are when the job runs, not as they were when it was queued. A data ID
// within the list writes that one row; any other, such as 0, writes all rows of the kind. Only
// existing rows are updated, and the code column is left alone.
void PersistKind(BYTE kind, BYTE dataId)
{
    const std::vector<TestItem> items = GetTestItems(kind);
    if (!IsStorageReady() || items.empty())
        return;
    CppSQLite3DB db;
    try {
        OpenDb(db);
        db.execDML(L"BEGIN TRANSACTION;");
        CppSQLite3Statement update = db.compileStatement(
            L"UPDATE tblPumpTestLog SET ucState=?, ucTransmitDataState=?, dwTransmitDateTime=?, tszValue=?, "
            L"ucResult=? WHERE ucPumpTestID=? AND ucPumpTestDataID=?;");
        const bool one = dataId >= 1 && dataId <= items.size();
        for (const TestItem& item : items) {
            if (one && item.ucPumpTestDataID != dataId)
                continue;
            update.bind(1, item.ucState);
            update.bind(2, item.ucTransmitDataState);
            update.bind(3, UnsignedText(item.dwTransmitDateTime));
            update.bind(4, item.tszValue);
            update.bind(5, item.ucResult);
            update.bind(6, item.ucPumpTestID);
            update.bind(7, item.ucPumpTestDataID);
            update.execDML();
            // A stepped statement has to be reset before it can be bound and run for the next
            // item.
            update.reset();
        }
        update.finalize();
        db.execDML(L"COMMIT TRANSACTION;");
    } catch (const CppSQLite3Exception& e) {
        ReportDbError("item write", e);
    }
    db.close();
}

// With a transmit time of 0 the statement leaves the stored time as it is. The begin time is
// therefore parameter 3 when a time is given and parameter 2 when not, which the running param
// index takes care of.
void WriteWaterResult(DWORD beginTime, BYTE result, DWORD transmitTime)
{
    CppSQLite3DB db;
    try {
        OpenDb(db);
        db.execDML(L"BEGIN TRANSACTION;");
        CppSQLite3Statement update = db.compileStatement(
            transmitTime == 0 ? L"UPDATE tblPumpWaterLog SET ucResult=? WHERE dwBeginDateTime=?;"
                              : L"UPDATE tblPumpWaterLog SET ucResult=?, dwTransmitDateTime=? WHERE dwBeginDateTime=?;");
        int param = 1;
        update.bind(param++, result);
        if (transmitTime != 0)
            update.bind(param++, UnsignedText(transmitTime));
        update.bind(param, UnsignedText(beginTime));
        update.execDML();
        update.finalize();
        db.execDML(L"COMMIT TRANSACTION;");
    } catch (const CppSQLite3Exception& e) {
        ReportDbError("water result write", e);
    }
    db.close();
}

}  // namespace

// Indexed directly by kind, so TEST_KIND_SLOTS has to exceed the highest kind, 18. Slots of
// numbers that are no item kind stay empty.
std::vector<TestItem> TestItemTable[TEST_KIND_SLOTS];
// Gives a code's position within its kind, counted from 1, but not the kind itself.
std::map<std::wstring, BYTE> TestCodeMap;
std::vector<WaterLogRecord> WaterLog;
// Equals WaterLog.size() when nothing is pending.
DWORD PendingWaterIndex = 0;
// Guards TestItemTable and TestCodeMap; WaterLogMutex guards WaterLog and PendingWaterIndex.
std::recursive_mutex TestItemsMutex;
std::recursive_mutex WaterLogMutex;
Relaxed<BYTE> TestLogOpened;

// Ranks the results fail, pass, no item, then everything else, so one failure decides a group and
// a pass outweighs items that are absent. On equal rank the first argument is returned.
BYTE LowestResult(BYTE a, BYTE b)
{
    auto rank = [](BYTE r) { return r == TEST_FAIL ? 0 : r == TEST_PASS ? 1 : r == TEST_NO_ITEM ? 2 : 3; };
    return rank(a) <= rank(b) ? a : b;
}

// The other functions check this before using a kind as an index into TestItemTable.
bool IsItemKind(int kind) { return kItemCodes.count(kind) != 0; }

const std::vector<std::wstring>& TestItemCodes(int kind)
{
    const auto found = kItemCodes.find(kind);
    return found == kItemCodes.end() ? kNoCodes : found->second;
}

// Reads leading digits and stops at the first other character: "12.7" gives 12. Null, empty or
// non-numeric text gives 0.
DWORD ParseUnsigned(const wchar_t* text)
{
    if (!text)
        return 0;
    return static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
}

int IsStorageNotReady() { return IsStorageReady() ? 0 : 1; }

// One transaction covers all rows, so a failure leaves none of them. New items start with no
// value, time 0 and result 255. Returns 1 on success, 0 on failure.
int SeedTestItems(CppSQLite3DB& db)
{
    try {
        db.execDML(L"BEGIN TRANSACTION;");
        CppSQLite3Statement insert =
            db.compileStatement(L"INSERT INTO tblPumpTestLog VALUES (?, ?, ?, 0, 0, 0, NULL, 255);");
        for (BYTE kind : kSeedOrder) {
            const std::vector<std::wstring>& codes = TestItemCodes(kind);
            for (size_t i = 0; i < codes.size(); ++i) {
                insert.bind(1, kind);
                insert.bind(2, static_cast<int>(i + 1));
                insert.bind(3, codes[i]);
                insert.execDML();
                insert.reset();
            }
        }
        insert.finalize();
        db.execDML(L"COMMIT TRANSACTION;");
        return 1;
    } catch (const CppSQLite3Exception& e) {
        ReportDbError("seed", e);
        // The rollback may itself throw, for instance when SQLite has already ended the
        // transaction; that must not hide the failure being returned.
        try {
            db.execDML(L"ROLLBACK TRANSACTION;");
        } catch (const CppSQLite3Exception&) {
        }
        return 0;
    }
}

// Returns 0 if storage is not ready, or if opening, creating or seeding fails. Loaded rows are
// appended to TestItemTable, so opening a second time needs ResetTestLog first; otherwise the
// items would appear twice.
int OpenTestLog()
{
    if (IsStorageNotReady())
        return 0;
    CppSQLite3DB db;
    try {
        OpenDb(db);
        if (!db.tableExists(L"tblPumpTestLog")) {
            db.execDML(kCreateItemTable);
            if (!SeedTestItems(db)) {
                // An empty table left behind would pass the existence test at the next open and
                // never be seeded; dropping it makes that open start afresh.
                db.execDML(L"DROP TABLE tblPumpTestLog;");
                db.close();
                return 0;
            }
        }
        if (!db.tableExists(L"tblPumpWaterLog"))
            db.execDML(kCreateWaterTable);
        for (BYTE kind : kItemKinds) {
            // Rows are gathered locally first, so a read that fails halfway adds nothing to the
            // shared table. That kind stays empty and the others are still loaded.
            std::vector<TestItem> items;
            std::vector<std::wstring> codes;
            try {
                wchar_t sql[128];
                std::swprintf(sql, 128,
                              L"SELECT * FROM tblPumpTestLog WHERE (ucPumpTestID=%d) ORDER BY ucPumpTestDataID ASC;",
                              kind);
                CppSQLite3Query query = db.execQuery(sql);
                for (; !query.eof(); query.nextRow()) {
                    TestItem item;
                    item.ucPumpTestID = ByteField(query, 0);
                    item.ucPumpTestDataID = ByteField(query, 1);
                    CopyText(item.tszCode, query.getStringField(2, L""));
                    item.ucState = ByteField(query, 3);
                    item.ucTransmitDataState = ByteField(query, 4);
                    item.dwTransmitDateTime = ParseUnsigned(query.getStringField(5, L"0"));
                    CopyText(item.tszValue, query.fieldIsNull(6) ? L"" : query.getStringField(6, L""));
                    item.ucResult = ByteField(query, 7);
                    items.push_back(item);
                }
            } catch (const CppSQLite3Exception& e) {
                ReportDbError("item read", e);
                continue;
            }
            std::lock_guard<std::recursive_mutex> lock(TestItemsMutex);
            for (size_t n = 0; n < items.size(); ++n) {
                TestItemTable[kind].push_back(items[n]);
                // The position in the loaded list is stored rather than the row's data ID, because
                // SetItemResultByCode uses it to index that list.
                TestCodeMap[items[n].tszCode] = static_cast<BYTE>(n + 1);
            }
        }
        db.close();
    } catch (const CppSQLite3Exception& e) {
        ReportDbError("open", e);
        db.close();
        return 0;
    }
    LoadWaterLog();
    // Set last, once the items and water records have been loaded.
    TestLogOpened = 1;
    return 1;
}

// Rebuilds the water log and the pending index from the file. With results 1, 255, 0, 255 the
// index ends at 3: the third record is judged, so the unjudged second one counts as done as well.
void LoadWaterLog()
{
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    PendingWaterIndex = 0;
    WaterLog.clear();
    if (!IsStorageReady())
        return;
    CppSQLite3DB db;
    try {
        OpenDb(db);
        CppSQLite3Query query = db.execQuery(L"SELECT * FROM tblPumpWaterLog ORDER BY DSPID ASC;");
        for (; !query.eof(); query.nextRow()) {
            WaterLogRecord record;
            record.DSPID = ParseUnsigned(query.getStringField(0, L"0"));
            record.dwBeginDateTime = ParseUnsigned(query.getStringField(1, L"0"));
            record.dwEndDateTime = ParseUnsigned(query.getStringField(2, L"0"));
            record.ucWorkState = ByteField(query, 3);
            record.ucRemoteControl = ByteField(query, 4);
            record.ucHighOrLowPressure = ByteField(query, 5);
            record.ucPumpState = ByteField(query, 6);
            record.ucPumpPercent = ByteField(query, 7);
            record.ucCommutateTimes = ByteField(query, 8);
            record.ucMainSystemPressure = ByteField(query, 9);
            record.ucMillPressure = ByteField(query, 10);
            record.fOilTemperature = static_cast<float>(std::wcstod(query.getStringField(11, L"0"), nullptr));
            record.dwTransmitDateTime = ParseUnsigned(query.getStringField(12, L"0"));
            record.ucResult = ByteField(query, 13);
            // Inserts store an end time of 0, so a record's end is taken from the next one's
            // begin: begins 100, 160 and 220 give ends 160 and 220, and the last record keeps its
            // stored value.
            if (!WaterLog.empty())
                WaterLog.back().dwEndDateTime = record.dwBeginDateTime;
            WaterLog.push_back(record);
            // Everything before the last judged record counts as done.
            if (record.ucResult < 3)
                PendingWaterIndex = static_cast<DWORD>(WaterLog.size());
        }
    } catch (const CppSQLite3Exception& e) {
        ReportDbError("water read", e);
    }
    db.close();
}

// Data IDs count from 1; one outside the list changes nothing. Null text clears the value. With
// persist set, the file follows later on the writer thread.
void SetItemValue(BYTE kind, BYTE dataId, const wchar_t* value, BOOL persist)
{
    if (!IsItemKind(kind))
        return;
    bool valid = false;
    {
        std::lock_guard<std::recursive_mutex> lock(TestItemsMutex);
        std::vector<TestItem>& items = TestItemTable[kind];
        if (dataId >= 1 && dataId <= items.size()) {
            CopyText(items[dataId - 1].tszValue, value);
            valid = true;
        }
    }
    // An invalid ID must not be passed on: PersistKind would take it as a request to write the
    // whole kind.
    if (persist && valid)
        PersistItemAsync(kind, dataId);
}

// The kind has to be the one the code belongs to, since the map supplies only a position: BJBYSJ
// gives 2, which would pick item 2 of whatever kind is passed. Unknown codes are ignored, and a
// transmit time of 0 keeps the earlier one.
void SetItemResultByCode(BYTE kind, const wchar_t* code, BYTE result, DWORD transmitTime, BOOL persist)
{
    if (!IsItemKind(kind) || !code)
        return;
    bool found = false;
    BYTE dataId = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(TestItemsMutex);
        const auto entry = TestCodeMap.find(code);
        std::vector<TestItem>& items = TestItemTable[kind];
        if (entry != TestCodeMap.end() && entry->second >= 1 && entry->second <= items.size()) {
            dataId = entry->second;
            items[dataId - 1].ucResult = result;
            if (transmitTime != 0)
                items[dataId - 1].dwTransmitDateTime = transmitTime;
            found = true;
        }
    }
    if (persist && found)
        PersistItemAsync(kind, dataId);
}

TestItem GetTestItem(BYTE kind, BYTE dataId)
{
    if (!IsItemKind(kind))
        return TestItem{};
    std::lock_guard<std::recursive_mutex> lock(TestItemsMutex);
    const std::vector<TestItem>& items = TestItemTable[kind];
    if (dataId < 1 || dataId > items.size())
        return TestItem{};
    return items[dataId - 1];
}

std::vector<TestItem> GetTestItems(BYTE kind)
{
    if (!IsItemKind(kind))
        return {};
    std::lock_guard<std::recursive_mutex> lock(TestItemsMutex);
    return TestItemTable[kind];
}

// A data ID within the list gives that item's time and result. Any other ID sums up the whole
// kind: the earliest transmit time that is not 0 and the lowest result by LowestResult. Times 0,
// 500 and 300 give 300.
TestItem GetTestSummary(BYTE kind, BYTE dataId)
{
    const std::vector<TestItem> items = GetTestItems(kind);
    TestItem summary;
    summary.ucPumpTestID = kind;
    summary.ucPumpTestDataID = dataId;
    if (dataId >= 1 && dataId <= items.size()) {
        summary.dwTransmitDateTime = items[dataId - 1].dwTransmitDateTime;
        summary.ucResult = items[dataId - 1].ucResult;
        return summary;
    }
    // The highest rank to start from, so any fail, pass or absent item replaces it.
    summary.ucResult = TEST_NOT_JUDGED;
    for (const TestItem& item : items) {
        if (item.dwTransmitDateTime != 0 &&
            (summary.dwTransmitDateTime == 0 || item.dwTransmitDateTime < summary.dwTransmitDateTime))
            summary.dwTransmitDateTime = item.dwTransmitDateTime;
        summary.ucResult = LowestResult(summary.ucResult, item.ucResult);
    }
    return summary;
}

void PersistItemAsync(BYTE kind, BYTE dataId)
{
    if (!IsItemKind(kind))
        return;
    // The write reads the items when it runs: one still queued for the same items serves.
    Writer().Post([kind, dataId] { PersistKind(kind, dataId); }, kind << 8 | dataId);
}

// Stores the record as not judged, with no end or transmit time, whatever it carried in those
// fields. Returns 0 if storage is not ready or the insert fails, which includes a begin time
// already in the file.
int InsertWaterLog(const WaterLogRecord& record)
{
    if (!IsStorageReady())
        return 0;
    CppSQLite3DB db;
    try {
        OpenDb(db);
        db.execDML(L"BEGIN TRANSACTION;");
        CppSQLite3Statement insert = db.compileStatement(
            L"INSERT INTO tblPumpWaterLog VALUES (NULL, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 255);");
        wchar_t temperature[48];
        std::swprintf(temperature, 48, L"%f", static_cast<double>(record.fOilTemperature));
        insert.bind(1, UnsignedText(record.dwBeginDateTime));
        insert.bind(2, record.ucWorkState);
        insert.bind(3, record.ucRemoteControl);
        insert.bind(4, record.ucHighOrLowPressure);
        insert.bind(5, record.ucPumpState);
        insert.bind(6, record.ucPumpPercent);
        insert.bind(7, record.ucCommutateTimes);
        insert.bind(8, record.ucMainSystemPressure);
        insert.bind(9, record.ucMillPressure);
        insert.bind(10, temperature);
        insert.execDML();
        insert.finalize();
        db.execDML(L"COMMIT TRANSACTION;");
    } catch (const CppSQLite3Exception& e) {
        ReportDbError("water insert", e);
        db.close();
        return 0;
    }
    db.close();
    // Memory follows only after the file has the record, so a failed insert leaves nothing
    // pending. The new begin time also closes the record before it.
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    WaterLogRecord stored = record;
    stored.DSPID = WaterLog.empty() ? 1 : WaterLog.back().DSPID + 1;
    stored.dwEndDateTime = 0;
    stored.dwTransmitDateTime = 0;
    stored.ucResult = TEST_NOT_JUDGED;
    if (!WaterLog.empty())
        WaterLog.back().dwEndDateTime = stored.dwBeginDateTime;
    WaterLog.push_back(stored);
    return 1;
}

// Moves on second by second to the first time not in use: with 100 and 101 taken, 100 becomes 102.
// A time of 0 becomes at least 1.
DWORD FreeWaterBeginTime(DWORD beginTime)
{
    std::set<DWORD> taken;
    {
        std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
        for (const WaterLogRecord& r : WaterLog)
            taken.insert(r.dwBeginDateTime);
    }
    // 0 names no time: such a record could never be sent.
    while (beginTime == 0 || taken.count(beginTime))
        ++beginTime;
    return beginTime;
}

// The free time is looked up inside the job, after earlier inserts have entered WaterLog, so two
// queued records of one second get different times. The callback runs on the writer thread, only
// after a successful insert, and must not wait for the writer to become idle.
void InsertWaterLogAsync(const WaterLogRecord& record, void (*stored)())
{
    Writer().Post([record, stored] {
        // A record of the same second as one stored goes one second later, so none is lost.
        WaterLogRecord next = record;
        next.dwBeginDateTime = FreeWaterBeginTime(record.dwBeginDateTime);
        if (InsertWaterLog(next) && stored)
            stored();
    });
}

// Returns true if the pending index moved. The skip is made in memory only: LoadWaterLog computes
// the index anew from the stored results.
bool PassOverUnsendableWaterLogs()
{
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    bool passed = false;
    while (PendingWaterIndex < WaterLog.size() && WaterLog[PendingWaterIndex].dwBeginDateTime == 0) {
        std::fprintf(stderr, "PumpTestLog: water-pumping record %u has no begin time and cannot be sent; passed over\n",
                     WaterLog[PendingWaterIndex].DSPID);
        ++PendingWaterIndex;
        passed = true;
    }
    return passed;
}

// Index 0 is given both for the first record and when nothing is pending, so the index alone does
// not tell the two apart.
WaterLogRecord GetPendingWaterLog(DWORD* index)
{
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    if (PendingWaterIndex < WaterLog.size()) {
        if (index)
            *index = PendingWaterIndex;
        return WaterLog[PendingWaterIndex];
    }
    if (index)
        *index = 0;
    return WaterLogRecord{};
}

WaterLogRecord GetLastWaterLog()
{
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    return WaterLog.empty() ? WaterLogRecord{} : WaterLog.back();
}

// Hands out a full copy, so the caller can go through it without holding the mutex.
int CopyWaterLog(std::vector<WaterLogRecord>& out)
{
    std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
    out = WaterLog;
    return static_cast<int>(out.size());
}

// In memory only the pending record can be judged, and only if its begin time matches, so a
// repeated acknowledgement does not move the index twice. The file update is queued either way and
// finds its row by begin time. Without storage nothing changes and the record stays pending.
void UpdateWaterLogResult(DWORD beginTime, BYTE result, DWORD transmitTime)
{
    if (!IsStorageReady())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
        if (PendingWaterIndex < WaterLog.size() && WaterLog[PendingWaterIndex].dwBeginDateTime == beginTime) {
            WaterLog[PendingWaterIndex].ucResult = result;
            WaterLog[PendingWaterIndex].dwTransmitDateTime = transmitTime;
            ++PendingWaterIndex;
        }
    }
    Writer().Post([beginTime, result, transmitTime] { WriteWaterResult(beginTime, result, transmitTime); });
}

// Copies stored values into PumpTestValues. The hold test needs at least two items, the motion
// times exactly MOTION_TIME_ITEMS; otherwise the present values stay. Items without a value give
// 0.
void PreloadBoomTestValues()
{
    const std::vector<TestItem> hold = GetTestItems(PT_BOOM_HOLD);
    if (hold.size() >= 2) {
        PumpTestValues.BoomHoldCount = ParseUnsigned(hold[0].tszValue);
        PumpTestValues.BoomHoldSeconds = ParseUnsigned(hold[1].tszValue);
    }
    const std::vector<TestItem> fast = GetTestItems(PT_BOOM_FAST_TIMES);
    if (fast.size() == MOTION_TIME_ITEMS)
        for (int n = 0; n < MOTION_TIME_ITEMS; ++n)
            PumpTestValues.FastMotionTimes[n] = static_cast<WORD>(ParseUnsigned(fast[n].tszValue));
    const std::vector<TestItem> slow = GetTestItems(PT_BOOM_SLOW_TIMES);
    if (slow.size() == MOTION_TIME_ITEMS)
        for (int n = 0; n < MOTION_TIME_ITEMS; ++n)
            PumpTestValues.SlowMotionTimes[n] = static_cast<WORD>(ParseUnsigned(slow[n].tszValue));
}

// Needs the items loaded by OpenTestLog; a kind with too few leaves its values untouched.
// Pressures keep their low eight bits, so a stored 300 would become 44.
void PreloadPumpTestValues()
{
    const std::vector<TestItem> cylinder = GetTestItems(PT_MAIN_CYL_HOLD);
    if (cylinder.size() >= 2) {
        PumpTestValues.CylinderHoldCount = ParseUnsigned(cylinder[0].tszValue);
        PumpTestValues.CylinderHoldSeconds = ParseUnsigned(cylinder[1].tszValue);
    }
    const std::vector<TestItem> relief = GetTestItems(PT_RELIEF_VALVE);
    if (relief.size() >= 2)
        for (int n = 0; n < 2; ++n)
            PumpTestValues.ReliefValvePressures[n] = static_cast<BYTE>(ParseUnsigned(relief[n].tszValue) & 0xFF);
    const std::vector<TestItem> pressures = GetTestItems(PT_PUMP_PRESSURES);
    if (pressures.size() >= 4)
        for (int n = 0; n < 4; ++n)
            PumpTestValues.PumpPressures[n] = static_cast<BYTE>(ParseUnsigned(pressures[n].tszValue) & 0xFF);
}

void FlushTestLogWrites() { Writer().WaitIdle(); }

size_t QueuedTestLogWrites() { return Writer().Queued(); }

void ResetTestLog()
{
    // Has to come before the clearing: a queued item write reads the table when it runs and would
    // find nothing to save, and a queued insert would put its record into the emptied log. It also
    // has to come before the locks, which those jobs take.
    FlushTestLogWrites();
    {
        std::lock_guard<std::recursive_mutex> lock(TestItemsMutex);
        for (auto& items : TestItemTable)
            items.clear();
        TestCodeMap.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(WaterLogMutex);
        WaterLog.clear();
        PendingWaterIndex = 0;
    }
    TestLogOpened = 0;
}
