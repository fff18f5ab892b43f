// Pages 35 and 40: the start bits, the lamps of the slots under holding, the dates, the entry
// confirm, the digit entry with its limit and the mode field.
#include <gtest/gtest.h>
#include <memory>
#include "service/BoomHoldPressureDlg.h"
#include "service/HoldPressureRecord.h"
#include "service/SystemHoldPressureDlg.h"
#include "tests/settings/CursorDigitCheck.h"
#include "tests/service/ServiceTestSupport.h"

namespace {

Relaxed<BYTE>* Block() { return theMachineState.ParamBlock[13]; }
Relaxed<BYTE>* Rx() { return theMachineState.RxData[13]; }

class HoldPages : public ServicePageFixture {
protected:
    void SetUp() override
    {
        ServicePageFixture::SetUp();
        // Has to follow the base SetUp, which zeroes ParamBlock and would wipe out the starting
        // count.
        theMachineState.InitMachineState();  // ItemPageTable, the count 100
        // The base fixture does not reset the records and their flags, so dates from one test
        // would otherwise show up in the next.
        for (auto& b : theMachineState.HoldPressureRecord)
            b = 0;
        for (auto& f : theMachineState.HoldBoomFlags)
            f = 0;
        for (auto& f : theMachineState.HoldStampFlags)
            f = 0;
    }
    // Makes either page with its number already in RequestedPage when OnEnterPage runs. The entry
    // is part of making the page, so a test that counts ticks from the entry calls OnEnterPage
    // again.
    template <class Page>
    std::unique_ptr<Page> Make(int number)
    {
        auto page = std::make_unique<Page>();
        EXPECT_TRUE(page->Create(102, nullptr));
        page->ShowWindow(SW_SHOW);
        theMachineState.RequestedPage = static_cast<BYTE>(number);
        page->OnEnterPage();
        ServiceSettle();
        return page;
    }
    // Runs one tick to its end before returning, so a test decides how many ticks a page has seen.
    static void Tick(CWnd& page) { page.SendMessage(WM_TIMER, 1, 0); }
};

class SystemHold : public HoldPages {
protected:
    void SetUp() override
    {
        HoldPages::SetUp();
        page = Make<CSystemHoldPressureDlg>(40);
    }
    void TearDown() override
    {
        // The page goes first, while the state and the device root it was made with still exist.
        page.reset();
        HoldPages::TearDown();
    }
    void Enter()
    {
        page->OnEnterPage();
        // The page selects the count field on the third tick after entry; keys meant for a field
        // have to come after that.
        for (int i = 0; i < 3; ++i)
            Tick(*page);
    }
    CString Cell(int i) const { return page->m_lblCells[i].m_strText; }
    std::unique_ptr<CSystemHoldPressureDlg> page;
};

TEST_F(SystemHold, TheThirdTickSendsAndSelectsTheCountField)
{
    page->OnEnterPage();
    Tick(*page);
    Tick(*page);
    EXPECT_NE(theMachineState.DisplayStatus.load(), DISPLAY_SENDING);
    // Field 5 stands until the entry is confirmed; only then does the page move to field 0, the
    // count.
    EXPECT_EQ(page->m_nField, 5);
    Tick(*page);
    EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_SENDING);
    EXPECT_EQ(page->m_nField, 0);
    EXPECT_EQ(Cell(0), CString(L"100"));
    EXPECT_EQ(page->m_lblCells[0].m_crText, 0xFF00FFu);
    // The count is split into digits for editing, so 100 gives a hundreds digit of 1.
    EXPECT_EQ(page->m_nHundreds, 1);
    Tick(*page);  // once only
    EXPECT_EQ(page->m_nField, 0);
}

// The cursor digit stands magenta on white; the digit it leaves goes back to magenta on black.
TEST_F(SystemHold, CursorDigitHasAWhiteBackground)
{
    Enter();
    ServiceSettle();
    CRect cell;
    page->m_lblCells[0].GetWindowRect(&cell);
    // Counts the pixels of one colour in a band of columns given relative to the cell's left edge.
    // The first two rows are left out.
    auto count = [&](int fromX, int toX, COLORREF colour) {
        int n = 0;
        for (int y = cell.top + 2; y < cell.bottom; ++y)
            for (int x = cell.left + fromX; x < cell.left + toX; ++x)
                n += PixelToColor(GetScreen().at(x, y)) == colour;
        return n;
    };
    Key(*page, KEYCODE_F4);  // to the tens
    LabelCharacterPlace tens, ones;
    // The left edges of characters 1 and 2 bound the tens digit, so the checks follow the font's
    // real widths and need no fixed columns.
    ASSERT_TRUE(page->m_lblCells[0].CharacterPlace(1, tens));
    ASSERT_TRUE(page->m_lblCells[0].CharacterPlace(2, ones));
    // More than 20 white pixels means a filled background and not a few stray dots, while the
    // magenta shows that the digit itself is still drawn on it.
    EXPECT_GT(count(tens.x, ones.x, LABEL_WHITE), 20);
    EXPECT_GT(count(tens.x, ones.x, 0xFF00FF), 0);
    // The columns before the tens hold the hundreds digit, which the cursor has just left, so no
    // white may remain there.
    EXPECT_EQ(count(2, tens.x, LABEL_WHITE), 0);
    EXPECT_GT(count(2, tens.x, 0xFF00FF), 0);
}

