// The grid window: cell storage, sizes, selection and drawing.
#include "platform/GridCtrl.h"
#include <algorithm>

namespace {
// Stores a table of cells with row and column sizes, fixed counts and one selected range, and
// paints it from the top left corner without scrolling. The count setters keep the cell rows, size
// lists, fixed counts and selection consistent with each other, and the other methods index on
// that basis. A stored size of 0 stands for the default, which the size getters resolve for
// painting, hit rectangles and stretching alike. Changes to cells and sizes become visible only
// with the next repaint, which Refresh or RedrawCell can request.
constexpr int kDefaultColumnWidth = 80;
// Applies to each side, so it enters every width or height twice.
constexpr int kCellMargin = 3;
constexpr COLORREF kGridLineColor = RGB(128, 128, 128);
constexpr COLORREF kHighlightBack = RGB(0, 0, 128);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
}  // namespace

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols)
{
    // The counts come first because the fixed counts are clamped to them at the time of the call.
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style)
{
    return CreateEx(0, style | WS_CHILD, L"", rect, parent, static_cast<int>(id));
}

// Surviving rows keep their contents, and new rows get m_nCols empty cells and height 0, meaning
// default. A negative count is refused and changes nothing.
BOOL CGridCtrl::SetRowCount(int rows)
{
    if (rows < 0)
        return FALSE;
    m_cells.resize(static_cast<size_t>(rows));
    for (auto& row : m_cells)
        row.resize(static_cast<size_t>(m_nCols));
    m_rowHeights.resize(static_cast<size_t>(rows), 0);
    m_nFixedRows = std::min(m_nFixedRows, rows);
    // A selection that reaches past the new end is dropped whole, not trimmed: with rows 2 to 5
    // selected, shrinking to 5 rows clears it because row 5 is gone.
    if (m_selection.IsValid() && m_selection.GetMaxRow() >= rows)
        m_selection.Set();
    Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int cols)
{
    if (cols < 0)
        return FALSE;
    // Kept as a number of its own, since a grid without rows has no cell vector whose length could
    // tell the column count.
    m_nCols = cols;
    for (auto& row : m_cells)
        row.resize(static_cast<size_t>(cols));
    m_colWidths.resize(static_cast<size_t>(cols), 0);
    m_nFixedCols = std::min(m_nFixedCols, cols);
    if (m_selection.IsValid() && m_selection.GetMaxCol() >= cols)
        m_selection.Set();
    Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int fixedRows)
{
    if (fixedRows < 0)
        return FALSE;
    // Clamped, so a request for more fixed rows than exist makes all rows fixed. Rows added later
    // are not fixed by it.
    m_nFixedRows = std::min(fixedRows, GetRowCount());
    Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int fixedCols)
{
    if (fixedCols < 0)
        return FALSE;
    m_nFixedCols = std::min(fixedCols, m_nCols);
    Invalidate();
    return TRUE;
}

// Null for a position outside the grid, which the item methods turn into FALSE or a default. The
// pointer stays valid only until the row or column count changes, as the vectors may then move
// their cells.
CGridCell* CGridCtrl::GetCell(int row, int col)
{
    if (row < 0 || col < 0 || row >= GetRowCount() || col >= m_nCols)
        return nullptr;
    return &m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

const CGridCell* CGridCtrl::GetCell(int row, int col) const
{
    // Casting const away is harmless because the other overload only computes an address, and the
    // result is const again.
    return const_cast<CGridCtrl*>(this)->GetCell(row, col);
}

// Does not call Invalidate, unlike the count setters. This lets a caller fill many cells and then
// ask once for a repaint with Refresh.
BOOL CGridCtrl::SetItemText(int row, int col, LPCTSTR text)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->SetText(text);
    return TRUE;
}

CString CGridCtrl::GetItemText(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->GetText() : CString();
}

BOOL CGridCtrl::SetItemFormat(int row, int col, UINT format)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->SetFormat(format);
    return TRUE;
}

UINT CGridCtrl::GetItemFormat(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    // 0 is also a valid format, left and top aligned, so it doesn't tell a missing cell from a
    // plain one.
    return cell ? cell->GetFormat() : 0;
}

BOOL CGridCtrl::SetItemFgColour(int row, int col, COLORREF color)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->SetTextClr(color);
    return TRUE;
}

BOOL CGridCtrl::SetItemBkColour(int row, int col, COLORREF color)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->SetBackClr(color);
    return TRUE;
}

COLORREF CGridCtrl::GetItemFgColour(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    // CLR_DEFAULT comes back both for a missing cell and for one without a colour of its own;
    // OnPaint then picks the grid's colour.
    return cell ? cell->GetTextClr() : CLR_DEFAULT;
}

COLORREF CGridCtrl::GetItemBkColour(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->GetBackClr() : CLR_DEFAULT;
}

