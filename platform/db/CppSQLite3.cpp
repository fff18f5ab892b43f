/*
 * Runs SQL on an SQLite database for callers that use wide strings, converting text to and from
 * UTF-16 and throwing CppSQLite3Exception on failure. The database object compiles SQL into a
 * shared statement handle; a compiled statement and the queries made from it hold that handle
 * together, so it lasts until the last of them lets go. A query reads the statement's current row,
 * and the handle's generation counter tells it whether its run is still the current one. Binding,
 * running again or resetting raises the counter, after which an older query reports its end or
 * throws.
 */
#include "platform/CppSQLite3.h"

#include <sqlite3.h>

#include <utility>

#include "platform/Files.h"
#include "platform/kernel/RegularFile.h"

// fieldDataType hands out SQLite's type codes unchanged, so both sets must have the same values.
static_assert(CPPSQLITE_INTEGER == SQLITE_INTEGER && CPPSQLITE_FLOAT == SQLITE_FLOAT &&
              CPPSQLITE_TEXT == SQLITE_TEXT && CPPSQLITE_BLOB == SQLITE_BLOB &&
              CPPSQLITE_NULL == SQLITE_NULL);

// Owns the sqlite3_stmt and is itself held through shared_ptr; a copy would finalize the same
// statement twice.
struct CppSQLite3Vm {
    explicit CppSQLite3Vm(sqlite3_stmt* statement) : stmt(statement) {}
    ~CppSQLite3Vm() { sqlite3_finalize(stmt); }
    CppSQLite3Vm(const CppSQLite3Vm&) = delete;
    CppSQLite3Vm& operator=(const CppSQLite3Vm&) = delete;

    sqlite3_stmt* stmt;
    // Counts the runs of the statement: a query reads only the run it was made for.
    unsigned generation = 1;
};

namespace {

std::wstring FromUtf16(const void* text)
{
    if (!text)
        return std::wstring();
    return Utf16ToWide(std::u16string(static_cast<const char16_t*>(text)));
}

// SQLite's message for the connection's last error; no connection means none could be made.
std::wstring DbErrorMessage(sqlite3* db)
{
    return db ? FromUtf16(sqlite3_errmsg16(db)) : std::wstring(L"out of memory");
}

[[noreturn]] void ThrowDbError(sqlite3* db, int code)
{
    throw CppSQLite3Exception(code, DbErrorMessage(db));
}

[[noreturn]] void ThrowOwnError(const wchar_t* message)
{
    throw CppSQLite3Exception(CPPSQLITE_ERROR, message);
}

// Steps to the end; returns SQLITE_DONE or the error code.
int StepToEnd(sqlite3_stmt* stmt)
{
    int rc;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    return rc;
}

// The rows a finished statement changed (0 for one that is not an insert, update or delete).
int ChangedRows(sqlite3* db, int totalBefore)
{
    // sqlite3_changes keeps the count of the last insert, update or delete: a select run after an
    // insert of 3 rows would give 3 again. The total has not moved then, so the answer is 0.
    return sqlite3_total_changes(db) != totalBefore ? sqlite3_changes(db) : 0;
}

}  // namespace

// ---- CppSQLite3Exception

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const std::wstring& errorMessage)
    : m_errorCode(errorCode), m_errorMessage(errorMessage)
{
}

// ---- CppSQLite3Query

CppSQLite3Query::CppSQLite3Query() = default;

// The caller has already made the first step: with eof false the statement stands on a row, whose
// types are taken at once.
CppSQLite3Query::CppSQLite3Query(std::shared_ptr<CppSQLite3Vm> vm, bool ownsVm, bool eof)
    : m_vm(std::move(vm)), m_ownsVm(ownsVm), m_eof(eof)
{
    m_generation = m_vm->generation;
    m_numFields = sqlite3_column_count(m_vm->stmt);
    m_types.assign(static_cast<size_t>(m_numFields), CPPSQLITE_NULL);
    m_text.assign(static_cast<size_t>(m_numFields), std::wstring());
    m_textValid.assign(static_cast<size_t>(m_numFields), false);
    if (!m_eof)
        TakeRow();
}

