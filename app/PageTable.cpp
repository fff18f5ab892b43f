/*
 * Keeps one slot for each page number and answers which page object, window kind and dialog
 * template belong to it. AppPageTable builds the program's table on its first call: each row comes
 * from PageRow and passes through Add, which refuses a row that breaks the numbering rules and
 * reports it on stderr. After that CStartupDlg reads the table through Find, in CreatePages for
 * the windows made at start and in SwitchPage for the requested number. The table holds pointers
 * to theApp's pages and does not own them, so theApp has to outlive its use.
 */
#include "app/PageTable.h"

#include <cstdio>
#include "app/PumpApp.h"

namespace {
// The two ranges leave a gap: 60 to 69 fits neither kind, so Add refuses 65 whichever window kind
// it carries. A value other than AtStart is held to 70 to 95, and a third PageWindow value would
// fall under that as well.
bool FitsWindowKind(int number, PageWindow window)
{
    if (window == PageWindow::AtStart)
        return number >= 1 && number <= 59;
    return number >= 70 && number <= MAX_PAGE_NUMBER;
}
}  // namespace

bool CPageTable::Add(const PageEntry& entry)
{
    // Stays null while no check objects. The first one that fails sets the text and the else-if
    // chain skips the rest, so a row is reported with one reason: a second row for page 4 counts
    // as a duplicate even if its window kind is wrong too.
    const char* problem = nullptr;
    // The range has to be tested before the slot lookup below, because the number is the array
    // index: -1 cast to size_t would become a huge index, and 96 would lie one past the last slot.
    // Slot 0 exists but stays empty; SwitchPage reads a request for 0 as the current page again.
    if (entry.number < 1 || entry.number > MAX_PAGE_NUMBER)
        problem = "the number is outside 1 to 95";
    else if (!entry.page)
        problem = "no page object";
    else if (m_entries[static_cast<size_t>(entry.number)])
        problem = "the number has a page already";
    else if (!FitsWindowKind(entry.number, entry.window))
        problem = "pages 1 to 59 are made at start, pages 70 to 95 on their first switch";
    if (problem) {
        // AppPageTable does not look at the result of Add, so for its rows this line is what tells
        // which one was left out and why.
        std::fprintf(stderr, "page table: page %d not added: %s\n", entry.number, problem);
        return false;
    }
    // The entry is copied whole. Its page pointer and its functions belong together: PageRow made
    // the functions to cast the CDialog back to that page's own class, so an entry must not get
    // another page without new functions.
    m_entries[static_cast<size_t>(entry.number)] = entry;
    return true;
}

// The pointer leads into the table's own slot, not to a copy, so it holds until Clear empties that
// slot or the table ends.
const PageEntry* CPageTable::Find(int number) const
{
    // SwitchPage passes the requested byte as it is, 0 to 255, so this test keeps the index inside
    // the 96 slots: 0 and 200 both give null here, and the switcher then decides what to show.
    if (number < 1 || number > MAX_PAGE_NUMBER)
        return nullptr;
    const auto& entry = m_entries[static_cast<size_t>(number)];
    return entry ? &*entry : nullptr;
}

// Finds the slot by the object's address, walking up from the lowest number. Add does not compare
// page objects, so one object entered under two numbers would be found under the lower one.
const PageEntry* CPageTable::FindPage(const CWnd* page) const
{
    if (!page)
        return nullptr;
    for (const auto& entry : m_entries)
        if (entry && entry->page == page)
            return &*entry;
    return nullptr;
}

// Empties the slots but leaves the page objects and their windows alone. Pointers given out
// earlier by Find or FindPage must not be used after this.
void CPageTable::Clear()
{
    for (auto& entry : m_entries)
        entry.reset();
}

