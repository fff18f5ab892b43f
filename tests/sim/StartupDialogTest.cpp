// The controller's side of the start-up handshake: the three initial-parameter frames, at least
// twenty status frames with the verdict, and what happens once the display has moved on.
#include <gtest/gtest.h>
#include "sim/ControllerDefaults.h"
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

struct VerdictCase {
    const char* name;
    bool configured;
    uint8_t verdict;
};

class SimStartupVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(SimStartupVerdict, DisplayShowingGroupOneGetsParametersAndTwentyVerdictsWithinTwoSeconds)
{
    kora::SimConfig config;
    config.configured = GetParam().configured;
    kora::KoraSimulator sim(config);
    DisplayDecoder display;

    // The start-up dialog shows group 1 and sends its own group-1 cycle.
    sim.OnDisplayFrame(DisplayStatus(1, 0));
    uint32_t elapsed = 0;
    while (!(display.initSeen[0] && display.initSeen[1] && display.initSeen[2]) && elapsed < 2000) {
        RunSim(sim, 10, &display);
        elapsed += 10;
    }
    ASSERT_LT(elapsed, 2000u) << "the initial-parameter frames never came";

    // The handshake sets the verdict byte to "no answer yet" and waits for twenty status frames.
    display.rx[1][0] = 0xFF;
    while (display.statusFrames < 20 && elapsed < 4000) {
        sim.OnDisplayFrame(DisplayStatus(1, 0));
        RunSim(sim, 10, &display);
        elapsed += 10;
    }
    EXPECT_GE(display.statusFrames, 20u);
    EXPECT_LE(elapsed, 2500u);
    EXPECT_EQ(display.rx[1][0], GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, SimStartupVerdict,
                         ::testing::Values(VerdictCase{"Configured", true, 0}, VerdictCase{"NotConfigured", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimStartupFrames, InitialParametersArriveInTheDisplaysBlockLayout)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    DisplayDecoder display;
    sim.OnDisplayFrame(DisplayStatus(1, 0));
    RunSim(sim, 500, &display);

    uint8_t block[100] = {};
    block[20] = 0x77;  // the display's own byte 20 is not replaced by the controller's frames
    ASSERT_TRUE(display.TakeControllerParams(block));
    for (int i = 0; i < 24; ++i) {
        if (8 + i == 20)
            continue;
        EXPECT_EQ(block[8 + i], kora::kConfiguredInitParams[i]) << "block byte " << 8 + i;
    }
    EXPECT_EQ(block[20], 0x77);
    // the turret-angle sensor item (low nibble of byte 12) is 2: the run page shows the angle
    EXPECT_EQ(block[12] & 0x0F, 2);
}

TEST(SimStartupFrames, MachineConfigurationIsNeverZeroSoTheDisplayDoesNotRewriteItsFile)
{
    for (bool configured : {true, false}) {
        kora::SimConfig config;
        config.configured = configured;
        kora::KoraSimulator sim(config);
        DisplayDecoder display;
        RunSim(sim, 1100, &display);
        EXPECT_NE(display.rx[1][6], 0);
        EXPECT_NE(display.machineConfig2[0], 0);
    }
}

TEST(SimStartupFrames, UnconfiguredControllerSendsNoInitialParameters)
{
    kora::SimConfig config;
    config.configured = false;
    kora::KoraSimulator sim(config);
    DisplayDecoder display;
    sim.OnDisplayFrame(DisplayStatus(1, 0));
    RunSim(sim, 500, &display);
    uint8_t block[100] = {};
    ASSERT_TRUE(display.TakeControllerParams(block));
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(block[i], 0) << "block byte " << i;
}

TEST(SimStartupFrames, StartupFramesStopOnceTheDisplayShowsAnotherGroup)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    sim.OnDisplayFrame(DisplayStatus(1, 0));
    EXPECT_GT(CountId(RunSim(sim, 500), Id(0x17, 0x06)), 0u);

    sim.OnDisplayFrame(DisplayStatus(0, 3));  // the run page
    const auto frames = RunSim(sim, 2000);
    for (uint32_t id : {Id(0x17, 0x05), Id(0x17, 0x06), Id(0x17, 0x07), Id(0x17, 0x08)})
        EXPECT_EQ(CountId(frames, id), 0u) << std::hex << id;
    // the machine goes on: clock and working values
    EXPECT_EQ(CountId(frames, Id(0x12, 0x02)), 2u);
    EXPECT_GE(CountId(frames, Id(0x17, 0x14)), 19u);
}

TEST(SimStartupFrames, BeforeAnyDisplayFrameTheStartupFramesGoOut)
{
    // A display that has just opened the bus sends group 0 or nothing at first.
    kora::KoraSimulator sim(kora::SimConfig{});
    EXPECT_GT(CountId(RunSim(sim, 300), Id(0x17, 0x07)), 0u);
}

TEST(SimStartupFrames, DisplaysOwnGroupOneCycleDoesNotChangeTheControllersParameters)
{
    // During the handshake the display sends the initial parameters of its own file (here zeros).
    kora::KoraSimulator sim(kora::SimConfig{});
    sim.OnDisplayFrame(DisplayStatus(1, 0));
    for (uint32_t id : {Id(0x17, 0x07), Id(0x17, 0x08), Id(0x17, 0x05), Id(0x17, 0x10)})
        sim.OnDisplayFrame(Frame(id, {0, 0, 0, 0, 0, 0, 0, 0}));
    DisplayDecoder display;
    RunSim(sim, 500, &display);
    uint8_t block[100] = {};
    ASSERT_TRUE(display.TakeControllerParams(block));
    EXPECT_EQ(block[8], kora::kConfiguredInitParams[0]);
    EXPECT_EQ(display.rx[1][0], 0);
}

TEST(SimStartupFrames, ReconnectedDisplayGetsTheStartupAgain)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    RunSim(sim, 300);
    sim.OnDisplayConnected();
    EXPECT_GT(CountId(RunSim(sim, 300), Id(0x17, 0x06)), 0u);
}

}  // namespace
