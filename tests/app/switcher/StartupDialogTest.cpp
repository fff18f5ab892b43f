// The start-up dialog before the switcher: the start screen, the text load and page creation,
// the wait for the controller's initial parameters, the handshake and its verdicts, the
// machine-configuration check, the dots and the arming of the fault logging.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include "app/StartupDlg.h"
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Bench.h"
#include "tests/app/switcher/FakePages.h"

namespace {

// The tests drive the start-up dialog by calling OnTimer with a timer id and then read the results
// from the global machine state behind hub, the two status labels and the log of recorded calls.
// The fixture fills a page table and makes the controller's configuration equal to the saved one,
// so a test that wants a configuration write has to create a difference or a zero itself. Open()
// only creates the dialog; OpenAndStartHandshake() also runs the load tick. The load tick returns
// once the initial parameter frames are marked as seen, so they must be marked before it, or from
// a second thread while it waits.
CMachineState& hub = theMachineState;

// The controller's four configuration bytes live in two places: bytes 0 and 1 are bytes 6 and 7 of
// received group 1, bytes 2 and 3 are in MachineConfig2. The check compares them in this order
// with SavedMachineConfig.
void SetMachineConfig(BYTE a, BYTE b, BYTE c, BYTE d)
{
    hub.RxData[1][6] = a;
    hub.RxData[1][7] = b;
    hub.MachineConfig2[0] = c;
    hub.MachineConfig2[1] = d;
}

void SetSavedConfig(BYTE a, BYTE b, BYTE c, BYTE d)
{
    hub.SavedMachineConfig[0] = a;
    hub.SavedMachineConfig[1] = b;
    hub.SavedMachineConfig[2] = c;
    hub.SavedMachineConfig[3] = d;
}

// The load tick waits on these flags. A test that calls it on its only thread has to set them
// first, or the call would go on waiting.
void MarkInitParamFramesSeen()
{
    for (auto& seen : InitParamFrameSeen)
        seen = 1;
}

class StartupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows go in as 3, 1, 27, so a creation order of 1, 3, 27 cannot come from the order
        // of insertion.
        ASSERT_TRUE(table.Add(PageRow(3, runPage, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(1, wizardPage, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(27, oddPage, PageWindow::AtStart, FAKE_PAGE_TEMPLATE)));
        ASSERT_TRUE(table.Add(PageRow(72, page72, PageWindow::OnFirstSwitch, FAKE_PAGE_TEMPLATE)));
        // A configured machine whose configuration is stored already: the check stays quiet.
        SetMachineConfig(0x21, 0x03, 0x05, 0x01);
        SetSavedConfig(0x21, 0x03, 0x05, 0x01);
    }
    void Open()
    {
        dlg = std::make_unique<CStartupDlg>(table, recorded.calls);
        ASSERT_TRUE(dlg->Create(STARTUP_TEMPLATE));
    }
    // The state right after timer 1: texts loaded, pages made, handshake running.
    void OpenAndStartHandshake()
    {
        Open();
        // This has to come before the load tick, which would otherwise wait for the frames.
        MarkInitParamFramesSeen();
        dlg->OnTimer(STARTUP_TIMER_LOAD);
        // The load tick records the text loads. Dropping them leaves just the calls of the step
        // under test in the log.
        recorded.log.clear();
    }
    void DestroyPages()
    {
        // Page 72 has no window until it is first switched to, hence the IsWindow test. The
        // creation log is emptied too, so the next dialog's pages are not appended to the old
        // list.
        for (CFakePage* page : {&runPage, &wizardPage, &oddPage, &page72})
            if (IsWindow(page->m_hWnd))
                page->DestroyWindow();
        PageCreationLog().clear();
    }
    bool InitParamFileExists() const { return std::filesystem::exists(fixture.DeviceFile("VornKW/InitParam.vorn")); }
    void RemoveInitParamFile() const { std::filesystem::remove(fixture.DeviceFile("VornKW/InitParam.vorn")); }

    StartupFixture fixture;
    CFakePage runPage{3, 0};
    CFakePage wizardPage{1, 1};
    CFakePage oddPage{27, 0};
    CFakePage page72{72, 0};
    CPageTable table;
    RecordedCalls recorded;
    // Members are destroyed in reverse order, so the dialog goes first, while the table, the
    // recorder, the pages and the fixture still exist.
    std::unique_ptr<CStartupDlg> dlg;
};

TEST_F(StartupDialog, OpensFullScreenWithEmptyStatusLabelsAndTakesTheKeys)
{
    Open();
    CRect window;
    dlg->GetWindowRect(&window);
    EXPECT_EQ(window, CRect(0, 0, 640, 480));
    EXPECT_EQ(hub.KeyTargetWnd.load(), dlg->m_hWnd);
    EXPECT_EQ(hub.ShownDataGroup, 1);
    EXPECT_EQ(dlg->m_nDataGroup, 1u);
    EXPECT_EQ(dlg->m_pShownPage, nullptr);
    EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));
    EXPECT_LT(GetCursorShowCount(), 0) << "the cursor is hidden";
    for (CColorLabel* label : {&dlg->m_statusLabel, &dlg->m_dotsLabel}) {
        ASSERT_TRUE(IsWindow(label->m_hWnd));
        EXPECT_TRUE(label->IsWindowVisible());
        EXPECT_EQ(label->m_strText, L"");
        // The colour value has blue in its high byte, so 0xFF0000 is blue text, here on a white
        // ground with a white border.
        EXPECT_EQ(label->m_crText, 0xFF0000u);
        EXPECT_EQ(label->m_crBack, 0xFFFFFFu);
        EXPECT_TRUE(label->m_bBorder);
        EXPECT_EQ(label->m_crBorder, 0xFFFFFFu);
        EXPECT_EQ(label->m_nAlign, LABEL_ALIGN_LEFT);
        EXPECT_EQ(label->m_bErase, 0);
        EXPECT_EQ(label->m_pFont, &hub.Fonts[4]);
    }
    EXPECT_EQ(dlg->m_statusLabel.GetDlgCtrlID(), IDC_STARTUP_STATUS);
    EXPECT_EQ(dlg->m_dotsLabel.GetDlgCtrlID(), IDC_STARTUP_DOTS);
    EXPECT_TRUE(table.Find(3) && !IsWindow(runPage.m_hWnd)) << "pages are made by timer 1";
}

