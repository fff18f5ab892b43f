// Section [26] of the seven shipped language files: every line the forced-function pop-up reads
// is there, in each mode, and fits its label at the label's font.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "machine/MachineState.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Width in ems: what GBK encodes in one byte takes half an em, everything else a whole one.
double Ems(const CString& text)
{
    double ems = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        ems += text[i] < 0x2E80 ? 0.5 : 1.0;
    return ems;
}

struct Entry {
    int line;
    int variant;
    int width;      // pixels of its label
    bool heiFont;   // "黑体" 32 / 24, else "宋体" 28 / 26
};
// Every text the pop-up shows (line i text 0 for label i, the switch states' text 1, the alarm
// texts), with the label that shows it.
constexpr Entry kEntries[] = {
    {0, 0, 600, true},  {0, 1, 600, true},  {0, 2, 600, true},  {1, 0, 150, true},  {2, 0, 600, false},
    {3, 0, 600, false}, {3, 1, 600, false}, {4, 0, 600, false}, {4, 1, 600, false}, {4, 2, 600, false},
    {5, 0, 126, true},  {6, 0, 126, true},  {7, 0, 600, true},  {7, 1, 600, true},  {8, 0, 600, false},
    {9, 0, 126, true},  {10, 0, 126, true}, {11, 0, 600, true}, {11, 1, 600, true}, {12, 0, 126, true},
    {13, 0, 126, true},
};

TEST(SwitchPopupTexts, EveryLanguageHasEachLineAndItFitsItsLabel)
{
    const fs::path root = fs::temp_directory_path() / ("popup-texts-" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources/VornZN", root / "VornZN", fs::copy_options::recursive);
    SetDeviceRoot(root.string());
    const wchar_t* const folders[] = {L"CH", L"EN", L"FR", L"GR", L"ITA", L"TUR", L"SPN"};
    for (int language = 0; language <= 6; ++language) {
        const std::string name = CString(folders[language]).ToUtf8();
        theMachineState.Language = static_cast<BYTE>(language);
        theMachineState.LanguageFolder = CString(L"\\VornZN\\languages\\") + folders[language] + L"\\";
        for (CString& text : theMachineState.PageLineTexts)
            text.Empty();
        ASSERT_EQ(theMachineState.LoadStringBox(), CString(L"OK")) << name;
        for (const Entry& e : kEntries) {
            const CString& text = theMachineState.PageLineText(26, e.line, e.variant);
            EXPECT_FALSE(text.IsEmpty()) << name << " L_" << e.line << "_" << e.variant;
            const int em = e.heiFont ? (language == 0 ? 32 : 24) : (language == 0 ? 28 : 26);
            EXPECT_LE(Ems(text) * em, e.width) << name << " L_" << e.line << "_" << e.variant << ": " << text.ToUtf8();
        }
        // The switch states differ between off and on.
        for (int line : {0, 7, 11})
            EXPECT_NE(theMachineState.PageLineText(26, line, 0), theMachineState.PageLineText(26, line, 1)) << name;
    }
    theMachineState.Language = 0;
    for (CString& text : theMachineState.PageLineTexts)
        text.Empty();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
