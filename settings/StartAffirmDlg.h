#pragma once
// Page 20: the service engineer confirms a machine's first start. The page asks the controller
// for an affirmation (group 9 block byte 8, sent in CAN_AFFIRM while the page sends) and, once the
// controller acknowledges (received group 9 byte 8), keeps the controller's year as
// ServiceAgeBase and returns to the run page.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int START_AFFIRM_PAGE = 20;
constexpr int START_AFFIRM_DATA_GROUP = 9;
constexpr UINT START_AFFIRM_TEMPLATE = 102;
constexpr DWORD AFFIRM_WAIT_MS = 1500;
constexpr int IDC_AFFIRM_RESULT = 6601;
// Not one of the switcher's timers 1 to 3, so it outlives the page: it notices that the page was
// left and withdraws a request that is still pending.
constexpr UINT_PTR AFFIRM_LEAVE_TIMER = 4;
constexpr UINT AFFIRM_LEAVE_MS = 50;

class CStartAffirmDlg : public CDialog {
public:
    CStartAffirmDlg();
    ~CStartAffirmDlg() override;

    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_lines[4];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nDataGroup;
    BYTE AffirmReady;
    CColorLabel m_result;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void Relayout();
    void OnEnterPage();
    // F6: the request set, 1500 ms on this thread, then the acknowledgement taken if it came.
    void OnAffirm();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    static void WithdrawRequest();
};
