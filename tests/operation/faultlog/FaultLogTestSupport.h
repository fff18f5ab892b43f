/*
 * Gives each test a temporary directory with a fresh database and calls the page's two logging
 * methods directly, where the program uses timers. Input travels through process-wide globals:
 * SetClock and SetFaults write the controller bytes, and Tick or RotationTick lets the page act on
 * them. Results are read back over separate, short-lived connections, so a test sees what was
 * committed and not what the logger's own connection holds. SetUp resets the globals because they
 * outlive a test. A test usually adds old rows with Exec, calls InitPage, and sets
 * FaultLoggingArmed before it expects fault rows.
 */
#pragma once
// A device root with Fault.db set up, the run page object without a window, and a look at the
// rows through sqlite3 itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "machine/CanGlobals.h"
#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "operation/FaultLogging.h"
#include "operation/RunPageDlg.h"
#include "operation/SQLiteMutex.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace faultlogtest {

namespace fs = std::filesystem;

// One row: each field as "i:5", "t:20240507101112", "n" (its stored type and value).
using Row = std::vector<std::string>;

// Opens read-only, so a look at the rows cannot create or change the file. A failure to open or
// prepare is reported with ADD_FAILURE, as ASSERT macros need a void function, and gives an empty
// result.
inline std::vector<Row> QueryFile(const fs::path& file, const std::string& sql)
{
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too;
        // closing a null one does nothing.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: row.push_back(std::string("i:") + text); break;
            case SQLITE_TEXT: row.push_back(std::string("t:") + text); break;
            // The text pointer is null for a NULL field, so nothing may be appended to the mark.
            case SQLITE_NULL: row.push_back("n"); break;
            default: row.push_back(std::string("?:") + (text ? text : "")); break;
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs several statements separated by semicolons and stops at the first that fails. The ASSERT
// leaves only this function; the calling test goes on.
inline void ExecFile(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Stands in for the logger's pause so that tests do not wait in real time.
inline void NoPause(DWORD) {}

class FaultLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pump-faultlog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "VornKW");
        // The root has to be set before OpenFaultDatabase below, so that the database is made in
        // this test's directory.
        SetDeviceRoot(m_root.string());
        SetFaultDatabase(nullptr);
        SetStorageReady(true);

        // Start values before any header is read; InitPage replaces them with those of the header
        // row if there is one.
        FaultLogSeq = 1;
        FaultLogTotal = 0;
        RotateLogSeq = 1;
        RotateLogTotal = 0;
        FaultLogFirstRun = 0;
        FaultLogIndexRead = 0;
        RotateLogIndexRead = 0;
        FaultLoggingArmed = 0;
        // Saved before it is replaced, so TearDown can put the original back for tests outside
        // this fixture.
        m_savedPause = FaultLogPause;
        FaultLogPause = &NoPause;
        theMachineState.FaultDbReopen = 0;
        theMachineState.ForcedRotationOn = 0;
        theMachineState.ForcedRotationLogged = 0;
        // Covers the clock bytes 1 to 7 and the fault bytes up to 63, so no fault is active at the
        // start.
        for (int i = 0; i < 80; ++i)
            theMachineState.RxData[0][i] = 0;
        for (auto& b : ExtFaultBytes)
            b = 0;
        SetClock(2024, 5, 7, 10, 11, 12);

        OpenFaultDatabase();
        ASSERT_TRUE(CreateSQLiteMutex());
        m_page = std::make_unique<CRunPageDlg>();
    }

    void TearDown() override
    {
        // The page goes first, while the database it works with is still open; the database is
        // then closed before its directory is removed.
        m_page.reset();
        FaultLogPause = m_savedPause;
        FaultLoggingArmed = 0;
        SetStorageReady(true);
        FaultDatabase().close();
        SetFaultDatabase(nullptr);
        fs::remove_all(m_root);
    }

