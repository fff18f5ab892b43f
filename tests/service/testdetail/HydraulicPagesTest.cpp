// Pages 84 and 85: the stored values and the server's results at every visit, the live
// pressures while their kind runs on the requested page, and the timer that ends itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "machine/PumpTestValues.h"
#include "platform/Kernel.h"
#include "service/PumpTestLog.h"
#include "service/TestDetailDlg.h"
#include "tests/service/ServiceTestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace {

class HydraulicPages : public ServicePageFixture {
protected:
    void SetUp() override
    {
        ServicePageFixture::SetUp();
        SetStorageReady(true);
        ResetTestLog();
        ResetPumpTestValues();
        ASSERT_EQ(OpenTestLog(), 1);
        CurrentTestKind = 0;
        MeasuringItem = 0;
    }
    void TearDown() override
    {
        page.reset();
        FlushTestLogWrites();
        ResetTestLog();
        CurrentTestKind = 0;
        MeasuringItem = 0;
        ServicePageFixture::TearDown();
    }
    template <class Page>
    void Make()
    {
        page = std::make_unique<Page>();
        ASSERT_TRUE(page->Create(102, nullptr));
        page->ShowWindow(SW_SHOW);
    }
    // As the switcher shows the page for that requested number: activation, then its refill
    // timer.
    void Visit(int number)
    {
        theMachineState.RequestedPage = static_cast<BYTE>(number);
        page->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        page->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
        page->SendMessage(WM_TIMER, DETAIL_REFILL_TIMER, 0);
    }
    void LiveTick() { page->SendMessage(WM_TIMER, DETAIL_LIVE_TIMER, 0); }
    // Whether the live timer runs (asking ends it).
    bool LiveTimerRan() { return page->KillTimer(DETAIL_LIVE_TIMER) != FALSE; }
    std::wstring Cell(int row, int col) const { return page->m_grid.GetItemText(row, col).str(); }
    static void Judge(BYTE kind, BYTE dataId, BYTE result)
    {
        SetItemResultByCode(kind, TestItemCodes(kind)[dataId - 1].c_str(), result, 1700000000, FALSE);
    }

    std::unique_ptr<CTestDetailDlg> page;
};

struct ReliefCase {
    BYTE pressure1, pressure2;
    const wchar_t* row1Value;
    const wchar_t* row1Result;
    const wchar_t* row2Value;
    const wchar_t* row2Result;
};

TEST_F(HydraulicPages, Page84ShowsTheReliefPressureTheControllerReports)
{
    SetItemValue(PT_RELIEF_VALVE, 1, L"35", FALSE);
    SetItemValue(PT_RELIEF_VALVE, 2, L"28", FALSE);
    Judge(PT_RELIEF_VALVE, 1, TEST_PASS);
    Judge(PT_RELIEF_VALVE, 2, TEST_FAIL);
    Make<CHydraulicAdjust1Dlg>();
    CurrentTestKind = PT_RELIEF_VALVE;
    MeasuringItem = 255;
    const ReliefCase cases[] = {
        {32, 30, L"32", L"合格", L"", L""},  // the first pump's pressure wins
        {0, 30, L"", L"", L"30", L"不合格"},
        {0, 0, L"", L"", L"", L""},
        {255, 0, L"255", L"合格", L"", L""},
    };
    for (const ReliefCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.pressure1) << " / " << int(c.pressure2));
        Visit(84);
        EXPECT_EQ(Cell(1, 1), L"35");  // each visit shows the log first
        PumpTestValues.ReliefValvePressures[0] = c.pressure1;
        PumpTestValues.ReliefValvePressures[1] = c.pressure2;
        LiveTick();
        EXPECT_EQ(Cell(1, 1), c.row1Value);
        EXPECT_EQ(Cell(1, 2), c.row1Result);
        EXPECT_EQ(Cell(2, 1), c.row2Value);
        EXPECT_EQ(Cell(2, 2), c.row2Result);
        EXPECT_TRUE(LiveTimerRan());
    }
}

