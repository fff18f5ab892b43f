// The grid window: counts, cells, selection and cell ranges, sizing, and its drawing.
#include <gtest/gtest.h>
#include <algorithm>
#include "platform/GridCtrl.h"
#include "tests/platform/wnd/WndTestSupport.h"

namespace {
// The list pages' grid: a header row and twelve data rows, seven columns.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(grid.SetRowCount(13));
        ASSERT_TRUE(grid.SetColumnCount(7));
        grid.SetSingleRowSelection(TRUE);
    }
    CGridCtrl grid;
};

void ExpectRange(const CCellRange& r, int minRow, int minCol, int maxRow, int maxCol)
{
    EXPECT_EQ(r.GetMinRow(), minRow);
    EXPECT_EQ(r.GetMinCol(), minCol);
    EXPECT_EQ(r.GetMaxRow(), maxRow);
    EXPECT_EQ(r.GetMaxCol(), maxCol);
}
}  // namespace

TEST_F(GridFixture, NoSelectionReportsAFirstRowBeyondTheRows)
{
    CCellRange none = grid.GetSelectedCellRange();
    EXPECT_FALSE(none.IsValid());
    ExpectRange(none, 13, 7, -1, -1);
    grid.SetSelectedRange(3, 0, 3, 6);
    grid.SetSelectedRange(-1, -1, -1, -1, TRUE);
    ExpectRange(grid.GetSelectedCellRange(), 13, 7, -1, -1);
}

TEST_F(GridFixture, SelectedRangeFollowsTheModeAndTheGridsBounds)
{
    struct Case {
        bool singleRow;
        int in[4];
        int out[4];
    } cases[] = {
        {true, {3, 0, 3, 6}, {3, 0, 3, 6}},
        {true, {2, 0, 5, 6}, {2, 0, 2, 6}},      // one row only
        {false, {2, 0, 5, 6}, {2, 0, 5, 6}},
        {true, {1, 1, 1, 99}, {1, 1, 1, 6}},     // cut to the columns
        {false, {10, 0, 40, 6}, {10, 0, 12, 6}}, // cut to the rows
        {true, {20, 0, 20, 6}, {13, 7, -1, -1}}, // beyond the rows: none
        {true, {4, 5, 4, 2}, {13, 7, -1, -1}},   // reversed: none
        {true, {5, 1, 5, 2}, {5, 1, 5, 2}},      // some columns of a row
    };
    for (const Case& c : cases) {
        grid.SetSingleRowSelection(c.singleRow ? TRUE : FALSE);
        grid.SetSelectedRange(c.in[0], c.in[1], c.in[2], c.in[3]);
        SCOPED_TRACE(testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3]);
        ExpectRange(grid.GetSelectedCellRange(), c.out[0], c.out[1], c.out[2], c.out[3]);
    }
    grid.SetSelectedRange(5, 1, 5, 2);
    EXPECT_TRUE(grid.IsCellSelected(5, 2));
    EXPECT_FALSE(grid.IsCellSelected(5, 3));
    EXPECT_FALSE(grid.IsCellSelected(4, 1));
}

// The list pages step the selected row: from none (or the header) to row 1, then down, and from
// the last shown row back to row 1.
TEST_F(GridFixture, SteppingTheSelectedRowWrapsAtTheShownRows)
{
    const unsigned rowsShown = 5;
    auto step = [&] {
        CCellRange r = grid.GetSelectedCellRange();
        unsigned row = r.GetMinRow() == 0 ? 1 : static_cast<unsigned>(r.GetMinRow()) + 1;
        if (row > rowsShown)
            row = 1;
        grid.SetSelectedRange(static_cast<int>(row), 0, static_cast<int>(row), grid.GetColumnCount() - 1, TRUE);
        return grid.GetSelectedCellRange().GetMinRow();
    };
    std::vector<int> rows;
    for (int i = 0; i < 7; ++i)
        rows.push_back(step());
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));
}

TEST_F(GridFixture, ShrinkingBelowTheSelectionClearsIt)
{
    grid.SetSelectedRange(12, 0, 12, 6);
    ASSERT_TRUE(grid.GetSelectedCellRange().IsValid());
    grid.SetRowCount(6);
    EXPECT_FALSE(grid.GetSelectedCellRange().IsValid());
    EXPECT_EQ(grid.GetSelectedCellRange().GetMinRow(), 6);
}

