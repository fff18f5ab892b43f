// Page 45 and the switch of language: the cursor, the wrap over the selectable rows, the stored
// choice, the reload of the texts from the new folder, every language routine in its order,
// and a switch while the storage is not ready.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "platform/Kernel.h"
#include "settings/LanguageDlg.h"
#include "settings/LanguageRoutines.h"
#include "tests/operation/runpage/RunPageTestSupport.h"
#include "tests/support/E2e.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& text)
{
    // Binary mode keeps the \r\n pairs and the zero byte exactly as given. The stream is a
    // temporary, so the file is closed before the function returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class LanguagePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() / ("language-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_root / "VornKW");
        // The order matters: the index is the language number, so language 3 loads its texts from
        // GR.
        const char* folders[] = {"CH", "EN", "FR", "GR", "ITA", "TUR", "SPN"};
        for (int k = 0; k < 7; ++k)
            WriteFile(m_root / "VornZN" / "languages" / folders[k] / "stringbox.ini",
                      std::string("[1]\r\nL_0_0=caption ") + folders[k] + "\r\n[45]\r\nL_0_0=row0 " + folders[k] +
                          "\r\nL_7_0=spare\r\n[99]\r\n");
        // The root must be set before LoadLanguage and LoadStringBox below, which are meant to
        // read the files just written under it.
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        static bool once = false;
        if (!once) {
            RegisterGeneratedPictures();
            RegisterPlainPageTemplate();
            once = true;
        }
        EnsureAllSharedFonts();
        ResetMachineForRunPage();
        // The stored choice is a single byte holding the language number. The count form of
        // std::string is needed because a "\0" literal would give an empty file.
        WriteFile(m_root / "VornKW" / "Ch_En.vorn", std::string(1, '\0'));
        theMachineState.LoadLanguage();
        theMachineState.LoadStringBox();
        LanguageRoutines().Clear();
        page = std::make_unique<CLanguageDlg>();
        ASSERT_TRUE(page->Create(LANGUAGE_TEMPLATE, nullptr));
    }
    void TearDown() override
    {
        page.reset();
        SettleLoop();
        // The routines set by a test hold a reference to its local vector, so they must not stay
        // registered after it.
        LanguageRoutines().Clear();
        SetStorageReady(true);
        theMachineState.Language = 0;
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // clean-up.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    void Enter()
    {
        theMachineState.RequestedPage = LANGUAGE_PAGE;
        page->OnEnterPage();
        page->ShowWindow(SW_SHOW);
        SettleLoop();
    }
    void Key(BYTE code) { page->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }
    // Returns the only red row, -1 when there is none and -2 when there are several, so comparing
    // with the cursor row also proves that no second row stayed red.
    int RedRow() const
    {
        int red = -1;
        for (int row = 0; row < LANGUAGE_ROWS; ++row)
            if (page->m_rows[row].m_crBack == LABEL_RED)
                red = red == -1 ? row : -2;
        return red;
    }
    std::string LanguageFile() const { return testsupport::ReadTextFile((m_root / "VornKW" / "Ch_En.vorn").string()); }

    fs::path m_root;
    std::unique_ptr<CLanguageDlg> page;
};

// Languages 7 and 200 have no selectable row, so the cursor falls back to row 0. Row 7 exists and
// has a text, but stays grey.
TEST_F(LanguagePage, CursorStandsOnThePresentLanguage)
{
    struct Case {
        BYTE language;
        int row;
    } cases[] = {{0, 0}, {3, 3}, {6, 6}, {7, 0}, {200, 0}};
    for (const Case& c : cases) {
        theMachineState.Language = c.language;
        Enter();
        EXPECT_EQ(page->CursorRow, c.row) << int(c.language);
        EXPECT_EQ(RedRow(), c.row) << int(c.language);
        EXPECT_EQ(page->m_rows[7].m_crBack, LABEL_GREY);
    }
    EXPECT_EQ(page->m_rows[0].m_strText, CString(L"row0 CH"));
}

TEST_F(LanguagePage, UpAndDownWrapOverTheSelectableRows)
{
    Enter();
    Key(KEYCODE_F4);
    EXPECT_EQ(page->CursorRow, 6);  // row 7 is grey
    EXPECT_EQ(page->m_keys[3].m_crBack, LABEL_RED);
    // KEYCODE_NONE stands for the release: the key is red while held and navy again afterwards.
    Key(KEYCODE_NONE);
    EXPECT_EQ(page->m_keys[3].m_crBack, LABEL_NAVY);
    Key(KEYCODE_F5);
    EXPECT_EQ(page->CursorRow, 0);
    for (int row = 1; row <= 6; ++row) {
        Key(KEYCODE_F5);
        EXPECT_EQ(page->CursorRow, row);
        EXPECT_EQ(RedRow(), row);
    }
    Key(KEYCODE_F5);
    EXPECT_EQ(page->CursorRow, 0);
}

