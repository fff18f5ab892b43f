// The transmit schedule: which frame each call leaves in TxFrame, by shown group and status.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"

namespace {

// Frames by their message and group byte (the sent identifier carries 0x9C1F in front).
constexpr DWORD F(BYTE group, BYTE message) { return CanId(group, message); }
constexpr DWORD STATUS = F(0x17, 0x04);
constexpr DWORD PSTAT = F(0x17, 0x03);
constexpr DWORD PSTAT2 = F(0x17, 0x60);
constexpr DWORD FLAGS = F(0x17, 0x09);
constexpr DWORD AFFIRM = F(0x17, 0x45);
constexpr DWORD IDENT = F(0x13, 0x04);
constexpr DWORD VERSION = F(0x13, 0x03);
constexpr DWORD INFO = F(0x13, 0x05);
constexpr DWORD MISSING = F(0x11, 0x07);
// The three _B frames carry the same bytes as IDENT, VERSION and INFO, but with group byte 0x11
// instead of 0x13.
constexpr DWORD IDENT_B = F(0x11, 0xFB);
constexpr DWORD VERSION_B = F(0x11, 0xF0);
constexpr DWORD INFO_B = F(0x11, 0xEF);
constexpr DWORD INIT_A = F(0x17, 0x07);
constexpr DWORD INIT_B = F(0x17, 0x08);
constexpr DWORD INIT_C = F(0x17, 0x05);
constexpr DWORD INIT_CHECK = F(0x17, 0x10);
constexpr DWORD CLOCK = F(0x13, 0x02);
constexpr DWORD DIAG = F(0x19, 0x04);
constexpr DWORD HOLD = F(0x17, 0xA0);
constexpr DWORD NONE = 0;  // TxFrame as it was before the first call

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCanGlobals();
        ResetPumpTestValues();
        hub = std::make_unique<CMachineState>();
        // The value g * 16 + i, cut to a byte, tells neighbouring bytes of a group apart: byte 8
        // of group 3 holds 56. Groups overlap, though: byte 4 of group 4 and byte 20 of group 3
        // both hold 68.
        for (int g = 0; g < DATA_GROUPS; ++g)
            for (int i = 0; i < PARAM_BLOCK_BYTES; ++i)
                hub->ParamBlock[g][i] = static_cast<BYTE>(g * 16 + i);
    }
    void Show(BYTE group, BYTE status)
    {
        hub->ShownDataGroup = group;
        hub->DisplayStatus = status;
    }
    // Notes the identifier in TxFrame after each call, so a step without a frame appears in the
    // list as a repeat of the one before.
    std::vector<DWORD> Run(int calls)
    {
        std::vector<DWORD> ids;
        for (int i = 0; i < calls; ++i) {
            hub->BuildTxFrame();
            ids.push_back(hub->TxFrame.GetId());
        }
        return ids;
    }
    std::vector<BYTE> Data() const { return std::vector<BYTE>(hub->TxFrame.Data, hub->TxFrame.Data + 8); }
    // Calls until the frame with this identifier is in TxFrame; false after 100 calls.
    bool RunUntil(DWORD id)
    {
        // A frame already in TxFrame is not accepted by itself, as a call is made before each
        // look. The limit makes a frame that does not come a failure instead of an endless loop.
        for (int i = 0; i < 100; ++i) {
            hub->BuildTxFrame();
            if (hub->TxFrame.GetId() == id)
                return true;
        }
        return false;
    }
    static std::string Names(const std::vector<DWORD>& ids)
    {
        std::string text;
        char buf[16];
        for (DWORD id : ids) {
            std::snprintf(buf, sizeof buf, "%02X/%02X ", (id >> 8) & 0xFF, id & 0xFF);
            text += buf;
        }
        return text;
    }

    std::unique_ptr<CMachineState> hub;
};

// ---------------------------------------------------------------- sequences

struct SequenceCase {
    const char* name;
    BYTE group;
    BYTE status;
    std::vector<DWORD> expected;
};

