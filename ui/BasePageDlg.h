#pragma once
// The base of the later pages (commissioning test, network settings, wiring diagrams, boom
// motion log): a title label, six soft-key labels and the key dispatch to six handlers. These
// pages place their controls in pixels, show their soft-key captions in Chinese in every
// language and paint no pressed key red.
//
//   class CNetSettingsDlg : public CBasePageDlg {
//       BOOL OnInitDialog() override
//       {
//           CBasePageDlg::OnInitDialog();          // hidden, full screen, empty title
//           CreateControls(L"网络设置");
//           return TRUE;
//       }
//       void OnKeyF6() override;                   // F1 goes home by default
//   };
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int BASE_PAGE_TITLE_ID = 2800;
constexpr int BASE_PAGE_FIRST_KEY_ID = 2700;  // F1; F6 is 2705
constexpr int BASE_PAGE_SOFT_KEYS = SOFT_KEYS;

class CBasePageDlg : public CDialog {
public:
    CBasePageDlg(UINT templateId, CWnd* parent);
    ~CBasePageDlg() override;

    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_softKeys[BASE_PAGE_SOFT_KEYS];  // F1 (top) to F6
    int m_nDataGroup;

    // Hides the window, makes it full screen, hides it again and builds the controls without a
    // title: the page stays hidden until the switcher shows it.
    BOOL OnInitDialog() override;

    // (Re)builds the title (null or empty: no text) and the six soft keys; F1 "首页", the
    // other captions empty.
    virtual void CreateControls(LPCTSTR title);
    // F1 asks for the run page; F2 to F6 do nothing.
    virtual void OnKeyF1();
    virtual void OnKeyF2();
    virtual void OnKeyF3();
    virtual void OnKeyF4();
    virtual void OnKeyF5();
    virtual void OnKeyF6();

    // WM_KEYSTATE: the six soft-key codes reach their handlers; the release code and chords
    // reach none.
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytesRead);

protected:
    // Every control (and the page) on the stock black brush.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