public:
    // What the run page's initialisation does before it starts the two timers.
    void InitPage()
    {
        m_page->LoadFaultIndex();
        m_page->LoadRotationIndex();
    }

    fs::path DbFile() const { return m_root / "VornKW" / "Fault.db"; }

    static void SetClock(int year, int month, int day, int hour, int minute, int second)
    {
        auto& rx = theMachineState.RxData[0];
        // The year is split low byte first: 2024 is 7 * 256 + 232, so byte 1 gets 232 and byte 2
        // gets 7.
        rx[1] = static_cast<BYTE>(year & 0xFF);
        rx[2] = static_cast<BYTE>(year >> 8);
        rx[3] = static_cast<BYTE>(month);
        rx[4] = static_cast<BYTE>(day);
        rx[5] = static_cast<BYTE>(hour);
        rx[6] = static_cast<BYTE>(minute);
        rx[7] = static_cast<BYTE>(second);
    }

    // Exactly these fault codes active, as the controller's bytes carry them.
    static void SetFaults(std::initializer_list<int> codes) { SetFaults(std::vector<int>(codes)); }
    // Codes count from 1, and a code below 1 would give an invalid shift. Code 12 is bit 3 of byte
    // 1, so item 53 becomes 8; code 90 is bit 1 of byte 11, so ExtFaultBytes[3] becomes 2. Every
    // byte is written again, which ends the codes that are not in the list.
    static void SetFaults(const std::vector<int>& codes)
    {
        BYTE bytes[FAULT_LOG_BYTES] = {};
        for (int code : codes)
            bytes[(code - 1) / 8] = static_cast<BYTE>(bytes[(code - 1) / 8] | (1u << ((code - 1) % 8)));
        // The first eight bytes lie in two separate groups of the received data, so their places
        // are listed and not computed.
        static constexpr int kItems[8] = {52, 53, 54, 55, 60, 61, 62, 63};
        for (int j = 0; j < 8; ++j)
            theMachineState.RxData[0][kItems[j]] = bytes[j];
        for (int j = 0; j < 8; ++j)
            ExtFaultBytes[j] = bytes[8 + j];
    }

    void Tick() { m_page->LogFaults(); }
    void RotationTick() { m_page->LogForcedRotation(); }

    std::vector<Row> Query(const std::string& sql) const { return QueryFile(DbFile(), sql); }
    void Exec(const std::string& sql) const { ExecFile(DbFile(), sql); }
    std::vector<Row> FaultRows() const { return Query("select * from tblFAULT order by rowid;"); }
    std::vector<Row> RotateRows() const { return Query("select * from tblQzRotateINFO order by rowid;"); }
    // If the slot has no row or several, the result is a single field with the count, so a
    // comparison fails and shows why. Indexing a later field is valid only when exactly one row
    // exists.
    Row FaultRow(int slot) const
    {
        auto rows = Query("select * from tblFAULT where seq_no = " + std::to_string(slot) + ";");
        return rows.size() == 1 ? rows[0] : Row{"rows: " + std::to_string(rows.size())};
    }
    // In the header row the two time columns hold counters as text: start_time the total, end_time
    // the last slot written.
    Row FaultHeader() const
    {
        auto rows = Query("select start_time, end_time from tblFAULT where seq_no = 0;");
        return rows.size() == 1 ? rows[0] : Row{"headers: " + std::to_string(rows.size())};
    }
    Row RotateHeader() const
    {
        auto rows = Query("select start_time, end_time from tblQzRotateINFO where rotate_no = 0;");
        return rows.size() == 1 ? rows[0] : Row{"headers: " + std::to_string(rows.size())};
    }
    // Slots that hold more than one row.
    std::vector<Row> DuplicateSlots(const std::string& table = "tblFAULT", const std::string& key = "seq_no") const
    {
        // Slot 0 is grouped like the others, so a second header row would show up as well.
        return Query("select " + key + ", count(*) from " + table + " group by " + key + " having count(*) > 1;");
    }

    fs::path m_root;
    std::unique_ptr<CRunPageDlg> m_page;
    void (*m_savedPause)(DWORD) = nullptr;
};

}  // namespace faultlogtest
