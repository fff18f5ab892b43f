// The received frame decoder: frames in, bytes, counters and flags out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"
#include "machine/Seams.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

namespace {

// What the seams saw.
std::vector<CAN_FRAME> g_boomFrames;
std::vector<WaterLogRecord> g_waterRecords;
// In seconds, and set by the tests, so that start and end times can be checked exactly.
DWORD g_serverTime = 1000;
// Shows that two boom slots starting in one frame share a single reading of the time.
int g_serverTimeCalls = 0;
// The pump pressure as it stood when the recorder was called; it tells whether the recorder ran
// before the frame's own values were stored.
BYTE g_pumpPressureAtBoomCall = 0;

void RecordBoomFrame(const CAN_FRAME& frame)
{
    g_boomFrames.push_back(frame);
    g_pumpPressureAtBoomCall = PumpTestValues.PumpPressures[0];
}
void RecordWaterRecord(WaterLogRecord record) { g_waterRecords.push_back(record); }
DWORD TestServerTime()
{
    ++g_serverTimeCalls;
    return g_serverTime;
}

// Feeds frames straight into DecodeCanFrame through the hub's RxFrame and looks at the hub, the
// global counters and what the three seams received. SetUp gives everything a clean start; some
// tests call it again inside a loop so that one case cannot see the bytes of the case before it.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<testsupport::TempDir>("decoder");
        std::filesystem::create_directories(root->Join("VornKW"));
        SetDeviceRoot(root->path());
        SetStorageReady(true);
        ResetCanGlobals();
        ResetPumpTestValues();
        g_boomFrames.clear();
        g_waterRecords.clear();
        g_serverTime = 1000;
        g_serverTimeCalls = 0;
        SetBoomFrameHandler(RecordBoomFrame);
        SetWaterRecordStore(RecordWaterRecord);
        SetServerTimeSource(TestServerTime);
        hub = std::make_unique<CMachineState>();
    }
    void TearDown() override
    {
        // A null pointer puts a seam back to its default, so later tests do not call into this
        // file's recorders.
        SetBoomFrameHandler(nullptr);
        SetWaterRecordStore(nullptr);
        SetServerTimeSource(nullptr);
        // One test leaves the storage marked as not ready for its whole run.
        SetStorageReady(true);
    }

    // Takes no more than eight values, as the index is not checked. Values are int so that callers
    // can pass plain numbers, and they are cut to a byte here.
    void Decode(DWORD id, std::initializer_list<int> data)
    {
        hub->RxFrame.SetId(id);
        int i = 0;
        // Clears what the previous frame left, so bytes that a test does not name are zero.
        for (BYTE& b : hub->RxFrame.Data)
            b = 0;
        for (int b : data)
            hub->RxFrame.Data[i++] = static_cast<BYTE>(b);
        hub->DecodeCanFrame();
    }
    // Names a frame by its two low identifier bytes: group 0x17 and message 0x06 give an
    // identifier ending in 1706.
    void Decode(BYTE group, BYTE message, std::initializer_list<int> data)
    {
        Decode(CanId(group, message), data);
    }
    // Sets the time as the controller does, by a clock frame, so it also adds to ClockFrameCount
    // and to the recorder's list. The year goes low byte first: 2026 is 0x07EA, sent as EA 07.
    void SetClock(int year, int month, int day, int hour, int minute, int second)
    {
        Decode(0x12, 0x02, {year & 0xFF, year >> 8, month, day, hour, minute, second});
    }
    // An empty result stands for a file that was not written, which several tests rely on.
    std::vector<BYTE> HoldFile() const
    {
        FILE* file = std::fopen(root->Join("VornKW/SysSupPress.vorn").c_str(), "rb");
        if (!file)
            return {};
        // More room than the 86 bytes of a record, so a file that is too long is noticed by its
        // size instead of being cut to fit.
        std::vector<BYTE> bytes(200);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        return bytes;
    }

    std::unique_ptr<testsupport::TempDir> root;
    std::unique_ptr<CMachineState> hub;
};

// ---------------------------------------------------------------- the data rows

// Where a data byte lands: RxData of a group, or one of the other fields.
enum Area { RX, RUN_FLAGS, MACHINE_CONFIG2, EXT_FAULTS };
// One byte's way through the decoder: data byte dataByte of the frame ends up at index of the
// area.
struct Landing {
    Area area;
    int group;  // RX only
    int index;
    int dataByte;  // d0..d7
};
// An empty list of landings is a statement too: the frame must leave all the watched areas as they
// were.
struct RowCase {
    BYTE group;
    BYTE message;
    std::vector<Landing> landings;
};

// d0..d7 of every row frame: all different and none zero.
constexpr BYTE kData[8] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};

