// The controller's clock while the display sets it, the live drive currents of every boom
// motion, and the set-zero command as the controller counts it.
#include <gtest/gtest.h>
#include <set>
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

CanFrameRecord ClockSet(const kora::CivilTime& t)
{
    return Frame(Id(0x13, 0x02), {static_cast<uint8_t>(t.year), static_cast<uint8_t>(t.year >> 8),
                                  static_cast<uint8_t>(t.month), static_cast<uint8_t>(t.day),
                                  static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
                                  static_cast<uint8_t>(t.second), 0});
}

class SimClockWhileSet : public ::testing::Test {
protected:
    SimClockWhileSet()
    {
        config.startClock = {2026, 5, 12, 8, 0, 0};
        sim = std::make_unique<kora::KoraSimulator>(config);
        sim->OnDisplayFrame(DisplayStatus(3, 39));
        sim->OnDisplayFrame(ParamStatus({0, 0x40, 0, 0, 0, 0, 0, 0}));
    }
    // The display's group-3 cycle for ms: every 100 ms the clock to set, as `sent` gives it.
    template <typename Sent>
    void Cycle(uint32_t ms, Sent sent)
    {
        for (uint32_t t = 0; t < ms; t += 100) {
            sim->OnDisplayFrame(ClockSet(sent()));
            RunSim(*sim, 100, &display);
        }
    }
    kora::CivilTime Shown() const
    {
        return {display.rx[0][1] | display.rx[0][2] << 8, display.rx[0][3], display.rx[0][4],
                display.rx[0][5], display.rx[0][6], display.rx[0][7]};
    }
    kora::SimConfig config;
    std::unique_ptr<kora::KoraSimulator> sim;
    DisplayDecoder display;
};

TEST_F(SimClockWhileSet, EchoesOfItsOwnClockLeaveItRunning)
{
    RunSim(*sim, 1000, &display);
    // The display echoes the clock it received, which lags a little behind.
    Cycle(10000, [&] { return Shown(); });
    EXPECT_EQ(kora::ToSeconds(sim->Clock()), kora::ToSeconds(config.startClock) + 11);
}

TEST_F(SimClockWhileSet, AChangedDateIsTakenOnceAndThenRuns)
{
    RunSim(*sim, 1000, &display);
    kora::CivilTime set = Shown();
    set.year = 2027;
    Cycle(5000, [&] { return set; });  // the user's year stays in every frame
    kora::CivilTime expected = set;
    EXPECT_EQ(kora::ToSeconds(sim->Clock()), kora::ToSeconds(expected) + 5);
    EXPECT_EQ(sim->Clock().year, 2027);
    // an impossible date changes nothing
    const int64_t before = kora::ToSeconds(sim->Clock());
    Cycle(1000, [&] { return kora::CivilTime{2027, 2, 30, 8, 0, 0}; });
    EXPECT_EQ(kora::ToSeconds(sim->Clock()), before + 1);
    // leaving the setting mode and setting the same date again takes it again
    sim->OnDisplayFrame(ParamStatus({0, 0x00, 0, 0, 0, 0, 0, 0}));
    sim->OnDisplayFrame(ClockSet(set));
    sim->OnDisplayFrame(ParamStatus({0, 0x40, 0, 0, 0, 0, 0, 0}));
    sim->OnDisplayFrame(ClockSet(set));
    EXPECT_EQ(sim->Clock(), set);
}

TEST(SimBoomCurrents, EveryMotionsLiveCurrentMovesWithTheBoom)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    DisplayDecoder display;
    std::set<int> moved;
    std::set<uint16_t> values;
    for (int second = 0; second < 900 && moved.size() < 14; ++second) {
        sim.OnDisplayFrame(DisplayStatus(5, 12));
        RunSim(sim, 1000, &display);
        for (int motion = 0; motion < 14; ++motion) {
            const uint16_t current = motion < 12 ? display.U16(5, 8 + 2 * motion) : display.U16(5, 88 + 2 * (motion - 12));
            EXPECT_EQ(current, motion < 12 ? display.U16(6, 8 + 2 * motion) : display.U16(6, 88 + 2 * (motion - 12)));
            EXPECT_LE(current, 900);
            if (current != 0)
                moved.insert(motion);
            values.insert(current);
        }
        // the two directions of a motion never drive together
        for (int pair = 0; pair < 12; pair += 2)
            EXPECT_FALSE(display.U16(5, 8 + 2 * pair) && display.U16(5, 10 + 2 * pair));
    }
    EXPECT_EQ(moved.size(), 14u);
    EXPECT_GT(values.size(), 10u);  // proportional, not one fixed current
}

TEST(SimSetZero, BoomDampingSetZeroIsSeenOncePerPulse)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    sim.OnDisplayFrame(DisplayStatus(4, 41));
    sim.OnDisplayFrame(ParamStatus({0, 0, 0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.Link().setZeroCommands[4], 0u);
    for (int i = 0; i < 15; ++i)  // the bit stays set for the whole pulse
        sim.OnDisplayFrame(ParamStatus({0, 0, 0x82, 0, 0, 0, 0, 0}));
    sim.OnDisplayFrame(ParamStatus({0, 0, 0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.Link().setZeroCommands[4], 1u);
    sim.OnDisplayFrame(ParamStatus({0, 0, 0x82, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.Link().setZeroCommands[4], 2u);
    EXPECT_EQ(sim.Link().setZeroCommands[3], 0u);
}

}  // namespace
