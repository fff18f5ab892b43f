// The page's fields as the controller's values arrive, the indicators and icons of its medium
// timer, the title and turret states the start-up calls set, and the layout routine.
#include <gtest/gtest.h>
#include "operation/SQLiteMutex.h"
#include "platform/Kernel.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace {

// Plays the controller by writing received items and run flags, then sends the page a timer
// message and reads back its labels, gauges and icons. The fast timer draws the items that differ
// from the shadow copy in ParamBlock, the medium timer runs the forced indicators and the oil
// icon, and the slow one draws oil temperature and system pressure. Entering the page draws the
// fields whether or not an item changed. Label texts and colours can be read at once, but screen
// pixels only after SettleLoop has let the page paint.
class RunPageFields : public RunPageFixture {
protected:
    void FastTick() { page->SendMessage(WM_TIMER, RUN_TIMER_FAST, 0); }
    void MediumTick() { page->SendMessage(WM_TIMER, RUN_TIMER_MEDIUM, 0); }
    // Values of every field, as a controller sends them.
    void SetMachineValues()
    {
        // The year comes low byte first, 0x07E8 = 2024; the seven bytes fill items 1 to 7.
        const BYTE clock[7] = {0xE8, 0x07, 5, 7, 13, 4, 9};  // 2024-05-07 13:04:09
        for (int i = 0; i < 7; ++i)
            SetRx0(1 + i, clock[i]);
        SetRx0(8, 0xDC);   // 1500 rpm
        SetRx0(9, 0x05);
        SetRx0(22, 65);    // displacement
        SetRx0(23, 18);    // strokes per minute
        // Signed thousandths, low byte first: 0xFF38 = -200. This pair feeds fields 15 and 19, and
        // items 36 and 37 feed fields 13 and 17, the second field of each pair with the sign
        // turned.
        SetRx0(32, 0x38);  // inclination 2: -0.2
        SetRx0(33, 0xFF);
        SetRx0(36, 0xDC);  // inclination 1: 1.5
        SetRx0(37, 0x05);
        // Unsigned tenths, 0x3039 = 12345; the sign comes separately in item 51.
        SetRx0(48, 0x39);  // turret 1234.5, negative
        SetRx0(49, 0x30);
        SetRx0(51, 1);
        SetRx0(56, 1);     // remote
        SetRx0(57, 0);     // low pressure
        SetRx0(58, 3);     // remote forward pumping
        theMachineState.ControllerRunFlags[0] = 0;  // negative oil temperature
        // The size of the temperature, whose sign is the flag before it: 0 there makes this -12.
        // The next flag is the pressure in MPa.
        theMachineState.ControllerRunFlags[1] = 12;
        theMachineState.ControllerRunFlags[2] = 28;
    }
};

TEST_F(RunPageFields, FastTimerDrawsWhatTheFramesSay)
{
    SetMachineValues();
    FastTick();
    EXPECT_EQ(FieldText(0), CString(L"2024-05-07"));
    EXPECT_EQ(FieldText(1), CString(L"13:04:09"));
    EXPECT_EQ(FieldText(2), CString(L"遥控"));
    EXPECT_EQ(FieldText(3), CString(L"低压"));
    EXPECT_EQ(FieldText(4), CString(L"换向:18次/MIN"));
    EXPECT_EQ(FieldText(8), CString(L"排量:65%"));
    EXPECT_EQ(FieldText(13), CString(L"1.5"));
    EXPECT_EQ(FieldText(17), CString(L"-1.5"));
    EXPECT_EQ(FieldText(15), CString(L"-0.2"));
    EXPECT_EQ(FieldText(19), CString(L"0.2"));
    EXPECT_EQ(FieldText(7), CString(L"转塔:-1234.5°"));
    EXPECT_EQ(FieldText(20), CString(L"遥控正泵中....."));
    EXPECT_EQ(FieldText(30), CString(L"转速:1500RPM"));
    EXPECT_TRUE(Visible(IDC_RUN_PUMP_ARROW));
    EXPECT_DOUBLE_EQ(page->m_gaugeEngineSpeed.m_dValue, 1500.0);
    EXPECT_DOUBLE_EQ(page->m_gaugeDisplacement.m_dValue, 65.0);
    EXPECT_DOUBLE_EQ(page->m_gaugeStrokeRate.m_dValue, 18.0);
    // The gauge takes whole degrees with the fraction cut off, while its units text keeps the
    // tenth.
    EXPECT_DOUBLE_EQ(page->m_gaugeTurretAngle.m_dValue, -1234.0);
    EXPECT_EQ(page->m_gaugeTurretAngle.m_strUnits, CString(L"转塔:-1234.5°"));
    EXPECT_EQ(TurretGaugeValue, -1234);
    // The clock labels keep their red look whatever colours the caller gave.
    EXPECT_EQ(page->m_fields[0].m_crBack, 0x0B02EDu);
    EXPECT_EQ(page->m_fields[1].m_crText, LABEL_GREY);

    // The oil temperature and the system pressure come with the slow timer.
    EXPECT_NE(FieldText(24), CString(L"油温:-12°"));
    page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0);
    EXPECT_EQ(FieldText(24), CString(L"油温:-12°"));
    EXPECT_EQ(FieldText(26), CString(L"系统压力:28MPa"));
    EXPECT_DOUBLE_EQ(page->m_gaugeSystemPressure.m_dValue, 28.0);

    // A state without a text must also take away the arrow that state 3 has shown.
    SetRx0(58, 12);  // no such state
    FastTick();
    EXPECT_TRUE(FieldText(20).IsEmpty());
    EXPECT_FALSE(Visible(IDC_RUN_PUMP_ARROW));
}