// No timer message is sent here, so page 3 must be requested by the key press itself.
TEST_F(LanguagePage, ThePresentLanguageReturnsAtOnceWithoutAReload)
{
    Enter();
    Key(KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(page->m_status.m_strText, CString(L" "));
    EXPECT_EQ(theMachineState.Language.load(), 0);
}

// Routines are set for page 4 and page 28 together, and each switch must call just one of them: 28
// for English, 4 for Chinese. The switch has two steps. F6 stores the choice and shows the
// message, and the timer then reloads the texts, calls the routines and requests page 3.
TEST_F(LanguagePage, SwitchStoresTheChoiceReloadsAndCallsEveryRoutineInOrder)
{
    std::vector<int> called;
    for (int p : {1, 2, 36, 3, 4, 28, 26, 18, 53})
        LanguageRoutines().Set(p, [&called, p] { called.push_back(p); });
    Enter();
    Key(KEYCODE_F5);  // English
    Key(KEYCODE_F6);
    EXPECT_EQ(page->m_status.m_strText, CString(L"正在进行语言切换，请稍等..."));  // the language still in force
    EXPECT_EQ(theMachineState.Language.load(), 1);
    EXPECT_EQ(LanguageFile(), std::string(1, '\x01'));
    EXPECT_EQ(theMachineState.RequestedPage.load(), LANGUAGE_PAGE);
    // The timer message is sent by hand, so the state between the two steps can be checked without
    // waiting for real time.
    page->SendMessage(WM_TIMER, LANGUAGE_RELOAD_TIMER, 0);
    EXPECT_EQ(theMachineState.PageLineText(1, 0, 0), CString(L"caption EN"));
    EXPECT_EQ(called, (std::vector<int>{1, 2, 36, 3, 28, 26, 18, 53}));
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    EXPECT_EQ(page->m_status.m_strText, CString(L" "));

    // Back to Chinese: the Chinese lamp pages, not the others.
    called.clear();
    Enter();
    EXPECT_EQ(page->CursorRow, 1);
    Key(KEYCODE_F4);
    Key(KEYCODE_F6);
    EXPECT_EQ(page->m_status.m_strText, CString(L"Language changing,Please wait..."));
    page->SendMessage(WM_TIMER, LANGUAGE_RELOAD_TIMER, 0);
    EXPECT_EQ(called, (std::vector<int>{1, 2, 36, 3, 4, 26, 18, 53}));
    EXPECT_EQ(theMachineState.PageLineText(1, 0, 0), CString(L"caption CH"));
}

TEST_F(LanguagePage, StorageNotReadyKeepsTheFileButSwitchesEveryText)
{
    Enter();
    for (int i = 0; i < 3; ++i)
        Key(KEYCODE_F5);  // German
    // Storage goes away only after the page was entered, so just the saving is hit. The file keeps
    // its 0 while Language becomes 3 and the German texts are still loaded.
    SetStorageReady(false);
    Key(KEYCODE_F6);
    page->SendMessage(WM_TIMER, LANGUAGE_RELOAD_TIMER, 0);
    EXPECT_EQ(LanguageFile(), std::string(1, '\0'));
    EXPECT_EQ(theMachineState.Language.load(), 3);
    EXPECT_EQ(theMachineState.LanguageFolder, CString(L"\\VornZN\\languages\\GR\\"));
    EXPECT_EQ(theMachineState.PageLineText(1, 0, 0), CString(L"caption GR"));
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
}

TEST(LanguageRoutineOrder, OneListWithTheLampPagesOfTheNewLanguage)
{
    // The two orders differ in one place: between 3 and 8 Chinese has pages 4 to 7, the other
    // languages have 28 to 34. Set accepts a page only if it belongs to the list, so 20 is refused
    // and 44 is taken.
    LanguageRoutineList list;
    const std::vector<int> chinese = {1,  2,  36, 23, 24, 25, 3,  4,  5,  6,  7,  8,  42, 9,  10, 38, 41, 12, 13,
                                      14, 15, 16, 17, 39, 26, 18, 44, 59, 52, 53};
    EXPECT_EQ(list.PagesFor(0), chinese);
    const std::vector<int> other = {1,  2,  36, 23, 24, 25, 3,  28, 29, 30, 31, 32, 33, 34, 8,  42, 9,  10, 38,
                                    41, 12, 13, 14, 15, 16, 17, 39, 26, 18, 44, 59, 52, 53};
    for (BYTE language = 1; language <= 6; ++language)
        EXPECT_EQ(list.PagesFor(language), other);
    EXPECT_FALSE(list.Set(20, [] {}));  // the affirmance page has no language routine
    EXPECT_TRUE(list.Set(44, [] {}));
}

}  // namespace
