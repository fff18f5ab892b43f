// Pages 24 and 25: the cursor and its wraps over grey rows, the rows greyed by the language and
// by the remote-control type (and the cursor leaving a row that turns grey), and what F6 opens.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "machine/ServicePasswords.h"
#include "operation/ActiveFaultsDlg.h"
#include "operation/SQLiteMutex.h"
#include "platform/Kernel.h"
#include "settings/ParamMenuDlg.h"
#include "settings/ParamPageModel.h"
#include "settings/SysFuncMenuDlg.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

// Holds the arguments of the latest password entry a page asked for. A which of -1 means that none
// was started, because RecordEntry overwrites it with the enum value.
struct StartedEntry {
    int which = -1;
    int target = 0;
    int ret = 0;
    BYTE maintenance = 0;
};
// Kept at namespace scope because the starter is installed as a plain function pointer, which
// cannot carry a reference to the fixture.
StartedEntry g_started;
void RecordEntry(ServicePassword which, int target, int ret, BYTE maintenance)
{
    g_started = {static_cast<int>(which), target, ret, maintenance};
}

// Creates both menus and the fault page for each test and routes password entries into g_started,
// so a test can check what a password row asked for without running a password dialog.
class MenuPages : public SettingsPageFixture {
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        g_started = {};
        SetPasswordEntryStarter(&RecordEntry);
        ASSERT_TRUE(activeFaults.Create(102, nullptr));
        ASSERT_TRUE(sysMenu.Create(102, nullptr));
        ASSERT_TRUE(paramMenu.Create(102, nullptr));
    }
    void TearDown() override
    {
        // Removes the recorder before the base fixture tears down, so it does not stay installed
        // beyond this test.
        SetPasswordEntryStarter(nullptr);
        SettingsPageFixture::TearDown();
    }
    // Presses one key several times and notes the cursor after each press. The cursor comes in by
    // reference so that it is read anew every time; the starting row is not in the result.
    static std::vector<int> Presses(CWnd& page, BYTE code, int& cursor, int times)
    {
        std::vector<int> rows;
        for (int i = 0; i < times; ++i) {
            Key(page, code);
            rows.push_back(cursor);
        }
        return rows;
    }
    // Counts the rows with a red background. A result of 1 shows that a cursor move also repainted
    // the row it left. The array length is a template parameter because the two menus differ in
    // their number of rows.
    template <size_t N>
    static int RedRows(CColorLabel (&rows)[N])
    {
        int red = 0;
        for (CColorLabel& row : rows)
            red += row.m_crBack == LABEL_RED ? 1 : 0;
        return red;
    }

    CActiveFaultsDlg activeFaults;
    // Built with a reference to activeFaults, so activeFaults has to be declared first: members
    // are constructed in declaration order and destroyed in reverse.
    CSysFuncMenuDlg sysMenu{activeFaults};
    CParamMenuDlg paramMenu;
};

TEST_F(MenuPages, SystemMenuCursorWrapsBothWaysAndSkipsAGreyRow)
{
    EXPECT_EQ(sysMenu.CursorRow, 0);
    EXPECT_EQ(sysMenu.m_rows[0].m_crBack, LABEL_RED);
    // F4 moves up and F5 moves down. From row 0 the first F4 wraps to row 8, the last one, and
    // from there F5 wraps back to row 0.
    EXPECT_EQ(Presses(sysMenu, KEYCODE_F4, sysMenu.CursorRow, 2), (std::vector<int>{8, 7}));
    EXPECT_EQ(Presses(sysMenu, KEYCODE_F5, sysMenu.CursorRow, 3), (std::vector<int>{8, 0, 1}));
    // Painting the row grey is enough to make the cursor skip it. The cursor stands on row 1 here,
    // so F5 lands on 3 and F4 then returns to 1.
    sysMenu.m_rows[2].m_crBack = LABEL_GREY;
    EXPECT_EQ(Presses(sysMenu, KEYCODE_F5, sysMenu.CursorRow, 1), (std::vector<int>{3}));
    EXPECT_EQ(Presses(sysMenu, KEYCODE_F4, sysMenu.CursorRow, 1), (std::vector<int>{1}));
    EXPECT_EQ(RedRows(sysMenu.m_rows), 1);
    EXPECT_EQ(sysMenu.m_rows[3].m_crBack, LABEL_NAVY);
    // the pressed face is red until the release
    sysMenu.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_F5, 4);
    EXPECT_EQ(sysMenu.m_keys[4].m_crBack, LABEL_RED);
    sysMenu.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_NONE, 4);
    EXPECT_EQ(sysMenu.m_keys[4].m_crBack, LABEL_NAVY);
}