TEST_F(RunPageFields, EnglishTextsAndTheValueTextsOfGroup35)
{
    theMachineState.Language = 1;
    // The table is flat: group, then item, then variant.
    auto value = [](int item, int variant) -> CString& {
        return theMachineState.ItemValueTexts[(RUN_PAGE_TEXT_GROUP * VALUES_PER_PAGE + item) * VALUE_VARIANTS + variant];
    };
    // The variant is not always the controller's value: item 56 at 1 shows variant 0 and at 0
    // variant 1, while the pump state is itself the variant, so state 3 reads variant 3.
    value(2, 0) = L"Remote";
    value(2, 1) = L"Local";
    value(3, 0) = L"High";
    value(20, 3) = L"Remote fwd.....";
    // The page was made before the language changed, so its fixed captions have to be built again.
    page->RebuildControls();
    SetMachineValues();
    SetRx0(57, 1);
    FastTick();
    page->SendMessage(WM_TIMER, RUN_TIMER_SLOW, 0);
    EXPECT_EQ(FieldText(2), CString(L"Remote"));
    EXPECT_EQ(FieldText(3), CString(L"High"));
    EXPECT_EQ(FieldText(4), CString(L"Steer:18/MIN"));
    EXPECT_EQ(FieldText(8), CString(L"Flux:65%"));
    EXPECT_EQ(FieldText(7), CString(L"Angle:-1234.5°"));
    EXPECT_EQ(FieldText(20), CString(L"Remote fwd....."));
    EXPECT_EQ(FieldText(30), CString(L"Speed:1500RPM"));
    EXPECT_EQ(FieldText(24), CString(L"Temp.:-12°"));
    EXPECT_EQ(FieldText(26), CString(L"Pressure:28MPa"));
    EXPECT_EQ(FieldText(5), CString(L"OIL LEVEL"));
    EXPECT_EQ(FieldText(27), CString(L"Pump"));
    EXPECT_EQ(page->m_keys[4].m_strText, CString(L"Force"));
    EXPECT_EQ(page->m_keys[5].m_strText, CString(L"Func"));
    EXPECT_EQ(page->m_keys[2].m_strText, CString(L"Lang-\nuage"));
    SetRx0(56, 0);
    FastTick();
    EXPECT_EQ(FieldText(2), CString(L"Local"));
    // The texts are shared by the whole process and are emptied for the tests that follow.
    for (CString* text : {&value(2, 0), &value(2, 1), &value(3, 0), &value(20, 3)})
        text->Empty();
}

// The shadow is shared by the pages of group 0. Once another page's refresh has copied an item
// there, comparing finds no change, so the run page would keep its old text unless entering it
// redraws everything.
TEST_F(RunPageFields, EnteringThePageRedrawsFieldsAnotherPageTookIntoTheShadow)
{
    SetMachineValues();
    FastTick();
    ASSERT_EQ(FieldText(20), CString(L"遥控正泵中....."));
    // Another page of group 0 is shown and refreshes the shared shadow: the run page draws nothing.
    theMachineState.RequestedPage = 18;
    SetRx0(58, 8);
    SetRx0(56, 0);
    theMachineState.RefreshChangedItems(
        [](void*, int, COLORREF, COLORREF, BYTE) {}, nullptr, 0, 0, 79, LABEL_WHITE, LABEL_BLACK);
    // Must hold for the test to mean anything: if the shadow still had the old state, the redraw
    // below could come from an ordinary change.
    ASSERT_EQ(theMachineState.ParamBlock[0][58].load(), 8);
    EXPECT_EQ(FieldText(20), CString(L"遥控正泵中....."));
    theMachineState.RequestedPage = RUN_PAGE_NUMBER;
    page->OnEnterPage();
    EXPECT_EQ(FieldText(20), CString(L"预热中....."));
    EXPECT_EQ(FieldText(2), CString(L"近控"));
}

