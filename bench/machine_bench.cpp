// The CAN thread's per-frame and per-cycle costs, and a page's fast-timer comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <endian.h>
#include <memory>
#include <random>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"

namespace {

// A mixed stream of the controller's frames (no pressure-hold frames: those write a file the
// first time only, which is not the steady state).
std::vector<CAN_FRAME> ControllerFrames()
{
    // There are 26 identifiers, taken in turn. The last has 0x1C1E in its upper half, which the
    // peer rejects at once, so the stream also times the early exit: 39 of the 1024 frames take
    // it.
    const DWORD ids[] = {0x9C1F1706, 0x9C1F1707, 0x9C1F1708, 0x9C1F1705, 0x9C1F1202, 0x9C1F1714, 0x9C1F1715,
                         0x9C1F1716, 0x9C1F1717, 0x9C1F1719, 0x9C1F1105, 0x9C1F1106, 0x9C1F1108, 0x9C1F1701,
                         0x9C1F1702, 0x9C1F1750, 0x9C1F1722, 0x9C1F1729, 0x9C1F1703, 0x9C1F1736, 0x9C1F1776,
                         0x9C1F1744, 0x9C1F1749, 0x9C1F1833, 0x9C1F1892, 0x1C1E1703};
    // The fixed seed gives the same bytes in every run, and each benchmark that calls this
    // function gets an identical stream, which keeps their times comparable.
    std::mt19937 random(7);
    std::vector<CAN_FRAME> frames;
    // The count must stay a power of two, because the benchmarks wrap their index with & 1023.
    for (int i = 0; i < 1024; ++i) {
        CAN_FRAME frame;
        frame.SetId(ids[i % (sizeof ids / sizeof ids[0])]);
        for (BYTE& b : frame.Data)
            b = static_cast<BYTE>(random());
        frames.push_back(frame);
    }
    return frames;
}

// The peer: a plain decoder that copies the record, checks the identifier and switches on its
// group and message bytes into plain arrays, doing for the stream above what DecodeCanFrame
// does (the same rows, counters, page conditions and the hand-over to the boom recorder).
class PlainDecoder {
public:
    // Plain bytes in the role of the hub's RxData, whose cells are read with load(). The highest
    // offset written below is 87, by message 0x36 or 0x76, so a row needs at least 88 bytes.
    uint8_t rx[DATA_GROUPS][RX_GROUP_BYTES] = {};
    uint8_t extFaults[8] = {};
    uint32_t statusFrames = 0, initFrames = 0, clockFrames = 0, group3Frames = 0, group4Frames = 0,
             group5Frames = 0, group6Frames = 0, group10Frames = 0;
    // Slots 0, 1 and 2 are set by messages 0x07, 0x08 and 0x05 and are not cleared again.
    uint8_t initSeen[3] = {};
    // The same page the benchmarks request from the hub. With 44 the group 3 condition holds,
    // while those for pages 12 to 15 and 38 are tested and fail.
    uint8_t requestedPage = 44;
    // Left null by the benchmarks here, so what is timed is the test for it and not a call.
    void (*recorder)(const uint8_t* record) = nullptr;

