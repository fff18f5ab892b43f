// Page 23: preparing an entry, the digit keys, a wrong and a right number, F1, the digits
// forgotten after the panel was left, the digit under the cursor on the screen, and a
// maintenance confirmation from the run page's reminder.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "operation/RunPageDlg.h"
#include "settings/PasswordDlg.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

// Drives the password panel through key messages and checks the digits it holds, the page it
// requests and the pixels it draws. A test calls BeginServicePasswordEntry with a target and a
// return page, starts the entry with F6, enters eight digits and presses F6 again to compare them.
// Success shows as the target number in the shared theMachineState.RequestedPage, and a refusal
// leaves that number as it was. The maintenance path also reaches the run page, whose pump hours
// and reminder the panel uses.
constexpr COLORREF kMagenta = 0xFF00FF;

class PasswordPanel : public SettingsPageFixture {
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        // The text table is flat: page, item and variant are folded into one index, so page 23,
        // item 0 and variant 2 lie two places after variant 0 of the same item.
        auto text = [](int item, int variant) -> CString& {
            return theMachineState.ItemValueTexts[(23 * VALUES_PER_PAGE + item) * VALUE_VARIANTS + variant];
        };
        text(0, 1) = L"entering";
        text(0, 2) = L"wrong";
        text(0, 3) = L"press OK";
        theMachineState.PageLineTexts[(23 * LINES_PER_PAGE + 0) * LINE_VARIANTS] = L"prompt";
        ASSERT_TRUE(runPage.Create(RUN_PAGE_TEMPLATE, nullptr));
        ASSERT_TRUE(panel.Create(102, nullptr));
        panel.ShowWindow(SW_SHOW);
        // A known start value that differs from the target pages, so a test can tell a jump from
        // no jump.
        theMachineState.RequestedPage = 24;
    }
    void Press(BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Key(panel, code);
    }
    // Enters eight digits from a fresh start (every digit 0, cursor on the first).
    void Enter(const std::string& digits)
    {
        // F4 counts up from 0, so a digit takes as many presses as its value. F3 is left out after
        // the last digit because it would wrap the cursor to the first; the cursor therefore ends
        // on index 7, and a following F4 changes the last digit.
        for (size_t i = 0; i < digits.size(); ++i) {
            Press(KEYCODE_F4, digits[i] - '0');
            if (i + 1 < digits.size())
                Press(KEYCODE_F3);
        }
    }
    CString Status() const { return panel.m_status.m_strText; }

    CRunPageDlg runPage;
    // The panel keeps to the run page given here, so runPage must stay declared above it: members
    // are built in this order and destroyed in reverse.
    CPasswordDlg panel{runPage};
};

TEST_F(PasswordPanel, BeginServicePasswordEntryPreparesThePanel)
{
    BeginServicePasswordEntry(ServicePassword::Menu, 25, 24, 0);
    EXPECT_EQ(panel.TargetPage, 25);
    EXPECT_EQ(panel.ReturnPage, 24);
    EXPECT_EQ(panel.EntryStarted, 0);
    EXPECT_EQ(Status(), CString(L"press OK"));
    EXPECT_EQ(panel.m_status.m_crText, LABEL_RED);
    EXPECT_EQ(panel.m_prompt0.m_strText, CString(L"prompt"));
    EXPECT_EQ(panel.m_keys[3].m_crArrow, LABEL_GREY);
    // F3 to F5 do nothing before the start, not even a red face
    panel.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_F4, 4);
    EXPECT_EQ(panel.m_keys[3].m_crBack, LABEL_NAVY);
    EXPECT_EQ(panel.EnteredDigits[0], 0);
    // Ends the key press, so the panel is not left with F4 down.
    panel.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_NONE, 4);
}

