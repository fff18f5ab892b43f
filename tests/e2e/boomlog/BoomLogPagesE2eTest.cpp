// The boom motion log pages seen from outside: a log seeded before the start, pages 70 to 73
// reached by `request 70` and the soft keys and read from `screen` (a grid's text is its cells,
// a page's text its footer), and page 74's export into the USB folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include "tests/support/ControllerScript.h"
#include "tests/support/ShotImage.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace boomlogpages {

// Day 2026-05-07: hour 8 with 13 records (one a second from 08:10:00), hour 9 with one; day
// 2026-05-06 a folder without a database.
std::string SeedSql()
{
    // The INSERTs below name no columns, so their 33 values must follow this order exactly: id,
    // time, hour and state, four values for section 1, three for each of sections 2 to 6, five
    // relative angles, four slewing values and the last state.
    std::string sql =
        "CREATE TABLE tblBoomMotionLog(ID INTEGER PRIMARY KEY AUTOINCREMENT,dwTime TIMESTAMP,ucHour int(1),"
        "ucState int(1),ucBoomRemoteControl1 int(1),ucOpenBoomPWM1 int(1),ucCloseBoomPWM1 int(1),wBoomAngle1 int(2),"
        "ucBoomRemoteControl2 int(1),ucOpenBoomPWM2 int(1),ucCloseBoomPWM2 int(1),ucBoomRemoteControl3 int(1),"
        "ucOpenBoomPWM3 int(1),ucCloseBoomPWM3 int(1),ucBoomRemoteControl4 int(1),ucOpenBoomPWM4 int(1),"
        "ucCloseBoomPWM4 int(1),ucBoomRemoteControl5 int(1),ucOpenBoomPWM5 int(1),ucCloseBoomPWM5 int(1),"
        "ucBoomRemoteControl6 int(1),ucOpenBoomPWM6 int(1),ucCloseBoomPWM6 int(1),wRelativeAngle1 int(2),"
        "wRelativeAngle2 int(2),wRelativeAngle3 int(2),wRelativeAngle4 int(2),wRelativeAngle5 int(2),"
        "ucRotaryRemoteControl int(1),ucLeftRotaryPWM int(1),ucRightRotaryPWM int(1),wRotaryAngle int(2),"
        "ucIntelligentBoomState int(1));";
    const long base = 1778141400;  // 2026-05-07 08:10:00 UTC
    // Angles are stored in tenths of a degree, and wBoomAngle1 grows with i so that the tests can
    // tell the rows apart: i = 11 stores 461 at 08:10:11, which page 72 shows as 46.1. The NULL id
    // lets SQLite number the rows in order of insertion.
    for (int i = 0; i < 13; ++i)
        sql += "INSERT INTO tblBoomMotionLog VALUES(NULL," + std::to_string(base + i) + ",8,1,0,0,0," +
               std::to_string(450 + i) + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1200,900,600,300,0,0,0,0,1234,0);";
    // Hour 9: state remote + bypass + forward pumping + washing, section 1 extending at 0xF0 with
    // PWM 0x40, section 2 retracting at 0x10, slewing -12.3 degrees left at PWM 0x50.
    sql += "INSERT INTO tblBoomMotionLog VALUES(NULL," + std::to_string(base + 3000) +
           ",9,23,240,64,0,455,16,0,48,0,0,0,0,0,0,0,0,0,0,0,0,1200,900,600,300,0,144,80,0,32891,5);";
    return sql;
}

// Fixture that drives the running pump through its bench commands. Seed lays the log before the
// start, Key and the WaitFor helpers move through the pages, and Text, Field, Line and
// SelectedBand read back what is shown. The polling helpers keep reading the peer's frames while
// they wait.
class BoomLogPagesE2e : public testsupport::ControllerE2e {
protected:
    // The seeded times are UTC seconds and the expected page texts are wall-clock times, so the
    // zone has to be fixed: 1778141400 reads as 08:10:00 only in UTC. A process gets its
    // environment when it starts, so this must come before the pump is started.
    BoomLogPagesE2e() : ControllerE2e("pump-boomlogpages") { setenv("TZ", "UTC", 1); }

    fs::path LogDir() const { return fs::path(pump.RootDir()) / "VornKW" / "BoomMotionLog"; }

