/*
 * Gives settings page tests a fixture with a device folder of their own and a freshly initialised
 * machine state. Pictures, the page template and the application object are set up once per
 * process, and the fonts are kept between tests, while folder and state are renewed for every
 * test. A derived fixture must run this SetUp before it creates its page.
 */
#pragma once
// The settings pages on the screen of the test process: a temp device root, the shared fonts,
// the plain page template and the machine state as the start-up leaves it.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "ui/PlainPage.h"

// The position in specs is the index in Fonts, so the order must not change. Fonts that already
// have a handle are kept, which makes repeated calls harmless.
inline void EnsureSettingsFonts()
{
    struct Spec {
        const wchar_t* face;
        int weight;
        int height;
    } specs[SHARED_FONTS] = {{L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
                             {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20}};
    for (int i = 0; i < SHARED_FONTS; ++i)
        if (!theMachineState.Fonts[i].GetSafeHandle())
            theMachineState.Fonts[i].CreateFont(specs[i].height, 0, 0, 0, specs[i].weight, 0, 0, 0, 0, 0, 0, 0, 0x20,
                                                specs[i].face);
}

inline void SettleSettingsLoop()
{
    // Several rounds, because handling one message may post another; the fixed count keeps the
    // loop finite.
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}

class SettingsPageFixture : public ::testing::Test {
public:
    // A key pressed and released on a page.
    static void Key(CWnd& page, BYTE code)
    {
        // The key code sits in the low byte under three bytes of ones; a release is the same
        // message with KEYCODE_NONE.
        page.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4);
        page.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_NONE, 4);
    }

protected:
    void SetUp() override
    {
        // Process id and test name keep test processes running side by side out of each other's
        // folders.
        m_root = std::filesystem::temp_directory_path() /
                 ("settings-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "VornKW");
        std::filesystem::create_directories(m_root / "VornZN");
        SetDeviceRoot(m_root.string());
        static bool once = false;
        if (!once) {
            RegisterGeneratedPictures();
            RegisterPlainPageTemplate();
            static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp;
            app->SetDialogBkColor(0, 0);
            once = true;
        }
        EnsureSettingsFonts();
        theMachineState.InitMachineState();
        ResetCanGlobals();
        for (BYTE& b : theMachineState.ModifyFlags)
            b = 0;
        // Set after InitMachineState, so that these values stand whatever it leaves.
        theMachineState.Language = 0;
        theMachineState.DisplayStatus = DISPLAY_SHOWN;
    }
    void TearDown() override
    {
        // Drains waiting messages while the device folder still exists.
        SettleSettingsLoop();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::filesystem::path DeviceFile(const char* relative) const { return m_root / relative; }

    std::filesystem::path m_root;
};
