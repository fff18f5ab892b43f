// Section [21] of stringbox.ini in the seven shipped language files: each file loads under the
// loader's rules and gives page 21's title and the choice texts of items 2, 6 and 10 (entry 0
// for a code outside the range, entry n + 1 for code n), short enough for their labels.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "machine/MachineState.h"
#include "operation/DeviceInfoDlg.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Display width in half-width places: a character above U+2E80 takes two.
int HalfWidthPlaces(const CString& text)
{
    int places = 0;
    for (wchar_t c : text.str())
        places += c >= 0x2E80 ? 2 : 1;
    return places;
}

TEST(DeviceInfoTexts, EveryLanguageFileHasTheChoiceTexts)
{
    const fs::path root = fs::temp_directory_path() / ("deviceinfo-texts-" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources/VornZN", root / "VornZN", fs::copy_options::recursive);
    SetDeviceRoot(root.string());
    const wchar_t* const folders[] = {L"CH", L"EN", L"FR", L"GR", L"ITA", L"TUR", L"SPN"};
    struct Item {
        int item;
        int entries;
    } const items[] = {{2, 13}, {6, 4}, {10, 4}};
    for (int language = 0; language <= 6; ++language) {
        const std::string name = CString(folders[language]).ToUtf8();
        theMachineState.Language = static_cast<BYTE>(language);
        theMachineState.LanguageFolder = CString(L"\\VornZN\\languages\\") + folders[language] + L"\\";
        for (CString& text : theMachineState.ItemValueTexts)
            text.Empty();
        theMachineState.PageTitleTexts[DEVICE_INFO_PAGE * TITLE_VARIANTS].Empty();
        ASSERT_EQ(theMachineState.LoadStringBox(), CString(L"OK")) << name;
        const CString& title = theMachineState.PageTitleText(DEVICE_INFO_PAGE, 0);
        EXPECT_FALSE(title.IsEmpty()) << name;
        EXPECT_LE(HalfWidthPlaces(title), 22) << name;  // 370 pixels at 32
        for (const Item& item : items) {
            for (int entry = 0; entry < item.entries; ++entry) {
                const CString& text = theMachineState.ItemValueText(DEVICE_INFO_PAGE, item.item, entry);
                EXPECT_FALSE(text.IsEmpty()) << name << " item " << item.item << " entry " << entry;
                EXPECT_LE(HalfWidthPlaces(text), 20) << name << " item " << item.item << " entry " << entry;
            }
            // Nothing past the last entry.
            EXPECT_TRUE(theMachineState.ItemValueText(DEVICE_INFO_PAGE, item.item, item.entries).IsEmpty()) << name;
        }
        // Entry 0 is the text of a code outside the range, the same word for all three items.
        EXPECT_EQ(theMachineState.ItemValueText(DEVICE_INFO_PAGE, 2, 0),
                  theMachineState.ItemValueText(DEVICE_INFO_PAGE, 10, 0)) << name;
    }
    theMachineState.Language = 5;
    theMachineState.LanguageFolder = L"\\VornZN\\languages\\TUR\\";
    ASSERT_EQ(theMachineState.LoadStringBox(), CString(L"OK"));
    EXPECT_EQ(theMachineState.ItemValueText(DEVICE_INFO_PAGE, 2, 12), CString(L"Diğer şasi"));

    theMachineState.Language = 0;
    for (CString& text : theMachineState.ItemValueTexts)
        text.Empty();
    theMachineState.PageTitleTexts[DEVICE_INFO_PAGE * TITLE_VARIANTS].Empty();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