TEST_F(RunPageFields, ForcedIndicatorsFlashAndGoDarkWhenSwitchedOff)
{
    // Indicator 1 is field 28; its neighbours 27 and 29 belong to indicators left off and must
    // stay black.
    page->ForcedIndicatorOn[1] = 1;
    std::vector<COLORREF> fan;
    for (int tick = 0; tick < 4; ++tick) {
        MediumTick();
        fan.push_back(page->m_fields[28].m_crBack);
        EXPECT_EQ(page->m_fields[27].m_crBack, LABEL_BLACK);
        EXPECT_EQ(page->m_fields[29].m_crBack, LABEL_BLACK);
    }
    EXPECT_EQ(fan, (std::vector<COLORREF>{LABEL_RED, LABEL_BLACK, LABEL_RED, LABEL_BLACK}));
    // The fifth tick lights it again, so that there is red to count and a lit label to switch off.
    MediumTick();
    ASSERT_EQ(page->m_fields[28].m_crBack, LABEL_RED);
    // The label holds its new colour at once, but the pixels change only when the loop paints.
    SettleLoop();
    EXPECT_GT(CountColour(page->m_fields[28], LABEL_RED), 500);
    page->ForcedIndicatorOn[1] = 0;  // switched off while lit
    MediumTick();
    EXPECT_EQ(page->m_fields[28].m_crBack, LABEL_BLACK);
    SettleLoop();
    EXPECT_EQ(CountColour(page->m_fields[28], LABEL_RED), 0);
}

TEST_F(RunPageFields, OilLevelIconBlinksByTheControllerFlag)
{
    // The steps build on each other, so their order matters. Yellow hides, shows and hides under
    // flag 1; red then starts with its own hidden call under flag 2, so each icon keeps its own
    // blink phase. Flag 7 shows steady green, as 0 does.
    struct Step {
        BYTE flag;
        bool red, green, yellow;
    } steps[] = {
        {0, false, true, false},
        {1, false, false, false},  // each blinking icon's first call hides it
        {1, false, false, true},
        {1, false, false, false},
        {2, false, false, false},
        {2, true, false, false},
        {7, false, true, false},
    };
    for (const Step& s : steps) {
        theMachineState.ControllerRunFlags[3] = s.flag;
        MediumTick();
        EXPECT_EQ(Visible(IDC_RUN_OIL_RED), s.red) << int(s.flag);
        EXPECT_EQ(Visible(IDC_RUN_OIL_GREEN), s.green) << int(s.flag);
        EXPECT_EQ(Visible(IDC_RUN_OIL_YELLOW), s.yellow) << int(s.flag);
    }
}

TEST_F(RunPageFields, TitleAndTurretStateFollowTheInitialParameters)
{
    page->UpdateTitleText();
    EXPECT_EQ(page->m_title.m_strText, CString(L"ZQ系列泵车"));
    theMachineState.Language = 1;
    theMachineState.PageTitleTexts[RUN_PAGE_TEXT_GROUP * TITLE_VARIANTS] = L"ZQ Pump";
    page->UpdateTitleText();
    EXPECT_EQ(page->m_title.m_strText, CString(L"ZQ Pump"));
    theMachineState.PageTitleTexts[RUN_PAGE_TEXT_GROUP * TITLE_VARIANTS].Empty();

    // Both white cases have bit 0x02 set and none of the grey ones has: 0x12 and 0x03 against
    // 0x11, 0x24 and 0x00.
    struct Case {
        BYTE byte12;
        COLORREF colour;
    } cases[] = {{0x12, LABEL_WHITE}, {0x03, LABEL_WHITE}, {0x11, LABEL_GREY}, {0x24, LABEL_GREY}, {0x00, LABEL_GREY}};
    for (const Case& c : cases) {
        // A stale text, so that the zero angle found in the grey cases must have been written by
        // the call.
        page->m_fields[7].m_strText = L"x";
        theMachineState.ParamBlock[1][12] = c.byte12;
        page->UpdateTurretAngleState();
        EXPECT_EQ(page->m_fields[7].m_crText, c.colour) << int(c.byte12);
        if (c.colour == LABEL_GREY) {
            EXPECT_EQ(page->m_fields[7].m_strText, CString(L"Angle:0.0°"));
        }
    }
}

