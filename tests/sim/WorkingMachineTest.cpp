// The working machine as the display sees it: plausible ranges, smooth changes, counters that
// only grow, faults that come and go, forced functions, the clock.
#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

// The gauge values are plain int so that one pointer type, int Sample::*, can reach them from the
// table of limits. The counters stay unsigned, as they are subtracted and compared with unsigned
// numbers.
struct Sample {
    int engine, displacement, strokeRate, pressure, oil, pumpState;
    int incl1, incl2;  // thousandths of a degree
    double turret;
    uint32_t strokes, hours, volume;
    uint8_t minutes;
};

// Takes the values from what the decoder holds at this moment and advances nothing, so a sample is
// as fresh as the last RunSim before it.
Sample Read(const DisplayDecoder& d)
{
    Sample s;
    s.engine = d.U16(0, 8);
    s.displacement = d.rx[0][22];
    s.strokeRate = d.rx[0][23];
    s.pressure = d.runFlags[2];
    // The oil temperature arrives as a sign flag and a magnitude: flag 1 with 45 gives 45, another
    // flag with 45 gives -45.
    s.oil = d.runFlags[0] == 1 ? d.runFlags[1] : -d.runFlags[1];
    s.pumpState = d.rx[0][58];
    // The cast brings back the sign of the 16 bits: 0xFFF6 is 65526 unsigned and becomes -10, a
    // hundredth of a degree below zero.
    s.incl1 = static_cast<int16_t>(d.U16(0, 36));
    s.incl2 = static_cast<int16_t>(d.U16(0, 32));
    // Tenths of a degree with the sign in a byte of its own: 1234 with byte 51 set gives -123.4.
    s.turret = d.U16(0, 48) * 0.1 * (d.rx[0][51] ? -1 : 1);
    s.strokes = d.U32(0, 12);
    s.hours = d.U32(0, 16);
    s.minutes = d.rx[0][20];
    s.volume = d.U32(0, 64);
    return s;
}

// Half an hour of the machine, sampled every 100 ms from the frames on the bus.
class SimHalfHour : public ::testing::Test {
protected:
    // Runs once for the whole suite, since half an hour of simulation is shared by the tests. They
    // only read the result, so their order does not matter.
    static void SetUpTestSuite()
    {
        kora::SimConfig config;
        config.seed = 42;
        kora::KoraSimulator sim(config);
        DisplayDecoder display;
        sim.OnDisplayFrame(DisplayStatus(0, 3));
        // The first second is run but not sampled, so the jump from an empty decoder to the first
        // received values does not count as a step of the machine.
        RunSim(sim, 1000, &display);
        samples = new std::vector<Sample>;
        faultCodes = new std::set<int>;
        faultChanges = 0;
        uint8_t lastFaults[16] = {};
        // 18000 samples of 100 ms are 1800 seconds.
        for (int i = 0; i < 18000; ++i) {
            RunSim(sim, 100, &display);
            samples->push_back(Read(display));
            uint8_t faults[16];
            // Three places in the decoder make up one 16-byte fault picture: bytes 0 to 3, 4 to 7
            // and 8 to 15. This order fixes the code numbers worked out below.
            std::memcpy(faults, &display.rx[0][52], 4);
            std::memcpy(faults + 4, &display.rx[0][60], 4);
            std::memcpy(faults + 8, display.extFault, 8);
            for (int j = 0; j < 16; ++j) {
                // Bit k of byte j is code 8 * j + k + 1, so bit 3 of byte 2 is code 20 and the
                // codes run from 1 to 128.
                for (int k = 0; k < 8; ++k)
                    if (faults[j] >> k & 1)
                        faultCodes->insert(8 * j + k + 1);
                // Counts changed bytes, not single faults: two bits of one byte that change
                // between two samples add 1.
                faultChanges += faults[j] != lastFaults[j];
            }
            std::memcpy(lastFaults, faults, 16);
        }
    }
    static void TearDownTestSuite()
    {
        delete samples;
        delete faultCodes;
    }
    // Static because googletest calls the suite's set-up and tear-down without a fixture object,
    // while each test gets a new one.
    static std::vector<Sample>* samples;
    static std::set<int>* faultCodes;
    static int faultChanges;
};
std::vector<Sample>* SimHalfHour::samples = nullptr;
std::set<int>* SimHalfHour::faultCodes = nullptr;
int SimHalfHour::faultChanges = 0;