TEST_F(HydraulicPages, Page84LiveTimerRunsOnlyWhileKindSevenRunsOnThePage)
{
    SetItemValue(PT_RELIEF_VALVE, 1, L"35", FALSE);
    Make<CHydraulicAdjust1Dlg>();
    PumpTestValues.ReliefValvePressures[0] = 32;
    // Another kind runs, or page 84 is not the one requested: the stored values, no timer.
    for (const auto& [kind, requested] : {std::pair<BYTE, int>{PT_PUMP_PRESSURES, 84}, {PT_RELIEF_VALVE, 81}, {0, 84}}) {
        CurrentTestKind = kind;
        Visit(requested);
        EXPECT_EQ(Cell(1, 1), L"35");
        EXPECT_FALSE(LiveTimerRan()) << int(kind) << " " << requested;
    }
    // Running: the timer runs until the condition ends, then ends itself and leaves the cells.
    CurrentTestKind = PT_RELIEF_VALVE;
    Visit(84);
    LiveTick();
    EXPECT_EQ(Cell(1, 1), L"32");
    CurrentTestKind = 0;
    PumpTestValues.ReliefValvePressures[0] = 40;
    LiveTick();
    EXPECT_EQ(Cell(1, 1), L"32");
    EXPECT_FALSE(LiveTimerRan());
    // Ended and judged: the next visit shows the stored value with its result.
    Judge(PT_RELIEF_VALVE, 1, TEST_PASS);
    Visit(84);
    EXPECT_EQ(Cell(1, 1), L"35");
    EXPECT_EQ(Cell(1, 2), L"合格");
}

TEST_F(HydraulicPages, Page85ShowsTheServersResultsWhenVisitedAfterTheVerdict)
{
    Make<CHydraulicAdjust2Dlg>();
    // While kind 8 runs: the live pressures, the row keys.
    CurrentTestKind = PT_PUMP_PRESSURES;
    MeasuringItem = 255;
    const BYTE live[] = {31, 15, 9, 13};
    for (int i = 0; i < 4; ++i)
        PumpTestValues.PumpPressures[i] = live[i];
    Visit(85);
    EXPECT_EQ(page->m_softKeys[2].m_nShape, LABEL_SHAPE_ARROW_DOWN);
    EXPECT_EQ(page->m_softKeys[3].m_strText, CString(L"开始\n测量"));
    LiveTick();
    EXPECT_EQ(Cell(1, 1), L"31");
    EXPECT_EQ(Cell(4, 1), L"13");
    EXPECT_TRUE(LiveTimerRan());

    // The station ends the condition and stores the values; the server judges them.
    CurrentTestKind = 0;
    MeasuringItem = 0;
    const wchar_t* stored[] = {L"30", L"16", L"10", L"12"};
    const BYTE results[] = {TEST_PASS, TEST_FAIL, TEST_NO_ITEM, TEST_NOT_JUDGED};
    for (BYTE n = 1; n <= 4; ++n) {
        SetItemValue(PT_PUMP_PRESSURES, n, stored[n - 1], FALSE);
        Judge(PT_PUMP_PRESSURES, n, results[n - 1]);
    }
    page->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    Visit(85);
    const wchar_t* shownResults[] = {L"合格", L"不合格", L"无此项", L""};
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(Cell(row, 1), stored[row - 1]) << row;
        EXPECT_EQ(Cell(row, 2), shownResults[row - 1]) << row;
    }
    EXPECT_EQ(page->m_softKeys[2].m_nShape, LABEL_SHAPE_BOX);
    EXPECT_EQ(page->m_softKeys[3].m_strText, CString(L""));
    EXPECT_FALSE(LiveTimerRan());
}

// The long row labels of page 84 are drawn whole in their 260-pixel column, at the grid's size.
TEST_F(HydraulicPages, Page84RowLabelsFitTheirColumn)
{
    Make<CHydraulicAdjust1Dlg>();
    PumpPaints();
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        RECT cell;
        ASSERT_TRUE(page->m_grid.GetCellRect(row, 0, &cell));
        ASSERT_EQ(cell.right - cell.left, 260);
        {
            CClientDC dc(&page->m_grid);
            dc.SelectObject(page->m_grid.GetFont());
            EXPECT_EQ(dc.FittingHeight(page->m_grid.GetItemText(row, 0), 260 - 6, page->m_grid.GetItemFormat(row, 0)),
                      page->m_nGridFontHeight);
        }
        page->m_grid.ClientToScreen(&cell);
        --cell.right;  // the grid lines
        --cell.bottom;
        RECT ink{cell.right, cell.bottom, cell.left, cell.top};
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                if (GetGValue(ScreenColor(x, y)) >= 64) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                }
        // From the cell's margin to the closing bracket, which ends before the margin on the right.
        EXPECT_GE(ink.left, cell.left + 3);
        EXPECT_GT(ink.right - ink.left, 220);
        EXPECT_LT(ink.right, cell.right + 1 - 3 - 2);
    }
}

}  // namespace
