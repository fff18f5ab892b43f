#include "app/StartupDlg.h"

#include <atomic>
#include <cstdio>
#include <string>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Bench.h"
#include "platform/Kernel.h"
#include "platform/Options.h"
#include "ui/PlainPage.h"

Relaxed<BYTE> LastShownPage;
Relaxed<DWORD> DotsPhase;

namespace {

// The page the switcher shows, for the bench (read on its thread).
std::atomic<int> g_shownPageNumber{0};

// The windows made hidden at start, in this order.
constexpr int kStartPageOrder[] = {
    1,  2,  36, 53, 3,  4,  5,  6,  7,  8,  9,  38, 10, 12, 13, 14, 15, 16, 17, 39, 18, 19, 20, 21, 23, 24, 25, 26, 28,
    29, 30, 31, 32, 33, 34, 41, 44, 45, 42, 46, 47, 48, 49, 51, 50, 52, 55, 56, 57, 54, 58, 59, 40, 35, 22, 11,
};

// Pages 70 to 73 prepare themselves right after their window was made.
bool EntersOnFirstWindow(int number) { return number >= 70 && number <= 73; }

constexpr DWORD kLoadTextsSleepMs = 60;
constexpr DWORD kReloadTextsSleepMs = 70;
// The wait for the controller's initial parameters looks again this often.
constexpr DWORD kControllerPollMs = 20;
// After this long without the controller's parameters the log says where the display listens.
constexpr DWORD kWaitNoticeMs = 5000;
constexpr UINT kLoadDelayMs = 997;
constexpr UINT kHandshakeMs = 201;
constexpr UINT kDotsMs = 302;
constexpr UINT kWaitingDotsMs = 401;
constexpr UINT kSwitcherMs = 63;
constexpr UINT kArmFaultsMs = 10010;

// The handshake ends once this many status frames arrived.
constexpr DWORD kVerdictStatusFrames = 20;
constexpr BYTE VERDICT_CONFIGURED = 0;
constexpr BYTE VERDICT_NO_INIT_PARAMS = 1;
constexpr BYTE NO_ANSWER_YET = 0xFF;
constexpr BYTE WIZARD_PAGE = 1;

// The two status labels: blue on white, white border, left-aligned, "宋体" 28, no black erase;
// raised over the start picture, which covers the whole dialog.
constexpr LabelLook kStatusLook{.text = 0xFF0000, .back = 0xFFFFFF, .borderColor = 0xFFFFFF,
                                .align = LABEL_ALIGN_LEFT, .erase = 0,
                                .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
constexpr LabelRect kStatusRectChinese = Design(40, 160, 108, 14);
constexpr LabelRect kStatusRectOther = Design(40, 160, 93, 14);
constexpr LabelRect kDotsRectChinese = Design(150, 160, 25, 14);
constexpr LabelRect kDotsRectOther = Design(135, 160, 25, 14);

constexpr const wchar_t* kWaitingText[2] = {L"等待接收KORA的初始参数", L"Waiting for the data of KORA"};
constexpr const wchar_t* kHandshakeText[2] = {L"正在与KORA检验本地参数配置", L"Communicate with KORA..."};

const wchar_t* ByLanguage(const wchar_t* const (&texts)[2]) { return IsChineseLanguage() ? texts[0] : texts[1]; }

void StartPageTimers(CWnd& page)
{
    page.SetTimer(PAGE_TIMER_FAST, PAGE_TIMER_FAST_MS);
    page.SetTimer(PAGE_TIMER_MEDIUM, PAGE_TIMER_MEDIUM_MS);
    page.SetTimer(PAGE_TIMER_SLOW, PAGE_TIMER_SLOW_MS);
}

void StopPageTimers(CWnd& page)
{
    page.KillTimer(PAGE_TIMER_FAST);
    page.KillTimer(PAGE_TIMER_MEDIUM);
    page.KillTimer(PAGE_TIMER_SLOW);
}

std::string PageCommand(const std::string& arguments)
{
    if (!arguments.empty())
        return "error: page takes no argument";
    return "ok " + std::to_string(g_shownPageNumber.load(std::memory_order_relaxed));
}

std::string RequestCommand(const std::string& arguments)
{
    const char* usage = "error: request takes a page number 0 to 255";
    if (arguments.empty() || arguments.size() > 3)
        return usage;
    unsigned value = 0;
    for (char c : arguments) {
        if (c < '0' || c > '9')
            return usage;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255)
        return usage;
    theMachineState.RequestedPage = static_cast<BYTE>(value);
    return "ok";
}

}  // namespace

void RegisterStartupTemplate()
{
    DialogTemplate startup;
    startup.dialogUnits = false;
    startup.cx = 640;
    startup.cy = 480;
    startup.style = WS_POPUP;
    DialogTemplateItem picture;
    picture.id = IDC_STARTUP_PICTURE;
    picture.cx = 640;
    picture.cy = 480;
    picture.bitmapId = STARTUP_BITMAP;
    startup.items.push_back(picture);
    RegisterDialogTemplate(STARTUP_TEMPLATE, startup);
}

void RegisterSwitcherBenchCommands()
{
    RegisterBenchCommand("page", PageCommand);
    RegisterBenchCommand("request", RequestCommand);
}

BEGIN_MESSAGE_MAP(CStartupDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CStartupDlg::CStartupDlg() : CStartupDlg(AppPageTable(), AppStartupCalls()) {}

CStartupDlg::CStartupDlg(CPageTable& pages, const StartupPageCalls& calls)
    : CDialog(STARTUP_TEMPLATE, nullptr), m_nDataGroup(1), m_pShownPage(nullptr), m_pages(pages), m_calls(calls)
{
    RegisterStartupTemplate();
    g_shownPageNumber.store(0, std::memory_order_relaxed);
}

BOOL CStartupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    MakeFullScreen(this);
    CreateStatusLabels();
    RegisterSwitcherBenchCommands();
    SetTimer(STARTUP_TIMER_LOAD, kLoadDelayMs);
    theMachineState.KeyTargetWnd = m_hWnd;
    theMachineState.ShownDataGroup = static_cast<BYTE>(m_nDataGroup);
    SetTimer(STARTUP_TIMER_ARM_FAULTS, kArmFaultsMs);
    return TRUE;
}

void CStartupDlg::CreateStatusLabels()
{
    const bool chinese = IsChineseLanguage();
    CreatePageLabel(this, m_statusLabel,
                    LabelSpec{IDC_STARTUP_STATUS, chinese ? kStatusRectChinese : kStatusRectOther, kStatusLook, NoText()}, 0);
    CreatePageLabel(this, m_dotsLabel,
                    LabelSpec{IDC_STARTUP_DOTS, chinese ? kDotsRectChinese : kDotsRectOther, kStatusLook, NoText()}, 0);
}

bool CStartupDlg::CreatePageWindow(const PageEntry& entry)
{
    entry.page->SetPageNumber(entry.number);
    if (!entry.page->Create(entry.templateId, this))
        return false;
    // The full-screen idiom leaves a page shown at the bottom; it stays hidden until switched to.
    entry.page->ShowWindow(SW_HIDE);
    return true;
}

void CStartupDlg::CreatePages()
{
    bool made[MAX_PAGE_NUMBER + 1] = {};
    for (int number : kStartPageOrder) {
        const PageEntry* entry = m_pages.Find(number);
        if (entry && entry->window == PageWindow::AtStart) {
            CreatePageWindow(*entry);
            made[number] = true;
        }
    }
    // A start page outside the list above still gets its window.
    for (int number = 1; number <= MAX_PAGE_NUMBER; ++number) {
        const PageEntry* entry = m_pages.Find(number);
        if (entry && entry->window == PageWindow::AtStart && !made[number])
            CreatePageWindow(*entry);
    }
}

void CStartupDlg::EchoControllerStatus()
{
    CMachineState& m = theMachineState;
    m.ParamBlock[3][4] = m.RxData[3][4].load();
    m.ParamBlock[3][5] = m.RxData[3][5].load();
    m.ParamBlock[3][15] = m.RxData[3][15].load();
    // Bits 1 to 6 are the controller's; bits 0 and 7 stay the display's.
    for (int group : {3, 4, 5, 6, 7, 10}) {
        const BYTE own = m.ParamBlock[group][7];
        const BYTE controller = m.RxData[group][7];
        m.ParamBlock[group][7] = static_cast<BYTE>((own & 0x81) | (controller & 0x7E));
    }
    m.ParamBlock[1][6] = m.RxData[1][6].load();
}

void CStartupDlg::ShowWaitingForController()
{
    SetTimer(STARTUP_TIMER_DOTS, kWaitingDotsMs);
    m_statusLabel.SetText(ByLanguage(kWaitingText));
    m_dotsLabel.SetText(L".");
    m_statusLabel.Invalidate();
    m_dotsLabel.Invalidate();
}

void CStartupDlg::ShowHandshakeTexts()
{
    m_statusLabel.SetText(ByLanguage(kHandshakeText));
    m_statusLabel.Invalidate();
    ShowDots();
}

void CStartupDlg::ShowDots()
{
    const DWORD phase = DotsPhase;
    m_dotsLabel.SetText(CString(L'.', static_cast<int>(phase % 6 + 1)));
    m_dotsLabel.Invalidate();
}

void CStartupDlg::HideStatusLabels()
{
    m_statusLabel.ShowWindow(SW_HIDE);
    m_dotsLabel.ShowWindow(SW_HIDE);
}

// The controller's configuration bytes as they are now.
void CStartupDlg::TakeMachineConfig()
{
    CMachineState& m = theMachineState;
    m.SavedMachineConfig[0] = m.RxData[1][6];
    m.SavedMachineConfig[1] = m.RxData[1][7];
    m.SavedMachineConfig[2] = m.MachineConfig2[0];
    m.SavedMachineConfig[3] = m.MachineConfig2[1];
}

void CStartupDlg::CheckMachineConfig()
{
    CMachineState& m = theMachineState;
    const BYTE* saved = m.SavedMachineConfig;
    const bool changed = saved[0] != m.RxData[1][6] || saved[1] != m.RxData[1][7] || saved[0] == 0 ||
                         saved[2] != m.MachineConfig2[0] || saved[3] != m.MachineConfig2[1] || saved[2] == 0;
    if (!changed)
        return;
    TakeMachineConfig();
    m.SaveInitParams();
    m_calls.RefreshRunPageTitle();
}

void CStartupDlg::OnTimer(UINT_PTR nIDEvent)
{
    CheckMachineConfig();
    switch (nIDEvent) {
    case STARTUP_TIMER_LOAD:
        LoadTextsAndWaitForController();
        break;
    case STARTUP_TIMER_HANDSHAKE:
        RunHandshake();
        break;
    case STARTUP_TIMER_DOTS:
        DotsPhase = (DotsPhase + 1) % 6;
        ShowDots();
        break;
    case STARTUP_TIMER_ARM_FAULTS:
        KillTimer(STARTUP_TIMER_ARM_FAULTS);
        FaultLoggingArmed = 1;
        break;
    case STARTUP_TIMER_SWITCHER:
        SwitchPage();
        break;
    default:
        break;
    }
    CDialog::OnTimer(nIDEvent);
}

void CStartupDlg::LoadTextsAndWaitForController()
{
    CMachineState& m = theMachineState;
    KillTimer(STARTUP_TIMER_LOAD);
    const CString loaded = m.LoadStringBox();
    Sleep(kLoadTextsSleepMs);
    if (loaded != L"OK") {
        m.LoadStringBox();  // a second failure goes on with what the tables hold
        Sleep(kReloadTextsSleepMs);
    }
    CreatePages();

    // The group-1 cycle with the shown group 1 goes to the controller from now on.
    m.ParamBlock[1][0] = 1;
    m.ParamBlock[1][7] = 0;
    m.ParamBlock[1][72] = 1;
    m.ParamBlock[1][73] = 1;
    m.DisplayStatus = DISPLAY_SENDING;

    // No time-out: without the controller's initial parameters there is nothing to show. The
    // wait holds the user-interface thread, so it paints the texts and answers the bench itself.
    const DWORD waitStart = GetTickCount();
    bool noticeGiven = false;
    while (!m.TakeControllerParams()) {
        if (!noticeGiven && GetTickCount() - waitStart >= kWaitNoticeMs) {
            noticeGiven = true;
            std::fprintf(stderr, "pump: no initial parameters within %u s; the display waits for the controller on CAN link %s\n",
                         static_cast<unsigned>(kWaitNoticeMs / 1000), GetPlatformOptions().can.c_str());
        }
        ShowWaitingForController();
        UpdateScreenNow();
        if (PlatformQuitRequested())
            return;  // the loop ends the program
        Sleep(kControllerPollMs);
    }

    m_calls.LoadWizardPages();
    m.RxData[1][0] = NO_ANSWER_YET;
    SetTimer(STARTUP_TIMER_HANDSHAKE, kHandshakeMs);
    SetTimer(STARTUP_TIMER_DOTS, kDotsMs);
    ShowHandshakeTexts();
    SetTimer(STARTUP_TIMER_SWITCHER, kSwitcherMs);
}

void CStartupDlg::RunHandshake()
{
    CMachineState& m = theMachineState;
    EchoControllerStatus();
    if (StatusFrameCount < kVerdictStatusFrames)
        return;
    const BYTE verdict = m.RxData[1][0];
    if (verdict == VERDICT_NO_INIT_PARAMS) {
        m.DisplayStatus = DISPLAY_CHANGING;
        KillTimer(STARTUP_TIMER_HANDSHAKE);
        KillTimer(STARTUP_TIMER_DOTS);
        HideStatusLabels();
        TakeMachineConfig();  // not saved: the wizard saves the whole set
        m_calls.RefreshRunPageTitle();
        m.RequestedPage = WIZARD_PAGE;
    } else if (verdict == VERDICT_CONFIGURED) {
        if (m.SavedMachineConfig[0] != m.RxData[1][6] || m.SavedMachineConfig[0] == 0) {
            TakeMachineConfig();
            m.SaveInitParams();
        }
        m.DisplayStatus = DISPLAY_CHANGING;
        KillTimer(STARTUP_TIMER_HANDSHAKE);
        KillTimer(STARTUP_TIMER_DOTS);
        HideStatusLabels();
        m_calls.RefreshAfterHandshake();
        m.RequestedPage = RUN_PAGE;
    }
    // Any other answer: the next tick asks again.
}

void CStartupDlg::HidePage(CDialog& page)
{
    page.ShowWindow(SW_HIDE);
    StopPageTimers(page);
}

void CStartupDlg::ShowPage(CDialog& page)
{
    theMachineState.DisplayStatus = DISPLAY_SHOWN;
    StartPageTimers(page);
    page.ShowWindow(SW_SHOW);
    theMachineState.KeyTargetWnd = page.m_hWnd;
}

void CStartupDlg::TakeShownPage(const PageEntry& entry)
{
    m_pShownPage = entry.page;
    m_nShownPage = entry.number;
}

void CStartupDlg::ReportNumberWithoutPage(BYTE number)
{
    if (m_reportedWithoutPage[number])
        return;
    m_reportedWithoutPage[number] = true;
    std::fprintf(stderr, "page switcher: no page %u on this display, the run page is shown\n",
                 static_cast<unsigned>(number));
}

void CStartupDlg::SwitchPage()
{
    CMachineState& m = theMachineState;
    const BYTE requested = m.RequestedPage;
    if (requested == LastShownPage)
        return;
    const PageEntry* popup = m_pages.Find(SWITCH_POPUP_PAGE);
    CDialog* previous = m_pShownPage;

    // 1. The page beneath stays shown, timers running, under the forced-function pop-up.
    if (m_pShownPage) {
        m.DisplayStatus = DISPLAY_CHANGING;
        if (!(popup && requested == SWITCH_POPUP_PAGE))
            HidePage(*m_pShownPage);
    }
    LastShownPage = requested;

    // 2. The page of the number.
    const PageEntry* entry = m_pages.Find(requested);
    if (requested == 0) {
        // The current page again.
    } else if (entry && entry->window == PageWindow::AtStart) {
        m.ShownDataGroup = static_cast<BYTE>(entry->DataGroup());
        entry->Enter();
        TakeShownPage(*entry);
    } else if (entry) {
        if (!IsWindow(entry->page->m_hWnd) && CreatePageWindow(*entry) && EntersOnFirstWindow(entry->number))
            entry->Enter();
        // A window that could not be made leaves the previous page shown.
        if (IsWindow(entry->page->m_hWnd)) {
            m.ShownDataGroup = static_cast<BYTE>(entry->DataGroup());
            TakeShownPage(*entry);
        }
    } else if (const PageEntry* runPage = m_pages.Find(RUN_PAGE)) {
        // A number without a page shows the run page, which does not prepare itself for it. It
        // then stands as page 3, so that its fields draw, its keys act and the controller is told
        // page 3; a number requested meanwhile is switched to at the next tick.
        ReportNumberWithoutPage(requested);
        m.ShownDataGroup = static_cast<BYTE>(runPage->DataGroup());
        TakeShownPage(*runPage);
        if (m.RequestedPage.CompareAndSet(requested, static_cast<BYTE>(RUN_PAGE)))
            LastShownPage = static_cast<BYTE>(RUN_PAGE);
    }
    // Without a run page a number without a page keeps the current page.

    // 3. Leaving the pop-up for another page than the one beneath it hides that one too.
    CDialog* popupPage = popup ? popup->page : nullptr;
    if (popupPage && previous == popupPage && m_pShownPage != popupPage) {
        if (m_pPageBeneath && m_pPageBeneath != m_pShownPage)
            HidePage(*m_pPageBeneath);
        m_pPageBeneath = nullptr;
    } else if (popupPage && m_pShownPage == popupPage && previous != popupPage) {
        m_pPageBeneath = previous;
    }

    // 4. Show it.
    g_shownPageNumber.store(m_nShownPage, std::memory_order_relaxed);
    if (m_pShownPage)
        ShowPage(*m_pShownPage);
}
