// The restore-defaults and set-zero pulses, the save check of ModifyFlag.vorn, the take-over
// of the whole transmitted group at the threshold, and the keys that lead along the chain.
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include "tests/settings/parampages/ParamPageTestSupport.h"

namespace {

// Runs the loop until the condition holds or about three seconds passed.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        PumpMessages(5);
    }
    return condition();
}

class ParamPulses : public ParamPageFixture {
protected:
    std::filesystem::path ModifyFile() const { return DeviceFile("VornKW/ModifyFlag.vorn"); }
    int ModifyFileByte(int index) const
    {
        std::ifstream in(ModifyFile(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return index < static_cast<int>(bytes.size()) ? static_cast<unsigned char>(bytes[static_cast<size_t>(index)]) : -1;
    }
};

TEST_F(ParamPulses, RestoreHoldsBitZeroThenThePageWaitsForItsThresholdAgain)
{
    Open(44);
    ASSERT_TRUE(GoToRow(1));
    Press(KEYCODE_F5);  // modified
    ASSERT_NE(Status() & PARAM_STATUS_MODIFIED, 0);
    ASSERT_TRUE(GoToRow(PAGE44_DEFAULT_ROW));
    Press(KEYCODE_F4);
    EXPECT_EQ(Status() & (PARAM_STATUS_RESTORE | PARAM_STATUS_MODIFIED), PARAM_STATUS_RESTORE);
    EXPECT_EQ(page->EditEnabled, 0);
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SHOWN);
    EXPECT_EQ(Group3FrameCount.load(), 0u);
    EXPECT_EQ(page->m_values[PAGE44_DEFAULT_ROW].m_crBack, LABEL_WHITE);
    EXPECT_EQ(page->m_values[PAGE44_DEFAULT_ROW].m_crText, PARAM_MAGENTA);

    // While waiting again the keys do nothing; below the threshold it keeps waiting.
    Group3FrameCount = 8;
    Tick();
    Press(KEYCODE_F4);
    EXPECT_EQ(page->EditEnabled, 0);
    // The controller's defaults flow into the block, and the page turns editable on row 0.
    theMachineState.RxData[3][16] = 0x88;
    theMachineState.RxData[3][17] = 0x13;  // 5000
    Group3FrameCount = 9;
    Tick();
    EXPECT_EQ(page->EditEnabled, 1);
    EXPECT_EQ(page->CursorRow, 0);
    EXPECT_EQ(Value(1), 5000u);

    // The timer clears bit 0 about 1.5 s after the key, even with the page hidden.
    page->ShowWindow(SW_HIDE);
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpUntil([&] { return (Status() & PARAM_STATUS_RESTORE) == 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1000));
}

TEST_F(ParamPulses, AnF5AfterTheRestoreWithdrawsItAtOnce)
{
    Open(44);
    ASSERT_TRUE(GoToRow(PAGE44_DEFAULT_ROW));
    Press(KEYCODE_F4);
    Group3FrameCount = 9;
    Tick();
    ASSERT_EQ(page->EditEnabled, 1);
    ASSERT_NE(Status() & PARAM_STATUS_RESTORE, 0);
    Press(KEYCODE_F5);  // row 0, an option
    EXPECT_EQ(Status() & (PARAM_STATUS_RESTORE | PARAM_STATUS_MODIFIED), PARAM_STATUS_MODIFIED);
}

TEST_F(ParamPulses, ResetOnPage9HoldsBitOneAndMarksTheGroupModified)
{
    Open(9);
    theMachineState.ParamBlock[3][PARAM_STATUS_BYTE] = PARAM_STATUS_RESTORE;
    ASSERT_TRUE(GoToRow(5));
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"执行"));
    Press(KEYCODE_F5);  // nothing at all on the command row
    EXPECT_EQ(Status(), PARAM_STATUS_RESTORE);
    Press(KEYCODE_F4);
    EXPECT_EQ(Status(), PARAM_STATUS_SET_ZERO | PARAM_STATUS_MODIFIED);
    EXPECT_EQ(page->EditEnabled, 1);
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
    EXPECT_EQ(page->m_values[5].m_crBack, LABEL_WHITE);
    EXPECT_TRUE(PumpUntil([&] { return (Status() & PARAM_STATUS_SET_ZERO) == 0; }));
    EXPECT_EQ(page->m_values[5].m_crBack, LABEL_BLACK);
    EXPECT_EQ(page->m_values[5].m_crText, PARAM_MAGENTA);
}