TEST_F(PasswordPanel, DigitKeysWrapAndTheCursorWrapsToTheFirstDigit)
{
    BeginServicePasswordEntry(ServicePassword::Menu, 25, 24, 0);
    Press(KEYCODE_F6);  // start: no comparison
    EXPECT_EQ(panel.EntryStarted, 1);
    EXPECT_EQ(theMachineState.RequestedPage, 24);
    EXPECT_EQ(Status(), CString(L"entering"));
    EXPECT_EQ(panel.m_keys[3].m_crArrow, LABEL_WHITE);
    // F5 counts down and wraps from 0 to 9; F4 counts up and wraps from 9 back to 0.
    Press(KEYCODE_F5);
    EXPECT_EQ(panel.EnteredDigits[0], 9);
    Press(KEYCODE_F4);
    EXPECT_EQ(panel.EnteredDigits[0], 0);
    // Seven steps take the cursor from 0 to 7, the last of the eight digits; the eighth step wraps
    // it.
    Press(KEYCODE_F3, 7);
    EXPECT_EQ(panel.DigitCursor, 7);
    Press(KEYCODE_F3);
    EXPECT_EQ(panel.DigitCursor, 0);
    EXPECT_EQ(panel.m_entry.m_strText, CString(L"********"));
}

TEST_F(PasswordPanel, WrongNumberStaysToBeCorrectedAndTheRightOneOpensTheTarget)
{
    BeginServicePasswordEntry(ServicePassword::Menu, 25, 24, 0);
    Press(KEYCODE_F6);
    // Differs from the right number in its last digit only, so that one F4 press can correct it
    // below.
    Enter("52947060");
    Press(KEYCODE_F6);
    EXPECT_EQ(Status(), CString(L"wrong"));
    EXPECT_EQ(theMachineState.RequestedPage, 24);
    EXPECT_EQ(panel.EntryStarted, 1);
    EXPECT_EQ(panel.DigitCursor, 7);
    Press(KEYCODE_F6);  // the same status again: nothing changes
    EXPECT_EQ(Status(), CString(L"wrong"));
    Press(KEYCODE_F4);  // last digit 0 -> 1
    EXPECT_EQ(Status(), CString(L"entering"));
    Press(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 25);
    // the digits are forgotten: shown again without a new entry, nothing opens
    EXPECT_EQ(panel.EntryStarted, 0);
    for (int digit : panel.EnteredDigits)
        EXPECT_EQ(digit, 0);
    // With page 23 requested, a wrongly opened target would show. The first F6 starts the entry
    // and the second compares eight zeros, which must be refused.
    theMachineState.RequestedPage = 23;
    Press(KEYCODE_F6);
    Press(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 23);
    EXPECT_EQ(Status(), CString(L"wrong"));
}

TEST_F(PasswordPanel, APasswordWithLeadingZerosIsEnteredWithThem)
{
    // An empty result would write a line without a value, so the test stops before it uses the
    // entry.
    const std::string entry = ServicePasswordEntry("00001234");
    ASSERT_FALSE(entry.empty());
    // The temporary stream closes at the end of this statement, so the line is complete on disk
    // before the entry begins.
    std::ofstream(DeviceFile("VornZN/ServicePasswords.ini")) << "Menu=" << entry << "\n";
    BeginServicePasswordEntry(ServicePassword::Menu, 25, 24, 0);
    Press(KEYCODE_F6);
    // The four leading zeros take no F4 press at all, only F3 to move on; they must still count in
    // the comparison.
    Enter("00001234");
    Press(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 25);
}

TEST_F(PasswordPanel, F1ReturnsAndForgetsTheDigits)
{
    BeginServicePasswordEntry(ServicePassword::FaultHistory, 48, 24, 0);
    Press(KEYCODE_F6);
    Enter("64508172");
    // The number is complete but F6 has not compared it, so F1 leads to the return page 24 and not
    // to the target 48.
    Press(KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage, 24);
    EXPECT_EQ(panel.EntryStarted, 0);
    theMachineState.RequestedPage = 23;
    Press(KEYCODE_F6);  // starts afresh
    Press(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 23);
}

