/*
 * Supplies the forced-rotation queries, titles and record accessors to the shared CStartRecordDlg,
 * which this page's constructor hands its page number and table.
 */
#include "operation/ForceRotateInfoDlg.h"

#include "operation/FaultLogging.h"
#include "operation/RecordPages.h"

namespace {
// The ordered queries split rows 1 to 10: given 4, they return 4 to 1 and 10 to 5.
constexpr StartRecordTable kRotateTable{
    "forced-rotation records page",
    L"select count(*) from tblQzRotateINFO where (rotate_no <= 10 and rotate_no > 0);",
    L"select * from tblQzRotateINFO where (rotate_no <= ? and rotate_no > 0) order by rotate_no desc;",
    L"select * from tblQzRotateINFO where (rotate_no <= 10 and rotate_no > ?) order by rotate_no desc;",
    L"强制旋转信息",
    L"Force Rotation Info",
    RotateRecordTexts,
    &RotateRecordCount,
    &RotateLogTotal,
    &RotateLogSeq,
};
}  // namespace

CForceRotateInfoDlg::CForceRotateInfoDlg() : CStartRecordDlg(FORCE_ROTATE_INFO_PAGE, kRotateTable) {}
