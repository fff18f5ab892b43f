// The pictures made at build time: registered by id with their sizes, drawn (not blank), and
// made the same on every run of the generator.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include "platform/Gdi.h"
#include "resources/GeneratedPictures.h"
#include "tests/support/E2e.h"

namespace {
struct Pixels {
    int width = 0;
    int height = 0;
    // Stored row by row without padding: pixel (2, 1) of a 640-wide picture is element 1 * 640 + 2
    // = 642.
    std::vector<uint32_t> p;
    uint32_t at(int x, int y) const { return p[static_cast<size_t>(y) * width + x]; }
};

// Returns a copy that outlives the bitmap, or a 0 by 0 picture when there is none for the id.
Pixels Load(UINT id)
{
    Pixels out;
    HBITMAP bitmap = LoadBitmapResource(id);
    if (!bitmap)
        return out;
    BITMAP info{};
    GetObject(bitmap, sizeof(info), &info);
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    const auto* bits = static_cast<const uint32_t*>(info.bmBits);
    // The copy must come before DeleteObject, which frees the bits. It takes each pixel as 32
    // bits, with rows following each other directly.
    out.p.assign(bits, bits + static_cast<size_t>(out.width) * out.height);
    DeleteObject(bitmap);
    return out;
}

// Right and bottom are exclusive. A result of size 1 means that the area is one plain colour.
std::set<uint32_t> ColoursIn(const Pixels& px, int left, int top, int right, int bottom)
{
    std::set<uint32_t> colours;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            colours.insert(px.at(x, y));
    return colours;
}

TEST(GeneratedPictures, StartScreenAndTitleStripAreRegisteredWithTheirSizes)
{
    // Each test registers the pictures itself, so none depends on another having run first.
    RegisterGeneratedPictures();
    struct Case {
        UINT id;
        int width, height;
    } cases[] = {{130, 640, 480}, {141, 576, 47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(HasBitmapResource(c.id));
        const Pixels px = Load(c.id);
        EXPECT_EQ(px.width, c.width);
        EXPECT_EQ(px.height, c.height);
        EXPECT_GT(ColoursIn(px, 0, 0, px.width, px.height).size(), 20u) << "a drawn picture, not a plain fill";
    }
    // The id table is checked as well as the registered bitmaps, since the two could disagree.
    std::set<unsigned> ids(kGeneratedPictureIds, kGeneratedPictureIds + kGeneratedPictureCount);
    EXPECT_TRUE(ids.count(130) && ids.count(141));
}

TEST(GeneratedPictures, TheStartScreenLeavesTheStatusBandPlainAndTheStripHasItsLogoLeft)
{
    RegisterGeneratedPictures();
    const Pixels start = Load(130);
    // A failed load has width 0 and no pixels, so the test must stop here before ColoursIn indexes
    // into it.
    ASSERT_EQ(start.width, 640);
    // Covers the full width of rows 440 to 479; a single pixel drawn there in another colour would
    // make the count 2.
    EXPECT_EQ(ColoursIn(start, 0, 440, 640, 480).size(), 1u) << "the start-up dialog's lines stand at y 440";
    EXPECT_GT(ColoursIn(start, 200, 60, 440, 260).size(), 20u) << "the emblem";
    EXPECT_GT(ColoursIn(start, 100, 280, 540, 330).size(), 20u) << "the title text";

    const Pixels strip = Load(141);
    ASSERT_EQ(strip.width, 576);
    EXPECT_GT(ColoursIn(strip, 0, 0, 48, 44).size(), 10u) << "the logo at the left end";
    EXPECT_EQ(ColoursIn(strip, 200, 0, 576, 40).size(), 1u) << "plain where the titles stand";
}

TEST(GeneratedPictures, RegisteringAgainGivesTheSamePixels)
{
    RegisterGeneratedPictures();
    const Pixels first = Load(130);
    RegisterGeneratedPictures();
    // Comparing the vectors covers the number of pixels and the value of each one.
    EXPECT_EQ(Load(130).p, first.p);
}

// Read as binary, so the comparison is byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GeneratedPictures, TheGeneratorMakesTheSameSourceOnEveryRun)
{
    const std::string generator = std::string(PUMP_BUILD_DIR) + "/resources/picture-generator";
    const std::string built = std::string(PUMP_BUILD_DIR) + "/resources/GeneratedPictures.cpp";
    ASSERT_TRUE(std::filesystem::exists(generator));
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pictures-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string font = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    // The font is an optional last argument; the leading space separates it from the output path
    // in the command line.
    const std::string fontArg = std::filesystem::exists(font) ? " " + font : "";
    const std::string a = (dir / "a.cpp").string();
    const std::string b = (dir / "b.cpp").string();
    const std::string run = testsupport::ShellProgram(generator) + " ";
    ASSERT_EQ(std::system((run + a + fontArg).c_str()), 0);
    ASSERT_EQ(std::system((run + b + fontArg).c_str()), 0);
    const std::string first = ReadFile(a);
    // Two unreadable files would both come back empty and compare equal; the minimum size rules
    // that out.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(first, ReadFile(b));
    // Without the font argument this run may draw its text differently from the build, so the
    // built source is compared only when the font was passed.
    if (!fontArg.empty()) {
        EXPECT_EQ(first, ReadFile(built)) << "the build used the same font";
    }
    std::filesystem::remove_all(dir);
}
}  // namespace
