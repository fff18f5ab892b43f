// Seeding the device's resource folder from the shipped one.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include "platform/Files.h"
#include "resources/ResourceFolder.h"
#include "tests/support/E2e.h"

namespace fs = std::filesystem;
using testsupport::ReadTextFile;
using testsupport::TempDir;

namespace {
// Parent folders are made first because ofstream does not create them. The stream is a temporary,
// so the file is flushed and closed before the function returns.
void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class SeedTest : public ::testing::Test {
protected:
    // Builds a small shipped tree with a file at the top, a nested file and an empty folder, next
    // to a device folder that has no resources yet.
    void SetUp() override
    {
        WriteFile(dir.Join("shipped/KavoInfo.txt"), "0123456789012345678");
        WriteFile(dir.Join("shipped/languages/EN/stringbox.ini"), "[1]\nx\n");
        // Left empty on purpose for the copy test: a copy that went by files alone would lose this
        // folder.
        fs::create_directories(dir.Join("shipped/WiresImage"));
        fs::create_directories(dir.Join("device"));
    }
    TempDir dir{"pump-seed"};
};

TEST_F(SeedTest, CopiesTheWholeTreeWhenTheFolderIsMissing)
{
    std::string error;
    ASSERT_TRUE(SeedResourceFolderFrom(dir.Join("shipped"), dir.Join("device/VornZN"), &error)) << error;
    EXPECT_EQ(ReadTextFile(dir.Join("device/VornZN/KavoInfo.txt")), "0123456789012345678");
    EXPECT_EQ(ReadTextFile(dir.Join("device/VornZN/languages/EN/stringbox.ini")), "[1]\nx\n");
    EXPECT_TRUE(fs::is_directory(dir.Join("device/VornZN/WiresImage")));
    // The .seeding folder next to the target holds an unfinished copy, so none may remain after
    // success.
    EXPECT_FALSE(fs::exists(dir.Join("device/VornZN.seeding")));
}

TEST_F(SeedTest, LeavesAnExistingFolderAsItIs)
{
    // The text differs from the shipped file, so any overwriting would show.
    WriteFile(dir.Join("device/VornZN/KavoInfo.txt"), "changed on the device");
    std::string error;
    ASSERT_TRUE(SeedResourceFolderFrom(dir.Join("shipped"), dir.Join("device/VornZN"), &error)) << error;
    EXPECT_EQ(ReadTextFile(dir.Join("device/VornZN/KavoInfo.txt")), "changed on the device");
    // The existing folder is not topped up either: entries it lacks stay missing.
    EXPECT_FALSE(fs::exists(dir.Join("device/VornZN/languages")));
}

TEST_F(SeedTest, AHalfCopyLeftByAnEarlierRunIsReplaced)
{
    // The shipped tree has no partial.txt, so finding it in the result would mean that the old
    // half copy had been reused.
    WriteFile(dir.Join("device/VornZN.seeding/partial.txt"), "cut short");
    std::string error;
    ASSERT_TRUE(SeedResourceFolderFrom(dir.Join("shipped"), dir.Join("device/VornZN"), &error)) << error;
    EXPECT_FALSE(fs::exists(dir.Join("device/VornZN/partial.txt")));
    EXPECT_EQ(ReadTextFile(dir.Join("device/VornZN/KavoInfo.txt")), "0123456789012345678");
}

TEST_F(SeedTest, MissingSourceOrAFileInTheWayIsReported)
{
    std::string error;
    EXPECT_FALSE(SeedResourceFolderFrom(dir.Join("nothing-here"), dir.Join("device/VornZN"), &error));
    // The message has to name the missing source, and the failed call must not leave an empty
    // target, since a later run would take that for an existing folder.
    EXPECT_NE(error.find("nothing-here"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.Join("device/VornZN")));

    // An ordinary file under the target's name is not an existing resource folder: the call must
    // fail and leave the file untouched.
    WriteFile(dir.Join("device/VornZN"), "a file");
    // Cleared because the first failure filled it; the old text would otherwise satisfy the check
    // below.
    error.clear();
    EXPECT_FALSE(SeedResourceFolderFrom(dir.Join("shipped"), dir.Join("device/VornZN"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadTextFile(dir.Join("device/VornZN")), "a file");
}

TEST_F(SeedTest, SeedsTheDeviceRootsFolderFromTheShippedResources)
{
    // Must come before the seeding call, which takes no target path and works under the device
    // root.
    SetDeviceRoot(dir.Join("device"));
    std::string error;
    ASSERT_TRUE(SeedResourceFolder(&error)) << error;
    // Checked on its own first; the loop below then compares only the names at the top level, not
    // the contents.
    EXPECT_TRUE(fs::is_directory(dir.Join("device/VornZN")));
    // the source tree's folder, as shipped: same entries at the top
    for (const fs::directory_entry& entry : fs::directory_iterator(PUMP_SOURCE_DIR "/resources/VornZN"))
        EXPECT_TRUE(fs::exists(dir.Join("device/VornZN") + "/" + entry.path().filename().string()))
            << entry.path();
}
}  // namespace
