/*
 * Builds a grid page from a table of columns and fills it one page of items at a time. Refresh
 * drives it: LoadItems gives the count, the page index is cut to the pages there are, LoadPage
 * fetches, and FillRow writes each shown row. Without a window Refresh stops after loading, so the
 * paging members already hold when the grid is first drawn. SelectedRow and SelectTheRowF6Opens
 * read the same grid selection, so the highlight and the row F6 acts on agree.
 */
#include "operation/BoomLogGridPage.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kKeyPrev = 2;     // F3
constexpr int kKeyNext = 3;     // F4
constexpr int kKeySelect = 4;   // F5
constexpr int kKeyConfirm = 5;  // F6
constexpr UINT kHeaderFormat = DT_CENTER | DT_WORDBREAK | DT_VCENTER;
constexpr UINT kCellFormat = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
}  // namespace

CBoomLogGridPage::CBoomLogGridPage(int page, const wchar_t* title, std::span<const BoomLogGridColumn> columns,
                                   bool sizeToContents)
    : CGridSelectPageDlg(BOOMLOG_PAGE_TEMPLATE, nullptr), m_pageTitle(title), m_columns(columns),
      m_sizeToContents(sizeToContents)
{
    m_nTextGroup = page;
    m_nDataGroup = 0;
}

BOOL CBoomLogGridPage::OnInitDialog()
{
    CGridSelectPageDlg::OnInitDialog();
    if (!m_grid.GetSafeHwnd())
        return FALSE;
    // Hidden while rows, columns and headers are made, so that no half-built grid is painted; the
    // failure return below leaves it hidden.
    m_grid.ShowWindow(SW_HIDE);
    const int columns = static_cast<int>(m_columns.size());
    // Grid row 0 holds the headers, so twelve data rows need 13 grid rows.
    if (!m_grid.SetRowCount(static_cast<int>(m_nRowsPerPage) + 1) || !m_grid.SetColumnCount(columns)) {
        std::fprintf(stderr, "boom log page %d: the grid's rows could not be made\n", m_nTextGroup);
        return FALSE;
    }
    for (int col = 0; col < columns; ++col) {
        m_grid.SetItemText(0, col, m_columns[static_cast<size_t>(col)].header);
        m_grid.SetItemFormat(0, col, kHeaderFormat);
        m_grid.SetItemFgColour(0, col, BOOMLOG_GREEN);
        m_grid.SetColumnWidth(col, m_columns[static_cast<size_t>(col)].width);
    }
    if (m_sizeToContents)
        SizeToContents();
    m_grid.ExpandToFit();
    m_grid.ShowWindow(SW_SHOW);
    m_title.SetText(m_pageTitle);
    return TRUE;
}

// Columns as wide as their texts; rows keep the grid's height for the font, so that the header
// and twelve rows fit the grid as on the other lists.
void CBoomLogGridPage::SizeToContents()
{
    // AutoSize sets row heights as well as column widths, so the heights are reset after it, not
    // before.
    m_grid.AutoSize();
    for (int row = 0; row < m_grid.GetRowCount(); ++row)
        m_grid.SetRowHeight(row, 0);
}

void CBoomLogGridPage::SetDataCell(int row, int col, const CString& text, bool green)
{
    m_grid.SetItemText(row, col, text);
    m_grid.SetItemFormat(row, col, kCellFormat);
    m_grid.SetItemFgColour(row, col, green ? BOOMLOG_GREEN : CLR_DEFAULT);
}

// Starts at row 1 to keep the headers. A last page with fewer rows would otherwise still show the
// texts of the page before it.
void CBoomLogGridPage::BlankDataCells()
{
    for (int row = 1; row < m_grid.GetRowCount(); ++row)
        for (int col = 0; col < m_grid.GetColumnCount(); ++col)
            m_grid.SetItemText(row, col, L"");
}

void CBoomLogGridPage::Refresh()
{
    const bool shown = m_grid.GetSafeHwnd() != nullptr;
    if (shown)
        BlankDataCells();
    m_nItemCount = LoadItems();
    if (m_nItemCount == 0) {
        // An emptied list goes back to page 0, so it starts at its first page when items come
        // again.
        m_nPageCount = 0;
        m_nPageIndex = 0;
        m_nRowsShown = 0;
        if (!shown)
            return;
        for (int key = kKeyPrev; key <= kKeyConfirm; ++key)
            m_softKeys[key].m_strText.Empty();
        m_softKeys[kKeySelect].m_nShape = LABEL_SHAPE_BOX;
        m_grid.SetSelectedRange(-1, -1, -1, -1, FALSE);
        for (int key = kKeyPrev; key <= kKeyConfirm; ++key)
            m_softKeys[key].Invalidate(TRUE);
        m_grid.Invalidate(TRUE);
        Invalidate(TRUE);
        return;
    }
    // Rounds up: 25 items at 12 a page give (25 + 11) / 12 = 3 pages, 24 give 2.
    m_nPageCount = (m_nItemCount + m_nRowsPerPage - 1) / m_nRowsPerPage;
    // The list may have shrunk since the last refresh. The count is not zero here, so there is at
    // least one page and the subtraction cannot wrap.
    m_nPageIndex = std::min(m_nPageIndex, m_nPageCount - 1);
    // On the last of 3 pages with 25 items this is min(12, 25 - 24) = 1 row.
    m_nRowsShown = std::min(m_nRowsPerPage, m_nItemCount - m_nRowsPerPage * m_nPageIndex);
    LoadPage();
    if (!shown)
        return;
    m_softKeys[kKeySelect].m_nShape = LABEL_SHAPE_ARROW_DOWN;
    m_softKeys[kKeyConfirm].m_strText = L"确定";
    SetPageCaptions();
    // Grid rows count from 1 and items from 0: row 1 of page index 2 is item 24.
    for (unsigned row = 1; row <= m_nRowsShown; ++row)
        FillRow(static_cast<int>(row), m_nPageIndex * m_nRowsPerPage + row - 1);
    SelectTheRowF6Opens();
    // The record list's times are wider than its headers.
    if (m_sizeToContents)
        SizeToContents();
    m_grid.ExpandToFit();
    for (int key = kKeyPrev; key <= kKeyConfirm; ++key)
        m_softKeys[key].Invalidate(TRUE);
    Invalidate(TRUE);
}

// F6 takes a selection beyond the shown rows, or none, as row 1: so row 1 is shown selected.
void CBoomLogGridPage::SelectTheRowF6Opens()
{
    const int first = m_grid.GetSelectedCellRange().GetMinRow();
    // A selected header (row 0) is left alone too, as SelectedRow answers 0 for it.
    if (first >= 0 && static_cast<unsigned>(first) <= m_nRowsShown)
        return;
    m_grid.SetSelectedRange(1, 0, 1, m_grid.GetColumnCount() - 1, FALSE);
}

// With 5 rows shown, a selection at row 3 gives 3, one at row 9 or none gives 1, and the header
// gives 0.
unsigned CBoomLogGridPage::SelectedRow() const
{
    if (m_nItemCount == 0 || m_nPageCount == 0 || m_nRowsShown == 0 || !m_grid.GetSafeHwnd())
        return 0;
    const int first = m_grid.GetSelectedCellRange().GetMinRow();
    if (first == 0)
        return 0;
    // No selection reports a row beyond the data rows.
    if (first < 0 || static_cast<unsigned>(first) > m_nRowsShown)
        return 1;
    return static_cast<unsigned>(first);
}
