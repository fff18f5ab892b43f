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
#include "tests/support/SharedFonts.h"
#include "ui/PlainPage.h"

inline void EnsureSettingsFonts() { testsupport::EnsureSharedFonts(); }

inline void SettleSettingsLoop()
{
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}

class SettingsPageFixture : public ::testing::Test {
public:
    // A key pressed and released on a page.
    static void Key(CWnd& page, BYTE code)
    {
        page.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4);
        page.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | KEYCODE_NONE, 4);
    }

protected:
    void SetUp() override
    {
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
        theMachineState.Language = 0;
        theMachineState.DisplayStatus = DISPLAY_SHOWN;
    }
    void TearDown() override
    {
        SettleSettingsLoop();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::filesystem::path DeviceFile(const char* relative) const { return m_root / relative; }

    std::filesystem::path m_root;
};
