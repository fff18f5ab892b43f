// Parameter groups: the controller sends the shown group while the display waits, stops while
// the display sends its block, takes the block over, and acts on the status bits.
#include <gtest/gtest.h>
#include "sim/SimFrames.h"
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

struct GroupCase {
    uint8_t group;
    uint8_t page;            // a page of the group, as RequestedPage
    uint32_t countedFrame;   // the frame the display's page counts
    uint32_t displayFrame;   // one of the display's value frames of the group
    int firstByte;           // where that frame's byte 0 lands in the group
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << "group " << int(c.group) << ", page " << int(c.page); }

const GroupCase kGroups[] = {
    {3, 9, Id(0x17, 0x29), Id(0x17, 0x22), 16},
    {4, 41, Id(0x17, 0x49), Id(0x17, 0x2A), 8},
    {5, 12, Id(0x17, 0x36), Id(0x17, 0x30), 32},
    {6, 14, Id(0x17, 0x76), Id(0x17, 0x70), 32},
    {7, 16, Id(0x17, 0x3D), Id(0x17, 0x37), 32},
    {10, 38, Id(0x17, 0x44), Id(0x17, 0x44), 8},
};

class SimParamGroup : public ::testing::TestWithParam<GroupCase> {
protected:
    kora::KoraSimulator sim{kora::SimConfig{}};
    DisplayDecoder display;

    // The display's page while it waits: only its status frames, with the group shown.
    std::vector<CanFrameRecord> Waiting(uint32_t ms)
    {
        std::vector<CanFrameRecord> all;
        for (uint32_t t = 0; t < ms; t += 20) {
            sim.OnDisplayFrame(DisplayStatus(GetParam().group, GetParam().page));
            auto frames = RunSim(sim, 20, &display);
            all.insert(all.end(), frames.begin(), frames.end());
        }
        return all;
    }
    // The display's page while it may send: its group's value frames with the given first bytes.
    std::vector<CanFrameRecord> Sending(uint32_t ms, uint8_t b0, uint8_t b1)
    {
        std::vector<CanFrameRecord> all;
        for (uint32_t t = 0; t < ms; t += 20) {
            sim.OnDisplayFrame(DisplayStatus(GetParam().group, GetParam().page));
            sim.OnDisplayFrame(Frame(GetParam().displayFrame, {b0, b1, 3, 4, 5, 6, 7, 8}));
            auto frames = RunSim(sim, 20, &display);
            all.insert(all.end(), frames.begin(), frames.end());
        }
        return all;
    }
};

TEST_P(SimParamGroup, WaitingPageGetsEveryValueFrameOfItsGroupOftenEnough)
{
    const auto frames = Waiting(1000);
    const kora::ParamGroupFrames* group = kora::FindParamGroup(GetParam().group);
    ASSERT_NE(group, nullptr);
    for (uint32_t id : group->controllerFrames)
        EXPECT_GE(CountId(frames, id), 9u) << std::hex << id;
    // the page's threshold (at most 8 counted frames) is passed within a second
    EXPECT_GE(CountId(frames, GetParam().countedFrame), 9u);
    // and the bytes are the controller's factory values, not zeros
    bool anyValue = false;
    for (int i = 0; i < 8; ++i)
        anyValue = anyValue || display.rx[GetParam().group][GetParam().firstByte + i] != 0;
    EXPECT_TRUE(anyValue);
}

TEST_P(SimParamGroup, OtherGroupsValueFramesAreNotSent)
{
    const auto frames = Waiting(600);
    for (const kora::ParamGroupFrames& other : kora::ParamGroups()) {
        if (other.group == GetParam().group || other.group == 3)  // 0x17/0x21 goes out always
            continue;
        for (uint32_t id : other.controllerFrames)
            EXPECT_EQ(CountId(frames, id), 0u) << "group " << int(other.group) << std::hex << " frame " << id;
    }
}

