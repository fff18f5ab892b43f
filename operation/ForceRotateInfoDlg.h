#pragma once
// Page 57: the last ten forced-rotation starts, as the run page's logger wrote them into
// tblQzRotateINFO.
#include "operation/StartRecordDlg.h"

constexpr int FORCE_ROTATE_INFO_PAGE = 57;

class CForceRotateInfoDlg : public CStartRecordDlg {
public:
    CForceRotateInfoDlg();
};
