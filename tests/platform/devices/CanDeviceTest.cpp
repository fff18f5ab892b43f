// "CAN1:" through CreateFile/ReadFile/WriteFile against a peer that plays the rest of the bus.
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

using testsupport::TempDir;
using testsupport::TestPeer;
using testsupport::WaitUntil;

namespace {
// Copies the bytes from data[0] on and leaves the rest as CanFrameRecord starts them; the tests
// rely on zeros there, so {0xAA} is expected at the peer as AA and seven zero bytes. The loop has
// no bound of its own, so pass at most eight bytes.
CanFrameRecord Frame(uint32_t id, std::initializer_list<uint8_t> data)
{
    CanFrameRecord frame;
    frame.id = id;
    size_t i = 0;
    for (uint8_t byte : data)
        frame.data[i++] = byte;
    return frame;
}

std::vector<uint8_t> Bytes(const CanFrameRecord& frame) { return {frame.data, frame.data + 8}; }

HANDLE OpenCan()
{
    return CreateFile(L"CAN1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                      nullptr);
}

// True only when the device reports a whole 12-byte record as written, even if the caller passed
// count 8. A write that succeeds with written equal to 8 therefore counts as a failure.
bool WriteFrame(HANDLE can, const CanFrameRecord& frame, DWORD count = 8)
{
    uint8_t record[CAN_FRAME_RECORD_SIZE];
    StoreCanFrameRecord(frame, record);
    DWORD written = 0;
    return WriteFile(can, record, count, &written, nullptr) && written == CAN_FRAME_RECORD_SIZE;
}

// Reads as the CAN thread does (count 8, 12-byte record) until a frame arrives.
bool ReadFrame(HANDLE can, CanFrameRecord& frame, int timeoutMs = 5000)
{
    return WaitUntil(
        [&] {
            uint8_t record[CAN_FRAME_RECORD_SIZE] = {};
            DWORD read = 0;
            // A failed read and a successful read of nothing both mean "try again", so a test that
            // needs to tell them apart uses ReadCount() instead.
            if (!ReadFile(can, record, 8, &read, nullptr) || read == 0)
                return false;
            EXPECT_EQ(read, CAN_FRAME_RECORD_SIZE);
            frame = LoadCanFrameRecord(record);
            return true;
        },
        timeoutMs, 2);
}

// One read that must succeed, whether or not a frame is waiting. It takes a waiting frame off the
// queue and discards it, so call it where none is expected or where losing one does not matter.
DWORD ReadCount(HANDLE can)
{
    uint8_t record[CAN_FRAME_RECORD_SIZE] = {};
    // Starts at a value no read should return, so a device that leaves the count untouched is not
    // mistaken for one that reports 0.
    DWORD read = 99;
    EXPECT_TRUE(ReadFile(can, record, 8, &read, nullptr));
    return read;
}

class CanDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peer has to be listening before its spec is handed to the device, because the open
        // in Open() connects to it.
        ASSERT_TRUE(peer.Listening());
        ConfigureCanLog("");
        ConfigureCanDevice(peer.Spec());
    }
    // The device setting is process-wide and outlives the fixture, so it goes back to "sim" after
    // the handle is closed; otherwise the next test would start with a spec whose peer is gone.
    void TearDown() override
    {
        if (can != INVALID_HANDLE_VALUE && can != nullptr)
            CloseHandle(can);
        ConfigureCanLog("");
        ConfigureCanDevice("sim");
    }
    // Kept out of SetUp() so that a test can change settings first, as the log test does. The open
    // starts the connection and Accept() then completes the peer's side.
    void Open()
    {
        can = OpenCan();
        ASSERT_NE(can, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(peer.Accept(5000));
    }

    // Declared before the peer, whose socket path is built from it. Members are destroyed in
    // reverse order, so the peer goes before its directory.
    TempDir dir{"pump-can"};
    TestPeer peer{dir.Join("can.sock")};
    HANDLE can = INVALID_HANDLE_VALUE;
};

TEST_F(CanDeviceTest, FramesTravelBothWaysAsWholeRecords)
{
    Open();
    // what the display writes reaches the peer as one line each, count 8 and count 12 alike
    ASSERT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {1, 2, 3, 4, 5, 6, 7, 8}), 8));
    ASSERT_TRUE(WriteFrame(can, Frame(0x9C1F1790, {0xAA}), 12));
    CanFrameRecord got;
    ASSERT_TRUE(peer.ReadFrame(got, 5000));
    EXPECT_EQ(got.id, 0x9C1F1704u);
    EXPECT_EQ(Bytes(got), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(peer.ReadFrame(got, 5000));
    EXPECT_EQ(got.id, 0x9C1F1790u);
    EXPECT_EQ(Bytes(got), (std::vector<uint8_t>{0xAA, 0, 0, 0, 0, 0, 0, 0}));

    // what the peer sends is read one record per call, in order, with short frames padded
    ASSERT_TRUE(peer.SendLine("1C1F1703#0102"));
    ASSERT_TRUE(peer.SendLine("123#FFEE"));
    ASSERT_TRUE(ReadFrame(can, got));
    // An identifier of eight hex digits is extended and is stored with bit 31 set: 0x1C1F1703 |
    // 0x80000000 = 0x9C1F1703. The three-digit 123 below is standard and stays 0x123.
    EXPECT_EQ(got.id, 0x9C1F1703u);
    EXPECT_EQ(Bytes(got), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(ReadFrame(can, got));
    EXPECT_EQ(got.id, 0x123u);
    EXPECT_EQ(Bytes(got), (std::vector<uint8_t>{0xFF, 0xEE, 0, 0, 0, 0, 0, 0}));
    // With both frames taken, a read still succeeds but returns 0 bytes.
    EXPECT_EQ(ReadCount(can), 0u);
}

TEST_F(CanDeviceTest, ManyWaitingFramesAreAllDrainedInOrder)
{
    Open();
    std::string burst;
    for (int i = 0; i < 20; ++i) {
        char line[40];
        // The number goes into both the identifier and the data, so loss or reordering shows up: i
        // = 19 gives "1C1F1713#13", read back as 0x9C1F1713 with data[0] equal to 19.
        std::snprintf(line, sizeof line, "1C1F17%02X#%02X\n", i, i);
        burst += line;
    }
    // All twenty lines go out in one call. The last newline is cut off because SendLine() is given
    // its text without one.
    ASSERT_TRUE(peer.SendLine(burst.substr(0, burst.size() - 1)));
    for (int i = 0; i < 20; ++i) {
        CanFrameRecord got;
        ASSERT_TRUE(ReadFrame(can, got)) << i;
        EXPECT_EQ(got.id, 0x9C1F1700u + static_cast<uint32_t>(i));
        EXPECT_EQ(got.data[0], i);
    }
    EXPECT_EQ(ReadCount(can), 0u);
}

// Sends a line with no '#', one with a digit that is not hex, and one far too long. The first
// frame read must be the good one after them, and a write must still reach the peer over the same
// connection.
TEST_F(CanDeviceTest, ALineThatDoesNotParseIsSkippedAndTheLinkStaysUp)
{
    Open();
    ASSERT_TRUE(peer.SendLine("garbage"));
    ASSERT_TRUE(peer.SendLine("1C1F1703#0G"));
    ASSERT_TRUE(peer.SendLine(std::string(5000, 'A')));  // an endless line
    ASSERT_TRUE(peer.SendLine("1C1F1705#05"));
    CanFrameRecord got;
    ASSERT_TRUE(ReadFrame(can, got));
    EXPECT_EQ(got.id, 0x9C1F1705u);
    EXPECT_EQ(got.data[0], 5);
    EXPECT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {9})));
    ASSERT_TRUE(peer.ReadFrame(got, 5000));
    EXPECT_EQ(got.data[0], 9);
}

