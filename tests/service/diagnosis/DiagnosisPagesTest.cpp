// The fault diagnosis: the condition rule, the ten charts' geometry, the values of each symptom,
// the menu's cursor and keys, and the chart page's build, refresh and leaving.
#include <gtest/gtest.h>
#include <memory>
#include "machine/MachineState.h"
#include "service/DiagnosisChartDlg.h"
#include "service/FaultSymptomMenuDlg.h"
#include "tests/service/ServiceTestSupport.h"

namespace {

TEST(DiagCondition, ItemMaskAndInvertFlag)
{
    struct Case {
        // The high byte holds the item number, with 0x80 as the invert flag, and the low byte
        // holds the mask. 0x9B40 is item 0x1B = 27, mask 0x40, inverted: 0xBF has that bit clear,
        // so the condition is met, and 0x40 has it set, so it is not.
        DiagCondition code;
        int item;
        BYTE value;
        bool met;
    } cases[] = {
        {0x0801, 8, 0x01, true},  {0x0801, 8, 0x02, false}, {0x0801, 7, 0x01, false},  // another item
        {0x1003, 16, 0x01, true}, {0x1003, 16, 0x02, true}, {0x1003, 16, 0x04, false},  // either bit of two
        {0xA004, 32, 0x00, true}, {0xA004, 32, 0x04, false}, {0x2004, 32, 0x04, true},  // inverted partner
        {0x9B40, 27, 0x40, false}, {0x9B40, 27, 0xBF, true}, {0x1C02, 28, 0x02, true},
    };
    for (const Case& c : cases) {
        // Items other than the one under test stay 0, so 0x0801 with the value in item 7 reads 0
        // from item 8 and is not met.
        BYTE items[40] = {};
        items[c.item] = c.value;
        EXPECT_EQ(IsConditionMet(c.code, items), c.met) << std::hex << c.code << " " << int(c.value);
    }
}

// Turns template units into pixels at two to one on both axes: (10, 20, 30, 8) becomes left 20,
// top 40, right 80, bottom 56.
CRect PixelRect(int x, int y, int w, int h) { return CRect(2 * x, 2 * y, 2 * (x + w), 2 * (y + h)); }

TEST(DiagCharts, EveryBoxAndCellInsideTheChartAreaAndNoneOverlapping)
{
    // In pixels: the charts must stay below the first 38 rows and left of x = 580.
    const CRect area(0, 38, 580, 480);
    const int boxCounts[DIAG_SYMPTOMS] = {11, 18, 8, 13, 4, 9, 15, 9, 9, 12};
    const int valueCounts[DIAG_SYMPTOMS] = {4, 1, 1, 4, 4, 3, 4, 3, 4, 2};
    for (int s = 0; s < DIAG_SYMPTOMS; ++s) {
        const DiagChart& chart = DiagnosisChart(s);
        EXPECT_EQ(static_cast<int>(chart.boxes.size()), boxCounts[s]) << s;
        EXPECT_EQ(chart.valueCount, valueCounts[s]) << s;
        // Boxes and cells go into one list, boxes first, so the overlap check also compares a box
        // with a cell. A control number in a failure message counts through the boxes and then the
        // cells.
        std::vector<CRect> rects;
        for (const DiagBox& b : chart.boxes)
            rects.push_back(PixelRect(b.x, b.y, b.w, DIAG_BOX_UNITS_HIGH));
        for (const DiagCell& c : chart.cells)
            rects.push_back(PixelRect(c.x, c.y, c.w, DIAG_CELL_UNITS_HIGH));
        for (size_t i = 0; i < rects.size(); ++i) {
            // The intersection equals the rectangle only if the rectangle lies wholly inside the
            // area; a control that sticks out by one pixel comes back smaller.
            CRect inside;
            inside.IntersectRect(&rects[i], &area);
            EXPECT_EQ(inside, rects[i]) << "symptom " << s << " control " << i;
            // Starting at i + 1 compares each pair once and no control with itself. Controls that
            // only share an edge pass, because their intersection is empty.
            for (size_t j = i + 1; j < rects.size(); ++j) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&rects[i], &rects[j])) << "symptom " << s << ": " << i << " and " << j;
            }
        }
        // The value cells come first.
        for (int j = 0; j < chart.valueCount; ++j)
            EXPECT_EQ(chart.cells[j].text, nullptr) << s;
        // The cell right after the values must be a caption, which pins valueCount from above. A
        // chart therefore needs at least one more cell than it has values.
        EXPECT_NE(chart.cells[chart.valueCount].text, nullptr) << s;
    }
}

