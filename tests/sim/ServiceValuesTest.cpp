// What the service pages see of the working machine: the input and output bits follow the pump's
// phase and strokes, the valve currents and angles stay plausible, all as the seed decides.
#include <gtest/gtest.h>
#include <set>
#include "sim/ControllerImage.h"
#include "sim/MachineModel.h"
#include "sim/ServiceTests.h"
#include "tests/sim/DisplaySide.h"

namespace {

struct Watch {
    std::set<int> inputsSeen;  // bit numbers (8 * byte + bit) seen set at least once
    int pumpingWithoutForwardLamp = 0;
    int restWithCurrent = 0;
    int maxAngle = 0;
};

Watch RunMachine(uint64_t seed, int seconds)
{
    kora::MachineModel model(seed);
    kora::ControllerImage image;
    Watch w;
    for (int step = 0; step < seconds * 10; ++step) {
        model.Advance(0.1, 0);
        model.WriteTo(image);
        for (int byte = 8; byte < 24; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if (image.Get(2, static_cast<uint16_t>(byte)) & (1 << bit))
                    w.inputsSeen.insert(8 * byte + bit);
        const bool pumping = model.CurrentPhase() == kora::MachineModel::Phase::Pumping;
        if (pumping && !(image.Get(2, 8) & 0x10))
            ++w.pumpingWithoutForwardLamp;
        if (model.CurrentPhase() == kora::MachineModel::Phase::Idle && image.Get16(2, 24) != 0)
            ++w.restWithCurrent;
        for (int q = 0; q < 5; ++q)
            w.maxAngle = std::max<int>(w.maxAngle, image.Get16(2, static_cast<uint16_t>(60 + 2 * q)));
    }
    return w;
}

TEST(SimServiceValues, BitsFollowThePhaseAndTheStrokes)
{
    const Watch w = RunMachine(3, 240);
    EXPECT_EQ(w.pumpingWithoutForwardLamp, 0);
    EXPECT_EQ(w.restWithCurrent, 0);
    // The four proximity switches (byte 9 bits 2 to 5) and both cylinder directions all come.
    for (int bit : {8 * 9 + 2, 8 * 9 + 3, 8 * 9 + 4, 8 * 9 + 5, 8 * 9 + 6, 8 * 9 + 7, 8 * 10 + 0, 8 * 10 + 1})
        EXPECT_TRUE(w.inputsSeen.count(bit)) << bit;
    EXPECT_TRUE(w.inputsSeen.count(8 * 17 + 0)) << "DT1 while pumping";
    EXPECT_LE(w.maxAngle, 180);
    // No bit beyond a page's last lamp is used: byte 14 and bytes 21 to 23 stay empty.
    for (int byte : {14, 21, 22, 23})
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_FALSE(w.inputsSeen.count(8 * byte + bit)) << byte << "." << bit;
}

TEST(SimServiceValues, SameSeedSameBits)
{
    const Watch a = RunMachine(11, 60), b = RunMachine(11, 60);
    EXPECT_EQ(a.inputsSeen, b.inputsSeen);
    EXPECT_EQ(a.maxAngle, b.maxAngle);
}

}  // namespace

namespace {

TEST(SimPressureHold, SystemHoldCountsToTheSetCountThenStops)
{
    kora::PressureHoldModel hold;
    uint8_t command[8] = {0x01, 5};
    for (int i = 0; i < 30; ++i)
        hold.Advance(0.1, command);
    EXPECT_TRUE(hold.SystemRunning());
    EXPECT_EQ(hold.CylinderCount(), 3);
    for (int i = 0; i < 50; ++i)
        hold.Advance(0.1, command);
    EXPECT_FALSE(hold.SystemRunning());
    EXPECT_EQ(hold.CylinderCount(), 5);
    kora::ControllerImage image;
    hold.WriteTo(image);
    EXPECT_EQ(image.Get(13, kora::g13::Status) & 0x01, 0);
    EXPECT_EQ(image.Get16(13, kora::g13::CylinderCount), 5);
}

TEST(SimPressureHold, BoomHoldsEachBoomToFiftyThenReportsDone)
{
    kora::PressureHoldModel hold;
    uint8_t command[8] = {0x02, 100};
    kora::ControllerImage image;
    hold.Advance(0.2, command);
    hold.WriteTo(image);
    EXPECT_EQ(image.Get16(13, kora::g13::BoomMask), 0x0003);
    int seconds = 0;
    while (!hold.BoomDone() && seconds < 600) {
        for (int i = 0; i < 10; ++i)
            hold.Advance(0.1, command);
        ++seconds;
    }
    EXPECT_TRUE(hold.BoomDone());
    EXPECT_NEAR(seconds, 60, 2);
    hold.WriteTo(image);
    EXPECT_EQ(image.Get(13, kora::g13::Status) & 0x02, 0x02);
    EXPECT_EQ(image.Get16(13, kora::g13::BoomMask), 0);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(image.Get16(13, static_cast<uint16_t>(kora::g13::BoomCounters + 2 * k)), 50) << k;
    // Without the start bit nothing moves.
    kora::PressureHoldModel idle;
    uint8_t none[8] = {};
    idle.Advance(5, none);
    EXPECT_EQ(idle.BoomCounter(0), 0);
    EXPECT_FALSE(idle.SystemRunning());
}

}  // namespace

namespace {

using simtest::CountId;
using simtest::DisplayStatus;
using simtest::Id;
using simtest::RunSim;

// The condition frames answer a display that shows group 11, and only then.
TEST(SimServiceFrames, ConditionFramesWhileTheDisplayShowsGroup11)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    auto frames = RunSim(sim, 1000);
    EXPECT_EQ(CountId(frames, Id(0x17, 0x90)), 0u);
    sim.OnDisplayFrame(DisplayStatus(11, 58));
    simtest::DisplayDecoder display;
    frames = RunSim(sim, 1000, &display);
    for (uint8_t m = 0x90; m <= 0x94; ++m)
        EXPECT_EQ(CountId(frames, Id(0x17, m)), 5u) << int(m);
    EXPECT_GT(display.U16(11, 0), 500);            // the engine speed
    EXPECT_EQ(display.rx[11][7] & 0x05, 0x05);     // pump position, no emergency stop
}

// CAN_HOLD_COMMAND starts the holds; the status and counter frames report them.
TEST(SimServiceFrames, HoldCommandRunsTheHolds)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    sim.OnDisplayFrame(DisplayStatus(13, 40));
    sim.OnDisplayFrame(simtest::Frame(Id(0x17, 0xA0), {0x03, 100, 0, 0, 0, 0, 0, 0}));
    simtest::DisplayDecoder display;
    RunSim(sim, 3000, &display);
    EXPECT_EQ(display.rx[13][8] & 0x01, 0x01);       // the system hold runs
    EXPECT_GE(display.U16(13, 9), 2);                  // its count rises
    EXPECT_EQ(display.U16(13, 11), 0x0003);            // boom 1's two slots under holding
    EXPECT_GT(display.U16(13, 16), 10);
    sim.OnDisplayFrame(simtest::Frame(Id(0x17, 0xA0), {0x00, 100, 0, 0, 0, 0, 0, 0}));
    RunSim(sim, 1000, &display);
    EXPECT_EQ(display.rx[13][8] & 0x01, 0);
    EXPECT_EQ(display.U16(13, 11), 0);
}

}  // namespace
