// Values of several bytes in a parameter block go out whole: while the user-interface thread
// stores u16 and u32 values, the scheduler on another thread never sends half of an old and
// half of a new value.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include "machine/CanGlobals.h"
#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "machine/ParamBlockStore.h"
#include "machine/PumpTestValues.h"

namespace {

TEST(WholeBlockValues, StoreAndReadGoThroughOneSequence)
{
    Relaxed<BYTE> block[8];
    StoreParamU32(block, 0x11223344u);
    BYTE out[4];
    ReadParamBytesStable(block, out, 4);
    EXPECT_EQ(GetU32(out), 0x11223344u);
    StoreParamU16(block + 4, 0xBEEF);
    EXPECT_EQ(GetU16(block + 4), 0xBEEF);
}

// The store alternates between two values whose halves differ; every frame must carry one of
// them whole.
TEST(WholeBlockValues, GroupThreeFramesNeverCarryATornValue)
{
    ResetCanGlobals();
    ResetPumpTestValues();
    auto hub = std::make_unique<CMachineState>();
    hub->ShownDataGroup = 3;
    hub->DisplayStatus = DISPLAY_SENDING;
    std::atomic<bool> stop{false};
    std::thread ui([&] {
        for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            const bool odd = n & 1;
            StoreParamU16(&hub->ParamBlock[3][16], odd ? 0xFFFF : 0x0000);  // first u16 of 0x17/0x22
            StoreParamU32(&hub->ParamBlock[3][28], odd ? 0xFFFFFFFFu : 0u);  // a tenths row, 0x17/0x23
            StoreParamU16(&hub->ParamBlock[3][4], odd ? 0xFFFF : 0x0000);   // 0x17/0x21
        }
    });
    int checked = 0;
    for (int call = 0; call < 200000; ++call) {
        hub->BuildTxFrame();
        const CAN_FRAME& f = hub->TxFrame;
        const DWORD id = f.GetId();
        if (id == CanId(0x17, 0x22) || id == CanId(0x17, 0x21)) {
            EXPECT_EQ(f.Data[0], f.Data[1]) << std::hex << id;
            ++checked;
        } else if (id == CanId(0x17, 0x23)) {
            EXPECT_TRUE(f.Data[4] == f.Data[5] && f.Data[5] == f.Data[6] && f.Data[6] == f.Data[7]);
            ++checked;
        }
        if (HasFailure())
            break;
    }
    stop = true;
    ui.join();
    EXPECT_GT(checked, 1000);
}

}  // namespace
