#include "machine/FaultDatabase.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {

const wchar_t* const kFaultDbPath = L"VornKW\\Fault.db";

// Files SQLite keeps beside the database; a stale journal must not be played into a new file.
const wchar_t* const kFaultDbCompanions[] = {
    L"VornKW\\Fault.db-journal",
    L"VornKW\\Fault.db-wal",
    L"VornKW\\Fault.db-shm",
};

struct RecordTable {
    const wchar_t* name;
    const wchar_t* create;
    const wchar_t* header;
};

// In the order they are made. The tabs inside the create statements are part of the stored
// table definitions.
const RecordTable kRecordTables[] = {
    {L"tblFAULT",
     L"create table tblFAULT(seq_no int(2), \t\t\t\terr_no int(2), start_time varchar(20), "
     L"end_time varchar(20), \t\t\t\terr_end int(1))",
     L"insert into tblFAULT values(0, 0, 0, 0, -1)"},
    {L"tblOVERLOAD",
     L"create table tblOVERLOAD(over_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20), "
     L"\t\t\t\tmax_value int(2),aver_value int(2),over_end int(1))",
     L"insert into tblOVERLOAD values(0, 0, 0, 0, 0, 0)"},
    {L"tblHPRESSINFO",
     L"create table tblHPRESSINFO(press_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20))",
     L"insert into tblHPRESSINFO values(0,0,0)"},
    {L"tblQzRotateINFO",
     L"create table tblQzRotateINFO(rotate_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20))",
     L"insert into tblQzRotateINFO values(0,0,0)"},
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
    try {
        db.open(kFaultDbPath);
        for (const RecordTable& table : kRecordTables) {
            if (!db.tableExists(table.name)) {
                db.execDML(table.create);
                Sleep(10);
                db.execDML(table.header);
            }
        }
        g_lastLoggedError.clear();
        return;
    } catch (const CppSQLite3Exception& e) {
        db.close();
        if (!IsDamagedDatabase(e.errorCode())) {
            LogDbError("set-up failed, file kept, connection closed", e);
            return;
        }
        LogDbError("not a usable database, replaced by an empty one", e);
    }

    DeleteFile(kFaultDbPath);
    for (const wchar_t* companion : kFaultDbCompanions)
        DeleteFile(companion);
    try {
        db.open(kFaultDbPath);
    } catch (const CppSQLite3Exception& e) {
        db.close();
        LogDbError("reopening the empty file failed, connection closed", e);
    }
}
