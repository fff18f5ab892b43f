// Page 38 (group 10) and the boom damping page 41 (group 4): their rows, clamps, choices, the
// set-zero pulse, the take-over of the whole group and the faces.
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include "machine/LittleEndian.h"
#include "settings/BoomDampingDlg.h"
#include "settings/ParamPage38Dlg.h"
#include "tests/settings/CursorDigitCheck.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

// Opens page 38 or 41 on prepared controller data and works it with key and timer messages. RxData
// holds what the controller sent; once enough frames are counted, a timer tick lets the page take
// the group over into ParamBlock and makes it editable. Keys then change ParamBlock and its status
// byte, and the tests compare these with the cell texts, colours and key faces. Open has to come
// before the other helpers, because they all work on the page it creates.
class SmallPageFixture : public SettingsPageFixture {
protected:
    void TearDown() override
    {
        // The page's window has to go before the base class takes down what it runs on.
        page.reset();
        SettingsPageFixture::TearDown();
    }
    static void FillController()
    {
        CMachineState& m = theMachineState;
        m.RxData[10][8] = 80;
        m.RxData[10][9] = 40;
        m.RxData[10][10] = 1;
        PutU16(&m.RxData[10][11], 3000);
        PutU16(&m.RxData[10][13], 40000);
        m.RxData[10][15] = 30;
        // The largest value is 55 * 3 = 165, so each fits a byte and no two are alike; a byte
        // copied to the wrong place would show.
        for (int i = 8; i <= 55; ++i)
            m.RxData[4][i] = static_cast<BYTE>(i * 3);  // bytes no row of page 41 shows
        m.RxData[4][56] = 60;
        m.RxData[4][57] = 40;
        m.RxData[4][58] = 1;
        m.RxData[4][59] = 1;
        m.RxData[4][76] = 3;
        m.RxData[4][77] = 1;
    }
    // With wait false the page stays in its waiting state, and the test raises the frame count
    // itself. The checks are EXPECT and not ASSERT because an ASSERT can only stand in a function
    // that returns void.
    CParamPageDlg& Open(int number, bool wait = true)
    {
        FillController();
        if (number == 38)
            page = std::make_unique<CParamPage38Dlg>();
        else
            page = std::make_unique<CBoomDampingDlg>();
        EXPECT_TRUE(page->Create(102, nullptr));
        page->ShowWindow(SW_SHOW);
        theMachineState.RequestedPage = static_cast<BYTE>(number);
        page->OnEnterPage();
        Tick();
        if (wait) {
            // Nine frames are enough for both pages: page 41 needs all nine, page 38 only three.
            // The count is raised after the entry and its first tick, since earlier frames do not
            // count.
            Counter() = 9;
            Tick();
            EXPECT_EQ(page->EditEnabled, 1);
        }
        return *page;
    }
    // Picks the counter by the page's data group, so it needs an open page.
    Relaxed<DWORD>& Counter() { return page->m_nDataGroup == 10 ? Group10FrameCount : Group4FrameCount; }
    void Tick() { page->SendMessage(WM_TIMER, 1, 0); }
    void Press(BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Key(*page, code);
    }
    bool GoToRow(int row)
    {
        // The limit ends the loop when F6 does not move the cursor, as on a waiting page; the test
        // then fails and does not hang.
        for (int guard = 0; guard < 20 && page->CursorRow != row; ++guard)
            Press(KEYCODE_F6);
        return page->CursorRow == row;
    }
    // Expects the cursor on the row's first digit, as it is after GoToRow. Typing as many digits
    // as the row has brings it back there, because the last F4 wraps.
    void Type(const std::string& digits)
    {
        const ParamRow& row = page->m_rows[static_cast<size_t>(page->CursorRow)];
        for (int c = 0; c < static_cast<int>(digits.size()); ++c) {
            const int want = digits[static_cast<size_t>(c)] - '0';
            const int have = page->Digits[row.item.FirstDigit + c];
            // F5 counts up and wraps after 9. From 8 to 1 it takes (1 - 8 + 10) % 10 = 3 presses:
            // 9, 0, 1.
            Press(KEYCODE_F5, (want - have + 10) % 10);
            Press(KEYCODE_F4);
        }
    }
    // Returned as a plain byte reference, so that tests can both compare a byte and set it behind
    // the page's back. After such a write the row must be redrawn before its cell is checked.
    BYTE& Block(int at) { return reinterpret_cast<BYTE&>(theMachineState.ParamBlock[page->m_nDataGroup][at]); }
    BYTE Status() const { return theMachineState.ParamBlock[page->m_nDataGroup][PARAM_STATUS_BYTE]; }
    CString Cell(int row) const { return page->m_values[row].m_strText; }

