// The socketcan: backend on a Linux CAN interface (a virtual one, vcan0, where it exists).
#include <cstring>
#include <gtest/gtest.h>
#include <linux/can.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "platform/Devices.h"
#include "tests/support/E2e.h"

namespace {
// Sends frames between two socketcan: backends on one interface, an extended frame one way and a
// standard frame back. That test first probes for CAN sockets and the interface, and skips with
// the reason where either is missing. The test for a missing interface needs neither and runs
// everywhere.
constexpr const char* kInterface = "vcan0";

// Skips unless the kernel has CAN sockets and the interface exists.
bool CanSocketsAvailable(std::string& why)
{
    int fd = ::socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (fd < 0) {
        why = std::string("this kernel has no CAN sockets (") + std::strerror(errno) + ")";
        return false;
    }
    ifreq request{};
    // One byte less than the field, so the zeroed last byte stays as the terminator.
    std::strncpy(request.ifr_name, kInterface, IFNAMSIZ - 1);
    bool present = ::ioctl(fd, SIOCGIFINDEX, &request) == 0;
    ::close(fd);
    if (!present)
        why = std::string("no CAN interface ") + kInterface + " (ip link add dev vcan0 type vcan)";
    return present;
}

TEST(SocketCan, ExtendedAndStandardFramesTravelBetweenTwoSockets)
{
    std::string why;
    if (!CanSocketsAvailable(why))
        GTEST_SKIP() << why;
    std::string error;
    std::unique_ptr<CanBackend> display = OpenCanBackend(std::string("socketcan:") + kInterface, &error);
    ASSERT_TRUE(display) << error;
    // By default Linux hands a frame sent on one raw CAN socket to the other sockets of the same
    // interface, so no second machine is needed.
    std::unique_ptr<CanBackend> controller = OpenCanBackend(std::string("socketcan:") + kInterface, &error);
    ASSERT_TRUE(controller) << error;

    CanFrameRecord sent;
    sent.id = 0x9C1F1704;
    // First and last byte are set, to show a shifted or cut data field.
    sent.data[0] = 0x12;
    sent.data[7] = 0x34;
    ASSERT_TRUE(display->Send(sent));
    CanFrameRecord got;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return controller->Receive(got); }, 5000, 2));
    EXPECT_EQ(got.id, 0x9C1F1704u);
    EXPECT_EQ(got.data[0], 0x12);
    EXPECT_EQ(got.data[7], 0x34);

    CanFrameRecord standard;
    standard.id = 0x123;
    standard.data[1] = 0x56;
    ASSERT_TRUE(controller->Send(standard));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return display->Receive(got); }, 5000, 2));
    EXPECT_EQ(got.id, 0x123u);
    EXPECT_EQ(got.data[1], 0x56);
    // By default a raw socket does not get its own frames back, so the one this side sent must not
    // turn up either.
    EXPECT_FALSE(display->Receive(got));  // nothing else waits, and the read does not block
}

TEST(SocketCan, MissingInterfaceFailsWithAReason)
{
    std::string error;
    EXPECT_FALSE(OpenCanBackend("socketcan:nosuchcan9", &error));
    EXPECT_FALSE(error.empty());
    // Linux interface names hold at most 15 characters; this one has 34.
    EXPECT_FALSE(OpenCanBackend("socketcan:name-far-too-long-for-an-interface", &error));
}
}  // namespace
