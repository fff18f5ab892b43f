#pragma once
// The controller KORA as the display sees it on the bus: a machine that works, a clock, the
// parameter groups, the start-up verdict, and what it makes of the display's frames. Driven by an
// explicit simulated clock (Step), so the same seed and the same display frames give the same
// frames out, whatever the host's timing.
#include <cstdint>
#include <deque>
#include <string>
#include "platform/Devices.h"
#include "sim/BoomRecordSender.h"
#include "sim/ControllerImage.h"
#include "sim/MachineModel.h"
#include "sim/ServiceTests.h"
#include "sim/SimClock.h"

namespace kora {

struct SimConfig {
    uint64_t seed = 1;
    bool configured = true;
    bool refuseSave = false;  // answer every initial-parameter save with 3 (failed)
    bool zflag = false;       // ask for the 0x3A step ('Z' in 0x17/9) before answering a save
    CivilTime startClock;  // the controller's clock at the start
};

// Reads the options of the "sim" backend: empty, or comma-separated "seed=N", "unconfigured",
// "refuse-save" and "zflag" (a leading "sim" or "sim:" is accepted). False with the reason for anything else.
bool ParseSimOptions(const std::string& text, SimConfig& config, std::string* error);
// Outside text made safe for a log line: control and non-ASCII bytes as \xHH, at most 80 shown.
std::string PrintableText(const std::string& text);

// What the controller has understood of the display from its frames. The display's page status is
// not on the bus: that the display may send a group's values (its status 0x55) shows by its
// sending them.
struct DisplayLinkView {
    bool heard = false;             // a display status frame has arrived
    uint8_t shownGroup = 0;
    uint8_t requestedPage = 0;
    uint8_t group1Byte1 = 0;
    uint8_t pumpTestActive = 0;
    uint8_t testKind = 0;
    uint8_t measuringItem = 0;
    uint8_t paramStatus[8] = {};    // the last parameter status frame: group 1, 3, 4, 5, 6, 7, 10, commands
    uint8_t operatorCommands = 0;
    uint8_t displayFlagsByte1 = 0;
    uint8_t affirm = 0;
    uint8_t identity[8] = {};
    uint8_t version[8] = {};
    uint8_t info[8] = {};
    uint32_t setZeroCommands[kGroupCount] = {};  // set-zero commands (status bit 1 rising) by group
    bool initParamMissing = false;  // the display told that its initial-parameter file was missing
    uint8_t saveFramesSeen = 0;     // bits 0-3: CAN_INITPARAM_A, B, C, CHECK since the save began
    uint64_t lastBlockMs[kGroupCount] = {};
    bool blockSeen[kGroupCount] = {};
};

class KoraSimulator {
public:
    static constexpr uint32_t kTickMs = 10;
    static constexpr size_t kMaxQueuedFrames = 4096;
    // A clock to set no later than the clock and at most this much older is an echo of it.
    static constexpr int64_t kClockEchoSeconds = 5;

    explicit KoraSimulator(const SimConfig& config);

    // Runs the controller on by ms milliseconds of simulated time (in 10 ms ticks; a remainder
    // waits for the next call).
    void Step(uint32_t ms);
    // One frame the display sent.
    void OnDisplayFrame(const CanFrameRecord& frame);
    // A new display link: forget what the previous display showed (the machine goes on).
    void OnDisplayConnected();
    // Takes the oldest frame the controller sent; false when none waits.
    bool TakeFrame(CanFrameRecord& frame);
    size_t QueuedFrames() const { return m_sent.size(); }
    uint64_t DroppedFrames() const { return m_dropped; }

    uint64_t NowMs() const { return m_nowMs; }
    CivilTime Clock() const { return FromSeconds(m_clockSeconds); }
    const ControllerImage& Image() const { return m_image; }
    const ControllerImage& FromDisplay() const { return m_fromDisplay; }
    const DisplayLinkView& Link() const { return m_link; }
    const MachineModel& Machine() const { return m_machine; }
    const BoomRecordSender& BoomRecords() const { return m_boomRecords; }
    const PressureHoldModel& Holds() const { return m_holds; }

    // Whether the display is sending the values of group g (its page may send them).
    bool DisplaySendsGroup(uint8_t group) const;
    // The answer to the display's pending initial-parameter save: 0 none yet, 2 stored, 3 failed.
    uint8_t SaveAnswer() const { return m_saveAnswer; }
    bool Configured() const { return m_config.configured; }
    // Whether the start-up frames go out: no display heard yet, or it shows group 1.
    bool InStartUp() const { return !m_link.heard || m_link.shownGroup == 1; }

private:
    enum class SendWhen { Always, StartUp, Diagnosis };
    struct ScheduledFrame {
        uint32_t id;
        uint16_t periodMs;
        uint16_t phaseMs;
        SendWhen when;
    };
    struct DisplayFrameHandler {
        uint32_t id;
        void (KoraSimulator::*handle)(const uint8_t* data);
    };

    void Tick();
    void Emit(uint32_t id);
    void EmitRaw(uint32_t id, const uint8_t (&data)[8]);
    // The commissioning test's frames, following the test kind and item the display reports.
    void StepTestFrames();
    void WriteClock();

    void OnDisplayStatus(const uint8_t* data);
    void OnParamStatus(const uint8_t* data);
    void OnDisplayFlags(const uint8_t* data);
    void OnAffirm(const uint8_t* data);
    void OnIdentity(const uint8_t* data);
    void OnVersion(const uint8_t* data);
    void OnInfo(const uint8_t* data);
    void OnInitParamMissing(const uint8_t* data);
    void OnClockSet(const uint8_t* data);
    void OnHoldCommand(const uint8_t* data);
    void OnNoEffect(const uint8_t* data);
    void OnBoomLogAck(const uint8_t* data);
    void SendBoomRecords();
    bool TakeOverBlockFrame(uint32_t id, const uint8_t* data);
    void CheckSave();
    void EndSave();
    void EmitZFlag();

    static const ScheduledFrame kSchedule[];
    static const DisplayFrameHandler kDisplayHandlers[];

    SimConfig m_config;
    ControllerImage m_image;
    ControllerImage m_fromDisplay;  // the display's frames, by the same layouts
    MachineModel m_machine;
    BoomRecordSender m_boomRecords;
    PressureHoldModel m_holds;
    uint8_t m_holdCommand[8] = {};
    DisplayLinkView m_link;
    int64_t m_clockSeconds = 0;
    uint32_t m_clockMs = 0;
    int64_t m_lastClockSet = -1;  // the clock last taken from the display
    uint64_t m_nowMs = 0;
    uint32_t m_pendingMs = 0;
    std::deque<CanFrameRecord> m_sent;
    uint64_t m_dropped = 0;
    uint32_t m_unknownLogged = 0;
    // Commissioning test frames: the last water-pumping state sent, the measurement waiting
    // for its time.
    uint8_t m_waterSent[8] = {};
    bool m_waterSentOnce = false;
    uint8_t m_measuredKind = 0;
    uint8_t m_measuredItem = 0;
    uint64_t m_measureDueMs = 0;
    uint8_t m_saveAnswer = 0;
};

}  // namespace kora