// The digit under the cursor covers its own asterisk and no other: its cell holds the ink of
// that asterisk of the plain field, and none of its neighbours'.
TEST_F(PasswordPanel, OnlyTheDigitUnderTheCursorIsShownAtItsPlace)
{
    BeginServicePasswordEntry(ServicePassword::Menu, 25, 24, 0);
    CRect field;
    panel.m_entry.GetWindowRect(&field);
    SettleSettingsLoop();
    // The asterisks' ink inside the border, column runs from the left.
    field.DeflateRect(1, 1);
    // Each pair is a half-open run of columns: ink in columns 10 and 11 gives {10, 12}.
    std::vector<std::pair<int, int>> asterisks;
    for (int x = field.left; x < field.right; ++x) {
        bool ink = false;
        for (int y = field.top; y < field.bottom && !ink; ++y)
            ink = PixelToColor(GetScreen().at(x, y)) != LABEL_BLACK;
        // A column extends the last run only if it touches it. After {10, 12}, ink at 12 makes
        // {10, 13}, while ink at 13 with 12 blank starts a new run.
        if (ink && (asterisks.empty() || asterisks.back().second != x))
            asterisks.emplace_back(x, x + 1);
        else if (ink)
            asterisks.back().second = x + 1;
    }
    // Eight runs also prove that a blank column parts neighbouring asterisks, without which the
    // indexes below would not match the digits.
    ASSERT_EQ(asterisks.size(), 8u);
    Press(KEYCODE_F6);
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(testing::Message() << "digit " << c);
        SettleSettingsLoop();
        // The cell in a back colour of its own, told apart from the white asterisks.
        constexpr COLORREF kCell = RGB(0, 255, 0);
        panel.DrawCursorDigit(panel.DigitCursor, 8, kMagenta, kCell);
        // The bounds start crossed over. If no cell pixel is found, left stays at field.right and
        // the first comparison below fails.
        int left = field.right, right = field.left;
        bool magenta = false;
        for (int x = field.left; x < field.right; ++x)
            for (int y = field.top; y < field.bottom; ++y) {
                const COLORREF color = PixelToColor(GetScreen().at(x, y));
                if (color == kCell) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
                magenta = magenta || color == kMagenta;
            }
        EXPECT_TRUE(magenta);
        const auto& own = asterisks[static_cast<size_t>(c)];
        // The cell must cover its asterisk completely, or remains of it would show beside the
        // digit, and it must stop short of the runs on both sides. The first and the last digit
        // have only one neighbour to check.
        EXPECT_LE(left, own.first);
        EXPECT_GE(right, own.second);
        if (c > 0) {
            EXPECT_GE(left, asterisks[static_cast<size_t>(c - 1)].second);
        }
        if (c < 7) {
            EXPECT_LE(right, asterisks[static_cast<size_t>(c + 1)].first);
        }
        Press(KEYCODE_F3);  // the field is drawn again: the magenta digit goes
    }
}

TEST_F(PasswordPanel, MaintenanceConfirmationStoresThePumpedHours)
{
    // Each byte has a different value, so the checks below show the order: 0x00012345 is stored
    // low byte first as 45 23 01 00 in flags 6 to 9.
    runPage.m_dwPumpHours = 0x00012345;
    runPage.m_reminder.ShowWindow(SW_SHOW);
    // The last argument, 1, marks this entry as a maintenance confirmation; the other tests pass
    // 0.
    BeginServicePasswordEntry(ServicePassword::Maintenance, 3, 3, 1);
    EXPECT_EQ(panel.MaintenanceConfirm, 1);
    Press(KEYCODE_F6);
    Enter("75962439");
    Press(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 3);
    EXPECT_EQ(theMachineState.LastServiceHours.load(), 0x00012345u);
    EXPECT_EQ(theMachineState.ModifyFlags[6], 0x45);
    EXPECT_EQ(theMachineState.ModifyFlags[7], 0x23);
    EXPECT_EQ(theMachineState.ModifyFlags[8], 0x01);
    EXPECT_EQ(theMachineState.ModifyFlags[9], 0x00);
    EXPECT_EQ(runPage.m_reminder.GetStyle() & WS_VISIBLE, 0u);
    std::ifstream in(DeviceFile("VornKW/ModifyFlag.vorn"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must hold before bytes 6 and 7 are read, since indexing a shorter string would go out of
    // range.
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0x45);
    EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0x23);
}

TEST_F(PasswordPanel, ACorrectEntryForAnotherCallerLeavesTheServiceHours)
{
    // Differs from the pump hours, so an unwanted store would show as 100 in place of 7.
    theMachineState.LastServiceHours = 7;
    runPage.m_dwPumpHours = 100;
    BeginServicePasswordEntry(ServicePassword::Menu, 56, 24, 0);
    Press(KEYCODE_F6);
    Enter("52947061");
    Press(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 56);
    EXPECT_EQ(theMachineState.LastServiceHours.load(), 7u);
    EXPECT_FALSE(std::filesystem::exists(DeviceFile("VornKW/ModifyFlag.vorn")));
}

}  // namespace