// The grid builds its own font from the description, so the caller may destroy the one passed in.
// A null or unreadable font leaves the current one in place.
void CGridCtrl::SetFont(CFont* font, BOOL redraw)
{
    LOGFONT logFont{};
    if (!font || !font->GetLogFont(&logFont))
        return;
    // The description was read before this, so passing the grid's own font from GetFont works too.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&logFont);
    if (redraw)
        Invalidate();
}

CFont* CGridCtrl::GetFont() { return m_font.GetSafeHandle() ? &m_font : nullptr; }

int CGridCtrl::DefaultRowHeight() const
{
    LOGFONT logFont{};
    int height = 16;
    if (m_font.GetSafeHandle() && m_font.GetLogFont(&logFont))
        height = std::abs(static_cast<int>(logFont.lfHeight));
    return height + 2 * kCellMargin;
}

BOOL CGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= GetRowCount() || height < 0)
        return FALSE;
    // Height 0 brings the default back, which then follows later font changes.
    m_rowHeights[static_cast<size_t>(row)] = height;
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= m_nCols || width < 0)
        return FALSE;
    m_colWidths[static_cast<size_t>(col)] = width;
    return TRUE;
}

int CGridCtrl::GetRowHeight(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return 0;
    int h = m_rowHeights[static_cast<size_t>(row)];
    return h > 0 ? h : DefaultRowHeight();
}

int CGridCtrl::GetColumnWidth(int col) const
{
    if (col < 0 || col >= m_nCols)
        return 0;
    int w = m_colWidths[static_cast<size_t>(col)];
    return w > 0 ? w : kDefaultColumnWidth;
}

// Sets each column to its widest text and each row to its tallest, plus margins, replacing sizes
// set by hand. Rows don't fall below the default height. The results are stored as fixed numbers,
// so call it again after changing texts or the font.
void CGridCtrl::AutoSize()
{
    CDC dc;
    // A memory context is enough for measuring, so this needs no window.
    dc.CreateCompatibleDC(nullptr);
    CFont* old = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
    std::vector<int> widths(static_cast<size_t>(m_nCols), 0);
    for (int row = 0; row < GetRowCount(); ++row) {
        int height = DefaultRowHeight();
        for (int col = 0; col < m_nCols; ++col) {
            const CString& text = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)].GetText();
            RECT measure{0, 0, 0, 0};
            // DT_CALCRECT only grows the rectangle to the text's extent and draws nothing. Empty
            // texts leave it at zero, so they count as bare margins.
            if (!text.IsEmpty())
                dc.DrawText(text, &measure, DT_CALCRECT | DT_NOPREFIX);
            widths[static_cast<size_t>(col)] =
                std::max(widths[static_cast<size_t>(col)], static_cast<int>(measure.right - measure.left) + 2 * kCellMargin);
            height = std::max(height, static_cast<int>(measure.bottom - measure.top) + 2 * kCellMargin);
        }
        m_rowHeights[static_cast<size_t>(row)] = height;
    }
    // A column without text still gets 2 * 3 + 1 = 7 pixels. The lower limit also keeps the stored
    // width above 0, which would mean the default of 80.
    for (int col = 0; col < m_nCols; ++col)
        m_colWidths[static_cast<size_t>(col)] = std::max(widths[static_cast<size_t>(col)], 2 * kCellMargin + 1);
    if (old)
        dc.SelectObject(old);
    Invalidate();
}

// Spreads unused client space over the columns and rows; it enlarges but does not shrink, so a
// grid larger than the window stays as it is. Default sizes become stored ones wherever space is
// handed out.
void CGridCtrl::ExpandToFit()
{
    RECT client;
    GetClientRect(&client);
    int totalWidth = 0;
    for (int col = 0; col < m_nCols; ++col)
        totalWidth += GetColumnWidth(col);
    int totalHeight = 0;
    for (int row = 0; row < GetRowCount(); ++row)
        totalHeight += GetRowHeight(row);
    const int spareWidth = client.right - totalWidth;
    if (m_nCols > 0 && spareWidth > 0) {
        // The last column takes the remainder so that the sum is exact: three columns of 80 in a
        // client 250 wide leave 10, giving 83, 83 and 84.
        for (int col = 0; col < m_nCols; ++col)
            m_colWidths[static_cast<size_t>(col)] =
                GetColumnWidth(col) + spareWidth / m_nCols + (col == m_nCols - 1 ? spareWidth % m_nCols : 0);
    }
    const int rows = GetRowCount();
    const int spareHeight = client.bottom - totalHeight;
    if (rows > 0 && spareHeight > 0) {
        for (int row = 0; row < rows; ++row)
            m_rowHeights[static_cast<size_t>(row)] = GetRowHeight(row) + spareHeight / rows + (row == rows - 1 ? spareHeight % rows : 0);
    }
    Invalidate();
}

// Client coordinates, found by adding up the sizes before the cell. With default widths, column 2
// starts at 160. The right and bottom edges are exclusive.
BOOL CGridCtrl::GetCellRect(int row, int col, LPRECT rect) const
{
    if (!rect || !GetCell(row, col))
        return FALSE;
    int top = 0;
    for (int r = 0; r < row; ++r)
        top += GetRowHeight(r);
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += GetColumnWidth(c);
    *rect = RECT{left, top, left + GetColumnWidth(col), top + GetRowHeight(row)};
    return TRUE;
}

