// Pages 21 and 59: the device information items (both identity kinds, choice texts, positions
// that are no number, unsigned pump numbers), the F6 password entry, and the real-time values
// (tenths from minutes, cubic yards, values above 2^31).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "machine/LittleEndian.h"
#include "machine/ServicePasswords.h"
#include "operation/DeviceInfoDlg.h"
#include "operation/RealTimeInfoDlg.h"
#include "tests/operation/records/RecordsTestSupport.h"

using namespace recordstest;

namespace {

// Feeds raw bytes to the device information page and the real-time page and checks the text they
// become. The tests write into theMachineState (received bytes, parameter block, saved
// configuration), have the page redraw through RedrawAllItems, OnEnterPage or the slow timer, and
// read the labels; a changed byte shows nothing until such a redraw. The value texts lie in one
// flat table indexed by page, item and entry, and the reference returned here lets the fixture
// fill and empty it. This state outlives a single test, so the fixture sets it on entry and clears
// its texts on leaving.
CString& ValueEntry(int item, int entry)
{
    return theMachineState.ItemValueTexts[(DEVICE_INFO_PAGE * VALUES_PER_PAGE + item) * VALUE_VARIANTS + entry];
}

class InfoPages : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // The three items that show a choice get texts naming their own item and entry, so a wrong
        // index can be read from the failure message.
        for (int item : {2, 6, 10})
            for (int entry = 0; entry < 13; ++entry)
                ValueEntry(item, entry) = CString(L"item" + std::to_wstring(item) + L"." + std::to_wstring(entry));
        for (auto& b : theMachineState.ParamBlock[1])
            b = 0;
        for (int i = 0; i < 80; ++i)
            theMachineState.RxData[0][i] = 0;
        ASSERT_TRUE(m_device.Create(RECORD_PAGE_TEMPLATE, nullptr));
        ASSERT_TRUE(m_realTime.Create(RECORD_PAGE_TEMPLATE, nullptr));
    }
    void TearDown() override
    {
        m_realTime.DestroyWindow();
        m_device.DestroyWindow();
        for (int item : {2, 6, 10})
            for (int entry = 0; entry < 13; ++entry)
                ValueEntry(item, entry).Empty();
        theMachineState.DisplayIdentityKind = 0;
        RecordsFixture::TearDown();
    }
    // bit_cast keeps the float's bit pattern; converting the number would store 112 for 112.94 and
    // has no defined result for a negative angle.
    static void PutFloat(int item, float value) { PutU32(&theMachineState.RxData[0][item], std::bit_cast<DWORD>(value)); }
    CString Item(int item)
    {
        m_device.RedrawAllItems();
        return m_device.m_values[item].m_strText;
    }

    CDeviceInfoDlg m_device;
    CRealTimeInfoDlg m_realTime;
};

// ---------------------------------------------------------------- page 21
TEST_F(InfoPages, ChoiceItemsTakeTheirValueTexts)
{
    // Entry 0 is the text for a position out of range, and the others sit one above their
    // position. Item 2 goes by the low four bits: 0x35 gives 5 and so entry 6, 0x0B gives the last
    // entry, 12, and 0x0C falls to 0. Item 6 goes by the high four bits: 0x2F gives 2 and so entry
    // 3, and 0x30 falls to 0.
    struct Case {
        int item, byte;
        BYTE value;
        const wchar_t* expected;
    } cases[] = {
        {2, 8, 0x35, L"item2.6"},   {2, 8, 0x0C, L"item2.0"},  {2, 8, 0x0B, L"item2.12"}, {2, 8, 0x00, L"item2.1"},
        {6, 10, 0x2F, L"item6.3"},  {6, 10, 0x30, L"item6.0"}, {10, 11, 0x02, L"item10.3"},
        {10, 11, 0x13, L"item10.0"},
    };
    for (const Case& c : cases) {
        theMachineState.ParamBlock[1][c.byte] = c.value;
        EXPECT_EQ(Item(c.item), CString(c.expected)) << c.item << " " << int(c.value);
    }
}

