#pragma once
// Page 55: the last ten high-pressure operation records of tblHPRESSINFO. The display itself
// writes none; a file that already holds rows shows them.
#include "operation/StartRecordDlg.h"

constexpr int HIGH_PRESS_INFO_PAGE = 55;

class CHighPressInfoDlg : public CStartRecordDlg {
public:
    CHighPressInfoDlg();
};