// Entering redraws the fields in the normal colours, which would turn the turret label white;
// without the sensor it has to stay grey at zero.
TEST_F(RunPageFields, EnteringThePageKeepsTheTurretGreyWithoutItsSensor)
{
    theMachineState.ParamBlock[1][12] = 0x11;
    page->UpdateTurretAngleState();
    page->OnEnterPage();
    EXPECT_EQ(page->m_fields[7].m_crText, LABEL_GREY);
    EXPECT_EQ(FieldText(7), CString(L"转塔:0.0°"));
    // The low byte alone makes 5 tenths, shown as 0.5. A changed item is drawn even though byte 12
    // still reports no sensor.
    SetRx0(48, 0x05);  // the items change: the caller's colours again
    page->SendMessage(WM_TIMER, RUN_TIMER_FAST, 0);
    EXPECT_EQ(page->m_fields[7].m_crText, LABEL_WHITE);
    EXPECT_EQ(FieldText(7), CString(L"转塔:0.5°"));

    theMachineState.ParamBlock[1][12] = 0x12;
    page->UpdateTurretAngleState();
    // No item has changed since the last tick, so the white 0.5 comes from the redraw on entering.
    page->OnEnterPage();
    EXPECT_EQ(page->m_fields[7].m_crText, LABEL_WHITE);
    EXPECT_EQ(FieldText(7), CString(L"转塔:0.5°"));
}

TEST_F(RunPageFields, RelayoutTwiceKeepsOneWindowPerSoftKeyAndTheReminder)
{
    page->Relayout();
    page->RebuildControls();
    SettleLoop();
    const std::string json = DescribeScreenJson();
    for (int id : {2700, 2703, 2705, IDC_RUN_REMINDER}) {
        // The closing comma ends the number, so 2700 does not match an id such as 27001.
        const std::string tag = "\"id\":" + std::to_string(id) + ",";
        size_t count = 0;
        for (size_t at = json.find(tag); at != std::string::npos; at = json.find(tag, at + 1))
            ++count;
        // This looks for duplicates only, so zero passes; that the soft keys exist is checked
        // below.
        EXPECT_LE(count, 1u) << id;
    }
    int windows = 0;
    // The window found by id must be the page's own member, so another window answering to the
    // same id would fail here.
    for (int k = 0; k < SOFT_KEYS; ++k)
        windows += page->GetDlgItem(IDC_RUN_FIRST_SOFT_KEY + k) == &page->m_keys[k] ? 1 : 0;
    EXPECT_EQ(windows, SOFT_KEYS);
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"开始\n计量"));
    theMachineState.MeteringState = 2;
    // The caption follows the metering state when the page is laid out again, so the state is set
    // first.
    page->Relayout();
    EXPECT_EQ(page->m_keys[3].m_strText, CString(L"停止\n计量"));
}

TEST_F(RunPageFields, InitialisationMakesTheNamedFaultDatabaseMutex)
{
    ASSERT_NE(SQLiteMutex, nullptr);
    // OpenMutex makes nothing and returns null for an unknown name, so a handle proves that the
    // mutex already exists under this name.
    HANDLE other = OpenMutex(MUTEX_ALL_ACCESS, FALSE, L"_SQLite_MUTEX_");
    ASSERT_NE(other, nullptr);
    // One object: held through one handle, taken again on the same thread through the other.
    ASSERT_EQ(WaitForSingleObject(SQLiteMutex, 10), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(other, 10), WAIT_OBJECT_0);
    // A thread may take a mutex it already owns, but each successful wait needs its own release,
    // hence two.
    ReleaseMutex(other);
    ReleaseMutex(SQLiteMutex);
    // Closes only this second handle; the mutex lives on through SQLiteMutex.
    CloseHandle(other);
}

TEST_F(RunPageFields, ScreenShowsTheDialsAndTheLabels)
{
    SetMachineValues();
    FastTick();
    page->OnEnterPage();
    SettleLoop();
    // The displacement dial: the face's green arc and the red needle at 65 %.
    RECT dial;
    // Screen coordinates, with right and bottom just outside the window, which is why both loops
    // stop before them.
    page->m_gaugeDisplacement.GetWindowRect(&dial);
    int red = 0, green = 0;
    for (int y = dial.top; y < dial.bottom; ++y)
        for (int x = dial.left; x < dial.right; ++x) {
            const COLORREF c = RunScreenColor(x, y);
            red += (c == LABEL_RED) ? 1 : 0;
            // The needle is matched by its exact colour, the arc by a range of greens, and blue is
            // not looked at.
            green += (GetGValue(c) > 150 && GetRValue(c) < 60) ? 1 : 0;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 300);
    // The title strip lies under the date label, which is drawn on the title red.
    RECT date;
    page->m_fields[0].GetWindowRect(&date);
    // A COLORREF is written blue, green, red: 0x0B02ED is red 237, green 2, blue 11. The point
    // lies two pixels inside the label's corner.
    EXPECT_EQ(RunScreenColor(date.left + 2, date.top + 2), 0x0B02EDu);
}

}  // namespace
