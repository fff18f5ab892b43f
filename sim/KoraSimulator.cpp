/*
 * Plays the controller's end of the CAN link for a display. Step cuts elapsed time into ticks;
 * each tick advances the clock, the machine model and the pressure holds, writes their values into
 * m_image, and then queues the frames that are due in m_sent, where TakeFrame collects them. In
 * the other direction OnDisplayFrame hands each frame to a handler or to the block layouts, which
 * update m_link, m_fromDisplay and, under conditions, m_image. A save of the initial parameters
 * runs across several of these methods: TakeOverBlockFrame gathers the set, CheckSave judges it
 * and EndSave clears up.
 */
#include "sim/KoraSimulator.h"
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include "sim/ControllerDefaults.h"
#include "sim/SimFrames.h"

namespace kora {
namespace {

// How long after the display's last value frame of a group it still counts as sending it.
constexpr uint64_t kBlockHoldMs = 300;
// The shown parameter group's values go out this often while the display waits for them.
constexpr uint64_t kGroupPeriodMs = 100;
// After this many reports unknown frames are dropped silently, so a frame repeated in every cycle
// cannot flood stderr.
constexpr uint32_t kMaxUnknownLogged = 16;

// The display's initial-parameter save: its group-1 status byte (d0 of its parameter status frame)
// is 1 while it waits, and the controller answers in byte 0 of its status frame.
constexpr uint8_t kSavePending = 1;
// One bit for each of the four frames of a save; TakeOverBlockFrame sets them.
constexpr uint8_t kAllSaveFrames = 0x0F;
constexpr uint8_t kAnswerStored = 2;
constexpr uint8_t kAnswerFailed = 3;
constexpr uint8_t kZStepDone = 0x3A;  // the display's group-1 byte 1 once it took the 'Z' step

// Strips the flag bits, so identifiers compare equal to the plain ones in the tables.
uint32_t Identifier(const CanFrameRecord& frame) { return frame.id & kIdentifierMask; }

}  // namespace

// The controller's cyclic frames: identifier, period, phase within the period, when they go out.
const KoraSimulator::ScheduledFrame KoraSimulator::kSchedule[] = {
    {tx::ControllerClock, 1000, 0, SendWhen::Always},
    {tx::MachineConfig, 1000, 110, SendWhen::Always},
    {tx::ControllerVersion, 1000, 220, SendWhen::Always},
    {tx::GpsNumber, 1000, 330, SendWhen::Always},
    {tx::GpsPosition, 1000, 440, SendWhen::Always},
    {FrameId(0x17, 0x82), 1000, 550, SendWhen::Always},
    {FrameId(0x17, 0x83), 1000, 660, SendWhen::Always},
    {FrameId(0x17, 0x84), 1000, 770, SendWhen::Always},
    {tx::ControllerNotice, 200, 80, SendWhen::Always},
    {tx::G0Values14, 100, 0, SendWhen::Always},
    {tx::G0Values15, 100, 10, SendWhen::Always},
    {tx::G0Values16, 100, 20, SendWhen::Always},
    {tx::G0Inclinations, 100, 30, SendWhen::Always},
    {tx::G0Turret, 100, 40, SendWhen::Always},
    {tx::RunFlags, 100, 60, SendWhen::Always},
    {tx::G3Values, 100, 70, SendWhen::Always},
    {tx::FaultBits1, 200, 90, SendWhen::Always},
    {tx::FaultBits2, 200, 110, SendWhen::Always},
    {tx::FaultBits3, 200, 130, SendWhen::Always},
    {tx::FaultBits4, 200, 150, SendWhen::Always},
    {tx::GroupStatus, 200, 170, SendWhen::Always},
    {FrameId(0x17, 0x01), 200, 0, SendWhen::Always},
    {FrameId(0x17, 0x02), 200, 20, SendWhen::Always},
    {FrameId(0x17, 0x1A), 200, 40, SendWhen::Always},
    {FrameId(0x17, 0x1E), 200, 60, SendWhen::Always},
    {FrameId(0x17, 0x1F), 200, 80, SendWhen::Always},
    {FrameId(0x17, 0x48), 200, 100, SendWhen::Always},
    {FrameId(0x17, 0x50), 200, 120, SendWhen::Always},
    {FrameId(0x17, 0x51), 200, 140, SendWhen::Always},
    {FrameId(0x17, 0x52), 200, 160, SendWhen::Always},
    {FrameId(0x17, 0x53), 200, 180, SendWhen::Always},
    {FrameId(0x17, 0xA1), 200, 10, SendWhen::Always},
    {FrameId(0x17, 0xA2), 200, 30, SendWhen::Always},
    {FrameId(0x17, 0xA3), 200, 50, SendWhen::Always},
    {FrameId(0x17, 0xA4), 200, 70, SendWhen::Always},
    // the diagnosis conditions answer a display that shows group 11
    {FrameId(0x17, 0x90), 200, 90, SendWhen::Diagnosis},
    {FrameId(0x17, 0x91), 200, 110, SendWhen::Diagnosis},
    {FrameId(0x17, 0x92), 200, 130, SendWhen::Diagnosis},
    {FrameId(0x17, 0x93), 200, 150, SendWhen::Diagnosis},
    {FrameId(0x17, 0x94), 200, 170, SendWhen::Diagnosis},
    // start-up: the initial parameters and the verdict, repeated while the display shows group 1
    {tx::InitParamA, 200, 30, SendWhen::StartUp},
    {tx::InitParamB, 200, 90, SendWhen::StartUp},
    {tx::InitParamC, 200, 150, SendWhen::StartUp},
    {tx::InitParamStatus, 100, 50, SendWhen::StartUp},
};

// What the controller does with each frame of the display; value frames of the parameter groups
// and the initial parameters are taken by their layouts (TakeOverBlockFrame).
const KoraSimulator::DisplayFrameHandler KoraSimulator::kDisplayHandlers[] = {
    {rx::DisplayStatus, &KoraSimulator::OnDisplayStatus},
    {rx::ParamStatus, &KoraSimulator::OnParamStatus},
    {rx::ParamStatus2, &KoraSimulator::OnParamStatus},
    {rx::DisplayFlags, &KoraSimulator::OnDisplayFlags},
    {rx::Affirm, &KoraSimulator::OnAffirm},
    {rx::DisplayIdentity, &KoraSimulator::OnIdentity},
    {rx::DisplayIdentityB, &KoraSimulator::OnIdentity},
    {rx::DisplayVersion, &KoraSimulator::OnVersion},
    {rx::DisplayVersionB, &KoraSimulator::OnVersion},
    {rx::DisplayInfo, &KoraSimulator::OnInfo},
    {rx::DisplayInfoB, &KoraSimulator::OnInfo},
    {rx::InitParamMissing, &KoraSimulator::OnInitParamMissing},
    {rx::HoldCommand, &KoraSimulator::OnHoldCommand},
    {rx::BoomLogAck, &KoraSimulator::OnBoomLogAck},
    // known frames whose answers belong to later work: diagnosis request
    {rx::DiagRequest, &KoraSimulator::OnNoEffect},
};

// Makes option text fit for an error message: bytes outside 0x20 to 0x7E appear as \xNN, so a line
// feed shows as \x0A.
std::string PrintableText(const std::string& text)
{
    // The limit counts input bytes, not output: 80 unprintable bytes become 320 characters.
    constexpr size_t kMaxShown = 80;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        // Plain char may be signed; without the cast a byte such as 0xE4 would be negative and
        // print with extra F digits.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            // Room for the backslash, the x, two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    if (text.size() > kMaxShown)
        shown += "...";
    return shown;
}

// Options take effect one by one, so on failure config keeps those before the bad one:
// "sim:unconfigured,foo" clears configured and then returns false.
bool ParseSimOptions(const std::string& text, SimConfig& config, std::string* error)
{
    std::string rest = text;
    // "sim" and "sim:" both leave an empty list and change nothing; text without the prefix is
    // read as options directly.
    if (rest == "sim")
        rest.clear();
    else if (rest.rfind("sim:", 0) == 0)
        rest.erase(0, 4);
    size_t start = 0;
    // start may equal the size after a trailing comma: in "seed=7," it becomes 7, substr gives an
    // empty option, and the missing comma ends the loop.
    while (start <= rest.size() && !rest.empty()) {
        const size_t comma = rest.find(',', start);
        const std::string option = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (option.empty()) {
            // "seed=7," or ",,": nothing to set
        } else if (option == "unconfigured") {
            config.configured = false;
        } else if (option == "refuse-save") {
            config.refuseSave = true;
        } else if (option == "zflag") {
            config.zflag = true;
        } else if (option.rfind("seed=", 0) == 0) {
            const char* first = option.data() + 5;
            const char* last = option.data() + option.size();
            uint64_t seed = 0;
            // from_chars accepts no sign or leading blank and reports overflow; the check that it
            // reached the end refuses "7x".
            const auto result = std::from_chars(first, last, seed);
            if (first == last || result.ec != std::errc() || result.ptr != last) {
                if (error)
                    *error = "bad seed '" + PrintableText(option.substr(5)) + "' (a decimal number)";
                return false;
            }
            config.seed = seed;
        } else {
            if (error)
                *error = "unknown simulator option '" + PrintableText(option) + "' (seed=N, unconfigured, refuse-save, zflag)";
            return false;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

KoraSimulator::KoraSimulator(const SimConfig& config)
    : m_config(config), m_machine(config.seed), m_boomRecords(config.seed), m_clockSeconds(ToSeconds(config.startClock))
{
    // Fixed values go in first and live ones after them, so the image is filled before the first
    // tick emits a frame.
    LoadControllerDefaults(m_image, config.configured);
    m_machine.WriteTo(m_image);
    WriteClock();
}

// Time shorter than a tick stays in m_pendingMs for the next call, so many small steps advance the
// simulator as far as one large one.
void KoraSimulator::Step(uint32_t ms)
{
    m_pendingMs += ms;
    while (m_pendingMs >= kTickMs) {
        m_pendingMs -= kTickMs;
        Tick();
    }
}

void KoraSimulator::WriteClock()
{
    const CivilTime t = FromSeconds(m_clockSeconds);
    // Put16 stores the low byte first: 2026 (0x07EA) is kept as EA 07.
    m_image.Put16(0, g0::Clock, static_cast<uint16_t>(t.year));
    m_image.Put(0, g0::Clock + 2, static_cast<uint8_t>(t.month));
    m_image.Put(0, g0::Clock + 3, static_cast<uint8_t>(t.day));
    m_image.Put(0, g0::Clock + 4, static_cast<uint8_t>(t.hour));
    m_image.Put(0, g0::Clock + 5, static_cast<uint8_t>(t.minute));
    m_image.Put(0, g0::Clock + 6, static_cast<uint8_t>(t.second));
}

// Values are updated before the sending part, so frames carry the state of this tick. The exact
// comparisons below need ticks that land on the phases, which are multiples of 10 ms.
void KoraSimulator::Tick()
{
    m_nowMs += kTickMs;
    m_clockMs += kTickMs;
    // Subtracting rather than zeroing keeps a remainder, so the clock does not drift.
    if (m_clockMs >= 1000) {
        m_clockMs -= 1000;
        ++m_clockSeconds;
        WriteClock();
    }
    if (m_nowMs % 100 == 0) {
        // The 0.1 is the step in seconds and must agree with the 100 ms condition above.
        m_machine.Advance(0.1, m_link.operatorCommands);
        m_machine.WriteTo(m_image);
        m_machine.WriteConditions(m_image, m_link.operatorCommands);
        m_holds.Advance(0.1, m_holdCommand);
        m_holds.WriteTo(m_image);
    }
    SendBoomRecords();

    for (const ScheduledFrame& entry : kSchedule) {
        // Adding 1000 keeps the unsigned difference from wrapping in the first second and shifts
        // nothing, as each period divides 1000. With phase 220 and period 1000, time 220 gives
        // 1000 % 1000 = 0 and the frame goes out. A new row needs a period dividing 1000 and a
        // phase of at most 1000.
        if ((m_nowMs + 1000 - entry.phaseMs) % entry.periodMs != 0)
            continue;
        if (entry.when == SendWhen::StartUp && !InStartUp())
            continue;
        if (entry.when == SendWhen::Diagnosis && !(m_link.heard && m_link.shownGroup == 11))
            continue;
        Emit(entry.id);
    }

    if (m_nowMs % 100 == 0)
        StepTestFrames();
    // Once a verdict exists the 'Z' request is repeated every 100 ms until the display reports the
    // step in its status frame.
    if (m_saveAnswer != 0 && m_config.zflag && m_link.group1Byte1 != kZStepDone && m_nowMs % 100 == 0)
        EmitZFlag();

    // The shown parameter group's values, while the display waits for them.
    if (m_link.heard && m_nowMs % kGroupPeriodMs == kGroupPeriodMs / 2) {
        // Sent at 50, 150, 250 ms and so on; a shown group that is no parameter group yields null
        // and sends nothing.
        const ParamGroupFrames* group = FindParamGroup(m_link.shownGroup);
        // While the display sends its own values for the group the controller stays quiet, so the
        // two do not send competing values.
        if (group && !DisplaySendsGroup(group->group))
            for (uint32_t id : group->controllerFrames)
                Emit(id);
    }
}

// The boom motion records go out once a display listens past its start-up.
void KoraSimulator::SendBoomRecords()
{
    // Until then the sender is not stepped at all, so its timeouts do not run either.
    if (!m_link.heard || InStartUp())
        return;
    // These bits join the remote bit 0x01 and the slew sign bit 0x20 in the record's state byte,
    // so they must not overlap them.
    uint8_t phaseBits = 0;
    if (m_machine.CurrentPhase() == MachineModel::Phase::Pumping)
        phaseBits = 0x04;
    else if (m_machine.CurrentPhase() == MachineModel::Phase::Reversing)
        phaseBits = 0x08;
    std::vector<CanFrameRecord> frames;
    m_boomRecords.Step(m_nowMs, m_machine, phaseBits, Clock(), frames);
    for (const CanFrameRecord& frame : frames) {
        // The same limit as in Emit: the oldest frame makes way and is counted.
        if (m_sent.size() >= kMaxQueuedFrames) {
            m_sent.pop_front();
            ++m_dropped;
        }
        m_sent.push_back(frame);
    }
}

void KoraSimulator::OnBoomLogAck(const uint8_t* data) { m_boomRecords.OnAck(data); }

// Fills the frame from the image at the moment of sending. An identifier without a layout is
// skipped silently, so a schedule row needs a layout to have any effect.
void KoraSimulator::Emit(uint32_t id)
{
    const FrameLayout* layout = FindControllerFrame(id);
    if (!layout)
        return;
    CanFrameRecord frame;
    frame.id = layout->id | CAN_EXTENDED_FLAG;
    FillFrame(*layout, m_image, frame.data);
    if (m_sent.size() >= kMaxQueuedFrames) {
        // Nobody reads: the oldest frames are lost, as on a bus without a listener.
        m_sent.pop_front();
        ++m_dropped;
    }
    m_sent.push_back(frame);
}

// For frames whose bytes are not kept in the image; the identifier is not looked up. Passing the
// array by reference keeps sizeof data at 8, where a pointer parameter would give the pointer's
// size.
void KoraSimulator::EmitRaw(uint32_t id, const uint8_t (&data)[8])
{
    CanFrameRecord frame;
    frame.id = id | CAN_EXTENDED_FLAG;
    std::memcpy(frame.data, data, sizeof data);
    if (m_sent.size() >= kMaxQueuedFrames) {
        m_sent.pop_front();
        ++m_dropped;
    }
    m_sent.push_back(frame);
}

namespace {
// Adding 0.5 rounds to the nearest whole: 23.6 becomes 24. The clamp comes before the cast because
// converting an out-of-range double is undefined.
uint8_t MachinePressure(double mpa) { return static_cast<uint8_t>(std::clamp(mpa + 0.5, 0.0, 255.0)); }
}  // namespace

// Tick calls this every 100 ms, after the machine values are in the image; the frames depend on
// which test the display reports.
void KoraSimulator::StepTestFrames()
{
    constexpr uint8_t kWaterPumping = 13, kFastTimes = 11, kSlowTimes = 12, kRelief = 7, kPumpPressures = 8;
    constexpr uint32_t kMeasureDelayMs = 3000;
    // With no active test the kind is 0, which matches no case, so the else branches below reset
    // their state.
    const uint8_t kind = m_link.pumpTestActive ? m_link.testKind : 0;

    if (kind == kWaterPumping) {
        // One record for each change of the pump's state.
        const uint8_t pumpState = m_image.Get(0, g0::PumpState);
        uint8_t d[8] = {};
        // Bit 0 running, bit 1 remote, bit 2 high pressure: a running pump under remote control at
        // low pressure gives 0x03.
        d[0] = static_cast<uint8_t>((pumpState != 0 ? 0x01 : 0) | (m_image.Get(0, g0::RemoteControl) ? 0x02 : 0) |
                                    (m_image.Get(0, g0::HighPressure) ? 0x04 : 0));
        d[1] = pumpState;
        d[2] = m_image.Get(0, g0::Displacement);
        // Only the low byte fits, so 300 strokes are sent as 44.
        d[3] = static_cast<uint8_t>(m_image.Get32(0, g0::PumpStrokes) & 0xFF);
        d[4] = MachinePressure(m_machine.SystemPressure());
        d[5] = MachinePressure(m_machine.MixerPressure());
        d[7] = static_cast<uint8_t>(40 + m_config.seed % 15);
        // Only the flags and the pump state are compared; a change in strokes or pressure alone
        // sends nothing.
        if (!m_waterSentOnce || d[0] != m_waterSent[0] || d[1] != m_waterSent[1]) {
            EmitRaw(FrameId(0x18, 0x50), d);
            std::memcpy(m_waterSent, d, sizeof d);
            m_waterSentOnce = true;
        }
    } else {
        // Leaving the test forgets the last record, so the next test begins with one.
        m_waterSentOnce = false;
    }

    // A motion time a few seconds after a measurement starts.
    const uint8_t item = m_link.measuringItem;
    if ((kind == kFastTimes || kind == kSlowTimes) && item >= 1 && item <= 14) {
        // A new kind or item restarts the delay, so switching early never yields the earlier
        // item's time.
        if (kind != m_measuredKind || item != m_measuredItem) {
            m_measuredKind = kind;
            m_measuredItem = item;
            m_measureDueMs = m_nowMs + kMeasureDelayMs;
        } else if (m_measureDueMs != 0 && m_nowMs >= m_measureDueMs) {
            // Zero marks the measurement as answered: one time is sent until the kind or item
            // changes.
            m_measureDueMs = 0;
            // Fast times with item 3 and seed 7 give 12 + 3 + 2 = 17, slow ones 30; the seed makes
            // a run repeatable.
            const uint16_t seconds =
                static_cast<uint16_t>((kind == kFastTimes ? 12 : 25) + item + m_config.seed % 5);
            uint8_t d[8] = {static_cast<uint8_t>(seconds & 0xFF), static_cast<uint8_t>(seconds >> 8)};
            EmitRaw(FrameId(0x18, 0x51), d);
        }
    } else {
        m_measuredKind = 0;
        m_measuredItem = 0;
        m_measureDueMs = 0;
    }

    // Pressures once a second while their work condition runs.
    if ((kind == kRelief || kind == kPumpPressures) && m_nowMs % 1000 == 0) {
        uint8_t d[8] = {};
        // The relief test fills bytes 0 and 1, the pump pressures bytes 2 to 5; the rest stay
        // zero.
        if (kind == kRelief) {
            d[0] = static_cast<uint8_t>(31 + m_config.seed % 3);
            d[1] = static_cast<uint8_t>(29 + m_config.seed % 2);
        } else {
            d[2] = static_cast<uint8_t>(std::max<int>(1, MachinePressure(m_machine.SystemPressure())));
            // Whole-number halving turns 25 into 12 and 1 into 0; the minimum then raises 0 to 1.
            d[3] = static_cast<uint8_t>(std::max<int>(1, MachinePressure(m_machine.SystemPressure()) / 2));
            d[4] = static_cast<uint8_t>(std::max<int>(1, MachinePressure(m_machine.MixerPressure())));
            d[5] = static_cast<uint8_t>(12 + m_config.seed % 4);
        }
        EmitRaw(FrameId(0x18, 0x52), d);
    }
}

// Hands out frames in the order they were queued; when none is left, frame is not touched.
bool KoraSimulator::TakeFrame(CanFrameRecord& frame)
{
    if (m_sent.empty())
        return false;
    frame = m_sent.front();
    m_sent.pop_front();
    return true;
}

// The bound is tested first because group indexes the arrays. blockSeen is cleared when the shown
// group changes, so a recent time from an earlier visit does not count. A block received at 1000
// ms holds until 1300 inclusive.
bool KoraSimulator::DisplaySendsGroup(uint8_t group) const
{
    return group < kGroupCount && m_link.heard && m_link.shownGroup == group && m_link.blockSeen[group] &&
           m_nowMs - m_link.lastBlockMs[group] <= kBlockHoldMs;
}

// Everything learned from the previous connection is forgotten; the image, the clock and the
// queued frames carry on.
void KoraSimulator::OnDisplayConnected()
{
    m_link = DisplayLinkView{};
}

// The handler table is searched first, so an identifier listed there never reaches the block
// layouts.
void KoraSimulator::OnDisplayFrame(const CanFrameRecord& frame)
{
    const uint32_t id = Identifier(frame);
    for (const DisplayFrameHandler& handler : kDisplayHandlers)
        if (handler.id == id) {
            (this->*handler.handle)(frame.data);
            return;
        }
    if (TakeOverBlockFrame(id, frame.data))
        return;
    if (m_unknownLogged < kMaxUnknownLogged) {
        ++m_unknownLogged;
        std::fprintf(stderr, "controller simulator: frame %08X from the display is not one the controller knows; ignored\n",
                     static_cast<unsigned>(id));
    }
}

// Returns true when the identifier belongs to a known layout, even if none of its values reach the
// image.
bool KoraSimulator::TakeOverBlockFrame(uint32_t id, const uint8_t* data)
{
    // The display's initial parameters: kept as received; what the controller does with them
    // belongs to the save.
    for (const FrameLayout& layout : DisplayInitParamLayouts()) {
        if (layout.id != id)
            continue;
        for (int i = 0; i < 8; ++i)
            if (layout.bytes[i].group != kNoByte)
                m_fromDisplay.Put(layout.bytes[i].group, layout.bytes[i].offset, data[i]);
        m_link.lastBlockMs[1] = m_nowMs;
        m_link.blockSeen[1] = true;
        // Frames count towards a save only while the display reports one pending. Each sets its
        // own bit, the third 0x04 for instance, so order and repeats do not matter.
        if (m_link.paramStatus[0] == kSavePending) {
            const uint32_t order[] = {rx::InitParamA, rx::InitParamB, rx::InitParamC, rx::InitParamCheck};
            for (int k = 0; k < 4; ++k)
                if (order[k] == id)
                    m_link.saveFramesSeen = static_cast<uint8_t>(m_link.saveFramesSeen | (1u << k));
            CheckSave();
        }
        return true;
    }
    for (const ParamGroupFrames& group : ParamGroups()) {
        for (const FrameLayout& layout : group.displayFrames) {
            if (layout.id != id)
                continue;
            m_link.lastBlockMs[group.group] = m_nowMs;
            m_link.blockSeen[group.group] = true;
            // The controller adopts values only for the group on show; otherwise they are kept in
            // m_fromDisplay alone.
            const bool takeOver = m_link.shownGroup == group.group;
            for (int i = 0; i < 8; ++i) {
                const ByteSlot& slot = layout.bytes[i];
                if (slot.group == kNoByte)
                    continue;
                m_fromDisplay.Put(slot.group, slot.offset, data[i]);
                // Readouts are the controller's to report, so the display's copy must not
                // overwrite them in the image.
                const bool readout = slot.offset >= group.readoutFirst && slot.offset <= group.readoutLast;
                if (takeOver && !readout)
                    m_image.Put(slot.group, slot.offset, data[i]);
            }
            // The clock is judged from the raw frame, since OnClockSet must tell a real setting
            // from an echo.
            if (id == rx::ClockSet)
                OnClockSet(data);
            return true;
        }
    }
    return false;
}

void KoraSimulator::OnDisplayStatus(const uint8_t* data)
{
    // This compares with the previous group, so it must come before shownGroup is overwritten.
    if (m_link.shownGroup != data[0])
        for (bool& seen : m_link.blockSeen)
            seen = false;  // a new page: it waits for the controller's values until it sends its own
    m_link.heard = true;
    m_link.shownGroup = data[0];
    m_link.requestedPage = data[1];
    m_link.group1Byte1 = data[2];
    // The status frame may bring the 'Z' step a finished verdict waits for; group1Byte1 has to be
    // stored before this check.
    if (m_saveAnswer != 0 && m_link.paramStatus[0] == kSavePending)
        CheckSave();
    m_link.pumpTestActive = data[3];
    m_link.testKind = data[4];
    m_link.measuringItem = data[5];
}

// The display's status bits act as commands when they change from 0 to 1, because the frame may
// repeat them. Restore bits arriving as 1, 1, 0, 1 load the defaults twice. The previous bytes
// must therefore stay in m_link until the loop is done.
void KoraSimulator::OnParamStatus(const uint8_t* data)
{
    // 0x3C covers bits 2 to 5; the merge below leaves the image's other bits alone, so image 0x81
    // and status 0x2D give 0xAD.
    constexpr uint8_t kRestoreDefaults = 0x01, kSetZero = 0x02, kPageOptions = 0x3C;
    for (const ParamGroupFrames& group : ParamGroups()) {
        const uint8_t status = data[group.statusIndex];
        const uint8_t previous = m_link.paramStatus[group.statusIndex];
        if (m_link.heard && m_link.shownGroup == group.group) {
            if ((status & kRestoreDefaults) && !(previous & kRestoreDefaults))
                LoadGroupDefaults(m_image, group.group);
            // Zeroing follows the restore, so if both arrive together the zero range ends up at
            // zero.
            if ((status & kSetZero) && !(previous & kSetZero)) {
                ++m_link.setZeroCommands[group.group];
                for (uint16_t offset = group.zeroFirst; offset <= group.zeroLast; ++offset)
                    m_image.Put(group.group, offset, 0);
            }
            // The page options are the display's to choose while it edits the group.
            if (DisplaySendsGroup(group.group))
                m_image.Put(group.group, kStatusByte,
                            static_cast<uint8_t>((m_image.Get(group.group, kStatusByte) & ~kPageOptions) |
                                                 (status & kPageOptions)));
        }
    }
    // Must be worked out before the copy below replaces the old status.
    const bool saveEnded = m_link.paramStatus[0] == kSavePending && data[0] != kSavePending;
    std::memcpy(m_link.paramStatus, data, sizeof m_link.paramStatus);
    // Tick passes these commands to the machine model at its next 100 ms step.
    m_link.operatorCommands = data[7];
    if (saveEnded)
        EndSave();
}

// Reached from the block frames and from the status frame, so it may run many times in one save;
// the verdict is formed once, then only published.
void KoraSimulator::CheckSave()
{
    if (m_link.saveFramesSeen != kAllSaveFrames)
        return;
    if (m_saveAnswer == 0) {
        // The verdict is taken from the first whole set: the checksum over bytes 8 to 31.
        uint32_t sum = 0;
        for (int i = 0; i < g1::InitParamBytes; ++i)
            sum += m_fromDisplay.Get(1, static_cast<uint16_t>(g1::InitParams + i));
        // The checksum is 0xFFFF minus the byte sum: a sum of 1000 expects 0xFC17, received as 17
        // in byte 86 and FC in byte 87.
        const uint16_t expected = static_cast<uint16_t>(0xFFFF - (sum % 0x10000));
        const uint16_t received = static_cast<uint16_t>(m_fromDisplay.Get(1, 86) | m_fromDisplay.Get(1, 87) << 8);
        // With refuseSave the answer is failure whatever the checksum.
        m_saveAnswer = (!m_config.refuseSave && expected == received) ? kAnswerStored : kAnswerFailed;
        // Only an accepted set reaches the image; after a failure the controller keeps its former
        // parameters.
        if (m_saveAnswer == kAnswerStored) {
            for (int i = 0; i < g1::InitParamBytes; ++i) {
                const auto offset = static_cast<uint16_t>(g1::InitParams + i);
                m_image.Put(1, offset, m_fromDisplay.Get(1, offset));
            }
            // Remembered beyond the save, so EndSave then reports 0, configured.
            m_config.configured = true;
        }
    }
    // With the 'Z' request the answer waits until the display has taken the step.
    if (m_config.zflag && m_link.group1Byte1 != kZStepDone)
        return;
    m_image.Put(1, g1::ParamStatus, m_saveAnswer);
}

// Runs when the display's status leaves 1. Clearing both fields makes the next save gather four
// new frames and be judged afresh; after a failed save the status returns to what it was before.
void KoraSimulator::EndSave()
{
    m_link.saveFramesSeen = 0;
    m_saveAnswer = 0;
    m_image.Put(1, g1::ParamStatus, m_config.configured ? 0 : 1);
}

void KoraSimulator::EmitZFlag()
{
    CanFrameRecord frame;
    frame.id = tx::ControllerFlags | CAN_EXTENDED_FLAG;
    std::memset(frame.data, 0, sizeof frame.data);
    frame.data[5] = 'Z';
    if (m_sent.size() >= kMaxQueuedFrames) {
        m_sent.pop_front();
        ++m_dropped;
    }
    m_sent.push_back(frame);
}

void KoraSimulator::OnDisplayFlags(const uint8_t* data) { m_link.displayFlagsByte1 = data[1]; }
void KoraSimulator::OnAffirm(const uint8_t* data)
{
    // The start-up affirmance: the controller acknowledges a pending request in its notice frame.
    m_link.affirm = data[7];
    // Follows the request both ways: 1 sets the byte, anything else clears it.
    m_image.Put(9, 8, data[7] == 1 ? 1 : 0);
}
// Two identifiers lead to each of these three handlers, so the frame received last stands.
void KoraSimulator::OnIdentity(const uint8_t* data) { std::memcpy(m_link.identity, data, 8); }
void KoraSimulator::OnVersion(const uint8_t* data) { std::memcpy(m_link.version, data, 8); }
void KoraSimulator::OnInfo(const uint8_t* data) { std::memcpy(m_link.info, data, 8); }

void KoraSimulator::OnInitParamMissing(const uint8_t* data)
{
    // Tested before the flag is set below, so the message appears once and not for every repeat.
    if (data[0] == 2 && !m_link.initParamMissing)
        std::fprintf(stderr, "controller simulator: the display keeps no initial parameters yet (a first start), "
                             "so it takes the controller's initial parameters\n");
    // The flag latches: a later frame with another value does not clear it.
    m_link.initParamMissing = m_link.initParamMissing || data[0] == 2;
}

void KoraSimulator::OnClockSet(const uint8_t* data)
{
    constexpr uint8_t kClockSettingMode = 0x40;
    // group 3's status byte is byte 1 of the display's parameter status frame
    if (!(m_link.paramStatus[1] & kClockSettingMode)) {
        // Leaving the setting mode forgets the last setting, so the same time can be set again on
        // a later visit.
        m_lastClockSet = -1;
        return;
    }
    const CivilTime t{data[0] | data[1] << 8, data[2], data[3], data[4], data[5], data[6]};
    if (!IsValidCivilTime(t))
        return;  // the controller keeps its clock rather than take a date that does not exist
    // The display sends its block in every cycle, its untouched fields echoing the clock it
    // last received (up to a few seconds old): such an echo leaves the clock running.
    // A clock the user fixed comes again in every cycle too: it is taken once.
    const int64_t sentSeconds = ToSeconds(t);
    // Both ends count as an echo, the present second included; a time even one second ahead is
    // taken as a setting.
    if (sentSeconds <= m_clockSeconds && sentSeconds >= m_clockSeconds - kClockEchoSeconds)
        return;
    // Without this a repeated setting would throw the clock back once it had run beyond the echo
    // window.
    if (sentSeconds == m_lastClockSet)
        return;
    m_lastClockSet = sentSeconds;
    m_clockSeconds = sentSeconds;
    // The new second starts in full, and the image shows the new time at once rather than at the
    // next second.
    m_clockMs = 0;
    WriteClock();
}

// The pressure-holding command and settings; the display sends them only while a hold page shows.
void KoraSimulator::OnHoldCommand(const uint8_t* data) { std::memcpy(m_holdCommand, data, sizeof m_holdCommand); }

// Having a handler keeps this frame out of the unknown-frame messages.
void KoraSimulator::OnNoEffect(const uint8_t*) {}

}  // namespace kora