    // Call this before PlayStartUpToTheRunPage. A failed ASSERT leaves only this function, but the
    // HasFatalFailure check that each test makes after the start-up sees it too and ends the test.
    void Seed()
    {
        fs::create_directories(LogDir() / "20260507");
        fs::create_directories(LogDir() / "20260506");
        // The shell gets the SQL inside double quotes, so SeedSql must not contain a double quote,
        // a dollar sign or a backtick.
        const std::string command = "sqlite3 '" + (LogDir() / "20260507" / "BoomMotion_V2.db").string() + "' \"" +
                                    SeedSql() + "\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Presses and releases one key. The two reads double as the hold time (100 ms) and the pause
    // after it (60 ms), so that two calls in a row count as two presses.
    void Key(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        peer.ReadFramesFor(100);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        peer.ReadFramesFor(60);
    }
    bool WaitForShown(int page)
    {
        // The page number alone is compared, so a true result does not mean that the page's texts
        // are filled in yet; callers follow it with WaitForText where the text comes from the
        // database.
        return WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    // The text of window id on page (unescaped), or "<none>" when it is not shown.
    std::string Text(int page, int id)
    {
        const std::string screen = pump.Bench("screen");
        const std::string tail = ",\"page\":" + std::to_string(page) + "}";
        // The comma after the number keeps id 1 from matching id 10, and the closing brace in the
        // tail does the same for page 7 and page 70.
        const std::string head = "{\"id\":" + std::to_string(id) + ",";
        for (size_t at = screen.find(head); at != std::string::npos; at = screen.find(head, at + 1)) {
            const size_t end = screen.find(tail, at);
            const size_t next = screen.find("{\"id\":", at + 1);
            // The same id can exist on several pages. If another window starts before the tail is
            // found, the tail belongs to that later window and this one is on a different page, so
            // the search goes on with the next match.
            if (end == std::string::npos || (next != std::string::npos && next < end))
                continue;
            const size_t text = screen.find("\"text\":\"", at) + 8;
            std::string out;
            for (size_t i = text; i < end && screen[i] != '"'; ++i) {
                // An escaped character is taken together with its backslash, so an escaped quote
                // does not end the text. Apart from n and t the character stands for itself.
                if (screen[i] == '\\' && i + 1 < end) {
                    const char c = screen[++i];
                    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
                } else {
                    out += screen[i];
                }
            }
            return out;
        }
        return "<none>";
    }
    // Reads a quoted property such as fg from the window that Text would find. The value is
    // returned as it stands, without unescaping; an empty string means that the window or the
    // property was not found.
    std::string Field(int page, int id, const std::string& name)
    {
        const std::string screen = pump.Bench("screen");
        const std::string head = "{\"id\":" + std::to_string(id) + ",";
        const std::string tail = ",\"page\":" + std::to_string(page) + "}";
        for (size_t at = screen.find(head); at != std::string::npos; at = screen.find(head, at + 1)) {
            const size_t end = screen.find(tail, at);
            const size_t next = screen.find("{\"id\":", at + 1);
            if (end == std::string::npos || (next != std::string::npos && next < end))
                continue;
            const size_t value = screen.find("\"" + name + "\":\"", at);
            if (value == std::string::npos || value > end)
                return "";
            // Skips the name, its two quotes, the colon and the opening quote: for fg that is 2 +
            // 4 = 6 characters, which leaves first on the 0 of 0x808080.
            const size_t first = value + name.size() + 4;
            return screen.substr(first, screen.find('"', first) - first);
        }
        return "";
    }
    // The rows of the grid (id 1) drawn in the selection's navy, down its first column:
    // {first, last} in screen pixels, {-1, -1} for none.
    std::pair<int, int> SelectedBand(int page)
    {
        // The grid's rectangle comes from the screen text, the colour from a picture taken
        // afterwards, so the page must be at rest when this is called. The result {-1, -1} also
        // stands for a grid that is not shown or a picture that could not be taken or loaded.
        const std::string screen = pump.Bench("screen");
        const std::string tail = ",\"page\":" + std::to_string(page) + "}";
        int left = 0, top = 0, right = 0, bottom = 0;
        for (size_t at = screen.find("{\"id\":1,"); at != std::string::npos; at = screen.find("{\"id\":1,", at + 1)) {
            const size_t end = screen.find(tail, at);
            const size_t next = screen.find("{\"id\":", at + 1);
            if (end == std::string::npos || (next != std::string::npos && next < end))
                continue;
            const size_t rect = screen.find("\"rect\":[", at);
            if (std::sscanf(screen.c_str() + rect + 8, "%d,%d,%d,%d", &left, &top, &right, &bottom) != 4)
                return {-1, -1};
            break;
        }
        // The counter gives each picture its own name, so a test never reads one left by an
        // earlier call.
        const std::string png = dir.Join("grid-" + std::to_string(++m_shots) + ".png");
        testsupport::ShotImage image;
        if (pump.Bench("shot " + png) != "ok" || !image.Load(png))
            return {-1, -1};
        const testsupport::Rgb navy{0, 0, 128};
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y) {
            // One pixel column just inside the grid's left edge is enough, because only the
            // vertical extent is wanted. Comparing two bands tells which row is selected without
            // knowing the row height.
            if (image.At(left + 2, y) == navy) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return {first, last};
    }
    int m_shots = 0;

    bool WaitForText(int page, int id, const std::string& text)
    {
        // The text must match in full. Callers print Text again on failure, which shows what the
        // page held instead.
        return WaitUntil([&] { peer.ReadFramesFor(20); return Text(page, id) == text; }, kTimeoutMs, 5);
    }
    // Line n (from 0) of a grid's text.
    std::string Line(int page, int id, int n)
    {
        // Steps over n line ends. Past the last line the result is an empty string, while an empty
        // grid row still has its tabs: one for the two columns of page 70, six for the seven of
        // page 72.
        const std::string text = Text(page, id);
        size_t start = 0;
        for (int i = 0; i < n && start != std::string::npos; ++i) {
            start = text.find('\n', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos)
            return "";
        // On the last line find gives npos, and the very large length that results is cut by
        // substr to the end of the text.
        return text.substr(start, text.find('\n', start) - start);
    }
};

// Walks down from days to hours, records and one record, then back. F2 returns, F3 and F4 turn
// pages, F5 moves the selection and F6 opens it; windows 2700 to 2705 hold the labels of F1 to F6.
TEST_F(BoomLogPagesE2e, DaysHoursRecordsAndOneRecord)
{
    Seed();
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pump.Bench("request 70"), "ok");
    ASSERT_TRUE(WaitForShown(70));
    EXPECT_TRUE(WaitForText(70, 0, "第 1 页/共 1 页  共 2 条")) << Text(70, 0);
    EXPECT_EQ(Line(70, 1, 0), "序号\t记录日期");
    EXPECT_EQ(Line(70, 1, 1), "1\t2026年05月07日");
    EXPECT_EQ(Line(70, 1, 2), "2\t2026年05月06日");
    EXPECT_EQ(Line(70, 1, 3), "\t");
    EXPECT_EQ(Text(70, 2700), "导入\nＵ盘");
    // Row 1, the row F6 opens, is shown selected from the start; F5 steps one row down and wraps.
    const auto row1 = SelectedBand(70);
    // Without a real band here the comparisons below would be made against -1 and prove nothing.
    ASSERT_GT(row1.first, 0);
    Key("F5");
    const auto row2 = SelectedBand(70);
    EXPECT_GT(row2.first, row1.second);
    Key("F5");
    EXPECT_EQ(SelectedBand(70), row1);

    // The day without records: no hours, F3 to F6 blank, nothing selected.
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(71));
    EXPECT_TRUE(WaitForText(71, 0, "")) << Text(71, 0);
    EXPECT_EQ(Line(71, 1, 1), "\t");
    EXPECT_EQ(Text(71, 2705), "");
    EXPECT_EQ(Text(71, 2702), "");
    EXPECT_EQ(SelectedBand(71).first, -1);
    Key("F2");
    ASSERT_TRUE(WaitForShown(70));

    // The selection stays on row 2 while the page is away; F5 wraps it to row 1.
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(71));
    EXPECT_TRUE(WaitForText(71, 0, "第 1 页/共 1 页  共 2 条")) << Text(71, 0);
    EXPECT_EQ(Line(71, 1, 1), "1\t2026年05月07日   8时");
    EXPECT_EQ(Line(71, 1, 2), "2\t2026年05月07日   9时");
    EXPECT_EQ(SelectedBand(71), row1);

