// Pages 19, 46 and 47: the code chosen and wrapping, the name's line breaks, the occurrence
// query across the ring's wrap and its pages, and the code list's pages.
#include <gtest/gtest.h>

#include <ostream>

#include "operation/FaultCodeListDlg.h"
#include "operation/FaultCodeQueryDlg.h"
#include "operation/FaultOccurrenceDlg.h"
#include "operation/FaultTexts.h"
#include "tests/operation/records/RecordsTestSupport.h"

using namespace recordstest;

namespace {

// Drives the fault search from key press to label text, with the three pages created as real
// windows. The tests put rows into tblFAULT, set the ring's newest slot and total in FaultLogSeq
// and FaultLogTotal, choose SelectedFaultCode and press F6; the query then leaves its result in
// FaultRecordTexts and FaultQueryCount, and the occurrence page shows it. The code page and the
// occurrence page are built with each other, since each works on the other's state. Rows and
// globals must be in place before the key that starts the query.
class FaultQuery : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        ASSERT_TRUE(m_query.Create(RECORD_PAGE_TEMPLATE, nullptr));
        ASSERT_TRUE(m_occurrences.Create(RECORD_PAGE_TEMPLATE, nullptr));
        ASSERT_TRUE(m_list.Create(RECORD_PAGE_TEMPLATE, nullptr));
    }
    void TearDown() override
    {
        m_list.DestroyWindow();
        m_occurrences.DestroyWindow();
        m_query.DestroyWindow();
        RecordsFixture::TearDown();
    }
    CString Line(int line) const { return m_query.m_lines[line].m_strText; }
    CString Occurrence(int label) const { return m_occurrences.m_rows[label].m_strText; }

    // m_occurrences is declared below and not yet built when m_query takes it, so the constructor
    // may just keep the reference and must not use the object.
    CFaultCodeQueryDlg m_query{m_occurrences};
    CFaultOccurrenceDlg m_occurrences{m_query};
    CFaultCodeListDlg m_list;
};

// ---------------------------------------------------------------- line breaks
TEST(FaultNameLines, BreaksCountCharactersNotBytes)
{
    struct Case {
        int length;
        // The positions count the feeds before them. With 33 characters the first feed sits at 16,
        // 15 characters follow at 17 to 31, the second feed sits at 32 and two characters remain.
        // Lengths 16 and 32 get no feed at their end.
        std::vector<size_t> breaks;  // positions of the line feeds in the result
    } cases[] = {{16, {}}, {17, {16}}, {32, {16}}, {33, {16, 32}}, {40, {16, 32}}};
    for (const Case& c : cases) {
        // Chinese characters: three bytes each in UTF-8, one character of the wide text.
        const std::wstring name(static_cast<size_t>(c.length), L'故');
        const std::wstring broken = BreakFaultNameLines(CString(name)).str();
        std::vector<size_t> breaks;
        for (size_t i = 0; i < broken.size(); ++i)
            if (broken[i] == L'\n')
                breaks.push_back(i);
        EXPECT_EQ(breaks, c.breaks) << c.length;
        EXPECT_EQ(broken.size(), name.size() + c.breaks.size()) << c.length;
    }
}

// ---------------------------------------------------------------- the code
TEST_F(FaultQuery, CodeWrapsBetweenOneAndSixtyThreeInMagenta)
{
    m_query.OnEnterPage();
    // F5 steps down and F4 up: from code 1 down to 63, from 63 up to 1, then eight steps to 9.
    Press(m_query, KEYCODE_F5);
    EXPECT_EQ(SelectedFaultCode, 63);
    EXPECT_EQ(Line(0), CString(L"63"));
    EXPECT_EQ(m_query.m_lines[0].m_crText, LINE_MAGENTA);
    Press(m_query, KEYCODE_F4);
    EXPECT_EQ(SelectedFaultCode, 1);
    Press(m_query, KEYCODE_F4, 8);
    EXPECT_EQ(SelectedFaultCode, 9);
    EXPECT_EQ(Line(2), BreakFaultNameLines(CString(NumberedFaultName(9))));
    // The pressed key is red until the release.
    m_query.SendMessage(WM_KEYSTATE, KEYCODE_F4, 4);
    // Keys count from 0, so F4 is entry 3. The message is sent by hand to read the colour while
    // the key is still down.
    EXPECT_EQ(m_query.m_keys[3].m_crBack, LABEL_RED);
    m_query.SendMessage(WM_KEYSTATE, KEYCODE_NONE, 4);
    EXPECT_EQ(m_query.m_keys[3].m_crBack, LABEL_NAVY);
}

