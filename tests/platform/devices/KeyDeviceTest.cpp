// "KEY1:" with the bench and evdev backends.
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

using testsupport::TempDir;

namespace {
// Drives the key device through CreateFile and ReadFile with two sources of keys: the bench
// backend, fed by SetSharedKeyState, and the evdev backend, fed with input events through a FIFO.
// ConfigureKeyDevice has to come before OpenKeys, because the open is what uses the chosen
// backend. Readings go through ReadKeyState, and NextChange repeats it until something new
// arrives. A state is active low: 0xFF is idle and a held key clears its bit. The chosen backend
// and the shared state belong to the whole process, so the tests set them up first and go back to
// "bench" after using another.
HANDLE OpenKeys() { return CreateFile(L"KEY1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }

// One read as the key thread makes it: 4 bytes, the state little-endian.
bool ReadKeyState(HANDLE keys, uint32_t& state)
{
    uint8_t bytes[4] = {};
    DWORD read = 0;
    // On failure `state` keeps its old value, which NextChange relies on.
    if (!ReadFile(keys, bytes, 4, &read, nullptr))
        return false;
    EXPECT_EQ(read, 4u);
    // Put together by shifts, so the check does not depend on the byte order of the host.
    state = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

// Reads until the state differs from `from`; the key thread posts only changes.
uint32_t NextChange(HANDLE keys, uint32_t from)
{
    uint32_t state = from;
    // A read with nothing new returns the old state, so several may be needed. After 50 of them
    // `from` is returned, and the caller's comparison fails instead of the test hanging.
    for (int i = 0; i < 50 && state == from; ++i)
        EXPECT_TRUE(ReadKeyState(keys, state));
    return state;
}

class BenchKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared state outlives a test, so it is set to idle before the open; a key left held
        // would otherwise show in the first read.
        SetSharedKeyState(KEY_STATE_IDLE);
        ConfigureKeyDevice("bench");
        keys = OpenKeys();
        ASSERT_NE(keys, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        CloseHandle(keys);
        SetSharedKeyState(KEY_STATE_IDLE);
    }
    HANDLE keys = INVALID_HANDLE_VALUE;
};

TEST_F(BenchKeys, IdleStateIsFFAndAReadWaitsOnlyBriefly)
{
    uint32_t state = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadKeyState(keys, state));
    EXPECT_EQ(state, 0x000000FFu);
    // With no change to report the read still succeeds and gives the current state. Two seconds is
    // a loose bound that a slow machine should meet.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(BenchKeys, APressAndItsReleaseBetweenTwoReadsAreBothSeen)
{
    // 0xF7 is 0xFF with bit 0x08 cleared. Both changes are made before the first read, so the
    // device has to queue them; the shared state by itself holds only the last one, 0xFF.
    SetSharedKeyState(0xF7);
    SetSharedKeyState(0xFF);
    uint32_t state = 0;
    ASSERT_TRUE(ReadKeyState(keys, state));
    EXPECT_EQ(state, 0xF7u);
    ASSERT_TRUE(ReadKeyState(keys, state));
    EXPECT_EQ(state, 0xFFu);
    EXPECT_EQ(GetSharedKeyState(), 0xFFu);
}

TEST_F(BenchKeys, AChangeFromAnotherThreadEndsAWaitingRead)
{
    std::thread presser([] {
        // Gives the main thread time to enter a read. Should the change fall between two reads
        // instead, NextChange still finds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetSharedKeyState(0x5F);
    });
    uint32_t state = NextChange(keys, 0xFF);
    // The thread must be joined before its object is destroyed, or the program is terminated.
    presser.join();
    EXPECT_EQ(state, 0x5Fu);
}

TEST(KeyDevice, NoneAndMissingBackendsFailTheOpen)
{
    const char* const specs[] = {"none", "evdev:", "evdev:/nonexistent/event0", "sdl-not-registered"};
    for (const char* spec : specs) {
        // Configuring reports nothing here; a spec that cannot work shows at the open.
        ConfigureKeyDevice(spec);
        EXPECT_EQ(OpenKeys(), INVALID_HANDLE_VALUE) << spec;
    }
    ConfigureKeyDevice("bench");
}

TEST(KeyDevice, ShortReadIsRefused)
{
    ConfigureKeyDevice("bench");
    HANDLE keys = OpenKeys();
    ASSERT_NE(keys, INVALID_HANDLE_VALUE);
    uint8_t bytes[4];
    // Starts at a value other than zero, to prove that the refused read sets the count itself.
    DWORD read = 9;
    EXPECT_FALSE(ReadFile(keys, bytes, 2, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(keys);
}

// The evdev backend reads struct input_event from its path; a FIFO stands in for the device.
class EvdevKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.Join("event0");
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // On Linux a FIFO opened for reading and writing does not wait for the other end, while a
        // write-only open would block until the backend opens it.
        writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // holds the FIFO open for the backend
        ASSERT_GE(writer, 0);
        ConfigureKeyDevice("evdev:" + path);
        keys = OpenKeys();
        ASSERT_NE(keys, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT ended SetUp early, so handle and descriptor may still
        // be unset.
        if (keys != INVALID_HANDLE_VALUE)
            CloseHandle(keys);
        if (writer >= 0)
            ::close(writer);
        ConfigureKeyDevice("bench");
    }
    void Send(unsigned short type, unsigned short code, int value) { SendRaw(Event(type, code, value)); }
    // Gives the raw bytes of one event, with the time left at zero, as a string, so that tests can
    // join several events or cut one in two.
    static std::string Event(unsigned short type, unsigned short code, int value)
    {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        return std::string(reinterpret_cast<const char*>(&event), sizeof event);
    }
    void SendRaw(const std::string& bytes)
    {
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Value 1 is a press, 0 a release and 2 an auto-repeat. The SYN_REPORT event closes the group,
    // as it does on a real device.
    void Press(unsigned short code, int value)
    {
        Send(EV_KEY, code, value);
        Send(EV_SYN, SYN_REPORT, 0);
    }

    TempDir dir{"pump-keys"};
    std::string path;
    int writer = -1;
    HANDLE keys = INVALID_HANDLE_VALUE;
};

TEST_F(EvdevKeys, FunctionKeysAreTheSoftKeysFromTheTop)
{
    struct Case {
        unsigned short code;
        uint32_t state;
    };
    // The bits do not follow the order of the keys: F1 to F6 clear 0x08, 0x04, 0x20, 0x10, 0x80
    // and 0x40.
    const Case cases[] = {
        {KEY_F1, 0xF7}, {KEY_F2, 0xFB}, {KEY_F3, 0xDF}, {KEY_F4, 0xEF}, {KEY_F5, 0x7F}, {KEY_F6, 0xBF},
    };
    for (const Case& c : cases) {
        Press(c.code, 1);
        EXPECT_EQ(NextChange(keys, 0xFF), c.state) << c.code;
        Press(c.code, 0);
        EXPECT_EQ(NextChange(keys, c.state), 0xFFu) << c.code;
    }
}

TEST_F(EvdevKeys, SeveralHeldKeysClearSeveralBits)
{
    Press(KEY_F1, 1);
    EXPECT_EQ(NextChange(keys, 0xFF), 0xF7u);
    // Held keys combine by AND: 0xF7 & 0xFB is 0xF3. Releasing F1 puts 0x08 back and leaves 0xFB.
    Press(KEY_F2, 1);
    EXPECT_EQ(NextChange(keys, 0xF7), 0xF3u);
    Press(KEY_F1, 0);
    EXPECT_EQ(NextChange(keys, 0xF3), 0xFBu);
    Press(KEY_F2, 0);
    EXPECT_EQ(NextChange(keys, 0xFB), 0xFFu);
}

TEST_F(EvdevKeys, OtherKeysRepeatsAndSplitEventsAreHandled)
{
    Press(KEY_A, 1);     // not a soft key
    Press(KEY_F3, 1);
    Press(KEY_F3, 2);    // auto-repeat keeps it held
    EXPECT_EQ(NextChange(keys, 0xFF), 0xDFu);
    uint32_t state = 0;
    // One read more, to show that the repeat queued neither a release nor any other state.
    ASSERT_TRUE(ReadKeyState(keys, state));
    EXPECT_EQ(state, 0xDFu);

    // one event written in two pieces
    std::string release = Event(EV_KEY, KEY_F3, 0);
    // Five bytes are less than one event, so the backend has to keep them until the rest arrives.
    // Dropping them would put every later event out of step.
    SendRaw(release.substr(0, 5));
    ASSERT_TRUE(ReadKeyState(keys, state));
    EXPECT_EQ(state, 0xDFu);
    SendRaw(release.substr(5));
    EXPECT_EQ(NextChange(keys, 0xDF), 0xFFu);
}

TEST_F(EvdevKeys, PressAndReleaseInOneBurstAreBothSeen)
{
    // Both groups are in the FIFO before the first read. Were only the final state reported,
    // NextChange would never see anything but 0xFF.
    SendRaw(Event(EV_KEY, KEY_F5, 1) + Event(EV_SYN, SYN_REPORT, 0) + Event(EV_KEY, KEY_F5, 0) +
            Event(EV_SYN, SYN_REPORT, 0));
    EXPECT_EQ(NextChange(keys, 0xFF), 0x7Fu);
    EXPECT_EQ(NextChange(keys, 0x7F), 0xFFu);
}

TEST_F(EvdevKeys, ADeviceThatGoesAwayFailsTheReadAndReleasesTheKeys)
{
    Press(KEY_F4, 1);
    EXPECT_EQ(NextChange(keys, 0xFF), 0xEFu);
    ::close(writer);
    // Keeps TearDown from closing the descriptor a second time. With the only writer gone, the
    // backend meets the end of the FIFO.
    writer = -1;
    uint32_t state = 0;
    bool failed = false;
    for (int i = 0; i < 50 && !failed; ++i)
        failed = !ReadKeyState(keys, state);
    EXPECT_TRUE(failed);
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);

    // the next read opens the device again; a new writer's keys arrive
    writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(ReadKeyState(keys, state));
    // No release of F4 was ever sent, so idle here shows that the held key was forgotten with the
    // lost device.
    EXPECT_EQ(state, 0xFFu);
    Press(KEY_F6, 1);
    EXPECT_EQ(NextChange(keys, 0xFF), 0xBFu);
}
}  // namespace