    // Works on a private copy of the record, so the caller's frame stays unchanged although the
    // identifier byte is rewritten before the hand-over.
    void Decode(const CAN_FRAME& source)
    {
        uint8_t f[CAN_FRAME_BYTES];
        std::memcpy(f, &source, sizeof f);
        uint32_t id;
        // The identifier is read as little-endian whatever the host, and the mask drops its top
        // three bits: 0x9C1F1706 becomes 0x1C1F1706.
        std::memcpy(&id, f, 4);
        id = le32toh(id) & 0x1FFFFFFFu;
        // Byte 3 holds the top of the little-endian identifier. It is written back masked, 0x9C
        // becoming 0x1C, so that a recorder sees the bare identifier.
        f[3] = static_cast<uint8_t>(id >> 24);
        // A frame with another upper half changes nothing and does not reach the recorder.
        if ((id >> 16) != 0x1C1F)
            return;
        // The casts keep the low byte of each shift: 0x1C1F1706 gives group 0x17 and message 0x06.
        const uint8_t group = static_cast<uint8_t>(id >> 8);
        const uint8_t message = static_cast<uint8_t>(id);
        // The data follow the four identifier bytes. The cases read up to d[7], so the record must
        // hold at least 12 bytes.
        const uint8_t* d = f + 4;
        if (group == 0x17) {
            switch (message) {
            case 0x06: ++statusFrames; std::memcpy(&rx[1][0], d, 5); break;
            case 0x05: ++initFrames; rx[1][26] = d[0]; rx[1][27] = d[1]; rx[1][21] = d[3];
                std::memcpy(&rx[1][28], d + 4, 4); initSeen[2] = 1; break;
            case 0x07: ++initFrames; std::memcpy(&rx[1][9], d, 8); initSeen[0] = 1; break;
            case 0x08: ++initFrames; std::memcpy(&rx[1][17], d, 4); rx[1][24] = d[4]; rx[1][25] = d[5];
                rx[1][22] = d[6]; rx[1][23] = d[7]; initSeen[1] = 1; break;
            // Message 0x14 fills bytes 8 to 15 and 0x15 fills 16 to 23; the sixth byte of 0x15 is
            // stored a second time at 58.
            case 0x14: case 0x15: std::memcpy(&rx[0][8 + 8 * (message - 0x14)], d, 8);
                if (message == 0x15) rx[0][58] = d[5];
                break;
            case 0x16: std::memcpy(&rx[0][64], d, 4); std::memcpy(&rx[2][52], d + 4, 4); break;
            case 0x17: rx[0][32] = d[4]; rx[0][33] = d[5]; rx[0][36] = d[0]; rx[0][37] = d[1]; break;
            case 0x19: std::memcpy(&rx[0][48], d, 4); break;
            case 0x01: std::memcpy(&rx[2][8], d, 7); break;
            case 0x02: std::memcpy(&rx[2][16], d, 8); break;
            case 0x50: case 0x51: case 0x52: {
                // One frame goes to three rows. For 0x52, k is 2, so the data land at 44 to 51 in
                // row 2 and at 24 to 31 in rows 5 and 6, just below the blocks that messages 0x30
                // and 0x70 start at 32.
                const int k = message - 0x50;
                std::memcpy(&rx[2][28 + 8 * k], d, 8);
                std::memcpy(&rx[5][8 + 8 * k], d, 8);
                std::memcpy(&rx[6][8 + 8 * k], d, 8);
                break;
            }
            case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27: case 0x28: case 0x29:
                // Eight messages fill one block, from 16 to 23 for 0x22 up to 72 to 79 for 0x29.
                // Only the last one can raise the counter, so a full block counts once.
                std::memcpy(&rx[3][16 + 8 * (message - 0x22)], d, 8);
                if (message == 0x29 && (requestedPage == 9 || requestedPage == 10 || requestedPage == 44))
                    ++group3Frames;
                break;
            case 0x03:
                // Each group in kStatusGroups takes one byte, starting at d[1]; with eight data
                // bytes there can be at most seven groups.
                for (int i = 0; i < STATUS_GROUP_COUNT; ++i)
                    rx[kStatusGroups[i]][PARAM_STATUS_BYTE] = d[1 + i];
                break;
            case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36:
                // As with group 3, the last message of the block stands for the whole block in the
                // counter, whereas the data are stored whichever page is requested.
                if (message == 0x36 && (requestedPage == 12 || requestedPage == 13))
                    ++group5Frames;
                std::memcpy(&rx[5][32 + 8 * (message - 0x30)], d, 8);
                break;
            case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76:
                if (message == 0x76 && (requestedPage == 14 || requestedPage == 15))
                    ++group6Frames;
                std::memcpy(&rx[6][32 + 8 * (message - 0x70)], d, 8);
                break;
            case 0x44: if (requestedPage == 38) ++group10Frames;
                std::memcpy(&rx[10][8], d, 8); break;
            case 0x49: ++group4Frames; rx[4][56] = d[0]; rx[4][57] = d[1]; rx[4][76] = d[2]; rx[4][77] = d[3];
                rx[4][58] = d[4]; rx[4][59] = d[5]; break;
            default: break;
            }
        } else if (group == 0x12) {
            if (message == 0x02) {
                // Seven bytes are stored twice, at 1 in row 0 and at 8 in row 3; the eighth is
                // ignored.
                ++clockFrames;
                std::memcpy(&rx[0][1], d, 7);
                std::memcpy(&rx[3][8], d, 7);
            }
        } else if (group == 0x11) {
            switch (message) {
            case 0x05: std::memcpy(&rx[0][52], d, 4); break;
            case 0x06: std::memcpy(&rx[0][60], d, 4); extFaults[6] = d[4]; extFaults[7] = d[5]; break;
            case 0x08: extFaults[0] = d[2]; extFaults[1] = d[3]; extFaults[2] = d[4]; extFaults[5] = d[7]; break;
            default: break;
            }
        }
        // Reached by every frame with the right upper half, including those that matched no case
        // above.
        if (recorder)
            recorder(f);  // the commissioning rows of group 0x18 do not occur in the stream
    }
};

void BM_DecodeCanFrame(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    // These globals live outside the hub, so a new hub alone would not give each run the same
    // start.
    ResetCanGlobals();
    hub->RequestedPage = 44;
    const std::vector<CAN_FRAME> frames = ControllerFrames();
    size_t n = 0;
    for (auto _ : state) {
        // The mask wraps the index: n = 1024 reads frame 0 again. Copying the frame into RxFrame
        // is part of the timed work, as the peer's own copy is.
        hub->RxFrame = frames[n++ & 1023];
        hub->DecodeCanFrame();
        benchmark::DoNotOptimize(hub->RxData[0][8].load());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeCanFrame);

void BM_DecodeCanFramePeer(benchmark::State& state)
{
    auto peer = std::make_unique<PlainDecoder>();
    const std::vector<CAN_FRAME> frames = ControllerFrames();
    size_t n = 0;
    for (auto _ : state) {
        peer->Decode(frames[n++ & 1023]);
        benchmark::DoNotOptimize(peer->rx[0][8]);
        // The peer writes ordinary memory, so without this barrier the compiler could drop or
        // merge stores that a later frame overwrites.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeCanFramePeer);

// Ours and the peer in turn over the same 1024 frames, so that the load of the machine falls on
// both alike; prints ours/peer.
void BM_DecodeCanFrameOursPerPeer(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    ResetCanGlobals();
    hub->RequestedPage = 44;
    auto peer = std::make_unique<PlainDecoder>();
    const std::vector<CAN_FRAME> frames = ControllerFrames();
    // The braces start both sums at zero; a duration without them would be indeterminate.
    std::chrono::steady_clock::duration ours{}, theirs{};
    for (auto _ : state) {
        // One iteration is a full pass of the stream through each decoder. The middle time stamp
        // ends our pass and starts the peer's, so nothing between them goes uncounted. The
        // library's own time covers both passes; the separate costs are in the counters.
        const auto t0 = std::chrono::steady_clock::now();
        for (const CAN_FRAME& frame : frames) {
            hub->RxFrame = frame;
            hub->DecodeCanFrame();
            benchmark::DoNotOptimize(hub->RxData[0][8].load());
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (const CAN_FRAME& frame : frames) {
            peer->Decode(frame);
            benchmark::DoNotOptimize(peer->rx[0][8]);
            benchmark::ClobberMemory();
        }
        const auto t2 = std::chrono::steady_clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    // Frames per decoder: 100 iterations make 102400. Dividing each sum by it gives nanoseconds
    // per frame, and a ratio below 1 means ours was faster.
    const double frameCount = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
    state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(ours).count() / frameCount;
    state.counters["peer_ns"] = std::chrono::duration<double, std::nano>(theirs).count() / frameCount;
    state.counters["ours/peer"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.SetItemsProcessed(static_cast<int64_t>(frameCount));
}
BENCHMARK(BM_DecodeCanFrameOursPerPeer);

// The scheduler over its longest cycle (group 3 while sending) and on the run page.
void BM_BuildTxFrame(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    ResetCanGlobals();
    // The argument is the data group shown; 0 also selects the shown state, and the other values
    // the sending state. The hub is not reset between iterations, so the result is a mean over
    // successive frames and not the cost of one particular frame.
    hub->ShownDataGroup = static_cast<BYTE>(state.range(0));
    hub->DisplayStatus = state.range(0) == 0 ? DISPLAY_SHOWN : DISPLAY_SENDING;
    for (auto _ : state) {
        hub->BuildTxFrame();
        benchmark::DoNotOptimize(hub->TxFrame.Data[0]);
    }
}
BENCHMARK(BM_BuildTxFrame)->Arg(0)->Arg(3)->Arg(1);

class Page {
public:
    // Adds up item numbers, so drawn is a sum and not a count: drawing items 3 and 5 gives 8. Its
    // use is to give the drawing call a visible effect.
    void DrawItem(int item, COLORREF, COLORREF, BYTE) { drawn += item; }
    int drawn = 0;
};

// A page's fast timer over 100 items of which none changed.
void BM_RefreshChangedItemsUnchanged(benchmark::State& state)
{
    auto hub = std::make_unique<CMachineState>();
    // All entries are cleared first, so that the ones set below are the only ones naming page 10.
    for (auto& row : hub->ItemPageTable)
        for (auto& e : row)
            e = ITEM_PAGE_ENTRY{-1, -1};
    // Every byte of group 3 shown by page 10, in two-byte items.
    for (int i = 0; i < ITEM_TABLE_ITEMS; ++i)
        hub->ItemPageTable[3][i] = ITEM_PAGE_ENTRY{10, i / 2};
    // Has to equal the page in the entries above for them to belong to the requested page.
    hub->RequestedPage = 10;
    Page page;
    for (auto _ : state) {
        hub->RefreshChangedItems(&Page::DrawItem, &page, 3, 0, 99, 0, 0xFFFFFF);
        benchmark::DoNotOptimize(page.drawn);
    }
}
BENCHMARK(BM_RefreshChangedItemsUnchanged);

}  // namespace