CppSQLite3Query::~CppSQLite3Query() { finalize(); }

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_vm(std::move(other.m_vm)),
      m_generation(other.m_generation),
      m_ownsVm(other.m_ownsVm),
      m_eof(other.m_eof),
      m_numFields(other.m_numFields),
      m_types(std::move(other.m_types)),
      m_text(std::move(other.m_text)),
      m_textValid(std::move(other.m_textValid))
{
    other.m_eof = true;
    other.m_numFields = 0;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this != &other) {
        finalize();
        m_vm = std::move(other.m_vm);
        m_generation = other.m_generation;
        m_ownsVm = other.m_ownsVm;
        m_eof = other.m_eof;
        m_numFields = other.m_numFields;
        m_types = std::move(other.m_types);
        m_text = std::move(other.m_text);
        m_textValid = std::move(other.m_textValid);
        other.m_eof = true;
        other.m_numFields = 0;
    }
    return *this;
}

// The types are read before any value, because SQLite leaves a column's type undefined once a read
// such as sqlite3_column_text16 has converted it. Texts are only marked stale here and fetched on
// demand.
void CppSQLite3Query::TakeRow()
{
    for (int i = 0; i < m_numFields; ++i) {
        m_types[static_cast<size_t>(i)] = sqlite3_column_type(m_vm->stmt, i);
        m_textValid[static_cast<size_t>(i)] = false;
    }
}

void CppSQLite3Query::CheckVm()
{
    if (!m_vm || m_vm->generation != m_generation)
        ThrowOwnError(L"query has ended");
}

void CppSQLite3Query::CheckField(int field)
{
    CheckVm();
    if (field < 0 || field >= m_numFields)
        ThrowOwnError(L"invalid field index requested");
}

void CppSQLite3Query::CheckRow(int field)
{
    CheckField(field);
    if (m_eof)
        ThrowOwnError(L"no row: the query is at its end");
}

// Does not throw: a run cut off by its statement counts as ended, so a loop on eof simply stops.
bool CppSQLite3Query::eof()
{
    return !m_vm || m_vm->generation != m_generation || m_eof;
}

void CppSQLite3Query::nextRow()
{
    CheckVm();
    // Stepping a finished statement again would start it over from the first row.
    if (m_eof)
        return;
    int rc = sqlite3_step(m_vm->stmt);
    if (rc == SQLITE_ROW) {
        TakeRow();
        return;
    }
    // Set before the throw, so a caller that catches the error and goes on does not step the
    // failed statement again.
    m_eof = true;
    if (rc != SQLITE_DONE)
        ThrowDbError(sqlite3_db_handle(m_vm->stmt), rc);
}

int CppSQLite3Query::numFields()
{
    CheckVm();
    return m_numFields;
}

// The pointer leads into the query's own text cache. It holds until the same column is fetched on
// a later row, or the query is destroyed or assigned to. NULL gives an empty text.
const wchar_t* CppSQLite3Query::fieldValue(int field)
{
    CheckRow(field);
    const size_t i = static_cast<size_t>(field);
    if (!m_textValid[i]) {
        m_text[i] = m_types[i] == CPPSQLITE_NULL ? std::wstring()
                                                  : FromUtf16(sqlite3_column_text16(m_vm->stmt, field));
        m_textValid[i] = true;
    }
    return m_text[i].c_str();
}

// SQLite converts other types, so the text '42' gives 42, while fieldDataType still reports text
// from the stored types.
int CppSQLite3Query::getIntField(int field, int nullValue)
{
    CheckRow(field);
    if (m_types[static_cast<size_t>(field)] == CPPSQLITE_NULL)
        return nullValue;
    return sqlite3_column_int(m_vm->stmt, field);
}

const wchar_t* CppSQLite3Query::getStringField(int field, const wchar_t* nullValue)
{
    CheckRow(field);
    if (m_types[static_cast<size_t>(field)] == CPPSQLITE_NULL)
        return nullValue;
    return fieldValue(field);
}

int CppSQLite3Query::fieldDataType(int field)
{
    CheckRow(field);
    return m_types[static_cast<size_t>(field)];
}

bool CppSQLite3Query::fieldIsNull(int field)
{
    return fieldDataType(field) == CPPSQLITE_NULL;
}

// A query from CppSQLite3DB::execQuery holds the only reference, so dropping it finalizes the
// statement. For a compiled statement the generation decides: with q = stmt.execQuery() done twice
// on a fresh statement, the runs have generations 2 and 3. When the second assignment finalizes
// the old q, 3 differs from 2, so the new run is not reset.
void CppSQLite3Query::finalize()
{
    if (m_vm && !m_ownsVm && m_vm->generation == m_generation) {
        // A compiled statement's run ends here; the statement itself lives on.
        sqlite3_reset(m_vm->stmt);
        ++m_vm->generation;
    }
    m_vm.reset();
    m_eof = true;
    m_numFields = 0;
}