TEST_P(SimParamGroup, SendingDisplayStopsTheGroupAndItsValuesAreTakenOver)
{
    Waiting(300);
    const auto whileSending = Sending(600, 0x34, 0x12);
    // after the first hold period the controller no longer sends the group
    const kora::ParamGroupFrames* group = kora::FindParamGroup(GetParam().group);
    std::vector<CanFrameRecord> tail(whileSending.begin() + static_cast<long>(whileSending.size() / 2), whileSending.end());
    for (uint32_t id : group->controllerFrames) {
        if (id != Id(0x17, 0x21)) {
            EXPECT_EQ(CountId(tail, id), 0u) << std::hex << id;
        }
    }
    EXPECT_EQ(sim.Image().Get16(GetParam().group, static_cast<uint16_t>(GetParam().firstByte)), 0x1234);

    // Back to waiting (a page change): the taken-over values come back from the controller.
    Waiting(700);
    EXPECT_EQ(display.U16(GetParam().group, GetParam().firstByte), 0x1234);
}

TEST_P(SimParamGroup, RestoreDefaultsPutsTheGroupBackToFactoryValues)
{
    const uint16_t factory = sim.Image().Get16(GetParam().group, static_cast<uint16_t>(GetParam().firstByte));
    Sending(200, 0x99, 0x00);
    ASSERT_EQ(sim.Image().Get16(GetParam().group, static_cast<uint16_t>(GetParam().firstByte)), 0x0099);

    // The page holds the restore bit in the group's status byte and waits again.
    uint8_t status[8] = {};
    const auto* group = kora::FindParamGroup(GetParam().group);
    status[group->statusIndex] = 0x01;
    sim.OnDisplayFrame(ParamStatus({status[0], status[1], status[2], status[3], status[4], status[5], status[6], 0}));
    Waiting(700);
    EXPECT_EQ(display.U16(GetParam().group, GetParam().firstByte), factory);
}

TEST_P(SimParamGroup, StatusBitsOfAGroupNotShownChangeNothing)
{
    Sending(200, 0x99, 0x00);
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    const auto* group = kora::FindParamGroup(GetParam().group);
    uint8_t status[8] = {};
    status[group->statusIndex] = 0x01;
    sim.OnDisplayFrame(ParamStatus({status[0], status[1], status[2], status[3], status[4], status[5], status[6], 0}));
    RunSim(sim, 200);
    EXPECT_EQ(sim.Image().Get16(GetParam().group, static_cast<uint16_t>(GetParam().firstByte)), 0x0099);
}

INSTANTIATE_TEST_SUITE_P(Groups, SimParamGroup, ::testing::ValuesIn(kGroups),
                         [](const auto& info) { return "Group" + std::to_string(info.param.group); });

