// The CAN thread's per-frame and per-cycle costs, and a page's fast-timer comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"

namespace {

// A mixed stream of the controller's frames (no pressure-hold frames: those write a file the
// first time only, which is not the steady state).
std::vector<CAN_FRAME> ControllerFrames()
{
    const DWORD ids[] = {0x9C1F1706, 0x9C1F1707, 0x9C1F1708, 0x9C1F1705, 0x9C1F1202, 0x9C1F1714, 0x9C1F1715,
                         0x9C1F1716, 0x9C1F1717, 0x9C1F1719, 0x9C1F1105, 0x9C1F1106, 0x9C1F1108, 0x9C1F1701,
                         0x9C1F1702, 0x9C1F1750, 0x9C1F1722, 0x9C1F1729, 0x9C1F1703, 0x9C1F1736, 0x9C1F1776,
                         0x9C1F1744, 0x9C1F1749, 0x9C1F1833, 0x9C1F1892, 0x1C1E1703};
    std::mt19937 random(7);
    std::vector<CAN_FRAME> frames;
    for (int i = 0; i < 1024; ++i) {
        CAN_FRAME frame;
        frame.SetId(ids[i % (sizeof ids / sizeof ids[0])]);
        for (BYTE& b : frame.Data)
            b = static_cast<BYTE>(random());
        frames.push_back(frame);
    }
    return frames;
}

void BM_DecodeCanFrame(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    ResetCanGlobals();
    hub->RequestedPage = 44;
    const std::vector<CAN_FRAME> frames = ControllerFrames();
    size_t n = 0;
    for (auto _ : state) {
        hub->RxFrame = frames[n++ & 1023];
        hub->DecodeCanFrame();
        benchmark::DoNotOptimize(hub->RxData[0][8].load());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeCanFrame);

// The scheduler over its longest cycle (group 3 while sending) and on the run page.
void BM_BuildTxFrame(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    ResetCanGlobals();
    hub->ShownDataGroup = static_cast<BYTE>(state.range(0));
    hub->DisplayStatus = state.range(0) == 0 ? DISPLAY_SHOWN : DISPLAY_SENDING;
    for (auto _ : state) {
        hub->BuildTxFrame();
        benchmark::DoNotOptimize(hub->TxFrame.Data[0]);
    }
}
BENCHMARK(BM_BuildTxFrame)->Arg(0)->Arg(3)->Arg(1);

class Page {
public:
    void DrawItem(int item, COLORREF, COLORREF, BYTE) { drawn += item; }
    int drawn = 0;
};

// A page's fast timer over 100 items of which none changed.
void BM_RefreshChangedItemsUnchanged(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    for (auto& row : hub->ItemPageTable)
        for (auto& e : row)
            e = ITEM_PAGE_ENTRY{-1, -1};
    // Every byte of group 3 shown by page 10, in two-byte items.
    for (int i = 0; i < ITEM_TABLE_ITEMS; ++i)
        hub->ItemPageTable[3][i] = ITEM_PAGE_ENTRY{10, i / 2};
    hub->RequestedPage = 10;
    Page page;
    for (auto _ : state) {
        hub->RefreshChangedItems(&Page::DrawItem, &page, 3, 0, 99, 0, 0xFFFFFF);
        benchmark::DoNotOptimize(page.drawn);
    }
}
BENCHMARK(BM_RefreshChangedItemsUnchanged);

}  // namespace
