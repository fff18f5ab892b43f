// One seed and one set of display frames give one set of controller frames; the options that
// pick them; the in-process backend.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "sim/SimBackend.h"
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

// A scripted display: start-up, run page, a parameter page that edits, forced pumping.
std::vector<CanFrameRecord> Script(uint64_t seed, uint32_t stepMs)
{
    // The default-built config changes nothing but the seed, so two runs differ only by seed and
    // step size.
    kora::SimConfig config;
    config.seed = seed;
    kora::KoraSimulator sim(config);
    std::vector<CanFrameRecord> out;
    // The queue is emptied after every step, so out holds the frames in sending order. Each length
    // used below is a multiple of both 10 and 100 ms; any other would run past its end by part of
    // a step.
    auto runFor = [&](uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += stepMs) {
            sim.Step(stepMs);
            CanFrameRecord frame;
            while (sim.TakeFrame(frame))
                out.push_back(frame);
        }
    };
    sim.OnDisplayFrame(DisplayStatus(1, 0));
    runFor(3000);
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    runFor(60000);
    sim.OnDisplayFrame(DisplayStatus(3, 9));
    runFor(1000);
    // 0x10, 0x27 is the little-endian u16 0x2710, 10000, for bytes 16 and 17 of group 3, the group
    // shown since the status frame above.
    sim.OnDisplayFrame(Frame(Id(0x17, 0x22), {0x10, 0x27, 0, 0, 0, 0, 0, 0}));
    sim.OnDisplayFrame(ParamStatus({0, 0, 0, 0, 0, 0, 0, 0x01}));
    runFor(1000);
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    // Brings the script to 305 simulated seconds: 30500 steps of 10 ms or 3050 of 100 ms.
    runFor(240000);
    return out;
}

bool Same(const std::vector<CanFrameRecord>& a, const std::vector<CanFrameRecord>& b)
{
    // Must come first: the loop indexes b by a's size.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || std::memcmp(a[i].data, b[i].data, 8) != 0)
            return false;
    return true;
}

TEST(SimDeterminism, SameSeedAndDisplayFramesGiveTheSameFrames)
{
    const auto first = Script(7, 10);
    const auto second = Script(7, 10);
    // Two empty recordings would also compare equal, so the run must first prove that it produced
    // frames; 10000 in 305 s is about 33 a second.
    ASSERT_GT(first.size(), 10000u);
    EXPECT_TRUE(Same(first, second));
}

TEST(SimDeterminism, StepSizeDoesNotChangeTheFrames)
{
    // Holds only if Step(100) sends what ten calls of Step(10) send, in the same order. The
    // display frames enter at the same simulated times in both runs.
    EXPECT_TRUE(Same(Script(7, 10), Script(7, 100)));
}

TEST(SimDeterminism, AnotherSeedGivesAnotherMachine)
{
    EXPECT_FALSE(Same(Script(7, 10), Script(8, 10)));
}

// seed and configured are read only when ok is true; the refused rows carry 0 and false as
// fillers.
struct OptionCase {
    const char* text;
    bool ok;
    uint64_t seed;
    bool configured;
};

class SimOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SimOptions, Parse)
{
    kora::SimConfig config;
    std::string error;
    const bool ok = kora::ParseSimOptions(GetParam().text, config, &error);
    EXPECT_EQ(ok, GetParam().ok) << GetParam().text;
    if (ok) {
        EXPECT_EQ(config.seed, GetParam().seed);
        EXPECT_EQ(config.configured, GetParam().configured);
        EXPECT_TRUE(error.empty());
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// 18446744073709551615 is 2^64 - 1, the largest uint64_t; one more must be refused rather than
// wrapped to 0, and so must -1. A trailing comma passes, and option names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(Cases, SimOptions,
                         ::testing::Values(OptionCase{"", true, 1, true}, OptionCase{"sim", true, 1, true},
                                           OptionCase{"seed=7", true, 7, true},
                                           OptionCase{"sim:seed=7,unconfigured", true, 7, false},
                                           OptionCase{"unconfigured,seed=18446744073709551615", true, 18446744073709551615ull, false},
                                           OptionCase{"seed=7,", true, 7, true},
                                           OptionCase{"seed=", false, 0, false}, OptionCase{"seed=abc", false, 0, false},
                                           OptionCase{"seed=-1", false, 0, false}, OptionCase{"seed=7x", false, 0, false},
                                           OptionCase{"seed=18446744073709551616", false, 0, false},
                                           OptionCase{"fast", false, 0, false}, OptionCase{"Unconfigured", false, 0, false}));

TEST(SimBackend, RegisteredSchemeRunsTheControllerInProcess)
{
    RegisterSimBackend();
    std::string error;
    std::unique_ptr<CanBackend> bus = OpenCanBackend("sim:seed=3,unconfigured", &error);
    ASSERT_NE(bus, nullptr) << error;
    EXPECT_TRUE(bus->Send(DisplayStatus(1, 0)));

    DisplayDecoder display;
    // Nothing here steps the simulator, so the wait is bounded in wall-clock time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (display.statusFrames < 20 && std::chrono::steady_clock::now() < deadline) {
        CanFrameRecord frame;
        if (bus->Receive(frame)) {
            EXPECT_TRUE(display.Decode(frame));
        } else {
            bus->Send(DisplayStatus(1, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_GE(display.statusFrames, 20u);
    // 1 is the verdict of a controller without initial parameters, so the unconfigured option
    // reached the simulator.
    EXPECT_EQ(display.rx[1][0], 1);
}

TEST(SimBackend, BadOptionsAreRefusedWithAReason)
{
    RegisterSimBackend();
    std::string error;
    EXPECT_EQ(OpenCanBackend("sim:seed=x", &error), nullptr);
    EXPECT_NE(error.find("seed"), std::string::npos) << error;
}

}  // namespace

namespace {

TEST(SimOptionsText, OutsideTextInAMessageIsMadePrintable)
{
    kora::SimConfig config;
    std::string error;
    EXPECT_FALSE(kora::ParseSimOptions("seed=\x1b[2J\n", config, &error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The escape byte and the newline must come out as visible text, four characters each.
    EXPECT_NE(error.find("\\x1B[2J\\x0A"), std::string::npos) << error;
    EXPECT_EQ(kora::PrintableText(std::string(200, 'a')).size(), 83u);
}

}  // namespace