TEST_F(StartupDialog, StatusLabelsStandWhereTheLanguageWantsThem)
{
    // Language 0 gets a status label 324 pixels wide (120 to 444), the other two languages tried
    // get 280 (120 to 400). In each case the dots label starts 6 pixels further right and is 76
    // wide: 444 + 6 = 450, 450 + 76 = 526.
    struct Case {
        BYTE language;
        CRect status;
        CRect dots;
    } cases[] = {
        {0, CRect(120, 440, 444, 478), CRect(450, 440, 526, 478)},
        {1, CRect(120, 440, 400, 478), CRect(406, 440, 482, 478)},
        {5, CRect(120, 440, 400, 478), CRect(406, 440, 482, 478)},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        // The language changes after the dialog was opened, so CreateStatusLabels has to read it
        // when called.
        hub.Language = c.language;
        dlg->CreateStatusLabels();  // made again, one window each
        CRect status;
        CRect dots;
        dlg->m_statusLabel.GetWindowRect(&status);
        dlg->m_dotsLabel.GetWindowRect(&dots);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(dots, c.dots);
        // The id must still lead to the member label after the labels were made again; an older
        // window left under the same id could be found in its place.
        EXPECT_EQ(dlg->GetDlgItem(IDC_STARTUP_STATUS), &dlg->m_statusLabel);
    }
    // The language belongs to the global state, so it is put back to the value the other tests
    // expect.
    hub.Language = 0;
}

