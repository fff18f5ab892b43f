#pragma once
// Page 70: the recorded days of the boom motion log, newest first; F6 opens the day's hours
// (page 71), F1 the export (page 74).
#include <vector>
#include "operation/BoomLogGridPage.h"

class CBoomLogHourDlg;

class CBoomLogDateDlg : public CBoomLogGridPage {
public:
    explicit CBoomLogDateDlg(CBoomLogHourDlg& hourPage);

    BOOL OnInitDialog() override;
    void OnKeyF1() override;
    void OnKeyF2() override;
    void OnKeyF6() override;

    std::vector<DWORD> m_days;  // YYYYMMDD, newest first

protected:
    unsigned LoadItems() override;
    void FillRow(int row, unsigned item) override;

private:
    CBoomLogHourDlg& m_hourPage;
};
