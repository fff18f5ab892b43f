/*
 * Adds a row selection to the paged list. The page keys go to the base class's page steps, while
 * the selected row is kept in the grid itself and read back from it for the next step.
 */
#include "ui/GridSelectPageDlg.h"

namespace {
constexpr int kKeySelect = 4;   // F5
constexpr int kKeyConfirm = 5;  // F6
}  // namespace

CGridSelectPageDlg::CGridSelectPageDlg(UINT templateId, CWnd* parent) : CGridListPageDlg(templateId, parent) {}

void CGridSelectPageDlg::OnKeyF3() { PrevPage(); }
void CGridSelectPageDlg::OnKeyF4() { NextPage(); }

void CGridSelectPageDlg::SelectNextRow()
{
    CColorLabel& selectKey = m_softKeys[kKeySelect];
    CColorLabel& confirmKey = m_softKeys[kKeyConfirm];
    if (m_nPageCount == 0 || m_nRowsShown == 0) {
        m_grid.SetSelectedRange(-1, -1, -1, -1, TRUE);
        selectKey.m_strText.Empty();
        selectKey.m_nShape = LABEL_SHAPE_BOX;
        selectKey.Invalidate(TRUE);
        confirmKey.m_strText.Empty();
    } else {
        // With no selection the grid reports a first row beyond the data rows.
        const int first = m_grid.GetSelectedCellRange().GetMinRow();
        // With 5 rows shown, row 2 leads to 3, the header to 1, and row 5 gives 6, which wraps to
        // 1. The limit is the number of shown rows, not the grid's row count, so blank rows on a
        // short page are passed over.
        unsigned int row = first <= 0 ? 1u : static_cast<unsigned int>(first) + 1;
        if (row > m_nRowsShown)
            row = 1;
        m_grid.SetSelectedRange(static_cast<int>(row), 0, static_cast<int>(row), m_grid.GetColumnCount() - 1, TRUE);
        confirmKey.m_strText = L"确定";
    }
    confirmKey.Invalidate(TRUE);
}

void CGridSelectPageDlg::OnKeyF6()
{
    // Another row, or no selection, leaves the caption as it is.
    if (m_grid.GetSelectedCellRange().GetMinRow() == 0) {
        m_softKeys[kKeyConfirm].m_strText.Empty();
        m_softKeys[kKeyConfirm].Invalidate(TRUE);
    }
}
