#pragma once
// Small pages for the start-up dialog's tests: they count their OnEnterPage calls and their
// timer ticks, and run the full-screen idiom as the real pages do.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "app/PageTable.h"
#include "app/StartupCalls.h"
#include "app/StartupDlg.h"
#include "platform/Wnd.h"
#include "tests/support/E2e.h"

constexpr UINT FAKE_PAGE_TEMPLATE = 9102;
constexpr UINT MISSING_TEMPLATE = 9999;  // never registered: the window cannot be made

// The numbers of the fake pages in the order their windows were made.
std::vector<int>& PageCreationLog();

class CFakePage : public CDialog {
public:
    CFakePage(int number, int dataGroup) : CDialog(FAKE_PAGE_TEMPLATE), m_number(number), m_nDataGroup(dataGroup) {}

    BOOL OnInitDialog() override;
    void OnEnterPage() { ++m_enterCount; }
    int TicksOf(UINT_PTR id) const;
    bool Visible() const { return IsWindow(m_hWnd) && IsWindowVisible(); }

    afx_msg void OnTimer(UINT_PTR id) { m_ticks.push_back(id); }

    int m_number;
    int m_nDataGroup;
    int m_enterCount = 0;
    std::vector<UINT_PTR> m_ticks;

protected:
    DECLARE_MESSAGE_MAP()
};

// A page without an OnEnterPage routine.
class CPlainFakePage : public CDialog {
public:
    explicit CPlainFakePage(int dataGroup) : CDialog(FAKE_PAGE_TEMPLATE), m_nDataGroup(dataGroup) {}
    int m_nDataGroup;
};

void RegisterFakePageTemplate();
// Runs the loop until pred() holds or the time is up; returns pred().
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
void PumpFor(int ms);

// The hub on a fresh device root, the switcher's globals at their start values.
class StartupFixture {
public:
    StartupFixture();
    ~StartupFixture();
    std::string DeviceFile(const std::string& relative) const { return root.Join(relative); }
    std::vector<unsigned char> ReadDeviceFile(const std::string& relative) const;

    testsupport::TempDir root{"app-switcher"};
};

// The page calls, each recording its name in order.
struct RecordedCalls {
    RecordedCalls();
    std::vector<std::string> log;
    StartupPageCalls calls;
};
