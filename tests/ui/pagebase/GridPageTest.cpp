// The paged grid pages: the grid and captions at creation, paging and the caption rule, the
// footer, activation, and the selected row.
#include <gtest/gtest.h>
#include <string>
#include "tests/ui/pagebase/PageTestSupport.h"
#include "ui/GridListPageDlg.h"
#include "ui/GridSelectPageDlg.h"
#include "ui/PlainPage.h"

namespace {
constexpr int kGridRows = 13;  // header and twelve data rows
constexpr int kGridCols = 3;

// Wraps either page class so a test can set the paging fields directly and count how often the
// page is filled. The base class is a template parameter, so inherited members need this-> to be
// found.
template <class Base>
class CProbe : public Base {
public:
    CProbe() : Base(kPageTemplate, nullptr) {}
    int m_fills = 0;
    // The base version still runs, so the grid is really blanked and the paging code sees its
    // normal behaviour.
    void FillPage() override
    {
        ++m_fills;
        Base::FillPage();
    }
    // A list of itemCount items, showing page index.
    void Load(unsigned pageCount, unsigned index, unsigned itemCount, unsigned rowsShown)
    {
        this->m_nPageCount = pageCount;
        this->m_nPageIndex = index;
        this->m_nItemCount = itemCount;
        this->m_nRowsShown = rowsShown;
    }
    // Soft keys are counted from zero, so index 2 is F3 and index 3 is F4.
    void SetCaptions(LPCTSTR f3, LPCTSTR f4)
    {
        this->m_softKeys[2].m_strText = f3;
        this->m_softKeys[3].m_strText = f4;
    }
};
using CListProbe = CProbe<CGridListPageDlg>;
using CSelectProbe = CProbe<CGridSelectPageDlg>;

class GridPageTest : public ::testing::Test {
protected:
    // RequestedPage is not reset here; a test that reads it has to set it first and clean up
    // afterwards.
    void SetUp() override
    {
        RegisterPageTemplate();
        EnsureSharedFonts();
        theMachineState.Language = 0;
    }
    // The grid has no rows or columns after creation, so its size is set once the page exists, and
    // the header row is fixed after there are rows. A failed ASSERT leaves this helper, not the
    // calling test.
    template <class Page>
    void Make(Page& page)
    {
        ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
        ASSERT_TRUE(page.m_grid.SetRowCount(kGridRows));
        ASSERT_TRUE(page.m_grid.SetColumnCount(kGridCols));
        ASSERT_TRUE(page.m_grid.SetFixedRowCount(1));
    }
};

int SelectedRow(const CGridCtrl& grid)
{
    // An invalid range means nothing is selected and is reported as -1, which keeps it apart from
    // the header at row 0.
    CCellRange r = grid.GetSelectedCellRange();
    return r.IsValid() ? r.GetMinRow() : -1;
}
}  // namespace

