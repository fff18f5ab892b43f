// Set-up of Fault.db: the four record tables with their header rows, on a temporary device root.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/FaultDatabase.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// The position of an entry matters as well as its content: the tables are listed in the order in
// which set-up creates them.
struct ExpectedTable {
    const wchar_t* name;
    // SQLite keeps the text after "create table" as written, behind its own "CREATE TABLE ".
    const wchar_t* storedSql;
    std::vector<const wchar_t*> header;  // the header row, each field as text
};

const std::vector<ExpectedTable>& ExpectedTables()
{
    // The tab runs inside the texts are compared too, so a change of white space alone in a create
    // statement fails these tests. tblFAULT must stay first, because one test skips index 0 to
    // look at the other three.
    static const std::vector<ExpectedTable> tables = {
        {L"tblFAULT",
         L"CREATE TABLE tblFAULT(seq_no int(2), \t\t\t\terr_no int(2), start_time varchar(20), "
         L"end_time varchar(20), \t\t\t\terr_end int(1))",
         {L"0", L"0", L"0", L"0", L"-1"}},
        {L"tblOVERLOAD",
         L"CREATE TABLE tblOVERLOAD(over_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20), "
         L"\t\t\t\tmax_value int(2),aver_value int(2),over_end int(1))",
         {L"0", L"0", L"0", L"0", L"0", L"0"}},
        {L"tblHPRESSINFO",
         L"CREATE TABLE tblHPRESSINFO(press_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20))",
         {L"0", L"0", L"0"}},
        {L"tblQzRotateINFO",
         L"CREATE TABLE tblQzRotateINFO(rotate_no int(2), \t\t\t\tstart_time varchar(20), end_time varchar(20))",
         {L"0", L"0", L"0"}},
    };
    return tables;
}

// Each test gets its own temporary root, while the connection behind FaultDatabase() is reached
// through a global function. SetUp and TearDown therefore put both the root and the connection
// into a known state.
class FaultDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pump-faultdb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "VornKW");
        // The tests open the file by the relative name VornKW\Fault.db and look for it at
        // DbFile(), so the root must be set before anything opens the database.
        SetDeviceRoot(m_root.string());
        SetFaultDatabase(nullptr);
    }
    void TearDown() override
    {
        // Closes whichever connection is current, so it comes before the reset below and before
        // the folder is deleted. A test that installs a local connection must take it out again
        // itself, since its locals are gone by now.
        FaultDatabase().close();
        // Undoes a shorter wait set by a test, such as the 20 ms of the busy test.
        FaultDatabase().setBusyTimeout(60000);
        SetFaultDatabase(nullptr);
        fs::remove_all(m_root);
    }

    fs::path DbFile() const { return m_root / "VornKW" / "Fault.db"; }

    void WriteJunk(const fs::path& file)
    {
        std::ofstream out(file, std::ios::binary);
        // The bytes run 0, 7, 14 up to 252, then wrap to 3 and so on. They do not begin with
        // SQLite's file header, so SQLite refuses the file as no database.
        for (int i = 0; i < 3000; ++i)
            out.put(static_cast<char>(i * 7));
    }

    // The tables of the file, in the order they were made, through a connection of the test's own.
    std::vector<std::wstring> Tables()
    {
        CppSQLite3DB check;
        check.open(L"VornKW\\Fault.db");
        std::vector<std::wstring> names;
        // sqlite_master gets a row for each new table, so rowid order is creation order as long as
        // nothing is dropped.
        CppSQLite3Query q = check.execQuery(L"select name from sqlite_master where type = 'table' order by rowid;");
        for (; !q.eof(); q.nextRow())
            names.push_back(q.fieldValue(0));
        return names;
    }

    std::vector<std::vector<std::wstring>> Rows(const std::wstring& table)
    {
        CppSQLite3DB check;
        check.open(L"VornKW\\Fault.db");
        std::vector<std::vector<std::wstring>> rows;
        // A table name cannot be a bound parameter, so it is joined into the text. Values come
        // back as text whatever their stored type: an integer -1 reads as "-1".
        CppSQLite3Query q = check.execQuery((L"select * from " + table + L" order by rowid;").c_str());
        for (; !q.eof(); q.nextRow()) {
            std::vector<std::wstring> row;
            for (int i = 0; i < q.numFields(); ++i)
                row.push_back(q.fieldValue(i));
            rows.push_back(row);
        }
        return rows;
    }

    void ExpectFourTablesWithHeaders()
    {
        std::vector<std::wstring> names;
        for (const ExpectedTable& t : ExpectedTables())
            names.push_back(t.name);
        // Comparing whole lists also catches a surplus table or a different order, not just a
        // missing one.
        EXPECT_EQ(Tables(), names);

        CppSQLite3DB check;
        check.open(L"VornKW\\Fault.db");
        for (const ExpectedTable& t : ExpectedTables()) {
            SCOPED_TRACE(WideToUtf8(t.name));
            CppSQLite3Statement sql = check.compileStatement(L"select sql from sqlite_master where name = ?;");
            sql.bind(1, t.name);
            CppSQLite3Query q = sql.execQuery();
            // Leaves this helper before a field is read from an empty result; the calling test
            // itself goes on.
            ASSERT_FALSE(q.eof());
            EXPECT_EQ(std::wstring(q.fieldValue(0)), t.storedSql);

            // Rows() opens another connection while q still stands on its row. Both only read, and
            // SQLite lets readers share the file.
            const auto rows = Rows(t.name);
            // A set-up that inserted its header again would show here as two rows.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0], std::vector<std::wstring>(t.header.begin(), t.header.end()));
        }
    }

    fs::path m_root;
};

}  // namespace

