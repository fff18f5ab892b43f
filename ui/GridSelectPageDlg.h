#pragma once
// The paged grid list with a selected row: F3 and F4 turn the pages, F5 steps the selection
// down the shown rows (from the last back to row 1), F6 confirms the selected row.
#include "ui/GridListPageDlg.h"

class CGridSelectPageDlg : public CGridListPageDlg {
public:
    CGridSelectPageDlg(UINT templateId, CWnd* parent);

    void OnKeyF3() override;
    void OnKeyF4() override;
    // F5: the next shown row (row 1 after none, the header or the last shown row) and the
    // caption "确定"; with nothing shown the selection and the F5 and F6 faces are cleared.
    void SelectNextRow();
    void OnKeyF5() override { SelectNextRow(); }
    // With the header row selected the F6 caption is blanked.
    void OnKeyF6() override;
};
