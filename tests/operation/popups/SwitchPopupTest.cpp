// The forced-function pop-up (page 26) over the run page: the switches and what they send, the
// two-press alarm confirmation, the texts of each mode and the pop-up's place on the screen.
#include <gtest/gtest.h>
#include <memory>
#include "operation/SwitchPopupDlg.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace {

// Line n, text b of group 26 in the table: "n.b", so a test sees which entry a label shows.
void FillPopupTexts()
{
    for (int line = 0; line < 14; ++line)
        for (int variant = 0; variant < 3; ++variant) {
            CString text;
            text.Format(L"%d.%d", line, variant);
            theMachineState.PageLineTexts[(26 * 50 + line) * 10 + variant] = text;
        }
}

class SwitchPopup : public RunPageFixture {
protected:
    // The texts go into the global table, not into the dialog, so they have to be there before a
    // showing reads them.
    void BeforePage() override { FillPopupTexts(); }
    void SetUp() override
    {
        RunPageFixture::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function. Without this check the
        // next line could dereference a page that was never made.
        if (HasFatalFailure())
            return;
        popup = std::make_unique<CSwitchPopupDlg>(*page);
        ASSERT_TRUE(popup->Create(SWITCH_POPUP_TEMPLATE, nullptr));
    }
    void TearDown() override
    {
        // The pop-up was built on *page, so it goes first, while the run page still exists.
        popup.reset();
        RunPageFixture::TearDown();
    }
    // As the switcher shows it.
    void Show(BYTE alarmMode)
    {
        // Mode and page are set before OnEnterPage, which picks the texts by mode. Page 26 also
        // serves as a marker: a key that closes the pop-up changes it to 3. Flags, press count and
        // indicators are not reset here, so they carry over from one showing to the next within a
        // test.
        theMachineState.PopupAlarmMode = alarmMode;
        theMachineState.RequestedPage = 26;
        popup->OnEnterPage();
        popup->ShowWindow(SW_SHOW);
        SettleLoop();
    }
    // The upper 24 bits are filled with ones on purpose: the key code is the low byte alone, and a
    // handler comparing the whole wParam would match no key. SendMessage returns after the key is
    // handled, so results can be checked at once.
    void PopupKey(BYTE code) { popup->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }
    CString Label(int i) const { return popup->m_labels[i].m_strText; }
    BYTE Flags() const { return theMachineState.OperatorCommandFlags.load(); }
    COLORREF F5Face() const { return page->m_keys[4].m_crBack; }

    std::unique_ptr<CSwitchPopupDlg> popup;
};

TEST_F(SwitchPopup, EachToggleSetsOneSwitchEverywhereAndClosesThePopup)
{
    // The steps build on each other. F1 flips 0x01, F2 0x04 and F3 0x10, so F1, F2, F1 gives 0x01,
    // 0x05, 0x04. That third step also turns the face navy (0x800000 as a COLORREF) although the
    // second switch is still on.
    struct Step {
        BYTE key;
        BYTE flags;      // OperatorCommandFlags afterwards, and byte 6 of groups 1 to 13
        BYTE on[3];      // ForcedIndicatorOn afterwards
        COLORREF face;   // the run page's F5 face
    } steps[] = {
        {KEYCODE_F1, 0x01, {1, 0, 0}, 0x0000FF},
        {KEYCODE_F2, 0x05, {1, 1, 0}, 0x0000FF},
        {KEYCODE_F1, 0x04, {0, 1, 0}, 0x800000},  // the face follows the last toggle
        {KEYCODE_F3, 0x14, {0, 1, 1}, 0x0000FF},
        {KEYCODE_F2, 0x10, {0, 0, 1}, 0x800000},
        {KEYCODE_F3, 0x00, {0, 0, 0}, 0x800000},
    };
    for (const Step& s : steps) {
        // Every toggle closes the pop-up, so each step needs a new showing.
        Show(0);
        PopupKey(s.key);
        EXPECT_EQ(theMachineState.RequestedPage.load(), 3) << int(s.key);
        EXPECT_EQ(Flags(), s.flags) << int(s.key);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(page->ForcedIndicatorOn[i], s.on[i]) << i;
        EXPECT_EQ(theMachineState.ForcedRotationOn.load(), s.on[2]);
        EXPECT_EQ(F5Face(), s.face);
        for (int group = 1; group <= 13; ++group)
            EXPECT_EQ(theMachineState.ParamBlock[group][6].load(), s.flags) << group;
        // Group 0 is outside the range the switches are sent to, and its byte must stay untouched.
        EXPECT_EQ(theMachineState.ParamBlock[0][6].load(), 0);
    }
}

