/*
 * Exercises the storage-ready bit, message boxes and the quit request, all of them state of the
 * whole process. The storage and message box tests therefore put their state back before they end.
 * A quit request stays for good, so the death tests make theirs in a child process. GoogleTest
 * runs suites named *DeathTest first, so the children are forked before the Quit test has recorded
 * code 0.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include "TempRoot.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

namespace {
TEST(StorageWord, ReadyByDefaultAndBit21Only)
{
    EXPECT_EQ(ReadDeviceStatusWord() & STORAGE_READY_BIT, STORAGE_READY_BIT);
    EXPECT_EQ(STORAGE_READY_BIT, 0x200000u);
    SetStorageReady(false);
    EXPECT_EQ(ReadDeviceStatusWord() & 0x200000u, 0u);
    // A second clear must leave the bit at 0 instead of toggling it.
    SetStorageReady(false);
    EXPECT_EQ(ReadDeviceStatusWord() & 0x200000u, 0u);
    SetStorageReady(true);
    EXPECT_EQ(ReadDeviceStatusWord() & 0x200000u, 0x200000u);
    // With bit 21 masked out nothing remains, so the whole word is exactly 0x200000.
    EXPECT_EQ(ReadDeviceStatusWord() & ~0x200000u, 0u);
}

struct Shown {
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    int calls = 0;
};
Shown g_shown;

void Present(LPCTSTR text, LPCTSTR caption, UINT type)
{
    g_shown.text = text;
    g_shown.caption = caption;
    g_shown.type = type;
    ++g_shown.calls;
}

TEST(MessageBoxLog, LogsCaptionAndTextAndCallsThePresenter)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, L"无法建立文件(WRITE)", L"ERROR!", MB_OK), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR!: 无法建立文件(WRITE)\n");
    EXPECT_EQ(g_shown.calls, 0);

    SetMessageBoxPresenter(Present);
    ::testing::internal::CaptureStderr();
    // The null caption has to reach Present as an empty string, since a std::wstring cannot be
    // assigned from a null pointer.
    EXPECT_EQ(MessageBox(nullptr, L"OPEN THE CAN BUS ERROR!", nullptr, MB_ICONSTOP), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ": OPEN THE CAN BUS ERROR!\n");
    EXPECT_EQ(g_shown.calls, 1);
    EXPECT_EQ(g_shown.text, L"OPEN THE CAN BUS ERROR!");
    EXPECT_EQ(g_shown.caption, L"");
    EXPECT_EQ(g_shown.type, MB_ICONSTOP);
    SetMessageBoxPresenter(nullptr);
}

TEST(Quit, SignalAsksForTheEndWithCodeZero)
{
    InstallQuitSignals();
    InstallQuitSignals();  // twice is harmless
    EXPECT_FALSE(PlatformQuitRequested());
    std::thread waiter([] { EXPECT_EQ(PlatformWaitForQuit(), 0); });
    // raise returns only after the handler has run. Without the installed handler SIGTERM would
    // end the test program.
    std::raise(SIGTERM);
    waiter.join();
    EXPECT_TRUE(PlatformQuitRequested());
    PlatformRequestQuit(5);  // the first request decides
    EXPECT_EQ(PlatformWaitForQuit(), 0);
}

TEST(QuitDeathTest, RequestedCodeAndExitFlushesOutput)
{
    // The "threadsafe" style would rerun the test in the child, with another TempRoot and another
    // output path.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    TempRoot root;
    const std::string out = root.host("stdout.txt");
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(99);
            std::thread([] { PlatformRequestQuit(3); }).detach();
            const int code = PlatformWaitForQuit();
            std::printf("ending with %d", code);  // no line end: only a flush writes it
            PlatformExit(code);
        },
        ::testing::ExitedWithCode(3), "");
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "ending with 3");
}

TEST(QuitDeathTest, SigintEndsAWaitingProgram)
{
    GTEST_FLAG_SET(death_test_style, testsupport::FreshDeathTestStyle());
    // SIGINT gives code 0, and 0 + 40 sets this exit apart from an ordinary one.
    EXPECT_EXIT(
        {
            InstallQuitSignals();
            std::thread([] { std::raise(SIGINT); }).detach();
            PlatformExit(PlatformWaitForQuit() + 40);
        },
        ::testing::ExitedWithCode(40), "");
}
}  // namespace
