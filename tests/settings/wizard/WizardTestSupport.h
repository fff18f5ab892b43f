/*
 * Builds four fresh pages for each test and lets the test act as the rest of the program: set
 * block bytes, load the pages, show one and send it keys. SetUp goes in a fixed order: device
 * root, machine reset, BeforePages, then the pages. What tests change outside the pages, such as
 * the language and the save callbacks, is put back in TearDown.
 */
#pragma once
// The four wizard pages on the screen of the test process, made from the plain page template as
// the start-up dialog makes them, over a temp device root.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "settings/InitParamPage4Dlg.h"
#include "settings/InitParamSaveCalls.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

class WizardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("wizard-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        // SetUp runs for every test, but the pictures and the template are registered once in the
        // process.
        static bool once = false;
        if (!once) {
            RegisterGeneratedPictures();
            RegisterPlainPageTemplate();
            once = true;
        }
        EnsureAllSharedFonts();
        ResetMachineForRunPage();
        theMachineState.DisplayIdentityKind = 0;
        theMachineState.RequestedPage = 1;
        InitParamSavedUpdates() = InitParamSaveCalls{};
        BeforePages();
        page1 = std::make_unique<CInitParamPage1Dlg>();
        page2 = std::make_unique<CInitParamPage2Dlg>();
        page3 = std::make_unique<CInitParamPage3Dlg>();
        page4 = std::make_unique<CInitParamPage4Dlg>(*page1, *page2, *page3);
        // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
        // TearDown, where reset() on an empty pointer does nothing.
        for (CInitParamWizardPage* p : Pages())
            ASSERT_TRUE(p->Create(WIZARD_TEMPLATE, nullptr));
        SettleLoop();
    }
    void TearDown() override
    {
        // page4 was built on the other three, so it goes first.
        page4.reset();
        page3.reset();
        page2.reset();
        page1.reset();
        SettleLoop();
        // Callbacks a test put in may refer to its local variables, which are gone by now.
        InitParamSavedUpdates() = InitParamSaveCalls{};
        theMachineState.Language = 0;
        // With an error code remove_all reports failure without throwing, so a folder that cannot
        // be deleted fails no test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // Runs after the machine reset and before the pages are made, so block bytes set here are not
    // wiped and are in place for the pages.
    virtual void BeforePages() {}

    std::array<CInitParamWizardPage*, 4> Pages() { return {page1.get(), page2.get(), page3.get(), page4.get()}; }
    static void SetBlock(int byte, BYTE value) { theMachineState.ParamBlock[1][byte] = value; }
    static BYTE BlockByte(int byte) { return theMachineState.ParamBlock[1][byte].load(); }
    // As the start-up dialog does once the controller's parameters were taken.
    void LoadAll()
    {
        for (CInitParamWizardPage* p : Pages())
            p->LoadFromParams();
    }
    // As the switcher shows a page.
    void Show(CInitParamWizardPage& page)
    {
        page.OnEnterPage();
        page.ShowWindow(SW_SHOW);
        SettleLoop();
    }
    // The code goes in the low byte with the 24 bits above it all ones, so a page has to take the
    // low byte to recognise the key. The key stays down until KEYCODE_NONE is sent.
    static void Key(CInitParamWizardPage& page, BYTE code) { page.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }
    static void Keys(CInitParamWizardPage& page, BYTE code, int times)
    {
        for (int i = 0; i < times; ++i) {
            Key(page, code);
            Key(page, KEYCODE_NONE);
        }
    }

    std::filesystem::path m_root;
    std::unique_ptr<CInitParamPage1Dlg> page1;
    std::unique_ptr<CInitParamPage2Dlg> page2;
    std::unique_ptr<CInitParamPage3Dlg> page3;
    std::unique_ptr<CInitParamPage4Dlg> page4;
};
