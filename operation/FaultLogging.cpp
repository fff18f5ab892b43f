#include "operation/FaultLogging.h"

#include <sqlite3.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "operation/RunPageDlg.h"
#include "operation/SQLiteMutex.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

static_assert(FAULT_LOG_BYTES == FAULT_BYTES, "the logger and the run page read the same fault bytes");

DWORD FaultLogSeq = 1;
DWORD FaultLogTotal = 0;
DWORD RotateLogSeq = 1;
DWORD RotateLogTotal = 0;
BYTE FaultLogFirstRun = 0;
BYTE FaultLogIndexRead = 0;
BYTE RotateLogIndexRead = 0;
Relaxed<BYTE> FaultLoggingArmed;

namespace {

void PauseBySleep(DWORD milliseconds) { Sleep(milliseconds); }

}  // namespace

void (*FaultLogPause)(DWORD milliseconds) = &PauseBySleep;

namespace {

// One ring table as the writers see it.
struct RingTable {
    const wchar_t* name;
    DWORD rows;
    DWORD& seq;
    DWORD& total;
    BYTE& indexRead;
    const wchar_t* selectHeader;
    const wchar_t* updateHeader;  // ?1 total, ?2 newest slot
    const wchar_t* insertHeader;  // the seed form, for a table whose header row is gone
    int totalColumn;              // start_time in the header row
    int seqColumn;                // end_time
};

RingTable FaultRing()
{
    return {L"tblFAULT",
            FAULT_LOG_RING_ROWS,
            FaultLogSeq,
            FaultLogTotal,
            FaultLogIndexRead,
            L"select * from tblFAULT where seq_no = 0;",
            L"update tblFAULT set err_no = '0', start_time = ?, end_time = ? where seq_no = 0;",
            L"insert into tblFAULT values(0, 0, ?, ?, -1);",
            2,
            3};
}

RingTable RotateRing()
{
    return {L"tblQzRotateINFO",
            ROTATE_LOG_RING_ROWS,
            RotateLogSeq,
            RotateLogTotal,
            RotateLogIndexRead,
            L"select * from tblQzRotateINFO where rotate_no = 0;",
            L"update tblQzRotateINFO set start_time = ?, end_time = ? where rotate_no = 0;",
            L"insert into tblQzRotateINFO values(0, ?, ?);",
            1,
            2};
}

// The same failure again and again (a full disk, a damaged file) is reported once.
std::wstring g_lastReportedError;

void ReportDbError(const char* where, const CppSQLite3Exception& e)
{
    std::wstring text = std::to_wstring(e.errorCode()) + L" " + e.errorMessage();
    if (text == g_lastReportedError)
        return;
    g_lastReportedError = text;
    std::fprintf(stderr, "Fault.db: %s failed: %s (code %d)\n", where, WideToUtf8(e.errorMessage()).c_str(),
                 e.errorCode());
}

void DbSucceeded() { g_lastReportedError.clear(); }

// Values are stored as the panel's quoted statements store them: text, which the column's
// affinity turns into an integer for the int columns.
void FormatDecimal(wchar_t (&text)[16], long long value) { std::swprintf(text, 16, L"%lld", value); }

// Storage gone: the connection is closed and opened again at the next access.
void CloseForReopen()
{
    FaultDatabase().close();
    theMachineState.FaultDbReopen = 1;
}

// Another process holds Fault.db's lock: the statement is left for a later tick.
bool IsLockBusy(const CppSQLite3Exception& e)
{
    const int primary = e.errorCode() & 0xFF;
    return e.errorCode() != CPPSQLITE_ERROR && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// After a failed statement. False when the rest of the tick must wait: storage has gone (the
// connection is closed and marked for reopening) or another process holds the database's lock
// (each further statement would wait for it again). A closed connection or a missing table is
// set up again; a table made anew has a new header, which is read before its next event.
bool RecoverFromDbError(const char* where, const RingTable& ring, const CppSQLite3Exception& e)
{
    ReportDbError(where, e);
    if (IsLockBusy(e))
        return false;
    if (!IsStorageReady()) {
        CloseForReopen();
        return false;
    }
    CppSQLite3DB& db = FaultDatabase();
    bool tableMissing = false;
    bool closed = !db.isOpen();
    if (!closed) {
        try {
            tableMissing = !db.tableExists(ring.name);
        } catch (const CppSQLite3Exception&) {
            tableMissing = false;  // unreadable: left to the set-up of the next open
        }
    }
    if (closed || tableMissing) {
        OpenFaultDatabase();
        if (tableMissing)
            ring.indexRead = 0;
    }
    return true;
}

// Ends a transaction that failed part way; nothing of it stays.
void RollBack(CppSQLite3DB& db)
{
    try {
        db.execDML(L"rollback transaction;");
    } catch (const CppSQLite3Exception&) {
        // the connection is gone or SQLite has rolled back already
    }
}

// Reads the ring's header; stop is set when the rest of the tick must wait.
BOOL LoadIndex(const RingTable& ring, bool& stop)
{
    if (!CheckFaultStorage()) {
        stop = true;
        return FALSE;
    }
    CFaultDbLock lock(SQLITE_MUTEX_WAIT_MS);
    if (!lock.Held())
        return FALSE;
    try {
        CppSQLite3Query q = FaultDatabase().execQuery(ring.selectHeader);
        if (!q.eof() && q.numFields() > ring.seqColumn) {
            ring.total = LeadingDecimal(q.fieldValue(ring.totalColumn));
            ring.seq = LeadingDecimal(q.fieldValue(ring.seqColumn));
        } else {
            // No header row: the counters keep their values; the next event puts the row back.
            std::fprintf(stderr, "Fault.db: %s has no header row\n", WideToUtf8(ring.name).c_str());
        }
        q.finalize();
        DbSucceeded();
        ring.indexRead = 1;
        return TRUE;
    } catch (const CppSQLite3Exception& e) {
        if (!RecoverFromDbError("reading a ring header", ring, e))
            stop = true;
        return FALSE;
    }
}

BOOL LoadIndex(const RingTable& ring)
{
    bool stop = false;
    return LoadIndex(ring, stop);
}

// The header row from the given counters, inside the event's transaction.
void WriteHeaderRow(CppSQLite3DB& db, const RingTable& ring, DWORD totalValue, DWORD seqValue)
{
    wchar_t total[16];
    wchar_t seq[16];
    FormatDecimal(total, totalValue);
    FormatDecimal(seq, seqValue);
    CppSQLite3Statement update = db.compileStatement(ring.updateHeader);
    update.bind(1, total);
    update.bind(2, seq);
    if (update.execDML() == 0) {
        CppSQLite3Statement insert = db.compileStatement(ring.insertHeader);
        insert.bind(1, total);
        insert.bind(2, seq);
        insert.execDML();
    }
}

// The statements that write one event into a slot: the overwrite of an existing row, and the
// insert of a slot that has no row yet. Each binds its values in the order given by bindSlot.
struct SlotWrite {
    const wchar_t* overwrite;
    const wchar_t* insert;
};

// Writes the next event into the slot after the newest, and the header naming it, in one
// transaction: a power cut leaves both or neither, so the next event never takes the slot of
// one that was written. The slot and the total advance only once both were committed. False
// when nothing was written; stop is set when the rest of the tick must wait.
template <class BindOverwrite, class BindInsert>
bool WriteEvent(const RingTable& ring, const SlotWrite& sql, BindOverwrite bindOverwrite, BindInsert bindInsert,
                bool& stop)
{
    if (!ring.indexRead && !LoadIndex(ring, stop))
        return false;
    const DWORD slot = ring.seq % ring.rows + 1;
    const DWORD total = ring.total + 1;
    wchar_t slotText[16];
    FormatDecimal(slotText, slot);
    {
        CFaultDbLock lock(SQLITE_MUTEX_WAIT_MS);
        if (!lock.Held())
            return false;
        CppSQLite3DB& db = FaultDatabase();
        bool inTransaction = false;
        try {
            db.execDML(L"begin transaction;");
            inTransaction = true;
            CppSQLite3Statement overwrite = db.compileStatement(sql.overwrite);
            bindOverwrite(overwrite, slotText);
            if (overwrite.execDML() == 0) {
                CppSQLite3Statement insert = db.compileStatement(sql.insert);
                bindInsert(insert, slotText);
                insert.execDML();
            }
            WriteHeaderRow(db, ring, total, slot);
            db.execDML(L"commit transaction;");
            inTransaction = false;
            DbSucceeded();
        } catch (const CppSQLite3Exception& e) {
            if (inTransaction)
                RollBack(db);
            if (!RecoverFromDbError("writing a ring row and its header", ring, e))
                stop = true;
            return false;
        }
    }
    ring.total = total;
    ring.seq = slot;
    FaultLogPause(FAULT_LOG_PAUSE_MS);
    return true;
}

bool WriteFaultBegin(int code, const wchar_t* stamp, bool& stop)
{
    wchar_t codeText[16];
    FormatDecimal(codeText, code);
    const SlotWrite sql = {
        L"update tblFAULT set err_no = ?, start_time = ?, err_end = ? where (seq_no = ?);",
        L"insert into tblFAULT values(?, ?, ?, ?, ?);",
    };
    return WriteEvent(
        FaultRing(), sql,
        [&](CppSQLite3Statement& s, const wchar_t* slot) {
            s.bind(1, codeText);
            s.bind(2, stamp);
            s.bind(3, L"0");
            s.bind(4, slot);
        },
        [&](CppSQLite3Statement& s, const wchar_t* slot) {
            s.bind(1, slot);
            s.bind(2, codeText);
            s.bind(3, stamp);
            s.bind(4, L"0");
            s.bind(5, L"0");
        },
        stop);
}

// Closes every open row of the code. False when the statement did not run.
bool WriteFaultEnd(int code, const wchar_t* stamp, bool& stop)
{
    wchar_t codeText[16];
    FormatDecimal(codeText, code);
    CFaultDbLock lock(SQLITE_MUTEX_WAIT_MS);
    if (!lock.Held())
        return false;
    try {
        CppSQLite3Statement update = FaultDatabase().compileStatement(
            L"update tblFAULT set end_time = ?, err_end = ? where (err_end = 0 and err_no = ?);");
        update.bind(1, stamp);
        update.bind(2, L"1");
        update.bind(3, codeText);
        update.execDML();
        DbSucceeded();
        return true;
    } catch (const CppSQLite3Exception& e) {
        if (!RecoverFromDbError("closing a fault row", FaultRing(), e))
            stop = true;
        return false;
    }
}

bool BitSet(const BYTE (&bytes)[FAULT_LOG_BYTES], int code)
{
    const int index = code - 1;
    return (bytes[index / 8] >> (index % 8)) & 1;
}

void SetBit(BYTE (&bytes)[FAULT_LOG_BYTES], int code, bool on)
{
    const int index = code - 1;
    const BYTE mask = static_cast<BYTE>(1u << (index % 8));
    bytes[index / 8] = static_cast<BYTE>(on ? (bytes[index / 8] | mask) : (bytes[index / 8] & ~mask));
}

// The first armed tick closes, in one transaction, the rows a previous run left open for codes
// that are no longer active. A code that is active and still has its open row continues that
// row: it counts as active before, so it gets no second one. True when the pass was made.
bool CloseStaleFaultRows(const BYTE (&present)[FAULT_LOG_BYTES], BYTE (&last)[FAULT_LOG_BYTES],
                         const wchar_t* stamp)
{
    CFaultDbLock lock(SQLITE_MUTEX_WAIT_MS);
    if (!lock.Held())
        return false;
    CppSQLite3DB& db = FaultDatabase();
    bool inTransaction = false;
    BYTE continuing[FAULT_LOG_BYTES] = {};
    try {
        db.execDML(L"begin transaction;");
        inTransaction = true;
        CppSQLite3Statement update =
            db.compileStatement(L"update tblFAULT set end_time = ?, err_end = '1' where (err_end = 0 and err_no = ?);");
        update.bind(1, stamp);
        for (int code = 1; code <= FAULT_LOG_CODES; ++code) {
            if (BitSet(present, code))
                continue;
            wchar_t codeText[16];
            FormatDecimal(codeText, code);
            update.bind(2, codeText);
            update.execDML();
        }
        update.finalize();
        CppSQLite3Query open =
            db.execQuery(L"select distinct err_no from tblFAULT where err_end = 0 and seq_no > 0;");
        for (; !open.eof(); open.nextRow()) {
            const DWORD code = LeadingDecimal(open.fieldValue(0));
            if (code >= 1 && code <= FAULT_LOG_CODES && BitSet(present, static_cast<int>(code)))
                SetBit(continuing, static_cast<int>(code), true);
        }
        open.finalize();
        db.execDML(L"commit transaction;");
        inTransaction = false;
        DbSucceeded();
    } catch (const CppSQLite3Exception& e) {
        if (inTransaction)
            RollBack(db);
        RecoverFromDbError("closing the stale fault rows", FaultRing(), e);
        return false;
    }
    for (int j = 0; j < FAULT_LOG_BYTES; ++j)
        last[j] = static_cast<BYTE>(last[j] | continuing[j]);
    return true;
}

}  // namespace

bool CheckFaultStorage()
{
    if (!IsStorageReady()) {
        CloseForReopen();
        return false;
    }
    if (theMachineState.FaultDbReopen) {
        theMachineState.FaultDbReopen = 0;
        OpenFaultDatabase();
    }
    return true;
}

CFaultDbLock::CFaultDbLock(DWORD waitMs)
{
    if (!SQLiteMutex)
        return;
    const DWORD result = WaitForSingleObject(SQLiteMutex, waitMs);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

CFaultDbLock::~CFaultDbLock()
{
    if (m_held)
        ReleaseMutex(SQLiteMutex);
}

void FormatFaultTimeStamp(wchar_t (&stamp)[32])
{
    const auto& rx = theMachineState.RxData[0];
    const int year = rx[1] + 256 * rx[2];
    std::swprintf(stamp, 32, L"%04d%02d%02d%02d%02d%02d", year, rx[3] % 13, rx[4] % 32, rx[5] % 24, rx[6] % 60,
                  rx[7] % 60);
}

DWORD LeadingDecimal(const wchar_t* text)
{
    DWORD value = 0;
    for (; text && *text >= L'0' && *text <= L'9'; ++text)
        value = value * 10 + static_cast<DWORD>(*text - L'0');
    return value;
}

namespace faultlog {

BOOL LoadFaultIndex() { return LoadIndex(FaultRing()); }

BOOL LoadRotationIndex() { return LoadIndex(RotateRing()); }

void LogFaults(FaultLoggerFields fields)
{
    wchar_t stamp[32];
    FormatFaultTimeStamp(stamp);

    if (!FaultLoggingArmed) {
        for (int j = 0; j < FAULT_LOG_BYTES; ++j)
            fields.last[j] = fields.present[j];
        return;
    }

    if (!FaultLogFirstRun) {
        if (!CheckFaultStorage())
            return;
        // Made once a run, before any begin is written (it decides which open rows continue);
        // a pass the mutex or the database kept from running is made at a later tick.
        if (!CloseStaleFaultRows(fields.present, fields.last, stamp))
            return;
        FaultLogFirstRun = 1;
    }

    fields.changed = 0;
    for (int j = 0; j < FAULT_LOG_BYTES; ++j)
        if (fields.present[j] != fields.last[j])
            fields.changed = 1;

    if (!fields.changed)
        return;
    if (!CheckFaultStorage())
        return;

    // A code's beginning or end counts as handled only once its row was written; what was
    // skipped is seen again at a later tick.
    bool stop = false;
    for (int code = 1; code <= FAULT_LOG_CODES && !stop; ++code) {
        const bool now = BitSet(fields.present, code);
        const bool before = BitSet(fields.last, code);
        if (now == before)
            continue;
        fields.codeWriting = code;
        fields.endWriting = now ? 0 : 1;
        const bool written = now ? WriteFaultBegin(code, stamp, stop) : WriteFaultEnd(code, stamp, stop);
        if (written)
            SetBit(fields.last, code, now);
    }
}

void LogForcedRotation()
{
    wchar_t stamp[32];
    FormatFaultTimeStamp(stamp);
    if (!CheckFaultStorage())
        return;

    const BYTE on = theMachineState.ForcedRotationOn;
    if (!theMachineState.ForcedRotationLogged && on) {
        const SlotWrite sql = {
            L"update tblQzRotateINFO set start_time = ? where (rotate_no = ?);",
            L"insert into tblQzRotateINFO values(?, ?, '0');",
        };
        bool stop = false;
        const bool written = WriteEvent(
            RotateRing(), sql,
            [&](CppSQLite3Statement& s, const wchar_t* slot) {
                s.bind(1, stamp);
                s.bind(2, slot);
            },
            [&](CppSQLite3Statement& s, const wchar_t* slot) {
                s.bind(1, slot);
                s.bind(2, stamp);
            },
            stop);
        // A start that was not written is tried again at the next tick.
        if (!written)
            return;
    }
    theMachineState.ForcedRotationLogged = on;
}

}  // namespace faultlog

// ---- the run page's routines

BOOL CRunPageDlg::LoadFaultIndex() { return faultlog::LoadFaultIndex(); }

BOOL CRunPageDlg::LoadRotationIndex() { return faultlog::LoadRotationIndex(); }

void CRunPageDlg::LogFaults()
{
    ReadFaultBytes(FaultBytesNow);
    faultlog::LogFaults({FaultBytesNow, FaultBytesLast, FaultBytesChanged, FaultCodeWriting, FaultEndWriting});
}

void CRunPageDlg::LogForcedRotation() { faultlog::LogForcedRotation(); }