CCellRange CGridCtrl::GetSelectedCellRange() const
{
    // With no selection the minimum lies above the maximum, so a loop from one to the other runs
    // zero times.
    if (!m_selection.IsValid())
        return CCellRange(GetRowCount(), GetColumnCount(), -1, -1);
    return m_selection;
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint, BOOL)
{
    CCellRange wanted;
    // The start must lie inside the grid and the end must not precede it, otherwise the selection
    // is cleared. An end beyond the grid is clamped: in 10 rows, a request for 8 to 20 selects 8
    // to 9.
    if (minRow >= 0 && minCol >= 0 && minRow < GetRowCount() && minCol < m_nCols && maxRow >= minRow && maxCol >= minCol) {
        maxRow = std::min(maxRow, GetRowCount() - 1);
        maxCol = std::min(maxCol, m_nCols - 1);
        if (m_bSingleRow)
            maxRow = minRow;
        wanted.Set(minRow, minCol, maxRow, maxCol);
    }
    m_selection = wanted;
    Invalidate();
    if (forceRepaint)
        UpdateWindow();
}

void CGridCtrl::SetSelectedRange(const CCellRange& range, BOOL forceRepaint, BOOL selectCells)
{
    // A range meaning "nothing selected", as GetSelectedCellRange returns it, fails the checks in
    // the other overload and so clears the selection.
    SetSelectedRange(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(), forceRepaint, selectCells);
}

BOOL CGridCtrl::IsCellSelected(int row, int col) const { return m_selection.InRange(row, col) ? TRUE : FALSE; }

void CGridCtrl::Refresh() { Invalidate(); }

void CGridCtrl::RedrawCell(int row, int col)
{
    RECT rect;
    if (GetCellRect(row, col, &rect))
        InvalidateRect(&rect, TRUE);
}

BOOL CGridCtrl::OnEraseBkgnd(CDC*) { return TRUE; }  // the paint fills everything

void CGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBk);
    CFont* oldFont = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    CPen line(PS_SOLID, 1, kGridLineColor);
    CPen* oldPen = dc.SelectObject(&line);
    int top = 0;
    // Both loops stop at the client edge, so cells wholly outside cost nothing to paint.
    for (int row = 0; row < GetRowCount() && top < client.bottom; ++row) {
        const int height = GetRowHeight(row);
        int left = 0;
        for (int col = 0; col < m_nCols && left < client.right; ++col) {
            const int width = GetColumnWidth(col);
            const CGridCell& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const bool fixed = row < m_nFixedRows || col < m_nFixedCols;
            // Fixed cells are not highlighted even if the range covers them, while IsCellSelected
            // still reports them.
            const bool selected = !fixed && m_selection.InRange(row, col);
            // A cell's own colour wins over the fixed or normal colour of the grid; the highlight
            // below overrides both.
            COLORREF back = cell.GetBackClr() != CLR_DEFAULT ? cell.GetBackClr() : fixed ? m_crFixedBk : m_crTextBk;
            COLORREF text = cell.GetTextClr() != CLR_DEFAULT ? cell.GetTextClr() : fixed ? m_crFixedText : m_crText;
            if (selected) {
                back = kHighlightBack;
                text = kHighlightText;
            }
            RECT box{left, top, left + width, top + height};
            dc.FillSolidRect(&box, back);
            if (!cell.GetText().IsEmpty()) {
                RECT inner{box.left + kCellMargin, box.top + kCellMargin, box.right - kCellMargin, box.bottom - kCellMargin};
                dc.SetTextColor(text);
                // Too wide a text is drawn smaller rather than losing characters, as labels do.
                dc.DrawTextFitted(cell.GetText(), &inner, cell.GetFormat());
            }
            // The lines use the last pixel column and row inside the box, x 79 for a cell from 0
            // to 80, so the neighbour's fill starting at 80 doesn't cover them.
            dc.MoveTo(box.right - 1, box.top);
            dc.LineTo(box.right - 1, box.bottom);
            dc.MoveTo(box.left, box.bottom - 1);
            dc.LineTo(box.right, box.bottom - 1);
            left += width;
        }
        top += height;
    }
    // The local pen must be out of the device context before it is destroyed at the end of the
    // method.
    dc.SelectObject(oldPen);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// Gives all cells, including those outside the client area, with tabs between columns and newlines
// between rows. The colours are the grid's normal ones, whatever single cells or the selection
// use.
void CGridCtrl::ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const
{
    std::wstring cells;
    for (int row = 0; row < GetRowCount(); ++row) {
        if (row > 0)
            cells += L'\n';
        for (int col = 0; col < m_nCols; ++col) {
            if (col > 0)
                cells += L'\t';
            cells += m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)].GetText().str();
        }
    }
    text = cells;
    textColor = m_crText;
    backColor = m_crTextBk;
}
