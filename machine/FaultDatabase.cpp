#include "machine/FaultDatabase.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cwctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {

const wchar_t* const kFaultDbPath = L"VornKW\\Fault.db";

// Files SQLite keeps beside the database, by the ending of their names; a stale journal must
// not be played into a new file.
const wchar_t* const kCompanionEndings[] = {L"-journal", L"-wal", L"-shm"};

struct RecordTable {
    const wchar_t* name;
    const wchar_t* create;
    const wchar_t* header;
    // The columns the rows are written and read by, in their order.
    std::initializer_list<const wchar_t*> columns;
};

// In the order they are made. The tabs inside the create statements are part of the stored
// table definitions.
const RecordTable kRecordTables[] = {
    {L"tblFAULT",
     L"create table tblFAULT(seq_no int(2), \t\t\t\terr_no int(2), start_time varchar(20), "
     L"end_time varchar(20), \t\t\t\terr_end int(1))",
     L"insert into tblFAULT values(0, 0, 0, 0, -1)",
     {L"seq_no", L"err_no", L"start_time", L"end_time", L"err_end"}},
    {L"tblOVERLOAD",
     L"create table tblOVERLOAD(over_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20), "
     L"\t\t\t\tmax_value int(2),aver_value int(2),over_end int(1))",
     L"insert into tblOVERLOAD values(0, 0, 0, 0, 0, 0)",
     {L"over_no", L"start_time", L"end_time", L"max_value", L"aver_value", L"over_end"}},
    {L"tblHPRESSINFO",
     L"create table tblHPRESSINFO(press_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20))",
     L"insert into tblHPRESSINFO values(0,0,0)",
     {L"press_no", L"start_time", L"end_time"}},
    {L"tblQzRotateINFO",
     L"create table tblQzRotateINFO(rotate_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20))",
     L"insert into tblQzRotateINFO values(0,0,0)",
     {L"rotate_no", L"start_time", L"end_time"}},
};

CppSQLite3DB& OwnConnection()
{
    static CppSQLite3DB db;
    return db;
}

std::atomic<CppSQLite3DB*> g_faultDb{nullptr};

// Only a file SQLite cannot read as a database is thrown away; a busy, full, read-only or
// unreachable one keeps its records for the next attempt.
bool IsDamagedDatabase(int errorCode)
{
    return errorCode == SQLITE_NOTADB || errorCode == SQLITE_CORRUPT;
}

// The same failure again (a database locked by another process for a while) is reported once.
std::string g_lastLoggedError;

void LogDbError(const char* what, const CppSQLite3Exception& e)
{
    std::string text = std::string(what) + " " + std::to_string(e.errorCode()) + " " + WideToUtf8(e.errorMessage());
    if (text == g_lastLoggedError)
        return;
    g_lastLoggedError = std::move(text);
    std::fprintf(stderr, "Fault.db: %s: %s (code %d)\n", what, WideToUtf8(e.errorMessage()).c_str(),
                 e.errorCode());
}

// Whether a table has the columns of the display's rows, by name and in order, and no others.
bool HasTheColumns(CppSQLite3DB& db, const RecordTable& table)
{
    CppSQLite3Query info = db.execQuery((std::wstring(L"pragma table_info(") + table.name + L");").c_str());
    auto expected = table.columns.begin();
    for (; !info.eof(); info.nextRow(), ++expected) {
        if (expected == table.columns.end())
            return false;
        const std::wstring name = info.fieldValue(1);
        const std::wstring wanted = *expected;
        // SQLite's names are the same in any case of the letters.
        if (name.size() != wanted.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (std::towlower(name[i]) != std::towlower(wanted[i]))
                return false;
        }
    }
    return expected == table.columns.end();
}

// A name beside Fault.db that says what the file is and when it was set aside, not yet taken.
std::wstring AsideName()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    const std::wstring base = std::wstring(kFaultDbPath) + L".damaged-" + stamp;
    std::wstring name = base;
    for (int n = 2; GetFileAttributes(name.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        name = base + L"-" + std::to_wstring(n);
    return name;
}

// Moves a damaged Fault.db aside, with the files SQLite keeps for it, so that a new one can be
// set up and the old records are still there to look at. False when the file stays in place.
bool SetAside(const std::string& damage)
{
    const std::wstring aside = AsideName();
    if (!MoveFile(kFaultDbPath, aside.c_str())) {
        std::fprintf(stderr, "Fault.db: %s; it cannot be set aside (error %u), file kept, connection closed\n",
                     damage.c_str(), static_cast<unsigned>(GetLastError()));
        return false;
    }
    for (const wchar_t* ending : kCompanionEndings) {
        const std::wstring companion = std::wstring(kFaultDbPath) + ending;
        if (GetFileAttributes(companion.c_str()) != INVALID_FILE_ATTRIBUTES && !MoveFile(companion.c_str(), (aside + ending).c_str()))
            DeleteFile(companion.c_str());
    }
    std::fprintf(stderr, "Fault.db: %s; the old file is kept as %s, a new one is set up\n", damage.c_str(),
                 DevicePathToHost(aside).c_str());
    return true;
}

}  // namespace

CppSQLite3DB& FaultDatabase()
{
    CppSQLite3DB* db = g_faultDb.load(std::memory_order_acquire);
    return db ? *db : OwnConnection();
}

void SetFaultDatabase(CppSQLite3DB* db) { g_faultDb.store(db, std::memory_order_release); }

void OpenFaultDatabase()
{
    CppSQLite3DB& db = FaultDatabase();
    db.setBusyTimeout(FAULT_DB_BUSY_TIMEOUT_MS);
    std::string damage;
    try {
        db.open(kFaultDbPath);
        // Rows go in and come out by position: a table of other columns takes none of them.
        for (const RecordTable& table : kRecordTables) {
            if (db.tableExists(table.name) && !HasTheColumns(db, table)) {
                damage = WideToUtf8(table.name) + " has other columns than the display writes";
                break;
            }
        }
        if (damage.empty()) {
            for (const RecordTable& table : kRecordTables) {
                if (!db.tableExists(table.name)) {
                    db.execDML(table.create);
                    Sleep(10);
                    db.execDML(table.header);
                }
            }
            g_lastLoggedError.clear();
            return;
        }
    } catch (const CppSQLite3Exception& e) {
        if (!IsDamagedDatabase(e.errorCode())) {
            db.close();
            LogDbError("set-up failed, file kept, connection closed", e);
            return;
        }
        damage = "not a usable database: " + WideToUtf8(e.errorMessage()) + " (code " + std::to_string(e.errorCode()) + ")";
    }

    db.close();
    if (!SetAside(damage))
        return;
    try {
        db.open(kFaultDbPath);
    } catch (const CppSQLite3Exception& e) {
        db.close();
        LogDbError("reopening the empty file failed, connection closed", e);
    }
}
