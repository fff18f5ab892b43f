// The overload record as the display sees it in 0x17/0x82-0x84: boom-1 pressure and angle move
// while the boom is placed and pumps, and each rise above the overload limit adds one to the
// count and its duration to the overload time.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "sim/MachineModel.h"
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

struct OverloadSample {
    int pressure;  // bar
    int angle;     // degrees
    uint32_t count;
    uint32_t hours;
    int minutes;
};

OverloadSample ReadOverload(const DisplayDecoder& d)
{
    return {d.U16(0, 419), d.rx[0][410], d.U32(0, 400), d.U32(0, 404), d.rx[0][416]};
}

// An hour of the machine, sampled once a second (the overload frames' period).
std::vector<OverloadSample> AnHourOfOverloadFrames(uint64_t seed)
{
    kora::SimConfig config;
    config.seed = seed;
    kora::KoraSimulator sim(config);
    DisplayDecoder display;
    sim.OnDisplayFrame(DisplayStatus(0, 52));
    RunSim(sim, 1000, &display);
    std::vector<OverloadSample> samples;
    for (int i = 0; i < 3600; ++i) {
        RunSim(sim, 1000, &display);
        samples.push_back(ReadOverload(display));
    }
    return samples;
}

TEST(SimOverload, PressureAndAngleMoveSmoothlyWithinTheirRanges)
{
    const std::vector<OverloadSample> samples = AnHourOfOverloadFrames(42);
    int lowestPressure = 1 << 30, highestPressure = 0, lowestAngle = 1 << 30, highestAngle = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const OverloadSample& s = samples[i];
        lowestPressure = std::min(lowestPressure, s.pressure);
        highestPressure = std::max(highestPressure, s.pressure);
        lowestAngle = std::min(lowestAngle, s.angle);
        highestAngle = std::max(highestAngle, s.angle);
        if (i > 0) {
            // at most 40 bar and 1.5 degrees a second
            EXPECT_LE(std::abs(s.pressure - samples[i - 1].pressure), 41) << "second " << i;
            EXPECT_LE(std::abs(s.angle - samples[i - 1].angle), 2) << "second " << i;
        }
    }
    EXPECT_GE(lowestAngle, 5);
    EXPECT_LE(highestAngle, 85);
    EXPECT_GE(lowestPressure, 100);
    EXPECT_LE(highestPressure, 450);
    // The boom is really moved: both values cover a wide range within the hour.
    EXPECT_GT(highestAngle - lowestAngle, 30);
    EXPECT_GT(highestPressure - lowestPressure, 60);
}

TEST(SimOverload, EveryRiseAboveTheLimitCountsOnceAndAddsItsTime)
{
    for (uint64_t seed : {1ull, 42ull, 2026ull}) {
        const std::vector<OverloadSample> samples = AnHourOfOverloadFrames(seed);
        uint32_t rises = 0;
        double overloadedSeconds = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            const OverloadSample& before = samples[i - 1];
            const OverloadSample& now = samples[i];
            EXPECT_GE(now.count, before.count);
            EXPECT_LT(now.minutes, 60);
            EXPECT_GE(now.hours * 60u + now.minutes, before.hours * 60u + before.minutes);
            rises += before.pressure <= kora::MachineModel::kOverloadPressure &&
                     now.pressure > kora::MachineModel::kOverloadPressure;
            overloadedSeconds += now.pressure > kora::MachineModel::kOverloadPressure;
        }
        const OverloadSample& first = samples.front();
        const OverloadSample& last = samples.back();
        EXPECT_GT(last.count, first.count) << "seed " << seed << ": no overload in an hour";
        // Sampled once a second, a short rise can fall between two samples: the count is never
        // below the rises seen and only a little above.
        EXPECT_GE(last.count - first.count, rises) << "seed " << seed;
        EXPECT_LE(last.count - first.count, rises + 3) << "seed " << seed;
        const double minutesAdded =
            (last.hours * 60.0 + last.minutes) - (first.hours * 60.0 + first.minutes);
        EXPECT_NEAR(minutesAdded, overloadedSeconds / 60, 2.0) << "seed " << seed;
    }
}

}  // namespace