TEST_F(FaultDbTest, ANewDeviceGetsTheFourTablesWithOneHeaderRowEach)
{
    ASSERT_FALSE(fs::exists(DbFile()));
    OpenFaultDatabase();
    EXPECT_TRUE(FaultDatabase().isOpen());
    // Checked before the helper runs, because the helper opens the file itself and an open can
    // create it.
    EXPECT_TRUE(fs::exists(DbFile()));
    ExpectFourTablesWithHeaders();

    // The slot and the total are stored numbers and texts as the ring readers expect them.
    CppSQLite3Query header = FaultDatabase().execQuery(L"select * from tblFAULT where seq_no = 0;");
    ASSERT_FALSE(header.eof());
    // Rows() turns everything into text, so the stored types are checked here. A quoted '0' put
    // into an int(2) column is stored as an integer, while varchar(20) keeps text.
    EXPECT_EQ(header.fieldDataType(0), CPPSQLITE_INTEGER);
    EXPECT_EQ(header.fieldDataType(2), CPPSQLITE_TEXT);
    EXPECT_EQ(header.getIntField(4), -1);
    // An unfinished select holds its read lock, so it is ended before set-up runs again on the
    // same connection.
    header.finalize();

    // Set up again on an intact file: nothing is added.
    OpenFaultDatabase();
    ExpectFourTablesWithHeaders();
}

TEST_F(FaultDbTest, AFileWithOnlyTheFaultTableKeepsItsRowsAndGetsTheOthers)
{
    {
        // The inner block ends this connection's life before OpenFaultDatabase() works on the
        // file.
        CppSQLite3DB prepare;
        prepare.open(L"VornKW\\Fault.db");
        prepare.execDML(L"create table tblFAULT(seq_no int(2), err_no int(2), start_time varchar(20), "
                        L"end_time varchar(20), err_end int(1));");
        // The '2','2' differs from the '0','0' of a fresh header, so a header that was rewritten
        // could not pass for one that was kept.
        prepare.execDML(L"insert into tblFAULT values('0','0','2','2',-1);");
        prepare.execDML(L"insert into tblFAULT values('1','17','20260101120000','20260101120500','1');");
        prepare.execDML(L"insert into tblFAULT values('2','3','20260102080000','0','0');");
    }
    OpenFaultDatabase();
    EXPECT_TRUE(FaultDatabase().isOpen());

    EXPECT_EQ(Tables(), (std::vector<std::wstring>{L"tblFAULT", L"tblOVERLOAD", L"tblHPRESSINFO", L"tblQzRotateINFO"}));
    const std::vector<std::vector<std::wstring>> kept = {
        {L"0", L"0", L"2", L"2", L"-1"},
        {L"1", L"17", L"20260101120000", L"20260101120500", L"1"},
        {L"2", L"3", L"20260102080000", L"0", L"0"},
    };
    EXPECT_EQ(Rows(L"tblFAULT"), kept);
    // Starts at 1 because tblFAULT, at index 0, holds the test's own rows and was compared above.
    for (size_t i = 1; i < ExpectedTables().size(); ++i) {
        const ExpectedTable& t = ExpectedTables()[i];
        EXPECT_EQ(Rows(t.name), (std::vector<std::vector<std::wstring>>{{t.header.begin(), t.header.end()}}))
            << WideToUtf8(t.name);
    }
}

