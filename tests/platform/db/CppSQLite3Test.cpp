// The database wrapper against the real SQLite library, on files under a temporary device root.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CppSQLite3.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Runs the wrapper's connections, statements and queries on a database file made new for each
// test. SetUp creates a unique directory, makes it the device root and opens the file there;
// TearDown closes the connection before the directory is deleted. Tests write through execDML or a
// compiled statement and read through a query, which stands on its first row at once and moves on
// with nextRow until eof. Expected failures go through Thrown, which turns an exception into a
// code and a message to compare. The tests on locking open a second connection to the same file.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pump-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        db.open(L"VornKW\\test.db");
    }
    void TearDown() override
    {
        db.close();
        fs::remove_all(m_root);
    }

    // A count query always gives one row and the query already stands on it, so no nextRow is
    // needed. The query ends on return and leaves no read open on the connection.
    int Count(const wchar_t* sql)
    {
        CppSQLite3Query q = db.execQuery(sql);
        return q.getIntField(0);
    }

    fs::path m_root;
    CppSQLite3DB db;
};

// The code and message of the exception that fn throws (code -1: none thrown).
template <class Fn>
std::pair<int, std::wstring> Thrown(Fn fn)
{
    // Other exception types are not caught and fail the test. The message is copied into a wstring
    // because the exception object ends with the handler.
    try {
        fn();
    } catch (const CppSQLite3Exception& e) {
        return {e.errorCode(), e.errorMessage()};
    }
    return {-1, L""};
}

}  // namespace

TEST_F(DbTest, OpenMapsDevicePathsUnderTheRoot)
{
    // SQLite touches the file only when it is used, so a statement has to run before the test
    // looks for it.
    db.execDML(L"create table t(x int);");
    EXPECT_TRUE(fs::exists(m_root / "VornKW" / "test.db"));

    // The absolute form names the same file.
    CppSQLite3DB other;
    other.open(L"\\VornKW\\test.db");
    EXPECT_TRUE(other.tableExists(L"t"));
}