// The run page's cycle has eight steps, so call 14 is its step 6, with no notice to send. Block 1
// is at 14 % 5 = 4, its empty step, so PSTAT of call 13 goes out again. In call 15 the group-0
// step is empty too, but block 1 is at step 0 and STATUS goes out.
TEST_F(SchedulerTest, SequencesByShownGroupAndStatus)
{
    // Block 1 steps every call (call n: step n % 5, step 4 empty), so where a later block has
    // no frame, block 1's frame of that call goes out, or the previous frame again.
    const SequenceCase cases[] = {
        {"no page yet, group 15", 15, 0x00, {STATUS, PSTAT, PSTAT2, FLAGS, FLAGS, STATUS, PSTAT, PSTAT2, FLAGS, FLAGS}},
        {"group 15 while sending", 15, 0x55, {STATUS, PSTAT, PSTAT2, FLAGS, FLAGS, STATUS}},
        {"run page", 0, 0x11,
         {STATUS, AFFIRM, IDENT, VERSION, INFO, PSTAT, /*no notice: block 1*/ PSTAT, /*empty: block 1*/ PSTAT2,
          STATUS, AFFIRM, IDENT, VERSION, INFO, PSTAT, /*both empty*/ PSTAT, /*block 1*/ STATUS}},
        {"run page during a change", 0, 0x00, {STATUS, AFFIRM, IDENT, VERSION, INFO, PSTAT, PSTAT, PSTAT2}},
        {"run page while sending", 0, 0x55, {STATUS, AFFIRM, IDENT, VERSION, INFO, PSTAT, PSTAT, PSTAT2}},
        {"group 1 shown", 1, 0x11, {STATUS, PSTAT, IDENT, FLAGS, IDENT_B, /*empty: block 1*/ STATUS}},
        {"group 1 during a change", 1, 0x00, {STATUS, PSTAT, PSTAT2, FLAGS, FLAGS}},
        {"group 4 sending", 4, 0x55,
         {STATUS, PSTAT, F(0x17, 0x2A), F(0x17, 0x2B), F(0x17, 0x2C), F(0x17, 0x2D), F(0x17, 0x2E), F(0x17, 0x49),
          /*empty: block 1*/ FLAGS}},
        {"group 5 sending", 5, 0x55,
         {STATUS, PSTAT, PSTAT2, F(0x17, 0x30), F(0x17, 0x31), F(0x17, 0x32), F(0x17, 0x33), F(0x17, 0x34),
          F(0x17, 0x35), F(0x17, 0x36), /*empty: block 1 step 0*/ STATUS}},
        {"group 6 sending", 6, 0x55,
         {STATUS, PSTAT, PSTAT2, F(0x17, 0x70), F(0x17, 0x71), F(0x17, 0x72), F(0x17, 0x73), F(0x17, 0x74),
          F(0x17, 0x75), F(0x17, 0x76)}},
        {"group 7 sending", 7, 0x55,
         {STATUS, PSTAT, PSTAT2, F(0x17, 0x37), F(0x17, 0x38), F(0x17, 0x39), F(0x17, 0x3A), F(0x17, 0x3B),
          F(0x17, 0x3C), F(0x17, 0x3D)}},
        {"group 9 sending", 9, 0x55, {STATUS, AFFIRM, PSTAT2, STATUS, AFFIRM, STATUS, STATUS, AFFIRM, FLAGS}},
        {"group 10 sending", 10, 0x55, {STATUS, PSTAT, F(0x17, 0x44), FLAGS, STATUS, PSTAT, F(0x17, 0x44), PSTAT2}},
        {"group 11 sending", 11, 0x55, {DIAG, DIAG, DIAG, DIAG, DIAG, DIAG}},
        {"group 13 sending", 13, 0x55, {HOLD, HOLD, HOLD, HOLD, HOLD, HOLD}},
        {"group 12 sending: block 1 only", 12, 0x55, {STATUS, PSTAT, PSTAT2, FLAGS, FLAGS, STATUS}},
        {"group 3 shown, not sending: block 1 only", 3, 0x11, {STATUS, PSTAT, PSTAT2, FLAGS, FLAGS, STATUS}},
        {"group 11 shown, not sending", 11, 0x11, {STATUS, PSTAT, PSTAT2, FLAGS, FLAGS}},
    };
    for (const SequenceCase& c : cases) {
        // Each case needs a new hub and fresh globals, because the step counters live on between
        // calls and the expected lists begin at call 0.
        SetUp();
        Show(c.group, c.status);
        // In group 9 the third step of each round is empty, so calls 2, 5 and 8 show block 1 at
        // its steps 2, 0 and 3: PSTAT2, STATUS and FLAGS.
        const std::vector<DWORD> ids = Run(static_cast<int>(c.expected.size()));
        EXPECT_EQ(ids, c.expected) << c.name << "\n  got      " << Names(ids) << "\n  expected " << Names(c.expected);
    }
}

