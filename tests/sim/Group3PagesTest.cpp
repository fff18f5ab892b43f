// Group 3 as pages 44, 9 and 10 see it: the counted frame keeps coming for as long as the
// display waits, the factory values fill every row of the three pages, an edit the display
// sent is what the controller sends afterwards, and a restore brings the factory values back
// in the next waiting phase.
#include <gtest/gtest.h>
#include "sim/SimFrames.h"
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

class SimGroup3Pages : public ::testing::Test {
protected:
    kora::KoraSimulator sim{kora::SimConfig{}};
    DisplayDecoder display;

    std::vector<CanFrameRecord> Waiting(uint8_t page, uint32_t ms)
    {
        std::vector<CanFrameRecord> all;
        for (uint32_t t = 0; t < ms; t += 20) {
            sim.OnDisplayFrame(DisplayStatus(3, page));
            auto frames = RunSim(sim, 20, &display);
            all.insert(all.end(), frames.begin(), frames.end());
        }
        return all;
    }
    // The display editing: its block with one u16 changed at `offset` (16..79 or 88..95).
    void SendingEdit(uint8_t page, int offset, uint16_t value, uint8_t status, uint32_t ms)
    {
        uint8_t block[100];
        for (int i = 0; i < 100; ++i)
            block[i] = display.rx[3][i];
        block[offset] = static_cast<uint8_t>(value);
        block[offset + 1] = static_cast<uint8_t>(value >> 8);
        for (uint32_t t = 0; t < ms; t += 20) {
            sim.OnDisplayFrame(DisplayStatus(3, page));
            sim.OnDisplayFrame(ParamStatus({0, status, 0, 0, 0, 0, 0, 0}));
            for (int k = 0; k < 8; ++k) {
                const uint8_t* d = &block[16 + 8 * k];
                sim.OnDisplayFrame(Frame(Id(0x17, static_cast<uint8_t>(0x22 + k)), {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]}));
            }
            const uint8_t* d = &block[88];
            sim.OnDisplayFrame(Frame(Id(0x17, 0x2F), {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]}));
            RunSim(sim, 20);
        }
    }
};

TEST_F(SimGroup3Pages, CountedFrameKeepsComingWhileTheDisplayWaits)
{
    for (uint8_t page : {44, 9, 10}) {
        // every 200 ms window of three seconds holds several 0x17/0x29
        for (int window = 0; window < 15; ++window) {
            const auto frames = Waiting(page, 200);
            EXPECT_GE(CountId(frames, Id(0x17, 0x29)), 1u) << "page " << int(page) << " window " << window;
        }
    }
}

TEST_F(SimGroup3Pages, FactoryValuesFillEveryRowOfTheThreePages)
{
    Waiting(44, 1000);
    const int u16Rows[] = {4, 16, 18, 20, 32, 34, 76, 78, 88, 90, 92, 94};
    for (int at : u16Rows)
        EXPECT_NE(display.U16(3, at), 0) << "bytes " << at;
    for (int r = 0; r < 20; ++r)
        EXPECT_NE(display.U16(3, 36 + 2 * r), 0) << "page 10 row " << r;
    EXPECT_NE(display.rx[3][15], 0);
    EXPECT_NE(display.rx[3][22], 0);
    EXPECT_NE(display.rx[3][23], 0);
    EXPECT_NE(display.U32(3, 24), 0u);
    EXPECT_NE(display.U32(3, 28), 0u);
    // and they lie inside the pages' ranges
    EXPECT_GE(display.U16(3, 4), 600);
    EXPECT_LE(display.U16(3, 4), 750);
    EXPECT_GE(display.U16(3, 20), 1000);
    EXPECT_LE(display.U16(3, 20), 1500);
    for (int at : {16, 76, 88, 92}) {
        EXPECT_GE(display.U16(3, at), 5000) << at;
        EXPECT_LE(display.U16(3, at), 25000) << at;
        EXPECT_GE(display.U16(3, at + 2), 30000) << at + 2;
        EXPECT_LE(display.U16(3, at + 2), 65000) << at + 2;
    }
}

TEST_F(SimGroup3Pages, AnEditIsWhatTheControllerSendsAfterwardsAndARestoreUndoesIt)
{
    Waiting(44, 600);
    const uint16_t factory = display.U16(3, 90);
    SendingEdit(44, 90, 61234, 0x80, 400);
    Waiting(9, 600);
    EXPECT_EQ(display.U16(3, 90), 61234);

    // restore: the display holds bit 0 and waits; the next waiting phase brings the defaults
    for (int i = 0; i < 5; ++i) {
        sim.OnDisplayFrame(DisplayStatus(3, 9));
        sim.OnDisplayFrame(ParamStatus({0, 0x01, 0, 0, 0, 0, 0, 0}));
        RunSim(sim, 20, &display);
    }
    Waiting(9, 600);
    EXPECT_EQ(display.U16(3, 90), factory);
}

}  // namespace