    std::unique_ptr<CParamPageDlg> page;
};

struct ClampCase {
    // The typed text needs one character for each digit of the row, leading zeros included; stored
    // is the value expected once the cursor has left the row.
    int page;
    int row;
    const char* typed;
    DWORD stored;
};
// Found by GoogleTest through its name, so a failing case is reported in words and not as raw
// bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << "page " << c.page << " row " << c.row << " " << c.typed; }

class SmallClamp : public SmallPageFixture, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(SmallClamp, TypedValueIsStoredClamped)
{
    const ClampCase& c = GetParam();
    CParamPageDlg& p = Open(c.page);
    ASSERT_TRUE(GoToRow(c.row));
    Type(c.typed);
    // Leaving the row with F6 is the step after which the value must be within its limits.
    Press(KEYCODE_F6);
    EXPECT_EQ(p.RowValue(c.row), c.stored);
}

// Values just outside a limit must land on it. 99999 also shows that the clamp comes before the
// value is cut to 16 bits: cut first it would be 34463, which lies within 20000 to 60000 and would
// pass unnoticed. Row 5 has a lower limit of 25, and 99 is the most its two digits can hold.
INSTANTIATE_TEST_SUITE_P(
    Page38, SmallClamp,
    ::testing::Values(ClampCase{38, 0, "69", 70}, ClampCase{38, 0, "91", 90}, ClampCase{38, 0, "75", 75},
                      ClampCase{38, 1, "29", 30}, ClampCase{38, 1, "51", 50}, ClampCase{38, 3, "00999", 1000},
                      ClampCase{38, 3, "05001", 5000}, ClampCase{38, 4, "19999", 20000}, ClampCase{38, 4, "60001", 60000},
                      ClampCase{38, 4, "99999", 60000}, ClampCase{38, 5, "24", 25}, ClampCase{38, 5, "99", 99}));
// The limits are 30 to 100 for row 3 and 20 to 100 for row 4; a value equal to the lower limit
// stays.
INSTANTIATE_TEST_SUITE_P(
    Page41, SmallClamp,
    ::testing::Values(ClampCase{41, 3, "000", 30}, ClampCase{41, 3, "030", 30}, ClampCase{41, 3, "031", 31},
                      ClampCase{41, 3, "101", 100}, ClampCase{41, 3, "999", 100}, ClampCase{41, 4, "000", 20},
                      ClampCase{41, 4, "020", 20}, ClampCase{41, 4, "021", 21}, ClampCase{41, 4, "255", 100}));

TEST_F(SmallPageFixture, Page38PedalRowTogglesBitZeroAndShowsYesOnlyForOne)
{
    Open(38);
    ASSERT_TRUE(GoToRow(PAGE38_PEDAL_ROW));
    EXPECT_EQ(Cell(2), CString(L"是"));
    Press(KEYCODE_F4);  // nothing on the switch row
    EXPECT_EQ(Block(10), 1);
    Press(KEYCODE_F5);
    EXPECT_EQ(Block(10), 0);
    EXPECT_EQ(Cell(2), CString(L"否"));
    EXPECT_EQ(page->m_values[2].m_crText, PARAM_MAGENTA);
    EXPECT_TRUE(Status() & PARAM_STATUS_MODIFIED);
    Block(10) = 3;  // bit 0 set, yet not 1
    // The block was changed directly, so the row has to be drawn again before its text can follow.
    page->DrawItem(2, LABEL_WHITE, LABEL_BLACK, 0);
    EXPECT_EQ(Cell(2), CString(L"否"));
    // Only bit 0 flips: 3 becomes 2, and the other bit is kept.
    Press(KEYCODE_F5);
    EXPECT_EQ(Block(10), 2);
    // faces: no F4 face on the switch row, F5 its arrow
    EXPECT_EQ(page->m_keys[3].m_nShape, LABEL_SHAPE_BOX);
    EXPECT_TRUE(page->m_keys[3].m_strText.IsEmpty());
    EXPECT_EQ(page->m_keys[4].m_nShape, LABEL_SHAPE_ARROW_UP);
}