TEST_F(FaultQuery, NoOccurrenceShowsTheNotFoundLineAndStays)
{
    AddEnded(1, 3, 9);
    FaultLogSeq = 3;
    FaultLogTotal = 3;
    SelectedFaultCode = 10;
    m_query.OnEnterPage();
    EXPECT_EQ(m_query.m_lines[1].m_crText, LABEL_BLACK);
    Press(m_query, KEYCODE_F6);
    EXPECT_EQ(Line(1), CString(L"目前无此故障，请重新选择故障代码！"));
    EXPECT_EQ(m_query.m_lines[1].m_crText, LABEL_RED);
    EXPECT_TRUE(Line(3).IsEmpty());
    EXPECT_EQ(theMachineState.RequestedPage.load(), 0);
    theMachineState.Language = 1;
    // The text is picked by Language when the line is drawn, so drawing it again is enough to
    // change it.
    m_query.DrawLine(1, LABEL_RED, LABEL_BLACK);
    EXPECT_EQ(Line(1), CString(L"No the error!"));
}

TEST_F(FaultQuery, OccurrencesOpenPageFortySixOnItsFirstListPage)
{
    // Code 9 in ten of twelve slots, two of them still open.
    AddEnded(1, 12, 9);
    // Of the twelve rows, slot 5 gets another code and slots 2 and 7 count as not ended. The query
    // takes ended rows alone, which leaves 12 - 3 = 9.
    Exec(L"update tblFAULT set err_no = 17 where seq_no = 5;");
    Exec(L"update tblFAULT set err_end = 0 where seq_no in (2, 7);");
    FaultLogSeq = 12;
    FaultLogTotal = 12;
    SelectedFaultCode = 9;
    Press(m_query, KEYCODE_F6);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 46);
    EXPECT_EQ(FaultQueryCount, 9);
    // Found and shown: page 46 cleared the query's flags.
    EXPECT_EQ(FaultQueryFound, 0);
    EXPECT_EQ(m_query.m_bWaiting, 0);
    EXPECT_EQ(Occurrence(0), CString(L"故障名称：") + NumberedFaultName(9));
    // Newest first without 7, 5 and 2; slot 1, the ninth match, is left for the second page.
    const int firstPage[] = {12, 11, 10, 9, 8, 6, 4, 3};
    for (int k = 0; k < OCCURRENCES_PER_PAGE; ++k) {
        const int slot = firstPage[k];
        CString expected;
        // The start stamp holds the slot in its minutes and seconds, the end stamp the slot plus
        // 5000: slot 12 gives 08:00:12 and 08:50:12.
        expected.Format(L"%d、2024-05-07 08:%02d:%02d     2024-05-07 08:%02d:%02d", k + 1, slot / 100, slot % 100,
                        (slot + 5000) / 100 % 100, (slot + 5000) % 100);
        EXPECT_EQ(Occurrence(k + 1), expected) << k;
    }
    EXPECT_EQ(Occurrence(OCCURRENCE_PAGE_LINE), CString(L"第1页/共2页 共9条"));
    EXPECT_EQ(m_occurrences.m_keys[4].m_strText, CString(L"下页"));

    Press(m_occurrences, KEYCODE_F5);
    EXPECT_EQ(m_occurrences.m_nPage, 1);
    EXPECT_EQ(Occurrence(1).Left(2), CString(L"9、"));
    // The other rows must be wiped, or the first page's records would stay on view.
    for (int label = 2; label <= OCCURRENCES_PER_PAGE; ++label) {
        EXPECT_TRUE(Occurrence(label).IsEmpty()) << label;
        EXPECT_EQ(m_occurrences.m_rows[label].m_crText, LABEL_BLACK) << label;
    }
    EXPECT_TRUE(m_occurrences.m_keys[4].m_strText.IsEmpty());
    EXPECT_EQ(m_occurrences.m_keys[3].m_strText, CString(L"上页"));
}

