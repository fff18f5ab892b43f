// The boom motion recorder: the frame intake on the CAN thread (without the device write of the
// acknowledgement), and the writer fed at the fastest record stream the bus carries (at 1 Mbit/s
// an extended 8-byte frame takes at least 131 bit times: about 7,600 frames or 1,270 six-frame
// records a second), beside SQLite's own rate for the same inserts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "operation/BoomMotionLog.h"
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBusRecordsPerSecond = 1270;

BOOL NoAck(BYTE) { return TRUE; }

class LogRoot {
public:
    explicit LogRoot(const char* tag)
        : m_root(fs::temp_directory_path() / (std::string("pump-boomlog-bench-") + tag + "-" + std::to_string(getpid())))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        EnsureLogFolder();
    }
    ~LogRoot()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const fs::path& Path() const { return m_root; }

private:
    fs::path m_root;
};

// The six frames of record n (sequence n), all of 2026-05-07 during hour 10; with twoDays every
// other record is of 2026-05-08 (records around midnight, a controller whose clock jumps).
void BuildFrames(int n, CAN_FRAME frames[6], bool twoDays = false)
{
    for (int f = 0; f < 6; ++f) {
        frames[f].SetId(0x9C1F1831u + static_cast<DWORD>(f));
        for (int i = 0; i < 8; ++i)
            frames[f].Data[i] = static_cast<BYTE>(n * 7 + f * 13 + i);
        frames[f].Data[0] = static_cast<BYTE>(n);
    }
    BYTE* date = frames[5].Data;
    date[1] = 0xEA;
    date[2] = 0x07;
    date[3] = 5;
    date[4] = static_cast<BYTE>(twoDays && n % 2 ? 8 : 7);
    date[5] = 10;
    date[6] = static_cast<BYTE>(n / 60 % 60);
    date[7] = static_cast<BYTE>(n % 60);
}

void BM_BoomFrameIntake(benchmark::State& state)
{
    LogRoot root("intake");
    CBoomMotionLog log;
    log.SetAckSender(NoAck);
    CAN_FRAME frames[256][6];
    for (int n = 0; n < 256; ++n)
        BuildFrames(n, frames[n]);
    size_t frame = 0;
    for (auto _ : state) {
        const CAN_FRAME* record = frames[(frame / 6) % 256];
        log.OnCanFrame(record[frame % 6]);
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(frame));
}
BENCHMARK(BM_BoomFrameIntake);

// Ten seconds of the bus's fastest stream through the intake into the running writer, of one
// day or alternating between two; every record must be stored.
void BM_BoomWriterAtBusRate(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    const bool twoDays = state.range(1) == 2;
    for (auto _ : state) {
        LogRoot root("writer");
        CBoomMotionLog log;
        log.SetAckSender(NoAck);
        log.StartWriter();
        const auto start = std::chrono::steady_clock::now();
        const int total = kBusRecordsPerSecond * seconds;
        CAN_FRAME frames[6];
        for (int n = 0; n < total; ++n) {
            // Paced as the bus delivers them.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * n / kBusRecordsPerSecond));
            BuildFrames(n, frames, twoDays);
            for (const CAN_FRAME& f : frames)
                log.OnCanFrame(f);
        }
        while (log.QueuedRecords() > 0)
            Sleep(5);
        Sleep(100);  // the last round's transaction
        log.StopWriter();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const DWORD stored = CBoomMotionLog::CountAll({2026, 5, 7}) + CBoomMotionLog::CountAll({2026, 5, 8});
        state.counters["stored"] = stored;
        state.counters["lost"] = total - static_cast<double>(stored);
        state.counters["stored_per_s"] = stored / elapsed;
        if (stored != static_cast<DWORD>(total)) {
            std::fprintf(stderr, "boom writer: %u of %d records stored in %.1f s\n", static_cast<unsigned>(stored), total,
                         elapsed);
            state.SkipWithError("records were lost");
        }
    }
}
BENCHMARK(BM_BoomWriterAtBusRate)
    ->ArgsProduct({{10}, {1, 2}})
    ->ArgNames({"seconds", "days"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The writer's own capacity: rounds of 64 records (50 ms of the bus) into the day database, or
// alternating between two days' databases.
void BM_BoomWriterRounds(benchmark::State& state)
{
    const DWORD days = static_cast<DWORD>(state.range(0));
    LogRoot root("rounds");
    CBoomMotionLog log;
    int n = 0;
    int64_t records = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<BoomMotionRecord>> round;
        for (int i = 0; i < 64; ++i) {
            auto record = std::make_unique<BoomMotionRecord>();
            record->dwTime = BoomLogLocalSeconds(2026, 5, 7, 10, 0, 0) + static_cast<DWORD>(n % 3000) +
                             static_cast<DWORD>(n) % days * 86400u;
            record->ucHour = 10;
            record->wBoomAngle1 = static_cast<WORD>(n++);
            round.push_back(std::move(record));
        }
        log.WriteRecords(round);
        records += 64;
    }
    state.SetItemsProcessed(records);
    log.CloseDays();
}
BENCHMARK(BM_BoomWriterRounds)->Arg(1)->Arg(2)->ArgName("days")->Unit(benchmark::kMillisecond)->UseRealTime();

// SQLite's own rate for the same inserts: a prepared insert, bound values, 64 a transaction.
void BM_SqliteSameInserts(benchmark::State& state)
{
    LogRoot root("sqlite");
    fs::create_directories(root.Path() / "VornKW" / "BoomMotionLog" / "20260507");
    const std::string path = (root.Path() / "VornKW" / "BoomMotionLog" / "20260507" / "BoomMotion_V2.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string create = CString(kBoomLogCreateTable).ToUtf8();
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    std::string insert = "INSERT INTO tblBoomMotionLog VALUES(NULL";
    for (int c = 0; c < BOOMLOG_VALUE_COLUMNS; ++c)
        insert += ", ?";
    insert += ");";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr);
    int n = 0;
    int64_t records = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        for (int i = 0; i < 64; ++i) {
            BoomMotionRecord record;
            record.dwTime = BoomLogLocalSeconds(2026, 5, 7, 10, 0, 0) + static_cast<DWORD>(n % 3000);
            record.ucHour = 10;
            record.wBoomAngle1 = static_cast<WORD>(n++);
            for (int c = 0; c < BOOMLOG_VALUE_COLUMNS; ++c)
                sqlite3_bind_int64(statement, c + 1, BoomLogColumnValue(record, c));
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        records += 64;
    }
    state.SetItemsProcessed(records);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteSameInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