TEST_F(GridFixture, CellsKeepTextsFormatsAndColoursAndRejectOutsiders)
{
    EXPECT_TRUE(grid.SetItemText(0, 2, L"PWM值"));
    EXPECT_TRUE(grid.SetItemFgColour(0, 2, RGB(0, 255, 0)));
    EXPECT_TRUE(grid.SetItemFormat(0, 2, DT_CENTER | DT_WORDBREAK | DT_VCENTER));
    EXPECT_EQ(grid.GetItemText(0, 2), L"PWM值");
    EXPECT_EQ(grid.GetItemFgColour(0, 2), RGB(0, 255, 0));
    EXPECT_EQ(grid.GetItemBkColour(0, 2), CLR_DEFAULT);
    EXPECT_EQ(grid.GetItemFormat(0, 2), DT_CENTER | DT_WORDBREAK | DT_VCENTER);
    const int outside[][2] = {{13, 0}, {0, 7}, {-1, 0}, {0, -1}};
    for (const auto& rc : outside) {
        EXPECT_FALSE(grid.SetItemText(rc[0], rc[1], L"x"));
        EXPECT_TRUE(grid.GetItemText(rc[0], rc[1]).IsEmpty());
        EXPECT_EQ(grid.GetCell(rc[0], rc[1]), nullptr);
    }
    grid.SetColumnCount(3);  // texts of the columns that stay are kept
    EXPECT_EQ(grid.GetItemText(0, 2), L"PWM值");
    EXPECT_FALSE(grid.SetRowCount(-1));
}

TEST(Grid, KeepsItsOwnCopyOfTheFont)
{
    CGridCtrl grid(2, 2);
    {
        CFont temporary;
        ASSERT_TRUE(temporary.CreateFont(24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
        grid.SetFont(&temporary);
    }
    ASSERT_NE(grid.GetFont(), nullptr);
    LOGFONT lf{};
    ASSERT_TRUE(grid.GetFont()->GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, 24);
    EXPECT_GE(grid.GetRowHeight(0), 24);
}

TEST(Grid, DrawsCellsSelectionAndBackgroundWithoutScrollBars)
{
    CSolidWnd page(RGB(40, 40, 40));
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(RECT{0, 60, 580, 440}, &page, 1, WS_CHILD | WS_BORDER));
    grid.SetTextColor(RGB(255, 255, 255));
    grid.SetTextBkColor(RGB(0, 0, 0));
    grid.SetBkColor(RGB(0, 0, 0));
    grid.SetEditable(FALSE);
    grid.SetSingleRowSelection(TRUE);
    grid.SetRowCount(4);
    grid.SetColumnCount(3);
    for (int c = 0; c < 3; ++c)
        grid.SetColumnWidth(c, 100);
    for (int r = 0; r < 4; ++r)
        grid.SetRowHeight(r, 30);
    grid.SetItemBkColour(1, 1, RGB(255, 0, 0));
    grid.ShowScrollBar(SB_BOTH, FALSE);
    grid.ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);
    EXPECT_EQ(grid.GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
    EXPECT_FALSE(grid.IsWindowVisible());
    grid.ShowWindow(SW_SHOW);
    grid.SetSelectedRange(2, 0, 2, 2, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return page.m_paints > 0 && ScreenPixel(1 + 150, 61 + 45) == RGB(255, 0, 0); }));
    // Client origin (1, 61) inside the border; cell (r, c) at 100 c, 30 r.
    struct Probe {
        int x;
        int y;
        COLORREF color;
    } probes[] = {
        {1 + 150, 61 + 45, RGB(255, 0, 0)},   // cell (1, 1) with its own background
        {1 + 50, 61 + 45, RGB(0, 0, 0)},      // cell (1, 0): the grid's cell background
        {1 + 50, 61 + 75, RGB(0, 0, 128)},    // row 2 selected
        {1 + 450, 61 + 45, RGB(0, 0, 0)},     // beyond the columns: the grid's background
        {0, 60, RGB(0, 0, 0)},                // the border
        {600, 100, RGB(40, 40, 40)},          // the page beside the grid
    };
    for (const Probe& p : probes)
        EXPECT_EQ(ScreenPixel(p.x, p.y), p.color) << p.x << "," << p.y;
    grid.SetSelectedRange(-1, -1, -1, -1, TRUE);
    EXPECT_EQ(ScreenPixel(1 + 50, 61 + 75), RGB(0, 0, 0));
}