TEST_F(SwitchPopup, TogglesLeaveTheOtherBitsOfTheBlockByteAndTheFlags)
{
    theMachineState.OperatorCommandFlags = 0x28;  // alarm confirmed, inclinometer alarm ignored
    // The block byte starts with other bits than the flags byte. F3 must therefore change bit 0x10
    // in each one separately: 0x28 becomes 0x38 while 0xA2 becomes 0xB2. Copying one byte over the
    // other would fail here.
    for (int group = 1; group <= 13; ++group)
        theMachineState.ParamBlock[group][6] = 0xA2;
    Show(0);
    PopupKey(KEYCODE_F3);
    EXPECT_EQ(Flags(), 0x38);
    EXPECT_EQ(theMachineState.ParamBlock[7][6].load(), 0xB2);
    Show(0);
    PopupKey(KEYCODE_F3);
    EXPECT_EQ(Flags(), 0x28);
    EXPECT_EQ(theMachineState.ParamBlock[13][6].load(), 0xA2);
    EXPECT_EQ(Flags() & 0xC0, 0);
}

TEST_F(SwitchPopup, AlarmNeedsTwoF1OnTwoShowingsAndF6DismissesWithoutConfirming)
{
    // Accepted and confirmed are different results. F6 sets PopupAlarmAccepted alone, while a
    // second F1 sets it together with flag 0x08. F1 followed by F6 keeps the count at 1 and leaves
    // the flag clear.
    struct Case {
        const char* name;
        std::vector<BYTE> keys;  // one showing each
        BYTE presses;
        BYTE accepted;
        BYTE flags;
    } cases[] = {
        {"one F1", {KEYCODE_F1}, 1, 0, 0x00},
        {"two F1", {KEYCODE_F1, KEYCODE_F1}, 2, 1, 0x08},
        {"F6", {KEYCODE_F6}, 0, 1, 0x00},
        {"F1 then F6", {KEYCODE_F1, KEYCODE_F6}, 1, 1, 0x00},
    };
    for (const Case& c : cases) {
        // Count, acceptance and flags outlive a showing, so a case would otherwise start with the
        // presses of the one before it.
        theMachineState.PopupAlarmPressCount = 0;
        theMachineState.PopupAlarmAccepted = 0;
        theMachineState.OperatorCommandFlags = 0;
        for (BYTE key : c.keys) {
            Show(1);
            PopupKey(key);
            EXPECT_EQ(theMachineState.RequestedPage.load(), 3) << c.name;
        }
        EXPECT_EQ(theMachineState.PopupAlarmPressCount.load(), c.presses) << c.name;
        EXPECT_EQ(theMachineState.PopupAlarmAccepted.load(), c.accepted) << c.name;
        EXPECT_EQ(Flags(), c.flags) << c.name;
        // In switch mode F1 toggles the first switch; in alarm mode the same key must leave it
        // alone.
        EXPECT_EQ(page->ForcedIndicatorOn[0], 0) << c.name;
    }
}

TEST_F(SwitchPopup, KeysWithoutAnActionDoNothingInEitherMode)
{
    struct Case {
        BYTE mode;
        BYTE key;
    } cases[] = {
        {1, KEYCODE_F2}, {1, KEYCODE_F3}, {1, KEYCODE_F4}, {1, KEYCODE_F5}, {1, KEYCODE_NONE}, {1, 0xF3},
        {0, KEYCODE_F4}, {0, KEYCODE_F5}, {0, KEYCODE_NONE}, {0, 0xF3},
    };
    for (const Case& c : cases) {
        Show(c.mode);
        PopupKey(c.key);
        // Still 26, as Show set it, means the pop-up did not close. Nothing is reset between the
        // cases because no case may change anything.
        EXPECT_EQ(theMachineState.RequestedPage.load(), 26) << int(c.mode) << " " << int(c.key);
        EXPECT_EQ(Flags(), 0);
        EXPECT_EQ(theMachineState.PopupAlarmPressCount.load(), 0);
        EXPECT_EQ(theMachineState.ForcedRotationOn.load(), 0);
        EXPECT_EQ(F5Face(), LABEL_NAVY);
    }
    Show(0);
    PopupKey(KEYCODE_F6);  // in switch mode F6 only closes
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(theMachineState.PopupAlarmAccepted.load(), 0);
}

TEST_F(SwitchPopup, TextsFollowTheModeAndTheSwitches)
{
    // Only the run page's indicator is set, not the flags byte, so label 7 changing to "7.1" shows
    // that the pop-up takes the switch state from the page.
    page->ForcedIndicatorOn[1] = 1;
    Show(0);
    for (int i = 0; i < SWITCH_POPUP_LABELS; ++i) {
        CString expected;
        expected.Format(L"%d.%d", i, i == 7 ? 1 : 0);
        EXPECT_EQ(Label(i), expected) << i;
    }

    Show(1);  // before the first F1
    // Alarm mode mixes text numbers: label 0 takes text 2, labels 3 and 4 text 1, the two key
    // labels text 0. Unused labels hold one space, not an empty string.
    const wchar_t* const firstTexts[SWITCH_POPUP_LABELS] = {L"0.2", L" ", L" ", L"3.1", L"4.1", L"5.0", L"6.0",
                                                            L" ",   L" ", L" ", L" ",   L" ",   L" ",   L" "};
    for (int i = 0; i < SWITCH_POPUP_LABELS; ++i)
        EXPECT_EQ(Label(i), CString(firstTexts[i])) << i;

    PopupKey(KEYCODE_F1);
    // With one press counted, label 3 goes blank and label 4 moves from text 1 to text 2.
    Show(1);  // raised again after it
    const wchar_t* const secondTexts[SWITCH_POPUP_LABELS] = {L"0.2", L" ", L" ", L" ", L"4.2", L"5.0", L"6.0",
                                                             L" ",   L" ", L" ", L" ", L" ",   L" ",   L" "};
    for (int i = 0; i < SWITCH_POPUP_LABELS; ++i)
        EXPECT_EQ(Label(i), CString(secondTexts[i])) << i;

    // A higher count changes nothing.
    theMachineState.PopupAlarmPressCount = 2;
    // A marker no table entry contains: if OnEnterPage wrote label 4 at count 2, it would be lost.
    popup->m_labels[4].m_strText = L"kept";
    popup->OnEnterPage();
    EXPECT_EQ(Label(4), CString(L"kept"));

    // The language routine leaves text 0 of every line until the next showing.
    popup->RebuildControls();
    for (int i = 0; i < SWITCH_POPUP_LABELS; ++i) {
        CString expected;
        expected.Format(L"%d.0", i);
        EXPECT_EQ(Label(i), expected) << i;
    }
}

