#pragma once
// The display program's application object. Its members are every page object, the
// fault-database connection and the boom motion recorder, declared in this order (the order of
// their construction; destruction runs the other way):
//   1-6   the wizard and run pages, the test, parameter, fault, menu and pop-up pages
//   7     the fault-database connection
//   8-11  the fault and record pages, diagnosis, the boom log and commissioning pages
//   12    the boom motion recorder
// Each page is added at its place with its own class; a page not yet here has no member.
#include "operation/ActiveFaultsDlg.h"
#include "operation/BoomLogDateDlg.h"
#include "operation/BoomLogDetailDlg.h"
#include "operation/BoomLogExportDlg.h"
#include "operation/BoomLogHourDlg.h"
#include "operation/BoomLogListDlg.h"
#include "operation/BoomMotionLog.h"
#include "operation/DeviceInfoDlg.h"
#include "operation/FaultCodeListDlg.h"
#include "operation/FaultCodeQueryDlg.h"
#include "operation/FaultHistoryDlg.h"
#include "operation/FaultOccurrenceDlg.h"
#include "operation/FaultQueryMenuDlg.h"
#include "operation/ForceRotateInfoDlg.h"
#include "operation/HighPressInfoDlg.h"
#include "operation/OperationInfoDlg.h"
#include "operation/OverloadHistoryDlg.h"
#include "operation/OverloadMenuDlg.h"
#include "operation/OverloadRealtimeDlg.h"
#include "operation/RealTimeInfoDlg.h"
#include "operation/InclAlarmDlg.h"
#include "operation/InclAlarmRecordDlg.h"
#include "operation/RunPageDlg.h"
#include "operation/SwitchPopupDlg.h"
#include "service/BoomHoldPressureDlg.h"
#include "service/DiagnosisChartDlg.h"
#include "service/FaultSymptomMenuDlg.h"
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
#include "service/SystemHoldPressureDlg.h"
#include "service/ValveCurrent2Dlg.h"
#include "service/ValveCurrentDlg.h"
#include "service/WiringDiagramDlg.h"
#include "settings/BoomDampingDlg.h"
#include "settings/BoomRangeDlg.h"
#include "settings/BoomSlopeDlg.h"
#include "settings/ClockSetDlg.h"
#include "settings/GeneralParam1Dlg.h"
#include "settings/ParamMenuDlg.h"
#include "settings/ParamPage38Dlg.h"
#include "settings/ParamPage44Dlg.h"
#include "settings/PasswordDlg.h"
#include "settings/PumpingParamDlg.h"
#include "settings/SysFuncMenuDlg.h"
#include "service/NetSettingsDlg.h"
#include "service/TestDetailDlg.h"
#include "service/TestStationDlg.h"
#include "platform/CppSQLite3.h"
#include "settings/InitParamPage1Dlg.h"
#include "settings/InitParamPage2Dlg.h"
#include "settings/InitParamPage3Dlg.h"
#include "settings/InitParamPage4Dlg.h"
#include "settings/LanguageDlg.h"
#include "settings/StartAffirmDlg.h"
#include "platform/WinApp.h"
#include "platform/WinTypes.h"

class CPumpApp : public CWinApp {
public:
    CPumpApp() = default;

    // Decides the commissioning mode, starts the machine-state hub and runs the start-up
    // dialog as the main window; FALSE when it returns (never in normal operation).
    BOOL InitInstance() override;
    // The end in order (bench quit, SIGTERM, SIGINT): the boom motion log stores what it holds.
    int ExitInstance() override;

    // 1. the first three wizard pages and the run page
    CInitParamPage1Dlg m_InitParamPage1Dlg;
    CInitParamPage2Dlg m_InitParamPage2Dlg;
    CInitParamPage3Dlg m_InitParamPage3Dlg;
    CRunPageDlg m_RunPageDlg;

    // 2. the input/output test pages of the Chinese set and the valve current page
    CInputTest1Dlg m_InputTest1Dlg;
    CInputTest2Dlg m_InputTest2Dlg;
    COutputTest1Dlg m_OutputTest1Dlg;
    COutputTest2Dlg m_OutputTest2Dlg;
    CValveCurrentDlg m_ValveCurrentDlg{m_ValveCurrent2Dlg};

    // 3. the parameter pages
    CGeneralParam1Dlg m_GeneralParam1Dlg;
    CParamPage38Dlg m_ParamPage38Dlg;
    CPumpingParamDlg m_PumpingParamDlg;
    CBoomRangeFast1Dlg m_BoomRangeFast1Dlg;
    CBoomRangeFast2Dlg m_BoomRangeFast2Dlg;
    CBoomRangeSlow1Dlg m_BoomRangeSlow1Dlg;
    CBoomRangeSlow2Dlg m_BoomRangeSlow2Dlg;
    CBoomSlope1Dlg m_BoomSlope1Dlg;
    CBoomSlope2Dlg m_BoomSlope2Dlg;
    CClockSetDlg m_ClockSetDlg;

