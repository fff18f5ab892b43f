// The digit under the edit cursor of page 10 seen in the screen shot, on the built-in controller
// simulator, in Chinese and in English: walked over the row with F4, the cursor cell moves one
// digit at a time and the row's fully lit magenta pixels stay those of the row's own text, so no
// digit is drawn twice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include "tests/support/E2e.h"
#include "tests/support/ShotImage.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CursorDigitSimE2e : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kTimeoutMs = 20000;

    void Start(int language)
    {
        fs::create_directories(pump.RootDir() + "/VornKW");
        FILE* file = std::fopen((pump.RootDir() + "/VornKW/Ch_En.vorn").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputc(language, file);
        std::fclose(file);
        ASSERT_TRUE(pump.StartOnCan("sim"));
        ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
        ASSERT_TRUE(WaitUntil([&] { return pump.Bench("page") == "ok 3"; }, kTimeoutMs, 20)) << pump.Stderr();
    }
    void Press(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(130));
        ASSERT_EQ(pump.Bench("key none"), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(130));
    }
    // The edited row of page 10: the label drawn magenta once the page is editable.
    bool FindEditedRow(Box& row, std::string& text)
    {
        static const std::regex window(
            R"re(\{"id":\d+,"class":"CColorLabel","rect":\[(\d+),(\d+),(\d+),(\d+)\],"text":"([^"]*)","fg":"0xFF00FF","bg":"0x000000"[^}]*"page":10\})re");
        const std::string screen = pump.Bench("screen");
        std::smatch m;
        if (!std::regex_search(screen, m, window))
            return false;
        row = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        text = m[5];
        return true;
    }
    bool Shoot(testsupport::ShotImage& image)
    {
        const std::string path = dir.Join("shot.png");
        return pump.Bench("shot " + path) == "ok" && image.Load(path);
    }
    // The row's fully lit magenta pixels, and the box of its white (the cursor cell).
    static std::string Magenta(const testsupport::ShotImage& image, const Box& row, Box& white)
    {
        std::string art;
        white = {row.right, row.bottom, row.left, row.top};
        for (int y = row.top; y < row.bottom; ++y) {
            for (int x = row.left; x < row.right; ++x) {
                const testsupport::Rgb p = image.At(x, y);
                art += p == testsupport::Rgb{255, 0, 255} ? '#' : '.';
                if (p == testsupport::Rgb{255, 255, 255}) {
                    white.left = std::min(white.left, x);
                    white.top = std::min(white.top, y);
                    white.right = std::max(white.right, x + 1);
                    white.bottom = std::max(white.bottom, y + 1);
                }
            }
            art += '\n';
        }
        return art;
    }

    testsupport::TempDir dir{"pump-cursordigit"};
    testsupport::PumpProcess pump{dir};
};

TEST_P(CursorDigitSimE2e, Page10RowReadsAsItsOwnTextWhileItsDigitsAreWalked)
{
    Start(GetParam());
    ASSERT_EQ(pump.Bench("request 10"), "ok");
    Box row;
    std::string text;
    ASSERT_TRUE(WaitUntil([&] { return FindEditedRow(row, text); }, kTimeoutMs, 50)) << pump.Bench("screen");
    ASSERT_GE(text.size(), 5u) << text;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(text[static_cast<size_t>(i)] >= '0' && text[static_cast<size_t>(i)] <= '9') << text;

    // The cursor on the first digit: its cell is one digit wide.
    testsupport::ShotImage image;
    Box first;
    std::string plain;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!Shoot(image))
                return false;
            plain = Magenta(image, row, first);
            return first.right > first.left;
        },
        kTimeoutMs, 50));
    const int advance = first.right - first.left;
    ASSERT_GT(advance, 0);
    ASSERT_NE(plain.find('#'), std::string::npos);

    for (int c = 1; c <= 4; ++c) {
        SCOPED_TRACE(testing::Message() << "cursor digit " << c << " of \"" << text << "\"");
        Press("F4");
        Box cell;
        std::string shown;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (!Shoot(image))
                    return false;
                shown = Magenta(image, row, cell);
                return cell.left >= first.left + c * advance;
            },
            kTimeoutMs, 50))
            << cell.left;
        EXPECT_EQ(cell.left, first.left + c * advance);
        EXPECT_EQ(cell.right - cell.left, advance);
        EXPECT_EQ(shown, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CursorDigitSimE2e, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param == 0 ? "Chinese" : "English"; });

}  // namespace
