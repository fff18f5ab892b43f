// The commissioning link's hot paths: a water-pumping record handed over on the CAN thread,
// a long server record split and parsed, and a fresh test log seeded.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/PumpTestValues.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "service/PumpTestLink.h"
#include "service/PumpTestLog.h"

namespace fs = std::filesystem;

namespace {

std::string TempRoot()
{
    char pattern[] = "/tmp/pump-bench-testlog-XXXXXX";
    const std::string root = mkdtemp(pattern);
    fs::create_directories(root + "/VornKW");
    return root;
}

void BM_StoreWaterTestRecord(benchmark::State& state)
{
    const std::string root = TempRoot();
    SetDeviceRoot(root);
    SetStorageReady(true);
    ResetTestLog();
    OpenTestLog();
    // The writer's side is not measured: its inserts find the storage not ready.
    SetStorageReady(false);
    PumpTestMode = 1;
    WaterLogRecord record;
    BYTE pumpState = 0;
    for (auto _ : state) {
        record.ucPumpState = ++pumpState;  // a change each time, so no record is filtered
        StoreWaterTestRecord(record);
    }
    FlushTestLogWrites();
    PumpTestMode = 0;
    SetStorageReady(true);
    ResetTestLog();
    fs::remove_all(root);
}
BENCHMARK(BM_StoreWaterTestRecord);

void BM_SplitAndParseServerRecord(benchmark::State& state)
{
    std::string line = "17|BC|07BC00012345";
    for (const std::wstring& code : TestItemCodes(PT_BOOM_FAST_PWM)) {
        line += "|" + WideToUtf8(code) + ":1";
        if (line.size() > 480)
            break;
    }
    while (line.size() < 500)
        line += "|X:1";
    line += "\r\n";
    CLineSplitter splitter;
    for (auto _ : state) {
        for (const std::string& l : splitter.Split(line.c_str(), static_cast<int>(line.size()))) {
            ServerRecord record;
            int kind = 0;
            benchmark::DoNotOptimize(SplitServerRecord(l, record, kind));
        }
    }
}
BENCHMARK(BM_SplitAndParseServerRecord);

void BM_SeedFreshTestLog(benchmark::State& state)
{
    const std::string root = TempRoot();
    SetDeviceRoot(root);
    SetStorageReady(true);
    for (auto _ : state) {
        state.PauseTiming();
        ResetTestLog();
        fs::remove(root + "/VornKW/PumpTestLog_V2.db");
        state.ResumeTiming();
        benchmark::DoNotOptimize(OpenTestLog());
    }
    ResetTestLog();
    fs::remove_all(root);
}
BENCHMARK(BM_SeedFreshTestLog)->Unit(benchmark::kMillisecond);

}  // namespace