TEST_F(SwitchPopup, SitsCentredBelowTheTitleWithItsLabelsInClientPixels)
{
    Show(0);
    RECT window;
    popup->GetWindowRect(&window);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 30);
    EXPECT_EQ(window.right, 640);
    EXPECT_EQ(window.bottom, 450);
    const RECT expected[SWITCH_POPUP_LABELS] = {
        {15, 6, 615, 36},    {15, 36, 165, 66},   {30, 66, 630, 96},   {30, 96, 630, 126},  {30, 127, 630, 157},
        {186, 157, 312, 187}, {330, 157, 456, 187}, {15, 206, 615, 236}, {30, 237, 630, 267}, {186, 267, 312, 297},
        {330, 267, 456, 297}, {15, 316, 615, 346}, {186, 347, 312, 377}, {330, 347, 456, 377},
    };
    for (int i = 0; i < SWITCH_POPUP_LABELS; ++i) {
        RECT r;
        popup->m_labels[i].GetWindowRect(&r);
        EXPECT_EQ(r.left, expected[i].left) << i;
        // GetWindowRect gives screen coordinates and the pop-up starts at y = 30, so 30 is taken
        // off. Its left edge is 0, so x needs no correction.
        EXPECT_EQ(r.top - 30, expected[i].top) << i;
        EXPECT_EQ(r.right, expected[i].right) << i;
        EXPECT_EQ(r.bottom - 30, expected[i].bottom) << i;
        EXPECT_EQ(popup->m_labels[i].GetDlgCtrlID(), 6810 + i);
    }
    EXPECT_EQ(popup->m_labels[14].GetSafeHwnd(), nullptr);
    // Its own background: a white frame round black, nothing of the inclinometer warning.
    EXPECT_EQ(RunScreenColor(1, 200), 0xFFFFFFu);
    EXPECT_EQ(RunScreenColor(638, 200), 0xFFFFFFu);
    EXPECT_EQ(RunScreenColor(320, 31), 0xFFFFFFu);
    // This point lies below the last labels, which end at 377 + 30 = 407, so it samples the bare
    // background.
    EXPECT_EQ(RunScreenColor(500, 430), 0x000000u);
}

TEST_F(SwitchPopup, AlarmCycleWithTheRunPage)
{
    // The run page raises the pop-up, the first F1 closes it, the alarm input goes off: the
    // next alarm needs two presses again.
    theMachineState.ParamBlock[1][20] = 0x10;
    theMachineState.RxData[2][11] = 1;
    // Timer messages are sent by hand, so the test does not wait for real ticks. The slow one
    // raises the pop-up, the fast one notices that the input went off.
    page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0);
    ASSERT_EQ(theMachineState.RequestedPage.load(), 26);
    ASSERT_EQ(theMachineState.PopupAlarmMode.load(), 1);
    popup->OnEnterPage();
    PopupKey(KEYCODE_F1);
    EXPECT_EQ(theMachineState.PopupAlarmPressCount.load(), 1);
    theMachineState.RxData[2][11] = 0;
    page->SendMessage(WM_TIMER, RUN_TIMER_FAST, 0);
    EXPECT_EQ(theMachineState.PopupAlarmPressCount.load(), 0);
    theMachineState.RxData[2][11] = 1;
    page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0);
    ASSERT_EQ(theMachineState.RequestedPage.load(), 26);
    popup->OnEnterPage();
    PopupKey(KEYCODE_F1);
    // Had the count survived the pause, this press would have been the second one and would have
    // set 0x08.
    EXPECT_EQ(Flags() & 0x08, 0);
    page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0);
    popup->OnEnterPage();
    PopupKey(KEYCODE_F1);
    EXPECT_EQ(Flags() & 0x08, 0x08);
    EXPECT_EQ(theMachineState.PopupAlarmAccepted.load(), 1);
    // With page 3 requested beforehand, a renewed raise would show up as 26 although the alarm
    // input is still on.
    theMachineState.RequestedPage = 3;
    page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3) << "an accepted alarm is not raised again";
}

}  // namespace
