// The fault history, fault query, records, overload, device information and real-time data
// pages seen from outside: the pump program headless against a test peer that plays the
// controller, with a Fault.db seeded before the start; the pages are reached by the bench's
// `request` and the soft keys, and watched on the screen (`screen`) and on the bus (the
// requested page in d1 of the display status frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

// Twelve ended faults in slots 1 to 12 (code 9 in the odd slots, 17 in the even ones), one
// still open in slot 13; three forced-rotation starts; one overload record.
const char* const kSeed =
    "create table tblFAULT(seq_no int(2), err_no int(2), start_time varchar(20), end_time varchar(20), err_end int(1));"
    "insert into tblFAULT values(0, 0, '13', '13', -1);"
    "insert into tblFAULT values(1, 9, '20260501081201', '20260501091501', 1);"
    "insert into tblFAULT values(2, 17, '20260502081202', '20260502091502', 1);"
    "insert into tblFAULT values(3, 9, '20260503081203', '20260503091503', 1);"
    "insert into tblFAULT values(4, 17, '20260504081204', '20260504091504', 1);"
    "insert into tblFAULT values(5, 9, '20260505081205', '20260505091505', 1);"
    "insert into tblFAULT values(6, 17, '20260506081206', '20260506091506', 1);"
    "insert into tblFAULT values(7, 9, '20260507081207', '20260507091507', 1);"
    "insert into tblFAULT values(8, 17, '20260508081208', '20260508091508', 1);"
    "insert into tblFAULT values(9, 9, '20260509081209', '20260509091509', 1);"
    "insert into tblFAULT values(10, 17, '20260510081210', '20260510091510', 1);"
    "insert into tblFAULT values(11, 9, '20260511081211', '20260511091511', 1);"
    "insert into tblFAULT values(12, 17, '20260512081212', '20260512091512', 1);"
    "insert into tblFAULT values(13, 9, '20260513081213', '0', 0);"
    "create table tblQzRotateINFO(rotate_no int(2), start_time varchar(20), end_time varchar(20));"
    "insert into tblQzRotateINFO values(0, '3', '3');"
    "insert into tblQzRotateINFO values(1, '20260501100001', '0');"
    "insert into tblQzRotateINFO values(2, '20260502100002', '0');"
    "insert into tblQzRotateINFO values(3, '20260503100003', '0');"
    "create table tblOVERLOAD(over_no int(2), start_time varchar(20), end_time varchar(20), max_value int(2),"
    "aver_value int(2), over_end int(1));"
    "insert into tblOVERLOAD values(0, 0, 0, 0, 0, 0);"
    "insert into tblOVERLOAD values(1, '20260501110000', '20260501111530', '350', '7', '1');";

// The machine's values for pages 21, 52 and 59.
const char* const kValues[] = {
    "1C1F1204#2026051200AB3700",  // controller serial 20 26 05 12 00 ab
    "1C1F1426#0102030400000000",  // GPS number, shown 04030201
    "1C1F1401#0000E1420000E241",  // longitude 112.5, latitude 28.25
    "1C1F1714#3A07000001000080",  // 1850 rpm, 2147483649 strokes
    "1C1F1715#D204000025005511",  // 1234 hours 37 minutes, 85 %, 17 strokes a minute
    "1C1F1716#6400000000000000",  // 100 cubic metres
    "1C1F1782#0700000019000000",  // 7 overloads, 25 hours
    "1C1F1783#00003C0000000000",  // boom 1 at 60 degrees
    "1C1F1784#2F00002C01000000",  // 47 minutes, 300 bar
};

class RecordsE2e : public testsupport::ControllerE2e {
protected:
    RecordsE2e() : ControllerE2e("pump-records") {}

    void SetUp() override
    {
        fs::create_directories(pump.RootDir() + "/VornKW");
        const std::string command =
            "sqlite3 '" + pump.RootDir() + "/VornKW/Fault.db' \"" + kSeed + "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        PlayStartUpToTheRunPage();
        if (HasFatalFailure())
            return;
        for (const char* line : kValues)
            ASSERT_TRUE(peer.SendLine(line));
    }
    void Request(int page)
    {
        ASSERT_EQ(pump.Bench("request " + std::to_string(page)), "ok");
        ASSERT_TRUE(WaitForShown(page)) << pump.Stderr();
    }
    void Key(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        peer.ReadFramesFor(100);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        peer.ReadFramesFor(60);
    }
    // Reads the bus meanwhile, so that the display's sending never stalls.
    bool WaitForShown(int page)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    bool WaitForText(int id, const std::string& text)
    {
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return ScreenWindow(id).find("\"text\":\"" + text + "\"") != std::string::npos;
            },
            kTimeoutMs, 1);
    }
    std::string TextOf(int id) { return ScreenWindow(id); }
};

