// The commissioning mode seen from outside: PumpTest.ini enables it, the display status frame
// carries it, the test log is created and seeded, and F1+F2 held for four seconds ends it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

// Drives the pump program from outside in commissioning mode and checks it in three places: the
// screen windows, the display status frames on the bus and the SQLite test log. Each test first
// calls PrepareDevice, which lays out the settings folder and the enable flag, and only then
// starts the program, in most cases through the scripted controller start-up. Soft keys then walk
// the station pages, while the wait helpers poll until a frame, file or database row appears. Most
// of those polls also read the peer's frames, so the bus keeps being drained while the test waits.
class PumpTestModeE2e : public testsupport::ControllerE2e {
protected:
    PumpTestModeE2e() : ControllerE2e("pump-testmode") {}

    // Call this once per root: the recursive copy has no overwrite option, so a second call would
    // throw on the files already there. The root must exist first because the copy creates only
    // the last folder. The stream is a temporary, so the ini is closed and complete before the
    // program can start.
    void PrepareDevice(const std::string& enable)
    {
        const fs::path folder = fs::path(pump.RootDir()) / "VornZN";
        fs::create_directories(pump.RootDir());
        fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources" / "VornZN", folder, fs::copy_options::recursive);
        std::ofstream(folder / "PumpTest.ini") << "[PumpTest]\r\nEnable = " << enable << "\r\n";
    }
    // Returns -1 when the log is missing or can't be queried, which keeps that case apart from an
    // existing but empty table, 0.
    int ItemRows()
    {
        sqlite3* db = nullptr;
        int rows = -1;
        const std::string path = pump.RootDir() + "/VornKW/PumpTestLog_V2.db";
        // The existence check comes first because sqlite3_open would otherwise create an empty
        // database, and the test itself would have made the file it looks for.
        if (fs::exists(path) && sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tblPumpTestLog;", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                rows = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    // Each poll judges the first status frame of a 20 ms batch and drops the rest. A frame with
    // another value only leads to the next poll, so the change may take until the timeout to show.
    bool StatusByte3Is(int value)
    {
        return WaitUntil(
            [&] {
                for (const CanFrameRecord& f : peer.ReadFramesFor(20))
                    if (testsupport::frames::FrameId(f) == testsupport::frames::CAN_DISPLAY_STATUS)
                        return f.data[3] == value;
                return false;
            },
            kTimeoutMs, 1);
    }
};

TEST_F(PumpTestModeE2e, EnabledModeSeedsTheLogAndTheChordEndsIt)
{
    PrepareDevice("1");
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(StatusByte3Is(1));
    EXPECT_EQ(ItemRows(), 122);
    // The doubled backslash is deliberate: the window dump holds the label's line break as the two
    // characters backslash and n.
    EXPECT_NE(ScreenWindow(2701).find("调试\\n工况"), std::string::npos) << ScreenWindow(2701);

    // Released after a moment: nothing ends.
    ASSERT_EQ(pump.Bench("key 0xF3"), "ok");
    peer.ReadFramesFor(300);
    ASSERT_EQ(pump.Bench("key none"), "ok");
    // 300 ms held plus 4200 ms released is longer than the four-second hold, so a timer that kept
    // running after the release would have left the marker by now.
    peer.ReadFramesFor(4200);
    EXPECT_FALSE(fs::exists(pump.RootDir() + "/VornKW/PumpTestFinished.sign"));

    ASSERT_EQ(pump.Bench("key 0xF3"), "ok");
    const std::string marker = pump.RootDir() + "/VornKW/PumpTestFinished.sign";
    // The keys stay down until the marker appears; 8000 ms leaves room for the four-second hold
    // and the writing of the file.
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            return fs::exists(marker);
        },
        8000, 1));
    ASSERT_EQ(pump.Bench("key none"), "ok");
    EXPECT_TRUE(StatusByte3Is(0));
    // The end of the mode is also written back: PrepareDevice stored 1 here, and the program has
    // replaced it.
    const std::string ini = testsupport::ReadTextFile(pump.RootDir() + "/VornZN/PumpTest.ini");
    EXPECT_NE(ini.find("Enable = 0"), std::string::npos) << ini;
    EXPECT_EQ(ScreenWindow(2701).find("调试"), std::string::npos) << ScreenWindow(2701);
}