TEST_F(DbTest, ExecDmlReturnsTheRowsChanged)
{
    struct Case {
        const wchar_t* sql;
        int changed;
    };
    // The cases build on each other, so their order matters. The inserts give ids 1, then 2, then
    // 3 and 4; the update with id > 2 therefore changes two rows. Ids 9 and 10 come and go again,
    // which leaves four rows for the last delete.
    const Case cases[] = {
        {L"create table t(id int, name varchar(20));", 0},
        {L"insert into t values(1, 'a');", 1},
        {L"insert into t select id + 1, name from t;", 1},
        {L"insert into t select id + 2, name from t;", 2},
        {L"update t set name = 'b' where id > 2;", 2},
        {L"update t set name = 'c' where id > 100;", 0},
        // Statements of one text run in order; their changes add up.
        {L"begin transaction; insert into t values(9, 'x'); insert into t values(10, 'y'); commit transaction;", 2},
        {L"select * from t;", 0},
        {L"delete from t where id >= 9;", 2},
        {L"delete from t;", 4},
        // A statement that changes nothing after one that did reports 0, not the earlier count.
        {L"create table u(x int);", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.execDML(c.sql), c.changed) << WideToUtf8(c.sql);
}

TEST_F(DbTest, QueryGivesFieldsTypesAndCounts)
{
    db.execDML(L"create table t(n int(2), s varchar(20), r real, z int, b blob);");
    db.execDML(L"insert into t values(42, '0815', 1.5, null, x'0102');");
    db.execDML(L"insert into t values(-7, 'two', 0.25, 3, null);");

    // Descending order puts the row with 42 first and the one with -7 second.
    CppSQLite3Query q = db.execQuery(L"select * from t order by n desc;");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.numFields(), 5);

    struct Field {
        int type;
        const wchar_t* text;
        int asInt;
    };
    // The integer column shows the conversions: the text 0815 reads as 815, 1.5 loses its fraction
    // and gives 1, and NULL gives the default -99 that the loop passes in.
    const Field first[] = {
        {CPPSQLITE_INTEGER, L"42", 42},
        {CPPSQLITE_TEXT, L"0815", 815},
        {CPPSQLITE_FLOAT, L"1.5", 1},
        {CPPSQLITE_NULL, L"", -99},
        {CPPSQLITE_BLOB, L"", 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.fieldDataType(i), first[i].type);
        EXPECT_EQ(std::wstring(q.fieldValue(i)), first[i].text);
        EXPECT_EQ(q.getIntField(i, -99), first[i].asInt);
        EXPECT_EQ(q.fieldIsNull(i), first[i].type == CPPSQLITE_NULL);
    }
    EXPECT_EQ(q.fieldDataType(4), CPPSQLITE_BLOB);
    // The type is the stored one even after the field was read as text.
    EXPECT_EQ(q.fieldDataType(0), CPPSQLITE_INTEGER);
    // The default replaces a NULL only; a field that holds text keeps it, as the next line shows.
    EXPECT_EQ(std::wstring(q.getStringField(3, L"none")), L"none");
    EXPECT_EQ(std::wstring(q.getStringField(1, L"none")), L"0815");

    q.nextRow();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(0), -7);
    EXPECT_EQ(std::wstring(q.fieldValue(1)), L"two");
    EXPECT_EQ(q.getIntField(3), 3);
    EXPECT_TRUE(q.fieldIsNull(4));

    q.nextRow();
    EXPECT_TRUE(q.eof());
    q.nextRow();  // past the end stays at the end
    EXPECT_TRUE(q.eof());
    // Reading a field past the end throws, so a loop that forgets eof fails instead of working on
    // empty values.
    EXPECT_EQ(Thrown([&] { q.fieldValue(0); }).first, CPPSQLITE_ERROR);

    EXPECT_EQ(Count(L"select count(*) from t;"), 2);
    EXPECT_EQ(Count(L"select count(*) from t where n > 100;"), 0);
}

TEST_F(DbTest, FieldAccessOutsideTheRowThrows)
{
    db.execDML(L"create table t(a int, b int);");
    CppSQLite3Query empty = db.execQuery(L"select * from t;");
    EXPECT_TRUE(empty.eof());
    // The column count comes from the statement and not from a row, so it is known even when the
    // result is empty.
    EXPECT_EQ(empty.numFields(), 2);
    EXPECT_EQ(Thrown([&] { empty.getIntField(0); }).first, CPPSQLITE_ERROR);

    db.execDML(L"insert into t values(1, 2);");
    CppSQLite3Query q = db.execQuery(L"select * from t;");
    // With two columns the valid indexes are 0 and 1, so 2 is the first one past the end. The read
    // after the loop shows that a refused access leaves the row usable.
    for (int bad : {-1, 2, 1000}) {
        EXPECT_EQ(Thrown([&] { q.fieldValue(bad); }).first, CPPSQLITE_ERROR) << bad;
        EXPECT_EQ(Thrown([&] { q.fieldDataType(bad); }).first, CPPSQLITE_ERROR) << bad;
    }
    EXPECT_EQ(q.getIntField(1), 2);

    // A query that was never given a statement acts like one at its end.
    CppSQLite3Query none;
    EXPECT_TRUE(none.eof());
    EXPECT_EQ(Thrown([&] { none.fieldValue(0); }).first, CPPSQLITE_ERROR);
}

