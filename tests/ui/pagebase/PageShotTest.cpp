// A page on each base class, shown and written as a screen shot for a look by eye.
#include <gtest/gtest.h>
#include <filesystem>
#include "tests/ui/pagebase/PageTestSupport.h"
#include "ui/GridSelectPageDlg.h"
#include "ui/PlainPage.h"

namespace {
// Creates the shots directory on each call, so a test can run alone or first; a directory that
// already exists is no error.
std::string ShotPath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::path(PUMP_BUILD_DIR) / "shots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class CDemoBasePage : public CBasePageDlg {
public:
    CDemoBasePage() : CBasePageDlg(kPageTemplate, nullptr) {}
    BOOL OnInitDialog() override
    {
        CBasePageDlg::OnInitDialog();
        // The base's OnInitDialog has already built the controls with an empty title, and this
        // call builds them again. Captions must be set after it, because a rebuild blanks those of
        // F2 to F6. Index 1 is F2 and index 5 is F6.
        CreateControls(L"网络设置");
        m_softKeys[1].m_strText = L"返回";
        m_softKeys[3].m_nShape = LABEL_SHAPE_ARROW_UP;
        m_softKeys[4].m_nShape = LABEL_SHAPE_ARROW_DOWN;
        m_softKeys[5].m_strText = L"确定";
        return TRUE;
    }
};

// A list of 20 records, 12 a page.
template <class Base>
class CDemoListPage : public Base {
public:
    CDemoListPage() : Base(kPageTemplate, nullptr) {}
    BOOL OnInitDialog() override
    {
        Base::OnInitDialog();
        this->CreateControls(L"测试记录");
        this->m_softKeys[1].m_strText = L"返回";
        this->m_softKeys[5].m_strText = L"确定";
        // The base depends on the template argument, so its members are found only through this->.
        CGridCtrl& grid = this->m_grid;
        // One heading row and 12 record rows; at 29 pixels each they take 377 pixels.
        grid.SetRowCount(13);
        grid.SetColumnCount(3);
        grid.SetFixedRowCount(1);
        grid.SetItemText(0, 0, L"序号");
        grid.SetItemText(0, 1, L"项目");
        grid.SetItemText(0, 2, L"结果");
        grid.SetColumnWidth(0, 100);
        grid.SetColumnWidth(1, 300);
        grid.SetColumnWidth(2, 170);
        for (int row = 0; row < 13; ++row)
            grid.SetRowHeight(row, 29);
        // The counts come before FillPage, which reads them: 20 records at 12 a page give one page
        // of 12 and one of 8.
        this->m_nItemCount = 20;
        this->m_nPageCount = 2;
        this->FillPage();
        grid.ShowWindow(SW_SHOW);
        return TRUE;
    }
    void FillPage() override
    {
        Base::FillPage();
        // On page index 1 with 12 rows a page, first is 12, so i runs from 0 to 7, records 13 to
        // 20 are written and m_nRowsShown ends at 8.
        const unsigned first = this->m_nPageIndex * this->m_nRowsPerPage;
        this->m_nRowsShown = 0;
        for (unsigned i = 0; i < this->m_nRowsPerPage && first + i < this->m_nItemCount; ++i) {
            CString number, item;
            number.Format(L"%u", first + i + 1);
            item.Format(L"泵送压力 %u", first + i + 1);
            this->m_grid.SetItemText(static_cast<int>(i + 1), 0, number);
            this->m_grid.SetItemText(static_cast<int>(i + 1), 1, item);
            // The result follows the row on the page, not the record: i = 0, 3, 6 and 9 show the
            // failed text.
            this->m_grid.SetItemText(static_cast<int>(i + 1), 2, (i % 3) ? L"合格" : L"不合格");
            ++this->m_nRowsShown;
        }
    }
};

class PageShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageTemplate();
        EnsureSharedFonts();
        theMachineState.Language = 0;
    }
    // Settle lets the pending paints reach the screen before it is written and sampled. A failed
    // ASSERT here leaves only Shoot; the calling test goes on.
    void Shoot(CWnd& page, const char* name)
    {
        page.ShowWindow(SW_SHOW);
        Settle();
        std::string error;
        ASSERT_TRUE(WriteScreenPng(ShotPath(name), &error)) << error;
        // The title red and a navy soft key are on the screen.
        EXPECT_EQ(ScreenColor(200, 10), 0x0B02EDu);
        EXPECT_EQ(ScreenColor(590, 64), LABEL_NAVY);
    }
};
}  // namespace

TEST_F(PageShotTest, BasePage)
{
    CDemoBasePage page;
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    Shoot(page, "pagebase-base.png");
}

TEST_F(PageShotTest, ListPageOnItsSecondPage)
{
    CDemoListPage<CGridListPageDlg> page;
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    // SendMessage returns after the page has handled the key, so the index can be checked at once.
    page.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);  // on to page 2
    ASSERT_EQ(page.m_nPageIndex, 1u);
    ASSERT_EQ(page.m_nRowsShown, 8u);
    Shoot(page, "pagebase-list.png");
    EXPECT_GT(CountScreenPixels(CGridListPageDlg::FooterRect(), IsGreenish), 50);
}

TEST_F(PageShotTest, SelectPageWithASelectedRow)
{
    CDemoListPage<CGridSelectPageDlg> page;
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    page.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);
    page.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);
    page.SendMessage(WM_KEYSTATE, KEYCODE_F5, 4);
    // Row 0 is the heading, so row 3 holds the third record.
    ASSERT_EQ(page.m_grid.GetSelectedCellRange().GetMinRow(), 3);
    Shoot(page, "pagebase-select.png");
}
