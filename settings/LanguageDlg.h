#pragma once
// Page 45: the choice of the display language. The choice is stored in Ch_En.vorn, the texts are
// reloaded from the new language's folder, every page with a language routine rebuilds its
// labels, and the run page follows.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int LANGUAGE_PAGE = 45;
constexpr UINT LANGUAGE_TEMPLATE = 102;
constexpr int LANGUAGE_ROWS = 8;  // rows 0-6 the languages, row 7 always grey
constexpr int LANGUAGE_COUNT = 7;
constexpr UINT_PTR LANGUAGE_RELOAD_TIMER = 5;
constexpr UINT LANGUAGE_RELOAD_DELAY_MS = 100;
constexpr int LANGUAGE_STATUS_WAITING = 1;
constexpr int LANGUAGE_STATUS_BLANK = 99;

class CLanguageDlg : public CDialog {
public:
    CLanguageDlg();
    ~CLanguageDlg() override;

    CColorLabel m_status;
    CColorLabel m_title;
    CColorLabel m_rows[LANGUAGE_ROWS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nTextGroup;
    int m_nDataGroup;
    int RowCount;
    int CursorRow;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void Relayout();
    void OnEnterPage();
    // F6: the present language returns to the run page at once; another one is stored and the
    // reload follows on timer 5.
    void ApplySelection();
    void SetLanguage(int index);
    void ShowStatus(int state);
    // Timer 5: the texts reloaded, every language routine, the run page.
    void ReloadTexts();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool IsGrey(int row) const;
    void MoveCursor(int step);
};
