// The alarms behind the display's pop-ups: the forced-function pop-up's alarm input comes now
// and then and drops once the display confirms it (0x08); the inclinometer fault (code 3)
// comes rarely, ends on its own and holds the boom still unless the operator chose to go on
// working (0x20). Both follow the seed.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "sim/MachineModel.h"
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

constexpr uint8_t kConfirmed = kora::command::PopupAlarmConfirmed;
constexpr uint8_t kIgnored = kora::command::InclinometerAlarmIgnored;
constexpr uint8_t kRotation = kora::command::ForcedRotation;

// Seconds of the model, one a step, until the condition holds; -1 when it never did.
template <class Condition>
int SecondsUntil(kora::MachineModel& model, uint8_t commands, int limit, Condition condition)
{
    for (int s = 0; s < limit; ++s) {
        if (condition(model))
            return s;
        model.Advance(1.0, commands);
    }
    return condition(model) ? limit : -1;
}

TEST(SimPopupAlarm, AlarmInputComesNowAndThenAndDropsOnceConfirmed)
{
    kora::MachineModel model(5);
    ASSERT_FALSE(model.AlarmInputOn()) << "no alarm at the start";
    const int first = SecondsUntil(model, 0, 3600, [](const kora::MachineModel& m) { return m.AlarmInputOn(); });
    ASSERT_GE(first, 60);
    ASSERT_LE(first, 700);
    // Unconfirmed, it stays on; confirmed, it drops within a second.
    model.Advance(30.0, 0);
    EXPECT_TRUE(model.AlarmInputOn());
    model.Advance(1.0, kConfirmed);
    EXPECT_FALSE(model.AlarmInputOn());
    // And comes again later.
    EXPECT_GT(SecondsUntil(model, 0, 3600, [](const kora::MachineModel& m) { return m.AlarmInputOn(); }), 200);
}

TEST(SimPopupAlarm, AlarmInputTravelsInTheInputFrame)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    DisplayDecoder display;
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    int onAt = -1;
    for (int s = 0; s < 900 && onAt < 0; ++s) {
        RunSim(sim, 1000, &display);
        if (display.rx[2][11] & 0x01)
            onAt = s;
    }
    ASSERT_GE(onAt, 0) << "the alarm input came within a quarter of an hour";
    EXPECT_TRUE(sim.Machine().AlarmInputOn());
    sim.OnDisplayFrame(ParamStatus({0, 0, 0, 0, 0, 0, 0, kConfirmed}));
    RunSim(sim, 1500, &display);
    EXPECT_EQ(display.rx[2][11] & 0x01, 0);
}

TEST(SimInclinometerFault, ComesRarelyEndsOnItsOwnAndHoldsTheBoom)
{
    // Over ten hours the fault comes at least once and never more than a few dozen times.
    kora::MachineModel model(11);
    int occurrences = 0, longest = 0, run = 0;
    bool wasActive = false;
    for (int s = 0; s < 36000; ++s) {
        model.Advance(1.0, 0);
        const bool active = model.InclinometerFaultActive();
        EXPECT_EQ(active, model.IsFaultActive(3));
        if (active && !wasActive)
            ++occurrences;
        run = active ? run + 1 : 0;
        longest = std::max(longest, run);
        wasActive = active;
    }
    EXPECT_GE(occurrences, 1);
    EXPECT_LE(occurrences, 40);
    EXPECT_LE(longest, 121) << "it ends on its own";
}

TEST(SimInclinometerFault, BoomStandsStillUntilTheAlarmIsIgnored)
{
    kora::MachineModel model(11);
    ASSERT_GE(SecondsUntil(model, kRotation, 36000,
                           [](const kora::MachineModel& m) { return m.InclinometerFaultActive(); }),
              0);
    kora::ControllerImage image;
    auto turret = [&] {
        model.WriteTo(image);
        return image.Get16(0, kora::g0::TurretAngle) * (image.Get(0, kora::g0::TurretSign) ? -1 : 1);
    };
    const int held = turret();
    EXPECT_EQ(image.Get(0, kora::g0::FaultBytesLow) & 0x04, 0x04) << "fault code 3 is bit 2 of item 52";
    model.Advance(5.0, kRotation);
    ASSERT_TRUE(model.InclinometerFaultActive());
    EXPECT_EQ(turret(), held) << "forced rotation does not move a held boom";
    model.Advance(5.0, kRotation | kIgnored);
    EXPECT_NEAR(std::abs(turret() - held), 300, 20) << "ignored: 6 degrees a second again";
}

TEST(SimPopupAlarm, SameSeedGivesTheSameAlarms)
{
    kora::MachineModel a(23), b(23), other(24);
    std::vector<int> ta, tb, tother;
    for (int s = 0; s < 20000; ++s) {
        a.Advance(1.0, 0);
        b.Advance(1.0, 0);
        other.Advance(1.0, 0);
        ta.push_back(a.AlarmInputOn() * 2 + a.InclinometerFaultActive());
        tb.push_back(b.AlarmInputOn() * 2 + b.InclinometerFaultActive());
        tother.push_back(other.AlarmInputOn() * 2 + other.InclinometerFaultActive());
    }
    EXPECT_EQ(ta, tb);
    EXPECT_NE(ta, tother);
}

}  // namespace
