// The save of page 53 against the controller's answer in received group 1 byte 0: the block
// marked and sent, stored (file, dependent pages, run page), failed, the 'Z' step, and a wait
// stopped by a key, which withdraws the save.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/Files.h"
#include "tests/settings/wizard/WizardTestSupport.h"
#include "tests/support/E2e.h"

namespace {

// Drives one save from the F1 key to its end, with the test playing the controller. StartSave
// loads the pages from the block and presses F1; a test then writes an answer into received group
// 1 byte 0 and calls Tick, which makes the page look at it: 2 means stored, 3 failed, 0xFF no
// answer yet. The answer has to be written after StartSave, because the save sets that byte to
// 0xFF. Results are read from the block, the machine state, the status label and the file.
class InitParamSave : public WizardFixture {
protected:
    void BeforePages() override
    {
        // Block byte b takes Expected(b - 8): byte 14 gets Expected(6) = 1, byte 27 gets
        // Expected(19) = 1 and byte 31 gets 0. Loaded and saved unchanged, they come out as the
        // same 24 bytes.
        for (int b = 8; b <= 31; ++b)
            SetBlock(b, Expected(b - 8));
    }
    // What the save leaves in bytes 8 to 31 (= InitParam.vorn bytes 0 to 23): 0x11 everywhere,
    // item 12 whole in byte 14, byte 27 "saved", a terminal number of seven digits.
    static BYTE Expected(int i) { return (i == 6 || i == 19) ? 1 : i == 23 ? 0 : 0x11; }
    // Leaves F1 held down, since no KEYCODE_NONE follows; tests that press another key send the
    // release first.
    void StartSave()
    {
        LoadAll();
        Show(*page4);
        Key(*page4, KEYCODE_F1);
    }
    // SendMessage returns once the page has handled the message, so the effects can be checked at
    // once and no real time has to pass.
    void Tick() { page4->SendMessage(WM_TIMER, SAVE_WAIT_TIMER, 0); }
    std::vector<uint8_t> InitParamFile() const
    {
        const std::string text = testsupport::ReadTextFile((m_root / "VornKW" / "InitParam.vorn").string());
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    CString Status() const { return page4->m_status.m_strText; }
};

TEST_F(InitParamSave, MarksTheBlockAndWaitsForAnAnswer)
{
    theMachineState.RxData[1][0] = 2;  // an answer from before the save does not count
    SetBlock(7, 0);
    StartSave();
    EXPECT_EQ(page4->m_keys[0].m_crBack, LABEL_RED);
    EXPECT_EQ(BlockByte(0), 1);
    EXPECT_EQ(BlockByte(7), 1);
    EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_SENDING);
    EXPECT_EQ(theMachineState.RxData[1][0].load(), 0xFF);
    EXPECT_TRUE(page4->SaveWaiting());
    EXPECT_TRUE(page4->m_status.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(Status(), CString(L"正在保存初始参数......"));
    // 21 bytes of 0x11 and two of 1 add up to 359 = 0x167, so the checksum is 0xFFFF - 0x167 =
    // 0xFE98: 0x98 in byte 86 and 0xFE in byte 87.
    unsigned sum = 0;
    for (int i = 0; i < 24; ++i)
        sum += Expected(i);
    EXPECT_EQ(BlockByte(86) | BlockByte(87) << 8, 0xFFFF - sum);
    // No answer yet: nothing changes.
    Tick();
    EXPECT_TRUE(page4->SaveWaiting());
    EXPECT_EQ(BlockByte(7), 1);
}

TEST_F(InitParamSave, StoredAnswerWritesTheFileRefreshesThePagesAndShowsTheRunPage)
{
    std::vector<std::string> calls;
    InitParamSaveCalls& saved = InitParamSavedUpdates();
    saved.UpdateTurretAngleState = [&] { calls.push_back("turret"); };
    saved.UpdateTitleText = [&] { calls.push_back("title"); };
    saved.ReloadDeviceInfo = [&] { calls.push_back("device info"); };
    saved.ShowPage44FullItemSet = [&] { calls.push_back("page 44"); };
    StartSave();
    // Made non-zero so that the loop below shows the answer clearing byte 1 even with
    // ControllerZFlag at 0.
    SetBlock(1, 0x3A);
    ControllerZFlag = 0;
    theMachineState.RxData[1][0] = 2;
    theMachineState.RequestedPage = 53;
    Tick();
    EXPECT_FALSE(page4->SaveWaiting());
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_CHANGING);
    EXPECT_EQ(BlockByte(0), 1);
    for (int b = 1; b <= 7; ++b)
        EXPECT_EQ(BlockByte(b), 0) << b;
    EXPECT_EQ(BlockByte(86), 0);
    EXPECT_EQ(BlockByte(87), 0);
    EXPECT_EQ(Status(), CString(L"参数保存成功！"));
    EXPECT_EQ(calls, (std::vector<std::string>{"turret", "title", "device info", "page 44"}));
    const std::vector<uint8_t> file = InitParamFile();
    // Stops the test before the loop would read past a short file; bytes after the first 24 are
    // not compared.
    ASSERT_GE(file.size(), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(file[i], Expected(i)) << i;
}

TEST_F(InitParamSave, FailedAnswerKeepsThePageAndASecondSaveWaitsAnew)
{
    theMachineState.Language = 1;
    StartSave();
    ControllerZFlag = 1;
    theMachineState.RxData[1][0] = 3;
    theMachineState.RequestedPage = 53;
    Tick();
    EXPECT_FALSE(page4->SaveWaiting());
    EXPECT_EQ(theMachineState.RequestedPage.load(), 53);
    EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_CHANGING);
    EXPECT_EQ(ControllerZFlag.load(), 0);
    EXPECT_EQ(BlockByte(7), 0);
    EXPECT_EQ(Status(), CString(L"Save parameter failed！"));
    EXPECT_TRUE(InitParamFile().empty());
    // Items stay as entered; F1 again.
    EXPECT_EQ(page1->ItemValue(1), 1u);
    // StartSave left F1 held, so this release makes the next F1 a new press. The new save then
    // puts 0xFF over the old 3.
    Key(*page4, KEYCODE_NONE);
    Key(*page4, KEYCODE_F1);
    EXPECT_TRUE(page4->SaveWaiting());
    EXPECT_EQ(theMachineState.RxData[1][0].load(), 0xFF);
    EXPECT_EQ(BlockByte(7), 1);
}

TEST_F(InitParamSave, ZFlagTakesTheStepOnEveryTickUntilTheAnswer)
{
    StartSave();
    ControllerZFlag = 1;
    for (int tick = 0; tick < 3; ++tick) {
        // Refilled before each tick, so the zeros below prove that every tick clears these bytes
        // again, not just the first.
        for (int b = 2; b <= 6; ++b)
            SetBlock(b, 0x77);
        SetBlock(86, 0x55);
        Tick();
        EXPECT_EQ(BlockByte(0), 1);
        EXPECT_EQ(BlockByte(1), 0x3A);
        for (int b = 2; b <= 6; ++b)
            EXPECT_EQ(BlockByte(b), 0) << b;
        EXPECT_EQ(BlockByte(86), 0);
        EXPECT_EQ(BlockByte(87), 0);
        EXPECT_EQ(BlockByte(7), 1);
        EXPECT_EQ(ControllerZFlag.load(), 1);
    }
    theMachineState.RxData[1][0] = 2;
    Tick();
    EXPECT_EQ(ControllerZFlag.load(), 0);
    EXPECT_EQ(BlockByte(1), 0);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
}

TEST_F(InitParamSave, AKeyStopsTheWaitAndWithdrawsTheSave)
{
    for (BYTE key : {KEYCODE_F2, KEYCODE_F4, KEYCODE_F5, KEYCODE_F6}) {
        StartSave();
        Key(*page4, KEYCODE_NONE);
        // Set after the save began: a stored answer would move it to 3, F2 moves it to 36, and the
        // other three keys leave it at 53.
        theMachineState.RequestedPage = 53;
        Key(*page4, key);
        EXPECT_FALSE(page4->SaveWaiting()) << int(key);
        EXPECT_EQ(BlockByte(7), 0) << int(key);
        EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_SHOWN) << int(key);
        EXPECT_EQ(Status(), CString(L" ")) << int(key);
        // An answer after that is not acted on.
        theMachineState.RxData[1][0] = 2;
        Tick();
        EXPECT_TRUE(InitParamFile().empty());
        EXPECT_EQ(theMachineState.RequestedPage.load(), key == KEYCODE_F2 ? 36 : 53) << int(key);
        Key(*page4, KEYCODE_NONE);
    }
}

}  // namespace