    // Hour 8: thirteen records, twelve on the first page, the 13th on the second.
    Key("F6");
    ASSERT_TRUE(WaitForShown(72));
    EXPECT_TRUE(WaitForText(72, 0, "第 1 页/共 2 页  共 13 条")) << Text(72, 0);
    EXPECT_EQ(Line(72, 1, 0), "时间\t转塔角\t∠1\t∠12\t∠23\t∠34\t∠45");
    EXPECT_EQ(Line(72, 1, 1), "26-05-07 08:10:00\t123.4\t45.0\t120.0\t90.0\t60.0\t30.0");
    EXPECT_EQ(Line(72, 1, 12), "26-05-07 08:10:11\t123.4\t46.1\t120.0\t90.0\t60.0\t30.0");
    EXPECT_EQ(Text(72, 2703), "下页");
    EXPECT_GT(SelectedBand(72).first, 0);
    Key("F4");
    EXPECT_TRUE(WaitForText(72, 0, "第 2 页/共 2 页  共 13 条")) << Text(72, 0);
    EXPECT_EQ(Line(72, 1, 1), "26-05-07 08:10:12\t123.4\t46.2\t120.0\t90.0\t60.0\t30.0");
    EXPECT_EQ(Line(72, 1, 2), "\t\t\t\t\t\t");
    // A finished hour opened again keeps its page.
    Key("F2");
    ASSERT_TRUE(WaitForShown(71));
    Key("F6");
    ASSERT_TRUE(WaitForShown(72));
    EXPECT_TRUE(WaitForText(72, 0, "第 2 页/共 2 页  共 13 条")) << Text(72, 0);
    Key("F6");  // the only row of the page: record 13
    ASSERT_TRUE(WaitForShown(73));
    // Page 73 counts through the whole day and not the hour: 13 records of hour 8 and one of hour
    // 9 make 14, so the last record of hour 8 is number 13.
    EXPECT_TRUE(WaitForText(73, 0, "第 13 页/共 14 页  共 14 条")) << Text(73, 0);
    EXPECT_EQ(Line(73, 2, 0), "时间\t08:10:12");

