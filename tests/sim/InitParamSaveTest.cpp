// The controller's answer to the display's initial-parameter save: while the display's group-1
// status byte is 1 and its four group-1 frames have come, every status frame answers 2 (stored:
// the set is adopted) or 3 (wrong checksum, or the refuse-save option), until the byte drops;
// with the zflag option the controller first asks for the 0x3A step.
#include <gtest/gtest.h>
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

struct SaveCase {
    const char* name;
    bool refuseSave;
    bool zflag;
    bool goodChecksum;
    uint8_t answer;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// The display's 24 bytes: 8 to 31 of its block.
const uint8_t kItems[24] = {0x03, 0x10, 0x21, 0x12, 0x21, 0x11, 0x01, 0x22, 0x11, 0xFF, 0x01, 0x13,
                            0x01, 0x11, 0x21, 0x10, 0x01, 0x00, 0x03, 0x01, 0x4E, 0x61, 0xBC, 0x00};

uint16_t Checksum()
{
    uint32_t sum = 0;
    for (uint8_t b : kItems)
        sum += b;
    return static_cast<uint16_t>(0xFFFF - sum % 0x10000);
}

// The display's save cycle: status (shown group 1, byte 1), parameter status with d0, the four
// group-1 frames.
void SendSaveCycle(kora::KoraSimulator& sim, uint8_t pending, uint8_t byte1, bool goodChecksum)
{
    const uint8_t* b = kItems - 8;  // b[n] = block byte n
    sim.OnDisplayFrame(Frame(Id(0x17, 0x04), {1, 53, byte1}));
    sim.OnDisplayFrame(ParamStatus({pending}));
    sim.OnDisplayFrame(Frame(Id(0x17, 0x07), {b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]}));
    sim.OnDisplayFrame(Frame(Id(0x17, 0x08), {b[16], b[17], b[18], b[19], b[24], b[25], b[22], b[23]}));
    sim.OnDisplayFrame(Frame(Id(0x17, 0x05), {b[26], b[27], b[20], b[21], b[28], b[29], b[30], b[31]}));
    const uint16_t sum = goodChecksum ? Checksum() : static_cast<uint16_t>(Checksum() + 1);
    sim.OnDisplayFrame(Frame(Id(0x17, 0x10), {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)}));
}

class SimInitParamSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SimInitParamSave, AnswersInEveryStatusFrameUntilTheSaveEnds)
{
    const SaveCase& c = GetParam();
    kora::SimConfig config;
    config.configured = false;
    config.refuseSave = c.refuseSave;
    config.zflag = c.zflag;
    kora::KoraSimulator sim(config);
    DisplayDecoder display;

    // Before the display asks: the verdict "no initial parameters".
    sim.OnDisplayFrame(DisplayStatus(1, 53));
    RunSim(sim, 300, &display);
    EXPECT_EQ(display.rx[1][0], 1);

    // Three frames of the four are not enough.
    sim.OnDisplayFrame(ParamStatus({1}));
    sim.OnDisplayFrame(Frame(Id(0x17, 0x07), {1, 2, 3, 4, 5, 6, 7, 8}));
    RunSim(sim, 300, &display);
    EXPECT_EQ(display.rx[1][0], 1);

    uint8_t byte1 = 0;
    size_t zFrames = 0;
    for (int round = 0; round < 10; ++round) {
        SendSaveCycle(sim, 1, byte1, c.goodChecksum);
        for (const CanFrameRecord& f : RunSim(sim, 100, &display))
            if ((f.id & 0x1FFFFFFF) == Id(0x17, 0x09) && f.data[5] == 'Z')
                ++zFrames;
        if (c.zflag && round == 4) {
            // Until the display takes the step, no answer.
            EXPECT_EQ(display.rx[1][0], 1);
            EXPECT_GT(zFrames, 0u);
            byte1 = 0x3A;
        }
    }
    EXPECT_EQ(display.rx[1][0], c.answer);
    EXPECT_EQ(sim.SaveAnswer(), c.answer);
    if (!c.zflag) {
        EXPECT_EQ(zFrames, 0u);
    }
    // Stored: the controller took the 24 bytes and is configured from now on.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(sim.Image().Get(1, static_cast<uint16_t>(8 + i)), c.answer == 2 ? kItems[i] : 0) << i;

    // The display's status byte drops: the answer ends.
    sim.OnDisplayFrame(ParamStatus({0}));
    RunSim(sim, 300, &display);
    EXPECT_EQ(display.rx[1][0], c.answer == 2 ? 0 : 1);
    EXPECT_EQ(sim.Configured(), c.answer == 2);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SimInitParamSave,
    ::testing::Values(SaveCase{"Stored", false, false, true, 2}, SaveCase{"WrongChecksum", false, false, false, 3},
                      SaveCase{"RefuseSave", true, false, true, 3}, SaveCase{"ZFlagThenStored", false, true, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimOptions, SaveOptionsAreRead)
{
    kora::SimConfig config;
    std::string error;
    ASSERT_TRUE(kora::ParseSimOptions("sim:unconfigured,refuse-save,zflag", config, &error)) << error;
    EXPECT_FALSE(config.configured);
    EXPECT_TRUE(config.refuseSave);
    EXPECT_TRUE(config.zflag);
    EXPECT_FALSE(kora::ParseSimOptions("sim:refuse", config, &error));
}

}  // namespace