TEST_F(DbTest, WideTextSurvivesTheUtf16Interface)
{
    // The third text starts with a character above U+FFFF. UTF-16 stores it as the pair D83D DE00,
    // so the conversion has to split it on the way in and join it on the way out. The empty text
    // must come back as empty.
    const std::wstring texts[] = {
        L"故障代码查询",
        L"Öğrenci şoför",
        L"\U0001F600 beyond the basic plane",
        L"",
    };
    db.execDML(L"create table t(id int, s varchar(20));");
    // One compiled statement serves all texts, so each run must leave it ready for new values. The
    // ids 0 to 3 keep the list order, and the row with id 100 added later sorts last.
    CppSQLite3Statement insert = db.compileStatement(L"insert into t values(?, ?);");
    int id = 0;
    for (const std::wstring& text : texts) {
        insert.bind(1, id++);
        insert.bind(2, text);
        EXPECT_EQ(insert.execDML(), 1);
    }
    // Inline text in the statement takes the same way in.
    db.execDML(L"insert into t values(100, '历史故障信息');");

    CppSQLite3Query q = db.execQuery(L"select s from t order by id;");
    for (const std::wstring& text : texts) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(std::wstring(q.fieldValue(0)), text);
        q.nextRow();
    }
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(std::wstring(q.fieldValue(0)), L"历史故障信息");
}

TEST_F(DbTest, BoundTextIsDataNeverSql)
{
    db.execDML(L"create table tblT(id int, name varchar(20));");
    // Pasted into the statement text, the first would end the literal too early, the second would
    // drop the table and the third would match any row. As bound values they must be stored and
    // found unchanged.
    const std::wstring texts[] = {
        L"O'Brien",
        L"'; drop table tblT; --",
        L"x' or '1'='1",
        L"quote \" and back\\slash",
        L"%s %d %n",
    };
    CppSQLite3Statement insert = db.compileStatement(L"insert into tblT values(?, ?);");
    CppSQLite3Statement find = db.compileStatement(L"select id, name from tblT where name = ?;");
    int id = 1;
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(WideToUtf8(text));
        insert.bind(1, id);
        insert.bind(2, text);
        EXPECT_EQ(insert.execDML(), 1);

        find.bind(1, text);
        CppSQLite3Query q = find.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getIntField(0), id);
        EXPECT_EQ(std::wstring(q.fieldValue(1)), text);
        // Exactly one row may match; a second would mean that part of the text had acted as a
        // condition.
        q.nextRow();
        EXPECT_TRUE(q.eof());
        ++id;
    }
    EXPECT_TRUE(db.tableExists(L"tblT"));
    EXPECT_EQ(Count(L"select count(*) from tblT;"), 5);
}

TEST_F(DbTest, BindsIntegersAndNull)
{
    db.execDML(L"create table t(a int, b varchar(20));");
    // Parameters count from 1, while the columns of a result count from 0.
    CppSQLite3Statement insert = db.compileStatement(L"insert into t values(?, ?);");
    // The smallest int is written as a difference because 2147483648 does not fit an int, and the
    // minus sign is applied only after the literal has its type.
    insert.bind(1, -2147483647 - 1);
    insert.bindNull(2);
    insert.execDML();
    insert.bind(1, 7);
    // The cast gives the null pointer its type, which selects the bind for text.
    insert.bind(2, static_cast<const wchar_t*>(nullptr));  // null text binds NULL
    insert.execDML();
    // Bindings stay until changed.
    insert.execDML();

    // Ordering by rowid gives the order of insertion. The third row must equal the second, since
    // it was inserted without a new bind.
    CppSQLite3Query q = db.execQuery(L"select a, b from t order by rowid;");
    EXPECT_EQ(q.getIntField(0), -2147483647 - 1);
    EXPECT_TRUE(q.fieldIsNull(1));
    q.nextRow();
    EXPECT_EQ(q.getIntField(0), 7);
    EXPECT_TRUE(q.fieldIsNull(1));
    q.nextRow();
    EXPECT_EQ(q.getIntField(0), 7);
    q.nextRow();
    EXPECT_TRUE(q.eof());

    // A parameter that the statement does not have.
    for (int bad : {0, 3, -1})
        EXPECT_EQ(Thrown([&] { insert.bind(bad, 1); }).first, SQLITE_RANGE) << bad;
}

