// Files that are no files: a FIFO or a link to /dev/zero where the display expects one of the
// files it reads at start. The display starts to the run page, says on standard error what it
// did not read, keeps answering and ends on quit; the thing in the file's place stays as it was.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace {

enum class Kind { Fifo, LinkToDevZero };

struct Hostile {
    const char* file;  // below the device root
    Kind kind;
};

const Hostile kHostile[] = {
    {"VornZN/languages/CH/stringbox.ini", Kind::Fifo},
    {"VornZN/EmacSetting.ini", Kind::Fifo},
    {"VornZN/ServicePasswords.ini", Kind::Fifo},
    {"VornZN/KavoInfo.txt", Kind::Fifo},
    {"VornKW/Ch_En.vorn", Kind::Fifo},
    {"VornKW/InitParam.vorn", Kind::Fifo},
    {"VornKW/DestroySupFile.vorn", Kind::Fifo},
    {"VornKW/TimeQuery.vorn", Kind::Fifo},
    {"VornKW/BoomMotionLog/20260507/BoomMotion_V2.db", Kind::Fifo},
    {"VornZN/EmacSetting.ini", Kind::LinkToDevZero},
    {"VornZN/ServicePasswords.ini", Kind::LinkToDevZero},
    {"VornZN/languages/CH/stringbox.ini", Kind::LinkToDevZero},
};

// One boom motion record of 2026-05-07 09:30:00, as the controller sends it in six frames.
std::vector<std::string> BoomRecordLines(int sequence)
{
    char s[3];
    std::snprintf(s, sizeof s, "%02X", sequence & 0xFF);
    const std::string n = s;
    return {"1C1F1836#" + n + "EA070507091E00", "1C1F1834#" + n + "7B005802000000", "1C1F1833#" + n + "00000000000000",
            "1C1F1832#" + n + "00004000000000", "1C1F1831#" + n + "0110F000000000", "1C1F1835#" + n + "00000000000000"};
}

class HostileFiles : public testsupport::ControllerE2e, public ::testing::WithParamInterface<Hostile> {
protected:
    HostileFiles() : ControllerE2e("pump-hostile") { setenv("TZ", "UTC", 1); }

    std::string Host(const char* file) const { return pump.RootDir() + "/" + file; }

    // The device root as a first start leaves it, with the thing in the file's place.
    void Prepare()
    {
        const fs::path root = pump.RootDir();
        fs::create_directories(root / "VornKW");
        fs::copy(fs::path(PUMP_BUILD_DIR) / "resources" / "VornZN", root / "VornZN", fs::copy_options::recursive);
        const fs::path file = Host(GetParam().file);
        fs::create_directories(file.parent_path());
        fs::remove(file);
        if (GetParam().kind == Kind::Fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        else
            fs::create_symlink("/dev/zero", file);
    }

    // Still a FIFO, or still the link to /dev/zero.
    void ExpectStillInPlace()
    {
        const fs::path file = Host(GetParam().file);
        if (GetParam().kind == Kind::Fifo) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
        } else {
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status(file)));
            EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
        }
    }
};

TEST_P(HostileFiles, TheStartReachesTheRunPageSaysWhatItDidNotReadAndEndsOnQuit)
{
    Prepare();
    if (HasFatalFailure())
        return;
    PlayStartUpToTheRunPage();
    if (HasFatalFailure())
        return;

    // A boom record of that day: acknowledged, whatever its database is.
    for (const std::string& line : BoomRecordLines(5))
        ASSERT_TRUE(peer.SendLine(line));
    EXPECT_TRUE(peer.WaitForFrame(
        [](const CanFrameRecord& f) { return testsupport::frames::FrameId(f) == 0x1C1F1830 && f.data[0] == 5; },
        kTimeoutMs))
        << pump.Stderr();

    const std::string said = std::string(GetParam().file) + ": " +
                             (GetParam().kind == Kind::Fifo ? "a FIFO" : "a character device") +
                             ", not a regular file; not read\n";
    EXPECT_TRUE(WaitUntil(
        [&] {
            peer.ReadFramesFor(20);
            return pump.Stderr().find(said) != std::string::npos;
        },
        kTimeoutMs))
        << said << " in:\n" << pump.Stderr();
    EXPECT_EQ(pump.Bench("page"), "ok 3");
    EXPECT_EQ(pump.Bench("quit"), "ok");
    EXPECT_EQ(pump.WaitForExit(kTimeoutMs), std::optional<int>(0)) << pump.Stderr();
    ExpectStillInPlace();
}

std::string CaseName(const ::testing::TestParamInfo<Hostile>& info)
{
    std::string name = info.param.kind == Kind::Fifo ? "FifoAs_" : "DevZeroAs_";
    const std::string file = info.param.file;
    for (char c : file.substr(file.find('/') + 1))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, ::testing::ValuesIn(kHostile), CaseName);

}  // namespace
