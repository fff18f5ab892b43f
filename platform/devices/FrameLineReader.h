#pragma once
// Internal to platform/devices: the frame lines a stream peer sends, cut into frames, and the
// limit on reports that a flood of bad input would repeat.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Devices.h"

// A report that may repeat at the rate of the input goes out at most once an interval; the
// ones held back meanwhile are counted, and the count goes out with the next report.
class RepeatLimiter {
public:
    explicit RepeatLimiter(uint64_t intervalMs = 1000) : m_intervalMs(intervalMs) {}

    // True when a report may go out at nowMs; leftOut is then the count held back before it,
    // which starts again from zero. False: this one is held back and counted.
    bool Admit(uint64_t nowMs, uint64_t& leftOut);
    // The count held back, once an interval has passed since the last report that went out, or
    // at once with beforeTheInterval (the count then goes out on its own and starts again from
    // zero); 0 otherwise.
    uint64_t TakeDueCount(uint64_t nowMs, bool beforeTheInterval = false);
    uint64_t LeftOut() const { return m_leftOut; }

private:
    uint64_t m_intervalMs;
    uint64_t m_lastMs = 0;
    bool m_reported = false;
    uint64_t m_leftOut = 0;
};

// The input side of the unix: and tcp: backends: bytes as they came from the peer, taken one
// whole line at a time. Lines that do not parse and overlong lines are reported (at most one of
// each kind a second, with the count of those left out) and skipped.
class FrameLineReader {
public:
    static constexpr size_t kMaxLineLength = 512;  // a frame line is at most about 70 characters
    static constexpr size_t kReadChunk = 4096;     // room the reader always has for the next read

    using ReportSink = std::function<void(const std::string& line)>;  // one line, no line feed
    using MillisecondClock = std::function<uint64_t()>;
    // name: how the link is named in reports ("unix:/run/can.sock"). Without a sink reports
    // go to standard error; without a clock the monotonic clock counts.
    explicit FrameLineReader(std::string name, ReportSink report = nullptr, MillisecondClock clock = nullptr);

    // Where the next bytes from the peer go, at least kReadChunk of them; then Commit(the count
    // written there).
    std::span<char> WriteSpace();
    void Commit(size_t count) { m_end += count; }
    // Copies as many bytes as there is room for; returns how many.
    size_t Append(const char* bytes, size_t count);

    // The next frame of a whole line; false when no whole line is left.
    bool Next(CanFrameRecord& frame);
    // The connection ended: an unfinished last line and the count of reports left out are
    // reported, and everything is dropped.
    void EndOfStream();
    // Drops what was read (a new connection starts with a new line).
    void Clear();

private:
    void ReportLongLine();
    void ReportCountsDue(bool beforeTheInterval = false);
    // One line "CAN name: text", with the count of the reports left out before it.
    void Emit(const std::string& text, uint64_t leftOut, const char* leftOutNoun);
    uint64_t Now() const;

    std::string m_name;
    ReportSink m_report;
    MillisecondClock m_clock;
    std::vector<char> m_buffer;
    size_t m_begin = 0;  // the first byte not yet taken
    size_t m_end = 0;    // the end of what was read
    bool m_discarding = false;  // within an overlong line, up to its line feed
    RepeatLimiter m_badLines;
    RepeatLimiter m_longLines;
};