TEST_F(CanDeviceTest, APeerThatClosesLeavesReadsEmptyAndWritesFailingUntilTheLinkIsBack)
{
    Open();
    ASSERT_TRUE(peer.SendLine("1C1F1703#01"));
    CanFrameRecord got;
    ASSERT_TRUE(ReadFrame(can, got));
    peer.CloseConnection();
    // the dead link reads nothing and, once noticed, refuses writes; nothing blocks or crashes
    EXPECT_TRUE(WaitUntil(
        [&] {
            // ReadCount() also requires the read to succeed, so a lost link must look like an
            // empty bus to the reader, not like an error.
            EXPECT_EQ(ReadCount(can), 0u);
            return !WriteFrame(can, Frame(0x9C1F1704, {}));
        },
        5000, 5));
    // Checked before any other device call: the last thing the wait did was the refused write, and
    // a later call could replace the error code.
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    EXPECT_EQ(ReadCount(can), 0u);
    EXPECT_FALSE(WriteFrame(can, Frame(0x9C1F1704, {})));

    // The peer still listens: about a second later the same handle is connected again, as the
    // CAN thread goes on calling the device.
    const auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(
        [&] {
            ReadCount(can);
            return peer.Accept(5);
        },
        5000, 5));
    const auto after = std::chrono::steady_clock::now() - lost;
    // The clock started only after the loss had been noticed and two more calls made, so the lower
    // bound is set below a full second. It shows that the device paused instead of reconnecting at
    // once.
    EXPECT_GT(after, std::chrono::milliseconds(800));
    EXPECT_LT(after, std::chrono::milliseconds(2500));
    ASSERT_TRUE(peer.SendLine("1C1F1703#02"));
    ASSERT_TRUE(ReadFrame(can, got));
    EXPECT_EQ(got.data[0], 2);
    ASSERT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {3})));
    ASSERT_TRUE(peer.ReadFrame(got, 5000));
    EXPECT_EQ(got.data[0], 3);
}

