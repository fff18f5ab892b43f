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

    // 2. the input/output test pages of the Chinese set and the valve current page
    CInputTest1Dlg m_InputTest1Dlg;
    CInputTest2Dlg m_InputTest2Dlg;
    COutputTest1Dlg m_OutputTest1Dlg;
    COutputTest2Dlg m_OutputTest2Dlg;
    CValveCurrentDlg m_ValveCurrentDlg{m_ValveCurrent2Dlg};

    // 4. the fault, menu and pop-up pages
    CActiveFaultsDlg m_ActiveFaultsDlg;
    CSwitchPopupDlg m_SwitchPopupDlg{m_RunPageDlg};

    // 5. the input/output test pages of the international set
    CIntlInputTest1Dlg m_IntlInputTest1Dlg;
    CIntlInputTest2Dlg m_IntlInputTest2Dlg;
    CIntlInputTest3Dlg m_IntlInputTest3Dlg;
    CIntlInputTest4Dlg m_IntlInputTest4Dlg;
    CIntlOutputTest1Dlg m_IntlOutputTest1Dlg;
    CIntlOutputTest2Dlg m_IntlOutputTest2Dlg;
    CIntlOutputTest3Dlg m_IntlOutputTest3Dlg;

    // 6. the second valve current page
    CValveCurrent2Dlg m_ValveCurrent2Dlg{m_ValveCurrentDlg};

    // 7. Fault.db
    CppSQLite3DB m_FaultDatabase;

    // 9. the record, diagnosis and pressure-hold pages
    CFaultSymptomMenuDlg m_FaultSymptomMenuDlg{m_DiagnosisChartDlg};
    CDiagnosisChartDlg m_DiagnosisChartDlg;
    CSystemHoldPressureDlg m_SystemHoldPressureDlg;
    CBoomHoldPressureDlg m_BoomHoldPressureDlg;
    CInclAlarmDlg m_InclAlarmDlg;
    CInclAlarmRecordDlg m_InclAlarmRecordDlg;

    // 11. the commissioning detail pages, network settings and the wiring diagrams
    CWiringDiagramDlg m_WiringDiagramDlg;
};

extern CPumpApp theApp;

// The commissioning mode: 0 when "\VornKW\PumpTestFinished.sign" exists, else 1 when
// "\VornZN\PumpTest.ini" holds Enable=1 in section PumpTest, else 0.
BYTE DecidePumpTestMode();