TEST_F(SmallPageFixture, Page38WaitsForTheThirdFrameWithItsBuiltInWaitingLine)
{
    CParamPageDlg& p = Open(38, false);
    // One frame fewer than page 38 needs, so the tick must leave it waiting.
    Counter() = 2;
    Tick();
    EXPECT_EQ(p.EditEnabled, 0);
    EXPECT_EQ(p.m_captions[6].m_strText, CString(L"数据传输中... "));
    // Keys pressed while waiting are ignored, and the cursor rests on the Default row.
    Press(KEYCODE_F3);
    Press(KEYCODE_F6);
    EXPECT_EQ(p.CursorRow, PAGE38_DEFAULT_ROW);
    Counter() = 3;
    Tick();
    EXPECT_EQ(p.EditEnabled, 1);
    EXPECT_EQ(p.m_captions[6].m_strText, CString(L" "));
    EXPECT_EQ(theMachineState.DisplayStatus, DISPLAY_SENDING);
    EXPECT_EQ(GetU16(&theMachineState.ParamBlock[10][13]), 40000);
    // every row visited, the switch row too, then the Default row and round again
    std::vector<int> rows;
    for (int i = 0; i < 7; ++i) {
        Press(KEYCODE_F6);
        rows.push_back(p.CursorRow);
    }
    // The first press reaches row 1, so the cursor had moved from the Default row to row 0 when
    // the page became editable.
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    Press(KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage, 25);
}

TEST_F(SmallPageFixture, Page38EnglishWaitingLineAndDefaultFace)
{
    // Set before the page is created, so that it comes up with its English texts; a page already
    // open needs RebuildControls.
    theMachineState.Language = 1;
    CParamPageDlg& p = Open(38, false);
    EXPECT_EQ(p.m_captions[6].m_strText, CString(L"Receive data,Please waitting..."));
    Counter() = 3;
    Tick();
    EXPECT_TRUE(p.m_captions[6].m_strText.IsEmpty());
    ASSERT_TRUE(GoToRow(PAGE38_DEFAULT_ROW));
    EXPECT_EQ(p.m_keys[3].m_strText, CString(L"Def-\nault"));
    theMachineState.Language = 0;
}

struct ChoiceCase {
    int row;
    // Written straight into the block, so it may be a value that F5 itself would not produce.
    BYTE from;
    BYTE to;
    const wchar_t* shownBefore;
    const wchar_t* shownAfter;
};
class DampingChoice : public SmallPageFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DampingChoice, F5StepsTheChoiceAndShowsItsText)
{
    const ChoiceCase& c = GetParam();
    Open(41);
    ASSERT_TRUE(GoToRow(c.row));
    // Taken from the row table, so the cases need to name only the row.
    const int offset = page->m_rows[static_cast<size_t>(c.row)].item.Offset;
    Block(offset) = c.from;
    page->DrawItem(c.row, LABEL_WHITE, LABEL_BLACK, 0);
    EXPECT_EQ(Cell(c.row), CString(c.shownBefore));
    Press(KEYCODE_F5);
    EXPECT_EQ(Block(offset), c.to);
    EXPECT_EQ(Cell(c.row), CString(c.shownAfter));
    EXPECT_EQ(page->m_values[c.row].m_crText, PARAM_MAGENTA);
    EXPECT_TRUE(Status() & PARAM_STATUS_MODIFIED);
}

