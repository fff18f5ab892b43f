// The controller's boom motion records: six frames a record while the boom moves, in varying
// order, the sequence counting, the values from the machine and the clock, and the repeats
// while no acknowledgement comes.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "tests/sim/DisplaySide.h"

using namespace simtest;

namespace {

bool IsRecordFrame(const CanFrameRecord& f)
{
    const uint32_t id = f.id & 0x1FFFFFFFu;
    return id >= Id(0x18, 0x31) && id <= Id(0x18, 0x36);
}

struct Collected {
    std::vector<std::vector<CanFrameRecord>> records;  // six frames each, in arrival order
    std::vector<uint64_t> atMs;
    std::vector<kora::CivilTime> clocks;  // the controller's clock when the record was complete
};

// Runs the simulator for ms, acknowledging each complete record when ack is set.
Collected RunCollecting(kora::KoraSimulator& sim, uint32_t ms, bool ack, DisplayDecoder* display = nullptr)
{
    Collected out;
    std::vector<CanFrameRecord> current;
    for (uint32_t t = 0; t < ms; t += 10) {
        for (const CanFrameRecord& f : RunSim(sim, 10, display)) {
            if (!IsRecordFrame(f))
                continue;
            current.push_back(f);
            if (current.size() == 6) {
                out.records.push_back(current);
                out.atMs.push_back(sim.NowMs());
                out.clocks.push_back(sim.Clock());
                if (ack)
                    sim.OnDisplayFrame(Frame(Id(0x18, 0x30), {current[0].data[0], 0, 0, 0, 0, 0, 0, 0}));
                current.clear();
            }
        }
    }
    return out;
}

kora::KoraSimulator Started(uint64_t seed)
{
    kora::SimConfig config;
    config.seed = seed;
    kora::KoraSimulator sim(config);
    sim.OnDisplayFrame(DisplayStatus(0, 3));
    return sim;
}

TEST(SimBoomRecords, AboutOneRecordASecondWhileTheBoomMoves)
{
    kora::KoraSimulator sim = Started(7);
    DisplayDecoder display;
    const Collected got = RunCollecting(sim, 120000, true, &display);
    ASSERT_GE(got.records.size(), 10u);
    std::set<std::vector<uint8_t>> orders;
    uint8_t expected = got.records[0][0].data[0];
    for (size_t r = 0; r < got.records.size(); ++r) {
        const auto& frames = got.records[r];
        std::vector<uint8_t> order;
        std::set<uint8_t> messages;
        for (const CanFrameRecord& f : frames) {
            EXPECT_EQ(f.data[0], expected) << "record " << r;
            order.push_back(static_cast<uint8_t>(f.id & 0xFF));
            messages.insert(static_cast<uint8_t>(f.id & 0xFF));
        }
        EXPECT_EQ(messages.size(), 6u);
        orders.insert(order);
        ++expected;
        if (r > 0) {
            EXPECT_GE(got.atMs[r] - got.atMs[r - 1], 1000u);
        }
    }
    EXPECT_GT(orders.size(), 3u);
    EXPECT_EQ(sim.BoomRecords().GivenUp(), 0u);
    EXPECT_EQ(sim.BoomRecords().Acknowledged(), got.records.size());
}

TEST(SimBoomRecords, ValuesComeFromTheMachineAndItsClock)
{
    kora::KoraSimulator sim = Started(11);
    DisplayDecoder display;
    const Collected got = RunCollecting(sim, 60000, true, &display);
    ASSERT_FALSE(got.records.empty());
    const auto& frames = got.records.back();
    std::map<uint8_t, const uint8_t*> byMessage;
    for (const CanFrameRecord& f : frames)
        byMessage[static_cast<uint8_t>(f.id & 0xFF)] = f.data;
    const uint8_t* f1 = byMessage[0x31];
    const uint8_t* f4 = byMessage[0x34];
    const uint8_t* f6 = byMessage[0x36];
    // The slewing angle and its sign as the run page reads them (group 0 bytes 48-51).
    EXPECT_EQ((f1[1] & 0x20) != 0, display.rx[0][51] != 0);
    EXPECT_NEAR(f4[1] | f4[2] << 8, display.U16(0, 48), 30);
    EXPECT_EQ((f1[1] & 0x01) != 0, display.rx[0][56] != 0);
    // Frame 6 is the controller's clock of that moment.
    const kora::CivilTime clock = got.clocks.back();
    EXPECT_EQ(f6[1] | f6[2] << 8, clock.year);
    EXPECT_EQ(f6[3], clock.month);
    EXPECT_EQ(f6[4], clock.day);
    EXPECT_EQ(f6[5], clock.hour);
    EXPECT_LE(std::abs(f6[6] * 60 + f6[7] - (clock.minute * 60 + clock.second)), 1);
    // A moving section has a command and a valve value.
    bool someCommand = false;
    for (const auto& record : got.records)
        for (const CanFrameRecord& f : record)
            if ((f.id & 0xFF) == 0x31 && (f.data[2] != 0 || f.data[3] != 0))
                someCommand = true;
    EXPECT_TRUE(someCommand);
}

TEST(SimBoomRecords, WithoutAnAcknowledgementTheRecordIsSentAgainThenGivenUp)
{
    kora::KoraSimulator sim = Started(7);
    const Collected got = RunCollecting(sim, 120000, false);
    ASSERT_GE(got.records.size(), 6u);
    // Three tries of each sequence, half a second apart.
    EXPECT_EQ(got.records[0][0].data[0], got.records[1][0].data[0]);
    EXPECT_EQ(got.records[1][0].data[0], got.records[2][0].data[0]);
    EXPECT_NE(got.records[2][0].data[0], got.records[3][0].data[0]);
    EXPECT_GE(got.atMs[1] - got.atMs[0], 500u);
    EXPECT_LE(got.atMs[1] - got.atMs[0], 600u);
    EXPECT_GE(sim.BoomRecords().GivenUp(), 1u);
    EXPECT_EQ(sim.BoomRecords().Acknowledged(), 0u);
    // An acknowledgement of another sequence does not count.
    sim.OnDisplayFrame(Frame(Id(0x18, 0x30), {static_cast<uint8_t>(sim.BoomRecords().Sequence() + 1)}));
    EXPECT_EQ(sim.BoomRecords().Acknowledged(), 0u);
}

}  // namespace
