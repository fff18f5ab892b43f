#pragma once
// Page 59: six working values of the pump as text (displacement, stroke rate, engine speed,
// pump hours, pumped volume, strokes), redrawn on the slow timer only, so on entry they can be
// one slow period old.
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int REAL_TIME_INFO_PAGE = 59;
constexpr int REAL_TIME_ROWS = 6;
constexpr int REAL_TIME_LABELS = 11;  // constructed; six are made

constexpr int IDC_REAL_TIME_TITLE = 3720;
constexpr int IDC_REAL_TIME_FIRST_CAPTION = 3730;
constexpr int IDC_REAL_TIME_FIRST_KEY = 3740;
constexpr int IDC_REAL_TIME_FIRST_VALUE = 3750;

// The text of row 0 to 5 from the received bytes of group 0 (empty for any other).
CString RealTimeValueText(int row);

class CRealTimeInfoDlg : public CDialog {
public:
    CRealTimeInfoDlg();
    ~CRealTimeInfoDlg() override;

    CColorLabel m_title;
    CColorLabel m_captions[REAL_TIME_LABELS];
    CColorLabel m_values[REAL_TIME_LABELS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nTextGroup;
    int m_nDataGroup;

    BOOL OnInitDialog() override;
    // Fresh labels in the present language, the six values drawn.
    void Relayout();
    void RebuildControls();
    void DrawValue(int row, COLORREF textColor, COLORREF backColor);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

protected:
    DECLARE_MESSAGE_MAP()
};
