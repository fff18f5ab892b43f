// Page 73's decoding of a record and the angle texts the lists share.
#include "BoomLogTestSupport.h"
#include "operation/BoomLogDetailDlg.h"
#include "operation/BoomLogListDlg.h"

namespace boomlogtest {
namespace {

std::string U8(const CString& text) { return text.ToUtf8(); }

// FormatRotaryAngle takes bit 15 as a sign over a 15-bit magnitude, while FormatTenths reads the
// whole word as unsigned. 0x8000 | 123 is 32891, so the first gives -12.3 and the second 3289.1.
TEST(BoomLogTexts, AnglesInTenthsWithTheSignInBit15)
{
    const struct {
        WORD value;
        const char* rotary;
        const char* tenths;
    } cases[] = {{0, "0.0", "0.0"}, {1234, "123.4", "123.4"}, {0x8000 | 123, "-12.3", "3289.1"},
                 {0x7FFF, "3276.7", "3276.7"}, {0xFFFF, "-3276.7", "6553.5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(U8(FormatRotaryAngle(c.value)), c.rotary) << c.value;
        EXPECT_EQ(U8(FormatTenths(c.value)), c.tenths) << c.value;
    }
}

// A section has two rows, extend then retract. The command and the angle appear in the row of the
// command's direction and stay blank in the other, while both rows show their own PWM. A command
// of 0 counts as retract, which is why row 5 holds 0 and 0.0.
TEST(BoomLogTexts, SectionRowsSplitByTheCommandsDirection)
{
    BoomMotionRecord record;
    // A byte with bit 7 set stands for its value minus 255: 0xF0 is 240 - 255 = -15.
    record.ucBoomRemoteControl1 = 0xF0;  // extend: -15 in the extend row
    record.ucBoomRemoteControl2 = 0x10;  // retract: 16 in the retract row
    record.ucBoomRemoteControl6 = 0x80;  // -127, and section 6 has no angle
    // PWM bytes are shown times 256, so 2 gives 512 and 255 gives 65280.
    record.ucOpenBoomPWM1 = 2;
    record.ucCloseBoomPWM2 = 255;
    record.wBoomAngle1 = 455;
    // Relative angle 1 belongs to section 2 and relative angle 4 to section 5, so 1200 shows in
    // row 3 and 7 in row 9.
    record.wRelativeAngle1 = 1200;
    record.wRelativeAngle4 = 7;
    CString texts[12][3];
    CBoomLogDetailDlg::SectionTexts(record, texts);
    const char* expected[12][3] = {
        {"-15", "512", "45.5"}, {"", "0", ""},     {"", "0", ""},  {"16", "65280", "120.0"},
        {"", "0", ""},         {"0", "0", "0.0"}, {"", "0", ""},  {"0", "0", "0.0"},
        {"", "0", ""},         {"0", "0", "0.7"}, {"-127", "0", ""}, {"", "0", ""},
    };
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(U8(texts[row][col]), expected[row][col]) << "row " << row << " col " << col;
}

TEST(BoomLogTexts, StateRowsFromTheStateBits)
{
    // This is a plain test without the fixture, so it has to fix the time zone itself.
    setenv("TZ", "UTC", 1);
    tzset();
    // In state, bits 2 and 3 pick the pump text, and in intelligent they pick the automatic text;
    // when both are set, as in 0x0C, bit 2 wins. Bits 0 and 1 of intelligent fill the pair, so
    // 0x03 gives 1/1.
    const struct {
        BYTE state;
        BYTE intelligent;
        const char* remote;
        const char* bypass;
        const char* pump;
        const char* washing;
        const char* pair;
        const char* automatic;
    } cases[] = {
        {0x00, 0x00, "近控", "", "", "", "0/0", ""},
        {0x01, 0x01, "遥控", "", "", "", "1/0", ""},
        {0x02, 0x02, "近控", "得电", "", "", "0/1", ""},
        {0x04, 0x04, "近控", "", "正泵", "", "0/0", "自动展臂"},
        {0x08, 0x08, "近控", "", "反泵", "", "0/0", "自动收臂"},
        {0x0C, 0x0C, "近控", "", "正泵", "", "0/0", "自动展臂"},
        {0x10, 0x03, "近控", "", "", "水洗", "1/1", ""},
    };
    for (const auto& c : cases) {
        BoomMotionRecord record;
        record.dwTime = BoomLogLocalSeconds(2026, 5, 7, 23, 4, 5);
        record.ucState = c.state;
        record.ucIntelligentBoomState = c.intelligent;
        // 0x85 is 133, and 133 - 255 gives the -122 expected below.
        record.ucRotaryRemoteControl = 0x85;
        record.ucLeftRotaryPWM = 1;
        record.ucRightRotaryPWM = 3;
        record.wRotaryAngle = 0x8000 | 5;
        CString texts[11];
        CBoomLogDetailDlg::StateTexts(record, texts);
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(U8(texts[0]), "23:04:05");
        EXPECT_EQ(U8(texts[1]), c.remote);
        EXPECT_EQ(U8(texts[2]), c.bypass);
        EXPECT_EQ(U8(texts[3]), c.pump);
        EXPECT_EQ(U8(texts[4]), c.washing);
        EXPECT_EQ(U8(texts[5]), "-122");
        EXPECT_EQ(U8(texts[6]), "256");
        EXPECT_EQ(U8(texts[7]), "768");
        EXPECT_EQ(U8(texts[8]), "-0.5");
        EXPECT_EQ(U8(texts[9]), c.pair);
        EXPECT_EQ(U8(texts[10]), c.automatic);
    }
}

// Pages whose windows are not made yet: a refresh only loads, and F6 opens nothing it has not
// fetched.
using PagesWithoutWindows = BoomLogFixture;

TEST_F(PagesWithoutWindows, RefreshLoadsAndF6OpensOnlyFetchedRecords)
{
    Feed(RecordFrames(1, {2026, 5, 7, 8, 0, 0}));
    log.WriteQueuedRecords();
    CBoomLogDetailDlg detail;
    CBoomLogListDlg list(detail);
    theMachineState.RequestedPage = 0;
    list.OnKeyF6();  // nothing fetched: nothing opens
    EXPECT_EQ(theMachineState.RequestedPage, 0);
    list.SetHour(2026, 5, 7, 8);
    list.Refresh();
    EXPECT_EQ(list.m_nItemCount, 1u);
    EXPECT_EQ(list.m_nRowsShown, 1u);
    EXPECT_EQ(list.m_records.size(), 1u);
    // The last argument is the record's ID within its day, which starts at 1.
    detail.SetRecord(2026, 5, 7, 1);
    EXPECT_EQ(detail.m_nCount, 1u);
    EXPECT_EQ(detail.m_record.ucHour, 8);
    EXPECT_EQ(U8(detail.FooterText()), "第 1 页/共 1 页  共 1 条");
}

}  // namespace
}  // namespace boomlogtest
