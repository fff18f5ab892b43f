// The CAN thread and the key thread on the platform's "CAN1:" and "KEY1:" devices, with the
// rest of the bus and the keys played by in-memory backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "machine/PumpTestValues.h"
#include "machine/Seams.h"
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Wnd.h"
#include "tests/support/E2e.h"

namespace {

// ---------------------------------------------------------------- the bus

// What happened on the bus, in order: frames the display took ('r', seen by the boom recorder
// seam, so after decoding) and frames it wrote ('w').
struct BusEvent {
    char kind;
    CanFrameRecord frame;
};

// Stands for the rest of the bus. The test thread pushes frames and reads the log while the CAN
// thread takes frames and adds to the log, so one mutex guards both containers. What is handed out
// is a copy, which a caller can walk while the other thread goes on.
class MemoryBus {
public:
    // Takes at most eight data bytes and drops the rest; a shorter list leaves the remaining bytes
    // at the record's defaults.
    void Push(DWORD id, std::vector<BYTE> data = {})
    {
        CanFrameRecord frame;
        frame.id = id;
        for (size_t i = 0; i < data.size() && i < 8; ++i)
            frame.data[i] = data[i];
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting.push_back(frame);
    }
    // Does not block: an empty queue gives false and leaves the frame untouched, which tells the
    // cycle to stop reading. Frames leave in the order they were pushed.
    bool Take(CanFrameRecord& frame)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_waiting.empty())
            return false;
        frame = m_waiting.front();
        m_waiting.pop_front();
        return true;
    }
    // Reads and writes go into one list under one lock, so their order relative to each other can
    // be tested.
    void Note(char kind, const CanFrameRecord& frame)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back({kind, frame});
    }
    std::vector<BusEvent> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    // Works on the copy from Events() and must not hold m_lock itself, as std::mutex cannot be
    // locked twice by one thread.
    std::vector<CanFrameRecord> Written()
    {
        std::vector<CanFrameRecord> out;
        for (const BusEvent& e : Events())
            if (e.kind == 'w')
                out.push_back(e.frame);
        return out;
    }
    // Zero means the last frame was taken, not that it has been decoded.
    size_t WaitingCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_waiting.size();
    }

private:
    std::mutex m_lock;
    std::deque<CanFrameRecord> m_waiting;
    std::vector<BusEvent> m_events;
};

// Global because the backend factory and the recorder function carry no state of their own. SetUp
// replaces it, so a test starts with an empty bus.
std::shared_ptr<MemoryBus> g_bus;

// Shares ownership of the bus, so a backend that is still open stays usable after g_bus is
// released.
class MemoryBackend : public CanBackend {
public:
    explicit MemoryBackend(std::shared_ptr<MemoryBus> bus) : m_bus(std::move(bus)) {}
    bool Receive(CanFrameRecord& frame) override { return m_bus->Take(frame); }
    bool Send(const CanFrameRecord& frame) override
    {
        m_bus->Note('w', frame);
        return true;
    }

private:
    std::shared_ptr<MemoryBus> m_bus;
};

// Runs on the thread that decodes. Since the seam is called after decoding, an 'r' entry proves
// the frame was processed, not merely received.
void NoteDecodedFrame(const CAN_FRAME& frame)
{
    CanFrameRecord record;
    record.id = frame.GetId();
    for (int i = 0; i < 8; ++i)
        record.data[i] = frame.Data[i];
    if (g_bus)
        g_bus->Note('r', record);
}

// ---------------------------------------------------------------- the keys

std::atomic<uint32_t> g_keyState{KEY_STATE_IDLE};
// Atomic, like the key state, because the test thread sets it while a key thread may be reading.
std::atomic<bool> g_keyDeviceFails{false};

class ScriptedKeys : public KeyBackend {
public:
    bool ReadState(uint32_t& state) override
    {
        // Slows a loop that gets a pause of 0 after a posted change and would otherwise read again
        // without any rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (g_keyDeviceFails)
            return false;
        state = g_keyState;
        return true;
    }
};