TEST_F(DbTest, ARunOfAStatementEndsItsEarlierQuery)
{
    db.execDML(L"create table t(a int);");
    db.execDML(L"insert into t values(1); insert into t values(2); insert into t values(3);");
    CppSQLite3Statement select = db.compileStatement(L"select a from t where a >= ? order by a;");

    // The limit 2 makes this run start at row 2, so it can be told from the next run, which starts
    // at 1.
    select.bind(1, 2);
    CppSQLite3Query first = select.execQuery();
    ASSERT_FALSE(first.eof());
    EXPECT_EQ(first.getIntField(0), 2);

    // SQLite refuses to bind to a statement in the middle of a run. The statement is therefore
    // reset here, which leaves the earlier query without a row to stand on.
    select.bind(1, 1);  // ends `first`
    CppSQLite3Query second = select.execQuery();
    EXPECT_TRUE(first.eof());
    // The old query must not show rows of the new run, although both come from the same statement.
    EXPECT_EQ(Thrown([&] { first.getIntField(0); }).first, CPPSQLITE_ERROR);
    EXPECT_EQ(Thrown([&] { first.nextRow(); }).first, CPPSQLITE_ERROR);

    std::vector<int> rows;
    for (; !second.eof(); second.nextRow())
        rows.push_back(second.getIntField(0));
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));

    // Ending an earlier query must not disturb the statement's later run.
    second.finalize();
    first.finalize();
    // The value 1 is still bound, so the run starts at row 1 again.
    CppSQLite3Query third = select.execQuery();
    EXPECT_EQ(third.getIntField(0), 1);

    // A query outlives its statement.
    select.finalize();
    // The query must keep the prepared statement alive itself, because SQLite cannot step one that
    // has been finalized.
    third.nextRow();
    EXPECT_EQ(third.getIntField(0), 2);
}

TEST_F(DbTest, QueriesAndConnectionsMoveWithoutDoubleFinalize)
{
    db.execDML(L"create table t(a int);");
    db.execDML(L"insert into t values(1); insert into t values(2);");

    CppSQLite3Query moved;
    {
        CppSQLite3Query q = db.execQuery(L"select a from t order by a;");
        // The source q is destroyed at the end of the block. It must have given up its statement
        // by then, or moved would lose its row.
        moved = std::move(q);
        EXPECT_TRUE(q.eof());
    }
    ASSERT_FALSE(moved.eof());
    EXPECT_EQ(moved.getIntField(0), 1);

    // Assigning over a live query ends it first.
    moved = db.execQuery(L"select a from t where a = 2;");
    EXPECT_EQ(moved.getIntField(0), 2);
    // The constructor hands over a running query without restarting it or losing its current row.
    CppSQLite3Query taken(std::move(moved));
    EXPECT_EQ(taken.getIntField(0), 2);
    taken.finalize();
    taken.finalize();  // a second end is harmless
    EXPECT_TRUE(taken.eof());
    EXPECT_EQ(db.execDML(L"delete from t where a = 2;"), 1);

    // The connection has to come back into db afterwards, since Count uses it.
    CppSQLite3DB other = std::move(db);
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(other.isOpen());
    EXPECT_TRUE(other.tableExists(L"t"));
    db = std::move(other);
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(Count(L"select count(*) from t;"), 1);
}

TEST_F(DbTest, CloseWhileAQueryLivesKeepsItReadable)
{
    db.execDML(L"create table t(a int);");
    db.execDML(L"insert into t values(1); insert into t values(2);");
    CppSQLite3Query q = db.execQuery(L"select a from t order by a;");
    CppSQLite3Statement s = db.compileStatement(L"select count(*) from t;");
    // SQLite's plain sqlite3_close refuses while statements are unfinished. Here db reports closed
    // at once, yet q and s go on working on the old connection, even for a run that starts only
    // now.
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(q.getIntField(0), 1);
    q.nextRow();
    EXPECT_EQ(q.getIntField(0), 2);
    EXPECT_EQ(s.execQuery().getIntField(0), 2);
    // Opening again on the same object gives a new connection.
    db.open(L"VornKW\\test.db");
    EXPECT_EQ(Count(L"select count(*) from t;"), 2);
}