TEST_F(StartupDialog, TimerOneMakesThePagesAndStartsTheHandshakeOnceTheParametersAreThere)
{
    Open();
    // The controller's initial parameters (received one byte higher up to byte 20).
    for (int i = 9; i <= 31; ++i)
        hub.RxData[1][i] = static_cast<BYTE>(0x40 + i);
    MarkInitParamFramesSeen();
    dlg->OnTimer(STARTUP_TIMER_LOAD);

    const std::vector<int> order = {1, 3, 27};  // the start list, then any other start page
    EXPECT_EQ(PageCreationLog(), order);
    EXPECT_FALSE(runPage.Visible());
    // The row of page 72 says OnFirstSwitch, so the load tick passes it over.
    EXPECT_FALSE(IsWindow(page72.m_hWnd));

    EXPECT_EQ(hub.ParamBlock[1][0], 1);
    EXPECT_EQ(hub.ParamBlock[1][7], 0);
    EXPECT_EQ(hub.ParamBlock[1][72], 1);
    EXPECT_EQ(hub.ParamBlock[1][73], 1);
    EXPECT_EQ(hub.DisplayStatus, DISPLAY_SENDING);
    // Each received byte carries its own index, 0x40 + i. Finding 0x49 in parameter byte 8
    // therefore shows that it came from received byte 9, which is the shift by one.
    EXPECT_EQ(hub.ParamBlock[1][8], 0x40 + 9) << "the parameters were taken";
    // 0xFF is neither of the two answers that end the handshake, so a handshake tick at this point
    // gives no verdict.
    EXPECT_EQ(hub.RxData[1][0], 0xFF) << "no answer yet";
    const std::vector<std::string> loads = {"wizard1", "wizard2", "wizard3", "wizard4"};
    EXPECT_EQ(recorded.log, loads);
    EXPECT_EQ(dlg->m_statusLabel.m_strText, L"正在与KORA检验本地参数配置");
    EXPECT_EQ(dlg->m_dotsLabel.m_strText, L".");

    // The switcher runs on its own from now on.
    hub.RequestedPage = 3;
    // No tick is sent by hand here. Pumping messages lets the dialog's own switcher timer, started
    // by the load tick, pick up the request.
    EXPECT_TRUE(PumpUntil([&] { return runPage.Visible(); }, 3000));
    EXPECT_EQ(runPage.m_enterCount, 1);
}

TEST_F(StartupDialog, TheWaitForTheControllerPaintsAndAnswersTheBench)
{
    hub.Language = 1;
    Open();
    std::atomic<bool> answered{false};
    std::string screen;
    // The thread takes the screen first and marks the frames afterwards. In the other order the
    // wait could end, and its text be replaced, before the screen was read.
    std::thread controller([&] {
        // While the dialog waits on the user-interface thread, the bench still gets the screen.
        screen = RunBenchCommand("screen");
        answered = true;
        MarkInitParamFramesSeen();
    });
    dlg->OnTimer(STARTUP_TIMER_LOAD);  // returns once the frames were seen
    // The thread writes screen without a lock, so it is joined before the string is read.
    controller.join();
    ASSERT_TRUE(answered);
    EXPECT_NE(screen.find("\"text\":\"Waiting for the data of KORA\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("\"text\":\".\""), std::string::npos) << screen;
    // The label has moved on to the handshake text by now; the waiting text exists only in the
    // screen the thread took.
    EXPECT_EQ(dlg->m_statusLabel.m_strText, L"Communicate with KORA...");
    hub.Language = 0;
}