TEST_F(InfoPages, SerialsFollowTheIdentityKind)
{
    const BYTE display[6] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0x50};
    const BYTE controller[6] = {0x20, 0x26, 0x05, 0x12, 0x0A, 0x05};
    for (int i = 0; i < 6; ++i) {
        theMachineState.ParamBlock[1][48 + i] = display[i];
        theMachineState.RxData[0][40 + i] = controller[i];
    }
    theMachineState.DisplayIdentityKind = 10;
    EXPECT_EQ(Item(4), CString(L"123456789a50"));
    EXPECT_EQ(Item(3), CString(L"202605120a05"));
    // The short identity keeps one digit in the sixth place: its high half.
    theMachineState.DisplayIdentityKind = 0;
    // Eleven digits now instead of twelve: item 4 shows the high half of 0x50, item 3 the low half
    // of 0x05, so both end in 5.
    EXPECT_EQ(Item(4), CString(L"123456789a5"));
    EXPECT_EQ(Item(3), CString(L"202605120a5"));
}

TEST_F(InfoPages, NumbersAndPositions)
{
    auto& rx = theMachineState.RxData[0];
    rx[68] = 1;
    rx[69] = 2;
    rx[70] = 3;
    rx[71] = 4;
    EXPECT_EQ(Item(5), CString(L"04030201"));
    auto& block = theMachineState.ParamBlock[1];
    block[26] = 7;
    PutU32(&block[28], 12345);
    EXPECT_EQ(Item(9), CString(L"07BC12345"));
    // The number after BC is unsigned: read as signed, it would show -1.
    PutU32(&block[28], 0xFFFFFFFFu);
    EXPECT_EQ(Item(9), CString(L"07BC4294967295"));
    theMachineState.SavedMachineConfig[0] = 3;
    theMachineState.SavedMachineConfig[1] = 12;
    theMachineState.SavedMachineConfig[2] = 2;
    theMachineState.SavedMachineConfig[3] = 5;
    EXPECT_EQ(Item(0), CString(L"3.12a + 2.5b"));
    EXPECT_EQ(Item(1), CString(L"7.12"));

    PutFloat(24, 112.94f);
    // -28.25 is exact in binary, a true tie between two tenths; the expected text ends in the even
    // digit, .2.
    PutFloat(28, -28.25f);
    EXPECT_EQ(Item(7), CString(L"112.9°"));
    EXPECT_EQ(Item(8), CString(L"-28.2°"));
    PutFloat(24, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(Item(7).str().find(L"nan"), std::wstring::npos) << Item(7).str().size();
    // The largest float has 39 digits before the point: the text grows to hold them.
    PutFloat(28, std::numeric_limits<float>::max());
    const std::wstring huge = Item(8).str();
    // 39 digits, the point with one decimal, and the degree sign: 42 characters.
    EXPECT_EQ(huge.size(), 39u + 2u + 1u);
    EXPECT_EQ(huge.substr(0, 4), L"3402");
}

TEST_F(InfoPages, DeviceKeysAndTheSlowTimer)
{
    // Static because the lambda captures nothing and so can't reach ordinary locals of the test.
    static int target = 0, back = 0;
    static ServicePassword which = ServicePassword::Menu;
    SetPasswordEntryStarter([](ServicePassword w, int t, int b, BYTE) {
        which = w;
        target = t;
        back = b;
    });
    Press(m_device, KEYCODE_F6);
    // Taken back at once, since the starter would otherwise stay set for later tests.
    SetPasswordEntryStarter(nullptr);
    EXPECT_EQ(which, ServicePassword::Wizard);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(back, 21);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 23);
    Press(m_device, KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    Press(m_device, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 24);

    m_device.RedrawAllItems();
    // Three items get new bytes, but the slow timer redraws 5 and 6 and leaves 3 as it was. 0x10
    // has 1 in its high half, hence entry 2 for item 6.
    theMachineState.RxData[0][71] = 9;
    theMachineState.ParamBlock[1][10] = 0x10;
    theMachineState.RxData[0][40] = 0xAB;
    m_device.SendMessage(WM_TIMER, RECORD_PAGE_TIMER_SLOW, 0);
    EXPECT_EQ(m_device.m_values[5].m_strText, CString(L"09000000"));
    EXPECT_EQ(m_device.m_values[6].m_strText, CString(L"item6.2"));
    // The other items change only when all are redrawn (on entry, for one).
    EXPECT_EQ(m_device.m_values[3].m_strText.Left(2), CString(L"00"));
    m_device.OnEnterPage();
    EXPECT_EQ(m_device.m_values[3].m_strText.Left(2), CString(L"ab"));
}

TEST_F(InfoPages, CaptionsAreChineseOnlyAndTheTitleComesFromTheTable)
{
    EXPECT_EQ(m_device.m_captions[0].m_strText, CString(L"控制器程序版本"));
    EXPECT_EQ(m_device.m_title.m_strText, CString(L"设备信息选择"));
    theMachineState.Language = 1;
    // The English title comes from the shared table; the entry is emptied again at the end, so
    // that other tests don't find it.
    theMachineState.PageTitleTexts[DEVICE_INFO_PAGE * TITLE_VARIANTS] = CString(L"Device Info");
    m_device.Relayout();
    EXPECT_TRUE(m_device.m_captions[0].m_strText.IsEmpty());
    EXPECT_EQ(m_device.m_title.m_strText, CString(L"Device Info"));
    theMachineState.PageTitleTexts[DEVICE_INFO_PAGE * TITLE_VARIANTS].Empty();
}

// ---------------------------------------------------------------- page 59
TEST_F(InfoPages, RealTimeValuesInChineseAndEnglish)
{
    auto& rx = theMachineState.RxData[0];
    rx[22] = 85;
    rx[23] = 17;
    PutU16(&rx[8], 1850);
    PutU32(&rx[16], 1234);
    rx[20] = 59;
    PutU32(&rx[64], 100);
    PutU32(&rx[12], 0x80000001u);
    // 59 minutes are 59 / 6 = 9 tenths in whole numbers. 100 cubic metres times about 1.308 give
    // 130.8, and the fraction is cut. The count 0x80000001 is unsigned: 2147483649.
    struct Case {
        int language;
        const wchar_t* values[REAL_TIME_ROWS];
    } cases[] = {
        {0, {L"85%", L"17次/MIN", L"1850RPM", L"1234.9H", L"100立方", L"2147483649次"}},
        {1, {L"85%", L"17次/MIN", L"1850RPM", L"1234.9H", L"130Yard", L"2147483649"}},
    };
    for (const Case& c : cases) {
        theMachineState.Language = static_cast<BYTE>(c.language);
        m_realTime.SendMessage(WM_TIMER, RECORD_PAGE_TIMER_SLOW, 0);
        for (int row = 0; row < REAL_TIME_ROWS; ++row)
            EXPECT_EQ(m_realTime.m_values[row].m_strText, CString(c.values[row])) << c.language << " " << row;
    }
    // Tenths from the minutes: 37 minutes are .6, 60 and more count modulo 60.
    rx[20] = 37;
    // 37 / 6 is 6. For 65 the remainder 5 gives 0 tenths, and the hours take no carry.
    EXPECT_EQ(RealTimeValueText(3), CString(L"1234.6H"));
    rx[20] = 65;
    EXPECT_EQ(RealTimeValueText(3), CString(L"1234.0H"));
    // The largest volume in yards needs more than 32 bits.
    PutU32(&rx[64], 0xFFFFFFFFu);
    // Language is still 1 from the last case of the loop, hence yards.
    EXPECT_EQ(RealTimeValueText(4), CString(L"5617387725Yard"));
    theMachineState.Language = 0;
    EXPECT_EQ(RealTimeValueText(4), CString(L"4294967295立方"));
}

TEST_F(InfoPages, RealTimeRedrawsOnlyOnTheSlowTimerAndKeysAreNotColoured)
{
    auto& rx = theMachineState.RxData[0];
    rx[22] = 10;
    m_realTime.SendMessage(WM_TIMER, RECORD_PAGE_TIMER_SLOW, 0);
    rx[22] = 20;
    // Timers 1 and 2 must not touch the values: the label keeps 10% until the slow timer.
    m_realTime.SendMessage(WM_TIMER, 1, 0);
    m_realTime.SendMessage(WM_TIMER, 2, 0);
    EXPECT_EQ(m_realTime.m_values[0].m_strText, CString(L"10%"));
    m_realTime.SendMessage(WM_TIMER, RECORD_PAGE_TIMER_SLOW, 0);
    EXPECT_EQ(m_realTime.m_values[0].m_strText, CString(L"20%"));
    m_realTime.SendMessage(WM_KEYSTATE, KEYCODE_F1, 4);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    // Read with the key still down: this page leaves its key navy, where the fault code page turns
    // it red.
    EXPECT_EQ(m_realTime.m_keys[0].m_crBack, LABEL_NAVY);
    Press(m_realTime, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 24);
    theMachineState.Language = 1;
    m_realTime.RebuildControls();
    EXPECT_EQ(m_realTime.m_title.m_strText, CString(L"Real Time Information"));
    EXPECT_EQ(m_realTime.m_captions[4].m_strText, CString(L"Pump Cube"));
}

}  // namespace