// A peer that was killed is tried about once a second without a word, and the loss and the
// return are logged once each.
TEST(CanDevice, AKilledPeerIsTriedAgainQuietlyUntilItIsBack)
{
    for (const bool tcp : {false, true}) {
        TempDir dir("pump-can");
        TestPeer peer(dir.Join("can.sock"));
        if (tcp) {
            ASSERT_TRUE(peer.ListenTcp());
        }
        ConfigureCanDevice(peer.Spec());
        HANDLE can = OpenCan();
        ASSERT_NE(can, INVALID_HANDLE_VALUE) << peer.Spec();
        ASSERT_TRUE(peer.Accept(5000));

        // Capturing starts after the connection is up, so the text can be compared from its first
        // character.
        testing::internal::CaptureStderr();
        peer.Stop();
        // two seconds of the CAN thread's calls: one or two attempts find nobody
        WaitUntil(
            [&] {
                ReadCount(can);
                WriteFrame(can, Frame(0x9C1F1704, {}));
                // Never satisfied on purpose: the wait runs its full 2100 ms and serves as a paced
                // loop of reads and writes while nobody listens.
                return false;
            },
            2100, 5);
        ASSERT_TRUE(peer.Restart());
        EXPECT_TRUE(WaitUntil(
            [&] {
                ReadCount(can);
                return peer.Accept(5);
            },
            5000, 5))
            << peer.Spec();
        ASSERT_TRUE(peer.SendLine("1C1F1703#07"));
        CanFrameRecord got;
        ASSERT_TRUE(ReadFrame(can, got));
        EXPECT_EQ(got.data[0], 7);
        // Taken only after a frame has come through the new link, so the message about the return
        // is included.
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string name = "CAN " + peer.Spec() + ": ";
        // Position 0 makes the loss the first line, the newline in the next search puts the return
        // at the start of a later line, and exactly two newlines leave no room for a message per
        // failed attempt.
        EXPECT_EQ(errors.find(name + "link down: "), 0u) << errors;
        EXPECT_NE(errors.find("\n" + name + "link up again after "), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
        CloseHandle(can);
        ConfigureCanDevice("sim");
    }
}

TEST_F(CanDeviceTest, APeerThatReadsNothingGetsWholeLinesOnlyAndWritesFailInstead)
{
    Open();
    // far more than the socket and the backend buffer together
    int refused = 0;
    int accepted = 0;
    for (int i = 0; i < 40000; ++i) {
        // The low 16 bits of the counter travel in the data, low byte first: i = 300 is sent as
        // 0x2C, 0x01.
        if (WriteFrame(can, Frame(0x9C1F1704, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)})))
            ++accepted;
        else
            ++refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 1000);
    // what was accepted arrives whole, as the display goes on calling the device; the refused
    // frames are simply missing
    std::vector<CanFrameRecord> frames;
    CanFrameRecord got;
    // Ends when a whole second passes without a frame, which is taken to mean that everything
    // accepted has arrived.
    while (peer.ReadFrame(got, 1000)) {
        frames.push_back(got);
        ReadCount(can);
    }
    // A line cut short by a full buffer would be counted here, or would make the number of frames
    // differ from the number of accepted writes.
    EXPECT_EQ(peer.BadLines(), 0);
    EXPECT_EQ(static_cast<int>(frames.size()), accepted);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].id, 0x9C1F1704u);
        // Rebuilds the counter, 0x2C | 0x01 << 8 = 300, and compares it with the position in the
        // arrivals. This also requires the accepted writes to be the first ones of the run,
        // without a gap. The mask changes nothing below 65536, and the loop stops at 40000.
        ASSERT_EQ(frames[i].data[0] | frames[i].data[1] << 8, static_cast<int>(i & 0xFFFF)) << i;
    }
    // once the peer reads again, writes go through again
    EXPECT_TRUE(WaitUntil([&] { return WriteFrame(can, Frame(0x9C1F1704, {0xEE})); }, 5000));
}

