#pragma once
// The commissioning test log: the test kinds and their items, the results the server sends
// back, the water-pumping records, and PumpTestLog_V2.db that keeps them across restarts.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "machine/PumpTestValues.h"
#include "platform/WinTypes.h"

// ---- test kinds
constexpr BYTE PT_MAIN_PUMP_PARAMS = 5;
constexpr BYTE PT_RELIEF_VALVE = 7;
constexpr BYTE PT_PUMP_PRESSURES = 8;
constexpr BYTE PT_WATER_PUMPING = 13;
constexpr BYTE PT_BOOM_HOLD = 15;
constexpr BYTE PT_MAIN_CYL_HOLD = 16;
constexpr BYTE PT_BOOM_FAST_PWM = 17;
constexpr BYTE PT_BOOM_SLOW_PWM = 18;
constexpr int TEST_KIND_SLOTS = 20;

// ---- results; a set of items takes its lowest: 0, then 1, then 2, then 255
constexpr BYTE TEST_FAIL = 0;
constexpr BYTE TEST_PASS = 1;
constexpr BYTE TEST_NO_ITEM = 2;
constexpr BYTE TEST_NOT_JUDGED = 255;
BYTE LowestResult(BYTE a, BYTE b);

constexpr int TEST_TEXT_CHARS = 16;  // with the terminator

// One test item (fields named as the columns of tblPumpTestLog, in order).
struct TestItem {
    BYTE ucPumpTestID = 0;
    BYTE ucPumpTestDataID = 0;
    wchar_t tszCode[TEST_TEXT_CHARS] = {};
    BYTE ucState = 0;
    BYTE ucTransmitDataState = 0;
    DWORD dwTransmitDateTime = 0;
    wchar_t tszValue[TEST_TEXT_CHARS] = {};
    BYTE ucResult = 0;
};

// True for the kinds that have items: 5, 7, 8, 11, 12, 15, 16, 17, 18.
bool IsItemKind(int kind);
// The item codes of a kind in data-id order; empty for a kind without items.
const std::vector<std::wstring>& TestItemCodes(int kind);

// ---- in-memory tables
extern std::vector<TestItem> TestItemTable[TEST_KIND_SLOTS];
extern std::map<std::wstring, BYTE> TestCodeMap;
extern std::vector<WaterLogRecord> WaterLog;
extern DWORD PendingWaterIndex;
extern std::recursive_mutex TestItemsMutex;
extern std::recursive_mutex WaterLogMutex;

// 1 once OpenTestLog succeeded; the water-pumping store writes nothing before.
extern Relaxed<BYTE> TestLogOpened;

int IsStorageNotReady();
int OpenTestLog();
class CppSQLite3DB;
int SeedTestItems(CppSQLite3DB& db);
void LoadWaterLog();

void SetItemValue(BYTE kind, BYTE dataId, const wchar_t* value, BOOL persist);
void SetItemResultByCode(BYTE kind, const wchar_t* code, BYTE result, DWORD transmitTime, BOOL persist);
TestItem GetTestItem(BYTE kind, BYTE dataId);
std::vector<TestItem> GetTestItems(BYTE kind);
TestItem GetTestSummary(BYTE kind, BYTE dataId);
// Queues the write of one item, or of every item of the kind (data id 0), to the writer; a
// request while the same write is still queued adds none (the queued one writes the latest).
void PersistItemAsync(BYTE kind, BYTE dataId);

// Stores the record in the database, then appends it; 1 when stored. Runs on the writer.
int InsertWaterLog(const WaterLogRecord& record);
// Queues InsertWaterLog on the writer (the CAN thread's way in); `stored` runs after a
// record was stored. A begin time already stored (or 0) is moved to the next free second.
void InsertWaterLogAsync(const WaterLogRecord& record, void (*stored)() = nullptr);
// The first second from beginTime on that no stored record has (never 0).
DWORD FreeWaterBeginTime(DWORD beginTime);
// Moves the pending index past records that have no begin time (they can never be sent);
// true when it moved.
bool PassOverUnsendableWaterLogs();
WaterLogRecord GetPendingWaterLog(DWORD* index);
WaterLogRecord GetLastWaterLog();
int CopyWaterLog(std::vector<WaterLogRecord>& out);
// The pending record's result at once; its row through the writer.
void UpdateWaterLogResult(DWORD beginTime, BYTE result, DWORD transmitTime);

void PreloadBoomTestValues();
void PreloadPumpTestValues();

// Waits until every queued write of the test log is done (the writer is idle).
void FlushTestLogWrites();
// The writes queued and not yet begun.
size_t QueuedTestLogWrites();
// Empties the tables, as at program start (tests).
void ResetTestLog();

// An unsigned decimal number; empty or non-numeric text gives 0.
DWORD ParseUnsigned(const wchar_t* text);