CPageTable& AppPageTable()
{
    // The lambda runs once, at the first call. Rows removed later with Clear therefore do not come
    // back by calling AppPageTable again.
    static CPageTable table = [] {
        CPageTable pages;
        // One row a page of theApp, in member order (the start-up dialog keeps its own order of
        // creation):
        //     pages.Add(PageRow(3, theApp.m_RunPageDlg, PageWindow::AtStart, 132));
        pages.Add(PageRow(WIZARD_PAGE_1, theApp.m_InitParamPage1Dlg, PageWindow::AtStart, WIZARD_TEMPLATE));
        // Position in this list does not matter to lookups, since Add files each row under its
        // number. It matters when two rows carry one number: the upper one is kept and the lower
        // refused.
        pages.Add(PageRow(WIZARD_PAGE_2, theApp.m_InitParamPage2Dlg, PageWindow::AtStart, WIZARD_TEMPLATE));
        pages.Add(PageRow(WIZARD_PAGE_3, theApp.m_InitParamPage3Dlg, PageWindow::AtStart, WIZARD_TEMPLATE));
        // SwitchPage falls back to this page for a number without an entry: a request for 65 shows
        // the run page, and the request is then changed to 3 unless another came meanwhile.
        // Without this row the current page would stay.
        pages.Add(PageRow(RUN_PAGE, theApp.m_RunPageDlg, PageWindow::AtStart, RUN_PAGE_TEMPLATE));
        // An AtStart page gets its window, hidden, in CreatePages, and SwitchPage runs its Enter
        // at each switch to it. CreatePages follows its own number list and then makes the start
        // pages that list leaves out, so a new row here gets a window even without a place there.
        pages.Add(PageRow(4, theApp.m_InputTest1Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(5, theApp.m_InputTest2Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(6, theApp.m_OutputTest1Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(7, theApp.m_OutputTest2Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(VALVE_CURRENT_PAGE, theApp.m_ValveCurrentDlg, PageWindow::AtStart, VALVE_CURRENT_TEMPLATE));
        pages.Add(PageRow(PARAM_PAGE_9, theApp.m_GeneralParam1Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(PARAM_PAGE_38, theApp.m_ParamPage38Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(PARAM_PAGE_10, theApp.m_PumpingParamDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOM_RANGE_FAST_1_PAGE, theApp.m_BoomRangeFast1Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOM_RANGE_FAST_2_PAGE, theApp.m_BoomRangeFast2Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOM_RANGE_SLOW_1_PAGE, theApp.m_BoomRangeSlow1Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOM_RANGE_SLOW_2_PAGE, theApp.m_BoomRangeSlow2Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOM_SLOPE_1_PAGE, theApp.m_BoomSlope1Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOM_SLOPE_2_PAGE, theApp.m_BoomSlope2Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(CLOCK_SET_PAGE, theApp.m_ClockSetDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(ACTIVE_FAULTS_PAGE, theApp.m_ActiveFaultsDlg, PageWindow::AtStart, ACTIVE_FAULTS_TEMPLATE));
        pages.Add(PageRow(FAULT_CODE_QUERY_PAGE, theApp.m_FaultCodeQueryDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(START_AFFIRM_PAGE, theApp.m_StartAffirmDlg, PageWindow::AtStart, START_AFFIRM_TEMPLATE));
        pages.Add(PageRow(DEVICE_INFO_PAGE, theApp.m_DeviceInfoDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(PASSWORD_PAGE, theApp.m_PasswordDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(SYS_FUNC_MENU_PAGE, theApp.m_SysFuncMenuDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(PARAM_MENU_PAGE, theApp.m_ParamMenuDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        // SwitchPage looks the pop-up up under SWITCH_POPUP_PAGE, 26, so this row has to carry
        // that same number. With no entry there, the page beneath would be hidden as at any other
        // switch.
        pages.Add(PageRow(SWITCH_POPUP_PAGE_NUMBER, theApp.m_SwitchPopupDlg, PageWindow::AtStart, SWITCH_POPUP_TEMPLATE));
        pages.Add(PageRow(BOOM_DAMPING_PAGE, theApp.m_BoomDampingDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(28, theApp.m_IntlInputTest1Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(29, theApp.m_IntlInputTest2Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(30, theApp.m_IntlInputTest3Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(31, theApp.m_IntlInputTest4Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(32, theApp.m_IntlOutputTest1Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(33, theApp.m_IntlOutputTest2Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(34, theApp.m_IntlOutputTest3Dlg, PageWindow::AtStart, IO_TEST_TEMPLATE));
        pages.Add(PageRow(VALVE_CURRENT2_PAGE, theApp.m_ValveCurrent2Dlg, PageWindow::AtStart, VALVE_CURRENT2_TEMPLATE));
        pages.Add(PageRow(FAULT_SYMPTOM_PAGE, theApp.m_FaultSymptomMenuDlg, PageWindow::AtStart, FAULT_SYMPTOM_TEMPLATE));
        pages.Add(PageRow(DIAGNOSIS_CHART_PAGE, theApp.m_DiagnosisChartDlg, PageWindow::AtStart, DIAGNOSIS_CHART_TEMPLATE));
        pages.Add(PageRow(SYSTEM_HOLD_PAGE, theApp.m_SystemHoldPressureDlg, PageWindow::AtStart, SYSTEM_HOLD_TEMPLATE));
        pages.Add(PageRow(BOOM_HOLD_PAGE, theApp.m_BoomHoldPressureDlg, PageWindow::AtStart, BOOM_HOLD_TEMPLATE));
        pages.Add(PageRow(PARAM_PAGE_44, theApp.m_ParamPage44Dlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(LANGUAGE_PAGE, theApp.m_LanguageDlg, PageWindow::AtStart, LANGUAGE_TEMPLATE));
        pages.Add(PageRow(FAULT_OCCURRENCE_PAGE, theApp.m_FaultOccurrenceDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(FAULT_CODE_LIST_PAGE, theApp.m_FaultCodeListDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(FAULT_QUERY_MENU_PAGE, theApp.m_FaultQueryMenuDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(FAULT_HISTORY_PAGE, theApp.m_FaultHistoryDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(OVERLOAD_HISTORY_PAGE, theApp.m_OverloadHistoryDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(OVERLOAD_MENU_PAGE, theApp.m_OverloadMenuDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(OVERLOAD_REALTIME_PAGE, theApp.m_OverloadRealtimeDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(WIZARD_PAGE_4, theApp.m_InitParamPage4Dlg, PageWindow::AtStart, WIZARD_TEMPLATE));
        pages.Add(PageRow(HIGH_PRESS_INFO_PAGE, theApp.m_HighPressInfoDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(OPERATION_INFO_PAGE, theApp.m_OperationInfoDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(FORCE_ROTATE_INFO_PAGE, theApp.m_ForceRotateInfoDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(REAL_TIME_INFO_PAGE, theApp.m_RealTimeInfoDlg, PageWindow::AtStart, PLAIN_PAGE_TEMPLATE));
        pages.Add(PageRow(INCL_ALARM_PAGE, theApp.m_InclAlarmDlg, PageWindow::AtStart, INCL_ALARM_TEMPLATE));
        pages.Add(PageRow(INCL_RECORD_PAGE, theApp.m_InclAlarmRecordDlg, PageWindow::AtStart, INCL_RECORD_TEMPLATE));
        // The rows from here on have no window until SwitchPage first needs one: CreatePages
        // passes them over, and SwitchPage calls CreatePageWindow when IsWindow finds none. If
        // that fails, the previous page stays shown and a later switch to the number tries again.
        pages.Add(PageRow(80, theApp.m_BoomStationDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        // For pages made on their first switch, SwitchPage runs Enter just for numbers 70 to 73,
        // and just in the switch that made the window. Page 81 is not entered by it, even if its
        // class has an OnEnterPage.
        pages.Add(PageRow(81, theApp.m_PumpStationDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(84, theApp.m_HydraulicAdjust1Dlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(85, theApp.m_HydraulicAdjust2Dlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(86, theApp.m_WaterLogDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(87, theApp.m_MainPumpParamDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(88, theApp.m_HydrReversingParamDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(89, theApp.m_ElecReversingParamDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(90, theApp.m_BoomFastTimeDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(91, theApp.m_BoomSlowTimeDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(92, theApp.m_BoomFastPwmDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(93, theApp.m_BoomSlowPwmDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(NET_SETTINGS_PAGE, theApp.m_NetSettingsDlg, PageWindow::OnFirstSwitch, TEST_STATION_TEMPLATE));
        pages.Add(PageRow(BOOMLOG_DATE_PAGE, theApp.m_BoomLogDateDlg, PageWindow::OnFirstSwitch, BOOMLOG_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOMLOG_HOUR_PAGE, theApp.m_BoomLogHourDlg, PageWindow::OnFirstSwitch, BOOMLOG_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOMLOG_LIST_PAGE, theApp.m_BoomLogListDlg, PageWindow::OnFirstSwitch, BOOMLOG_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOMLOG_DETAIL_PAGE, theApp.m_BoomLogDetailDlg, PageWindow::OnFirstSwitch, BOOMLOG_PAGE_TEMPLATE));
        pages.Add(PageRow(BOOMLOG_EXPORT_PAGE, theApp.m_BoomLogExportDlg, PageWindow::OnFirstSwitch, BOOMLOG_PAGE_TEMPLATE));
        pages.Add(PageRow(WIRING_DIAGRAM_PAGE, theApp.m_WiringDiagramDlg, PageWindow::OnFirstSwitch, WIRING_DIAGRAM_TEMPLATE));
        return pages;
    }();
    return table;
}