// Values outside the list are covered too. Rows 0 and 6 show yes for any of the tested values but
// 0, and F5 takes them back to 0. Row 1 asks for a choice at 7 and goes on to 0. Row 5 steps
// through ten lengths: 9 goes to 0, and 12 shows the text of 0 but steps to (12 + 1) % 10 = 3.
INSTANTIATE_TEST_SUITE_P(
    Rows, DampingChoice,
    ::testing::Values(ChoiceCase{0, 0, 1, L"否", L"是"}, ChoiceCase{0, 1, 0, L"是", L"否"}, ChoiceCase{0, 5, 0, L"是", L"否"},
                      ChoiceCase{1, 0, 1, L"低", L"中"}, ChoiceCase{1, 2, 0, L"高", L"低"},
                      ChoiceCase{1, 7, 0, L"请选择", L"低"}, ChoiceCase{5, 9, 0, L"62m", L"37m"},
                      ChoiceCase{5, 3, 4, L"46m", L"48m"}, ChoiceCase{5, 12, 3, L"37m", L"46m"},
                      ChoiceCase{6, 0, 1, L"否", L"是"}, ChoiceCase{6, 4, 0, L"是", L"否"}));

TEST_F(SmallPageFixture, DampingF4OnAChoiceOnlyMarksTheGroupModifiedAndSavesTheFlag)
{
    Open(41);
    ASSERT_TRUE(GoToRow(0));
    // Starts with the restore bit alone, so the check below proves that F4 clears it as well as
    // setting the modified bit.
    theMachineState.ParamBlock[4][PARAM_STATUS_BYTE] = PARAM_STATUS_RESTORE;
    Press(KEYCODE_F4);
    EXPECT_EQ(Block(58), 1);
    EXPECT_EQ(Status() & (PARAM_STATUS_RESTORE | PARAM_STATUS_MODIFIED), PARAM_STATUS_MODIFIED);
    // Group 4 keeps its saved flags in entry 1, which must follow the status byte.
    EXPECT_TRUE(theMachineState.ModifyFlags[1] & PARAM_STATUS_MODIFIED);
    EXPECT_TRUE(std::filesystem::exists(DeviceFile("VornKW/ModifyFlag.vorn")));
    // faces on the choice rows: right arrow and up arrow
    EXPECT_EQ(page->m_keys[3].m_nShape, LABEL_SHAPE_ARROW_RIGHT);
    EXPECT_EQ(page->m_keys[4].m_nShape, LABEL_SHAPE_ARROW_UP);
}

TEST_F(SmallPageFixture, DampingSetZeroPulsesBitOneAndKeepsThePageEditable)
{
    Open(41);
    ASSERT_TRUE(GoToRow(BOOM_DAMPING_SET_ZERO_ROW));
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"执行"));
    EXPECT_EQ(page->m_keys[4].m_nShape, LABEL_SHAPE_BOX);
    // Has to come before F4, which sets the modified bit itself and would hide a wrong change by
    // F5.
    Press(KEYCODE_F5);  // nothing at all on this row
    EXPECT_FALSE(Status() & PARAM_STATUS_MODIFIED);
    Press(KEYCODE_F4);
    EXPECT_TRUE(Status() & PARAM_STATUS_SET_ZERO);
    EXPECT_TRUE(Status() & PARAM_STATUS_MODIFIED);
    EXPECT_EQ(page->m_values[2].m_crBack, LABEL_WHITE);
    EXPECT_EQ(page->EditEnabled, 1);
    // The timer message is sent by hand, so the test ends the pulse without waiting for it. Until
    // then the set-zero bit stays on and the cell is shown white.
    page->SendMessage(WM_TIMER, PARAM_TIMER_ZERO, 0);
    EXPECT_FALSE(Status() & PARAM_STATUS_SET_ZERO);
    EXPECT_EQ(page->m_values[2].m_crBack, LABEL_BLACK);
    EXPECT_EQ(page->m_values[2].m_crText, PARAM_MAGENTA);
}

TEST_F(SmallPageFixture, DampingTakesOverTheWholeGroupBeforeItSends)
{
    CParamPageDlg& p = Open(41, false);
    for (int i = 8; i <= 55; ++i)
        ASSERT_EQ(Block(i), 0) << i;  // nothing shows them while waiting
    // Eight frames are one too few for page 41; the ninth brings the take-over.
    Counter() = 8;
    Tick();
    EXPECT_EQ(p.EditEnabled, 0);
    Counter() = 9;
    Tick();
    ASSERT_EQ(p.EditEnabled, 1);
    // These bytes have no row on the page, yet they must be copied, or the group would go out with
    // the zeros seen above. Byte 55, for example, must arrive as 165.
    for (int i = 8; i <= 55; ++i)
        EXPECT_EQ(Block(i), static_cast<BYTE>(i * 3)) << i;
    EXPECT_EQ(Block(76), 3);
    EXPECT_EQ(Block(77), 1);
}