TEST_F(GridPageTest, InitialisationMakesTheHiddenGridAndTheCaptions)
{
    CListProbe page;
    // Checked before Create, so these are the constructor's values. Pages count from zero, and
    // twelve rows per page match the twelve data rows under the header.
    EXPECT_EQ(page.m_nPageIndex, 0u);
    EXPECT_EQ(page.m_nPageCount, 0u);
    EXPECT_EQ(page.m_nItemCount, 0u);
    EXPECT_EQ(page.m_nRowsShown, 0u);
    EXPECT_EQ(page.m_nRowsPerPage, 12u);
    EXPECT_EQ(page.m_nGridFontHeight, 24);
    EXPECT_EQ(page.m_grid.GetRowCount(), 0);
    EXPECT_EQ(page.m_grid.GetColumnCount(), 0);

    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    EXPECT_FALSE(page.IsWindowVisible());
    ASSERT_EQ(page.GetDlgItem(GRID_LIST_GRID_ID), &page.m_grid);
    CRect r;
    page.m_grid.GetWindowRect(&r);
    // The grid ends at x 580, where the soft keys begin.
    EXPECT_EQ(r, CRect(0, 60, 580, 440));
    const DWORD style = page.m_grid.GetStyle();
    EXPECT_FALSE(style & WS_VISIBLE);  // the derived page shows it
    EXPECT_TRUE(style & WS_BORDER);
    // Long lists are turned page by page, so the grid has no scroll bars.
    EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(page.m_grid.GetTextColor(), RGB(255, 255, 255));
    EXPECT_EQ(page.m_grid.GetTextBkColor(), RGB(0, 0, 0));
    EXPECT_EQ(page.m_grid.GetBkColor(), RGB(0, 0, 0));
    EXPECT_FALSE(page.m_grid.IsEditable());
    EXPECT_FALSE(page.m_grid.GetListMode());
    EXPECT_TRUE(page.m_grid.GetSingleRowSelection());
    ASSERT_NE(page.m_grid.GetFont(), nullptr);
    LOGFONT font{};
    page.m_grid.GetFont()->GetLogFont(&font);
    // A positive height asks for the cell height; a negative one would mean the character height.
    EXPECT_EQ(font.lfHeight, 24);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"宋体");

    // F5 shows an arrow shape instead of a text, so its caption is empty.
    const wchar_t* captions[6] = {L"首页", L"返回", L"上页", L"下页", L"", L"确定"};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(page.m_softKeys[k].m_strText, captions[k]) << k;
    EXPECT_EQ(page.m_softKeys[4].m_nShape, LABEL_SHAPE_ARROW_DOWN);

    page.DestroyWindow();
    // Destroying the page must also clear the grid's handle, because the grid object is a member
    // and outlives its window.
    EXPECT_EQ(page.m_grid.GetSafeHwnd(), nullptr);
}

TEST_F(GridPageTest, DefaultFillPageBlanksTheDataRowsButNotTheHeader)
{
    CGridListPageDlg page(kPageTemplate, nullptr);
    Make(page);
    // Text goes into the header too, so the check below can tell a header that was spared from one
    // that was blank from the start.
    for (int row = 0; row < kGridRows; ++row) {
        for (int col = 0; col < kGridCols; ++col)
            page.m_grid.SetItemText(row, col, L"x");
    }
    page.FillPage();
    EXPECT_EQ(page.m_grid.GetItemText(0, 0), L"x");
    EXPECT_EQ(page.m_grid.GetItemText(0, kGridCols - 1), L"x");
    for (int row = 1; row < kGridRows; ++row) {
        for (int col = 0; col < kGridCols; ++col)
            EXPECT_TRUE(page.m_grid.GetItemText(row, col).IsEmpty()) << row << "," << col;
    }
}

// Each case starts with the F3 and F4 captions "x" and row 2 selected, so a caption or
// selection the step leaves alone stays visible.
struct PagingCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    bool selectPage;  // list page: F4 back, F5 on; select page: F3 back, F4 on
    unsigned pageCount;
    unsigned index;
    bool forward;
    // Both index fields count from zero, so 2 is the last of three pages.
    unsigned expectIndex;
    const wchar_t* f3;
    const wchar_t* f4;
    // True when the step must fill the grid once; a step that stays on its page must not fill it.
    bool reloaded;
};

