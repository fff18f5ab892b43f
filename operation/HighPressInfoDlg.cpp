/*
 * Configures the shared CStartRecordDlg for high-pressure records through one constant table; the
 * constructor adds only the page number.
 */
#include "operation/HighPressInfoDlg.h"

#include "operation/RecordPages.h"

namespace {
// Both ordered queries must keep complementary bounds: with 10, the first returns all ten rows and
// the second none.
constexpr StartRecordTable kHighPressTable{
    "high-pressure records page",
    L"select count(*) from tblHPRESSINFO where (press_no <= 10 and press_no > 0);",
    L"select * from tblHPRESSINFO where (press_no <= ? and press_no > 0) order by press_no desc;",
    L"select * from tblHPRESSINFO where (press_no <= 10 and press_no > ?) order by press_no desc;",
    L"高压操作信息显示",
    L"HighPress Query",
    HighPressRecordTexts,
    &HighPressRecordCount,
    &HighPressLogTotal,
    &HighPressLogSeq,
};
}  // namespace

CHighPressInfoDlg::CHighPressInfoDlg() : CStartRecordDlg(HIGH_PRESS_INFO_PAGE, kHighPressTable) {}