// The files beside Fault.db whose names begin with "Fault.db.damaged-".
std::vector<fs::path> SetAside(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start of the name, so Fault.db itself is not
        // counted.
        if (name.rfind("Fault.db.damaged-", 0) == 0)
            found.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting puts a file directly before its own "-journal"
    // companion, which the junk file test relies on when it indexes the result.
    std::sort(found.begin(), found.end());
    return found;
}

std::string FileBytes(const fs::path& file)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(FaultDbTest, ATableOfOtherColumnsSetsTheFileAsideAndANewOneIsSetUp)
{
    struct Case {
        const char* what;
        const wchar_t* create;
    };
    // Each case spoils a different table, and the last differs in column order alone, so a
    // comparison of the names as a set would miss it.
    const Case cases[] = {
        {"other names", L"create table tblOVERLOAD(x int);"},
        {"one column less",
         L"create table tblFAULT(seq_no int(2), err_no int(2), start_time varchar(20), end_time varchar(20));"},
        {"one column more",
         L"create table tblHPRESSINFO(press_no int(2), start_time varchar(20), end_time varchar(20), note text);"},
        {"the same columns in another order",
         L"create table tblQzRotateINFO(start_time varchar(20), rotate_no int(2), end_time varchar(20));"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty folder, so that files set aside by the case before do not
        // add to the count.
        fs::remove_all(m_root / "VornKW");
        fs::create_directories(m_root / "VornKW");
        {
            CppSQLite3DB prepare;
            prepare.open(L"VornKW\\Fault.db");
            prepare.execDML(c.create);
        }
        // Read after the preparing connection is gone, so its table is already in the file.
        const std::string before = FileBytes(DbFile());

        ::testing::internal::CaptureStderr();
        OpenFaultDatabase();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(FaultDatabase().isOpen());

        // The old file is kept whole beside the new one, and stderr says once where it went.
        const std::vector<fs::path> aside = SetAside(m_root / "VornKW");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(FileBytes(aside[0]), before);
        EXPECT_NE(said.find("has other columns"), std::string::npos) << said;
        const size_t named = said.find(aside[0].string());
        EXPECT_NE(named, std::string::npos) << said;
        // Searches again from one character past the first hit, so a second mention of the path
        // fails. If there was no first hit, npos + 1 wraps to 0 and the search simply finds
        // nothing again.
        EXPECT_EQ(said.find(aside[0].string(), named + 1), std::string::npos) << said;

        // The new file: empty, then set up as on a new device.
        EXPECT_TRUE(Tables().empty());
        OpenFaultDatabase();
        ExpectFourTablesWithHeaders();
        EXPECT_EQ(SetAside(m_root / "VornKW").size(), 1u);
        FaultDatabase().close();
    }
}

TEST_F(FaultDbTest, TheDisplaysColumnsUnderOtherTypesOrLettersAreKept)
{
    {
        CppSQLite3DB prepare;
        prepare.open(L"VornKW\\Fault.db");
        // Only the types and the letter case differ from the usual columns; names and order agree.
        // The '3' values show that the row is the old one.
        prepare.execDML(
            L"create table tblFAULT(SEQ_NO integer, Err_No integer, start_time text, end_time text, err_end);");
        prepare.execDML(L"insert into tblFAULT values(0, 0, '3', '3', -1);");
    }
    OpenFaultDatabase();
    EXPECT_TRUE(SetAside(m_root / "VornKW").empty());
    EXPECT_EQ(Rows(L"tblFAULT"), (std::vector<std::vector<std::wstring>>{{L"0", L"0", L"3", L"3", L"-1"}}));
    EXPECT_EQ(Tables().size(), 4u);
}

TEST_F(FaultDbTest, AFileThatIsNotADatabaseIsReplacedByAnEmptyOne)
{
    WriteJunk(DbFile());
    // A journal left beside the old file must not be played into the new one: it goes with it.
    WriteJunk(m_root / "VornKW" / "Fault.db-journal");
    const std::string junk = FileBytes(DbFile());

    OpenFaultDatabase();
    EXPECT_TRUE(FaultDatabase().isOpen());
    EXPECT_FALSE(fs::exists(m_root / "VornKW" / "Fault.db-journal"));
    const std::vector<fs::path> aside = SetAside(m_root / "VornKW");
    // Must stop the test on a wrong count, because both entries are indexed below.
    ASSERT_EQ(aside.size(), 2u);  // the file and its journal
    EXPECT_EQ(FileBytes(aside[0]), junk);
    // SQLite finds a journal by the database name plus "-journal", so the pair still belongs
    // together under its new name.
    EXPECT_EQ(aside[1].string(), aside[0].string() + "-journal");
    EXPECT_TRUE(Tables().empty());
    EXPECT_FALSE(FaultDatabase().tableExists(L"tblFAULT"));

    // The next set-up makes the tables.
    OpenFaultDatabase();
    ExpectFourTablesWithHeaders();

    // Damaged again within the same second: a name of its own, nothing replaced.
    FaultDatabase().close();
    WriteJunk(DbFile());
    OpenFaultDatabase();
    // Two files from the first round plus one now, as there is no junk journal this time. Had the
    // new name replaced the earlier file, the count would still be 2.
    EXPECT_EQ(SetAside(m_root / "VornKW").size(), 3u);
}

TEST_F(FaultDbTest, AFifoInPlaceOfTheFileIsKeptAndNotWaitedOn)
{
    // Opening a FIFO just for reading blocks until someone opens it for writing, and nobody does
    // here, so such an open would hang the test.
    ASSERT_EQ(mkfifo(DbFile().c_str(), 0644), 0);
    OpenFaultDatabase();
    EXPECT_FALSE(FaultDatabase().isOpen());
    EXPECT_TRUE(fs::is_fifo(DbFile()));
    EXPECT_TRUE(SetAside(m_root / "VornKW").empty());
}

TEST_F(FaultDbTest, ABusyFileIsKeptAndSetUpOnTheNextCall)
{
    CppSQLite3DB holder;
    holder.open(L"VornKW\\Fault.db");
    holder.execDML(L"create table tblFAULT(seq_no int(2), err_no int(2), start_time varchar(20), "
                   L"end_time varchar(20), err_end int(1));");
    holder.execDML(L"insert into tblFAULT values(0,0,'4','4',-1);");
    // An exclusive transaction keeps other connections from reading as well as writing, so set-up
    // cannot even look at the columns.
    holder.execDML(L"begin exclusive transaction;");

    // Keeps the wait for the lock short; TearDown sets the longer time again.
    FaultDatabase().setBusyTimeout(20);
    OpenFaultDatabase();
    // Busy is not damage: the records stay, and the connection waits for the next set-up.
    EXPECT_FALSE(FaultDatabase().isOpen());
    holder.execDML(L"commit transaction;");
    // The lock has to be gone before Rows() reads through a connection of its own.
    holder.close();
    EXPECT_EQ(Rows(L"tblFAULT"), (std::vector<std::vector<std::wstring>>{{L"0", L"0", L"4", L"4", L"-1"}}));

    OpenFaultDatabase();
    EXPECT_TRUE(FaultDatabase().isOpen());
    EXPECT_EQ(Tables().size(), 4u);
    EXPECT_EQ(Rows(L"tblFAULT").size(), 1u);
    // The '4' shows that the original header survived both calls, and the row count above that no
    // second one was added.
    EXPECT_EQ(Rows(L"tblFAULT")[0][2], L"4");
}

TEST_F(FaultDbTest, AMissingDataFolderLeavesTheConnectionClosedUntilItExists)
{
    // SQLite creates a missing file but not a missing folder, so the open has to fail here.
    fs::remove_all(m_root / "VornKW");
    OpenFaultDatabase();
    EXPECT_FALSE(FaultDatabase().isOpen());
    EXPECT_FALSE(fs::exists(DbFile()));

    fs::create_directories(m_root / "VornKW");
    OpenFaultDatabase();
    EXPECT_TRUE(FaultDatabase().isOpen());
    ExpectFourTablesWithHeaders();
}

TEST_F(FaultDbTest, TheApplicationsConnectionIsTheOneSetUp)
{
    CppSQLite3DB appConnection;
    SetFaultDatabase(&appConnection);
    EXPECT_EQ(&FaultDatabase(), &appConnection);
    OpenFaultDatabase();
    EXPECT_TRUE(appConnection.isOpen());
    EXPECT_TRUE(appConnection.tableExists(L"tblQzRotateINFO"));
    appConnection.close();

    // Must happen before appConnection goes out of scope, because TearDown still calls close() on
    // the current connection.
    SetFaultDatabase(nullptr);
    EXPECT_NE(&FaultDatabase(), &appConnection);
    // The connection now in use was not opened along with the application's.
    EXPECT_FALSE(FaultDatabase().isOpen());
}