// Looks through the whole batch for a frame carrying both the kind in byte 4 and the item in byte
// 5. The tests use 0/0 for no running condition, 11/255 for kind 11 with no item being measured,
// and 11/1 while its item 1 is measured.
bool StatusKindIs(testsupport::TestPeer& peer, int kind, int item)
{
    return WaitUntil(
        [&] {
            for (const CanFrameRecord& f : peer.ReadFramesFor(20))
                if (testsupport::frames::FrameId(f) == testsupport::frames::CAN_DISPLAY_STATUS && f.data[4] == kind &&
                    f.data[5] == item)
                    return true;
            return false;
        },
        20000, 1);
}

TEST_F(PumpTestModeE2e, BoomStationStartsAndEndsAWorkCondition)
{
    PrepareDevice("1");
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    EXPECT_NE(ScreenWindow(2800).find("吊重系统调试工况"), std::string::npos) << ScreenWindow(2800);
    EXPECT_NE(ScreenWindow(2811).find("服务器连接断开"), std::string::npos) << ScreenWindow(2811);
    // Row 1 has no kind: F5 and F6 stay empty and do nothing.
    PressKey("F4");
    EXPECT_EQ(ScreenWindow(2704).find("工况"), std::string::npos) << ScreenWindow(2704);
    PressKey("F5");
    EXPECT_TRUE(StatusKindIs(peer, 0, 0));
    // Row 3: the boom's fast motion times.
    PressKey("F4");
    PressKey("F4");
    EXPECT_NE(ScreenWindow(2704).find("开始\\n工况"), std::string::npos) << ScreenWindow(2704);
    PressKey("F5");
    EXPECT_TRUE(StatusKindIs(peer, 11, 255));
    // Page 90 comes with the detail pages; meanwhile the run page stands in. Back and end.
    ASSERT_TRUE(WaitForRequestedPage(90));
    // Leaving the detail page does not end the condition: back on page 80 the F5 face offers the
    // end, and only that key press brings the status back to 0/0.
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    EXPECT_NE(ScreenWindow(2704).find("结束\\n工况"), std::string::npos) << ScreenWindow(2704);
    PressKey("F5");
    EXPECT_TRUE(StatusKindIs(peer, 0, 0));
    // The fourteen fast times went into the test log.
    sqlite3* db = nullptr;
    int stored = 0;
    // The rows may land after the status frame has changed, so the count is polled with a fresh
    // connection each time. Nothing was measured, hence all fourteen values are '0'.
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            if (sqlite3_open((pump.RootDir() + "/VornKW/PumpTestLog_V2.db").c_str(), &db) != SQLITE_OK)
                return false;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tblPumpTestLog WHERE ucPumpTestID=11 AND tszValue='0';",
                                   -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                stored = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            sqlite3_close(db);
            return stored == 14;
        },
        kTimeoutMs, 20));
    PressKey("F3");
    EXPECT_TRUE(WaitForShownPage(81));
}

TEST_F(PumpTestModeE2e, NetworkPageWritesAMissingNetConfig)
{
    PrepareDevice("1");
    fs::remove(fs::path(pump.RootDir()) / "VornZN" / "NetConfig.ini");
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(94));
    EXPECT_NE(ScreenWindow(9420).find("0.0.0.0"), std::string::npos) << ScreenWindow(9420);
    EXPECT_NE(ScreenWindow(9422).find("8888"), std::string::npos) << ScreenWindow(9422);
    // The first octet raised by one, then stored.
    PressKey("F5");
    PressKey("F4");
    PressKey("F6");
    const std::string path = pump.RootDir() + "/VornZN/NetConfig.ini";
    EXPECT_TRUE(WaitUntil([&] { peer.ReadFramesFor(20); return fs::exists(path); }, kTimeoutMs, 5));
    const std::string ini = testsupport::ReadTextFile(path);
    // The step acts on the leading digit of the octet, so 000 becomes 100 and not 001. The port
    // was not touched but is stored along with the address.
    EXPECT_NE(ini.find("IP = 100.0.0.0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Port = 8888"), std::string::npos) << ini;
    PressKey("F2");
    EXPECT_TRUE(WaitForShownPage(80));
}

