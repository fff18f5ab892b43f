#pragma once
// Page 39: the controller's clock, shown as it arrives (group 3, bytes 8-14) and set from here:
// F6 starts the setting (bit 6 of group 3's status byte), the cursor walks year, month, day,
// hour, minute and second, and every change goes straight into group 3's block, which the
// scheduler sends as the clock to set. Untouched fields keep following the controller.
#include "machine/MachineState.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr int CLOCK_SET_PAGE = 39;
constexpr int CLOCK_FIELDS = 6;    // year, month, day, hour, minute, second
constexpr int CLOCK_CAPTIONS = 8;  // six units, the text line, the waiting line
constexpr BYTE CLOCK_STATUS_SETTING = 0x40;
constexpr UINT_PTR CLOCK_TIMER_LEAVE = 13;
constexpr UINT CLOCK_LEAVE_MS = 300;

enum ClockFieldIndex { CLOCK_YEAR, CLOCK_MONTH, CLOCK_DAY, CLOCK_HOUR, CLOCK_MINUTE, CLOCK_SECOND };

// The day as the clock page corrects it for its year and month: February above 28 (29 in a
// leap year) and a day of 0 become 1, the 31st of a 30-day month the 1st.
int CorrectedClockDay(int year, int month, int day);

class CClockSetDlg : public CDialog {
public:
    CClockSetDlg();
    ~CClockSetDlg() override;

    // ---- members, in order
    int m_nTextGroup;
    CColorLabel m_title;
    CColorLabel m_captions[CLOCK_CAPTIONS];
    CColorLabel m_values[CLOCK_FIELDS];
    CColorLabel m_keys[SOFT_KEYS];
    int m_nDataGroup;
    BYTE EditEnabled;
    int ClockField;
    int YearDigitPos;
    int YearDigits[4];
    BYTE SettingClock;
    BYTE FieldTouched[CLOCK_FIELDS];
    BYTE ParamDataReady;
    int LeavingTo;  // F1 or F2 was pressed: the page that is requested once the wait is over; 0: none

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void Relayout();
    void RebuildControls() { Relayout(); }
    void OnEnterPage();
    // Formats a field from group 3's block into its cell; PARAM_KEEP_COLOR-style 0x80000000
    // leaves a colour as it is.
    void DrawItem(int field, COLORREF textColor, COLORREF backColor, BYTE flag);
    void ShowWaitingState();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKey(WPARAM keyState, LPARAM bytes);

private:
    void FastTick();
    void StartSetting();
    void NextField();
    void NextYearDigit();
    void ChangeField(int step);
    void CorrectDay();
    void DrawYearDigit(int pos, COLORREF textColor, COLORREF backColor);
    void Leave(int page);
    int FieldValue(int field) const;
    void StoreField(int field, int value);

protected:
    DECLARE_MESSAGE_MAP()
};