// Consecutive data bytes into consecutive places. Run(1, 28, 4, 4) sends d4 to d7 to RxData[1][28]
// to [31].
std::vector<Landing> Run(int group, int first, int count, int firstData = 0)
{
    std::vector<Landing> out;
    for (int i = 0; i < count; ++i)
        out.push_back({RX, group, first + i, firstData + i});
    return out;
}
// Joins landing lists so that a row can mix runs with single bytes, or send the same bytes to
// several groups, as frame 0x17/0x50 does with groups 2, 5 and 6.
std::vector<Landing> operator+(std::vector<Landing> a, const std::vector<Landing>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Landing> One(int group, int index, int dataByte) { return {{RX, group, index, dataByte}}; }

// The expected layout, kept apart from the decoder. A change to where a frame is stored must be
// made here as well.
const std::vector<RowCase>& RowCases()
{
    static const std::vector<RowCase> cases = {
        {0x17, 0x06, Run(1, 0, 5)},
        {0x17, 0x05, One(1, 26, 0) + One(1, 27, 1) + One(1, 21, 3) + Run(1, 28, 4, 4)},
        {0x17, 0x07, Run(1, 9, 8)},
        {0x17, 0x08, Run(1, 17, 4) + One(1, 24, 4) + One(1, 25, 5) + One(1, 22, 6) + One(1, 23, 7)},
        {0x12, 0x03, One(1, 6, 0) + One(1, 7, 1) + std::vector<Landing>{{MACHINE_CONFIG2, 0, 0, 2}, {MACHINE_CONFIG2, 0, 1, 3}}},
        {0x17, 0x14, Run(0, 8, 8)},
        {0x17, 0x15, Run(0, 16, 8) + One(0, 58, 5)},
        {0x17, 0x21, One(3, 4, 0) + One(3, 5, 1) + One(0, 56, 2) + One(0, 57, 3) + One(3, 15, 7)},
        {0x12, 0x02, Run(0, 1, 7) + Run(3, 8, 7)},
        {0x14, 0x26, Run(0, 68, 4)},
        {0x14, 0x01, Run(0, 24, 8)},
        {0x17, 0x43, One(0, 21, 3) + One(9, 8, 5)},
        {0x17, 0x17, One(0, 32, 4) + One(0, 33, 5) + One(0, 36, 0) + One(0, 37, 1)},
        {0x17, 0x82, Run(0, 400, 8)},
        {0x17, 0x83, Run(0, 408, 8)},
        {0x17, 0x84, Run(0, 416, 8)},
        {0x12, 0x04, Run(0, 40, 8)},
        {0x17, 0x19, Run(0, 48, 4)},
        {0x17, 0x66, {{RUN_FLAGS, 0, 0, 0}, {RUN_FLAGS, 0, 1, 1}, {RUN_FLAGS, 0, 2, 2}, {RUN_FLAGS, 0, 3, 3}}},
        {0x11, 0x05, Run(0, 52, 4)},
        {0x11, 0x06, Run(0, 60, 4) + std::vector<Landing>{{EXT_FAULTS, 0, 6, 4}, {EXT_FAULTS, 0, 7, 5}}},
        {0x11, 0x08, {{EXT_FAULTS, 0, 0, 2}, {EXT_FAULTS, 0, 1, 3}, {EXT_FAULTS, 0, 2, 4}, {EXT_FAULTS, 0, 5, 7}}},
        {0x11, 0x09, {{EXT_FAULTS, 0, 3, 0}, {EXT_FAULTS, 0, 4, 1}}},
        {0x17, 0x16, Run(0, 64, 4) + Run(2, 52, 4, 4)},
        {0x17, 0x01, Run(2, 8, 7)},
        {0x17, 0x02, Run(2, 16, 8)},
        {0x17, 0x1A, Run(2, 24, 4)},
        {0x17, 0x48, Run(2, 56, 4)},
        {0x17, 0x50, Run(2, 28, 8) + Run(5, 8, 8) + Run(6, 8, 8)},
        {0x17, 0x51, Run(2, 36, 8) + Run(5, 16, 8) + Run(6, 16, 8)},
        {0x17, 0x52, Run(2, 44, 8) + Run(5, 24, 8) + Run(6, 24, 8)},
        {0x17, 0x53, Run(2, 72, 4) + Run(5, 88, 4) + Run(6, 88, 4)},
        {0x17, 0x1E, Run(2, 60, 8)},
        {0x17, 0x1F, Run(2, 68, 3)},
        {0x17, 0x22, Run(3, 16, 8)},
        {0x17, 0x25, Run(3, 40, 8)},
        {0x17, 0x29, Run(3, 72, 8)},
        {0x17, 0x2F, Run(3, 88, 8)},
        {0x17, 0x44, Run(10, 8, 8)},
        {0x17, 0x03, One(3, 7, 1) + One(4, 7, 2) + One(5, 7, 3) + One(6, 7, 4) + One(7, 7, 5) + One(10, 7, 6)},
        {0x17, 0x2A, Run(4, 8, 8)},
        {0x17, 0x2D, Run(4, 32, 8)},
        {0x17, 0x2E, Run(4, 48, 8)},
        {0x17, 0x46, Run(4, 68, 4, 4)},
        {0x17, 0x47, Run(4, 72, 4)},
        {0x17, 0x49, One(4, 56, 0) + One(4, 57, 1) + One(4, 76, 2) + One(4, 77, 3) + One(4, 58, 4) + One(4, 59, 5)},
        {0x17, 0x30, Run(5, 32, 8)},
        {0x17, 0x36, Run(5, 80, 8)},
        {0x17, 0x70, Run(6, 32, 8)},
        {0x17, 0x76, Run(6, 80, 8)},
        {0x17, 0x37, Run(7, 32, 8)},
        {0x17, 0x3D, Run(7, 80, 8)},
        {0x17, 0x90, Run(11, 0, 8)},
        {0x17, 0x94, Run(11, 32, 8)},
        {0x17, 0xA2, Run(13, 16, 8)},
        {0x17, 0xA4, Run(13, 32, 8)},
        // frames that store nothing
        {0x17, 0x09, {}},
        {0x17, 0x60, {}},
        {0x17, 0x04, {}},
        {0x13, 0x04, {}},
        {0x18, 0x30, {}},
        {0x11, 0x07, {}},
        {0x12, 0x05, {}},
        {0x14, 0x02, {}},
    };
    return cases;
}

// A plain copy of the watched areas in full. Comparing whole copies, not just the expected places,
// is what reveals a stray write.
struct Snapshot {
    BYTE rx[DATA_GROUPS][RX_GROUP_BYTES];
    BYTE runFlags[4];
    BYTE config2[2];
    BYTE ext[8];

    explicit Snapshot(const CMachineState& m)
    {
        for (int g = 0; g < DATA_GROUPS; ++g)
            for (int i = 0; i < RX_GROUP_BYTES; ++i)
                rx[g][i] = m.RxData[g][i];
        for (int i = 0; i < 4; ++i)
            runFlags[i] = m.ControllerRunFlags[i];
        for (int i = 0; i < 2; ++i)
            config2[i] = m.MachineConfig2[i];
        // These bytes are global, not part of the hub, so they are read from outside the object
        // passed in.
        for (int i = 0; i < 8; ++i)
            ext[i] = ExtFaultBytes[i];
    }
    // Gives the place a landing refers to, so that the expected copy can be changed in the same
    // terms the rows use.
    BYTE& At(const Landing& l)
    {
        switch (l.area) {
        case RX: return rx[l.group][l.index];
        case RUN_FLAGS: return runFlags[l.index];
        case MACHINE_CONFIG2: return config2[l.index];
        case EXT_FAULTS: return ext[l.index];
        }
        // No Area value leads here; it gives the function a return on every path.
        return rx[0][0];
    }
};

TEST_F(DecoderTest, EveryRowStoresItsBytesAndNothingElse)
{
    for (const RowCase& c : RowCases()) {
        // A fresh hub and an empty recorder list for this row; otherwise bytes from earlier rows
        // would hide a store that did not happen.
        SetUp();
        // Taken before the frame is decoded, then altered by the row's landings alone.
        Snapshot expected(*hub);
        for (const Landing& l : c.landings)
            expected.At(l) = kData[l.dataByte];

        // The eight values differ and none is zero, so a swapped, missing or cleared byte shows
        // up.
        Decode(c.group, c.message, {kData[0], kData[1], kData[2], kData[3], kData[4], kData[5], kData[6], kData[7]});

        Snapshot actual(*hub);
        char name[32];
        std::snprintf(name, sizeof name, "frame 0x%02X/0x%02X", c.group, c.message);
        // Stops at the first difference here, since one misplaced frame could otherwise print
        // hundreds of lines; the small areas below report all of theirs.
        for (int g = 0; g < DATA_GROUPS; ++g)
            for (int i = 0; i < RX_GROUP_BYTES; ++i)
                ASSERT_EQ(actual.rx[g][i], expected.rx[g][i]) << name << " RxData[" << g << "][" << i << "]";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(actual.runFlags[i], expected.runFlags[i]) << name << " ControllerRunFlags " << i;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(actual.config2[i], expected.config2[i]) << name << " MachineConfig2 " << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(actual.ext[i], expected.ext[i]) << name << " ExtFaultBytes " << i;
        // Frames that store nothing are still passed to the recorder.
        EXPECT_EQ(g_boomFrames.size(), 1u) << name;
    }
}

TEST_F(DecoderTest, InitParamCFrameNeverTouchesByte20)
{
    // Starts from a non-zero value, so clearing the byte would fail the test as surely as
    // overwriting it. The frame fills places 21 and 26 to 31 around it.
    hub->RxData[1][20] = 0x42;
    Decode(0x17, 0x05, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(hub->RxData[1][20], 0x42);
}

// ---------------------------------------------------------------- acceptance

TEST_F(DecoderTest, IdentifierAcceptance)
{
    // Bits 16 to 28 must be 0x1C1F; the top three bits are ignored. For 0x9C1F1703, shifting right
    // by 16 gives 0x9C1F, and masking with 0x1FFF gives 0x1C1F, so it is accepted. 0x1D1F1703
    // gives 0x1D1F and is refused.
    struct Case {
        DWORD id;
        bool accepted;
    } cases[] = {
        {0x9C1F1703, true},  {0x1C1F1703, true},  {0xFC1F1703, true},  {0x3C1F1703, true},
        {0x1C1E1703, false}, {0x1D1F1703, false}, {0x001F1703, false}, {0x9C2F1703, false},
        {0x00000000, false}, {0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // Frame 0x17/0x03 puts d1 in RxData[3][7], so 0x11 there shows that the frame was decoded.
        Decode(c.id, {0, 0x11});
        EXPECT_EQ(hub->RxData[3][7], c.accepted ? 0x11 : 0) << std::hex << c.id;
        // Has to stop the test on a mismatch, because the lines below read the first entry.
        ASSERT_EQ(g_boomFrames.size(), c.accepted ? 1u : 0u) << std::hex << c.id;
        if (c.accepted) {
            // The recorder gets the record with the upper bits of the identifier cleared.
            EXPECT_EQ(g_boomFrames[0].GetId(), 0x1C1F1703u) << std::hex << c.id;
            EXPECT_EQ(g_boomFrames[0].Data[1], 0x11);
        }
    }
}

TEST_F(DecoderTest, EveryAcceptedFrameReachesTheRecorderOnce)
{
    Decode(0x17, 0x06, {1});
    Decode(0x18, 0x33, {1, 2, 3});  // a boom record frame: only the recorder acts on it
    Decode(0x15, 0x01, {});         // no row at all
    Decode(0x1C1E1706, {1});        // foreign
    // Four frames went in and three come out: the foreign identifier is dropped before the
    // recorder, while a frame without any row still reaches it.
    ASSERT_EQ(g_boomFrames.size(), 3u);
    EXPECT_EQ(g_boomFrames[1].GetId(), 0x1C1F1833u);
    EXPECT_EQ(g_boomFrames[1].Data[2], 3);
    EXPECT_EQ(g_boomFrames[2].GetId(), 0x1C1F1501u);
}

// ---------------------------------------------------------------- counters and flags

TEST_F(DecoderTest, FrameCountersCountUnderTheirConditions)
{
    // All the frame counters, so that a case can check that the other eight stand still as well as
    // that its own moves.
    Relaxed<DWORD>* const counters[] = {&ClockFrameCount,  &StatusFrameCount, &InitParamFrameCount,
                                        &Group3FrameCount, &Group4FrameCount, &Group5FrameCount,
                                        &Group6FrameCount, &Group7FrameCount, &Group10FrameCount};
    // Some counters depend on the requested page: frame 0x17/0x36 counts on pages 12 and 13 but
    // not on 14. Others, such as the one for 0x17/0x49, count on any page tried here.
    struct Case {
        BYTE group;
        BYTE message;
        BYTE requestedPage;
        Relaxed<DWORD>* counter;  // null: no counter moves
    } cases[] = {
        {0x12, 0x02, 0, &ClockFrameCount},        {0x17, 0x06, 3, &StatusFrameCount},
        {0x17, 0x05, 0, &InitParamFrameCount},    {0x17, 0x07, 0, &InitParamFrameCount},
        {0x17, 0x08, 0, &InitParamFrameCount},    {0x17, 0x29, 9, &Group3FrameCount},
        {0x17, 0x29, 10, &Group3FrameCount},      {0x17, 0x29, 44, &Group3FrameCount},
        {0x17, 0x29, 3, nullptr},                 {0x17, 0x28, 44, nullptr},
        {0x17, 0x49, 0, &Group4FrameCount},       {0x17, 0x49, 77, &Group4FrameCount},
        {0x17, 0x36, 12, &Group5FrameCount},      {0x17, 0x36, 13, &Group5FrameCount},
        {0x17, 0x36, 14, nullptr},                {0x17, 0x35, 12, nullptr},
        {0x17, 0x76, 14, &Group6FrameCount},      {0x17, 0x76, 15, &Group6FrameCount},
        {0x17, 0x76, 12, nullptr},                {0x17, 0x3D, 16, &Group7FrameCount},
        {0x17, 0x3D, 17, &Group7FrameCount},      {0x17, 0x3D, 15, nullptr},
        {0x17, 0x44, 38, &Group10FrameCount},     {0x17, 0x44, 39, nullptr},
        {0x17, 0x03, 44, nullptr},                {0x12, 0x03, 0, nullptr},
    };
    for (const Case& c : cases) {
        ResetCanGlobals();
        hub->RequestedPage = c.requestedPage;
        Decode(c.group, c.message, {1, 2, 3, 4, 5, 6, 7, 8});
        // The second identical frame must count again, so the counter is expected at 2 and not at
        // 1.
        Decode(c.group, c.message, {1, 2, 3, 4, 5, 6, 7, 8});
        for (Relaxed<DWORD>* counter : counters)
            EXPECT_EQ(counter->load(), counter == c.counter ? 2u : 0u)
                << "frame " << std::hex << int(c.group) << "/" << int(c.message) << " page " << std::dec
                << int(c.requestedPage) << " counter #" << (counter - counters[0]);
    }
}

TEST_F(DecoderTest, InitParamFramesSetTheirOwnSeenFlag)
{
    struct Case {
        BYTE message;
        int flag;
    } cases[] = {{0x07, INITPARAM_SEEN_A}, {0x08, INITPARAM_SEEN_B}, {0x05, INITPARAM_SEEN_C}};
    for (const Case& c : cases) {
        // Without the reset the flags of earlier cases would still be set, and the check that the
        // other two are 0 would fail.
        ResetCanGlobals();
        Decode(0x17, c.message, {});
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(InitParamFrameSeen[f], f == c.flag ? 1 : 0) << "message " << int(c.message);
    }
    // Never cleared by later frames.
    Decode(0x17, 0x07, {});
    // The loop's last case left flag C set. These two frames add A and B, so all three are present
    // when the parameters are taken.
    Decode(0x17, 0x08, {});
    EXPECT_EQ(hub->TakeControllerParams(), 1);
}

TEST_F(DecoderTest, ControllerZFlagOnlyWithZInByte5)
{
    Decode(0x17, 0x09, {0, 0, 0, 0, 0, 'Y'});
    EXPECT_EQ(ControllerZFlag, 0);
    // A Z in all the bytes except d5 must not set the flag.
    Decode(0x17, 0x09, {'Z', 'Z', 'Z', 'Z', 'Z', 0, 'Z', 'Z'});
    EXPECT_EQ(ControllerZFlag, 0);
    Decode(0x17, 0x09, {0, 0, 0, 0, 0, 'Z'});
    EXPECT_EQ(ControllerZFlag, 1);
    // and stays until the save clears it
    Decode(0x17, 0x09, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ControllerZFlag, 1);
}

// ---------------------------------------------------------------- pressure hold

TEST_F(DecoderTest, CylinderHoldStampsAndTime)
{
    // The clock has to be known first, as a stamp copies the clock bytes last received.
    SetClock(2026, 12, 18, 10, 20, 30);
    Decode(0x17, 0xA1, {0x01, 10, 0});  // hold begins: first stamp
    EXPECT_EQ(hub->HoldStampFlags[0], 1);
    const BYTE first[7] = {0xEA, 0x07, 12, 18, 10, 20, 30};
    // The record starts with two stamps of seven bytes, at 0 and at 7: year low, year high, month,
    // day, hour, minute, second. Twelve boom slots of six bytes follow from 14.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(hub->HoldPressureRecord[i], first[i]) << i;
    EXPECT_EQ(PumpTestValues.CylinderHoldCount, 10u);

    // The first stamp is taken once.
    SetClock(2026, 12, 18, 10, 21, 0);
    Decode(0x17, 0xA1, {0x01, 20, 0});
    // Byte 5 is the minute. It stays at 20 although the clock now says 21.
    EXPECT_EQ(hub->HoldPressureRecord[5], 20);

    SetClock(2026, 12, 18, 10, 25, 40);  // 310 s after the first stamp
    // The second stamp is taken at exactly 100, while the stored count simply follows the last
    // frame and ends at 101.
    for (int count : {99, 100, 101})
        Decode(0x17, 0xA1, {0x01, count, 0});
    EXPECT_EQ(hub->HoldStampFlags[1], 1);
    const BYTE second[7] = {0xEA, 0x07, 12, 18, 10, 25, 40};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(hub->HoldPressureRecord[7 + i], second[i]) << i;
    EXPECT_EQ(PumpTestValues.CylinderHoldSeconds, 310u);
    EXPECT_EQ(PumpTestValues.CylinderHoldCount, 101u);

    // Reaching 100 again later takes nothing more.
    SetClock(2026, 12, 18, 11, 0, 0);
    Decode(0x17, 0xA1, {0x00, 100, 0});
    // Byte 12 is the minute of the second stamp, 7 + 5. It keeps 25 from 10:25:40 and does not
    // become 0 from 11:00.
    EXPECT_EQ(hub->HoldPressureRecord[12], 25);
    EXPECT_EQ(PumpTestValues.CylinderHoldSeconds, 310u);

    // The file holds the whole record.
    const std::vector<BYTE> file = HoldFile();
    // Two stamps of 7 bytes and 12 slots of 6 bytes: 14 + 72 = 86.
    ASSERT_EQ(file.size(), 86u);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(file[i], hub->HoldPressureRecord[i]) << i;
}

// The count is a 16-bit value compared as a whole. Jumping from 99 to 101 takes no stamp, and 356
// must not pass for 100 although its low byte is 100.
TEST_F(DecoderTest, CylinderHoldCountMustHit100Exactly)
{
    SetClock(2026, 1, 2, 3, 4, 5);
    struct Case {
        std::vector<int> counts;
        bool stamped;
    } cases[] = {
        {{99, 101}, false}, {{0, 100}, true}, {{356}, false},  // 356 = 0x164: low byte 100
        {{100}, true},
    };
    for (const Case& c : cases) {
        for (auto& b : hub->HoldPressureRecord)
            b = 0;
        // Zeroing the bytes alone would not allow a new stamp, because whether one was taken is
        // remembered separately in these marks.
        for (auto& taken : hub->HoldRecordTaken)
            taken = 0;
        hub->HoldStampFlags[1] = 0;
        for (int count : c.counts)
            Decode(0x17, 0xA1, {0, count & 0xFF, count >> 8});
        // Byte 7 is the low byte of the second stamp's year, 0xEA for 2026, so non-zero means the
        // stamp was taken.
        EXPECT_EQ(hub->HoldPressureRecord[7] != 0, c.stamped) << c.counts.back();
        EXPECT_EQ(hub->HoldStampFlags[1], c.stamped ? 1 : 0);
    }
}

// A stamp is taken once whatever its bytes: the year 2048 has a zero low byte, and a stamp taken
// before the controller's clock came is all zero.
TEST_F(DecoderTest, AStampOrDateIsTakenOnceEvenWhenItsFirstByteIsZero)
{
    struct Case {
        const char* what;
        bool clockKnown;
    } cases[] = {{"year 2048", true}, {"no clock yet", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new hub has no stamps and no clock yet. The file of the previous case must go too, so
        // that the one read below comes from this case.
        hub = std::make_unique<CMachineState>();
        std::filesystem::remove(root->Join("VornKW/SysSupPress.vorn"));
        if (c.clockKnown)
            SetClock(2048, 1, 2, 3, 4, 5);
        Decode(0x17, 0xA1, {0x01, 100, 0, 0x01, 0x00});  // first and second stamp, slot 0 start
        Decode(0x17, 0xA2, {50, 0});                      // slot 0 done
        EXPECT_EQ(hub->HoldPressureRecord[0], 0);
        // The year 2048 is 0x0800, stored as 00 08. The first byte is therefore zero even for a
        // proper stamp.
        EXPECT_EQ(hub->HoldPressureRecord[1], c.clockKnown ? 8 : 0);
        const std::vector<BYTE> first = HoldFile();
        ASSERT_EQ(first.size(), 86u);
        // Cleared by hand so that a flag found set later can come only from a new stamp. The marks
        // in HoldRecordTaken are left alone, as they are what is being tested.
        for (auto& flag : hub->HoldStampFlags)
            flag = 0;
        for (auto& flag : hub->HoldBoomFlags)
            flag = 0;
        // With the file gone, its absence at the end shows that nothing was written again.
        std::filesystem::remove(root->Join("VornKW/SysSupPress.vorn"));

        // The same frames again, a clock later: nothing new is taken and the file is not written.
        SetClock(2026, 6, 7, 8, 9, 10);
        Decode(0x17, 0xA1, {0x01, 100, 0, 0x01, 0x00});
        Decode(0x17, 0xA2, {50, 0});
        EXPECT_EQ(hub->HoldStampFlags[0], 0);
        EXPECT_EQ(hub->HoldStampFlags[1], 0);
        EXPECT_EQ(hub->HoldBoomFlags[0], 0);
        // Start flags are 0 to 11 and done flags 12 to 23, so 12 is slot 0 done.
        EXPECT_EQ(hub->HoldBoomFlags[12], 0);
        EXPECT_TRUE(HoldFile().empty());
        // Twenty bytes cover both stamps and the start and done dates of slot 0.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(hub->HoldPressureRecord[i], first[i]) << i;
    }
}

TEST_F(DecoderTest, AStoredStampWithAnyByteSetCountsAsTakenAfterARestart)
{
    BYTE record[86] = {};
    record[1] = 8;   // first stamp: year 2048, low byte 0
    record[15] = 3;  // slot 0 start: day 0, hour 3
    FILE* file = std::fopen(root->Join("VornKW/SysSupPress.vorn").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(record, 1, sizeof record, file);
    std::fclose(file);
    // Plays the restart: what was taken before is worked out from the loaded bytes, where one
    // non-zero byte in a stamp or date is enough.
    ASSERT_EQ(hub->LoadHoldPressureRecord(), 1);

    SetClock(2026, 6, 7, 8, 9, 10);
    // The mask 0x03 names slots 0 and 1. Slot 0 has a start date in the file and keeps it; slot 1
    // is all zero there and is taken now.
    Decode(0x17, 0xA1, {0x01, 100, 0, 0x03, 0x00});
    EXPECT_EQ(hub->HoldStampFlags[0], 0);   // kept from the file
    EXPECT_EQ(hub->HoldStampFlags[1], 1);   // all zero in the file: taken now
    EXPECT_EQ(hub->HoldBoomFlags[0], 0);
    EXPECT_EQ(hub->HoldBoomFlags[1], 1);
    EXPECT_EQ(hub->HoldPressureRecord[1], 8);
    EXPECT_EQ(hub->HoldPressureRecord[15], 3);
}

TEST_F(DecoderTest, BoomStartDatesShareAStartTimeWithinAMinute)
{
    SetClock(2026, 5, 6, 7, 8, 9);
    g_serverTime = 5000;
    // The mask is sent low byte first with one bit per slot: 0x05 is binary 101, slots 0 and 2.
    Decode(0x17, 0xA1, {0, 0, 0, 0x05, 0x00});  // slots 0 and 2
    for (int k : {0, 2}) {
        // Slot k begins at 14 + 6k with the start day, hour and minute, followed by the same three
        // for done.
        EXPECT_EQ(hub->HoldPressureRecord[14 + 6 * k], 6) << k;
        EXPECT_EQ(hub->HoldPressureRecord[15 + 6 * k], 7) << k;
        EXPECT_EQ(hub->HoldPressureRecord[16 + 6 * k], 8) << k;
        EXPECT_EQ(hub->HoldBoomFlags[k], 1) << k;
    }
    EXPECT_EQ(hub->HoldBoomFlags[1], 0);
    EXPECT_EQ(hub->HoldPressureRecord[14 + 6], 0);
    // Two slots started, but the time was read once and serves both.
    EXPECT_EQ(g_serverTimeCalls, 1);
    EXPECT_EQ(PumpTestValues.BoomHoldStartTime, 5000u);

    // Slot 11 in the same minute: its date, no new start time.
    g_serverTime = 5030;
    // Bit 3 of the high mask byte is bit 11 of the whole. The date of slot 11 goes to 14 + 66 =
    // 80, and since the clock still says 7:08 the start time stays at 5000.
    Decode(0x17, 0xA1, {0, 0, 0, 0x00, 0x08});
    EXPECT_EQ(hub->HoldPressureRecord[14 + 66], 6);
    EXPECT_EQ(PumpTestValues.BoomHoldStartTime, 5000u);

    // Slot 1 a minute later: a new start time. Slot 0 keeps its first date.
    SetClock(2026, 5, 6, 7, 9, 0);
    g_serverTime = 5060;
    Decode(0x17, 0xA1, {0, 0, 0, 0x03, 0x00});
    EXPECT_EQ(hub->HoldPressureRecord[14 + 6 + 2], 9);
    EXPECT_EQ(hub->HoldPressureRecord[14 + 2], 8);
    EXPECT_EQ(PumpTestValues.BoomHoldStartTime, 5060u);
    // Bits 12 to 15 of the mask name no slot.
    Decode(0x17, 0xA1, {0, 0, 0, 0x00, 0xF0});
    // Byte 85 is the last of the record, the end of slot 11. A slot 12 would start at 86, past the
    // end, so the upper four bits have to be ignored.
    EXPECT_EQ(hub->HoldPressureRecord[85], 0);
}

TEST_F(DecoderTest, BoomCounterAt50TakesTheDoneDate)
{
    SetClock(2026, 5, 6, 7, 8, 9);
    g_serverTime = 100;
    Decode(0x17, 0xA1, {0, 0, 0, 0x03, 0x00});  // slots 0 and 1 start at 100
    g_serverTime = 160;
    // Two bytes per counter, low byte first, so the frame says 50 for slot 0 and 49 for slot 1.
    Decode(0x17, 0xA2, {50, 0, 49, 0});  // slot 0 done, slot 1 not yet
    EXPECT_EQ(hub->HoldPressureRecord[17], 6);
    EXPECT_EQ(hub->HoldPressureRecord[18], 7);
    EXPECT_EQ(hub->HoldPressureRecord[19], 8);
    EXPECT_EQ(hub->HoldBoomFlags[12], 1);
    EXPECT_EQ(hub->HoldBoomFlags[13], 0);
    EXPECT_EQ(PumpTestValues.BoomHoldCount, 50u);
    // From the start at 100 to the end at 160.
    EXPECT_EQ(PumpTestValues.BoomHoldSeconds, 60u);
    EXPECT_EQ(PumpTestValues.BoomHoldEndTime, 160u);

    // Slot 1 done within the same minute: its date, but not counted again.
    g_serverTime = 170;
    Decode(0x17, 0xA2, {50, 0, 50, 0});
    // The done date of slot 1 starts at 14 + 6 + 3 = 23.
    EXPECT_EQ(hub->HoldPressureRecord[23], 6);
    EXPECT_EQ(hub->HoldBoomFlags[13], 1);
    EXPECT_EQ(PumpTestValues.BoomHoldCount, 50u);

    // Counters of the later frames: slot 4 is bytes 24-25 (frame 0xA3, d0-d1).
    SetClock(2026, 5, 6, 7, 10, 0);
    g_serverTime = 300;
    Decode(0x17, 0xA3, {51, 0, 0, 0});
    EXPECT_EQ(hub->HoldBoomFlags[16], 0);
    Decode(0x17, 0xA3, {50, 0, 0, 0});
    EXPECT_EQ(hub->HoldBoomFlags[16], 1);
    // The done minute of slot 4: 17 is the done day of slot 0, 24 skips four slots and 2 moves
    // from day to minute.
    EXPECT_EQ(hub->HoldPressureRecord[17 + 24 + 2], 10);
    EXPECT_EQ(PumpTestValues.BoomHoldCount, 100u);
    // The second part is 300 - 100: it is measured from the same start time as the first 60
    // seconds and added to them.
    EXPECT_EQ(PumpTestValues.BoomHoldSeconds, 60u + 200u);
    // A counter of 50 + 256 is not 50.
    Decode(0x17, 0xA4, {50, 1});
    EXPECT_EQ(hub->HoldBoomFlags[20], 0);
}

TEST_F(DecoderTest, StampTakenWhileStorageNotReadyIsWrittenWithTheNextOne)
{
    SetClock(2026, 3, 4, 5, 6, 7);
    SetStorageReady(false);
    Decode(0x17, 0xA1, {0x01, 0, 0});
    // The stamp is kept in memory although it cannot be written yet.
    EXPECT_EQ(hub->HoldPressureRecord[0], 0xEA);
    EXPECT_TRUE(HoldFile().empty());

    SetStorageReady(true);
    // A write is set off by something newly taken, here the start of slot 0. It saves the whole
    // record, so the earlier stamp reaches the file with it.
    Decode(0x17, 0xA1, {0x01, 0, 0, 0x01, 0});  // first stamp already taken; boom slot 0 starts
    const std::vector<BYTE> file = HoldFile();
    ASSERT_EQ(file.size(), 86u);
    EXPECT_EQ(file[0], 0xEA);
    EXPECT_EQ(file[3], 4);
    EXPECT_EQ(file[14], 4);
}

// ---------------------------------------------------------------- commissioning values

TEST_F(DecoderTest, MeasuredMotionTimeByKindAndItem)
{
    // Kind 11 fills the fast times and kind 12 the slow ones. Items count from 1 to 14, so item 14
    // goes to index 13; items 0, 15 and 255 and the other kinds must store nothing.
    struct Case {
        BYTE kind;
        BYTE item;
        int fastIndex;  // -1: none
        int slowIndex;
    } cases[] = {
        {11, 1, 0, -1},  {11, 14, 13, -1}, {12, 3, -1, 2}, {12, 14, -1, 13}, {11, 0, -1, -1},
        {11, 15, -1, -1}, {12, 255, -1, -1}, {13, 1, -1, -1}, {0, 1, -1, -1},  {17, 2, -1, -1},
    };
    for (const Case& c : cases) {
        ResetPumpTestValues();
        CurrentTestKind = c.kind;
        MeasuringItem = c.item;
        // The time is sent low byte first: 0x34, 0x12 is 0x1234.
        Decode(0x18, 'Q', {0x34, 0x12});
        for (int i = 0; i < MOTION_TIME_ITEMS; ++i) {
            EXPECT_EQ(PumpTestValues.FastMotionTimes[i], i == c.fastIndex ? 0x1234 : 0)
                << "kind " << int(c.kind) << " item " << int(c.item);
            EXPECT_EQ(PumpTestValues.SlowMotionTimes[i], i == c.slowIndex ? 0x1234 : 0)
                << "kind " << int(c.kind) << " item " << int(c.item);
        }
    }
}

// A zero byte means no new value and keeps what was there. d0 and d1 are the two relief valve
// pressures, d2 to d5 the four pump pressures.
TEST_F(DecoderTest, MeasuredPressuresTakeOnlyNonZeroBytes)
{
    for (int i = 0; i < 2; ++i)
        PumpTestValues.ReliefValvePressures[i] = 9;
    for (int i = 0; i < 4; ++i)
        PumpTestValues.PumpPressures[i] = 9;
    // The last two bytes are set to show that they do not land in either list.
    Decode(0x18, 'R', {0, 0, 0, 0, 0, 0, 0x77, 0x77});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(PumpTestValues.ReliefValvePressures[i], 9);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PumpTestValues.PumpPressures[i], 9);

    Decode(0x18, 'R', {0, 31, 0, 41, 0, 61});
    EXPECT_EQ(PumpTestValues.ReliefValvePressures[0], 9);
    EXPECT_EQ(PumpTestValues.ReliefValvePressures[1], 31);
    EXPECT_EQ(PumpTestValues.PumpPressures[0], 9);
    EXPECT_EQ(PumpTestValues.PumpPressures[1], 41);
    EXPECT_EQ(PumpTestValues.PumpPressures[2], 9);
    EXPECT_EQ(PumpTestValues.PumpPressures[3], 61);
}

TEST_F(DecoderTest, CommissioningRowsRunAfterTheRecorder)
{
    PumpTestValues.PumpPressures[0] = 1;
    Decode(0x18, 'R', {0, 0, 50});
    // Still the old value: the recorder is called first, and the 50 from this frame is stored
    // after it returns.
    EXPECT_EQ(g_pumpPressureAtBoomCall, 1);
    EXPECT_EQ(PumpTestValues.PumpPressures[0], 50);
}

TEST_F(DecoderTest, WaterPumpingFrameBuildsARecord)
{
    // The first byte, 0x05, is binary 101: bit 0 is the work state, bit 1 the remote control and
    // bit 2 the pressure level. The 0xEE in d6 appears in no checked field, and d7 becomes the oil
    // temperature.
    Decode(0x18, 'P', {0x05, 2, 75, 12, 180, 33, 0xEE, 42});
    ASSERT_EQ(g_waterRecords.size(), 1u);
    const WaterLogRecord& r = g_waterRecords[0];
    EXPECT_EQ(r.DSPID, 0u);
    EXPECT_EQ(r.dwBeginDateTime, 0u);
    EXPECT_EQ(r.dwEndDateTime, 0u);
    EXPECT_EQ(r.dwTransmitDateTime, 0u);
    EXPECT_EQ(r.ucResult, 0);
    EXPECT_EQ(r.ucWorkState, 1);
    EXPECT_EQ(r.ucRemoteControl, 0);
    EXPECT_EQ(r.ucHighOrLowPressure, 1);
    EXPECT_EQ(r.ucPumpState, 2);
    EXPECT_EQ(r.ucPumpPercent, 75);
    EXPECT_EQ(r.ucCommutateTimes, 12);
    EXPECT_EQ(r.ucMainSystemPressure, 180);
    EXPECT_EQ(r.ucMillPressure, 33);
    EXPECT_FLOAT_EQ(r.fOilTemperature, 42.0f);

    // 0xFA is binary 11111010, so the three low bits are 0, 1 and 0, and the five set bits above
    // them must not leak into the fields.
    Decode(0x18, 'P', {0xFA});  // only bits 0 to 2 count, each 0 or 1
    ASSERT_EQ(g_waterRecords.size(), 2u);
    EXPECT_EQ(g_waterRecords[1].ucWorkState, 0);
    EXPECT_EQ(g_waterRecords[1].ucRemoteControl, 1);
    EXPECT_EQ(g_waterRecords[1].ucHighOrLowPressure, 0);
}

TEST_F(DecoderTest, DefaultSeamsAreSafe)
{
    // With all three seams unset the same frames must still decode, with the frames and water
    // records going nowhere.
    SetBoomFrameHandler(nullptr);
    SetWaterRecordStore(nullptr);
    SetServerTimeSource(nullptr);
    SetClock(2026, 5, 6, 7, 8, 9);
    Decode(0x18, 'P', {1, 2, 3});
    Decode(0x17, 0xA1, {0, 0, 0, 0x01, 0});
    // Without a time source the start time falls back to the tick count in whole seconds.
    EXPECT_EQ(PumpTestValues.BoomHoldStartTime, GetTickCount() / 1000);
}

// ---------------------------------------------------------------- bad input

// Every message of every group with all data bytes 0xFF, and with all zero: nothing outside
// the data areas is touched (AddressSanitizer watches), and the counters count what they should.
TEST_F(DecoderTest, SweepOfEveryIdentifierByte)
{
    SetClock(2026, 5, 6, 7, 8, 9);
    for (int group = 0; group < 256; ++group)
        for (int message = 0; message < 256; ++message) {
            // Both extremes go through the same frame, so each accepted identifier is decoded
            // twice; the counts below follow from that.
            Decode(static_cast<BYTE>(group), static_cast<BYTE>(message), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
            Decode(static_cast<BYTE>(group), static_cast<BYTE>(message), {0, 0, 0, 0, 0, 0, 0, 0});
        }
    // The leading 1 is the clock frame sent by SetClock.
    EXPECT_EQ(g_boomFrames.size(), 1u + 256u * 256u * 2u);
    EXPECT_EQ(StatusFrameCount, 2u);
    // Three init parameter messages, two payloads each.
    EXPECT_EQ(InitParamFrameCount, 6u);
    // Two frames from the sweep and the one from SetClock.
    EXPECT_EQ(ClockFrameCount, 3u);
}

// A seeded random stream, mostly of our identifiers, against a model of the counters.
TEST_F(DecoderTest, RandomFramesKeepTheCountersExact)
{
    SetStorageReady(false);  // the hold record may be taken many times; keep the disk out of it
    // A fixed seed makes the generator give the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(20261218);
    const BYTE groups[] = {0x11, 0x12, 0x13, 0x14, 0x17, 0x18};
    DWORD status = 0, initParams = 0, clock = 0, group4 = 0;
    for (int n = 0; n < 200000; ++n) {
        DWORD id;
        // About a quarter of the identifiers are fully random and mostly refused. The rest carry
        // 0x1C1F with random top bits, which the decoder must ignore, and one of the listed
        // groups.
        const unsigned pick = random() % 4;
        if (pick == 0)
            id = static_cast<DWORD>(random());
        else
            id = (static_cast<DWORD>(random() % 8) << 29) | 0x1C1F0000u | (groups[random() % 6] << 8) | (random() & 0xFF);
        // Pages change at random, so the model follows the four counters that do not depend on the
        // page.
        hub->RequestedPage = static_cast<BYTE>(random());
        CurrentTestKind = static_cast<BYTE>(random() % 20);
        MeasuringItem = static_cast<BYTE>(random() % 20);
        hub->RxFrame.SetId(id);
        for (BYTE& b : hub->RxFrame.Data)
            b = static_cast<BYTE>(random());
        // The same acceptance rule as the decoder's, written out independently: the top three bits
        // are masked off before the comparison.
        const bool ours = ((id >> 16) & 0x1FFF) == 0x1C1F;
        const BYTE group = static_cast<BYTE>(id >> 8), message = static_cast<BYTE>(id);
        if (ours && group == 0x17 && message == 0x06)
            ++status;
        if (ours && group == 0x17 && (message == 0x05 || message == 0x07 || message == 0x08))
            ++initParams;
        if (ours && group == 0x12 && message == 0x02)
            ++clock;
        if (ours && group == 0x17 && message == 0x49)
            ++group4;
        hub->DecodeCanFrame();
    }
    EXPECT_EQ(StatusFrameCount, status);
    EXPECT_EQ(InitParamFrameCount, initParams);
    EXPECT_EQ(ClockFrameCount, clock);
    EXPECT_EQ(Group4FrameCount, group4);
}

}  // namespace
