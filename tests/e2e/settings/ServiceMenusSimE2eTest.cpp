// The service menus and page 44 on the built-in controller simulator: from the run page through
// the password panel to page 44, which takes the simulator's group 3 and turns editable; an
// edit reaches the bus (seen in the display's CAN log).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include "tests/support/E2e.h"

using testsupport::WaitUntil;

namespace {

class ServiceMenusSimE2e : public ::testing::Test {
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

    testsupport::TempDir dir{"pump-menus-sim"};
    testsupport::PumpProcess pump{dir};
};

TEST_F(ServiceMenusSimE2e, Page44TakesTheSimulatorsValuesAndSendsAnEdit)
{
    const std::string log = dir.Join("can.log");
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
    // the simulator's machine has a remote control: the current rows are selectable
    EXPECT_NE(Window(7013).find("\"bg\":\"0x800000\""), std::string::npos) << Window(7013);
    Press("F5");
    Press("F6");
    ASSERT_TRUE(WaitForPage(44));
    // editable: the cursor's magenta on row 0 and the simulator's values in the rows
    ASSERT_TRUE(WaitUntil([&] { return Window(24450).find("\"fg\":\"0xFF00FF\"") != std::string::npos; }, kTimeoutMs, 20))
        << Window(24450);
    EXPECT_NE(Window(24451).find("\"text\":\"12000\""), std::string::npos) << Window(24451);
    EXPECT_NE(Window(24459).find("\"text\":\"52000\""), std::string::npos) << Window(24459);
    // row 1: 12000 -> 22000, sent in 0x17/0x22 (bytes 16-17: 0x55F0)
    Press("F6");
    Press("F5");
    Press("F6");
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ReadTextFile(log).find("1C1F1722#F055") != std::string::npos; },
                          kTimeoutMs, 50))
        << "no edited value frame in the CAN log";
    EXPECT_NE(Window(24451).find("\"text\":\"22000\""), std::string::npos) << Window(24451);
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
