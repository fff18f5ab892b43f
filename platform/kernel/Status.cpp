// The storage status word and message boxes.
#include <atomic>
#include <cstdio>
#include <string>
#include "platform/Files.h"
#include "platform/Kernel.h"

namespace {
std::atomic<DWORD> g_statusWord{STORAGE_READY_BIT};
std::atomic<MessageBoxPresenter> g_presenter{nullptr};
}  // namespace

DWORD ReadDeviceStatusWord() { return g_statusWord.load(); }

// The atomic or/and touches this one bit only, so changes to other bits on other threads are not
// lost.
void SetStorageReady(bool ready)
{
    if (ready)
        g_statusWord.fetch_or(STORAGE_READY_BIT);
    else
        g_statusWord.fetch_and(~STORAGE_READY_BIT);
}

int MessageBox(HWND, LPCTSTR text, LPCTSTR caption, UINT type)
{
    const std::string line = WideToUtf8(caption ? caption : L"") + ": " + WideToUtf8(text ? text : L"") + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Loaded once into a local, so a presenter cleared on another thread cannot become null
    // between the test and the call.
    if (MessageBoxPresenter presenter = g_presenter.load())
        presenter(text ? text : L"", caption ? caption : L"", type);
    // The answer is IDOK whatever buttons type asks for.
    return IDOK;
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter.store(presenter); }