TEST_F(StartupDialog, TheVerdictNeedsTwentyStatusFramesAndAnswerZeroOrOne)
{
    // Both conditions are tried at their edges. With 20 frames, answer 0 asks for page 3 and
    // refreshes six pages, while the same answer with 19 frames changes nothing. Answer 1 asks for
    // page 1 and refreshes the title alone. Answers 2, 3 and 0xFF leave the handshake running
    // however many frames came.
    struct Case {
        DWORD statusFrames;
        BYTE answer;
        int requested;                   // 0: nothing happened
        std::vector<std::string> calls;  // page refreshes, in order
    } cases[] = {
        {20, 0, 3, {"title", "turret", "menu", "pumping", "valve", "page44"}},
        {25, 1, 1, {"title"}},
        {20, 2, 0, {}},
        {20, 3, 0, {}},
        {20, 0xFF, 0, {}},
        {19, 0, 0, {}},
        {19, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.statusFrames << " frames, answer " << int(c.answer));
        // The case before may have left 3 or 1 here, and a 0 afterwards has to mean that no page
        // was requested.
        hub.RequestedPage = 0;
        OpenAndStartHandshake();
        StatusFrameCount = c.statusFrames;
        // Set after the load tick, because that tick ends with 0xFF in this byte.
        hub.RxData[1][0] = c.answer;
        dlg->OnTimer(STARTUP_TIMER_HANDSHAKE);

        EXPECT_EQ(hub.RequestedPage, c.requested);
        EXPECT_EQ(recorded.log, c.calls);
        const bool ended = c.requested != 0;
        EXPECT_EQ(hub.DisplayStatus, ended ? DISPLAY_CHANGING : DISPLAY_SENDING);
        EXPECT_EQ(dlg->m_statusLabel.IsWindowVisible(), !ended);
        EXPECT_EQ(dlg->m_dotsLabel.IsWindowVisible(), !ended);
        if (ended) {
            // Timers 2 and 3 are gone: another tick would find them killed already.
            EXPECT_FALSE(dlg->KillTimer(STARTUP_TIMER_HANDSHAKE));
            EXPECT_FALSE(dlg->KillTimer(STARTUP_TIMER_DOTS));
        } else {
            // KillTimer succeeds only for a timer that exists, so it serves as the test that both
            // timers were still running.
            EXPECT_TRUE(dlg->KillTimer(STARTUP_TIMER_HANDSHAKE));
            EXPECT_TRUE(dlg->KillTimer(STARTUP_TIMER_DOTS));
        }
        // The old dialog is released before the next case opens one. Assigning over the pointer
        // would construct the new dialog while the old one still existed.
        dlg.reset();
        DestroyPages();
    }
}

TEST_F(StartupDialog, EchoCopiesTheControllersStatusBits)
{
    Open();
    // Three different values, so that bytes copied to each other's place would show.
    hub.RxData[3][4] = 0x12;
    hub.RxData[3][5] = 0x34;
    hub.RxData[3][15] = 0x56;
    hub.RxData[1][6] = 0x21;
    // Received bits all set over parameter bits all clear: a result of 0x7E shows exactly which
    // bits are taken over.
    for (int g : {3, 4, 5, 6, 7, 10}) {
        hub.RxData[g][7] = 0xFF;
        hub.ParamBlock[g][7] = 0x00;
    }
    hub.RxData[9][7] = 0xFF;  // not a group of the echo
    hub.ParamBlock[9][7] = 0x00;
    // Group 4 gets the opposite pattern. Bits 1 to 6 are cleared by the received 0x00 while bits 0
    // and 7 stay set from 0xFF, which gives 0x81. This shows that the echo clears bits as well as
    // setting them.
    hub.RxData[4][7] = 0x00;
    hub.ParamBlock[4][7] = 0xFF;
    dlg->EchoControllerStatus();
    EXPECT_EQ(hub.ParamBlock[3][4], 0x12);
    EXPECT_EQ(hub.ParamBlock[3][5], 0x34);
    EXPECT_EQ(hub.ParamBlock[3][15], 0x56);
    EXPECT_EQ(hub.ParamBlock[1][6], 0x21);
    for (int g : {3, 5, 6, 7, 10})
        EXPECT_EQ(hub.ParamBlock[g][7], 0x7E) << "bits 1 to 6 taken, 0 and 7 kept, group " << g;
    EXPECT_EQ(hub.ParamBlock[4][7], 0x81);
    EXPECT_EQ(hub.ParamBlock[9][7], 0x00);
}

