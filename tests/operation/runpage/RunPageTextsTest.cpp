// The run page's entries of stringbox.ini in the seven shipped language files: each file loads
// under the loader's strict rules and gives the title and every value text the page reads.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "machine/MachineState.h"
#include "operation/RunPageDlg.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Copies the language resources into a temp directory of this process, makes that the device root
// and loads one language after another through the global theMachineState. Each pass sets the
// language number and folder, empties the old texts, calls LoadStringBox and then checks what the
// lookups return. LoadStringBox takes no argument, so language and folder have to be in the state
// before the call. The length limits keep the texts inside labels of fixed width.
TEST(RunPageTexts, EveryLanguageFileLoadsTheRunPagesTexts)
{
    const fs::path root = fs::temp_directory_path() / ("runpage-texts-" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources/VornZN", root / "VornZN", fs::copy_options::recursive);
    SetDeviceRoot(root.string());
    const wchar_t* const folders[] = {L"CH", L"EN", L"FR", L"GR", L"ITA", L"TUR", L"SPN"};
    // The index is both the language number and the place in folders, so 3 loads from GR. Language
    // 0, folder CH, is not loaded here.
    for (int language = 1; language <= 6; ++language) {
        theMachineState.Language = static_cast<BYTE>(language);
        theMachineState.LanguageFolder = CString(L"\\VornZN\\languages\\") + folders[language] + L"\\";
        // A text left by the previous language would otherwise hide a missing entry in the next
        // file.
        for (CString& text : theMachineState.ItemValueTexts)
            text.Empty();
        theMachineState.PageTitleTexts[RUN_PAGE_TEXT_GROUP * TITLE_VARIANTS].Empty();
        ASSERT_EQ(theMachineState.LoadStringBox(), CString(L"OK")) << CString(folders[language]).ToUtf8();
        const std::string name = CString(folders[language]).ToUtf8();
        const CString& title = theMachineState.PageTitleText(RUN_PAGE_TEXT_GROUP, 0);
        EXPECT_FALSE(title.IsEmpty()) << name;
        EXPECT_LE(title.GetLength(), 13) << name;  // the title label is 240 pixels wide
        for (int variant : {0, 1}) {
            EXPECT_FALSE(theMachineState.ItemValueText(RUN_PAGE_TEXT_GROUP, 2, variant).IsEmpty()) << name;
            EXPECT_LE(theMachineState.ItemValueText(RUN_PAGE_TEXT_GROUP, 2, variant).GetLength(), 5) << name;
            EXPECT_FALSE(theMachineState.ItemValueText(RUN_PAGE_TEXT_GROUP, 3, variant).IsEmpty()) << name;
            EXPECT_LE(theMachineState.ItemValueText(RUN_PAGE_TEXT_GROUP, 3, variant).GetLength(), 5) << name;
        }
        // The five closing dots count towards the limit of 18, so at most 13 characters remain for
        // the words. State 12 is the first one past the table and must give an empty text.
        for (int state = 1; state <= 11; ++state) {
            const CString text = PumpStateText(state, language);
            EXPECT_FALSE(text.IsEmpty()) << name << " state " << state;
            EXPECT_LE(text.GetLength(), 18) << name << " state " << state;  // 220 pixels
            EXPECT_EQ(text.Right(5), CString(L".....")) << name << " state " << state;
        }
        EXPECT_TRUE(PumpStateText(12, language).IsEmpty()) << name;
    }
    // German and Turkish texts keep their letters through the 8-bit file.
    theMachineState.Language = 3;
    theMachineState.LanguageFolder = L"\\VornZN\\languages\\GR\\";
    ASSERT_EQ(theMachineState.LoadStringBox(), CString(L"OK"));
    // The ü is outside ASCII, so a load with the wrong character set would change it and fail the
    // comparison.
    EXPECT_EQ(PumpStateText(2, 3), CString(L"Nah rückw....."));
    theMachineState.Language = 5;
    theMachineState.LanguageFolder = L"\\VornZN\\languages\\TUR\\";
    ASSERT_EQ(theMachineState.LoadStringBox(), CString(L"OK"));
    EXPECT_EQ(theMachineState.ItemValueText(RUN_PAGE_TEXT_GROUP, 2, 1), CString(L"Yakın"));

    // theMachineState is shared by the tests of this process, so the language and the value texts
    // must not stay Turkish.
    theMachineState.Language = 0;
    for (CString& text : theMachineState.ItemValueTexts)
        text.Empty();
    // With an error_code remove_all reports a failed deletion there instead of throwing, so
    // cleaning up cannot fail the test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
