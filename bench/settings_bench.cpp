// The parameter pages' costs on the CAN thread and the password panel's check.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/ParamBlockStore.h"
#include "operation/RunPageDlg.h"
#include "platform/Files.h"
#include "settings/PasswordDlg.h"

namespace {

// The group-3 cycle while a page edits, with the user-interface thread storing u16 and u32
// values into the block all the while (the worst case of the whole-value copy).
void BM_BuildTxFrameGroup3WhileStoring(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    ResetCanGlobals();
    hub->ShownDataGroup = 3;
    hub->DisplayStatus = DISPLAY_SENDING;
    std::atomic<bool> stop{false};
    std::thread ui;
    if (state.range(0)) {
        ui = std::thread([&] {
            for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                StoreParamU16(&hub->ParamBlock[3][16 + 2 * (n % 32)], static_cast<WORD>(n));
                StoreParamU32(&hub->ParamBlock[3][28], n);
                std::this_thread::yield();
            }
        });
    }
    for (auto _ : state) {
        hub->BuildTxFrame();
        benchmark::DoNotOptimize(hub->TxFrame.Data[0]);
    }
    stop = true;
    if (ui.joinable())
        ui.join();
}
BENCHMARK(BM_BuildTxFrameGroup3WhileStoring)->Arg(0)->Arg(1);

// One F6 on the password panel: the comparison through the stored hash.
void BM_PasswordConfirm(benchmark::State& state)
{
    const auto root = std::filesystem::temp_directory_path() / ("bench-password-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "VornZN");
    SetDeviceRoot(root.string());
    CRunPageDlg runPage;
    CPasswordDlg panel(runPage);
    panel.BeginEntry(ServicePassword::Menu, 25, 24);
    panel.EntryStarted = 1;
    for (int& digit : panel.EnteredDigits)
        digit = 1;  // wrong: the panel stays and compares again on the next F6
    for (auto _ : state) {
        panel.Confirm();
        benchmark::DoNotOptimize(panel.StatusState);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_PasswordConfirm)->Unit(benchmark::kMillisecond);

}  // namespace
