// The display's identity as the controller sees it: the bytes of the device's KavoInfo.txt, read
// at start, go out in the identity, information and version frames once the run page is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include "tests/support/ControllerScript.h"

namespace fs = std::filesystem;
using namespace testsupport::frames;

namespace {

constexpr uint32_t CAN_DISPLAY_VERSION = 0x1C1F1303;
constexpr uint32_t CAN_DISPLAY_INFO = 0x1C1F1305;

class DisplayIdentity : public testsupport::ControllerE2e {
protected:
    DisplayIdentity() : ControllerE2e("pump-identity") {}

    // The resource folder as shipped, with an identity file of the test's own.
    void PrepareResources(const std::string& identity)
    {
        const fs::path folder = fs::path(pump.RootDir()) / "VornZN";
        fs::create_directories(folder);
        fs::copy(fs::path(PUMP_SOURCE_DIR) / "resources" / "VornZN", folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ofstream(folder / "KavoInfo.txt", std::ios::binary) << identity;
    }
};

// Two characters of the identity make one byte: (x * 16 + y) mod 256.
constexpr uint8_t Pair(char x, char y) { return static_cast<uint8_t>(x * 16 + y); }

TEST_F(DisplayIdentity, TheIdentityFileTravelsInTheDisplaysFrames)
{
    // Byte 18 is a line feed (10): the layout with a two-character sixth pair.
    const std::string identity = "DSP640B0913N004711\n";
    PrepareResources(identity);
    PlayStartUpToTheRunPage();
    ASSERT_FALSE(HasFatalFailure());

    std::map<uint32_t, CanFrameRecord> seen;
    ASSERT_TRUE(peer.WaitForFrame(
        [&](const CanFrameRecord& f) {
            const uint32_t id = FrameId(f);
            if (id == CAN_DISPLAY_IDENTITY || id == CAN_DISPLAY_INFO || id == CAN_DISPLAY_VERSION)
                seen[id] = f;
            return seen.size() == 3;
        },
        kTimeoutMs))
        << pump.Stderr();

    const char* b = identity.c_str();
    const uint8_t expectedIdentity[8] = {Pair(b[0], b[1]), Pair(b[2], b[3]),   Pair(b[4], b[5]), Pair(b[6], b[7]),
                                         Pair(b[8], b[9]), Pair(b[10], b[11]), 0xFF,             0xFF};
    const uint8_t expectedInfo[8] = {Pair(b[12], b[13]), static_cast<uint8_t>(b[14]), 0, 0, 0, 0, 0, 0};
    // The display program's version 7.12, then the identity's last three bytes.
    const uint8_t expectedVersion[8] = {7, 12, 0, 0, Pair(b[15], b[16]), static_cast<uint8_t>(b[17]), 0, 0};
    const struct {
        uint32_t id;
        const uint8_t* bytes;
    } cases[] = {{CAN_DISPLAY_IDENTITY, expectedIdentity},
                 {CAN_DISPLAY_INFO, expectedInfo},
                 {CAN_DISPLAY_VERSION, expectedVersion}};
    for (const auto& c : cases)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(seen[c.id].data[i], c.bytes[i]) << std::hex << c.id << " byte " << i;
    EXPECT_EQ(pump.Bench("quit"), "ok");
}

}  // namespace