TEST_F(SchedulerTest, Group3CycleOfFourteenCalls)
{
    Show(3, 0x55);
    // Two rounds of 14 calls. The list below holds the 13 steps that have a frame; the empty one
    // cannot be compared between rounds, because block 1 stands elsewhere each time: at step 3 in
    // call 13 and at step 2 in call 27.
    const std::vector<DWORD> ids = Run(28);
    const std::vector<DWORD> cycle = {STATUS,        PSTAT,         F(0x17, 0x21), CLOCK,         F(0x17, 0x22),
                                      F(0x17, 0x23), F(0x17, 0x24), F(0x17, 0x25), F(0x17, 0x26), F(0x17, 0x27),
                                      F(0x17, 0x28), F(0x17, 0x29), F(0x17, 0x2F)};
    for (size_t i = 0; i < cycle.size(); ++i) {
        EXPECT_EQ(ids[i], cycle[i]) << i;
        EXPECT_EQ(ids[14 + i], cycle[i]) << 14 + i;
    }
    // The empty step (call 13) shows block 1's frame of that call: its step 13 % 5 = 3.
    EXPECT_EQ(ids[13], FLAGS);
}

TEST_F(SchedulerTest, Group1SendingCycleAndTheOncePerRunFrames)
{
    Show(1, 0x55);
    const std::vector<DWORD> first = Run(12);
    const std::vector<DWORD> expected = {STATUS, PSTAT,   IDENT,     FLAGS,  INIT_A,     INIT_B,
                                         INIT_C, IDENT_B, VERSION_B, INFO_B, INIT_CHECK, /*empty: block 1*/ PSTAT};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(first[i], expected[i]) << i << ": " << Names(first);
    EXPECT_EQ(IdentityBSent, 1);

    // Later cycles: the three frames to group byte 0x11 are gone; their steps repeat the
    // previous frame (or let block 1 through where it fires).
    const std::vector<DWORD> later = Run(36);
    for (DWORD id : later) {
        EXPECT_NE(id, IDENT_B);
        EXPECT_NE(id, VERSION_B);
        EXPECT_NE(id, INFO_B);
    }
    int checks = 0;
    for (DWORD id : later)
        checks += id == INIT_CHECK;
    // INIT_CHECK is step 10 of 12, so it falls on calls 22, 34 and 46. No repeat adds to the
    // count, since block 1 has a frame in the call after each of them, at its steps 3, 0 and 2.
    EXPECT_EQ(checks, 3);
}

TEST_F(SchedulerTest, StepsWithoutAFrameRepeatThePreviousOne)
{
    // Group 1 sending, after the once-per-run frames: steps 7, 8, 9 of block 4 produce nothing;
    // in call 19 block 1 is at its empty step as well, and INIT_C of call 18 goes out again.
    Show(1, 0x55);
    Run(12);
    // Rounds of 12 and of 5 line up the same way again after 60 calls, so this run meets each
    // pairing of the two. The repeat looked for is at ids[6] and ids[7], which are calls 18 and
    // 19.
    std::vector<DWORD> ids = Run(60);
    bool sawRepeat = false;
    for (size_t i = 1; i < ids.size(); ++i)
        if (ids[i] == ids[i - 1] && ids[i] == INIT_C)
            sawRepeat = true;
    EXPECT_TRUE(sawRepeat) << Names(ids);
}