TEST_F(CanDeviceTest, AllHandlesShareOneConnection)
{
    Open();
    HANDLE second = OpenCan();
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    // closing a handle, as the display does before it opens the device again, keeps the link
    ASSERT_TRUE(CloseHandle(can));
    // Handing the second handle to the fixture lets TearDown() close it.
    can = second;
    // The peer has accepted only once, in Open(), so this frame can arrive only over that first
    // connection.
    ASSERT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {7})));
    CanFrameRecord got;
    ASSERT_TRUE(peer.ReadFrame(got, 5000));
    EXPECT_EQ(got.data[0], 7);
}

TEST_F(CanDeviceTest, BadCountsAndMissingAccessAreRefused)
{
    Open();
    uint8_t record[CAN_FRAME_RECORD_SIZE] = {};
    // Starts at 99 so that the check below proves the refused read set the count to 0.
    DWORD done = 99;
    EXPECT_FALSE(ReadFile(can, record, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(WriteFile(can, record, 0, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The count of 12 used with this handle is valid, as the first test shows, so the refusal can
    // come only from the missing write access.
    HANDLE readOnly = CreateFile(L"CAN1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(readOnly, record, 12, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(readOnly);
}

TEST_F(CanDeviceTest, CanLogAppendsEveryFrameReadAndWrittenInCandumpForm)
{
    std::string logPath = dir.Join("can.log");
    {
        // The log starts with a line already in it, so that appending can be told from
        // overwriting.
        FILE* old = std::fopen(logPath.c_str(), "w");
        ASSERT_NE(old, nullptr);
        std::fputs("(0000000001.000000) can0 123#0000000000000000\n", old);
        std::fclose(old);
    }
    std::string error;
    ASSERT_TRUE(ConfigureCanLog(logPath, &error)) << error;
    Open();
    // Written before the peer sends anything, which fixes the order of the log: the old line, the
    // write, then the read.
    ASSERT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {1, 2})));
    ASSERT_TRUE(peer.SendLine("1C1F1703#AB"));
    CanFrameRecord got;
    ASSERT_TRUE(ReadFrame(can, got));

    std::string text = testsupport::ReadTextFile(logPath);
    std::vector<std::string> lines;
    // Takes only lines that end in a newline; an unfinished tail would not be counted.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // ReadFrame() may poll several times before the frame arrives, so three lines also mean that
    // empty reads leave no entry.
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], "(0000000001.000000) can0 123#0000000000000000");  // appended, not replaced
    // The log shows the identifier without bit 31, its eight digits marking it as extended, and
    // always all eight data bytes.
    EXPECT_NE(lines[1].find(" can0 1C1F1704#0102000000000000"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" can0 1C1F1703#AB00000000000000"), std::string::npos) << lines[2];
    for (const std::string& line : lines)
        EXPECT_TRUE(ParseFrameLine(line).has_value()) << line;
}

