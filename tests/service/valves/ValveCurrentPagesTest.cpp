// Pages 8 and 42: the value formats, the signed rows, row 3, the sensor and damping states, the
// blink of rows 6 and 7, the keys and the shared shadow between the two pages.
#include <gtest/gtest.h>
#include <memory>
#include "machine/MachineState.h"
#include "service/ValveCurrent2Dlg.h"
#include "service/ValveCurrentDlg.h"
#include "tests/service/ServiceTestSupport.h"

namespace {

// Drives pages 8 and 42 by writing raw bytes into the received data, sending the timer messages by
// hand and reading back the labels' texts and colours. Every fixture test starts from zeroed bytes
// and a fresh pair of pages with page 8 on the screen. The pages share one shadow of the received
// bytes, so the order of ticks matters: a change copied by one page is no longer a change for the
// other, which draws it only when it is entered. The last test looks at screen pixels instead of
// label texts.
class ValvePages : public ServicePageFixture {
protected:
    void SetUp() override
    {
        ServicePageFixture::SetUp();
        theMachineState.InitMachineState();  // fills ItemPageTable
        // Zeroed before the pages exist, so a row whose bytes a test leaves alone reads 0,
        // whatever an earlier test received.
        for (auto& group : theMachineState.RxData)
            for (auto& b : group)
                b = 0;
        for (auto& group : theMachineState.ParamBlock)
            for (auto& b : group)
                b = 0;
        pages = std::make_unique<Pair>();
        ASSERT_TRUE(pages->first.Create(VALVE_CURRENT_TEMPLATE, nullptr));
        ASSERT_TRUE(pages->second.Create(VALVE_CURRENT2_TEMPLATE, nullptr));
        pages->first.ShowWindow(SW_SHOW);
        ServiceSettle();
    }
    void TearDown() override
    {
        // The pages go first, while the base fixture they were created under still stands.
        pages.reset();
        ServicePageFixture::TearDown();
    }
    // Both pages refer to each other, as in theApp.
    struct Pair {
        // Members are built in declaration order, so the constructor of first may only keep the
        // reference it gets; second does not exist until that constructor has returned. Swapping
        // the two members would turn the dependency round.
        Pair() : first(Second()), second(first) {}
        CValveCurrent2Dlg& Second() { return second; }  // bound now, constructed next
        CValveCurrentDlg first;
        CValveCurrent2Dlg second;
    };
    CValveCurrentDlg& Page8() { return pages->first; }
    CValveCurrent2Dlg& Page42() { return pages->second; }
    static void Rx(int byte, BYTE value) { theMachineState.RxData[2][byte] = value; }
    void Tick8()
    {
        // Makes page 8 the requested page without entering it: no OnEnterPage runs here, which the
        // shadow test relies on.
        theMachineState.RequestedPage = 8;
        Page8().SendMessage(WM_TIMER, 1, 0);
    }
    void Tick42()
    {
        theMachineState.RequestedPage = 42;
        Page42().SendMessage(WM_TIMER, 1, 0);
    }
    // Reads the label's stored text, not the screen, so it also works for page 42 while that page
    // is hidden.
    CString Cell8(int i) { return Page8().m_lblValues[i].m_strText; }
    CString Cell42(int i) { return Page42().m_lblValues[i].m_strText; }

