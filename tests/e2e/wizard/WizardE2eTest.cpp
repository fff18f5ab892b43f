// The initial-parameter wizard seen from outside: the controller's verdict "no initial
// parameters" opens page 1, the keys walk pages 1, 2, 36 and 53, and F1 on page 53 hands the set
// to the controller, whose answer (stored, failed) or a key that stops the wait decides what
// follows. Played by a test peer, and by the built-in simulator with its save options.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/ControllerScript.h"

using namespace testsupport::frames;
using testsupport::WaitUntil;

namespace {

constexpr int kWizardPage1 = 1;

class WizardE2e : public testsupport::ControllerE2e {
protected:
    WizardE2e() : ControllerE2e("pump-wizard") {}

    // Start-up with the verdict "no initial parameters": page 1.
    void PlayStartUpToTheWizard()
    {
        StartAndConnect();
        if (HasFatalFailure())
            return;
        SendLines({kInitParamA, kInitParamB, kInitParamC, kMachineConfig});
        const std::string unconfigured = StatusFrame(1);
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (int i = 0; i < 5; ++i)
                    peer.SendLine(unconfigured);
                peer.ReadFramesFor(40);
                return pump.Bench("page") == "ok 1";
            },
            kTimeoutMs, 1))
            << pump.Stderr();
    }
    // A soft key pressed and released; the bus is read meanwhile.
    void Press(const char* key)
    {
        ASSERT_EQ(pump.Bench(std::string("key ") + key), "ok");
        peer.ReadFramesFor(80);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        peer.ReadFramesFor(80);
    }
    bool WaitForPage(int page)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    bool WaitForText(int id, const std::string& text)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return ScreenWindow(id).find("\"text\":\"" + text + "\"") != std::string::npos;
            },
            kTimeoutMs, 1);
    }
    // The 24 parameter bytes and the checksum as the display's four group-1 frames carry them.
    struct SentSet {
        uint8_t block[32] = {};
        int seen = 0;  // bits: A, B, C, CHECK
        uint16_t checksum = 0;
        bool paramStatusPending = false;
    };
    SentSet ReadSentSet(int ms)
    {
        SentSet set;
        for (const CanFrameRecord& f : peer.ReadFramesFor(ms)) {
            const uint8_t* d = f.data;
            switch (FrameId(f)) {
            case CAN_INITPARAM_A:
                for (int i = 0; i < 8; ++i)
                    set.block[8 + i] = d[i];
                set.seen |= 1;
                break;
            case CAN_INITPARAM_B: {
                const int at[8] = {16, 17, 18, 19, 24, 25, 22, 23};
                for (int i = 0; i < 8; ++i)
                    set.block[at[i]] = d[i];
                set.seen |= 2;
                break;
            }
            case CAN_INITPARAM_C: {
                const int at[8] = {26, 27, 20, 21, 28, 29, 30, 31};
                for (int i = 0; i < 8; ++i)
                    set.block[at[i]] = d[i];
                set.seen |= 4;
                break;
            }
            case CAN_INITPARAM_CHECK:
                set.checksum = static_cast<uint16_t>(d[6] | d[7] << 8);
                set.seen |= 8;
                break;
            case CAN_PARAM_STATUS:
                set.paramStatusPending = d[0] == 1;
                break;
            default:
                break;
            }
        }
        return set;
    }
};

TEST_F(WizardE2e, KeysWalkTheFourPagesAndOnlyTheSaveLeaves)
{
    PlayStartUpToTheWizard();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForText(2210, "1、底盘型号：")) << ScreenWindow(2210);
    // Row 0 marked: magenta caption, blue value cell.
    EXPECT_NE(ScreenWindow(2210).find("\"fg\":\"0xFF00FF\""), std::string::npos) << ScreenWindow(2210);
    EXPECT_NE(ScreenWindow(2310).find("\"bg\":\"0xFF0000\""), std::string::npos) << ScreenWindow(2310);
    // The controller's item 2 (byte 8 high half 0) under chassis 1.
    EXPECT_NE(ScreenWindow(2311).find("\"text\":\"其他\""), std::string::npos) << ScreenWindow(2311);

    struct Step {
        const char* key;
        int page;
    } steps[] = {{"F1", 1}, {"F2", 1}, {"F3", 2}, {"F1", 2}, {"F2", 1}, {"F3", 2}, {"F3", 36},
                 {"F1", 36}, {"F2", 2}, {"F3", 36}, {"F3", 53}, {"F3", 53}, {"F2", 36}, {"F3", 53}};
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_TRUE(WaitForPage(s.page)) << s.key << " -> " << s.page << ": " << pump.Bench("page");
    }
    EXPECT_TRUE(WaitForText(20483, "31、退活塞方式"));
    Press("F2");
    EXPECT_TRUE(WaitForText(9016, "27、终端编号："));
}