    // 4. the fault, menu and pop-up pages
    CActiveFaultsDlg m_ActiveFaultsDlg;
    CFaultCodeQueryDlg m_FaultCodeQueryDlg{m_FaultOccurrenceDlg};
    CStartAffirmDlg m_StartAffirmDlg;
    CDeviceInfoDlg m_DeviceInfoDlg;
    CPasswordDlg m_PasswordDlg{m_RunPageDlg};
    CSysFuncMenuDlg m_SysFuncMenuDlg{m_ActiveFaultsDlg};
    CParamMenuDlg m_ParamMenuDlg;
    CSwitchPopupDlg m_SwitchPopupDlg{m_RunPageDlg};

    // 5. the input/output test pages of the international set
    CIntlInputTest1Dlg m_IntlInputTest1Dlg;
    CIntlInputTest2Dlg m_IntlInputTest2Dlg;
    CIntlInputTest3Dlg m_IntlInputTest3Dlg;
    CIntlInputTest4Dlg m_IntlInputTest4Dlg;
    CIntlOutputTest1Dlg m_IntlOutputTest1Dlg;
    CIntlOutputTest2Dlg m_IntlOutputTest2Dlg;
    CIntlOutputTest3Dlg m_IntlOutputTest3Dlg;

    // 6. the boom damping, page 44, language and second valve current pages
    CBoomDampingDlg m_BoomDampingDlg;
    CParamPage44Dlg m_ParamPage44Dlg;
    CLanguageDlg m_LanguageDlg;
    CValveCurrent2Dlg m_ValveCurrent2Dlg{m_ValveCurrentDlg};

    // 7. Fault.db
    CppSQLite3DB m_FaultDatabase;

    // 8. the fault and overload pages, the wizard's last page
    CFaultOccurrenceDlg m_FaultOccurrenceDlg{m_FaultCodeQueryDlg};
    CFaultCodeListDlg m_FaultCodeListDlg;
    CFaultQueryMenuDlg m_FaultQueryMenuDlg{m_FaultHistoryDlg};
    CFaultHistoryDlg m_FaultHistoryDlg{m_FaultQueryMenuDlg};
    COverloadHistoryDlg m_OverloadHistoryDlg;
    COverloadMenuDlg m_OverloadMenuDlg{m_OverloadHistoryDlg};
    COverloadRealtimeDlg m_OverloadRealtimeDlg;
    CInitParamPage4Dlg m_InitParamPage4Dlg{m_InitParamPage1Dlg, m_InitParamPage2Dlg, m_InitParamPage3Dlg};

    // 9. the record, diagnosis, real-time data and pressure-hold pages
    CHighPressInfoDlg m_HighPressInfoDlg;
    COperationInfoDlg m_OperationInfoDlg;
    CForceRotateInfoDlg m_ForceRotateInfoDlg;
    CFaultSymptomMenuDlg m_FaultSymptomMenuDlg{m_DiagnosisChartDlg};
    CDiagnosisChartDlg m_DiagnosisChartDlg;
    CRealTimeInfoDlg m_RealTimeInfoDlg;
    CSystemHoldPressureDlg m_SystemHoldPressureDlg;
    CBoomHoldPressureDlg m_BoomHoldPressureDlg;
    CInclAlarmDlg m_InclAlarmDlg;
    CInclAlarmRecordDlg m_InclAlarmRecordDlg;

    // the commissioning test stations
    CBoomStationDlg m_BoomStationDlg;
    CPumpStationDlg m_PumpStationDlg;

    // 10. the boom motion log pages
    CBoomLogDateDlg m_BoomLogDateDlg{m_BoomLogHourDlg};
    CBoomLogHourDlg m_BoomLogHourDlg{m_BoomLogListDlg};
    CBoomLogListDlg m_BoomLogListDlg{m_BoomLogDetailDlg};
    CBoomLogDetailDlg m_BoomLogDetailDlg;
    CBoomLogExportDlg m_BoomLogExportDlg{m_BoomMotionLog};

    // 11. the commissioning detail pages, network settings and the wiring diagrams
    CHydraulicAdjust1Dlg m_HydraulicAdjust1Dlg;
    CHydraulicAdjust2Dlg m_HydraulicAdjust2Dlg;
    CWaterLogDlg m_WaterLogDlg;
    CMainPumpParamDlg m_MainPumpParamDlg;
    CHydrReversingParamDlg m_HydrReversingParamDlg;
    CElecReversingParamDlg m_ElecReversingParamDlg;
    CBoomFastTimeDlg m_BoomFastTimeDlg;
    CBoomSlowTimeDlg m_BoomSlowTimeDlg;
    CBoomFastPwmDlg m_BoomFastPwmDlg;
    CBoomSlowPwmDlg m_BoomSlowPwmDlg;
    CNetSettingsDlg m_NetSettingsDlg;
    CWiringDiagramDlg m_WiringDiagramDlg;

    // 12. the boom motion recorder
    CBoomMotionLog m_BoomMotionLog;
};

extern CPumpApp theApp;

// The commissioning mode: 0 when "\VornKW\PumpTestFinished.sign" exists, else 1 when
// "\VornZN\PumpTest.ini" holds Enable=1 in section PumpTest, else 0.
BYTE DecidePumpTestMode();