TEST(Grid, ExpandToFitFillsTheClientArea)
{
    CSolidWnd page(RGB(0, 0, 0));
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    CGridCtrl grid(13, 4);
    ASSERT_TRUE(grid.Create(RECT{0, 50, 320, 450}, &page, 1, WS_CHILD | WS_BORDER));
    for (int c = 0; c < 4; ++c)
        grid.SetColumnWidth(c, 60);
    grid.SetItemText(0, 1, L"遥控值");
    grid.AutoSize();
    EXPECT_GT(grid.GetColumnWidth(1), 6);
    grid.ExpandToFit();
    RECT client;
    grid.GetClientRect(&client);
    int width = 0;
    int height = 0;
    for (int c = 0; c < 4; ++c)
        width += grid.GetColumnWidth(c);
    for (int r = 0; r < 13; ++r)
        height += grid.GetRowHeight(r);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    RECT cell;
    ASSERT_TRUE(grid.GetCellRect(12, 3, &cell));
    EXPECT_EQ(cell.right, client.right);
    EXPECT_EQ(cell.bottom, client.bottom);
}

namespace {
// The box of the lit pixels (anti-aliased edges included) of a screen rectangle on black;
// empty when there are none.
RECT InkBox(const RECT& area)
{
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (GetGValue(ScreenPixel(x, y)) >= 64) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.right > box.left ? box : RECT{0, 0, 0, 0};
}
}  // namespace

TEST(Grid, ACellTooNarrowForItsTextDrawsItSmallerAndWhole)
{
    CSolidWnd page(RGB(0, 0, 0));
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    CGridCtrl grid(3, 3);
    ASSERT_TRUE(grid.Create(RECT{0, 60, 580, 440}, &page, 1, WS_CHILD | WS_BORDER));
    grid.SetTextColor(RGB(255, 255, 255));
    grid.SetTextBkColor(RGB(0, 0, 0));
    CFont font;
    ASSERT_TRUE(font.CreateFont(24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体"));
    grid.SetFont(&font);
    const int widths[] = {230, 155, 155};
    for (int c = 0; c < 3; ++c)
        grid.SetColumnWidth(c, widths[c]);
    const wchar_t* wide = L"主溢流阀压力(大排量泵车)";  // 240 pixels at 24, the column less its margins 224
    const wchar_t* narrow = L"主溢流阀压力";
    grid.SetItemText(1, 0, wide);
    grid.SetItemText(2, 0, narrow);
    {
        CClientDC dc(&grid);
        dc.SelectObject(grid.GetFont());
        ASSERT_GT(dc.GetTextExtent(wide).cx, 224);
        EXPECT_LT(dc.FittingHeight(wide, 224, grid.GetItemFormat(1, 0)), 24);
        EXPECT_EQ(dc.FittingHeight(narrow, 224, grid.GetItemFormat(2, 0)), 24);
    }
    grid.ShowWindow(SW_SHOW);
    RECT cell1, cell2;
    ASSERT_TRUE(grid.GetCellRect(1, 0, &cell1));
    ASSERT_TRUE(grid.GetCellRect(2, 0, &cell2));
    // On the screen (the client origin inside the border), without the cell's grid lines.
    for (RECT* cell : {&cell1, &cell2}) {
        OffsetRect(cell, 1, 61);
        --cell->right;
        --cell->bottom;
    }
    ASSERT_TRUE(PumpUntil([&] { return page.m_paints > 0 && InkBox(cell2).right > 0; }));
    const RECT inkWide = InkBox(cell1);
    const RECT inkNarrow = InkBox(cell2);
    // The whole text, closing bracket included, ends inside the cell's margin: not cut at it.
    EXPECT_GE(inkWide.left, cell1.left + 3);
    EXPECT_LT(inkWide.right, cell1.right + 1 - 3 - 2);
    EXPECT_GT(inkWide.right - inkWide.left, 200);
    // A text that fits keeps its size: the same characters drawn taller than the shrunk ones.
    EXPECT_GT(inkNarrow.bottom - inkNarrow.top, 0);
    EXPECT_LE(inkWide.bottom - inkWide.top, inkNarrow.bottom - inkNarrow.top);
    EXPECT_GT(inkNarrow.right - inkNarrow.left, (inkWide.right - inkWide.left) * 6 / 12);
}