TEST_F(SimHalfHour, ValuesStayWithinTheGaugesAndChangeAtMachineRates)
{
    struct Limit {
        const char* name;
        int Sample::*field;
        int low, high, maxStepPer100ms;
    };
    // The last column bounds the change between neighbouring samples: 30 for the engine speed
    // allows 300 in a second.
    const Limit limits[] = {
        {"engine speed", &Sample::engine, 700, 2100, 30},
        {"displacement", &Sample::displacement, 0, 100, 2},
        {"stroke rate", &Sample::strokeRate, 0, 30, 1},
        {"system pressure", &Sample::pressure, 0, 50, 1},
        {"oil temperature", &Sample::oil, 10, 80, 1},
        {"inclination 1", &Sample::incl1, -1500, 1500, 5},
        {"inclination 2", &Sample::incl2, -1500, 1500, 5},
    };
    for (const Limit& limit : limits) {
        // Both extremes start far outside the gauges, so the first sample replaces them.
        int lowest = 1 << 30, highest = -(1 << 30), worstStep = 0;
        for (size_t i = 0; i < samples->size(); ++i) {
            const int v = (*samples)[i].*limit.field;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            if (i > 0)
                worstStep = std::max(worstStep, std::abs(v - (*samples)[i - 1].*limit.field));
        }
        EXPECT_GE(lowest, limit.low) << limit.name;
        EXPECT_LE(highest, limit.high) << limit.name;
        EXPECT_LE(worstStep, limit.maxStepPer100ms) << limit.name;
        // Equal extremes would mean a value that stands still, which the range and step checks
        // alone would let pass.
        EXPECT_LT(lowest, highest) << limit.name << " never changes";
    }
    double worstTurretStep = 0;
    for (size_t i = 1; i < samples->size(); ++i) {
        EXPECT_LE(std::abs((*samples)[i].turret), 360.0);
        worstTurretStep = std::max(worstTurretStep, std::abs((*samples)[i].turret - (*samples)[i - 1].turret));
    }
    // One degree in 100 ms is 10 degrees a second. A reading that jumped by a full turn would fail
    // here too.
    EXPECT_LE(worstTurretStep, 1.0);
}

TEST_F(SimHalfHour, PumpWorksInCyclesAndItsStateMatchesTheValues)
{
    std::set<int> states;
    int pumpingSamples = 0;
    for (const Sample& s : *samples) {
        states.insert(s.pumpState);
        EXPECT_LE(s.pumpState, 4);
        pumpingSamples += s.pumpState != 0;
    }
    EXPECT_TRUE(states.count(0));
    EXPECT_TRUE(states.count(1) || states.count(3));
    // More than 4500 samples, or 7.5 minutes, must be spent pumping, and the next check demands at
    // least one sample at rest.
    EXPECT_GT(pumpingSamples, 18000 / 4);
    EXPECT_LT(pumpingSamples, 18000);
}

TEST_F(SimHalfHour, CountersOnlyGrowAndMatchThePumpingDone)
{
    const Sample& first = samples->front();
    const Sample& last = samples->back();
    for (size_t i = 1; i < samples->size(); ++i) {
        EXPECT_GE((*samples)[i].strokes, (*samples)[i - 1].strokes);
        EXPECT_GE((*samples)[i].volume, (*samples)[i - 1].volume);
        // Hours and minutes are compared as one number because the minutes fall back at the full
        // hour: 12:59 is 779 and 13:00 is 780.
        EXPECT_GE((*samples)[i].hours * 60u + (*samples)[i].minutes, (*samples)[i - 1].hours * 60u + (*samples)[i - 1].minutes);
        EXPECT_LT((*samples)[i].minutes, 60);
    }
    // Only differences count, as the counters need not start at zero.
    const uint32_t strokes = last.strokes - first.strokes;
    EXPECT_GT(strokes, 100u);
    EXPECT_LT(strokes, 30u * 30);  // at most 30 strokes a minute
    // about 0.07 cubic metres a stroke
    EXPECT_NEAR(static_cast<double>(last.volume - first.volume), strokes * 0.072, 2.0);
    const int pumpedMinutes = static_cast<int>(last.hours * 60 + last.minutes) - static_cast<int>(first.hours * 60 + first.minutes);
    EXPECT_GE(pumpedMinutes, 5);
    EXPECT_LE(pumpedMinutes, 30);
}

