// The service pages' sections of the seven shipped language files: every entry the input/output
// and valve current pages read is there and fits its label at the label's font.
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
// The widest line of a text with line breaks.
double WidestLineEms(const CString& text)
{
    double widest = 0, line = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == L'\n') {
            widest = std::max(widest, line);
            line = 0;
        } else {
            line += text[i] < 0x2E80 ? 0.5 : 1.0;
        }
    }
    return std::max(widest, line);
}

// Keys with an action on pages 28 to 34 (F1 to F5).
constexpr bool kKeyActions[7][5] = {
    {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1},
};
// Page 42's caption widths in pixels: columns of the upper block, then of the lower block.
int Page42CaptionWidth(int n)
{
    if (n < 6)
        return 132;
    if (n < 12)
        return 136;
    if (n < 18)
        return 100;
    if (n < 23)
        return 132;
    return 110;  // up to the angle cell, which lies above the rest
}

class ServiceTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = fs::temp_directory_path() / ("service-texts-" + std::to_string(getpid()));
        fs::create_directories(root);
        fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources/VornZN", root / "VornZN", fs::copy_options::recursive);
        SetDeviceRoot(root.string());
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        theMachineState.Language = 0;
    }
    static bool Load(int language)
    {
        static const wchar_t* const folders[] = {L"CH", L"EN", L"FR", L"GR", L"ITA", L"TUR", L"SPN"};
        theMachineState.Language = static_cast<BYTE>(language);
        theMachineState.LanguageFolder = CString(L"\\VornZN\\languages\\") + folders[language] + L"\\";
        for (CString& text : theMachineState.PageLineTexts)
            text.Empty();
        for (CString& text : theMachineState.PageTitleTexts)
            text.Empty();
        for (CString& text : theMachineState.SoftKeyTexts)
            text.Empty();
        return theMachineState.LoadStringBox() == CString(L"OK");
    }
    static inline fs::path root;
};

TEST_F(ServiceTexts, ValveCurrentPagesInEveryLanguage)
{
    for (int language = 0; language <= 6; ++language) {
        ASSERT_TRUE(Load(language)) << language;
        for (int i = 0; i < 8; ++i) {
            const CString& text = theMachineState.PageLineText(8, i, 0);
            EXPECT_FALSE(text.IsEmpty()) << language << " [8] L_" << i;
            EXPECT_LE(Ems(text) * 28, i == 5 ? 306 : 292) << language << " " << text.ToUtf8();
        }
        for (int n = 0; n < 28; ++n) {
            const CString& text = theMachineState.PageLineText(42, n, 0);
            EXPECT_FALSE(text.IsEmpty()) << language << " [42] L_" << n;
            EXPECT_LE(Ems(text) * 28, Page42CaptionWidth(n)) << language << " " << text.ToUtf8();
        }
        for (int page : {8, 42}) {
            const CString& title = theMachineState.PageTitleText(page, 0);
            EXPECT_EQ(title.IsEmpty(), language == 0) << language << " [" << page << "] T_0_0";
            EXPECT_LE(Ems(title) * 24, 360) << title.ToUtf8();
        }
    }
}

TEST_F(ServiceTexts, InputOutputPagesOutsideChinese)
{
    for (int language = 1; language <= 6; ++language) {
        ASSERT_TRUE(Load(language)) << language;
        for (int page = 28; page <= 34; ++page) {
            const CString& title = theMachineState.PageTitleText(page, 0);
            EXPECT_FALSE(title.IsEmpty()) << language << " [" << page << "]";
            EXPECT_LE(Ems(title) * 32, 330) << title.ToUtf8();
            for (int n = 0; n < 11; ++n) {
                const CString& text = theMachineState.PageLineText(page, n, 0);
                EXPECT_FALSE(text.IsEmpty()) << language << " [" << page << "] L_" << n;
                EXPECT_LE(Ems(text) * 28, 519 - 8) << text.ToUtf8();
            }
            EXPECT_EQ(theMachineState.PageLineText(page, 11, 0).IsEmpty(), page != 28) << language << " " << page;
            for (int k = 0; k < 5; ++k) {
                const CString& key = theMachineState.SoftKeyText(page, k, 0);
                EXPECT_EQ(key.IsEmpty(), !kKeyActions[page - 28][k]) << language << " [" << page << "] K_" << k;
                EXPECT_LE(WidestLineEms(key) * 26, 60) << key.ToUtf8();
            }
        }
    }
}

}  // namespace