TEST_F(SchedulerTest, Block3SendsIdentityBAtMostFiveTimes)
{
    // A frame left in TxFrame by an empty step goes out again but is no new send.
    auto sends = [](const std::vector<DWORD>& ids) {
        // A round here has six calls with IDENT_B at step 4, so the fifth sending is call 28. Call
        // 29 is empty in both blocks (29 % 6 = 5 and 29 % 5 = 4) and repeats it, which must not
        // count as a sixth.
        int n = 0;
        for (size_t i = 0; i < ids.size(); ++i)
            n += ids[i] == IDENT_B && (i == 0 || ids[i - 1] != IDENT_B);
        return n;
    };
    Show(1, 0x11);
    // 60 calls hold ten rounds and so ten chances to send; the count ends it after five.
    EXPECT_EQ(sends(Run(60)), 5);
    EXPECT_EQ(hub->IdentityBCount, 5);

    // Page 1 of the wizard sets the count back: five more.
    hub->IdentityBCount = 0;
    EXPECT_EQ(sends(Run(60)), 5);
}

TEST_F(SchedulerTest, Group3ResumesWhereItStopped)
{
    Show(3, 0x55);
    // Five calls take steps 0 to 4 of group 3. Its counter then has to wait at step 5 while
    // another group is shown.
    EXPECT_EQ(Run(5).back(), F(0x17, 0x22));
    Show(4, 0x55);
    EXPECT_EQ(Run(2), (std::vector<DWORD>{STATUS, PSTAT}));
    Show(3, 0x11);  // not sending: group 3's counter does not move
    Run(7);
    Show(3, 0x55);
    // The cycle goes on with steps 5 and 6 and not with STATUS, so code that opens a page cannot
    // count on its first frame being the first of the cycle.
    const std::vector<DWORD> ids = Run(2);
    EXPECT_EQ(ids[0], F(0x17, 0x23));
    EXPECT_EQ(ids[1], F(0x17, 0x24));
    Show(4, 0x55);
    EXPECT_EQ(Run(1)[0], F(0x17, 0x2A));
}

// ---------------------------------------------------------------- the missing-file notice

TEST_F(SchedulerTest, InitParamMissingIsSentOnceWhenGroup0IsShown)
{
    InitParamMissing = 1;
    InitParamMissingNotice = 1;
    // With another group shown, the notice must be held back and not dropped: it is still due 40
    // calls later.
    Show(15, 0x00);
    for (DWORD id : Run(40))
        EXPECT_NE(id, MISSING);
    Show(0, 0x11);
    const std::vector<DWORD> ids = Run(200);
    int sent = 0;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == MISSING) {
            ++sent;
            // The index counts from the moment group 0 is shown, as its cycle did not move during
            // the 40 calls before. A second notice in a later round would fail here as well as in
            // the count below.
            EXPECT_EQ(i, 6u) << "at the seventh step of the group-0 cycle";
        }
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(InitParamMissingNotice, 0);
}

