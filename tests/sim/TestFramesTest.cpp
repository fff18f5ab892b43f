// The commissioning test's frames of the simulator: they follow the test kind and item of the
// display status frame (d3 to d5) and are the same for the same seed.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

CanFrameRecord TestStatus(uint8_t active, uint8_t kind, uint8_t item)
{
    return Frame(Id(0x17, 0x04), {0, 3, 0, active, kind, item, 0, 0});
}

std::vector<CanFrameRecord> FramesOf(kora::KoraSimulator& sim, uint32_t ms, uint32_t id)
{
    std::vector<CanFrameRecord> out;
    for (uint32_t t = 0; t < ms; t += 10) {
        sim.Step(10);
        CanFrameRecord frame;
        while (sim.TakeFrame(frame))
            if ((frame.id & 0x1FFFFFFF) == id)
                out.push_back(frame);
    }
    return out;
}

TEST(SimTestFrames, FollowTheTestKindAndItem)
{
    kora::SimConfig config;
    config.seed = 3;
    kora::KoraSimulator sim(config);
    sim.OnDisplayFrame(TestStatus(1, 0, 0));
    EXPECT_TRUE(FramesOf(sim, 3000, Id(0x18, 0x50)).empty());

    // Water pumping: a record at once, then one per change of the pump state only.
    sim.OnDisplayFrame(TestStatus(1, 13, 255));
    const auto water = FramesOf(sim, 5000, Id(0x18, 0x50));
    ASSERT_GE(water.size(), 1u);
    for (size_t i = 1; i < water.size(); ++i)
        EXPECT_TRUE(water[i].data[1] != water[i - 1].data[1] || water[i].data[0] != water[i - 1].data[0]);

    // A motion time a few seconds after the measurement of an item starts, once.
    sim.OnDisplayFrame(TestStatus(1, 11, 4));
    const auto times = FramesOf(sim, 6000, Id(0x18, 0x51));
    ASSERT_EQ(times.size(), 1u);
    EXPECT_GT(times[0].data[0] | times[0].data[1] << 8, 0);

    // Relief pressures while kind 7 runs, pump and mixer pressures while kind 8 runs.
    sim.OnDisplayFrame(TestStatus(1, 7, 255));
    const auto relief = FramesOf(sim, 2100, Id(0x18, 0x52));
    ASSERT_GE(relief.size(), 2u);
    EXPECT_NE(relief[0].data[0], 0);
    EXPECT_EQ(relief[0].data[2], 0);
    sim.OnDisplayFrame(TestStatus(1, 8, 255));
    const auto pumps = FramesOf(sim, 2100, Id(0x18, 0x52));
    ASSERT_GE(pumps.size(), 2u);
    EXPECT_EQ(pumps[0].data[0], 0);
    EXPECT_NE(pumps[0].data[2], 0);

    // Outside the test: none.
    sim.OnDisplayFrame(TestStatus(0, 8, 255));
    EXPECT_TRUE(FramesOf(sim, 2000, Id(0x18, 0x52)).empty());
}

TEST(SimTestFrames, SameSeedSameFrames)
{
    auto run = [](uint64_t seed) {
        kora::SimConfig config;
        config.seed = seed;
        kora::KoraSimulator sim(config);
        sim.OnDisplayFrame(TestStatus(1, 13, 255));
        auto frames = FramesOf(sim, 20000, Id(0x18, 0x50));
        sim.OnDisplayFrame(TestStatus(1, 12, 2));
        for (const auto& f : FramesOf(sim, 5000, Id(0x18, 0x51)))
            frames.push_back(f);
        return frames;
    };
    const auto a = run(9), b = run(9);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::vector<uint8_t>(a[i].data, a[i].data + 8), std::vector<uint8_t>(b[i].data, b[i].data + 8));
}

}  // namespace