// ---- CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement() = default;

CppSQLite3Statement::CppSQLite3Statement(std::shared_ptr<CppSQLite3Vm> vm) : m_vm(std::move(vm)) {}

CppSQLite3Statement::~CppSQLite3Statement() = default;

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept = default;

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept = default;

void CppSQLite3Statement::CheckVm()
{
    if (!m_vm)
        ThrowOwnError(L"statement is not compiled");
}

void CppSQLite3Statement::CheckBind(int result)
{
    if (result != SQLITE_OK)
        ThrowDbError(sqlite3_db_handle(m_vm->stmt), result);
}

// SQLite refuses a bind while a run is under way, hence the reset, which also ends an open query.
// Parameters count from 1 and keep their values across resets and runs until bound anew.
void CppSQLite3Statement::bind(int param, int value)
{
    reset();
    CheckBind(sqlite3_bind_int(m_vm->stmt, param, value));
}

void CppSQLite3Statement::bind(int param, long long value)
{
    reset();
    CheckBind(sqlite3_bind_int64(m_vm->stmt, param, value));
}

void CppSQLite3Statement::bind(int param, const wchar_t* value)
{
    if (!value) {
        bindNull(param);
        return;
    }
    bind(param, std::wstring(value));
}

void CppSQLite3Statement::bind(int param, const std::wstring& value)
{
    reset();
    const std::u16string text = WideToUtf16(value);
    // The length is in bytes, 6 for "abc". SQLITE_TRANSIENT makes SQLite copy the text, which is
    // gone once bind returns.
    CheckBind(sqlite3_bind_text16(m_vm->stmt, param, text.data(),
                                         static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT));
}

void CppSQLite3Statement::bindNull(int param)
{
    reset();
    CheckBind(sqlite3_bind_null(m_vm->stmt, param));
}

int CppSQLite3Statement::execDML()
{
    reset();
    sqlite3* db = sqlite3_db_handle(m_vm->stmt);
    const int totalBefore = sqlite3_total_changes(db);
    const int rc = StepToEnd(m_vm->stmt);
    if (rc != SQLITE_DONE) {
        // The message is copied before the reset, so it is the one the failed step left; the reset
        // makes the statement ready for another run.
        CppSQLite3Exception error(rc, DbErrorMessage(db));
        sqlite3_reset(m_vm->stmt);
        throw error;
    }
    const int changed = ChangedRows(db, totalBefore);
    sqlite3_reset(m_vm->stmt);
    return changed;
}