TEST_F(FaultQuery, WrappedRingIsQueriedNewestFirst)
{
    AddEnded(1, 1000, 9);
    // 1004 faults in 1000 slots: the ring has wrapped and slot 4 is the newest. Index 3 is slot 1,
    // index 4 goes on at slot 1000, and index 999 is 1000 - 995 = 5, the oldest.
    FaultLogSeq = 4;
    FaultLogTotal = 1004;
    SelectedFaultCode = 9;
    ASSERT_TRUE(m_query.QueryFaultHistory());
    ASSERT_EQ(FaultQueryCount, 1000);
    EXPECT_EQ(SlotOfStamp(FaultRecordTexts[0][FAULT_FIELD_START]), 4);
    EXPECT_EQ(SlotOfStamp(FaultRecordTexts[3][FAULT_FIELD_START]), 1);
    EXPECT_EQ(SlotOfStamp(FaultRecordTexts[4][FAULT_FIELD_START]), 1000);
    EXPECT_EQ(SlotOfStamp(FaultRecordTexts[999][FAULT_FIELD_START]), 5);
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(FaultQuery, DatabaseErrorIsNotFound)
{
    AddEnded(1, 3, 9);
    FaultLogSeq = 3;
    FaultLogTotal = 3;
    SelectedFaultCode = 9;
    // The rows would match, so the not-found result below comes from the failed query alone.
    Exec(L"drop table tblFAULT;");
    testing::internal::CaptureStderr();
    Press(m_query, KEYCODE_F6);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FaultQueryFound, 0);
    EXPECT_EQ(FaultQueryCount, 0);
    EXPECT_EQ(Line(1), CString(L"目前无此故障，请重新选择故障代码！"));
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(FaultQuery, PagesLeaveForTheirPages)
{
    struct KeyCase {
        CWnd* page;
        BYTE key;
        int expected;
    } cases[] = {
        {&m_query, KEYCODE_F1, 3},       {&m_query, KEYCODE_F2, 48},       {&m_query, KEYCODE_F3, 47},
        {&m_occurrences, KEYCODE_F1, 3}, {&m_occurrences, KEYCODE_F2, 24}, {&m_occurrences, KEYCODE_F3, 19},
        {&m_list, KEYCODE_F1, 3},        {&m_list, KEYCODE_F2, 24},        {&m_list, KEYCODE_F3, 19},
    };
    for (const KeyCase& c : cases) {
        // Reset for each case, so that a key that does nothing can't pass on the page number of
        // the case before.
        theMachineState.RequestedPage = 0;
        Press(*c.page, c.key);
        EXPECT_EQ(theMachineState.RequestedPage.load(), c.expected) << int(c.key);
    }
}

// ---------------------------------------------------------------- the code list
TEST_F(FaultQuery, CodeListPagesThroughThirteenPagesOfNine)
{
    m_list.OnEnterPage();
    EXPECT_EQ(m_list.m_numbers[0].m_strText, CString(L"1 ："));
    EXPECT_EQ(m_list.m_names[0].m_strText, CString(FaultCodeListName(1, 0)));
    EXPECT_EQ(m_list.m_names[CODE_LIST_PAGE_LINE].m_strText, CString(L"第1页/共13页"));
    EXPECT_TRUE(m_list.m_keys[3].m_strText.IsEmpty());
    // Twelve steps from page index 0 reach the last page, whose first code is 12 * 9 + 1 = 109;
    // 117 codes fill 13 pages exactly.
    Press(m_list, KEYCODE_F5, 12);
    EXPECT_EQ(m_list.m_nPage, 12);
    EXPECT_EQ(m_list.m_numbers[0].m_strText, CString(L"109 ："));
    EXPECT_EQ(m_list.m_numbers[8].m_strText, CString(L"117 ："));
    EXPECT_EQ(m_list.m_names[CODE_LIST_PAGE_LINE].m_strText, CString(L"第13页/共13页"));
    EXPECT_TRUE(m_list.m_keys[4].m_strText.IsEmpty());
    // No wrap here, unlike the choice of the code: one more step stays on the last page.
    Press(m_list, KEYCODE_F5);
    EXPECT_EQ(m_list.m_nPage, 12);
    for (int row = 0; row < CODE_LIST_ROWS; ++row)
        EXPECT_EQ(m_list.m_names[row].m_strText, CString(FaultCodeListName(109 + row, 0))) << row;
    // Entering again starts from the first list page, in the language of the moment.
    theMachineState.Language = 1;
    m_list.OnEnterPage();
    EXPECT_EQ(m_list.m_nPage, 0);
    EXPECT_EQ(m_list.m_names[CODE_LIST_PAGE_LINE].m_strText, CString(L"1Page/13Page"));
    EXPECT_EQ(m_list.m_names[0].m_strText, CString(FaultCodeListName(1, 1)));
}

}  // namespace