// Each of the three digits stands on its digit of the count's "%03d", the cursor's and those
// it left behind.
TEST_F(SystemHold, CursorDigitsStandOnTheDigitsOfTheCount)
{
    // 57 is drawn as "057", so the cursor also has a digit to stand on at the hundreds.
    Block()[1] = 57;
    Enter();
    ServiceSettle();
    // The text holds nothing but digits, so cursor position c is character c. The last argument
    // moves the cursor on by one.
    ExpectCursorDigitsOnTheirText(page->m_lblCells[0], 3, [](int c) { return c; }, [&] { Key(*page, KEYCODE_F4); });
}

TEST_F(SystemHold, DigitEntryIsLimitedToOneHundred)
{
    struct Case {
        int digits[3];
        int stored;
    } cases[] = {{{1, 5, 0}, 100}, {{0, 9, 9}, 99}, {{1, 0, 0}, 100}, {{1, 0, 1}, 100}, {{0, 0, 7}, 7}, {{9, 9, 9}, 100}};
    // Digits are joined and then limited: 1, 5, 0 gives 150, stored as 100, while 0, 9, 9 gives 99
    // and stays.
    for (const Case& c : cases) {
        // Set before Enter, because the page takes its digits from the stored count. From 0 the
        // number of F5 presses equals the digit wanted.
        Block()[1] = 0;
        Enter();
        for (int pos = 0; pos < 3; ++pos) {
            for (int n = 0; n < c.digits[pos]; ++n)
                Key(*page, KEYCODE_F5);
            Key(*page, KEYCODE_F4);
        }
        Key(*page, KEYCODE_F6);
        EXPECT_EQ(Block()[1].load(), c.stored) << c.digits[0] << c.digits[1] << c.digits[2];
        // The confirm also moves on to the mode field, so the next case enters the page again to
        // get back to the count.
        EXPECT_EQ(page->m_nField, 1);
        Key(*page, KEYCODE_NONE);
        EXPECT_NE(page->m_lblKeys[5].m_crBack, LABEL_RED);
    }
}

TEST_F(SystemHold, AConfirmWithoutEditingKeepsTheCount)
{
    Block()[1] = 42;
    Enter();
    Key(*page, KEYCODE_F4);  // cursor moves, nothing edited
    Key(*page, KEYCODE_F6);
    EXPECT_EQ(Block()[1].load(), 42);
}

TEST_F(SystemHold, UpOnTheModeFieldAlternates)
{
    Enter();
    Key(*page, KEYCODE_F6);  // to the mode field
    ASSERT_EQ(page->m_nField, 1);
    // Three presses go through both texts and back to the first, so the field has two values and
    // the stored one ends as 1.
    const wchar_t* seen[] = {L"主缸进", L"主缸退", L"主缸进"};
    for (const wchar_t* text : seen) {
        Key(*page, KEYCODE_F5);
        EXPECT_EQ(Cell(1), CString(text));
    }
    EXPECT_EQ(Block()[3].load(), 1);
    Key(*page, KEYCODE_F6);  // back to the count
    EXPECT_EQ(page->m_nField, 0);
    // Leaving the mode field keeps its text and only changes its colour back to white.
    EXPECT_EQ(Cell(1), CString(L"主缸进"));
    EXPECT_EQ(page->m_lblCells[1].m_crText, LABEL_WHITE);
}

