// Page 20: the request it sends, the 1500 ms wait for the controller's acknowledgement, the
// controller's year kept as ServiceAgeBase, and a request that never outlives the page.
#include <gtest/gtest.h>
#include <memory>
#include "settings/StartAffirmDlg.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace {

class StartAffirm : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool once = false;
        if (!once) {
            RegisterGeneratedPictures();
            RegisterPlainPageTemplate();
            once = true;
        }
        EnsureAllSharedFonts();
        ResetMachineForRunPage();
        page = std::make_unique<CStartAffirmDlg>();
        ASSERT_TRUE(page->Create(START_AFFIRM_TEMPLATE, nullptr));
        Enter();
    }
    void TearDown() override
    {
        page.reset();
        SettleLoop();
        theMachineState.Language = 0;
    }
    // As the switcher shows the page and its first timer ticks come.
    void Enter()
    {
        theMachineState.RequestedPage = START_AFFIRM_PAGE;
        theMachineState.DisplayStatus = DISPLAY_SHOWN;
        page->OnEnterPage();
        page->ShowWindow(SW_SHOW);
        SettleLoop();
    }
    void Tick(UINT_PTR id) { page->SendMessage(WM_TIMER, id, 0); }
    void Key(BYTE code) { page->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }
    static BYTE Request() { return theMachineState.ParamBlock[9][8].load(); }
    std::unique_ptr<CStartAffirmDlg> page;
};

TEST_F(StartAffirm, AcknowledgedAffirmationKeepsTheControllersYearAndShowsTheRunPage)
{
    Tick(1);
    EXPECT_EQ(page->AffirmReady, 1);
    Tick(2);
    EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_SENDING);
    theMachineState.RxData[3][8] = 0xE8;  // 2024
    theMachineState.RxData[3][9] = 0x07;
    theMachineState.RxData[9][8] = 1;     // the controller's acknowledgement
    Key(KEYCODE_F6);
    EXPECT_EQ(theMachineState.ServiceAgeBase.load(), 2024u);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(theMachineState.RxData[9][8].load(), 0);
    EXPECT_EQ(Request(), 0);  // withdrawn once taken
    EXPECT_EQ(page->m_result.m_strText, CString(L"开机确认"));
}

TEST_F(StartAffirm, WithoutAnAnswerThePageStaysAndTheRequestIsSentUntilLeft)
{
    Tick(1);
    Key(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), START_AFFIRM_PAGE);
    EXPECT_EQ(Request(), 1);
    EXPECT_EQ(page->m_keys[5].m_crBack, LABEL_RED);
    EXPECT_EQ(theMachineState.ServiceAgeBase.load(), 0u);
    // An acknowledgement that came in between is taken by the next F6.
    theMachineState.RxData[9][8] = 1;
    theMachineState.RxData[3][8] = 0xE9;
    theMachineState.RxData[3][9] = 0x07;
    Key(KEYCODE_F6);
    EXPECT_EQ(theMachineState.ServiceAgeBase.load(), 2025u);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    Key(KEYCODE_NONE);
    EXPECT_EQ(page->m_keys[5].m_crBack, LABEL_NAVY);
}

TEST_F(StartAffirm, APendingRequestNeverOutlivesThePage)
{
    struct Case {
        const char* how;
        BYTE key;  // 0: another page requested
        int requested;
    } cases[] = {{"F1", KEYCODE_F1, 3}, {"F2", KEYCODE_F2, 24}, {"a pop-up or any other page", 0, 26}};
    for (const Case& c : cases) {
        Enter();
        Tick(1);
        theMachineState.ParamBlock[9][8] = 1;  // as F6 left it without an answer
        if (c.key) {
            Key(c.key);
        } else {
            theMachineState.RequestedPage = static_cast<BYTE>(c.requested);
            page->ShowWindow(SW_HIDE);
            Tick(AFFIRM_LEAVE_TIMER);
        }
        EXPECT_EQ(theMachineState.RequestedPage.load(), c.requested) << c.how;
        EXPECT_EQ(Request(), 0) << c.how;
    }
    // Re-entered: the first fast tick clears a request left over, before the page may send.
    Enter();
    theMachineState.ParamBlock[9][8] = 1;
    Tick(1);
    EXPECT_EQ(Request(), 0);
}

TEST_F(StartAffirm, TextsFollowTheLanguageOnEveryEntry)
{
    EXPECT_EQ(page->m_title.m_strText, CString(L"开机确认"));
    page->m_result.m_strText = L"old";
    theMachineState.Language = 3;
    Enter();
    EXPECT_EQ(page->m_title.m_strText, CString(L"Start Machine Affirmance "));
    EXPECT_EQ(page->m_lines[2].m_strText, CString(L"Warmly Notice:"));
    EXPECT_EQ(page->m_keys[1].m_strText, CString(L"Menu"));
    EXPECT_EQ(page->m_result.m_strText, CString(L""));
    CRect r;
    page->m_lines[3].GetWindowRect(&r);
    EXPECT_EQ(r, CRect(0, 300, 550, 340));
}

}  // namespace
