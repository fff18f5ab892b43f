#pragma once
// Page 71: the recorded hours of one day; F6 opens the hour's records (page 72). A finished hour
// opened again keeps page 72 as it was; the hour the controller's clock is in is always reloaded.
#include <vector>
#include "operation/BoomMotionLog.h"
#include "operation/BoomLogGridPage.h"

class CBoomLogListDlg;

class CBoomLogHourDlg : public CBoomLogGridPage {
public:
    explicit CBoomLogHourDlg(CBoomLogListDlg& listPage);

    void SetDate(WORD year, BYTE month, BYTE day);
    void OnKeyF2() override;
    void OnKeyF6() override;

    BoomLogDay m_day;
    std::vector<BYTE> m_hours;
    DWORD m_lastOpenedHour = 0;  // date and hour (as seconds) last opened from this page

protected:
    unsigned LoadItems() override;
    void FillRow(int row, unsigned item) override;

private:
    CBoomLogListDlg& m_listPage;
};