TEST_F(SystemHold, StartBitAndTheStatusLine)
{
    Enter();
    Key(*page, KEYCODE_F3);
    // This page's start bit is bit 0 of the block's first byte. The key's label changes to stop at
    // once, before the controller has reported anything.
    EXPECT_EQ(Block()[0] & 0x01, 0x01);
    EXPECT_EQ(page->m_lblKeys[2].m_strText, CString(L"停止\n憋压"));
    // Bit 0 of byte 8 reports that the holding is running, and byte 9 is the count shown in cell
    // 2.
    Rx()[8] = 0x01;
    Rx()[9] = 12;
    Tick(*page);
    EXPECT_EQ(Cell(5), CString(L"系统自动憋压中......"));
    EXPECT_EQ(page->m_lblCells[5].m_crText, LABEL_RED);
    EXPECT_EQ(Cell(2), CString(L"12"));
    // When the reported bit falls from 1 to 0, the tick takes back the page's own start bit, so
    // the key offers a start again.
    Rx()[8] = 0x00;  // the holding ended
    Tick(*page);
    EXPECT_EQ(Cell(5), CString(L""));
    EXPECT_EQ(Block()[0] & 0x01, 0);
    EXPECT_EQ(page->m_lblKeys[2].m_strText, CString(L"开始\n憋压"));
}

TEST_F(SystemHold, StampsDrawnWhenTheDecoderMarksThem)
{
    Enter();
    EXPECT_EQ(Cell(3), CString(L"无"));
    Relaxed<BYTE>* r = theMachineState.HoldPressureRecord;
    // The year takes two bytes, low byte first: 0x07E8 = 2024. Month, day, hour, minute and second
    // follow with one byte each.
    const BYTE stamp[7] = {0xE8, 0x07, 5, 7, 8, 9, 10};  // 2024-05-07 08:09:10
    for (int i = 0; i < 7; ++i)
        r[HOLD_FIRST_STAMP + i] = stamp[i];
    Tick(*page);
    EXPECT_EQ(Cell(3), CString(L"无"));  // not marked new
    // The flag marks a new stamp. The page draws it and clears the flag, so one mark causes one
    // drawing.
    theMachineState.HoldStampFlags[0] = 1;
    Tick(*page);
    EXPECT_EQ(Cell(3), CString(L"2024-05-07 08:09:10"));
    EXPECT_EQ(theMachineState.HoldStampFlags[0].load(), 0);
}

class BoomHold : public HoldPages {
protected:
    void SetUp() override
    {
        HoldPages::SetUp();
        page = Make<CBoomHoldPressureDlg>(35);
    }
    void TearDown() override
    {
        page.reset();
        HoldPages::TearDown();
    }
    // A slot has four cells: counter, start date, done date and lamp. The lamp of slot 3 is cell 4
    // * 3 + 3 = 15.
    int Shape(int slot) const { return page->m_lblCells[4 * slot + 3].m_nShape; }
    std::unique_ptr<CBoomHoldPressureDlg> page;
};

TEST_F(BoomHold, LampsFollowTheMaskAndItsShadow)
{
    Tick(*page);
    // One tick is enough here, where the system page needs three.
    EXPECT_EQ(theMachineState.DisplayStatus.load(), DISPLAY_SENDING);
    struct Step {
        BYTE lo, hi;
    } steps[] = {{0x03, 0x00}, {0x0C, 0x08}, {0x00, 0x00}};
    for (const Step& s : steps) {
        Rx()[11] = s.lo;
        Rx()[12] = s.hi;
        Tick(*page);
        // The low byte holds slots 0 to 7 and the low four bits of the high byte slots 8 to 11.
        const int mask = s.lo | s.hi << 8;
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(Shape(k), (mask >> k) & 1 ? LABEL_SHAPE_LAMP_ON : LABEL_SHAPE_LAMP_OFF) << mask << " " << k;
        EXPECT_EQ(Block()[11].load(), s.lo);
        EXPECT_EQ(Block()[12].load(), s.hi);
    }
}

TEST_F(BoomHold, CountersAndDates)
{
    // Counters take two bytes each from byte 16, so that of slot 3 starts at 22. It is shown in
    // cell 4 * 3 = 12.
    Rx()[16 + 2 * 3] = 50;  // slot 3
    Tick(*page);
    EXPECT_EQ(page->m_lblCells[12].m_strText, CString(L"50"));
    EXPECT_EQ(page->m_lblCells[4 * 3 + 1].m_strText, CString(L"无"));
    Relaxed<BYTE>* r = theMachineState.HoldPressureRecord;
    // Day, hour and minute in that order, shown as "07日 08:05".
    r[HoldSlotStart(3)] = 7;
    r[HoldSlotStart(3) + 1] = 8;
    r[HoldSlotStart(3) + 2] = 5;
    r[HoldSlotDone(3) + 1] = 9;  // a done date whose day is 0 stays "无"
    theMachineState.HoldBoomFlags[3] = 1;
    // The first twelve flags belong to the start dates and the next twelve to the done dates, so
    // slot 3 uses flags 3 and 15.
    theMachineState.HoldBoomFlags[12 + 3] = 1;
    Tick(*page);
    EXPECT_EQ(page->m_lblCells[4 * 3 + 1].m_strText, CString(L"07日 08:05"));
    EXPECT_EQ(page->m_lblCells[4 * 3 + 2].m_strText, CString(L"无"));
    EXPECT_EQ(theMachineState.HoldBoomFlags[3].load(), 0);
}