TEST_F(WizardE2e, SaveSendsTheSetAndActsOnTheControllersAnswer)
{
    PlayStartUpToTheWizard();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* key : {"F3", "F3", "F3"})
        Press(key);
    ASSERT_TRUE(WaitForPage(53));

    // F1: the group's frames with the items and their checksum, the save pending.
    ASSERT_EQ(pump.Bench("key F1"), "ok");
    EXPECT_TRUE(WaitForText(20481, "正在保存初始参数......"));
    SentSet set = ReadSentSet(400);
    EXPECT_EQ(set.seen, 15);
    EXPECT_TRUE(set.paramStatusPending);
    unsigned sum = 0;
    for (int b = 8; b <= 31; ++b)
        sum += set.block[b];
    EXPECT_EQ(set.checksum, 0xFFFF - sum % 0x10000);
    EXPECT_EQ(set.block[14], 0x07);  // item 12 stored whole from its low half (0x17)
    EXPECT_EQ(set.block[27], 0x01);  // saved
    EXPECT_EQ(set.block[8], 0x01);   // item 1 as the controller gave it

    // "Failed": the failure text, page 53 stays, the save ends.
    SendStatusFrames(3, 3);
    EXPECT_TRUE(WaitForText(20481, "参数保存失败！")) << ScreenWindow(20481);
    EXPECT_EQ(pump.Bench("page"), "ok 53");
    EXPECT_FALSE(ReadSentSet(300).paramStatusPending);
    EXPECT_TRUE(ReadDeviceFile("VornKW/InitParam.vorn").size() == 28u);  // the start-up's copy

    // Again, "stored": InitParam.vorn holds the set, the run page follows.
    ASSERT_EQ(pump.Bench("key none"), "ok");
    ASSERT_EQ(pump.Bench("key F1"), "ok");
    set = ReadSentSet(300);
    EXPECT_TRUE(set.paramStatusPending);
    SendStatusFrames(3, 2);
    EXPECT_TRUE(WaitForPage(3)) << pump.Bench("page");
    const std::vector<uint8_t> file = ReadDeviceFile("VornKW/InitParam.vorn");
    ASSERT_GE(file.size(), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(file[static_cast<size_t>(i)], set.block[8 + i]) << i;
}

TEST_F(WizardE2e, AStoppedSaveIsWithdrawnFromTheBus)
{
    PlayStartUpToTheWizard();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* key : {"F3", "F3", "F3"})
        Press(key);
    ASSERT_TRUE(WaitForPage(53));
    Press("F1");
    ASSERT_TRUE(ReadSentSet(300).paramStatusPending);
    Press("F4");
    peer.ReadFramesFor(100);
    const SentSet after = ReadSentSet(500);
    EXPECT_FALSE(after.paramStatusPending);
    EXPECT_EQ(after.seen & 7, 0) << "group-1 value frames after the stop";
    // A late "stored" is not acted on.
    SendStatusFrames(3, 2);
    peer.ReadFramesFor(500);
    EXPECT_EQ(pump.Bench("page"), "ok 53");
    EXPECT_TRUE(WaitForText(20481, " "));
}

// The built-in simulator plays the whole first start: wizard, save, run page.
struct SimCase {
    const char* name;
    const char* can;
    bool stored;
};
void PrintTo(const SimCase& c, std::ostream* os) { *os << c.name; }

class WizardOnTheSimulator : public ::testing::TestWithParam<SimCase> {};

TEST_P(WizardOnTheSimulator, FirstStartEndsOnTheRunPageOnceTheSetIsStored)
{
    testsupport::TempDir dir("pump-wizard-sim");
    testsupport::PumpProcess pump(dir);
    const std::string log = dir.Join("can.log");
    ASSERT_TRUE(pump.StartOnCan(GetParam().can, {"--can-log", log}));
    ASSERT_TRUE(pump.WaitForBench(20000)) << pump.Stderr();
    ASSERT_TRUE(pump.WaitForShownPage(kWizardPage1, 20000)) << pump.Stderr();
    for (int page : {2, 36, 53}) {
        ASSERT_EQ(pump.Bench("key F3"), "ok");
        ASSERT_TRUE(pump.WaitForShownPage(page, 5000));
        ASSERT_EQ(pump.Bench("key none"), "ok");
    }
    ASSERT_EQ(pump.Bench("key F1"), "ok");
    if (GetParam().stored) {
        EXPECT_TRUE(pump.WaitForShownPage(3, 20000)) << pump.Bench("page");
        const std::string file = testsupport::ReadTextFile(pump.RootDir() + "/VornKW/InitParam.vorn");
        ASSERT_GE(file.size(), 24u);
        EXPECT_EQ(file[19], 1);  // byte 27: saved
    } else {
        EXPECT_TRUE(WaitUntil([&] { return pump.Bench("screen").find("参数保存失败！") != std::string::npos; }, 20000));
        EXPECT_EQ(pump.Bench("page"), "ok 53");
    }
    if (std::string(GetParam().can).find("zflag") != std::string::npos) {
        EXPECT_TRUE(WaitUntil(
            [&] { return testsupport::ReadTextFile(log).find("1C1F1704#01353A") != std::string::npos; }, 5000))
            << "no display status frame with byte 1 = 0x3A";
    }
}

INSTANTIATE_TEST_SUITE_P(Options, WizardOnTheSimulator,
                         ::testing::Values(SimCase{"Stored", "sim:unconfigured", true},
                                           SimCase{"ZFlag", "sim:unconfigured,zflag", true},
                                           SimCase{"RefuseSave", "sim:unconfigured,refuse-save", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
