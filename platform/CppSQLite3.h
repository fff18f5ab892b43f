#pragma once
// The display's SQLite wrapper: a connection, compiled statements with bound parameters and
// row-by-row queries, all over SQLite's UTF-16 interface with wide text in and out. Every
// failure arrives as a CppSQLite3Exception.
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct CppSQLite3Vm;  // a compiled statement, shared by a statement and the query it runs

// Error code of the wrapper's own failures (misuse, a field out of range); SQLite's result
// codes (SQLITE_BUSY 5, SQLITE_NOTADB 26, ...) are passed on as they are.
#define CPPSQLITE_ERROR 1000

// Column types, numbered as SQLite numbers them.
#define CPPSQLITE_INTEGER 1
#define CPPSQLITE_FLOAT 2
#define CPPSQLITE_TEXT 3
#define CPPSQLITE_BLOB 4
#define CPPSQLITE_NULL 5

class CppSQLite3Exception {
public:
    CppSQLite3Exception(int errorCode, const std::wstring& errorMessage);

    int errorCode() const { return m_errorCode; }
    const wchar_t* errorMessage() const { return m_errorMessage.c_str(); }

private:
    int m_errorCode;
    std::wstring m_errorMessage;
};

// The rows of one query, read forward. The current row's fields stay valid until nextRow.
// Move-only: one object owns the cursor, so a statement is finalized exactly once.
class CppSQLite3Query {
public:
    CppSQLite3Query();
    ~CppSQLite3Query();
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;

    bool eof();
    void nextRow();
    int numFields();

    // The field as text; empty for NULL (fieldIsNull tells them apart).
    const wchar_t* fieldValue(int field);
    int getIntField(int field, int nullValue = 0);
    const wchar_t* getStringField(int field, const wchar_t* nullValue = L"");
    int fieldDataType(int field);
    bool fieldIsNull(int field);

    // Ends the query: a statement of its own is finalized, a compiled statement's is reset.
    void finalize();

private:
    friend class CppSQLite3DB;
    friend class CppSQLite3Statement;
    CppSQLite3Query(std::shared_ptr<CppSQLite3Vm> vm, bool ownsVm, bool eof);

    void CheckVm();
    void CheckField(int field);
    void CheckRow(int field);
    void TakeRow();

    std::shared_ptr<CppSQLite3Vm> m_vm;
    unsigned m_generation = 0;  // the statement's run this query reads
    bool m_ownsVm = false;
    bool m_eof = true;
    int m_numFields = 0;
    std::vector<int> m_types;          // column types of the current row, taken before any conversion
    std::vector<std::wstring> m_text;  // converted fields of the current row
    std::vector<bool> m_textValid;
};

// A compiled statement with parameters (1-based, as SQLite numbers them). Bindings stay until
// changed. A bind, a run or a reset ends any query still reading the statement's previous run.
class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    ~CppSQLite3Statement();
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;

    void bind(int param, int value);
    void bind(int param, long long value);
    void bind(int param, const wchar_t* value);  // null binds NULL
    void bind(int param, const std::wstring& value);
    void bindNull(int param);

    // Runs the statement to its end; returns the rows it changed.
    int execDML();
    // Runs the statement as a query; an earlier query of this statement ends with it.
    CppSQLite3Query execQuery();
    void reset();
    void finalize();

private:
    friend class CppSQLite3DB;
    explicit CppSQLite3Statement(std::shared_ptr<CppSQLite3Vm> vm);
    void CheckVm();
    void CheckBind(int result);

    std::shared_ptr<CppSQLite3Vm> m_vm;
};

// One connection. Paths are device paths ("VornKW\Fault.db" lies under the device root).
class CppSQLite3DB {
public:
    CppSQLite3DB();
    ~CppSQLite3DB();
    CppSQLite3DB(CppSQLite3DB&& other) noexcept;
    CppSQLite3DB& operator=(CppSQLite3DB&& other) noexcept;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens (SQLite creates a missing file); an open connection is closed first.
    void open(const wchar_t* devicePath);
    // Closes; queries and statements still alive keep working until they end.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs every statement of the text; returns the rows the last one changed.
    int execDML(const wchar_t* sql);
    // Runs the first statement of the text and stands on its first row.
    CppSQLite3Query execQuery(const wchar_t* sql);
    CppSQLite3Statement compileStatement(const wchar_t* sql);
    bool tableExists(const wchar_t* table);

    // How long a statement waits for another connection's lock (60000 ms unless set).
    void setBusyTimeout(int milliseconds);

private:
    void CheckDb();
    // Compiles the first statement of UTF-16 text; null for text without one.
    std::shared_ptr<CppSQLite3Vm> Compile(const char16_t* sql, const char16_t** tail);
    // The first statement of the text compiled, for the query and statement calls; throws
    // noStatement where the text holds none.
    std::shared_ptr<CppSQLite3Vm> CompileFirst(const wchar_t* sql, const wchar_t* noStatement);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 60000;
};
