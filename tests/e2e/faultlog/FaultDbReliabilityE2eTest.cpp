// Fault.db under trouble, seen from outside: another process holding the database's lock does
// not stop the display answering, and a kill -9 at any moment of a fault write leaves the
// rows and the header agreeing, with no event lost and no code open twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kArmingMs = 60000;  // logging is armed about 10 s after the start-up dialog opened

// Codes 1 to 32 (fault bytes 0-3) travel in 0x11/5.
const char* const kNoFaults = "1C1F1105#00000000";
const char* const kAllFaults = "1C1F1105#FFFFFFFF";
const char* const kFault9 = "1C1F1105#00010000";

// A second connection to the display's Fault.db, as another process would hold it.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& file)
    {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // A read waits while the display commits.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~OtherConnection()
    {
        if (m_db) {
            sqlite3_exec(m_db, "rollback;", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }
    bool Exec(const char* sql) { return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The rows of a query, fields joined by '|'.
    std::vector<std::string> Rows(const char* sql)
    {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        if (!m_db || sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {"<" + std::string(m_db ? sqlite3_errmsg(m_db) : "not open") + ">"};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row += (i ? "|" : "") + std::string(text ? text : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// The pump program against a test peer, started anew as often as a test wants (same root).
class FaultDbE2e : public ::testing::Test {
protected:
    testsupport::TempDir dir{"pump-faultdb"};
    std::unique_ptr<testsupport::PumpProcess> pump;
    testsupport::TestPeer peer{dir.Join("can.sock")};

    std::string DbFile() const { return dir.Join("root/VornKW/Fault.db"); }

    void Hold(int ms) { peer.ReadFramesFor(ms); }

    // Starts pump and plays the controller's start-up to the run page, then sets its clock.
    void StartToTheRunPage(const char* clock = "1C1F1202#E80705070D0409")
    {
        pump = std::make_unique<testsupport::PumpProcess>(dir);
        ASSERT_EQ(pump->CanSocketPath(), peer.path());
        ASSERT_TRUE(peer.Listening());
        ASSERT_TRUE(pump->Start());
        ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump->Stderr();
        ASSERT_TRUE(pump->WaitForBench(kTimeoutMs)) << pump->Stderr();
        namespace f = testsupport::frames;
        for (const char* line : {f::kInitParamA, f::kInitParamB, f::kInitParamC, f::kMachineConfig})
            ASSERT_TRUE(peer.SendLine(line));
        const std::string configured = f::StatusFrame(0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (int i = 0; i < 5; ++i)
                    peer.SendLine(configured);
                Hold(40);
                return pump->Bench("page") == "ok 3";
            },
            kTimeoutMs, 1))
            << pump->Stderr();
        ASSERT_TRUE(peer.SendLine(clock));
    }

    // Until logging is armed a fault leaves no row: the codes come and go (each state held
    // longer than a tick of the 1001 ms logger) until the count of rows changes.
    bool ToggleUntilLogged(const char* fault, int holdMs = 2500)
    {
        OtherConnection db(DbFile());
        const char* count = "select count(*) from tblFAULT;";
        const std::vector<std::string> before = db.Rows(count);
        return WaitUntil(
            [&] {
                peer.SendLine(fault);
                Hold(holdMs);
                peer.SendLine(kNoFaults);
                Hold(holdMs);
                return db.Rows(count) != before;
            },
            kArmingMs, 1);
    }
};

// What a consistent ring says: the header's total and newest slot name exactly the rows written
// (the ring here never wraps), one row a slot, and no code with two open rows.
void ExpectConsistent(OtherConnection& db, const std::string& when)
{
    SCOPED_TRACE(when);
    // One read transaction: the display, if it runs, cannot commit between the queries.
    ASSERT_TRUE(db.Exec("begin;"));
    ASSERT_EQ(db.Rows("select count(*) > 0 from sqlite_master;"), std::vector<std::string>{"1"});
    const std::vector<std::string> header = db.Rows("select start_time, end_time from tblFAULT where seq_no = 0;");
    ASSERT_EQ(header.size(), 1u);
    const std::vector<std::string> rows =
        db.Rows("select count(*) || '|' || coalesce(max(seq_no), 0) from tblFAULT where seq_no > 0;");
    EXPECT_EQ(rows, header) << "rows (count|newest) against the header (total|newest)";
    EXPECT_EQ(db.Rows("select seq_no from tblFAULT group by seq_no having count(*) > 1;"),
              std::vector<std::string>{});
    EXPECT_EQ(db.Rows("select err_no from tblFAULT where err_end = 0 and seq_no > 0 group by err_no "
                      "having count(*) > 1;"),
              std::vector<std::string>{})
        << "a code open twice";
    db.Exec("commit;");
}

TEST_F(FaultDbE2e, ADatabaseLockedByAnotherProcessDoesNotStopTheDisplayAnswering)
{
    StartToTheRunPage();
    ASSERT_TRUE(ToggleUntilLogged(kFault9)) << pump->Stderr();

    OtherConnection other(DbFile());
    ASSERT_TRUE(other.Exec("begin exclusive;"));
    // Faults come and go while the lock is held: every tick of the logger meets it.
    for (int round = 0; round < 4; ++round) {
        peer.SendLine(round % 2 ? kNoFaults : kAllFaults);
        for (int i = 0; i < 5; ++i) {
            const auto started = std::chrono::steady_clock::now();
            const std::string screen = pump->Bench("screen", 3000);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            ASSERT_EQ(screen.rfind("ok {", 0), 0u) << "no answer to screen within 3 s";
            EXPECT_LT(took.count(), 1000) << "screen took " << took.count() << " ms";
            Hold(150);
        }
    }
    peer.SendLine(kAllFaults);
    Hold(2500);

    // Released: what was skipped is written at a later tick.
    ASSERT_TRUE(other.Exec("rollback;"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            Hold(100);
            return other.Rows("select count(*) from tblFAULT where err_end = 0 and seq_no > 0;") ==
                   std::vector<std::string>{"32"};
        },
        kTimeoutMs, 1))
        << pump->Stderr();
    ExpectConsistent(other, "after the lock");

    // Locked again: quit is answered and the program ends at once.
    ASSERT_TRUE(other.Exec("begin exclusive;"));
    peer.SendLine(kNoFaults);
    Hold(1500);
    EXPECT_EQ(pump->Bench("quit", 3000), "ok");
    EXPECT_TRUE(pump->WaitForExit(3000).has_value()) << pump->Stderr();
}

// Kills the program while it writes fault events: once while a transaction is open (its
// journal exists), then just after the first and after the third write was committed (the
// journal went again), the moment an event's row may stand without its header. After each
// restart the rows and the header agree and every event written before is still there; no code
// is ever open twice.
TEST_F(FaultDbE2e, AKillAtAnyMomentOfAFaultWriteLosesNoRow)
{
    const std::string journal = DbFile() + "-journal";
    const int commitsBeforeKill[] = {0, 1, 3};  // 0: while the first write is open
    std::set<std::string> written;  // slot|code|start of every event seen in the database
    for (size_t round = 0; round <= std::size(commitsBeforeKill); ++round) {
        const bool last = round == std::size(commitsBeforeKill);
        SCOPED_TRACE("round " + std::to_string(round));
        // A clock of its own each round, so that each round's events are told apart.
        char clock[40];
        std::snprintf(clock, sizeof clock, "1C1F1202#E8070507%02X0000", static_cast<unsigned>(10 + round));
        StartToTheRunPage(clock);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ToggleUntilLogged(kAllFaults, 1500)) << pump->Stderr();

        OtherConnection db(DbFile());
        if (!last) {
            // All 32 codes of bytes 0-3 begin: 32 events in one tick.
            ASSERT_TRUE(peer.SendLine(kAllFaults));
            bool killed = false;
            bool open = false;
            int commits = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
            while (!killed && std::chrono::steady_clock::now() < deadline) {
                for (int i = 0; i < 20000 && !killed; ++i) {
                    const bool exists = ::access(journal.c_str(), F_OK) == 0;
                    if (open && !exists)
                        ++commits;
                    open = exists;
                    const int wanted = commitsBeforeKill[round];
                    if ((wanted == 0 && open) || (wanted > 0 && commits == wanted)) {
                        if (wanted > 0)
                            std::this_thread::sleep_for(std::chrono::microseconds(500));
                        pump->Signal(SIGKILL);
                        killed = true;
                    }
                }
                Hold(1);
            }
            ASSERT_TRUE(killed) << "no write seen\n" << pump->Stderr();
            const std::optional<int> status = pump->WaitForExit(kTimeoutMs);
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(*status, 128 + SIGKILL);
            ExpectConsistent(db, "after the kill");
        } else {
            ExpectConsistent(db, "after the last start");
        }
        std::set<std::string> now;
        for (const std::string& row : db.Rows("select seq_no, err_no, start_time from tblFAULT where seq_no > 0;"))
            now.insert(row);
        for (const std::string& row : written)
            EXPECT_TRUE(now.count(row)) << "lost: " << row;
        EXPECT_GT(now.size(), written.size());
        written = now;
    }
    EXPECT_EQ(pump->Bench("quit"), "ok");
}

}  // namespace