TEST_F(SmallPageFixture, DampingDigitsAndTheirTexts)
{
    Open(41);
    ASSERT_TRUE(GoToRow(3));
    // The row under the cursor shows all three digits so that each can be edited; once the cursor
    // leaves it, 060 is shown as 60.
    EXPECT_EQ(Cell(3), CString(L"060%"));
    EXPECT_EQ(page->Digits[7], 0);
    EXPECT_EQ(page->Digits[8], 6);
    Press(KEYCODE_F4, 3);
    EXPECT_EQ(page->DigitCursor, 0);  // three digits, modulo 3
    Press(KEYCODE_F6);
    EXPECT_EQ(Cell(3), CString(L"60%"));
    EXPECT_EQ(Cell(4), CString(L"040cm"));
    EXPECT_EQ(page->m_keys[3].m_nShape, LABEL_SHAPE_ARROW_RIGHT);
    // English keeps the Chinese choice texts; the set-zero and Default rows have their own
    theMachineState.Language = 1;
    // The texts are chosen when the controls are built, so a new language needs this call on an
    // open page.
    page->RebuildControls();
    EXPECT_EQ(Cell(0), CString(L"是"));
    EXPECT_EQ(Cell(2), CString(L"Reset"));
    EXPECT_EQ(Cell(7), CString(L"Default"));
    EXPECT_EQ(page->m_captions[0].m_strText, CString(L"1、BoomShockAbsorption:Enable:"));
    theMachineState.Language = 0;
}

// Page 41's three digits with a unit after them, and page 38's rows: the cursor digit stands on
// the digit of the row's text at every step.
TEST_F(SmallPageFixture, CursorDigitsStandOnTheDigitsOfTheRowText)
{
    // Covers three digits followed by a unit, two and five digits, and the switch row, which has
    // no number to type.
    const struct {
        int page;
        int row;
    } rows[] = {{41, 3}, {41, 4}, {38, 0}, {38, 2}, {38, 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "page " << r.page << " row " << r.row);
        Open(r.page);
        ASSERT_TRUE(GoToRow(r.row));
        ExpectCursorDigitsOnTheirText(
            page->m_values[r.row], page->CursorDigits(r.row), [&](int k) { return page->CursorTextPosition(r.row, k); },
            [&] { Press(KEYCODE_F4); });
    }
}

TEST_F(SmallPageFixture, DampingEnteredWithoutControllerKeepsOldValuesAndIgnoresKeys)
{
    CParamPageDlg& p = Open(41);
    ASSERT_TRUE(GoToRow(4));
    // Kept for comparison: the old value must stay on the screen while the page waits again.
    const CString shown = Cell(0);
    theMachineState.PageLineTexts[(41 * LINES_PER_PAGE + 2) * LINE_VARIANTS] = L"waiting";
    // Open left the page editable and its count at 9. The tick after the new entry must still not
    // make it editable, since frames from before the entry do not count.
    SetEditEnabled(41, 0);  // opened again from the menu, the controller silent
    p.OnEnterPage();
    Tick();
    EXPECT_EQ(p.EditEnabled, 0);
    EXPECT_EQ(Cell(0), shown);
    EXPECT_EQ(p.m_values[4].m_crText, LABEL_WHITE);  // only the old cursor row drawn again
    EXPECT_EQ(p.m_captions[7].m_strText, CString(L"waiting"));
    const BYTE before = Block(58);
    // All three keys must be without effect: the block byte keeps its value and the cursor stays
    // on the Default row.
    Press(KEYCODE_F4);
    Press(KEYCODE_F5);
    Press(KEYCODE_F6);
    EXPECT_EQ(Block(58), before);
    EXPECT_EQ(p.CursorRow, BOOM_DAMPING_DEFAULT_ROW);
    // When the frames arrive after all, the page leaves its waiting state and clears the waiting
    // line.
    Counter() = 9;
    Tick();
    EXPECT_TRUE(p.m_captions[7].m_strText.IsEmpty());
}

}  // namespace