TEST(CanDevice, CanLogThatCannotBeOpenedIsReported)
{
    std::string error;
    EXPECT_FALSE(ConfigureCanLog("/nonexistent-folder/can.log", &error));
    EXPECT_NE(error.find("/nonexistent-folder/can.log"), std::string::npos) << error;
}

// Covers a socket without a listener, specs lacking a path, port or interface, and an unknown
// scheme. Each must give a reason through StartCanDevice() and also make CreateFile fail.
TEST(CanDevice, BackendThatCannotBeOpenedFailsTheOpen)
{
    TempDir dir("pump-can");
    const std::string specs[] = {
        "unix:" + dir.Join("nobody-listens.sock"), "unix:", "tcp:127.0.0.1:1", "tcp:nohost", "socketcan:", "nosuchscheme:x",
    };
    for (const std::string& spec : specs) {
        ConfigureCanDevice(spec);
        std::string error;
        EXPECT_FALSE(StartCanDevice(&error)) << spec;
        EXPECT_FALSE(error.empty()) << spec;
        EXPECT_EQ(OpenCan(), INVALID_HANDLE_VALUE) << spec;
    }
    ConfigureCanDevice("sim");
}

TEST(CanDevice, OpenTriesAgainWhenThePeerAppearsLater)
{
    TempDir dir("pump-can");
    std::string path = dir.Join("late.sock");
    ConfigureCanDevice("unix:" + path);
    std::string error;
    // This failure must not stick: the peer is created at the same path afterwards, and the open
    // has to try again without the device being configured anew.
    EXPECT_FALSE(StartCanDevice(&error));
    TestPeer peer(path);
    HANDLE can = OpenCan();
    ASSERT_NE(can, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(peer.Accept(5000));
    CloseHandle(can);
    ConfigureCanDevice("sim");
}

TEST(CanDevice, BuiltInSimTakesEveryFrameAndSendsNone)
{
    ConfigureCanDevice("sim");
    HANDLE can = OpenCan();
    ASSERT_NE(can, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {1})));
    EXPECT_EQ(ReadCount(can), 0u);
    CloseHandle(can);
}

// A registered scheme replaces the built-in one of the same name.
class TakeAllBackend : public CanBackend {
public:
    bool Receive(CanFrameRecord&) override { return false; }
    bool Send(const CanFrameRecord&) override { return true; }
};