TEST_F(BoomHold, AFourDigitCounterIsDrawnWholeInItsCell)
{
    // 1009 in slot 3's cell (46 pixels less margins of 2): 48 pixels at "宋体" 28, so the
    // label draws it at 25, where it takes 40.
    Rx()[16 + 2 * 3] = 0xF1;
    Rx()[16 + 2 * 3 + 1] = 0x03;
    Tick(*page);
    const CColorLabel& cell = page->m_lblCells[12];
    EXPECT_EQ(cell.m_strText, CString(L"1009"));
    CRect rect;
    cell.GetClientRect(&rect);
    EXPECT_EQ(rect.Width(), 46);
    // Margins of 2 on both sides leave 42 of the 46 pixels, too few for 48 but enough for 40.
    rect.DeflateRect(cell.m_nMarginX, cell.m_nMarginY);
    ASSERT_NE(cell.m_pFont, nullptr);
    // The text is drawn again into a buffer of its own with the label's font and inner size, so
    // the fitted size can be read from the result.
    std::vector<uint32_t> pixels(static_cast<size_t>(rect.Width() * rect.Height()));
    CDC dc;
    dc.SetTarget(DrawTarget{pixels.data(), rect.Width(), rect.Height(), rect.Width(), {0, 0}, {}, nullptr});
    dc.SelectObject(cell.m_pFont);
    const TextFit fit = dc.DrawTextFitted(cell.m_strText, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(fit.size, 25);
    EXPECT_EQ(fit.width, 40);
}

TEST_F(BoomHold, StartBitIsClearedWhileTheControllerReportsDone)
{
    Key(*page, KEYCODE_F3);
    // This page uses bit 1 where the system page uses bit 0, and both live in the same byte of the
    // block.
    EXPECT_EQ(Block()[0] & 0x02, 0x02);
    EXPECT_EQ(page->m_lblKeys[2].m_strText, CString(L"\n停止\n憋压"));
    // Here a set bit reports that the holding is done, the opposite sense of the system page's bit
    // 0, which is set while it runs.
    Rx()[8] = 0x02;
    Tick(*page);
    EXPECT_EQ(Block()[0] & 0x02, 0);
    EXPECT_EQ(page->m_lblKeys[2].m_strText, CString(L"\n开始\n憋压"));
    // The done bit is still set, so the new start lasts only until the next tick: the page acts on
    // the bit's level and not on its change.
    Key(*page, KEYCODE_F3);
    EXPECT_EQ(Block()[0] & 0x02, 0x02);
    Tick(*page);
    EXPECT_EQ(Block()[0] & 0x02, 0);
}

TEST_F(BoomHold, KeysAndTheNarrowSoftKeys)
{
    const struct {
        BYTE key;
        int page;
    } keys[] = {{KEYCODE_F1, 3}, {KEYCODE_F2, 80}, {KEYCODE_F4, 0}, {KEYCODE_F6, 0}};
    for (const auto& k : keys) {
        // Making the page left 35 here, so it is reset to tell a key that requests nothing from
        // one that does.
        theMachineState.RequestedPage = 0;
        Key(*page, k.key);
        EXPECT_EQ(theMachineState.RequestedPage.load(), k.page);
    }
    CRect r;
    page->m_lblKeys[5].GetWindowRect(&r);
    // The last key is 40 pixels wide and ends at the right edge, x = 640.
    EXPECT_EQ(r, CRect(600, 400, 640, 479));
}

TEST_F(HoldPages, OtherLanguagesLeaveTitleAndCaptionsEmpty)
{
    // Set before the pages are made, since they take their texts while being built and entered.
    theMachineState.Language = 1;
    auto boom = Make<CBoomHoldPressureDlg>(35);
    auto system = Make<CSystemHoldPressureDlg>(40);
    EXPECT_EQ(boom->m_lblTitle.m_strText, CString(L""));
    EXPECT_EQ(boom->m_lblCaptions[1].m_strText, CString(L""));
    EXPECT_EQ(system->m_lblCaptions[0].m_strText, CString(L""));
    // The key label and the mode text stay Chinese in other languages; only the title and the
    // captions go empty.
    EXPECT_EQ(system->m_lblKeys[5].m_strText, CString(L"确定"));
    EXPECT_EQ(system->m_lblCells[1].m_strText, CString(L"主缸退"));
}

}  // namespace