TEST_F(SimHalfHour, FaultsComeAndGoAmongTheKnownCodes)
{
    EXPECT_GE(faultCodes->size(), 2u);
    // One fault that comes and goes gives two changes, so two such faults apart in time are
    // enough.
    EXPECT_GE(faultChanges, 4);
    for (int code : *faultCodes)
        EXPECT_TRUE(code == kora::MachineModel::kInclinometerFaultCode || std::find(std::begin(kora::MachineModel::kFaultCodes), std::end(kora::MachineModel::kFaultCodes), code) !=
                    std::end(kora::MachineModel::kFaultCodes)) << code;
}

TEST(SimForcedFunctions, ForcedPumpingStartsThePumpAndForcedRotationTurnsTheTurret)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    DisplayDecoder display;
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    RunSim(sim, 200, &display);
    ASSERT_EQ(display.rx[0][58], 0) << "the machine starts at rest";

    // One parameter frame forces both functions, through bits 0x01 and 0x10 of its last byte.
    sim.OnDisplayFrame(ParamStatus({0, 0, 0, 0, 0, 0, 0, 0x01 | 0x10}));
    RunSim(sim, 500, &display);
    EXPECT_NE(display.rx[0][58], 0) << "forced pumping";
    // The angle is taken half a second after the command, so the start of the rotation stays out
    // of the measurement: 5 seconds at 6 degrees are 30.
    const double before = Read(display).turret;
    RunSim(sim, 5000, &display);
    EXPECT_NEAR(std::abs(Read(display).turret - before), 30.0, 1.0) << "6 degrees a second";

    // Forced pumping holds the pump on past the end of its pour.
    RunSim(sim, 300000, &display);
    EXPECT_NE(display.rx[0][58], 0);
    // Five minutes at 6 degrees a second would add up to 1800 degrees, so the reading must stay
    // bounded however long the rotation is forced.
    EXPECT_LE(std::abs(Read(display).turret), 360.0);
}

// Both machines share one configuration, seed included, and differ only in bit 0x04 of the
// parameter frame.
TEST(SimForcedFunctions, ForcedFanKeepsTheOilCooler)
{
    kora::SimConfig config;
    kora::KoraSimulator normal(config), fan(config);
    DisplayDecoder a, b;
    normal.OnDisplayFrame(ParamStatus({0, 0, 0, 0, 0, 0, 0, 0x01}));
    fan.OnDisplayFrame(ParamStatus({0, 0, 0, 0, 0, 0, 0, 0x01 | 0x04}));
    RunSim(normal, 1800000, &a);
    RunSim(fan, 1800000, &b);
    // After half an hour the gap must exceed 3 degrees. The magnitudes are compared without their
    // sign flag, which suits temperatures above zero.
    EXPECT_LT(b.runFlags[1] + 3, a.runFlags[1]);
}

// Three seconds from 23:59:58 on 28 February 2024 lead to 00:00:01 on the 29th, so one run carries
// seconds, minutes, hours and day.
TEST(SimControllerClock, ClockFrameEverySecondAndTheDateRollsOver)
{
    kora::SimConfig config;
    config.startClock = {2024, 2, 28, 23, 59, 58};
    kora::KoraSimulator sim(config);
    DisplayDecoder display;
    const auto frames = RunSim(sim, 3000, &display);
    EXPECT_EQ(CountId(frames, Id(0x12, 0x02)), 3u);
    EXPECT_EQ(display.clockFrames, 3u);
    EXPECT_EQ(display.U16(0, 1), 2024);
    EXPECT_EQ(display.rx[0][3], 2);
    EXPECT_EQ(display.rx[0][4], 29);  // a leap year
    EXPECT_EQ(display.rx[0][5], 0);
    EXPECT_EQ(display.rx[0][6], 0);
    EXPECT_EQ(display.rx[0][7], 1);
    EXPECT_EQ(display.rx[3][11], 29);  // the clock page's copy
}

TEST(SimControllerIdentity, VersionsSerialAndGpsArePlausible)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    DisplayDecoder display;
    RunSim(sim, 1100, &display);
    EXPECT_NE(display.rx[0][40], 0);  // controller serial number
    float longitude, latitude;
    // Copied bytewise because the floats lie in a byte array; the bytes are taken in the host's
    // own order.
    std::memcpy(&longitude, &display.rx[0][24], 4);
    std::memcpy(&latitude, &display.rx[0][28], 4);
    EXPECT_GE(longitude, -180.0f);
    EXPECT_LE(longitude, 180.0f);
    EXPECT_GE(latitude, -90.0f);
    EXPECT_LE(latitude, 90.0f);
    for (int i = 68; i < 72; ++i)
        EXPECT_LT(display.rx[0][i], 100) << "shown as two decimal digits";
}

}  // namespace