TEST_F(SchedulerTest, InitParamMissingFrameBytes)
{
    InitParamMissing = 1;
    InitParamMissingNotice = 1;
    Show(0, 0x00);
    ASSERT_TRUE(RunUntil(MISSING));
    EXPECT_EQ(Data(), (std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SchedulerTest, NoNoticeWhenTheFileWasThere)
{
    // The flags are 0 after SetUp. The 100 calls pass the step of the notice twelve times.
    Show(0, 0x11);
    for (DWORD id : Run(100))
        EXPECT_NE(id, MISSING);
}

// ---------------------------------------------------------------- frame contents

TEST_F(SchedulerTest, FrameContents)
{
    // STATUS puts the page after the shown group, then byte 1 of group 1, PumpTestActive,
    // CurrentTestKind and MeasuringItem. These are set once, before the loop, so the
    // ResetCanGlobals in the loop has to leave them alone.
    hub->RequestedPage = 44;
    hub->OperatorCommandFlags = 0xC3;
    PumpTestActive = 1;
    CurrentTestKind = 11;
    MeasuringItem = 255;
    auto pb = [&](int g, int i) { return static_cast<BYTE>(g * 16 + i); };

    // Frames do not simply follow the order of the block. INIT_B takes bytes 16 to 19, then 24 and
    // 25, then 22 and 23, while 20 and 21 travel in INIT_C behind 26 and 27. In group 4, message
    // 0x2D ends at byte 39 and 0x2E begins at 48.
    struct Case {
        BYTE group;
        BYTE status;
        DWORD id;
        std::vector<BYTE> data;
    } cases[] = {
        {3, 0x55, STATUS, {3, 44, pb(1, 1), 1, 11, 255, 0, 0}},
        {3, 0x55, PSTAT, {pb(1, 7), pb(3, 7), pb(4, 7), pb(5, 7), pb(6, 7), pb(7, 7), pb(10, 7), 0xC3}},
        {5, 0x55, PSTAT2, {pb(1, 7), pb(3, 7), pb(4, 7), pb(5, 7), pb(6, 7), pb(7, 7), pb(10, 7), 0xC3}},
        {1, 0x11, FLAGS, {0, pb(1, 72), 0, 0, 0, 0, 0, 0}},
        {9, 0x55, AFFIRM, {0, 0, 0, 0, 0, 0, 0, pb(9, 8)}},
        {0, 0x11, IDENT, {pb(1, 48), pb(1, 49), pb(1, 50), pb(1, 51), pb(1, 52), pb(1, 53), pb(1, 54), pb(1, 55)}},
        {0, 0x11, VERSION, {pb(1, 60), pb(1, 61), 0, 0, pb(1, 58), pb(1, 59), 0, 0}},
        {0, 0x11, INFO, {pb(1, 56), pb(1, 57), 0, 0, 0, 0, 0, 0}},
        {1, 0x55, IDENT_B, {pb(1, 48), pb(1, 49), pb(1, 50), pb(1, 51), pb(1, 52), pb(1, 53), pb(1, 54), pb(1, 55)}},
        {1, 0x55, VERSION_B, {pb(1, 60), pb(1, 61), 0, 0, pb(1, 58), pb(1, 59), 0, 0}},
        {1, 0x55, INFO_B, {pb(1, 56), pb(1, 57), 0, 0, 0, 0, 0, 0}},
        {1, 0x55, INIT_A, {pb(1, 8), pb(1, 9), pb(1, 10), pb(1, 11), pb(1, 12), pb(1, 13), pb(1, 14), pb(1, 15)}},
        {1, 0x55, INIT_B, {pb(1, 16), pb(1, 17), pb(1, 18), pb(1, 19), pb(1, 24), pb(1, 25), pb(1, 22), pb(1, 23)}},
        {1, 0x55, INIT_C, {pb(1, 26), pb(1, 27), pb(1, 20), pb(1, 21), pb(1, 28), pb(1, 29), pb(1, 30), pb(1, 31)}},
        {1, 0x55, INIT_CHECK, {0, 0, 0, 0, 0, 0, pb(1, 86), pb(1, 87)}},
        {3, 0x55, F(0x17, 0x21), {pb(3, 4), pb(3, 5), 0, 0, 0, 0, 0, pb(3, 15)}},
        {3, 0x55, CLOCK, {pb(3, 8), pb(3, 9), pb(3, 10), pb(3, 11), pb(3, 12), pb(3, 13), pb(3, 14), 0}},
        {3, 0x55, F(0x17, 0x22), {pb(3, 16), pb(3, 17), pb(3, 18), pb(3, 19), pb(3, 20), pb(3, 21), pb(3, 22), pb(3, 23)}},
        {3, 0x55, F(0x17, 0x29), {pb(3, 72), pb(3, 73), pb(3, 74), pb(3, 75), pb(3, 76), pb(3, 77), pb(3, 78), pb(3, 79)}},
        {3, 0x55, F(0x17, 0x2F), {pb(3, 88), pb(3, 89), pb(3, 90), pb(3, 91), pb(3, 92), pb(3, 93), pb(3, 94), pb(3, 95)}},
        {4, 0x55, F(0x17, 0x2A), {pb(4, 8), pb(4, 9), pb(4, 10), pb(4, 11), pb(4, 12), pb(4, 13), pb(4, 14), pb(4, 15)}},
        {4, 0x55, F(0x17, 0x2D), {pb(4, 32), pb(4, 33), pb(4, 34), pb(4, 35), pb(4, 36), pb(4, 37), pb(4, 38), pb(4, 39)}},
        {4, 0x55, F(0x17, 0x2E), {pb(4, 48), pb(4, 49), pb(4, 50), pb(4, 51), pb(4, 52), pb(4, 53), pb(4, 54), pb(4, 55)}},
        {4, 0x55, F(0x17, 0x49), {pb(4, 56), pb(4, 57), pb(4, 76), pb(4, 77), pb(4, 58), pb(4, 59), 0, 0}},
        {5, 0x55, F(0x17, 0x30), {pb(5, 32), pb(5, 33), pb(5, 34), pb(5, 35), pb(5, 36), pb(5, 37), pb(5, 38), pb(5, 39)}},
        {5, 0x55, F(0x17, 0x36), {pb(5, 80), pb(5, 81), pb(5, 82), pb(5, 83), pb(5, 84), pb(5, 85), pb(5, 86), pb(5, 87)}},
        {6, 0x55, F(0x17, 0x76), {pb(6, 80), pb(6, 81), pb(6, 82), pb(6, 83), pb(6, 84), pb(6, 85), pb(6, 86), pb(6, 87)}},
        {7, 0x55, F(0x17, 0x37), {pb(7, 32), pb(7, 33), pb(7, 34), pb(7, 35), pb(7, 36), pb(7, 37), pb(7, 38), pb(7, 39)}},
        {10, 0x55, F(0x17, 0x44), {pb(10, 8), pb(10, 9), pb(10, 10), pb(10, 11), pb(10, 12), pb(10, 13), pb(10, 14), pb(10, 15)}},
        {11, 0x55, DIAG, {11, 0, 0, 0, 0, 0, 0, 0}},
        {13, 0x55, HOLD, {pb(13, 0), pb(13, 1), pb(13, 2), pb(13, 3), pb(13, 4), pb(13, 5), pb(13, 6), pb(13, 7)}},
    };
    for (const Case& c : cases) {
        ResetCanGlobals();
        Show(c.group, c.status);
        // The hub is kept from case to case, so its counters run on; waiting for the identifier
        // finds the frame wherever the cycle stands.
        ASSERT_TRUE(RunUntil(c.id)) << Names({c.id});
        EXPECT_EQ(Data(), c.data) << Names({c.id}) << " in group " << int(c.group);
        // Id holds the identifier low byte first, so Id[3] is the top byte, and its highest bit is
        // bit 31 of the identifier.
        EXPECT_EQ(hub->TxFrame.Id[3], 0x9C) << "sent with the extended bit";
    }
}

// The parameter block is read when the frame is built, so a page's edit goes out in the
// next cycle.
TEST_F(SchedulerTest, FramesCarryTheBlockAsItIsNow)
{
    Show(10, 0x55);
    ASSERT_TRUE(RunUntil(F(0x17, 0x44)));
    hub->ParamBlock[10][8] = 0xEE;
    // Group 10's round has four steps, the last one empty, so the frame comes in call 2 and, newly
    // built, in call 6. In call 3 block 1 has FLAGS to send, so the earlier frame is not repeated
    // with its old first byte, 0xA8.
    ASSERT_TRUE(RunUntil(F(0x17, 0x44)));
    EXPECT_EQ(hub->TxFrame.Data[0], 0xEE);
}

}  // namespace