TEST(DiagValues, EachSymptomsValues)
{
    BYTE items[40] = {};
    // Two-byte values are stored low byte first: 0x05 * 256 + 0xDC = 1280 + 220 = 1500.
    items[0] = 0xDC, items[1] = 0x05;   // 1500
    items[2] = 0x10, items[3] = 0x27;   // 10000
    items[4] = 0x2C, items[5] = 0x01;   // 300
    items[6] = 65;
    items[20] = 0x20, items[21] = 0x4E;  // 20000
    items[22] = 0xE8, items[23] = 0x03;  // 1000
    // The angle is in tenths of a degree: 0x0384 = 900 is shown as "90.0°".
    items[29] = 0x84, items[30] = 0x03;  // 900
    items[34] = 47;
    struct Case {
        int symptom;
        // Values in the order of the chart's cells. The same item can serve several symptoms at
        // different places: 1500 is the first value of symptom 0 and the second of symptom 5.
        const wchar_t* v[4];
    } cases[] = {
        {0, {L"1500", L"65", L"10000", L"300"}}, {4, {L"47", L"65", L"10000", L"300"}},
        {5, {L"1000", L"1500", L"20000", L"300"}}, {7, {L"1000", L"1500", L"20000", L"300"}},
        {9, {L"1500", L"90.0°", L"10000", L"300"}},
    };
    for (const Case& c : cases) {
        CString v[DIAG_VALUES];
        FormatDiagnosisValues(c.symptom, items, v);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(v[j], CString(c.v[j])) << c.symptom << " V" << j;
    }
    // Item 31 carries the sign of the angle apart from its size, so items 29 and 30 still hold 900
    // and the text becomes "-90.0°".
    items[31] = 1;
    CString v[DIAG_VALUES];
    FormatDiagnosisValues(9, items, v);
    EXPECT_EQ(v[1], CString(L"-90.0°"));
}

class DiagnosisPages : public ServicePageFixture {
protected:
    void SetUp() override
    {
        ServicePageFixture::SetUp();
        chart = std::make_unique<CDiagnosisChartDlg>();
        // The menu is given the chart by reference, so the chart is made first and TearDown
        // destroys it last.
        menu = std::make_unique<CFaultSymptomMenuDlg>(*chart);
        ASSERT_TRUE(menu->Create(FAULT_SYMPTOM_TEMPLATE, nullptr));
        ASSERT_TRUE(chart->Create(DIAGNOSIS_CHART_TEMPLATE, nullptr));
        menu->ShowWindow(SW_SHOW);
        ServiceSettle();
    }
    void TearDown() override
    {
        menu.reset();
        chart.reset();
        ServicePageFixture::TearDown();
    }
    void ShowChart()
    {
        // The keys only write RequestedPage; the test itself swaps the two windows, as nothing
        // here acts on the request.
        menu->ShowWindow(SW_HIDE);
        chart->ShowWindow(SW_SHOW);
        chart->SendMessage(WM_TIMER, 1, 0);  // the first fast tick builds the chart
        ServiceSettle();
    }
    void Refresh()
    {
        // Sends the conditions timer's message directly, so a refresh happens when the test wants
        // it and not after a real delay.
        chart->SendMessage(WM_TIMER, DIAG_TIMER_CONDITIONS, 0);
        ServiceSettle();
    }
    std::unique_ptr<CDiagnosisChartDlg> chart;
    std::unique_ptr<CFaultSymptomMenuDlg> menu;
};

TEST_F(DiagnosisPages, CursorWrapsBothWaysAndIsKept)
{
    EXPECT_EQ(menu->m_nCursor, 0);
    EXPECT_EQ(menu->m_lblRows[0].m_crBack, LABEL_RED);
    // F4 moves up, so from row 0 it wraps to row 9. The old row must go back to navy as the new
    // one turns red.
    Key(*menu, KEYCODE_F4);
    EXPECT_EQ(menu->m_nCursor, 9);
    EXPECT_EQ(menu->m_lblRows[0].m_crBack, LABEL_NAVY);
    EXPECT_EQ(menu->m_lblRows[9].m_crBack, LABEL_RED);
    EXPECT_EQ(menu->m_lblKeys[3].m_crBack, LABEL_RED);
    // KEYCODE_NONE stands for the release of the key and takes the red off its label.
    Key(*menu, KEYCODE_NONE);
    EXPECT_EQ(menu->m_lblKeys[3].m_crBack, LABEL_NAVY);
    Key(*menu, KEYCODE_F5);
    EXPECT_EQ(menu->m_nCursor, 0);
    for (int i = 0; i < 4; ++i)
        Key(*menu, KEYCODE_F5);
    menu->Relayout();  // a language change keeps it
    EXPECT_EQ(menu->m_nCursor, 4);
    EXPECT_EQ(menu->m_lblRows[4].m_crBack, LABEL_RED);
    EXPECT_EQ(menu->m_lblRows[4].m_strText, CString(L"排量不能调节"));
}

