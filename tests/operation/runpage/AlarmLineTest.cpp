// The alarm line: one active fault code at a time, in ascending order, from a list built from
// the sixteen fault bytes; every code of a list is shown once before the next list is built.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "operation/RunPageDlg.h"
#include "tests/operation/runpage/RunPageTestSupport.h"

namespace {

void SetCode(BYTE (&bytes)[FAULT_BYTES], int code, bool on = true)
{
    const int j = (code - 1) / 8;
    const int k = (code - 1) % 8;
    if (on)
        bytes[j] = static_cast<BYTE>(bytes[j] | (1 << k));
    else
        bytes[j] = static_cast<BYTE>(bytes[j] & ~(1 << k));
}

std::vector<int> Steps(CRunPageDlg& page, const BYTE (&bytes)[FAULT_BYTES], int n)
{
    std::vector<int> shown;
    for (int i = 0; i < n; ++i)
        shown.push_back(page.StepAlarmLine(bytes));
    return shown;
}

TEST(AlarmLineList, StepsInAscendingOrderThenBuildsANewList)
{
    CRunPageDlg page;
    BYTE bytes[FAULT_BYTES] = {};
    SetCode(bytes, 66);
    SetCode(bytes, 3);
    SetCode(bytes, 10);
    EXPECT_EQ(Steps(page, bytes, 7), (std::vector<int>{3, 10, 66, 3, 10, 66, 3}));
    EXPECT_EQ(page.AlarmIconOn, 1);
}

TEST(AlarmLineList, ACodeThatEndsIsStillShownFromItsListAndANewOneWaits)
{
    CRunPageDlg page;
    BYTE bytes[FAULT_BYTES] = {};
    SetCode(bytes, 3);
    SetCode(bytes, 10);
    SetCode(bytes, 66);
    EXPECT_EQ(page.StepAlarmLine(bytes), 3);
    SetCode(bytes, 10, false);  // ends before its turn
    SetCode(bytes, 5);          // begins during the list
    EXPECT_EQ(page.StepAlarmLine(bytes), 10);
    EXPECT_EQ(page.StepAlarmLine(bytes), 66);
    EXPECT_EQ(Steps(page, bytes, 3), (std::vector<int>{3, 5, 66}));
}

TEST(AlarmLineList, NoActiveCodeEmptiesTheList)
{
    CRunPageDlg page;
    BYTE bytes[FAULT_BYTES] = {};
    SetCode(bytes, 1);
    SetCode(bytes, 2);
    EXPECT_EQ(page.StepAlarmLine(bytes), 1);
    BYTE none[FAULT_BYTES] = {};
    EXPECT_EQ(page.StepAlarmLine(none), 0);
    EXPECT_EQ(page.AlarmCodeCount, 0);
    EXPECT_EQ(page.AlarmCodesLeft, 0);
    EXPECT_EQ(page.AlarmShownCode, 0);
    EXPECT_EQ(page.AlarmIconOn, 0);
    // The next active byte starts a fresh list from its first code.
    EXPECT_EQ(page.StepAlarmLine(bytes), 1);
}

TEST(AlarmLineList, AllOneHundredTwentyEightCodesFitTheList)
{
    CRunPageDlg page;
    BYTE bytes[FAULT_BYTES];
    std::memset(bytes, 0xFF, sizeof bytes);
    std::vector<int> expected;
    for (int round = 0; round < 2; ++round)
        for (int code = 1; code <= FAULT_CODE_COUNT; ++code)
            expected.push_back(code);
    EXPECT_EQ(Steps(page, bytes, 2 * FAULT_CODE_COUNT), expected);
    EXPECT_EQ(page.AlarmCodeCount, 0);  // the second list was used up
    EXPECT_EQ(page.StepAlarmLine(bytes), 1);
    EXPECT_EQ(page.AlarmCodeCount, FAULT_CODE_COUNT);
    EXPECT_EQ(page.AlarmCodesLeft, FAULT_CODE_COUNT - 1);
}

// On the page: the text of the code, the red line and the icon.
class AlarmLineOnPage : public RunPageFixture {};

TEST_F(AlarmLineOnPage, ShowsTheCodesTextAndTheIcon)
{
    SetRx0(52, 0x04);          // code 3
    ExtFaultBytes[0] = 0x01;   // code 65
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(page->m_fields[21].m_strText, CString(L"3:倾角传感器通讯或线路故障"));
    EXPECT_EQ(page->m_fields[21].m_crText, LABEL_RED);
    EXPECT_TRUE(Visible(IDC_RUN_ALARM_ICON));
    page->UpdateField(10, LABEL_WHITE, LABEL_BLACK);
    EXPECT_EQ(page->m_fields[21].m_strText, CString(L"65:DT1电磁阀线路断路"));
    EXPECT_EQ(page->m_fields[21].m_crText, LABEL_RED);  // whatever text colour the caller gave

    SetRx0(52, 0);
    ExtFaultBytes[0] = 0;
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_TRUE(page->m_fields[21].m_strText.IsEmpty());
    EXPECT_FALSE(Visible(IDC_RUN_ALARM_ICON));
}

TEST_F(AlarmLineOnPage, ACodeWithoutChineseTextHidesTheIcon)
{
    ExtFaultBytes[7] = 0x80;  // code 128: no text
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(page->m_fields[21].m_strText, CString(L" "));
    EXPECT_FALSE(Visible(IDC_RUN_ALARM_ICON));
}

TEST_F(AlarmLineOnPage, OtherLanguagesTakeTheirTableAndKeepTheIcon)
{
    theMachineState.Language = 1;
    SetRx0(52, 0x01);          // code 1
    ExtFaultBytes[0] = 0x01;   // code 65: beyond the 64 positions
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(page->m_fields[21].m_strText, CString(AlarmLineText(1, 1)));
    EXPECT_TRUE(Visible(IDC_RUN_ALARM_ICON));
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(page->m_fields[21].m_strText, CString(L"  "));
    EXPECT_TRUE(Visible(IDC_RUN_ALARM_ICON));
    theMachineState.Language = 9;  // no table
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_TRUE(page->m_fields[21].m_strText.IsEmpty());
}

// Entering the page draws the alarm line again at the code it shows; the line steps on only with
// its own ticks, so every active code still gets its turn.
TEST_F(AlarmLineOnPage, EnteringThePageRedrawsTheShownCodeWithoutSteppingOn)
{
    SetRx0(52, 0x04);         // code 3
    SetRx0(53, 0x02);         // code 10
    ExtFaultBytes[0] = 0x02;  // code 66
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    ASSERT_EQ(page->AlarmShownCode, 3);
    for (int enter = 0; enter < 3; ++enter) {
        page->m_fields[21].m_strText = L"stale";
        page->OnEnterPage();
        EXPECT_EQ(page->AlarmShownCode, 3);
        EXPECT_EQ(page->m_fields[21].m_strText, CString(L"3:倾角传感器通讯或线路故障"));
        EXPECT_TRUE(Visible(IDC_RUN_ALARM_ICON));
    }
    // In another language the same code is drawn in that language.
    theMachineState.Language = 1;
    page->OnEnterPage();
    EXPECT_EQ(page->m_fields[21].m_strText, CString(AlarmLineText(3, 1)));
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(page->AlarmShownCode, 10);
    page->UpdateField(10, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(page->AlarmShownCode, 66);

    // Nothing shown yet while faults are active: entering shows the first; all gone: empty.
    theMachineState.Language = 0;
    page->AlarmShownCode = 0;
    page->AlarmCodeCount = 0;
    page->OnEnterPage();
    EXPECT_EQ(page->AlarmShownCode, 3);
    SetRx0(52, 0);
    SetRx0(53, 0);
    ExtFaultBytes[0] = 0;
    page->OnEnterPage();
    EXPECT_EQ(page->AlarmShownCode, 0);
    EXPECT_TRUE(page->m_fields[21].m_strText.IsEmpty());
    EXPECT_FALSE(Visible(IDC_RUN_ALARM_ICON));
}

TEST_F(AlarmLineOnPage, AllCodesActiveOnThePageCycleWithoutFault)
{
    for (int item : {52, 53, 54, 55, 60, 61, 62, 63})
        SetRx0(item, 0xFF);
    for (auto& b : ExtFaultBytes)
        b = 0xFF;
    for (int step = 1; step <= 3 * FAULT_CODE_COUNT; ++step) {
        page->UpdateField(10, LABEL_RED, LABEL_BLACK);
        ASSERT_EQ(page->AlarmShownCode, (step - 1) % FAULT_CODE_COUNT + 1);
    }
}

}  // namespace
