// The pages of the boom parameters and the controller clock on the built-in controller
// simulator: each opened from the parameter menu turns editable on the simulator's frames, an
// edit is what the simulator sends back afterwards, page 41's set zero reaches the bus, and a
// year set on page 39 becomes the simulator's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include "tests/support/E2e.h"

using testsupport::WaitUntil;

namespace {

class BoomPagesSimE2e : public ::testing::Test {
protected:
    static constexpr int kTimeoutMs = 20000;

    void Press(const std::string& key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(pump.Bench("key " + key), "ok");
            std::this_thread::sleep_for(std::chrono::milliseconds(130));
            ASSERT_EQ(pump.Bench("key none"), "ok");
            std::this_thread::sleep_for(std::chrono::milliseconds(130));
        }
    }
    bool WaitForPage(int page)
    {
        return WaitUntil([&] { return pump.Bench("page") == "ok " + std::to_string(page); }, kTimeoutMs, 20);
    }
    std::string Window(int id)
    {
        const std::string screen = pump.Bench("screen");
        const std::string key = "{\"id\":" + std::to_string(id) + ",";
        const size_t at = screen.find(key);
        return at == std::string::npos ? std::string() : screen.substr(at, screen.find('}', at) - at + 1);
    }
    bool WaitForMagenta(int id)
    {
        return WaitUntil([&] { return Window(id).find("\"fg\":\"0xFF00FF\"") != std::string::npos; }, kTimeoutMs, 20);
    }
    std::string Text(int id)
    {
        const std::string w = Window(id);
        const size_t at = w.find("\"text\":\"");
        return at == std::string::npos ? std::string() : w.substr(at + 8, w.find('"', at + 8) - at - 8);
    }
    void OpenParameterMenu()
    {
        ASSERT_TRUE(pump.StartOnCan("sim", {"--can-log", log}));
        ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
        ASSERT_TRUE(WaitForPage(3)) << pump.Stderr();
        Press("F6");
        ASSERT_TRUE(WaitForPage(24));
        Press("F5");
        Press("F6");
        ASSERT_TRUE(WaitForPage(23));
        Press("F6");
        const char* digits = "52947061";
        for (int i = 0; i < 8; ++i) {
            const int d = digits[i] - '0';
            if (d <= 5)
                Press("F4", d);
            else
                Press("F5", 10 - d);
            if (i < 7)
                Press("F3");
        }
        Press("F6");
        ASSERT_TRUE(WaitForPage(25)) << pump.Stderr();
    }
    // From the menu's row 0 to `row`, then F6.
    void OpenRow(int row, int page)
    {
        Press("F5", row);
        Press("F6");
        ASSERT_TRUE(WaitForPage(page));
    }
    void BackToMenu()
    {
        Press("F2");
        ASSERT_TRUE(WaitForPage(25));
        // the menu's cursor stays on the row it opened: back to row 0
        Press("F4", cursorRow);
    }
    // A parameter status frame in the CAN log whose byte `index` has `bit`.
    bool LogHasStatusBit(int index, int bit)
    {
        std::istringstream lines(testsupport::ReadTextFile(log));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t at = line.find("1C1F1703#");
            if (at == std::string::npos || line.size() < at + 9 + 2 * (index + 1))
                continue;
            const int byte = std::stoi(line.substr(at + 9 + 2 * index, 2), nullptr, 16);
            if (byte & bit)
                return true;
        }
        return false;
    }

    testsupport::TempDir dir{"pump-boompages-sim"};
    testsupport::PumpProcess pump{dir};
    std::string log = dir.Join("can.log");
    int cursorRow = 0;
};

TEST_F(BoomPagesSimE2e, EveryPageTurnsEditableOnTheSimulatorAndItsEditsComeBack)
{
    OpenParameterMenu();
    if (HasFatalFailure())
        return;
    // 41: editable at the ninth frame, then the set zero on row 2
    OpenRow(2, 41);
    ASSERT_TRUE(WaitForMagenta(24150)) << Window(24150);
    Press("F6", 2);
    Press("F4");
    EXPECT_TRUE(WaitUntil([&] { return LogHasStatusBit(2, 0x02); }, kTimeoutMs, 50)) << "no set-zero bit on the bus";
    EXPECT_EQ(pump.Bench("page"), "ok 41");
    cursorRow = 2;
    BackToMenu();
    // 12 and 14: the first range row under the cursor once editable
    OpenRow(3, 12);
    ASSERT_TRUE(WaitForMagenta(4658)) << Window(4658);
    cursorRow = 3;
    BackToMenu();
    OpenRow(4, 14);
    ASSERT_TRUE(WaitForMagenta(4858)) << Window(4858);
    cursorRow = 4;
    BackToMenu();
    // 16: row 0 edited to 3000 (its limit), sent, and shown again from the simulator's values
    OpenRow(5, 16);
    ASSERT_TRUE(WaitForMagenta(5310)) << Window(5310);
    const std::string before = Text(5310);
    ASSERT_FALSE(before.empty());
    Press("F5");  // the first digit 0 -> 1: 1xxxx, stored as 3000
    Press("F6");
    ASSERT_TRUE(WaitUntil([&] { return Text(5310) == "3000"; }, kTimeoutMs, 20)) << Window(5310);
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ReadTextFile(log).find("1C1F1737#B80B") != std::string::npos; },
                          kTimeoutMs, 50));
    cursorRow = 5;
    BackToMenu();
    Press("F5", 5);
    Press("F6");
    ASSERT_TRUE(WaitForPage(16));
    ASSERT_TRUE(WaitForMagenta(5310));
    EXPECT_EQ(Text(5310), "03000");  // under the cursor, as edited
    // F3: page 17 editable at once
    Press("F3");
    ASSERT_TRUE(WaitForPage(17));
    EXPECT_TRUE(WaitForMagenta(5510)) << Window(5510);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(BoomPagesSimE2e, Page38OpensWaitingFromPage10AndTurnsEditable)
{
    OpenParameterMenu();
    if (HasFatalFailure())
        return;
    OpenRow(1, 44);
    ASSERT_TRUE(WaitForMagenta(24450));
    Press("F3");
    ASSERT_TRUE(WaitForPage(9));
    Press("F3");
    ASSERT_TRUE(WaitForPage(10));
    Press("F3");
    ASSERT_TRUE(WaitForPage(38));
    ASSERT_TRUE(WaitForMagenta(23850)) << Window(23850);
    EXPECT_FALSE(Text(23853).empty());
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

TEST_F(BoomPagesSimE2e, AYearSetOnPage39BecomesTheSimulatorsClock)
{
    OpenParameterMenu();
    if (HasFatalFailure())
        return;
    OpenRow(0, 39);
    // editable once more than four clock frames came: F6 starts the setting
    ASSERT_TRUE(WaitUntil([&] { return Window(7305).find("\"fg\":\"0xFFFFFF\"") != std::string::npos; }, kTimeoutMs, 50));
    const int year = std::stoi(Text(7310));
    Press("F6");
    Press("F3", 3);
    Press("F4");  // the units digit
    const int set = year / 10 * 10 + (year % 10 + 1) % 10;
    ASSERT_EQ(Text(7310), std::to_string(set));
    Press("F6");  // on to the month
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Press("F2");
    ASSERT_TRUE(WaitForPage(25));
    Press("F6");
    ASSERT_TRUE(WaitForPage(39));
    // the page shows the controller's clock again, which now holds the new year
    EXPECT_TRUE(WaitUntil([&] { return Text(7310) == std::to_string(set); }, kTimeoutMs, 50)) << Window(7310);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