TEST_F(MenuPages, LanguageChangeGreysTheExpertRowAndTheCursorMovesOn)
{
    sysMenu.RebuildControls();
    EXPECT_EQ(sysMenu.m_rows[2].m_crBack, LABEL_NAVY) << "in Chinese nothing is grey";
    Key(sysMenu, KEYCODE_F5);
    Key(sysMenu, KEYCODE_F5);
    ASSERT_EQ(sysMenu.CursorRow, 2);
    // The cursor is on row 2 at this moment, so the rebuild greys the very row it stands on and
    // has to move it to row 3 and paint that one red.
    theMachineState.Language = 1;
    sysMenu.RebuildControls();
    EXPECT_EQ(sysMenu.m_rows[2].m_crBack, LABEL_GREY);
    EXPECT_EQ(sysMenu.CursorRow, 3);
    EXPECT_EQ(sysMenu.m_rows[3].m_crBack, LABEL_RED);
    EXPECT_EQ(sysMenu.m_rows[1].m_strText, CString(L"Modify Parameter"));
    // Switching back must remove the grey again and still leave a single red row.
    theMachineState.Language = 0;
    sysMenu.RebuildControls();
    EXPECT_EQ(sysMenu.m_rows[2].m_crBack, LABEL_NAVY);
    EXPECT_EQ(RedRows(sysMenu.m_rows), 1);
}

// Walks every row of the system menu with F6. Rows with a password request page 23 and hand over
// the real target, with page 24 as the page to return to; the others request their page directly.
// Row 0 depends on the language: page 4 for language 0, page 28 for language 1.
TEST_F(MenuPages, SystemMenuRowsOpenTheirPages)
{
    struct Case {
        int row;
        BYTE language;
        int page;
        int password;  // -1: none
        int target;
    } cases[] = {
        {0, 0, 4, -1, 0},  {0, 1, 28, -1, 0}, {1, 0, 23, 1, 25}, {2, 0, 23, 1, 20}, {3, 0, 21, -1, 0},
        {4, 0, 18, -1, 0}, {5, 0, 23, 2, 48}, {6, 0, 54, -1, 0}, {7, 0, 23, 1, 56}, {8, 0, 59, -1, 0},
    };
    for (const Case& c : cases) {
        // Without this reset an entry from an earlier password row would still be there when a row
        // without a password expects -1.
        g_started = {};
        theMachineState.Language = c.language;
        // Puts the request back to the menu's own page, so that a row which requested nothing
        // cannot pass on the page left by the previous case.
        theMachineState.RequestedPage = 24;
        sysMenu.CursorRow = c.row;
        Key(sysMenu, KEYCODE_F6);
        EXPECT_EQ(theMachineState.RequestedPage, c.page) << "row " << c.row;
        EXPECT_EQ(g_started.which, c.password) << "row " << c.row;
        if (c.password >= 0) {
            EXPECT_EQ(g_started.target, c.target) << "row " << c.row;
            EXPECT_EQ(g_started.ret, 24);
            EXPECT_EQ(g_started.maintenance, 0);
        }
    }
    EXPECT_EQ(sysMenu.m_keys[5].m_crBack, LABEL_NAVY) << "F6 is not coloured";
    Key(sysMenu, KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage, 3);
}

TEST_F(MenuPages, ActiveFaultsRowShowsListPageOneEvenWithoutTheDatabase)
{
    activeFaults.m_nPage = 4;
    sysMenu.CursorRow = 4;
    Key(sysMenu, KEYCODE_F6);
    EXPECT_EQ(activeFaults.m_nPage, 1);
    EXPECT_EQ(theMachineState.RequestedPage, 18);
}

TEST_F(MenuPages, ABusyFaultDatabaseCostsTheKeyAtMostItsShortWait)
{
    // The mutex must exist before the thread starts, because the thread waits on it at once.
    ASSERT_TRUE(CreateSQLiteMutex());
    activeFaults.m_nFaultCount = 3;  // the list of an earlier load
    std::atomic<bool> held{false}, release{false};
    // The lock is taken on a second thread because a mutex can be acquired again by the thread
    // that already owns it, so holding it here would not block the key handler.
    std::thread logger([&] {
        WaitForSingleObject(SQLiteMutex, INFINITE);
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReleaseMutex(SQLiteMutex);
    });
    // The key may go out only after the other thread owns the mutex; otherwise the handler could
    // win the race and the test would measure an unblocked load.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    activeFaults.m_nPage = 2;
    sysMenu.CursorRow = 4;
    const auto start = std::chrono::steady_clock::now();
    Key(sysMenu, KEYCODE_F6);
    const auto took = std::chrono::steady_clock::now() - start;
    // The thread is released and joined before the checks. It uses held and release by reference,
    // so it must end before they leave scope.
    release = true;
    logger.join();
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_EQ(activeFaults.m_nFaultCount, 3) << "the list keeps what it held";
    EXPECT_EQ(activeFaults.m_nPage, 1);
    EXPECT_EQ(theMachineState.RequestedPage, 18);
}

