#pragma once
// The program's main window for the whole run: the start screen, the text load and the
// creation of the page windows, the wait for the controller's initial parameters, the start-up
// handshake and, from then on, the page switcher every 63 ms. It never closes.
#include <array>
#include <atomic>
#include "app/PageTable.h"
#include "app/StartupCalls.h"
#include "operation/FaultLogging.h"
#include "platform/Relaxed.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"

// The page number the switcher last acted on.
extern Relaxed<BYTE> LastShownPage;
// The handshake's progress dots, 0 to 5.
extern Relaxed<DWORD> DotsPhase;

constexpr UINT STARTUP_TEMPLATE = 131;
constexpr UINT STARTUP_BITMAP = 130;
constexpr int IDC_STARTUP_PICTURE = 1000;
constexpr int IDC_STARTUP_STATUS = 2010;
constexpr int IDC_STARTUP_DOTS = 2011;

// The dialog's timers.
constexpr UINT_PTR STARTUP_TIMER_LOAD = 1;       // once, 997 ms after opening
constexpr UINT_PTR STARTUP_TIMER_HANDSHAKE = 2;  // every 201 ms until the verdict
constexpr UINT_PTR STARTUP_TIMER_DOTS = 3;       // 302 ms (401 ms while waiting)
constexpr UINT_PTR STARTUP_TIMER_SWITCHER = 4;   // every 63 ms, never killed
constexpr UINT_PTR STARTUP_TIMER_ARM_FAULTS = 11;  // once, 10010 ms after opening

class CStartupDlg : public CDialog {
public:
    // The program's pages and page calls unless others are given (tests).
    CStartupDlg();
    CStartupDlg(CPageTable& pages, const StartupPageCalls& calls);

    CColorLabel m_statusLabel;
    CColorLabel m_dotsLabel;
    DWORD m_nDataGroup;
    CDialog* m_pShownPage;

    BOOL OnInitDialog() override;
    void CreateStatusLabels();
    void CreatePages();
    void EchoControllerStatus();
    void ShowWaitingForController();

    afx_msg void OnTimer(UINT_PTR nIDEvent);

    // The number of the page the switcher shows (0 before the first switch).
    int ShownPageNumber() const { return m_nShownPage; }
    // The page left under the forced-function pop-up while it is shown, else null.
    CDialog* PageBeneathPopup() const { return m_pPageBeneath; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    void CheckMachineConfig();
    void LoadTextsAndWaitForController();
    void RunHandshake();
    void SwitchPage();
    void ShowHandshakeTexts();
    void ShowDots();
    void HideStatusLabels();
    void TakeMachineConfig();
    bool CreatePageWindow(const PageEntry& entry);
    void HidePage(CDialog& page);
    void ShowPage(CDialog& page);
    // The page the switcher shows from now on, and its number.
    void TakeShownPage(const PageEntry& entry);
    // One line on standard error the first time a number without a page is requested.
    void ReportNumberWithoutPage(BYTE number);

    CPageTable& m_pages;
    const StartupPageCalls& m_calls;
    int m_nShownPage = 0;
    CDialog* m_pPageBeneath = nullptr;
    std::array<bool, 256> m_reportedWithoutPage{};
};

// The dialog template 131: a pop-up with the start picture (bitmap 130, registered with the
// program's pictures).
void RegisterStartupTemplate();
// `page` answers the page the switcher shows, `request N` writes RequestedPage.
void RegisterSwitcherBenchCommands();
