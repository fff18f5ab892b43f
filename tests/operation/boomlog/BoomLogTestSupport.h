/*
 * Gives the tests a private temporary directory in place of the device and drives the recorder by
 * hand. RecordFrames holds a record's bytes and turns them into CAN frames, Feed passes these to
 * the recorder in a chosen order, CatchAck collects the acknowledged sequences, and Rows reads the
 * written SQLite file over a connection of its own. SetUp sets the device root before the log
 * folder is made, and TearDown stops the writer before the directory is removed.
 */
#pragma once
// A device root of its own with the log folder, the local time fixed to UTC, the recorder's
// acknowledgements caught, and helpers that build the six frames of a record and read rows back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sqlite3.h>

#include "machine/MachineState.h"
#include "operation/BoomMotionLog.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace boomlogtest {

namespace fs = std::filesystem;

// The list is static because the sender is a plain function with no object to hold it, so entries
// outlive a test until SetUp clears them.
inline std::vector<BYTE>& Acks()
{
    static std::vector<BYTE> acks;
    return acks;
}
inline BOOL CatchAck(BYTE sequence)
{
    Acks().push_back(sequence);
    return TRUE;
}

struct Clock {
    int year, month, day, hour, minute, second;
};

// The data bytes of frames 0x31 to 0x36 of one record.
struct RecordFrames {
    BYTE bytes[6][8] = {};
    RecordFrames(BYTE sequence, const Clock& clock)
    {
        for (auto& frame : bytes)
            frame[0] = sequence;
        SetClock(clock);
    }
    void SetClock(const Clock& c)
    {
        BYTE* d = bytes[5];
        // The year goes low byte first: 2026 is 0x07EA, so d[1] is 0xEA and d[2] is 0x07.
        d[1] = static_cast<BYTE>(c.year);
        d[2] = static_cast<BYTE>(c.year >> 8);
        d[3] = static_cast<BYTE>(c.month);
        d[4] = static_cast<BYTE>(c.day);
        d[5] = static_cast<BYTE>(c.hour);
        d[6] = static_cast<BYTE>(c.minute);
        d[7] = static_cast<BYTE>(c.second);
    }
    CAN_FRAME Frame(int n) const  // n: 1 to 6
    {
        CAN_FRAME frame;
        // n = 1 gives 0x9C1F1831 and n = 6 gives 0x9C1F1836; n = 0 would be the acknowledgement's
        // identifier.
        frame.SetId(0x9C1F1830u + static_cast<DWORD>(n));
        for (int i = 0; i < 8; ++i)
            frame.Data[i] = bytes[n - 1][i];
        return frame;
    }
};

class BoomLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        char pattern[] = "/tmp/pump-boomlog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        ASSERT_TRUE(EnsureLogFolder());
        Acks().clear();
        log.SetAckSender(CatchAck);
    }
    void TearDown() override
    {
        log.StopWriter();
        log.Close();
        SetStorageReady(true);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    void Feed(const RecordFrames& record, std::initializer_list<int> order = {1, 2, 3, 4, 5, 6})
    {
        for (int n : order)
            log.OnCanFrame(record.Frame(n));
    }
    fs::path LogDir() const { return m_root / "VornKW" / "BoomMotionLog"; }
    fs::path DayDb(const std::string& day) const { return LogDir() / day / "BoomMotion_V2.db"; }

    // Rows of a day's table as text, ordered by ID; empty when the file is not there.
    std::vector<std::vector<std::string>> Rows(const std::string& day, const std::string& sql = "")
    {
        std::vector<std::vector<std::string>> rows;
        if (!fs::exists(DayDb(day)))
            return rows;
        sqlite3* db = nullptr;
        // Read-only opening keeps a check from creating or changing the database it looks at.
        if (sqlite3_open_v2(DayDb(day).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return rows;
        }
        const std::string query = sql.empty() ? "SELECT * FROM tblBoomMotionLog ORDER BY ID;" : sql;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const unsigned char* text = sqlite3_column_text(statement, c);
                    row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    static void WriteSizedFile(const fs::path& path, size_t bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        // Seeking to the last byte and writing one there sets the length without writing the rest,
        // so bytes must be at least 1.
        out.seekp(static_cast<std::streamoff>(bytes) - 1);
        out.put('\0');
    }

    fs::path m_root;
    CBoomMotionLog log;
};

}  // namespace boomlogtest