TEST_F(RecordsE2e, AllFaultsListAndItsPages)
{
    Request(48);
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(49));
    ASSERT_TRUE(WaitForRequestedPage(49));
    // Newest first: slot 12 (code 17), then 11 (code 9); the open fault of slot 13 is not listed.
    EXPECT_TRUE(WaitForText(20340, "1、17:GPS接收或发送数据错误")) << TextOf(20340);
    EXPECT_TRUE(WaitForText(20341, "Start:26-05-12 08:12:12 End:26-05-12 09:15:12")) << TextOf(20341);
    EXPECT_NE(TextOf(20342).find("\"text\":\"2、9 :"), std::string::npos) << TextOf(20342);
    EXPECT_TRUE(WaitForText(20350, "第1页/共3页 共12条")) << TextOf(20350);
    Key("F5");
    Key("F5");
    EXPECT_TRUE(WaitForText(20350, "第3页/共3页 共12条")) << TextOf(20350);
    EXPECT_NE(TextOf(20340).find("\"text\":\"11、"), std::string::npos) << TextOf(20340);
    // Rows past the last record are empty, black on black.
    EXPECT_NE(TextOf(20344).find("\"text\":\"\""), std::string::npos) << TextOf(20344);
    EXPECT_NE(TextOf(20344).find("\"bg\":\"0x000000\""), std::string::npos) << TextOf(20344);
    Key("F3");
    EXPECT_TRUE(WaitForShown(48));
    EXPECT_TRUE(WaitForRequestedPage(48));
}

TEST_F(RecordsE2e, QueryByCodeFindsItsOccurrencesOrSaysNone)
{
    Request(19);
    // Code 1 has no ended occurrence.
    Key("F6");
    EXPECT_TRUE(WaitForText(5911, "目前无此故障，请重新选择故障代码！")) << TextOf(5911);
    EXPECT_EQ(pump.Bench("page"), "ok 19");
    // Code 9: eight F4 presses from code 1.
    for (int i = 0; i < 8; ++i)
        Key("F4");
    EXPECT_TRUE(WaitForText(5910, "9")) << TextOf(5910);
    Key("F6");
    ASSERT_TRUE(WaitForShown(46));
    EXPECT_TRUE(WaitForRequestedPage(46));
    EXPECT_NE(TextOf(20190).find("故障名称：9 :"), std::string::npos) << TextOf(20190);
    EXPECT_TRUE(WaitForText(20191, "1、2026-05-11 08:12:11     2026-05-11 09:15:11")) << TextOf(20191);
    EXPECT_TRUE(WaitForText(20196, "6、2026-05-01 08:12:01     2026-05-01 09:15:01")) << TextOf(20196);
    EXPECT_TRUE(WaitForText(20199, "第1页/共1页 共6条")) << TextOf(20199);
    Key("F3");
    EXPECT_TRUE(WaitForShown(19));
}

TEST_F(RecordsE2e, CodeListPagesThroughItsThirteenPages)
{
    Request(47);
    EXPECT_TRUE(WaitForText(2319, "第1页/共13页")) << TextOf(2319);
    EXPECT_TRUE(WaitForText(2320, "1 ：")) << TextOf(2320);
    for (int i = 0; i < 13; ++i)
        Key("F5");
    EXPECT_TRUE(WaitForText(2319, "第13页/共13页")) << TextOf(2319);
    EXPECT_TRUE(WaitForText(2320, "109 ：")) << TextOf(2320);
    Key("F4");
    EXPECT_TRUE(WaitForText(2319, "第12页/共13页")) << TextOf(2319);
}