    // Hour 9's one record, and its decoding.
    Key("F2");
    Key("F2");
    ASSERT_TRUE(WaitForShown(71));
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(72));
    EXPECT_TRUE(WaitForText(72, 0, "第 1 页/共 1 页  共 1 条")) << Text(72, 0);
    EXPECT_EQ(Line(72, 1, 1), "26-05-07 09:00:00\t-12.3\t45.5\t120.0\t90.0\t60.0\t30.0");
    Key("F6");
    ASSERT_TRUE(WaitForShown(73));
    EXPECT_TRUE(WaitForText(73, 0, "第 14 页/共 14 页  共 14 条")) << Text(73, 0);
    // The stored 240 is shown as -15 (240 - 255) on the extending row, and 16 stays 16 on the
    // retracting row; a zero also goes on the retracting row. PWM bytes are shown times 256: 64
    // gives 16384 and 48 gives 12288.
    EXPECT_EQ(Text(73, 1),
              "臂架\t遥控值\tPWM值\t夹角\n"
              "1#展\t-15\t16384\t45.5\n1#收\t\t0\t\n"
              "2#展\t\t0\t\n2#收\t16\t12288\t120.0\n"
              "3#展\t\t0\t\n3#收\t0\t0\t90.0\n"
              "4#展\t\t0\t\n4#收\t0\t0\t60.0\n"
              "5#展\t\t0\t\n5#收\t0\t0\t30.0\n"
              "6#展\t\t0\t\n6#收\t0\t0\t");
    // The handle's 144 becomes -111 (144 - 255) and the PWM 80 becomes 20480. The angle 32891 is
    // 0x8000 + 123: the top bit is the sign, which gives -12.3. State 23 is 0x17, four flags set.
    EXPECT_EQ(Text(73, 2),
              "时间\t09:00:00\n近/遥控\t遥控\n旁通阀\t得电\n正/反泵\t正泵\n水泵\t水洗\n旋转手柄\t-111\n"
              "左旋PWM\t20480\n右旋PWM\t0\n旋转角度\t-12.3\n手动/柱面\t1/0\n自动展/收臂\t自动展臂\n\t\n\t");
    EXPECT_EQ(Text(73, 2703), "");  // the last record
    Key("F4");
    EXPECT_EQ(Text(73, 0), "第 14 页/共 14 页  共 14 条");
    Key("F3");
    // Going back from record 14 to 13 crosses from hour 9 into hour 8, and F4 gets its label
    // again.
    EXPECT_TRUE(WaitForText(73, 0, "第 13 页/共 14 页  共 14 条")) << Text(73, 0);
    EXPECT_EQ(Text(73, 2703), "下页");
}

