#pragma once
// The grid window of the list pages: rows and columns of text cells, fixed (header) rows and
// columns, cell texts, formats and colours, one font, a selected cell range (one row at most in
// single-row mode), no scroll bars and no editing. A cell's text that is wider than its cell is
// drawn at a smaller size of the font that fits, as labels are.
#include <vector>
#include "platform/Wnd.h"

#define CLR_DEFAULT 0xFF000000u

// A range of cells; all -1: none.
class CCellRange {
public:
    CCellRange(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) { Set(minRow, minCol, maxRow, maxCol); }
    void Set(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1)
    {
        m_nMinRow = minRow;
        m_nMinCol = minCol;
        m_nMaxRow = maxRow;
        m_nMaxCol = maxCol;
    }
    bool IsValid() const { return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= m_nMinRow && m_nMaxCol >= m_nMinCol; }
    bool InRange(int row, int col) const
    {
        return IsValid() && row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    void SetMinRow(int v) { m_nMinRow = v; }
    void SetMinCol(int v) { m_nMinCol = v; }
    void SetMaxRow(int v) { m_nMaxRow = v; }
    void SetMaxCol(int v) { m_nMaxCol = v; }
    int GetRowSpan() const { return IsValid() ? m_nMaxRow - m_nMinRow + 1 : 0; }
    int GetColSpan() const { return IsValid() ? m_nMaxCol - m_nMinCol + 1 : 0; }
    int Count() const { return GetRowSpan() * GetColSpan(); }
    bool operator==(const CCellRange& o) const
    {
        return m_nMinRow == o.m_nMinRow && m_nMinCol == o.m_nMinCol && m_nMaxRow == o.m_nMaxRow && m_nMaxCol == o.m_nMaxCol;
    }
    bool operator!=(const CCellRange& o) const { return !(*this == o); }

private:
    int m_nMinRow;
    int m_nMinCol;
    int m_nMaxRow;
    int m_nMaxCol;
};

// One cell: text, DrawText format, and colours (CLR_DEFAULT: the grid's).
class CGridCell {
public:
    void SetText(LPCTSTR text) { m_strText = text ? text : L""; }
    const CString& GetText() const { return m_strText; }
    void SetFormat(UINT format) { m_nFormat = format; }
    UINT GetFormat() const { return m_nFormat; }
    void SetTextClr(COLORREF color) { m_crFg = color; }
    COLORREF GetTextClr() const { return m_crFg; }
    void SetBackClr(COLORREF color) { m_crBk = color; }
    COLORREF GetBackClr() const { return m_crBk; }

private:
    CString m_strText;
    UINT m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    COLORREF m_crFg = CLR_DEFAULT;
    COLORREF m_crBk = CLR_DEFAULT;
};

class CGridCtrl : public CWnd {
public:
    CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);

    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // Counts: FALSE for a negative count; the fixed counts are cut to the counts.
    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int cols);
    BOOL SetFixedRowCount(int fixedRows);
    BOOL SetFixedColumnCount(int fixedCols);
    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }

    // Cell access; FALSE (or null, or empty) outside the grid.
    CGridCell* GetCell(int row, int col);
    const CGridCell* GetCell(int row, int col) const;
    BOOL SetItemText(int row, int col, LPCTSTR text);
    CString GetItemText(int row, int col) const;
    BOOL SetItemFormat(int row, int col, UINT format);
    UINT GetItemFormat(int row, int col) const;
    BOOL SetItemFgColour(int row, int col, COLORREF color = CLR_DEFAULT);
    BOOL SetItemBkColour(int row, int col, COLORREF color = CLR_DEFAULT);
    COLORREF GetItemFgColour(int row, int col) const;
    COLORREF GetItemBkColour(int row, int col) const;

    // Colours: text and background of the normal cells, of the fixed cells, and of the area
    // that no cell covers.
    void SetTextColor(COLORREF color) { m_crText = color; }
    COLORREF GetTextColor() const { return m_crText; }
    void SetTextBkColor(COLORREF color) { m_crTextBk = color; }
    COLORREF GetTextBkColor() const { return m_crTextBk; }
    void SetBkColor(COLORREF color) { m_crBk = color; }
    COLORREF GetBkColor() const { return m_crBk; }
    void SetFixedTextColor(COLORREF color) { m_crFixedText = color; }
    COLORREF GetFixedTextColor() const { return m_crFixedText; }
    void SetFixedBkColor(COLORREF color) { m_crFixedBk = color; }
    COLORREF GetFixedBkColor() const { return m_crFixedBk; }

    // Options the list pages set; the grid never edits, drags or scrolls.
    void SetEditable(BOOL editable) { m_bEditable = editable; }
    BOOL IsEditable() const { return m_bEditable; }
    void EnableDragAndDrop(BOOL allow) { m_bDragAndDrop = allow; }
    void SetListMode(BOOL listMode) { m_bListMode = listMode; }
    BOOL GetListMode() const { return m_bListMode; }
    void SetSingleRowSelection(BOOL single) { m_bSingleRow = single; }
    BOOL GetSingleRowSelection() const { return m_bSingleRow; }
    void SetImageList(void* imageList) { m_pImageList = imageList; }

    // The grid keeps its own copy of the font.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont();

    // Sizes in pixels; a row or column never sized takes the default.
    BOOL SetRowHeight(int row, int height);
    BOOL SetColumnWidth(int col, int width);
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    // Sizes every row and column to its contents.
    void AutoSize();
    // Widens the columns and heightens the rows so that the cells fill the client area.
    void ExpandToFit();
    // A cell's rectangle in client pixels; FALSE outside the grid.
    BOOL GetCellRect(int row, int col, LPRECT rect) const;

    // The selected range; with no selection the first row and column lie beyond the grid
    // (the row and column counts) and the last ones are -1. In single-row mode a range keeps
    // only its first row. -1 as the first row clears the selection.
    CCellRange GetSelectedCellRange() const;
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint = FALSE, BOOL selectCells = TRUE);
    void SetSelectedRange(const CCellRange& range, BOOL forceRepaint = FALSE, BOOL selectCells = TRUE);
    BOOL IsCellSelected(int row, int col) const;

    void Refresh();
    void RedrawCell(int row, int col);

    // The bench's `screen`: the cells, a line a row from the header on, cells separated by a tab;
    // the normal cells' text and background colours.
    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    int DefaultRowHeight() const;
    std::vector<std::vector<CGridCell>> m_cells;
    int m_nCols = 0;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    std::vector<int> m_rowHeights;  // 0: default
    std::vector<int> m_colWidths;
    CCellRange m_selection;
    CFont m_font;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crTextBk = RGB(255, 255, 255);
    COLORREF m_crBk = RGB(128, 128, 128);
    COLORREF m_crFixedText = RGB(0, 0, 0);
    COLORREF m_crFixedBk = RGB(192, 192, 192);
    BOOL m_bEditable = TRUE;
    BOOL m_bDragAndDrop = FALSE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleRow = FALSE;
    void* m_pImageList = nullptr;
};