TEST_F(StartupDialog, TheMachineConfigurationCheckRunsOnEveryTimerMessage)
{
    // The check writes when any of the four bytes differs from the saved one, or when the
    // controller reports 0 in byte 0 or byte 2, even if the saved byte is 0 too. The flag tells
    // what the first timer message does.
    struct Case {
        BYTE saved[4];
        BYTE controller[4];
        bool written;
    } cases[] = {
        {{0x21, 0x03, 0x05, 0x01}, {0x21, 0x03, 0x05, 0x01}, false},
        {{0x21, 0x03, 0x05, 0x01}, {0x22, 0x03, 0x05, 0x01}, true},  // byte 0 changed
        {{0x21, 0x03, 0x05, 0x01}, {0x21, 0x04, 0x05, 0x01}, true},  // byte 1
        {{0x21, 0x03, 0x05, 0x01}, {0x21, 0x03, 0x06, 0x01}, true},  // byte 2
        {{0x21, 0x03, 0x05, 0x01}, {0x21, 0x03, 0x05, 0x02}, true},  // byte 3
        {{0x00, 0x03, 0x05, 0x01}, {0x00, 0x03, 0x05, 0x01}, true},  // the controller reports 0
        {{0x21, 0x03, 0x00, 0x01}, {0x21, 0x03, 0x00, 0x01}, true},  // ... in byte 2
    };
    Open();
    dlg->KillTimer(STARTUP_TIMER_LOAD);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "controller " << int(c.controller[0]) << " " << int(c.controller[1]) << " "
                                        << int(c.controller[2]) << " " << int(c.controller[3]));
        SetSavedConfig(c.saved[0], c.saved[1], c.saved[2], c.saved[3]);
        SetMachineConfig(c.controller[0], c.controller[1], c.controller[2], c.controller[3]);
        // Any of the dialog's timers, twice: a 0 writes again every time.
        for (UINT_PTR timer : {STARTUP_TIMER_DOTS, STARTUP_TIMER_SWITCHER}) {
            // The file is removed before each tick, so its existence afterwards means that this
            // tick wrote it.
            RemoveInitParamFile();
            recorded.log.clear();
            dlg->OnTimer(timer);
            const bool zero = c.controller[0] == 0 || c.controller[2] == 0;
            // The first message also updates the saved bytes. With 0x21 saved and 0x22 reported it
            // writes and saves 0x22, and the second message finds them equal. A reported 0 is no
            // such match, so both messages write.
            const bool expectWrite = timer == STARTUP_TIMER_DOTS ? c.written : zero;
            EXPECT_EQ(InitParamFileExists(), expectWrite) << "timer " << timer;
            EXPECT_EQ(recorded.log, expectWrite ? std::vector<std::string>{"title"} : std::vector<std::string>{});
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(hub.SavedMachineConfig[i], c.controller[i]) << i;
        if (c.written) {
            RemoveInitParamFile();
            // Clearing the saved bytes forces one more write, this time through a third timer, so
            // that the file's contents can be read.
            SetSavedConfig(0, 0, 0, 0);
            dlg->OnTimer(STARTUP_TIMER_ARM_FAULTS);
            const auto file = fixture.ReadDeviceFile("VornKW/InitParam.vorn");
            // The four configuration bytes come last, at 24 to 27, after 24 bytes of initial
            // parameters.
            ASSERT_EQ(file.size(), 28u);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(file[24 + i], c.controller[i]) << "stored configuration byte " << i;
            EXPECT_EQ(file[0], hub.ParamBlock[1][8]) << "with the initial parameters before it";
        }
    }
}

TEST_F(StartupDialog, DotsGoRoundFromOneToSix)
{
    Open();
    struct Case {
        DWORD phase;
        const wchar_t* dots;
    } cases[] = {{0, L".."}, {1, L"..."}, {4, L"......"}, {5, L"."}};
    for (const Case& c : cases) {
        // The tick advances the phase first and then shows one dot more than the new phase. Phase
        // 4 becomes 5 and shows six dots; phase 5 wraps to 0 and shows one.
        DotsPhase = c.phase;
        dlg->OnTimer(STARTUP_TIMER_DOTS);
        EXPECT_EQ(DotsPhase, (c.phase + 1) % 6);
        EXPECT_EQ(dlg->m_dotsLabel.m_strText, c.dots);
    }
}

TEST_F(StartupDialog, TimerElevenArmsTheFaultLoggingOnce)
{
    Open();
    EXPECT_EQ(FaultLoggingArmed, 0);
    dlg->OnTimer(STARTUP_TIMER_ARM_FAULTS);
    EXPECT_EQ(FaultLoggingArmed, 1);
    EXPECT_FALSE(dlg->KillTimer(STARTUP_TIMER_ARM_FAULTS)) << "killed by its tick";
    EXPECT_TRUE(dlg->KillTimer(STARTUP_TIMER_LOAD)) << "timer 1 still waits for its 997 ms";
}

}  // namespace
