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
#include "platform/CppSQLite3.h"
#include "platform/WinApp.h"
#include "platform/WinTypes.h"

class CPumpApp : public CWinApp {
public:
    CPumpApp() = default;

    // Decides the commissioning mode, starts the machine-state hub and runs the start-up
    // dialog as the main window; FALSE when it returns (never in normal operation).
    BOOL InitInstance() override;

    // 2. the run page
    CRunPageDlg m_RunPageDlg;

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
    CDeviceInfoDlg m_DeviceInfoDlg;
    CPasswordDlg m_PasswordDlg{m_RunPageDlg};
    CSysFuncMenuDlg m_SysFuncMenuDlg{m_ActiveFaultsDlg};
    CParamMenuDlg m_ParamMenuDlg;
    CSwitchPopupDlg m_SwitchPopupDlg{m_RunPageDlg};

    // 6. the boom damping, page 44, language and second valve current pages
    CBoomDampingDlg m_BoomDampingDlg;
    CParamPage44Dlg m_ParamPage44Dlg;

    // 7. Fault.db
    CppSQLite3DB m_FaultDatabase;

    // 8. the fault and overload pages
    CFaultOccurrenceDlg m_FaultOccurrenceDlg{m_FaultCodeQueryDlg};
    CFaultCodeListDlg m_FaultCodeListDlg;
    CFaultQueryMenuDlg m_FaultQueryMenuDlg{m_FaultHistoryDlg};
    CFaultHistoryDlg m_FaultHistoryDlg{m_FaultQueryMenuDlg};
    COverloadHistoryDlg m_OverloadHistoryDlg;
    COverloadMenuDlg m_OverloadMenuDlg{m_OverloadHistoryDlg};
    COverloadRealtimeDlg m_OverloadRealtimeDlg;

    // 9. the record pages and the real-time data page
    CHighPressInfoDlg m_HighPressInfoDlg;
    COperationInfoDlg m_OperationInfoDlg;
    CForceRotateInfoDlg m_ForceRotateInfoDlg;
    CRealTimeInfoDlg m_RealTimeInfoDlg;
    CInclAlarmDlg m_InclAlarmDlg;
    CInclAlarmRecordDlg m_InclAlarmRecordDlg;
};

extern CPumpApp theApp;

// The commissioning mode: 0 when "\VornKW\PumpTestFinished.sign" exists, else 1 when
// "\VornZN\PumpTest.ini" holds Enable=1 in section PumpTest, else 0.
BYTE DecidePumpTestMode();