TEST_F(PumpTestModeE2e, Page90MeasuresOneMotionTime)
{
    PrepareDevice("1");
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    // The first F4 selects row 1, so three presses reach row 3, the boom's fast motion times of
    // kind 11.
    PressKey("F4");
    PressKey("F4");
    PressKey("F4");
    PressKey("F5");
    ASSERT_TRUE(WaitForShownPage(90));
    EXPECT_NE(ScreenWindow(2800).find("臂架快档动作时间"), std::string::npos);
    peer.ReadFramesFor(300);
    PressKey("F3");  // item 1, "转台" extending
    PressKey("F5");
    EXPECT_TRUE(StatusKindIs(peer, 11, 1));
    // The value is sent low byte first: 17 00 is 0x0017, which is 23.
    ASSERT_TRUE(peer.SendLine("1C1F1851#1700"));  // 23 s
    peer.ReadFramesFor(1600);
    EXPECT_NE(ScreenWindow(2704).find("停止\\n测量"), std::string::npos) << ScreenWindow(2704);
    // The same key that started the measurement stops it; the item goes back to 255 while kind 11
    // keeps running.
    PressKey("F5");
    EXPECT_TRUE(StatusKindIs(peer, 11, 255));
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    PressKey("F5");  // the end stores the times
    EXPECT_TRUE(StatusKindIs(peer, 0, 0));
    std::string value;
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            sqlite3* db = nullptr;
            if (sqlite3_open((pump.RootDir() + "/VornKW/PumpTestLog_V2.db").c_str(), &db) == SQLITE_OK) {
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db, "SELECT tszValue FROM tblPumpTestLog WHERE tszCode='KDZX';", -1, &st,
                                       nullptr) == SQLITE_OK &&
                    sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                    value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                sqlite3_finalize(st);
            }
            sqlite3_close(db);
            return value == "23";
        },
        kTimeoutMs, 20))
        << value;
}

// The number in the cell after a row label of the grid, or -1.
int GridNumberAfter(const std::string& grid, const std::string& label)
{
    const std::string cell = testsupport::GridCellAfter(grid, label);
    // std::stoi throws on text without a leading number, so the first character is checked
    // beforehand. The cast is needed because bytes of Chinese text can be negative as char, which
    // std::isdigit does not accept. Digits followed by a unit still give the number.
    return !cell.empty() && std::isdigit(static_cast<unsigned char>(cell[0])) ? std::stoi(cell) : -1;
}

TEST_F(PumpTestModeE2e, HydraulicStationShowsTheLiveReliefPressureOnTheSimulator)
{
    PrepareDevice("1");
    // The simulator takes the place of the scripted controller here, so there is no start-up to
    // play and the waits below do not read the peer.
    ASSERT_TRUE(pump.StartOnCan("sim"));
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
    ASSERT_TRUE(WaitForShownPage(3)) << pump.Stderr();
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(80));
    PressKey("F3");
    ASSERT_TRUE(WaitForShownPage(81));
    PressKey("F4");  // row 1, kind 7
    PressKey("F5");
    ASSERT_TRUE(WaitForShownPage(84));
    // The simulator reports the relief pressures once a second: row 1 shows the first.
    const std::string bigPump = "主溢流阀压力(大排量泵车)";
    const std::string smallPump = "主溢流阀压力(小排量泵车)";
    std::string grid;
    int live = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            grid = ScreenWindow(1);
            live = GridNumberAfter(grid, bigPump);
            // Zero is passed over as well as -1, so the wait ends at the first real pressure and
            // not at an empty or unfilled cell.
            return live > 0;
        },
        8000, 50))
        << grid;
    EXPECT_GE(live, 31);
    EXPECT_LE(live, 33);
    EXPECT_EQ(GridNumberAfter(grid, smallPump), -1) << grid;
    // The end stores it; the page shows it afterwards from the test log.
    PressKey("F2");
    ASSERT_TRUE(WaitForShownPage(81));
    // F5 ends the condition and F6 then opens page 84 without starting a new one, so the page has
    // no live measurement to show.
    PressKey("F5");
    PressKey("F6");
    ASSERT_TRUE(WaitForShownPage(84));
    // The stored value is compared with the one read live, since anything from 31 to 33 was
    // accepted above. Assigning grid inside the condition keeps the last screen for the failure
    // message.
    EXPECT_TRUE(WaitUntil([&] { return GridNumberAfter(grid = ScreenWindow(1), bigPump) == live; }, kTimeoutMs, 50))
        << grid;
    EXPECT_TRUE(WaitUntil([&] { return GridNumberAfter(grid = ScreenWindow(1), smallPump) > 0; }, kTimeoutMs, 50))
        << grid;
}

TEST_F(PumpTestModeE2e, OutsideTheModeNoLogIsCreated)
{
    PrepareDevice("0");
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());
    // Waiting for a status frame first proves that the program is up and sending; without it, the
    // log could be absent merely because the program had not got that far.
    EXPECT_TRUE(StatusByte3Is(0));
    EXPECT_FALSE(fs::exists(pump.RootDir() + "/VornKW/PumpTestLog_V2.db"));
}

}  // namespace