TEST_F(ParamPulses, ModifyFlagFileIsWrittenOnlyWhenTheModifiedBitChanges)
{
    Open(44);
    ASSERT_TRUE(GoToRow(1));
    ASSERT_FALSE(std::filesystem::exists(ModifyFile()));
    Press(KEYCODE_F5);
    ASSERT_TRUE(std::filesystem::exists(ModifyFile()));
    EXPECT_EQ(ModifyFileByte(0) & 0x80, 0x80);
    EXPECT_EQ(theMachineState.ModifyFlags[0], Status());

    std::filesystem::remove(ModifyFile());
    Press(KEYCODE_F5);
    Press(KEYCODE_F6);
    Press(KEYCODE_F5);
    EXPECT_FALSE(std::filesystem::exists(ModifyFile())) << "the flag did not change";

    ASSERT_TRUE(GoToRow(PAGE44_DEFAULT_ROW));
    Press(KEYCODE_F5);  // the Default row: nothing, saves nothing
    EXPECT_FALSE(std::filesystem::exists(ModifyFile()));
    Press(KEYCODE_F4);  // restore clears the flag
    ASSERT_TRUE(std::filesystem::exists(ModifyFile()));
    EXPECT_EQ(ModifyFileByte(0) & 0x80, 0);
}

TEST_F(ParamPulses, ThresholdTakesOverEveryByteTheGroupsCycleSends)
{
    // Page 9 refreshes only items 4 to 79; after a restore the controller's 88-95 must not be
    // replaced by what the block held before.
    Open(9);
    for (int i = 88; i <= 95; ++i)
        theMachineState.ParamBlock[3][i] = 0xAA;
    for (int i = 76; i <= 79; ++i)
        theMachineState.ParamBlock[3][i] = 0xAA;
    ASSERT_TRUE(GoToRow(PAGE9_DEFAULT_ROW));
    Press(KEYCODE_F4);
    Group3FrameCount = 9;
    Tick();
    ASSERT_EQ(page->EditEnabled, 1);
    for (int i = 88; i <= 95; ++i)
        EXPECT_EQ(theMachineState.ParamBlock[3][i], theMachineState.RxData[3][i]) << i;
    // the status byte keeps its own rule: bits 0 and 7 stay the display's
    EXPECT_EQ(Status() & PARAM_STATUS_RESTORE, PARAM_STATUS_RESTORE);

    page.reset();
    Open(10);
    for (int i = 76; i <= 79; ++i)
        EXPECT_EQ(theMachineState.ParamBlock[3][i], theMachineState.RxData[3][i]) << i;
}

TEST_F(ParamPulses, APageReachedEditableTakesOverNothing)
{
    FillControllerGroup3();
    Make(9);
    page->EditEnabled = 1;
    theMachineState.ParamBlock[3][90] = 0x55;
    theMachineState.RequestedPage = 9;
    page->OnEnterPage();
    Tick();
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
    EXPECT_EQ(page->CursorRow, 0);
    EXPECT_EQ(theMachineState.ParamBlock[3][90], 0x55);
}

TEST_F(ParamPulses, ChainKeysWriteThePartnersFlagAndRequestIt)
{
    CPumpingParamDlg page10;  // registered as page 10
    ASSERT_TRUE(page10.Create(102, nullptr));
    CGeneralParam1Dlg page9;
    ASSERT_TRUE(page9.Create(102, nullptr));
    Open(44);
    page9.EditEnabled = 0;
    Press(KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage, 9);
    EXPECT_EQ(page9.EditEnabled, 1);
    Press(KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage, 25);
    Key(page9, KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage, 10);
    EXPECT_EQ(page10.EditEnabled, 1);
    Key(page9, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage, 44);
    page10.EditEnabled = 1;
    Key(page10, KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage, 38);
    Key(page10, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage, 9);
    // F3 while waiting does nothing
    page10.EditEnabled = 0;
    theMachineState.RequestedPage = 10;
    Key(page10, KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage, 10);
    Key(page10, KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage, 3);
}

}  // namespace
