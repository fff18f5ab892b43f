// The service pages' steady ticks: page 4's RefreshLamps, page 58's UpdateConditions and page
// 35's fast tick, on a machine whose values do not change (nothing to repaint).
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include "machine/MachineState.h"
#include "platform/Files.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "service/BoomHoldPressureDlg.h"
#include "service/DiagnosisChartDlg.h"
#include "service/IoTestPageTables.h"
#include "ui/PlainPage.h"

namespace {

void PreparePlatform()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const auto root = std::filesystem::temp_directory_path() / ("pump-service-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "VornKW");
    SetDeviceRoot(root.string());
    RegisterGeneratedPictures();
    RegisterPlainPageTemplate();
    theMachineState.InitMachineState();
}

void BM_LampPageSteadyRefresh(benchmark::State& state)
{
    PreparePlatform();
    CIoLampPageDlg page(kInputTest1Page);
    page.Create(IO_TEST_TEMPLATE, nullptr);
    theMachineState.RxData[2][8] = 0x5A;
    theMachineState.RxData[2][9] = 0xC3;
    page.RefreshLamps();  // takes the bits once; every later call finds them unchanged
    PumpMessages(0);
    for (auto _ : state)
        page.RefreshLamps();
    page.DestroyWindow();
}
BENCHMARK(BM_LampPageSteadyRefresh);

void BM_DiagnosisSteadyConditions(benchmark::State& state)
{
    PreparePlatform();
    CDiagnosisChartDlg page;
    page.Create(DIAGNOSIS_CHART_TEMPLATE, nullptr);
    page.SetSymptom(6);  // the chart with the most boxes and four values
    page.BuildChart();
    theMachineState.RxData[11][0] = 0xDC;
    theMachineState.RxData[11][7] = 0x05;
    page.UpdateConditions(DIAG_MET, DIAG_UNMET);
    PumpMessages(0);
    for (auto _ : state)
        page.UpdateConditions(DIAG_MET, DIAG_UNMET);
    page.DestroyWindow();
}
BENCHMARK(BM_DiagnosisSteadyConditions);

void BM_BoomHoldSteadyTick(benchmark::State& state)
{
    PreparePlatform();
    CBoomHoldPressureDlg page;
    page.Create(BOOM_HOLD_TEMPLATE, nullptr);
    theMachineState.RequestedPage = BOOM_HOLD_PAGE;
    theMachineState.RxData[13][16] = 12;
    theMachineState.RxData[13][11] = 0x03;
    page.OnTimer(1);
    PumpMessages(0);
    for (auto _ : state)
        page.OnTimer(1);
    page.DestroyWindow();
}
BENCHMARK(BM_BoomHoldSteadyTick);

}  // namespace
