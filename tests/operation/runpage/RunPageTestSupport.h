#pragma once
// The run page on the screen of the test process: a temp device root, the shared fonts, the
// pictures and the page window made from its template, as the start-up dialog makes it.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"
#include "operation/RunPageDlg.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "tests/support/SharedFonts.h"

inline void EnsureAllSharedFonts() { testsupport::EnsureSharedFonts(); }

inline void SettleLoop()
{
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}

inline COLORREF RunScreenColor(int x, int y) { return PixelToColor(GetScreen().at(x, y)); }

// Every received byte, shadow and page field back to zero; Chinese; run page requested.
inline void ResetMachineForRunPage()
{
    for (auto& group : theMachineState.RxData)
        for (auto& b : group)
            b = 0;
    for (auto& group : theMachineState.ParamBlock)
        for (auto& b : group)
            b = 0;
    for (auto& b : theMachineState.ControllerRunFlags)
        b = 0;
    ResetCanGlobals();
    ResetPumpTestValues();
    theMachineState.Language = 0;
    theMachineState.RequestedPage = RUN_PAGE_NUMBER;
    theMachineState.OperatorCommandFlags = 0;
    theMachineState.PopupAlarmMode = 0;
    theMachineState.PopupAlarmAccepted = 0;
    theMachineState.PopupAlarmPressCount = 0;
    theMachineState.InclAlarmShown = 0;
    theMachineState.MeteringState = 0;
    theMachineState.LastServiceHours = 0;
    theMachineState.ServiceAgeBase = 0;
    theMachineState.ResetItemPageTableRow0();
    IndicatorBlinkPhase = 0;
    for (int& s : IndicatorDrawnState)
        s = 0;
    IndicatorFirstTick = 1;
    OilLevelBlinkYellow = 0;
    OilLevelBlinkRed = 0;
    RunPageExtensions() = RunPageHooks{};
}

class RunPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("runpage-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        static bool pictures = false;
        if (!pictures) {
            RegisterGeneratedPictures();
            pictures = true;
        }
        EnsureAllSharedFonts();
        for (auto& group : theMachineState.ItemPageTable)
            for (auto& e : group)
                e = ITEM_PAGE_ENTRY{-1, -1};
        ResetMachineForRunPage();
        BeforePage();
        page = std::make_unique<CRunPageDlg>();
        ASSERT_TRUE(page->Create(RUN_PAGE_TEMPLATE, nullptr));
        page->ShowWindow(SW_SHOW);
        page->OnEnterPage();  // as the switcher shows it
        SettleLoop();
    }
    void TearDown() override
    {
        page.reset();
        SettleLoop();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // What a test sets up before the page is made (as the start-up would).
    virtual void BeforePage() {}
    void SetRx0(int item, BYTE value) { theMachineState.RxData[0][item] = value; }
    const CString& FieldText(int label) const { return page->m_fields[label].m_strText; }
    bool Visible(int id) const
    {
        CWnd* w = page->GetDlgItem(id);
        return w && (w->GetStyle() & WS_VISIBLE) != 0;
    }
    void Key(BYTE code) { page->SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }

    std::filesystem::path m_root;
    // Pixels of one colour inside a window.
    static int CountColour(CWnd& window, COLORREF colour)
    {
        RECT r;
        window.GetWindowRect(&r);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += RunScreenColor(x, y) == colour ? 1 : 0;
        return n;
    }
    std::unique_ptr<CRunPageDlg> page;
};