// Gives one frame on the first Receive() and none after that, and records what is sent in a vector
// it does not own. The vector must outlive the backend.
class ScriptedBackend : public CanBackend {
public:
    explicit ScriptedBackend(std::vector<CanFrameRecord>* sent) : m_sent(sent) {}
    bool Receive(CanFrameRecord& frame) override
    {
        if (m_given)
            return false;
        m_given = true;
        // Only the identifier is set; the data stays as the caller passed it in.
        frame.id = 0x9C1F1799;
        return true;
    }
    bool Send(const CanFrameRecord& frame) override
    {
        m_sent->push_back(frame);
        return true;
    }

private:
    std::vector<CanFrameRecord>* m_sent;
    bool m_given = false;
};

TEST(CanDevice, RegisteredSchemeReplacesTheBuiltInOne)
{
    std::vector<CanFrameRecord> sent;
    std::string argumentSeen = "unset";
    // The factory captures the test's locals by reference, so it must be replaced before the test
    // returns.
    RegisterCanBackend("sim", [&](const std::string& argument, std::string*) {
        argumentSeen = argument;
        return std::make_unique<ScriptedBackend>(&sent);
    });
    ConfigureCanDevice("sim:fast");
    HANDLE can = OpenCan();
    ASSERT_NE(can, INVALID_HANDLE_VALUE);
    // The factory gets what follows the colon, so "sim:fast" arrives as "fast". The starting value
    // "unset" would show that it was never called.
    EXPECT_EQ(argumentSeen, "fast");
    CanFrameRecord got;
    ASSERT_TRUE(ReadFrame(can, got));
    EXPECT_EQ(got.id, 0x9C1F1799u);
    EXPECT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {3})));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data[0], 3);
    CloseHandle(can);
    ConfigureCanDevice("unix:/nowhere");  // drops the link before sent goes out of scope
    // Later tests configure "sim" again and expect writes to succeed and reads to be empty, which
    // TakeAllBackend provides. Registering it also replaces the factory that refers to this test's
    // locals.
    RegisterCanBackend("sim", [](const std::string&, std::string*) { return std::make_unique<TakeAllBackend>(); });
}

// tcp:HOST:PORT is a client of a peer that listens on TCP.
TEST(CanDevice, TcpBackendCarriesFrameLines)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // Zeroed, so the port is 0 and bind() picks a free one; getsockname() below reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    ConfigureCanDevice("tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    HANDLE can = OpenCan();
    ASSERT_NE(can, INVALID_HANDLE_VALUE);
    // Does not hang, because the open has already succeeded and the connection is waiting in the
    // listener's queue.
    int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    ASSERT_TRUE(WriteFrame(can, Frame(0x9C1F1704, {0x42})));
    std::string text;
    ASSERT_TRUE(WaitUntil(
        [&] {
            char buffer[256];
            // Must not block, or the timeout of the wait around it would never be checked. TCP may
            // deliver the line in pieces, so they are collected until the newline is there.
            ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                text.append(buffer, static_cast<size_t>(n));
            return text.find('\n') != std::string::npos;
        },
        5000));
    EXPECT_EQ(text, "1C1F1704#4200000000000000\n");

    const char line[] = "(1699999999.123456) can0 1C1F1703#11\n";
    // One less than the array size, so the terminating zero is not sent after the newline.
    ASSERT_EQ(::send(peer, line, sizeof line - 1, 0), static_cast<ssize_t>(sizeof line - 1));
    CanFrameRecord got;
    ASSERT_TRUE(ReadFrame(can, got));
    EXPECT_EQ(got.id, 0x9C1F1703u);
    EXPECT_EQ(got.data[0], 0x11);

    ::close(peer);
    ::close(listener);
    CloseHandle(can);
    ConfigureCanDevice("sim");
}

TEST(StreamDevices, UnknownDeviceNameFailsAndNamesIgnoreCase)
{
    EXPECT_EQ(CreateFile(L"COM9:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    ConfigureCanDevice("sim");
    // The same device name in lower case, which must open just as "CAN1:" does.
    HANDLE can = CreateFile(L"can1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(can, INVALID_HANDLE_VALUE);
    CloseHandle(can);
}
}  // namespace
