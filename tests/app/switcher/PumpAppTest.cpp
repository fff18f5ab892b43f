// The application object: the commissioning mode decided at start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include "app/PumpApp.h"
#include "tests/app/switcher/FakePages.h"

namespace {

// ASSERT_NE needs a void function and leaves only this helper; the calling test goes on after the
// failure.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Only Enable=1 under [PumpTest] without the finished marker gives mode 1. Enable=2 gives 0, and
// Enable=0 under [Server] does not hide the later Enable=1 of the right section.
TEST(PumpTestModeDecision, MarkerAndPumpTestIniDecide)
{
    struct Case {
        const char* name;
        bool finishedMarker;
        const char* ini;  // null: no PumpTest.ini
        BYTE mode;
    } cases[] = {
        {"no files", false, nullptr, 0},
        {"enabled", false, "[PumpTest]\nEnable=1\n", 1},
        {"enabled among others", false, "[Server]\nEnable=0\n[PumpTest]\nStation=2\nEnable=1\n", 1},
        {"finished marker wins", true, "[PumpTest]\nEnable=1\n", 0},
        {"marker alone", true, nullptr, 0},
        {"enable 2", false, "[PumpTest]\nEnable=2\n", 0},
        {"enable 0", false, "[PumpTest]\nEnable=0\n", 0},
        {"no key", false, "[PumpTest]\nStation=1\n", 0},
        {"other section only", false, "[Server]\nEnable=1\n", 0},
        {"not a number", false, "[PumpTest]\nEnable=yes\n", 0},
        {"empty file", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row gives it an empty device root, so files of one case cannot
        // decide the next.
        StartupFixture fixture;
        if (c.finishedMarker)
            WriteFile(fixture.DeviceFile("VornKW/PumpTestFinished.sign"), "");
        // A null ini writes no file, while "" creates an empty one; the two are separate cases.
        if (c.ini)
            WriteFile(fixture.DeviceFile("VornZN/PumpTest.ini"), c.ini);
        EXPECT_EQ(DecidePumpTestMode(), c.mode);
    }
}

TEST(PumpApp, IsTheProgramsApplicationObject)
{
    EXPECT_EQ(AfxGetApp(), &theApp);
}

}  // namespace