TEST_F(GridPageTest, PagingFollowsTheCaptionRule)
{
    // After a real step both captions are set from the new place: going on from index 1 of three
    // reaches 2, so F3 offers the previous page and F4 is blank. A step with nowhere to go blanks
    // just the caption of its own direction and leaves the other at "x". With no pages an unsigned
    // count - 1 would wrap round, so the zero rows matter.
    const PagingCase cases[] = {
        {"nothing, on", false, 0, 0, true, 0, L"x", L"", false},
        {"nothing, back", false, 0, 0, false, 0, L"", L"x", false},
        {"one page, on", false, 1, 0, true, 0, L"x", L"", false},
        {"one page, back", false, 1, 0, false, 0, L"", L"x", false},
        {"first of three, on", false, 3, 0, true, 1, L"上页", L"下页", true},
        {"to the last, on", false, 3, 1, true, 2, L"上页", L"", true},
        {"on the last, on", false, 3, 2, true, 2, L"x", L"", false},
        {"second, back", false, 3, 1, false, 0, L"", L"下页", true},
        {"last, back", false, 3, 2, false, 1, L"上页", L"下页", true},
        {"first, back", false, 3, 0, false, 0, L"", L"x", false},
        {"two pages, on", false, 2, 0, true, 1, L"上页", L"", true},
        {"select: nothing, on", true, 0, 0, true, 0, L"x", L"", false},
        {"select: first of three, on", true, 3, 0, true, 1, L"上页", L"下页", true},
        {"select: on the last, on", true, 3, 2, true, 2, L"x", L"", false},
        {"select: last, back", true, 3, 2, false, 1, L"上页", L"下页", true},
        {"select: first, back", true, 3, 0, false, 0, L"", L"x", false},
    };
    CListProbe list;
    CSelectProbe select;
    Make(list);
    Make(select);
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One body serves both page classes, which turn their pages with different keys but keep
        // the captions on the same two labels. The pages are reused, so each run first sets the
        // paging fields, captions, selection and counter.
        auto run = [&](auto& page, BYTE backKey, BYTE onKey) {
            page.Load(c.pageCount, c.index, c.pageCount * 12, 12);
            page.SetCaptions(L"x", L"x");
            page.m_grid.SetSelectedRange(2, 0, 2, kGridCols - 1);
            // Cleared last in the setup, so only the key press below is counted.
            page.m_fills = 0;
            page.SendMessage(WM_KEYSTATE, c.forward ? onKey : backKey, 4);
            EXPECT_EQ(page.m_nPageIndex, c.expectIndex);
            EXPECT_EQ(page.m_softKeys[2].m_strText, c.f3);
            EXPECT_EQ(page.m_softKeys[3].m_strText, c.f4);
            EXPECT_EQ(page.m_fills, c.reloaded ? 1 : 0);
            // A page change clears the selection; no change keeps it.
            EXPECT_EQ(SelectedRow(page.m_grid), c.reloaded ? -1 : 2);
        };
        if (c.selectPage)
            run(select, KEYCODE_F3, KEYCODE_F4);
        else
            run(list, KEYCODE_F4, KEYCODE_F5);
    }
}

TEST_F(GridPageTest, ActivationSetsThePageCaptions)
{
    // Activation sets both captions from the place in the list, unlike a refused step, which
    // changes one. With one page there is nowhere to go and both are blank; at index 1 of three
    // both are shown.
    struct Case {
        unsigned pageCount;
        unsigned index;
        UINT state;
        const wchar_t* f3;
        const wchar_t* f4;
    } cases[] = {
        {0, 0, WA_ACTIVE, L"", L""},
        {1, 0, WA_ACTIVE, L"", L""},
        {2, 0, WA_ACTIVE, L"", L"下页"},
        {3, 1, WA_CLICKACTIVE, L"上页", L"下页"},
        {3, 2, WA_ACTIVE, L"上页", L""},
        {3, 1, WA_INACTIVE, L"x", L"x"},  // leaving changes nothing
    };
    CListProbe page;
    Make(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageCount << "/" << c.index << "/" << c.state);
        page.Load(c.pageCount, c.index, 0, 0);
        page.SetCaptions(L"x", L"x");
        // The low word of the parameter carries the activation state, which separates entering
        // from leaving.
        page.SendMessage(WM_ACTIVATE, MAKEWPARAM(c.state, 0), 0);
        EXPECT_EQ(page.m_softKeys[2].m_strText, c.f3);
        EXPECT_EQ(page.m_softKeys[3].m_strText, c.f4);
    }
    // Showing the page activates it.
    page.Load(2, 1, 20, 8);
    page.SetCaptions(L"x", L"x");
    page.ShowWindow(SW_SHOW);
    EXPECT_EQ(page.m_softKeys[2].m_strText, L"上页");
    EXPECT_EQ(page.m_softKeys[3].m_strText, L"");
    page.ShowWindow(SW_HIDE);
}

