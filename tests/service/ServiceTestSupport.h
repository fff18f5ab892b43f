/*
 * Gives a service test a clean start: a temporary device root named after the process and the
 * test, zeroed received and parameter bytes, and no requested page. SetUp does this before a test
 * makes its page, while fonts, pictures and templates stay for the whole process. A test then
 * sends keys through Key and lets queued messages run with ServiceSettle. TearDown drains the
 * queue before the root is deleted.
 */
#pragma once
// A device root of its own, the shared fonts, the pictures and the plain page template, so a
// service page can be made from its template as the start-up dialog makes it.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "machine/MachineState.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "ui/PlainPage.h"

inline void EnsureServiceFonts()
{
    struct Spec {
        const wchar_t* face;
        int weight;
        int height;
    } specs[SHARED_FONTS] = {{L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
                             {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20}};
    // Creates only fonts that have no handle yet, so calling it for each test costs nothing after
    // the first.
    for (int i = 0; i < SHARED_FONTS; ++i)
        if (!theMachineState.Fonts[i].GetSafeHandle())
            theMachineState.Fonts[i].CreateFont(specs[i].height, 0, 0, 0, specs[i].weight, 0, 0, 0, 0, 0, 0, 0, 0x20,
                                                specs[i].face);
}

inline void ServiceSettle()
{
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}

class ServicePageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("service-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        // Static, so the registration runs once per process and not once per test.
        static bool registered = false;
        if (!registered) {
            RegisterGeneratedPictures();
            RegisterPlainPageTemplate();
            registered = true;
        }
        EnsureServiceFonts();
        for (auto& group : theMachineState.RxData)
            for (auto& b : group)
                b = 0;
        for (auto& group : theMachineState.ParamBlock)
            for (auto& b : group)
                b = 0;
        theMachineState.Language = 0;
        theMachineState.RequestedPage = 0;
        theMachineState.DisplayStatus = 0;
    }
    void TearDown() override
    {
        ServiceSettle();
        theMachineState.Language = 0;
        // With an error code remove_all does not throw, so a root that cannot be deleted does not
        // fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // The key code goes in the low byte with the other 24 bits set. SendMessage returns after the
    // handler has run, so the effect can be checked at once.
    static void Key(CWnd& page, BYTE code) { page.SendMessage(WM_KEYSTATE, 0xFFFFFF00u | code, 4); }

    std::filesystem::path m_root;
};