    std::unique_ptr<Pair> pages;
};

// Only a sign byte of exactly 1 means positive. 0 and 2 both give the minus, and a value of zero
// keeps it.
TEST(SignedValue, FullWidthMinusUnlessTheSignByteIsOne)
{
    EXPECT_EQ(FormatSignedValue(1, 25), CString(L"25"));
    EXPECT_EQ(FormatSignedValue(0, 25), CString(L"－25"));
    EXPECT_EQ(FormatSignedValue(0, 0), CString(L"－0"));
    EXPECT_EQ(FormatSignedValue(2, 7), CString(L"－7"));
}

TEST_F(ValvePages, Page8RowsShowTheirBytes)
{
    // byte is the index of the low byte, and the high byte follows it: 0x34, 0x12 gives 0x1234 =
    // 4660. Row 3 stays 0 although its bytes hold 9. In rows 6 and 7 the low byte is the sign and
    // the high byte the value, so the second case on byte 56 changes the sign alone and the row
    // must still be redrawn.
    struct Case {
        int byte;
        BYTE lo, hi;
        int row;
        const wchar_t* text;
    } cases[] = {
        {24, 0x34, 0x12, 0, L"4660"}, {28, 10, 0, 1, L"10"},   {52, 0xFF, 0xFF, 2, L"65535"},
        {26, 9, 9, 3, L"0"},          {30, 1, 1, 4, L"257"},   {54, 7, 0, 5, L"7"},
        {56, 1, 25, 6, L"25"},        {56, 0, 25, 6, L"－25"}, {58, 0, 0, 7, L"－0"},
    };
    for (const Case& c : cases) {
        Rx(c.byte, c.lo);
        Rx(c.byte + 1, c.hi);
        Tick8();
        EXPECT_EQ(Cell8(c.row), CString(c.text)) << c.byte;
    }
}

TEST_F(ValvePages, Page42CellsSensorsAndDamping)
{
    Rx(32, 100);
    Rx(34, 200);
    Rx(50, 5);
    Rx(72, 0x10);
    // The high byte of a pair whose low byte stays 0, so cell 11 reads 1 * 256 = 256.
    Rx(75, 0x01);
    // 0x0384 = 900, shown in cell 12 with the degree sign.
    Rx(60, 0x84);
    Rx(61, 0x03);
    // Bits 0 and 5 set: cell 17 alone of the five sensor cells reports a fault, and the damping
    // cell reads normal and on.
    Rx(70, 0x21);
    Tick42();
    EXPECT_EQ(Cell42(0), CString(L"100"));
    EXPECT_EQ(Cell42(6), CString(L"200"));
    EXPECT_EQ(Cell42(10), CString(L"5"));
    EXPECT_EQ(Cell42(5), CString(L"16"));
    EXPECT_EQ(Cell42(11), CString(L"256"));
    EXPECT_EQ(Cell42(12), CString(L"900°"));
    EXPECT_EQ(Cell42(17), CString(L"故障"));
    // COLORREF keeps red in the low byte, so 0x0000FF is red.
    EXPECT_EQ(Page42().m_lblValues[17].m_crText, 0x0000FFu);
    for (int k = 18; k <= 21; ++k) {
        EXPECT_EQ(Cell42(k), CString(L"正常")) << k;
        EXPECT_EQ(Page42().m_lblValues[k].m_crText, 0x00FF00u) << k;
    }
    EXPECT_EQ(Cell42(22), CString(L"减振正常\n开启"));
    Rx(70, 0x00);
    Tick42();
    EXPECT_EQ(Cell42(22), CString(L"减振关闭"));
    EXPECT_EQ(Page42().m_lblValues[22].m_crText, 0x0000FFu);
}

// The angle pairs start at byte 60, two bytes apart, and feed cells 12 to 16. After round q = 1
// cells 12 and 13 read 10° and 11° and the other three still 0°; a cell watching a neighbour's
// bytes would change a round early or late.
TEST_F(ValvePages, EachAngleChangesOnlyWithItsOwnBytes)
{
    Tick42();
    for (int q = 0; q < 5; ++q) {
        Rx(60 + 2 * q, static_cast<BYTE>(10 + q));
        Tick42();
        for (int p = 0; p < 5; ++p) {
            CString expected;
            expected.Format(L"%d°", p <= q ? 10 + p : 0);
            EXPECT_EQ(Cell42(12 + p), expected) << q << " " << p;
        }
    }
}

// The shared shadow: a change seen on page 42 is drawn on page 8 when page 8 is entered.
TEST_F(ValvePages, EnteringAPageDrawsWhatTheOtherPageCopied)
{
    Tick8();
    Rx(24, 77);
    Tick42();  // copies byte 24 into the shadow without drawing page 8
    // The shadow already holds 77, so this tick finds no change and row 0 keeps its old text.
    Tick8();
    EXPECT_EQ(Cell8(0), CString(L"0"));
    Page8().OnEnterPage();
    EXPECT_EQ(Cell8(0), CString(L"77"));

    // The same in the other direction: page 8 copies byte 32, and since no tick of page 42
    // follows, its cell can only be drawn by the F4 switch itself.
    Rx(32, 33);
    Tick8();
    Key(Page8(), KEYCODE_F4);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 42);
    EXPECT_EQ(Cell42(0), CString(L"33"));
}