TEST_F(RecordsE2e, RecordsMenuOpensTheForcedRotationStarts)
{
    Request(56);
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(57));
    EXPECT_TRUE(WaitForRequestedPage(57));
    EXPECT_TRUE(WaitForText(20590, "1、Start:2026-05-03 10:00:03 ")) << TextOf(20590);
    EXPECT_TRUE(WaitForText(20592, "3、Start:2026-05-01 10:00:01 ")) << TextOf(20592);
    EXPECT_TRUE(WaitForText(20593, "")) << TextOf(20593);
    Key("F2");
    EXPECT_TRUE(WaitForRequestedPage(24));
    // The cursor stayed on item 1; one more step opens the high-pressure records: none.
    Request(56);
    Key("F4");
    Key("F6");
    ASSERT_TRUE(WaitForShown(55));
    EXPECT_TRUE(WaitForText(20590, "")) << TextOf(20590);
}

TEST_F(RecordsE2e, RecordsMenuOpensTheInclinometerRecords)
{
    Request(56);
    Key("F4");  // from the first item back round to the last
    Key("F6");
    ASSERT_TRUE(WaitForShown(11)) << pump.Stderr();
    EXPECT_TRUE(WaitForRequestedPage(11));
}

TEST_F(RecordsE2e, OverloadPagesLeadToEachOther)
{
    Request(50);
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(51));
    EXPECT_TRUE(WaitForText(20390, "1、Start:2026-05-01 11:00:00 End:11:15:30")) << TextOf(20390);
    EXPECT_TRUE(WaitForText(20391, "     最大值:350Bar        平均值:007Bar")) << TextOf(20391);
    Key("F3");
    ASSERT_TRUE(WaitForShown(50));
    Key("F4");
    Key("F6");
    ASSERT_TRUE(WaitForShown(52));
    EXPECT_TRUE(WaitForRequestedPage(52));
    // The values come with the slow timer.
    EXPECT_TRUE(WaitForText(20440, "300Bar")) << TextOf(20440);
    EXPECT_TRUE(WaitForText(20441, "60°")) << TextOf(20441);
    EXPECT_TRUE(WaitForText(20442, "7")) << TextOf(20442);
    EXPECT_TRUE(WaitForText(20443, "25.7H")) << TextOf(20443);
    Key("F3");
    EXPECT_TRUE(WaitForShown(50));
}

TEST_F(RecordsE2e, DeviceInformationFromTheFramesAndTheIdentityFile)
{
    Request(21);
    EXPECT_TRUE(WaitForText(6313, "2026051200ab")) << TextOf(6313);
    // The shipped KavoInfo.txt ("DSP640A0712N000123", the long kind) packs its characters in
    // pairs: 93 36 70 40 a1 6e.
    EXPECT_TRUE(WaitForText(6314, "93367040a16e")) << TextOf(6314);
    EXPECT_TRUE(WaitForText(6315, "04030201")) << TextOf(6315);
    EXPECT_TRUE(WaitForText(6317, "112.5°")) << TextOf(6317);
    EXPECT_TRUE(WaitForText(6318, "28.2°")) << TextOf(6318);
    // Initial parameters of the start-up: block byte 26 = 0x31, bytes 28-31 = 35 36 37 38;
    // chassis code 1, remote-control type 0, hydraulic code 4 (none).
    EXPECT_TRUE(WaitForText(6319, "49BC943142453")) << TextOf(6319);
    EXPECT_TRUE(WaitForText(6312, "三菱")) << TextOf(6312);
    EXPECT_TRUE(WaitForText(6316, "开关量遥控")) << TextOf(6316);
    EXPECT_TRUE(WaitForText(6320, "未定义")) << TextOf(6320);
    EXPECT_TRUE(WaitForText(6311, "7.12")) << TextOf(6311);
    Key("F6");
    EXPECT_TRUE(WaitForRequestedPage(23));
}

TEST_F(RecordsE2e, RealTimeDataShowsTheCounters)
{
    Request(59);
    EXPECT_TRUE(WaitForText(3750, "85%")) << TextOf(3750);
    EXPECT_TRUE(WaitForText(3751, "17次/MIN")) << TextOf(3751);
    EXPECT_TRUE(WaitForText(3752, "1850RPM")) << TextOf(3752);
    EXPECT_TRUE(WaitForText(3753, "1234.6H")) << TextOf(3753);
    EXPECT_TRUE(WaitForText(3754, "100立方")) << TextOf(3754);
    EXPECT_TRUE(WaitForText(3755, "2147483649次")) << TextOf(3755);
    Key("F2");
    EXPECT_TRUE(WaitForRequestedPage(24));
}

}  // namespace
