// The language page's reload without its waits: the shipped stringbox.ini of each of the seven
// languages loaded into the text tables, then every language routine that exists rebuilds its
// page's labels. Budget: 100 ms a switch.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include "machine/MachineState.h"
#include "operation/ActiveFaultsDlg.h"
#include "operation/OverloadRealtimeDlg.h"
#include "operation/RealTimeInfoDlg.h"
#include "operation/RunPageDlg.h"
#include "operation/SwitchPopupDlg.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "service/InputTest1Dlg.h"
#include "service/InputTest2Dlg.h"
#include "service/IntlInputTest1Dlg.h"
#include "service/IntlInputTest2Dlg.h"
#include "service/IntlInputTest3Dlg.h"
#include "service/IntlInputTest4Dlg.h"
#include "service/IntlOutputTest1Dlg.h"
#include "service/IntlOutputTest2Dlg.h"
#include "service/IntlOutputTest3Dlg.h"
#include "service/OutputTest1Dlg.h"
#include "service/OutputTest2Dlg.h"
#include "service/ValveCurrent2Dlg.h"
#include "service/ValveCurrentDlg.h"
#include "settings/InitParamPage4Dlg.h"
#include "settings/LanguageDlg.h"
#include "settings/LanguageRoutines.h"
#include "settings/GeneralParam1Dlg.h"
#include "settings/ParamMenuDlg.h"
#include "settings/ParamPage44Dlg.h"
#include "settings/PasswordDlg.h"
#include "settings/PumpingParamDlg.h"
#include "settings/SysFuncMenuDlg.h"

namespace {

// The input/output lamp pages of both sets, pages 4-7 and 28-34 in that order, and the two
// valve current pages, which know each other.
struct ServicePages {
    CInputTest1Dlg input1;
    CInputTest2Dlg input2;
    COutputTest1Dlg output1;
    COutputTest2Dlg output2;
    CIntlInputTest1Dlg intlInput1;
    CIntlInputTest2Dlg intlInput2;
    CIntlInputTest3Dlg intlInput3;
    CIntlInputTest4Dlg intlInput4;
    CIntlOutputTest1Dlg intlOutput1;
    CIntlOutputTest2Dlg intlOutput2;
    CIntlOutputTest3Dlg intlOutput3;
    // Members are built in declaration order, so valve receives valve2 before the constructor of
    // valve2 has run. The constructor of valve may keep the reference but must not use the object
    // behind it yet; valve2 then gets a finished valve.
    CValveCurrentDlg valve{valve2};
    CValveCurrent2Dlg valve2{valve};