// SetUp calls this for each test, but the backends are registered once for the process.
void RegisterTestBackends()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The factory looks up g_bus when a device is opened, not when it is registered, so one
    // registration serves the new bus of each test.
    RegisterCanBackend("memory", [](const std::string&, std::string*) -> std::unique_ptr<CanBackend> {
        return std::make_unique<MemoryBackend>(g_bus);
    });
    RegisterKeyBackend("scripted", [](const std::string&, std::string*) -> std::unique_ptr<KeyBackend> {
        return std::make_unique<ScriptedKeys>();
    });
}

// A window that records the key messages it gets.
class KeyTarget : public CWnd {
public:
    // Keeps the key state from wParam and the count from lParam. Other messages must go on to
    // CWnd, which handles the window's own traffic.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYSTATE) {
            states.push_back(static_cast<DWORD>(wParam));
            counts.push_back(static_cast<int>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<DWORD> states;
    std::vector<int> counts;
};

// Gives a test a new hub on a new bus and puts the global counters, key state and devices back to
// a known start. The one-cycle tests call RunCanCycle on the test's own thread and need no
// waiting; the thread test at the end runs the real loop.
class CanThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestBackends();
        root = std::make_unique<testsupport::TempDir>("canlink");
        std::filesystem::create_directories(root->Join("VornKW"));
        SetDeviceRoot(root->path());
        SetStorageReady(true);
        ResetCanGlobals();
        ResetPumpTestValues();
        g_bus = std::make_shared<MemoryBus>();
        ConfigureCanDevice("memory:");
        ConfigureKeyDevice("scripted:");
        g_keyState = KEY_STATE_IDLE;
        g_keyDeviceFails = false;
        SetBoomFrameHandler(NoteDecodedFrame);
        hub = std::make_unique<CMachineState>();
        // With no group shown, the first status frame carries 15 in its first data byte.
        hub->ShownDataGroup = NO_DATA_GROUP;
    }
    void TearDown() override
    {
        // Removed before the bus is released, so no decoded frame is noted during the clean-up.
        SetBoomFrameHandler(nullptr);
        for (Relaxed<HANDLE>* handle : {&hub->CanHandle, &hub->KeyHandle}) {
            HANDLE h = *handle;
            // A handle may be null when the device was not opened, or INVALID_HANDLE_VALUE after a
            // failed open or after the thread test used that value to stop the loop.
            if (h && h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
        // Turns the device away from the memory backend, whose factory would otherwise be handed
        // an empty g_bus.
        ConfigureCanDevice("sim");
        g_bus.reset();
    }

    std::unique_ptr<testsupport::TempDir> root;
    std::unique_ptr<CMachineState> hub;
};

DWORD IdOf(const CanFrameRecord& frame) { return frame.id; }

// ---------------------------------------------------------------- one cycle at a time

TEST_F(CanThreadTest, CycleSendsOneFrameWithNothingWaiting)
{
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    hub->RunCanCycle();
    const std::vector<CanFrameRecord> written = g_bus->Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(IdOf(written[0]), 0x9C1F1704u);  // CAN_DISPLAY_STATUS with the shown group 15
    EXPECT_EQ(written[0].data[0], 15);
}

// Twenty status frames are numbered 0 to 19 in their first byte. One cycle must take them all, so
// RxData[1][0] ends at 19 and the log holds twenty reads followed by a single write.
TEST_F(CanThreadTest, CycleDecodesEveryWaitingFrameBeforeSending)
{
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    for (int i = 0; i < 20; ++i)
        g_bus->Push(0x9C1F1706, {static_cast<BYTE>(i), 0, 0, 0, 0});
    hub->RunCanCycle();

    EXPECT_EQ(StatusFrameCount, 20u);
    EXPECT_EQ(hub->RxData[1][0], 19);
    EXPECT_EQ(g_bus->WaitingCount(), 0u);
    const std::vector<BusEvent> events = g_bus->Events();
    ASSERT_EQ(events.size(), 21u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(events[i].kind, 'r') << i;
        // The first byte equals the position in the log, which shows that the frames were decoded
        // in the order they arrived.
        EXPECT_EQ(events[i].frame.data[0], i) << i;
    }
    EXPECT_EQ(events[20].kind, 'w');
}

TEST_F(CanThreadTest, CycleWithoutAChosenFrameSendsThePreviousAgain)
{
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    for (int i = 0; i < 5; ++i)
        hub->RunCanCycle();
    const std::vector<CanFrameRecord> written = g_bus->Written();
    ASSERT_EQ(written.size(), 5u);
    // Four different frames are due in the first four cycles. The fifth has none, so the fourth,
    // 0x9C1F1709, goes out again.
    const DWORD expected[5] = {0x9C1F1704, 0x9C1F1703, 0x9C1F1760, 0x9C1F1709, 0x9C1F1709};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(IdOf(written[i]), expected[i]) << i;
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(written[4].data[b], written[3].data[b]);
}

// An immediate frame is written at once and bypasses TxFrame. If it went through that record, a
// cycle with no frame of its own would repeat the immediate frame.
TEST_F(CanThreadTest, ImmediateFrameLeavesTheCyclicRecord)
{
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    hub->RunCanCycle();
    EXPECT_TRUE(hub->SendCanFrameNow(0x9C1F1830, 1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(hub->TxFrame.GetId(), 0x9C1F1704u);
    const std::vector<CanFrameRecord> written = g_bus->Written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(IdOf(written[1]), 0x9C1F1830u);
    EXPECT_EQ(written[1].data[0], 1);
    EXPECT_EQ(written[1].data[7], 8);
}

// The low byte of the identifier comes first: 0x9C1F1745 is stored as 45 17 1F 9C. Both ways of
// filling the record are checked, single bytes and a block of eight.
TEST_F(CanThreadTest, SetTxFrameWritesTheRecordLittleEndian)
{
    hub->SetTxFrame(0x9C1F1745, 1, 2, 3, 4, 5, 6, 7, 8);
    const BYTE id[4] = {0x45, 0x17, 0x1F, 0x9C};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hub->TxFrame.Id[i], id[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hub->TxFrame.Data[i], i + 1);
    const BYTE block[8] = {9, 10, 11, 12, 13, 14, 15, 16};
    hub->SetTxFrameBytes(0x9C1F1707, block);
    EXPECT_EQ(hub->TxFrame.GetId(), 0x9C1F1707u);
    EXPECT_EQ(hub->TxFrame.Data[7], 16);
}

TEST_F(CanThreadTest, EndsAtOnceWhenTheDeviceDidNotOpen)
{
    ConfigureCanDevice("no-such-backend:");
    EXPECT_EQ(hub->OpenCanDevice(), 0);
    // The thread procedure takes this value as its sign to end, so a failed open must leave it
    // behind.
    EXPECT_EQ(hub->CanHandle.load(), INVALID_HANDLE_VALUE);
    // Called directly on the test thread: if the loop did not end at once, the test would hang
    // here.
    EXPECT_EQ(CMachineState::CanThreadProc(hub.get()), 0u);
    EXPECT_EQ(CMachineState::CanThreadProc(nullptr), 0u);
    EXPECT_TRUE(g_bus->Written().empty());
}

TEST_F(CanThreadTest, ReopeningClosesTheOldHandle)
{
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    HANDLE first = hub->CanHandle;
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    EXPECT_NE(hub->CanHandle.load(), INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CAN_FRAME frame;
    // The length 12 is four identifier bytes and eight data bytes. The write must fail because the
    // second open closed the first handle.
    EXPECT_FALSE(WriteFile(first, &frame, 12, &written, nullptr)) << "the first handle was closed";
}

// ---------------------------------------------------------------- the real thread

// The CAN thread runs while this thread plays the user-interface thread: it writes the page
// fields and the parameter blocks and reads what the decoder writes.
TEST_F(CanThreadTest, RunsBesideTheUserInterfaceThread)
{
    ASSERT_EQ(hub->OpenCanDevice(), 1);
    hub->ShownDataGroup = 0;
    hub->DisplayStatus = DISPLAY_SHOWN;
    HANDLE thread = CreateThread(nullptr, 0, &CMachineState::CanThreadProc, hub.get(), 0, nullptr);
    ASSERT_NE(thread, nullptr);

    class Page {
    public:
        void DrawItem(int, COLORREF, COLORREF, BYTE) { ++draws; }
        int draws = 0;
    } page;
    // Empties the table first, so that the seven entries set next are the ones that can cause
    // drawing.
    for (auto& row : hub->ItemPageTable)
        for (auto& e : row)
            e = ITEM_PAGE_ENTRY{-1, -1};
    // Entries 1 to 7 of group 0 match RxData[0][1] to [7], where the clock frame is stored. Its
    // seconds change with each round, so page 3 has something to redraw.
    for (int i = 1; i <= 7; ++i)
        hub->ItemPageTable[0][i] = ITEM_PAGE_ENTRY{3, 0};
    hub->RequestedPage = 3;

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int pushed = 0;
    while (std::chrono::steady_clock::now() < until) {
        // The year comes low byte first: 0xEA, 0x07 is 0x07EA, or 2026. It is pushed ahead of the
        // hold frame so that the first stamp finds a clock.
        g_bus->Push(0x9C1F1202, {0xEA, 0x07, 12, 18, 10, static_cast<BYTE>(pushed % 60), 0});
        g_bus->Push(0x9C1F17A1, {0x01, static_cast<BYTE>(pushed), 0, 0x01, 0});
        // Last of the three and one per round, so StatusFrameCount reaches pushed once the final
        // frame has been decoded.
        g_bus->Push(0x9C1F1706, {0});
        ++pushed;
        hub->ParamBlock[1][7] = static_cast<BYTE>(pushed);
        hub->OperatorCommandFlags = static_cast<BYTE>(pushed);
        // Alternates between the page that has entries and one that has none, while the CAN thread
        // may be reading the field.
        hub->RequestedPage = (pushed % 2) ? 3 : 44;
        hub->DisplayStatus = (pushed % 3) ? DISPLAY_SHOWN : DISPLAY_SENDING;
        hub->RefreshChangedItems(&Page::DrawItem, &page, 0, 0, 99, 0, 0);
        (void)hub->HoldPressureRecord[0].load();
        (void)StatusFrameCount.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Let the thread drain what is left, then stop it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return g_bus->WaitingCount() == 0; }, 5000));
    // An empty queue is not enough, as the last frame may be taken but not yet decoded; the
    // counter closes that gap.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return StatusFrameCount.load() == static_cast<DWORD>(pushed); }, 5000));
    // Ends the loop: the thread sees the invalid handle and returns.
    hub->CanHandle = INVALID_HANDLE_VALUE;
    // The thread works on a raw pointer to the hub, so it must be gone before TearDown destroys
    // the hub.
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);

    EXPECT_GT(page.draws, 0);
    EXPECT_EQ(hub->HoldStampFlags[0], 1);
    // About one frame per 5 ms cycle.
    const size_t written = g_bus->Written().size();
    // At 5 ms a cycle, 400 ms gives about 80 frames. The bounds of 20 and 100 leave room for a
    // slow machine but catch a loop that sends without pausing.
    EXPECT_GT(written, 20u);
    EXPECT_LT(written, 400u / 4);
}

// ---------------------------------------------------------------- the key thread

class KeyThreadTest : public CanThreadTest {
protected:
    void SetUp() override
    {
        // The base part comes first because it creates the hub and sets up the scripted key
        // device.
        CanThreadTest::SetUp();
        target = std::make_unique<KeyTarget>();
        ASSERT_TRUE(target->CreateEx(0, 0, L"", CRect(0, 0, 10, 10), nullptr, 0));
    }
    void TearDown() override
    {
        // The window goes before its CWnd object, and both go before the hub that may still hold
        // the window's handle.
        target->DestroyWindow();
        target.reset();
        CanThreadTest::TearDown();
    }
    // Steps the key thread once and lets the messages arrive.
    DWORD Step()
    {
        // The returned pause tells the outcome: 0 after a posted change, 100 when there was
        // nothing to post, 2000 when the read failed. The last state is carried from step to step
        // in this fixture.
        DWORD pause = hub->RunKeyStep(last);
        PumpMessages(0);
        return pause;
    }

    std::unique_ptr<KeyTarget> target;
    DWORD last = KEYCODE_NONE;
};

// A message is due when the state differs from the last one posted, for a release as well as a
// press. Holding a key posts nothing more.
TEST_F(KeyThreadTest, PostsOnceForEachChange)
{
    ASSERT_EQ(hub->OpenKeyDevice(), 1);
    hub->KeyTargetWnd = static_cast<HWND>(*target);
    EXPECT_EQ(Step(), 100u);  // idle, as at start: nothing to post
    g_keyState = 0xF7;        // F1 held
    EXPECT_EQ(Step(), 0u);    // posted; read again at once
    EXPECT_EQ(Step(), 100u);  // still held: nothing
    EXPECT_EQ(Step(), 100u);
    g_keyState = KEY_STATE_IDLE;
    EXPECT_EQ(Step(), 0u);
    g_keyState = 0x5F;  // a chord
    Step();
    g_keyState = 0xA5C3F7EFu;  // the whole state counts, not only the low byte
    Step();
    // Same low byte as the state before, 0xEF, but the upper bytes differ, so it counts as a
    // change.
    g_keyState = 0x000000EFu;
    Step();
    EXPECT_EQ(target->states, (std::vector<DWORD>{0xF7, 0xFF, 0x5F, 0xA5C3F7EFu, 0xEF}));
    EXPECT_EQ(target->counts, (std::vector<int>{4, 4, 4, 4, 4}));
}

// Without a target the change is not marked as handled. The step reports 100, keeps the old last
// state, and finds the difference again when a window is set.
TEST_F(KeyThreadTest, ChangeWithoutATargetIsPostedOnceOneExists)
{
    ASSERT_EQ(hub->OpenKeyDevice(), 1);
    g_keyState = 0xFB;
    EXPECT_EQ(Step(), 100u);
    EXPECT_EQ(Step(), 100u);
    EXPECT_TRUE(target->states.empty());
    hub->KeyTargetWnd = static_cast<HWND>(*target);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Step(), 100u);
    EXPECT_EQ(target->states, std::vector<DWORD>{0xFB});
}