// Makes the first step itself, so an error in it is thrown here and a result without rows gives a
// query already at its end. The query shares the handle and may outlive this object.
CppSQLite3Query CppSQLite3Statement::execQuery()
{
    reset();
    const int rc = sqlite3_step(m_vm->stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return CppSQLite3Query(m_vm, false, rc == SQLITE_DONE);
    CppSQLite3Exception error(rc, DbErrorMessage(sqlite3_db_handle(m_vm->stmt)));
    sqlite3_reset(m_vm->stmt);
    throw error;
}

void CppSQLite3Statement::reset()
{
    CheckVm();
    // Ends any query still reading the previous run.
    ++m_vm->generation;
    // The result is ignored: it only repeats the error of the last step, which was thrown at that
    // time.
    sqlite3_reset(m_vm->stmt);
}

void CppSQLite3Statement::finalize() { m_vm.reset(); }

// ---- CppSQLite3DB

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() { close(); }

CppSQLite3DB::CppSQLite3DB(CppSQLite3DB&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_busyTimeoutMs(other.m_busyTimeoutMs)
{
}

CppSQLite3DB& CppSQLite3DB::operator=(CppSQLite3DB&& other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_busyTimeoutMs = other.m_busyTimeoutMs;
    }
    return *this;
}

// The old connection is closed first, so after a failed open the object is left closed.
void CppSQLite3DB::open(const wchar_t* devicePath)
{
    close();
    const std::string host = DevicePathToHost(devicePath ? devicePath : L"");
    // SQLite would wait in open() on a FIFO and read a device for ever.
    if (IsIrregularFile(host))
        throw CppSQLite3Exception(SQLITE_CANTOPEN, std::wstring(L"not a regular file: ") + (devicePath ? devicePath : L""));
    const std::u16string hostPath = WideToUtf16(Utf8ToWide(host));
    sqlite3* db = nullptr;
    // sqlite3_open16 also makes UTF-16 the default encoding of a database it creates.
    const int rc = sqlite3_open16(hostPath.c_str(), &db);
    if (rc != SQLITE_OK) {
        const std::wstring message = DbErrorMessage(db);
        sqlite3_close(db);
        throw CppSQLite3Exception(rc, message + L": " + (devicePath ? devicePath : L""));
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::close()
{
    if (m_db) {
        // Statements still alive keep the connection until they are finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CppSQLite3DB::CheckDb()
{
    if (!m_db)
        ThrowOwnError(L"database is not open");
}

// Needs an open database, which the callers check. Returns null for text that holds only blanks or
// comments. The tail points into sql, so the caller must keep that text alive while using it.
std::shared_ptr<CppSQLite3Vm> CppSQLite3DB::Compile(const char16_t* sql, const char16_t** tail)
{
    sqlite3_stmt* stmt = nullptr;
    const void* rest = nullptr;
    const int rc = sqlite3_prepare16_v2(m_db, sql, -1, &stmt, &rest);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        ThrowDbError(m_db, rc);
    }
    if (tail)
        *tail = static_cast<const char16_t*>(rest);
    if (!stmt)
        return nullptr;
    return std::make_shared<CppSQLite3Vm>(stmt);
}

// Only the first statement is compiled and the rest of the text is ignored: of "select 1; select
// 2" only the first runs.
std::shared_ptr<CppSQLite3Vm> CppSQLite3DB::CompileFirst(const wchar_t* sql, const wchar_t* noStatement)
{
    CheckDb();
    const std::u16string text = WideToUtf16(sql ? sql : L"");
    std::shared_ptr<CppSQLite3Vm> vm = Compile(text.c_str(), nullptr);
    if (!vm)
        ThrowOwnError(noStatement);
    return vm;
}

// Runs the statements one after another and adds up their rows: an insert of 2 and a delete of 3
// give 5. If one fails, the exception ends the run, but those before it have taken effect, unless
// the text opened a transaction.
int CppSQLite3DB::execDML(const wchar_t* sql)
{
    CheckDb();
    const std::u16string text = WideToUtf16(sql ? sql : L"");
    const char16_t* next = text.c_str();
    int changed = 0;
    while (next && *next) {
        const char16_t* tail = nullptr;
        std::shared_ptr<CppSQLite3Vm> vm = Compile(next, &tail);
        if (tail == next)
            break;
        next = tail;
        // A line break after the last semicolon, for example, compiles to no statement; next has
        // already moved past it, so the loop can end.
        if (!vm)
            continue;
        const int totalBefore = sqlite3_total_changes(m_db);
        const int rc = StepToEnd(vm->stmt);
        if (rc != SQLITE_DONE)
            ThrowDbError(m_db, rc);
        changed += ChangedRows(m_db, totalBefore);
    }
    return changed;
}

CppSQLite3Query CppSQLite3DB::execQuery(const wchar_t* sql)
{
    std::shared_ptr<CppSQLite3Vm> vm = CompileFirst(sql, L"no statement in the query text");
    const int rc = sqlite3_step(vm->stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowDbError(m_db, rc);
    return CppSQLite3Query(std::move(vm), true, rc == SQLITE_DONE);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const wchar_t* sql)
{
    std::shared_ptr<CppSQLite3Vm> vm = CompileFirst(sql, L"no statement in the statement text");
    return CppSQLite3Statement(std::move(vm));
}

// The name is bound, not pasted into the SQL, so quotes in it need no escaping. The count gives
// one row even when nothing matches.
bool CppSQLite3DB::tableExists(const wchar_t* table)
{
    // Table names compare as SQLite compares them: ASCII letters without regard to case.
    CppSQLite3Statement stmt =
        compileStatement(L"select count(*) from sqlite_master where type = 'table' and name = ? collate nocase;");
    stmt.bind(1, table ? table : L"");
    CppSQLite3Query query = stmt.execQuery();
    return !query.eof() && query.getIntField(0) > 0;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds)
{
    // Kept for later opens too, so it may be set before the database is open.
    m_busyTimeoutMs = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}