    // Returns the lamp page at position k, which must be 0 to 10, as nothing checks it. The
    // pointers refer to members, so they stay valid while this ServicePages lives and must not be
    // deleted.
    CIoLampPageDlg* Lamps(int k)
    {
        CIoLampPageDlg* pages[] = {&input1,     &input2,     &output1,    &output2,     &intlInput1, &intlInput2,
                                   &intlInput3, &intlInput4, &intlOutput1, &intlOutput2, &intlOutput3};
        return pages[k];
    }
};
// Runs parallel to the array in Lamps: index 4 gives intlInput1 there and page number 28 here. A
// page added to one needs its number at the same index in the other, and the loops that count to
// 11 need the new length.
constexpr int kLampPageNumbers[11] = {4, 5, 6, 7, 28, 29, 30, 31, 32, 33, 34};

// Creates just the shared fonts that have no handle yet. The benchmark library may call the
// function below several times in one process, and the fonts stay in the global state between
// calls.
void MakeSharedFonts()
{
    // The position in this table is the index into theMachineState.Fonts. If SHARED_FONTS grew
    // without a new row here, the extra row would be zeroed and CreateFont would get a null face.
    struct Spec {
        const wchar_t* face;
        int weight;
        int height;
    } specs[SHARED_FONTS] = {{L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
                             {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20}};
    for (int i = 0; i < SHARED_FONTS; ++i)
        if (!theMachineState.Fonts[i].GetSafeHandle())
            theMachineState.Fonts[i].CreateFont(specs[i].height, 0, 0, 0, specs[i].weight, 0, 0, 0, 0, 0, 0, 0, 0x20,
                                                specs[i].face);
}

// Only the loop over state is timed; making the folder, fonts and pages is set-up. The library may
// run the whole function more than once while it looks for an iteration count, so each run makes
// its own folder and its own pages.
void LanguageSwitchReload(benchmark::State& state)
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to end with them and
    // live in a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "language-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::filesystem::path root = pattern;
    // The parent has to exist first: a recursive copy creates the target folder itself but not the
    // folders above it.
    std::filesystem::create_directories(root / "VornZN");
    std::filesystem::copy(std::filesystem::path(PUMP_SOURCE_DIR) / "resources/VornZN/languages", root / "VornZN/languages",
                          std::filesystem::copy_options::recursive);
    // The device root is switched to the copy before a page is made or a text table loaded, so
    // both start with the same root.
    SetDeviceRoot(root.string());
    RegisterGeneratedPictures();
    RegisterPlainPageTemplate();
    MakeSharedFonts();

    {
        // The pages that have a language routine today, made as the start-up dialog makes them.
        auto page1 = std::make_unique<CInitParamPage1Dlg>();
        auto page2 = std::make_unique<CInitParamPage2Dlg>();
        auto page3 = std::make_unique<CInitParamPage3Dlg>();
        // page4 is built on the three pages before it, as popup and password are on runPage and
        // sysMenu on faults. Locals are destroyed in reverse order, so each dependent page goes
        // before the pages it was given; keep the declarations in this order.
        auto page4 = std::make_unique<CInitParamPage4Dlg>(*page1, *page2, *page3);
        auto runPage = std::make_unique<CRunPageDlg>();
        auto popup = std::make_unique<CSwitchPopupDlg>(*runPage);
        auto faults = std::make_unique<CActiveFaultsDlg>();
        auto realTime = std::make_unique<CRealTimeInfoDlg>();
        auto overload = std::make_unique<COverloadRealtimeDlg>();
        auto service = std::make_unique<ServicePages>();
        auto password = std::make_unique<CPasswordDlg>(*runPage);
        auto sysMenu = std::make_unique<CSysFuncMenuDlg>(*faults);
        auto paramMenu = std::make_unique<CParamMenuDlg>();
        auto page9 = std::make_unique<CGeneralParam1Dlg>();
        auto page10 = std::make_unique<CPumpingParamDlg>();
        auto page44 = std::make_unique<CParamPage44Dlg>();
        // The chain stops at the first Create that fails, and the lamp loop below then creates
        // nothing more, because made is tested before each call.
        bool made = page1->Create(WIZARD_TEMPLATE, nullptr) && page2->Create(WIZARD_TEMPLATE, nullptr) &&
                    page3->Create(WIZARD_TEMPLATE, nullptr) && page4->Create(WIZARD_TEMPLATE, nullptr) &&
                    runPage->Create(RUN_PAGE_TEMPLATE, nullptr) && popup->Create(SWITCH_POPUP_TEMPLATE, nullptr) &&
                    faults->Create(ACTIVE_FAULTS_TEMPLATE, nullptr) && realTime->Create(102, nullptr) &&
                    overload->Create(102, nullptr) && password->Create(102, nullptr) && sysMenu->Create(102, nullptr) &&
                    paramMenu->Create(102, nullptr) && page9->Create(102, nullptr) && page10->Create(102, nullptr) &&
                    page44->Create(102, nullptr) && service->valve.Create(VALVE_CURRENT_TEMPLATE, nullptr) &&
                    service->valve2.Create(VALVE_CURRENT2_TEMPLATE, nullptr);
        for (int k = 0; k < 11; ++k)
            made = made && service->Lamps(k)->Create(IO_TEST_TEMPLATE, nullptr);
        if (!made) {
            state.SkipWithError("a page could not be made");
            return;
        }
        // The routines capture the page pointers by reference. The list is declared after the
        // pages, so it is destroyed before them and holds no routine for a page that is gone.
        LanguageRoutineList routines;
        routines.Set(1, [&] { page1->RebuildControls(); });
        routines.Set(2, [&] { page2->RebuildControls(); });
        routines.Set(36, [&] { page3->RebuildControls(); });
        routines.Set(23, [&] { password->RebuildControls(); });
        routines.Set(24, [&] { sysMenu->RebuildControls(); });
        routines.Set(25, [&] { paramMenu->RebuildControls(); });
        routines.Set(3, [&] { runPage->RebuildControls(); });
        for (int k = 0; k < 11; ++k) {
            // The pointer is copied into the routine because lamps ends with each pass of the
            // loop, while the page it points to lives as long as service.
            CIoLampPageDlg* lamps = service->Lamps(k);
            routines.Set(kLampPageNumbers[k], [lamps] { lamps->RedrawAllLamps(); });
        }
        routines.Set(8, [&] { service->valve.RebuildControls(); });
        routines.Set(42, [&] { service->valve2.RebuildControls(); });
        routines.Set(9, [&] { page9->RebuildControls(); });
        routines.Set(10, [&] { page10->RebuildControls(); });
        routines.Set(44, [&] { page44->RebuildControls(); });
        routines.Set(26, [&] { popup->RebuildControls(); });
        routines.Set(18, [&] { faults->RebuildControls(); });
        routines.Set(59, [&] { realTime->RebuildControls(); });
        routines.Set(52, [&] { overload->RebuildControls(); });
        routines.Set(53, [&] { page4->RebuildControls(); });

        // The step comes before the load, so the first iteration loads language 1. With seven
        // languages the order is 1, 2, 3, 4, 5, 6, 0, 1 and so on: each iteration is a real
        // change, and the mean weighs the languages evenly when the iterations are a multiple of
        // seven.
        BYTE language = 0;
        for (auto _ : state) {
            language = static_cast<BYTE>((language + 1) % LANGUAGE_COUNT);
            // The number and the folder change together and before the load, so that they name the
            // same language by the time the texts are read and the routines run.
            theMachineState.Language = language;
            theMachineState.LanguageFolder = LanguageFolderOf(language);
            theMachineState.ResetItemPageTableRow0();
            if (theMachineState.LoadStringBox() != L"OK")
                state.SkipWithError("a shipped stringbox.ini did not load");
            routines.CallAll(language);
            // Pumping inside the loop charges the messages handled here to the switch being timed
            // instead of leaving them for the next one.
            PumpMessages(0);
        }
    }
    // The pages were destroyed at the end of the block above. Messages still queued are handled
    // before the folder is deleted.
    PumpMessages(0);
    // theMachineState outlives this function, so the language number goes back to 0 for whatever
    // runs next in the process.
    theMachineState.Language = 0;
    std::filesystem::remove_all(root);
}
// Reported in milliseconds per iteration, which is one language switch and so compares directly
// with the budget.
BENCHMARK(LanguageSwitchReload)->Unit(benchmark::kMillisecond);

}  // namespace
