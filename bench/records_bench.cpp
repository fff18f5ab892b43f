// How long the fault history's load holds the user-interface thread: the count and the two
// ring queries over a full, wrapped tblFAULT of 1000 ended rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "machine/FaultDatabase.h"
#include "operation/FaultHistoryDlg.h"
#include "operation/FaultLogging.h"
#include "operation/FaultQueryMenuDlg.h"
#include "operation/RecordPages.h"
#include "operation/SQLiteMutex.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

// A device root with a full ring: slots 1 to 1000 ended, codes 1 to 63 in turn, newest slot 500.
class FullRing {
public:
    FullRing() : m_root(fs::temp_directory_path() / ("pump-records-bench-" + std::to_string(getpid())))
    {
        fs::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetFaultDatabase(nullptr);
        OpenFaultDatabase();
        CreateSQLiteMutex();
        CppSQLite3DB& db = FaultDatabase();
        db.execDML(L"begin transaction;");
        CppSQLite3Statement insert = db.compileStatement(L"insert into tblFAULT values(?, ?, ?, ?, 1);");
        for (int slot = 1; slot <= 1000; ++slot) {
            insert.bind(1, slot);
            insert.bind(2, slot % 63 + 1);
            insert.bind(3, L"20260501081200");
            insert.bind(4, L"20260501091500");
            insert.execDML();
            insert.reset();
        }
        db.execDML(L"commit transaction;");
        FaultLogSeq = 500;
        FaultLogTotal = 1500;
    }
    ~FullRing()
    {
        FaultDatabase().close();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

private:
    fs::path m_root;
};

void BM_LoadFaultHistoryFullRing(benchmark::State& state)
{
    FullRing ring;
    struct Pages {
        CFaultHistoryDlg history{menu};
        CFaultQueryMenuDlg menu{history};
    } pages;
    CFaultHistoryDlg& page = pages.history;
    for (auto _ : state) {
        const bool loaded = page.LoadFaultHistory();
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["rows"] = page.m_nRecordCount;
}
BENCHMARK(BM_LoadFaultHistoryFullRing)->Unit(benchmark::kMillisecond);

}  // namespace
