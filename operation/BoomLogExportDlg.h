#pragma once
// Page 74: copies the whole boom motion log to the USB disk, into "\硬盘\" and the pump number.
// The copy runs on the user-interface thread; its result stays shown for 2339 ms.
#include "ui/BasePageDlg.h"
#include "ui/ColorLabel.h"

class CBoomMotionLog;

constexpr int BOOMLOG_EXPORT_STATUS_ID = 65535;
constexpr UINT_PTR BOOMLOG_EXPORT_TIMER = 3131;
constexpr UINT BOOMLOG_EXPORT_TIMER_MS = 2339;

class CBoomLogExportDlg : public CBasePageDlg {
public:
    explicit CBoomLogExportDlg(CBoomMotionLog& log);
    ~CBoomLogExportDlg() override;

    BOOL OnInitDialog() override;
    void OnKeyF1() override;
    void OnKeyF2() override;
    void OnKeyF6() override;

    CColorLabel m_status;
    UINT_PTR m_nTimer = 0;

protected:
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool Greyed(int key) const;
    void SetKeysGrey(bool grey);
    void ShowStatus(const wchar_t* text);

    CBoomMotionLog& m_log;
    CFont m_statusFont;
};