// A failed read must not alter the last state: the key pressed during the failure is posted by the
// first good read.
TEST_F(KeyThreadTest, FailedReadsWaitTwoSeconds)
{
    ASSERT_EQ(hub->OpenKeyDevice(), 1);
    hub->KeyTargetWnd = static_cast<HWND>(*target);
    g_keyDeviceFails = true;
    g_keyState = 0xF7;
    EXPECT_EQ(Step(), 2000u);
    g_keyDeviceFails = false;
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(target->states, std::vector<DWORD>{0xF7});
}

TEST_F(KeyThreadTest, DeviceThatDidNotOpen)
{
    ConfigureKeyDevice("no-such-backend:");
    EXPECT_EQ(hub->OpenKeyDevice(), 0);
    EXPECT_EQ(hub->KeyHandle.load(), INVALID_HANDLE_VALUE);
    hub->KeyTargetWnd = static_cast<HWND>(*target);
    // An invalid handle is treated like a failed read, with the same long pause.
    EXPECT_EQ(Step(), 2000u);
    EXPECT_EQ(CMachineState::KeyThreadProc(nullptr), 0u);
    EXPECT_TRUE(target->states.empty());
}

// The key thread's loop on a thread of its own while this thread sets the target and takes
// the messages, as the user-interface thread does.
TEST_F(KeyThreadTest, RunsBesideTheUserInterfaceThread)
{
    ASSERT_EQ(hub->OpenKeyDevice(), 1);
    std::atomic<bool> stop{false};
    std::thread keyThread([&] {
        DWORD lastState = KEYCODE_NONE;
        while (!stop) {
            const DWORD pause = hub->RunKeyStep(lastState);
            // Cuts the pauses of 100 and 2000 ms to 5 ms so that the test stays quick. A pause of
            // 0 reads again at once.
            if (pause)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(pause, 5)));
        }
    });

    // Set while there is no target, so the first message expected below is the one held back until
    // the window was known.
    g_keyState = 0xBF;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    hub->KeyTargetWnd = static_cast<HWND>(*target);
    std::vector<DWORD> expected;
    // Neighbouring states differ, so each causes one message. The loop waits for it before setting
    // the next state, because a state replaced before the thread reads it would be lost.
    for (DWORD state : {0xBFu, 0xFFu, 0xDFu, 0xCFu, 0xFFu, 0x7Fu}) {
        g_keyState = state;
        expected.push_back(state);
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                // Posted messages reach the window when this thread pumps them, so the pumping has
                // to be part of the wait.
                PumpMessages(0);
                return target->states.size() == expected.size();
            },
            5000))
            << "state " << std::hex << state;
    }
    // Gives the key thread time to post a surplus message, which the final comparison would then
    // show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PumpMessages(0);
    stop = true;
    keyThread.join();
    EXPECT_EQ(target->states, expected);
}

}  // namespace