TEST_F(DiagnosisPages, OkOpensTheChartOfTheRow)
{
    for (int i = 0; i < 4; ++i)
        Key(*menu, KEYCODE_F5);
    // F6 both requests page 58 and hands the cursor's row to the chart, which is why the chart's
    // title below is the text of row 4.
    Key(*menu, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 58);
    ShowChart();
    EXPECT_EQ(chart->m_lblTitle.m_strText, CString(L"排量不能调节"));
    // The label array is larger than this chart needs, so only labels that have a window are
    // counted: four for symptom 4.
    int boxes = 0;
    for (CColorLabel& b : chart->m_lblBoxes)
        boxes += b.GetSafeHwnd() != nullptr;
    EXPECT_EQ(boxes, 4);
    // The items of the diagnosis are the bytes of RxData[11]; item 34 is the first value of
    // symptom 4.
    theMachineState.RxData[11][34] = 47;
    Refresh();
    EXPECT_EQ(chart->m_lblCells[0].m_strText, CString(L"47"));
    EXPECT_EQ(chart->m_lblCells[0].m_crText, 0xFF00FFu);
    // Symptom 4 has four value cells, 0 to 3, so cell 4 is its first caption.
    EXPECT_EQ(chart->m_lblCells[4].m_strText, CString(L"温度传感器值："));
}

TEST_F(DiagnosisPages, BoxesTakeTheirColoursAndSteadyValuesRepaintNothing)
{
    chart->SetSymptom(4);
    ShowChart();
    EXPECT_EQ(chart->m_lblBoxes[1].m_crBack, LABEL_RED);  // red until the first refresh
    Refresh();
    EXPECT_EQ(chart->m_lblBoxes[1].m_crBack, DIAG_MET);    // "温控开关": inverted, bit clear
    EXPECT_EQ(chart->m_lblBoxes[2].m_crBack, DIAG_UNMET);  // its partner
    // Setting bit 2 of item 32 swaps the pair: the inverted box loses its condition and its
    // partner gains it.
    theMachineState.RxData[11][32] = 0x04;
    Refresh();
    EXPECT_EQ(chart->m_lblBoxes[1].m_crBack, DIAG_UNMET);
    EXPECT_EQ(chart->m_lblBoxes[2].m_crBack, DIAG_MET);
    EXPECT_EQ(chart->m_crBoxCache[2], DIAG_MET);

    // A steady machine: nothing is invalidated. A mark on the screen over a cell stays.
    CRect cell;
    chart->m_lblCells[1].GetWindowRect(&cell);
    // Written straight to the screen and not through the label, so any repaint of the cell would
    // wipe it out.
    GetScreen().at(cell.left + 1, cell.top + 1) = ColorToPixel(0x123456);
    Refresh();
    EXPECT_EQ(PixelToColor(GetScreen().at(cell.left + 1, cell.top + 1)), 0x123456u);
}

TEST_F(DiagnosisPages, LeavingClearsTheChartForTheNextSymptom)
{
    // Symptom 1 has 18 boxes, the most of the ten charts, and symptom 2 has 8, so a box left over
    // from the first would show in the second count.
    chart->SetSymptom(1);
    ShowChart();
    Key(*chart, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 54);
    // Checked before the queue runs: the key handler has already destroyed the controls, but the
    // blanking waits for the next paint, which also resets the flag.
    EXPECT_EQ(chart->m_bClearOnPaint, 1);
    for (CColorLabel& b : chart->m_lblBoxes)
        EXPECT_EQ(b.GetSafeHwnd(), nullptr);
    EXPECT_EQ(chart->m_lblTitle.GetSafeHwnd(), nullptr);
    ServiceSettle();
    EXPECT_EQ(chart->m_bClearOnPaint, 0);  // the next paint blanked the page
    chart->SetSymptom(2);
    ShowChart();
    int boxes = 0;
    for (CColorLabel& b : chart->m_lblBoxes)
        boxes += b.GetSafeHwnd() != nullptr;
    EXPECT_EQ(boxes, 8);
    // ShowChart sends the building tick but no refresh, so the cache still holds its starting
    // text.
    EXPECT_EQ(chart->m_strValueCache[0], CString(L"-1"));
    Key(*chart, KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
}

}  // namespace