TEST_F(BoomLogPagesE2e, ExportCopiesTheTreeTwiceAndNeedsADisk)
{
    Seed();
    fs::create_directories(fs::path(pump.RootDir()) / "硬盘");
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pump.Bench("request 70"), "ok");
    ASSERT_TRUE(WaitForShown(70));
    Key("F1");
    ASSERT_TRUE(WaitForShown(74));
    EXPECT_EQ(Text(74, 65535), "请插入Ｕ盘后，按F6“确认”键！");
    // The pump number of the controller's initial parameters: series 0x31, number 0x38373635.
    const fs::path target = fs::path(pump.RootDir()) / "硬盘" / "49BC943142453";
    // The second round exports over the copy that the first one left, which must succeed as well.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Key("F6");
        EXPECT_TRUE(WaitForText(74, 65535, "拷贝数据成功！")) << Text(74, 65535);
        // This and the F2 check must run while the message is still up, since the page returns to
        // the prompt by itself.
        EXPECT_EQ(Field(74, 2700, "fg"), "0x808080");
        EXPECT_TRUE(fs::exists(target / "20260507" / "BoomMotion_V2.db"));
        EXPECT_TRUE(fs::is_directory(target / "20260506"));
        // Greyed: F2 does nothing until the prompt is back.
        Key("F2");
        EXPECT_EQ(pump.Bench("page"), "ok 74");
        EXPECT_TRUE(WaitForText(74, 65535, "请插入Ｕ盘后，按F6“确认”键！"));
        EXPECT_EQ(Field(74, 2700, "fg"), "0xFFFFFF");
    }
    const std::string rows = "sqlite3 '" + (target / "20260507" / "BoomMotion_V2.db").string() +
                             "' 'SELECT COUNT(*) FROM tblBoomMotionLog;' 2>/dev/null";
    FILE* pipe = popen(rows.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[32] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    // Opening the copy with sqlite3 shows that it is a usable database holding all 13 + 1 seeded
    // rows.
    EXPECT_STREQ(line, "14\n");
    Key("F2");
    EXPECT_TRUE(WaitForShown(70));
}

TEST_F(BoomLogPagesE2e, AFolderThatIsNoMountedDiskGetsNothing)
{
    Seed();
    const fs::path stick = fs::path(dir.path()) / "stick";
    fs::create_directories(stick);
    // An ordinary folder named with --usb is refused because nothing is mounted there, unlike the
    // folder under the pump's root that the export test uses. The arguments have to be set before
    // the start.
    extraArguments = {"--usb", stick.string()};
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pump.Bench("request 74"), "ok");
    ASSERT_TRUE(WaitForShown(74));
    Key("F6");
    EXPECT_TRUE(WaitForText(74, 65535, "拷贝数据失败！")) << Text(74, 65535);
    EXPECT_TRUE(fs::is_empty(stick));
    EXPECT_TRUE(WaitForText(74, 65535, "请插入Ｕ盘后，按F6“确认”键！"));
}

// Everything below a folder as "relative path: content" lines (links shown as links).
std::string TreeOf(const fs::path& folder)
{
    // A file is listed with its size, so the untouched kept.db gives "kept.db: 14". The iterator
    // does not descend into linked folders.
    std::string tree;
    if (!fs::exists(folder))
        return "<none>";
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        tree += fs::relative(entry.path(), folder).string();
        // Asked first, because is_regular_file follows a link and would report the file behind it.
        if (entry.is_symlink())
            tree += " -> link";
        else if (entry.is_regular_file())
            tree += ": " + std::to_string(entry.file_size());
        tree += "\n";
    }
    return tree;
}