namespace {
// The footer as it must look: the text in green, centred in a strip of the footer's size, in
// the paint context's own font.
std::vector<bool> ExpectedFooterMask(const CString& text)
{
    // Taken from the page class, so both masks have the same size and follow the footer if it
    // moves.
    const CRect strip = CGridListPageDlg::FooterRect();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, strip.Width(), strip.Height());
    // The earlier bitmap is selected back at the end, so the new one is no longer in use by the
    // context when it is destroyed.
    CBitmap* old = dc.SelectObject(&bitmap);
    CRect r(0, 0, strip.Width(), strip.Height());
    dc.FillSolidRect(&r, 0);
    dc.SetTextColor(GRID_LIST_FOOTER_GREEN);
    dc.SetBkMode(TRANSPARENT);
    // This centres the text across the strip but leaves it at the top, so the vertical place is
    // compared as well.
    dc.DrawText(text, &r, DT_CENTER);
    std::vector<bool> mask;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = 0; x < r.Width(); ++x)
            mask.push_back(IsGreenish(dc.GetPixel(x, y)));
    }
    dc.SelectObject(old);
    return mask;
}

std::vector<bool> ScreenFooterMask()
{
    const CRect strip = CGridListPageDlg::FooterRect();
    std::vector<bool> mask;
    // The same row-by-row order as the expected mask, with the right and bottom edges left out as
    // usual for a rectangle.
    for (int y = strip.top; y < strip.bottom; ++y) {
        for (int x = strip.left; x < strip.right; ++x)
            mask.push_back(IsGreenish(ScreenColor(x, y)));
    }
    return mask;
}
}  // namespace

TEST_F(GridPageTest, FooterIsDrawnOnlyWhenThereArePages)
{
    CListProbe page;
    Make(page);
    page.ShowWindow(SW_SHOW);
    Settle();
    const CRect strip = CGridListPageDlg::FooterRect();
    const CRect wholeScreen(0, 0, 580, SCREEN_HEIGHT);  // left of the soft keys
    EXPECT_EQ(CountScreenPixels(wholeScreen, IsGreenish), 0) << "no pages: no footer";

    page.Load(3, 0, 30, 12);
    page.Invalidate();
    Settle();
    // A minimum count makes sure there is text at all; two empty masks would otherwise compare as
    // equal.
    EXPECT_GT(CountScreenPixels(strip, IsGreenish), 50);
    EXPECT_EQ(CountScreenPixels(wholeScreen, IsGreenish), CountScreenPixels(strip, IsGreenish))
        << "green only inside the footer strip";
    // The footer counts pages from one, so index 0 reads as page 1.
    EXPECT_EQ(ScreenFooterMask(), ExpectedFooterMask(L"第 1 页/共 3 页  共 30 条"));

    // A page change repaints the strip with the new page number.
    page.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);
    Settle();
    EXPECT_EQ(ScreenFooterMask(), ExpectedFooterMask(L"第 2 页/共 3 页  共 30 条"));

    // With the page count back at zero, the repaint must also remove the footer that was drawn
    // before.
    page.Load(0, 0, 0, 0);
    page.Invalidate();
    Settle();
    EXPECT_EQ(CountScreenPixels(wholeScreen, IsGreenish), 0);
    page.ShowWindow(SW_HIDE);
}

// A press of F5 on the select page: the rows shown and the row selected before it, then the row
// and the F6 caption expected after it.
struct SelectCase {
    const char* name;
    unsigned pageCount;
    unsigned rowsShown;
    int selected;  // -1: none
    int expectRow; // -1: none
    const wchar_t* f6;
};