TEST(SimParamGroupDetails, ReadoutCounterIsNotTakenOverButSetZeroClearsIt)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    const uint32_t counter = sim.Image().Get32(3, 24);
    ASSERT_NE(counter, 0u);
    sim.OnDisplayFrame(DisplayStatus(3, 9));
    // the display's frame 0x17/0x23 carries bytes 24-31: its copy of the counter, then byte 28-31
    sim.OnDisplayFrame(Frame(Id(0x17, 0x23), {1, 0, 0, 0, 200, 0, 0, 0}));
    EXPECT_EQ(sim.Image().Get32(3, 24), counter);
    EXPECT_EQ(sim.Image().Get32(3, 28), 200u);

    sim.OnDisplayFrame(ParamStatus({0, 0x02, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.Image().Get32(3, 24), 0u);
}

TEST(SimParamGroupDetails, PageOptionsAreTakenOnlyWhileTheDisplaySendsTheGroup)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    const uint8_t options = sim.Image().Get(3, 7);
    ASSERT_NE(options & 0x3C, 0);
    // At start-up the display's status bytes are all zero: the controller keeps its options.
    sim.OnDisplayFrame(DisplayStatus(3, 9));
    sim.OnDisplayFrame(ParamStatus({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.Image().Get(3, 7), options);
    // An editing page sends its block; the options it chose are kept (bits 0, 1, 6, 7 are not).
    sim.OnDisplayFrame(Frame(Id(0x17, 0x22), {0, 0, 0, 0, 0, 0, 0, 0}));
    sim.OnDisplayFrame(ParamStatus({0, 0xE0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.Image().Get(3, 7), 0x20);
}

struct ClockSetCase {
    const char* name;
    uint8_t status;
    uint8_t data[7];
    bool applied;
};

void PrintTo(const ClockSetCase& c, std::ostream* os) { *os << c.name; }

class SimClockSet : public ::testing::TestWithParam<ClockSetCase> {};

TEST_P(SimClockSet, ClockIsSetOnlyInClockSettingModeAndOnlyToARealDate)
{
    kora::SimConfig config;
    config.startClock = {2026, 5, 12, 8, 0, 0};
    kora::KoraSimulator sim(config);
    sim.OnDisplayFrame(DisplayStatus(3, 39));
    sim.OnDisplayFrame(ParamStatus({0, GetParam().status, 0, 0, 0, 0, 0, 0}));
    const uint8_t* d = GetParam().data;
    sim.OnDisplayFrame(Frame(Id(0x13, 0x02), {d[0], d[1], d[2], d[3], d[4], d[5], d[6], 0}));
    const kora::CivilTime now = sim.Clock();
    const kora::CivilTime sent{d[0] | d[1] << 8, d[2], d[3], d[4], d[5], d[6]};
    EXPECT_EQ(now, GetParam().applied ? sent : config.startClock);
    // the next clock frame carries the controller's clock
    DisplayDecoder display;
    RunSim(sim, 1000, &display);
    EXPECT_EQ(display.rx[0][4], static_cast<uint8_t>(sim.Clock().day));
}

INSTANTIATE_TEST_SUITE_P(Cases, SimClockSet,
                         ::testing::Values(ClockSetCase{"SettingMode", 0x40, {0xE9, 0x07, 12, 31, 23, 59, 30}, true},
                                           ClockSetCase{"NotSettingMode", 0x00, {0xE9, 0x07, 12, 31, 23, 59, 30}, false},
                                           ClockSetCase{"February30", 0x40, {0xE9, 0x07, 2, 30, 10, 0, 0}, false},
                                           ClockSetCase{"Hour24", 0x40, {0xE9, 0x07, 1, 1, 24, 0, 0}, false},
                                           ClockSetCase{"Month0", 0x40, {0xE9, 0x07, 0, 1, 1, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimDisplayFrames, UnknownAndForeignFramesChangeNothing)
{
    kora::KoraSimulator a(kora::SimConfig{}), b(kora::SimConfig{});
    b.OnDisplayFrame(Frame(Id(0x17, 0xEE), {1, 2, 3, 4, 5, 6, 7, 8}));
    b.OnDisplayFrame(Frame(0x1C1E1722, {1, 2, 3, 4, 5, 6, 7, 8}));  // another node's group byte
    RunSim(a, 500);
    RunSim(b, 500);
    EXPECT_TRUE(a.Image() == b.Image());
}

}  // namespace

namespace {

TEST(SimStartAffirm, RequestIsAcknowledgedInTheNoticeFrameAndWithdrawnWithIt)
{
    kora::KoraSimulator sim(kora::SimConfig{});
    DisplayDecoder display;
    sim.OnDisplayFrame(DisplayStatus(9, 20));
    RunSim(sim, 500, &display);
    EXPECT_EQ(display.rx[9][8], 0);

    sim.OnDisplayFrame(Frame(Id(0x17, 0x45), {0, 0, 0, 0, 0, 0, 0, 1}));
    RunSim(sim, 500, &display);  // well within the page's 1500 ms wait
    EXPECT_EQ(display.rx[9][8], 1);

    sim.OnDisplayFrame(Frame(Id(0x17, 0x45), {0, 0, 0, 0, 0, 0, 0, 0}));
    RunSim(sim, 500, &display);
    EXPECT_EQ(display.rx[9][8], 0);
}

}  // namespace