TEST_F(DbTest, TableExistsTakesTheNameAsData)
{
    db.execDML(L"create table tblFAULT(seq_no int(2));");
    db.execDML(L"create index idxSeq on tblFAULT(seq_no);");
    struct Case {
        const wchar_t* name;
        bool exists;
    };
    // The names with quotes would change the condition if they were pasted into the lookup; as
    // data they match no table.
    const Case cases[] = {
        {L"tblFAULT", true},
        {L"TBLfault", true},  // SQLite's names ignore the case of ASCII letters
        {L"tblOVERLOAD", false},
        {L"idxSeq", false},  // an index is not a table
        {L"", false},
        {L"x' or '1'='1", false},
        {L"tblFAULT' --", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.tableExists(c.name), c.exists) << WideToUtf8(c.name);
}

TEST_F(DbTest, DatabaseErrorsArriveAsExceptions)
{
    db.execDML(L"create table t(a int primary key);");
    db.execDML(L"insert into t values(1);");
    struct Case {
        const wchar_t* sql;
        bool query;
        int code;
        const wchar_t* messagePart;
    };
    // The flag query picks execQuery or execDML. Only a part of SQLite's message is compared, so
    // its full wording does not matter. The duplicate key arrives as the general SQLITE_CONSTRAINT
    // code, and the empty text gives the wrapper's own code because there is no statement to run.
    const Case cases[] = {
        {L"selec * from t;", true, SQLITE_ERROR, L"syntax error"},
        {L"select * from missing;", true, SQLITE_ERROR, L"no such table"},
        {L"insert into missing values(1);", false, SQLITE_ERROR, L"no such table"},
        {L"insert into t values(1);", false, SQLITE_CONSTRAINT, L"UNIQUE"},
        {L"create table t(a int);", false, SQLITE_ERROR, L"already exists"},
        {L"select nosuchcolumn from t;", true, SQLITE_ERROR, L"no such column"},
        {L"", true, CPPSQLITE_ERROR, L"no statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.sql));
        auto [code, message] = Thrown([&] {
            if (c.query)
                db.execQuery(c.sql);
            else
                db.execDML(c.sql);
        });
        EXPECT_EQ(code, c.code);
        EXPECT_NE(message.find(c.messagePart), std::wstring::npos) << WideToUtf8(message);
    }
    EXPECT_EQ(Thrown([&] { db.compileStatement(L"updat t set a = 2;"); }).first, SQLITE_ERROR);

    // After a failing statement of a text, the statements before it have run, the rest not.
    EXPECT_EQ(Thrown([&] { db.execDML(L"insert into t values(2); bogus; insert into t values(3);"); }).first,
              SQLITE_ERROR);
    // Row 1 from the start and row 2 from before the faulty statement make two; row 3 was never
    // reached.
    EXPECT_EQ(Count(L"select count(*) from t;"), 2);

    // A connection that was never opened and a statement that was never compiled must throw the
    // wrapper's own error.
    CppSQLite3DB closed;
    EXPECT_EQ(Thrown([&] { closed.execDML(L"select 1;"); }).first, CPPSQLITE_ERROR);
    EXPECT_EQ(Thrown([&] { closed.execQuery(L"select 1;"); }).first, CPPSQLITE_ERROR);
    EXPECT_EQ(Thrown([&] { closed.tableExists(L"t"); }).first, CPPSQLITE_ERROR);
    CppSQLite3Statement none;
    EXPECT_EQ(Thrown([&] { none.execDML(); }).first, CPPSQLITE_ERROR);
}

TEST_F(DbTest, AFileThatIsNotADatabaseFailsItsFirstStatement)
{
    {
        // The block ends the stream, which writes its buffer out before SQLite opens the file.
        std::ofstream junk(m_root / "VornKW" / "junk.db", std::ios::binary);
        // The file starts with letters instead of the header of an SQLite database, so it is
        // refused when first read.
        for (int i = 0; i < 4096; ++i)
            junk.put(static_cast<char>('A' + i % 26));
    }
    CppSQLite3DB bad;
    bad.open(L"VornKW\\junk.db");  // SQLite reads the file only when it is first used
    // Even a plain lookup of a table has to read the file, so the error shows here and not in
    // open.
    auto [code, message] = Thrown([&] { bad.tableExists(L"tblFAULT"); });
    EXPECT_EQ(code, SQLITE_NOTADB);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(Thrown([&] { bad.execDML(L"create table t(a int);"); }).first, SQLITE_NOTADB);
}

TEST_F(DbTest, AFileThatCannotBeOpenedThrowsOnOpen)
{
    CppSQLite3DB other;
    // SQLite creates a missing file but not a missing folder. The message has to name the path, so
    // that a failed open can be traced.
    auto [code, message] = Thrown([&] { other.open(L"NoSuchFolder\\x.db"); });
    EXPECT_EQ(code, SQLITE_CANTOPEN);
    EXPECT_NE(message.find(L"NoSuchFolder"), std::wstring::npos);
    EXPECT_FALSE(other.isOpen());
}

TEST_F(DbTest, ABusyDatabaseWaitsItsTimeOutThenThrows)
{
    db.execDML(L"create table t(a int);");
    // An exclusive lock keeps other connections from reading as well as writing, so the count
    // further down is busy too.
    db.execDML(L"begin exclusive transaction;");

    CppSQLite3DB second;
    second.open(L"VornKW\\test.db");
    second.setBusyTimeout(50);
    const auto start = std::chrono::steady_clock::now();
    auto [code, message] = Thrown([&] { second.execDML(L"insert into t values(1);"); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, SQLITE_BUSY);
    EXPECT_FALSE(message.empty());
    // The limit lies a little under the 50 milliseconds set, which leaves room for the rounding of
    // the timers.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_EQ(Thrown([&] { second.execQuery(L"select count(*) from t;"); }).first, SQLITE_BUSY);

    // No time-out: busy at once.
    second.setBusyTimeout(0);
    // Looking up a table reads the schema from the file, so it meets the lock as well.
    EXPECT_EQ(Thrown([&] { second.tableExists(L"t"); }).first, SQLITE_BUSY);

    // After the commit the second connection works at once; its busy errors have not spoiled it.
    db.execDML(L"commit transaction;");
    EXPECT_EQ(second.execDML(L"insert into t values(1);"), 1);
}

TEST_F(DbTest, ABusyDatabaseSucceedsWhenTheLockEndsWithinTheTimeOut)
{
    db.execDML(L"create table t(a int);");
    db.execDML(L"begin exclusive transaction;");

    CppSQLite3DB second;
    second.setBusyTimeout(30000);  // set before open: kept for the connection
    second.open(L"VornKW\\test.db");
    // While this thread runs, it alone uses db and the main thread uses second. It ends the lock
    // after 100 milliseconds, far inside the time-out of 30000.
    std::thread holder([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        db.execDML(L"commit transaction;");
    });
    // Stays -1 if the insert throws, which cannot be mistaken for a row count.
    int changed = -1;
    auto thrown = Thrown([&] { changed = second.execDML(L"insert into t values(5);"); });
    // The join comes before the checks, so the thread has finished with db before TearDown closes
    // it.
    holder.join();
    EXPECT_EQ(thrown.first, -1) << WideToUtf8(thrown.second);
    EXPECT_EQ(changed, 1);
}