TEST_F(BoomLogPagesE2e, AnExportWithALinkInTheWayWritesNothingThroughIt)
{
    Seed();
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    const fs::path stick = fs::path(pump.RootDir()) / "硬盘";
    // The folder name is the pump number in decimal around the letters BC: 0x31 is 49 and
    // 0x38373635 is 943142453.
    const fs::path target = stick / "49BC943142453";
    const fs::path outside = fs::path(dir.path()) / "outside";
    struct Case {
        const char* name;
        std::function<void()> lay;
    };
    // Each case puts a single link at a different level of the path, so a check at one level
    // cannot hide a missing one at another.
    const Case cases[] = {
        {"the pump's folder a link",
         [&] {
             fs::create_directories(stick);
             fs::create_directory_symlink(outside, target);
         }},
        {"a day's folder a link",
         [&] {
             fs::create_directories(target);
             fs::create_directory_symlink(outside, target / "20260507");
         }},
        {"the database a link",
         [&] {
             fs::create_directories(target / "20260507");
             fs::create_symlink(outside / "kept.db", target / "20260507" / "BoomMotion_V2.db");
         }},
        {"the disk's folder a link without --usb", [&] { fs::create_directory_symlink(outside, stick); }},
    };
    ASSERT_EQ(pump.Bench("request 74"), "ok");
    ASSERT_TRUE(WaitForShown(74));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself and not what it points to, so this also clears the case
        // where the stick is a link. Both folders are rebuilt so that no case sees the remains of
        // another.
        fs::remove_all(stick);
        fs::remove_all(outside);
        fs::create_directories(outside);
        {
            // The inner block closes the file, so its 14 bytes are written before TreeOf takes the
            // size.
            std::ofstream kept(outside / "kept.db");
            kept << "not a database";
        }
        c.lay();
        const std::string before = TreeOf(outside);
        Key("F6");
        EXPECT_TRUE(WaitForText(74, 65535, "拷贝数据失败！")) << Text(74, 65535);
        EXPECT_EQ(TreeOf(outside), before);
        // Without this wait the next case could take this case's failure message for its own.
        EXPECT_TRUE(WaitForText(74, 65535, "请插入Ｕ盘后，按F6“确认”键！"));
    }
    // The same stick without links takes the log.
    fs::remove_all(stick);
    fs::create_directories(stick);
    // The pump has run on through all the cases, so a success now ties the failures to the links
    // and not to the folder or the page's state.
    Key("F6");
    EXPECT_TRUE(WaitForText(74, 65535, "拷贝数据成功！")) << Text(74, 65535);
    EXPECT_TRUE(fs::is_regular_file(target / "20260507" / "BoomMotion_V2.db"));
}

TEST_F(BoomLogPagesE2e, TheHourTheControllerIsInIsAlwaysReloaded)
{
    Seed();
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;
    // The year comes low byte first: EA 07 is 0x07EA, or 2026, followed by month 5, day 7 and hour
    // 9.
    ASSERT_TRUE(peer.SendLine("1C1F1202#EA07050709300000"));  // the controller's clock: 2026-05-07 09:30
    const std::string database = (LogDir() / "20260507" / "BoomMotion_V2.db").string();
    // Adds a row behind the running pump's back. Only time and hour are given, the other columns
    // stay NULL; the footer's count is all that is checked.
    auto addRecord = [&](int hour, long time) {
        const std::string command = "sqlite3 '" + database + "' \"INSERT INTO tblBoomMotionLog(dwTime, ucHour) VALUES(" +
                                    std::to_string(time) + "," + std::to_string(hour) + ");\" >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    };
    // Through the records menu, which loads the day list before page 70 has a window.
    ASSERT_EQ(pump.Bench("request 56"), "ok");
    ASSERT_TRUE(WaitForShown(56));
    Key("F5");
    Key("F5");
    Key("F6");
    ASSERT_TRUE(WaitForShown(70));
    EXPECT_TRUE(WaitForText(70, 0, "第 1 页/共 1 页  共 2 条")) << Text(70, 0);
    Key("F6");
    ASSERT_TRUE(WaitForShown(71));
    Key("F5");  // from row 1, selected on entry
    Key("F6");  // hour 9, the controller's hour
    ASSERT_TRUE(WaitForShown(72));
    EXPECT_TRUE(WaitForText(72, 0, "第 1 页/共 1 页  共 1 条")) << Text(72, 0);
    Key("F2");
    ASSERT_TRUE(WaitForShown(71));
    // 1778144400 is 09:00:00, so the new row falls at 09:01:00 in the hour just shown with one
    // record. The count of 2 below can only come from a fresh load.
    addRecord(9, 1778144400 + 60);
    Key("F6");
    ASSERT_TRUE(WaitForShown(72));
    EXPECT_TRUE(WaitForText(72, 0, "第 1 页/共 1 页  共 2 条")) << Text(72, 0);
    // A finished hour opened again is shown as it was left.
    Key("F2");
    ASSERT_TRUE(WaitForShown(71));
    Key("F5");  // wraps to hour 8
    Key("F6");
    ASSERT_TRUE(WaitForShown(72));
    EXPECT_TRUE(WaitForText(72, 0, "第 1 页/共 2 页  共 13 条")) << Text(72, 0);
    Key("F2");
    ASSERT_TRUE(WaitForShown(71));
    addRecord(8, 1778141400 + 100);
    Key("F6");
    ASSERT_TRUE(WaitForShown(72));
    // The table now holds 14 rows for hour 8, so a count still at 13 shows that the finished hour
    // was not read again.
    EXPECT_TRUE(WaitForText(72, 0, "第 1 页/共 2 页  共 13 条")) << Text(72, 0);
}

}  // namespace boomlogpages