TEST_F(GridPageTest, SelectNextRowStepsDownTheShownRowsAndWraps)
{
    // The step goes to the next row and back to row 1 after the last one shown: 11 of 12 gives 12,
    // and 5 of 5 gives 1, although the grid has more rows. No selection and the header both lead
    // to row 1. With no pages or no rows the selection is cleared.
    const SelectCase cases[] = {
        {"no selection", 1, 5, -1, 1, L"确定"},
        {"header selected", 1, 5, 0, 1, L"确定"},
        {"middle row", 1, 5, 3, 4, L"确定"},
        {"last shown of five", 1, 5, 5, 1, L"确定"},
        {"last of twelve", 2, 12, 12, 1, L"确定"},
        {"eleventh of twelve", 2, 12, 11, 12, L"确定"},
        {"one row shown", 1, 1, 1, 1, L"确定"},
        {"no pages", 0, 5, 3, -1, L""},
        {"no rows shown", 2, 0, 3, -1, L""},
    };
    CSelectProbe page;
    Make(page);
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        page.Load(c.pageCount, 0, c.pageCount * 12, c.rowsShown);
        // Set again for each case, because a case with nothing to select blanks the caption and
        // replaces the arrow.
        page.m_softKeys[4].m_strText = L"x";
        page.m_softKeys[4].m_nShape = LABEL_SHAPE_ARROW_DOWN;
        page.m_softKeys[5].m_strText = L"x";
        if (c.selected < 0)
            page.m_grid.SetSelectedRange(-1, -1, -1, -1);
        else
            page.m_grid.SetSelectedRange(c.selected, 0, c.selected, kGridCols - 1);

        page.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);
        const CCellRange r = page.m_grid.GetSelectedCellRange();
        EXPECT_EQ(SelectedRow(page.m_grid), c.expectRow);
        EXPECT_EQ(page.m_softKeys[5].m_strText, c.f6);
        if (c.expectRow >= 0) {
            EXPECT_EQ(r.GetMinCol(), 0);  // the whole row
            EXPECT_EQ(r.GetMaxCol(), kGridCols - 1);
            EXPECT_EQ(page.m_softKeys[4].m_strText, L"x");
            EXPECT_EQ(page.m_softKeys[4].m_nShape, LABEL_SHAPE_ARROW_DOWN);
        } else {
            // The arrow is a shape and not a text, so emptying the caption alone would leave it on
            // the key.
            EXPECT_EQ(page.m_softKeys[4].m_strText, L"");
            EXPECT_EQ(page.m_softKeys[4].m_nShape, LABEL_SHAPE_BOX);
        }
    }
}

TEST_F(GridPageTest, RepeatedPressesCycleThroughTheShownRows)
{
    CSelectProbe page;
    Make(page);
    page.Load(1, 0, 5, 5);
    std::vector<int> rows;
    // Seven steps over five rows, starting with nothing selected, cover the first selection, the
    // wrap after row 5 and the way on from there.
    for (int i = 0; i < 7; ++i) {
        page.SelectNextRow();
        rows.push_back(SelectedRow(page.m_grid));
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 1, 2}));
}

TEST_F(GridPageTest, OkBlanksItsCaptionOnlyWithTheHeaderSelected)
{
    // The header is not a list item, so OK on row 0 withdraws its own caption. A data row or no
    // selection keeps it, and the selection stays where it was in the three cases.
    struct Case {
        int selected;
        const wchar_t* f6;
    } cases[] = {{0, L""}, {2, L"确定"}, {-1, L"确定"}};
    CSelectProbe page;
    Make(page);
    page.Load(1, 0, 5, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        page.m_softKeys[5].m_strText = L"确定";
        // With -1 as the row the range is invalid, which leaves nothing selected.
        page.m_grid.SetSelectedRange(c.selected, 0, c.selected, kGridCols - 1);
        page.SendMessage(WM_KEYSTATE, KEYCODE_F6, 4);
        EXPECT_EQ(page.m_softKeys[5].m_strText, c.f6);
        EXPECT_EQ(SelectedRow(page.m_grid), c.selected);
    }
}

// The list page's own F3 and F6 do nothing, F1 goes home; chords turn no page.
TEST_F(GridPageTest, ListPageKeysBesidesPagingKeepThePage)
{
    CListProbe page;
    Make(page);
    theMachineState.RequestedPage = 0;
    // 0x6F is F4 and F5 together, the two paging keys of this page, and 0x3F is F5 and F6. Both
    // must be ignored rather than taken as one of their keys.
    for (WPARAM code : {WPARAM{KEYCODE_F2}, WPARAM{KEYCODE_F3}, WPARAM{KEYCODE_F6}, WPARAM{0x6F}, WPARAM{0x3F},
                        WPARAM{KEYCODE_NONE}}) {
        // The middle page of three can move either way, so a wrong step in either direction would
        // change the index.
        page.Load(3, 1, 30, 12);
        page.SendMessage(WM_KEYSTATE, code, 4);
        EXPECT_EQ(page.m_nPageIndex, 1u) << std::hex << code;
        EXPECT_EQ(page.m_fills, 0);
    }
    EXPECT_EQ(theMachineState.RequestedPage.load(), 0);
    page.SendMessage(WM_KEYSTATE, KEYCODE_F1, 4);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    // The fixture does not restore this global, so the home request is withdrawn here.
    theMachineState.RequestedPage = 0;
}