TEST_F(ValvePages, RowsSixAndSevenBlinkWhileTheirFaultsAreActive)
{
    // Codes run eight to a byte with bit 0 lowest: byte 61 starts at 41, so bit 2 is 43, and byte
    // 62 starts at 49.
    theMachineState.RxData[0][61] = 0x04;  // fault code 43
    Tick8();
    const COLORREF seen[] = {LABEL_RED, LABEL_WHITE, LABEL_RED};
    for (COLORREF colour : seen) {
        // Timer 3 is the blink: each one flips row 6, while row 7, whose fault is not active,
        // stays white.
        Page8().SendMessage(WM_TIMER, 3, 0);
        EXPECT_EQ(Page8().m_lblValues[6].m_crText, colour);
        EXPECT_EQ(Page8().m_lblValues[7].m_crText, LABEL_WHITE);
    }
    theMachineState.RxData[0][61] = 0;
    theMachineState.RxData[0][62] = 0x01;  // fault code 49
    Tick8();
    Page8().SendMessage(WM_TIMER, 3, 0);
    EXPECT_EQ(Page8().m_lblValues[6].m_crText, LABEL_WHITE);  // back to white within one slow tick
    EXPECT_EQ(Page8().m_lblValues[7].m_crText, LABEL_RED);
}

TEST_F(ValvePages, KeysAndTheLastOutputPageOfEachLanguage)
{
    struct Case {
        BYTE language;
        BYTE key;
        int page;
    } cases[] = {{0, KEYCODE_F1, 3}, {0, KEYCODE_F2, 24}, {0, KEYCODE_F3, 7}, {1, KEYCODE_F3, 34}, {0, KEYCODE_F5, 0}};
    for (const Case& c : cases) {
        theMachineState.Language = c.language;
        // Cleared before each key, so a page left by the previous case cannot pass for the result;
        // F5 must leave the 0 untouched.
        theMachineState.RequestedPage = 0;
        Key(Page8(), c.key);
        EXPECT_EQ(theMachineState.RequestedPage.load(), c.page);
    }
    Rx(24, 5);
    theMachineState.RequestedPage = 0;
    Key(Page42(), KEYCODE_F3);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 8);
    EXPECT_EQ(Cell8(0), CString(L"5"));
}

TEST_F(ValvePages, AngleCellsLieAboveTheirCaptions)
{
    theMachineState.PageLineTexts[(42 * 50 + 23) * 10] = L"Angle of boom one:";
    Page42().ShowWindow(SW_SHOW);
    Page8().ShowWindow(SW_HIDE);
    Page42().RebuildControls();
    Rx(60, 0x84);
    Rx(61, 0x03);
    Tick42();
    ServiceSettle();
    // The cell's first digit is drawn over the caption's end: white text pixels inside the cell's
    // first columns, where the green caption runs underneath.
    CRect cell;
    Page42().m_lblValues[12].GetWindowRect(&cell);
    int white = 0, green = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.left + 22; ++x) {
            // Only pure white and pure green count, so blended edge pixels of the glyphs do not
            // matter.
            const COLORREF c = PixelToColor(GetScreen().at(x, y));
            white += c == 0xFFFFFF;
            green += c == 0x00FF00;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(green, 0);
}

}  // namespace