TEST_F(MenuPages, ParameterMenuGreysTheCurrentRowsWithoutARemoteControl)
{
    // 0x03 and 0x13 differ in bit 4 alone, so the change from grey to navy further down comes from
    // the upper half of the byte; the lower half stays 3 throughout.
    theMachineState.ParamBlock[1][10] = 0x03;  // wizard item 5 = 0
    paramMenu.UpdateItemStates();
    for (int k = 3; k < 6; ++k)
        EXPECT_EQ(paramMenu.m_rows[k].m_crBack, LABEL_GREY) << k;
    // Setting CursorRow directly does not repaint, so the colours of rows 0 and 2 are set by hand
    // to match. From row 2, F5 then passes 3, 4 and 5 and wraps to 0.
    paramMenu.CursorRow = 2;
    paramMenu.m_rows[0].m_crBack = LABEL_NAVY;
    paramMenu.m_rows[2].m_crBack = LABEL_RED;
    EXPECT_EQ(Presses(paramMenu, KEYCODE_F5, paramMenu.CursorRow, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(Presses(paramMenu, KEYCODE_F4, paramMenu.CursorRow, 2), (std::vector<int>{0, 2}));

    theMachineState.ParamBlock[1][10] = 0x13;
    paramMenu.UpdateItemStates();
    for (int k = 3; k < 6; ++k)
        EXPECT_EQ(paramMenu.m_rows[k].m_crBack, LABEL_NAVY) << k;
    EXPECT_EQ(Presses(paramMenu, KEYCODE_F5, paramMenu.CursorRow, 4), (std::vector<int>{3, 4, 5, 0}));

    // greying the row under the cursor moves the cursor on as F5 would
    paramMenu.CursorRow = 0;
    // Two steps up from row 0 pass the wrap to row 5 and end on row 4, one of the rows about to
    // turn grey.
    Key(paramMenu, KEYCODE_F4);
    Key(paramMenu, KEYCODE_F4);
    ASSERT_EQ(paramMenu.CursorRow, 4);
    theMachineState.ParamBlock[1][10] = 0x03;
    paramMenu.UpdateItemStates();
    // From row 4 the next row down, 5, is grey as well, so the cursor runs on over the end to row
    // 0.
    EXPECT_EQ(paramMenu.CursorRow, 0);
    EXPECT_EQ(paramMenu.m_rows[0].m_crBack, LABEL_RED);
    EXPECT_EQ(RedRows(paramMenu.m_rows), 1);
}

TEST_F(MenuPages, ParameterMenuClearsTheTargetsEditEnabledBeforeRequestingIt)
{
    // All flags start at 1 so that the clearing by F6 can be seen. Entry k belongs to the page
    // opened by row k.
    BYTE flags[6] = {1, 1, 1, 1, 1, 1};
    const int targets[6] = {39, 44, 41, 12, 14, 16};
    for (int k = 0; k < 6; ++k)
        RegisterEditEnabled(targets[k], &flags[k]);
    for (int k = 0; k < 6; ++k) {
        paramMenu.CursorRow = k;
        Key(paramMenu, KEYCODE_F6);
        EXPECT_EQ(theMachineState.RequestedPage, targets[k]);
        EXPECT_EQ(flags[k], 0) << targets[k];
    }
    // The flags are locals of this test, so their addresses must be unregistered before it
    // returns.
    for (int target : targets)
        RegisterEditEnabled(target, nullptr);
    Key(paramMenu, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage, 24);
    // a page not built yet: the request goes out all the same
    paramMenu.CursorRow = 3;
    Key(paramMenu, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage, 12);
}

TEST_F(MenuPages, ParameterMenuTextsFollowTheLanguage)
{
    EXPECT_EQ(paramMenu.m_rows[1].m_strText, CString(L"常规泵送参数"));
    theMachineState.PageLineTexts[(25 * LINES_PER_PAGE + 1) * LINE_VARIANTS] = L"Pumping";
    theMachineState.Language = 1;
    paramMenu.RebuildControls();
    EXPECT_EQ(paramMenu.m_rows[1].m_strText, CString(L"Pumping"));
    EXPECT_EQ(paramMenu.m_keys[1].m_strText, CString(L"Ret-\nurn"));
}

}  // namespace
