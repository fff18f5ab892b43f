// The frame lines of the unix: and tcp: backends, taken from the bytes the peer sent.
#include "platform/devices/FrameLineReader.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include "platform/devices/DeviceInternal.h"

// Cuts the byte stream of a peer into lines, parses them into CAN frames and limits how often bad
// input is reported. Bytes enter through WriteSpace and Commit, or Append, and leave through Next,
// which is to be repeated until it returns false before more space is asked for. m_begin and m_end
// bound the bytes not yet taken, and m_discarding carries an overlong line over several reads. Bad
// and overlong lines each have a RepeatLimiter, whose held-back count goes out with a later report
// or alone.
bool RepeatLimiter::Admit(uint64_t nowMs, uint64_t& leftOut)
{
    // m_reported lets the first report out whatever the clock shows. With an interval of 1000,
    // reports at 5000, 5300 and 5900 give one sent and two counted, and the one at 6000 goes out
    // with leftOut 2.
    if (m_reported && nowMs - m_lastMs < m_intervalMs) {
        ++m_leftOut;
        return false;
    }
    leftOut = m_leftOut;
    m_leftOut = 0;
    m_lastMs = nowMs;
    m_reported = true;
    return true;
}

uint64_t RepeatLimiter::TakeDueCount(uint64_t nowMs, bool beforeTheInterval)
{
    // A count above zero means Admit has already let a report out, so m_lastMs is valid here
    // without a look at m_reported.
    if (m_leftOut == 0 || (!beforeTheInterval && nowMs - m_lastMs < m_intervalMs))
        return 0;
    const uint64_t count = m_leftOut;
    m_leftOut = 0;
    // The count is itself a report, so the next one of this kind waits a full interval from here.
    m_lastMs = nowMs;
    return count;
}

namespace {
constexpr const char* kBadLineNoun = "skipped lines";
constexpr const char* kLongLineNoun = "overlong lines";
}  // namespace

FrameLineReader::FrameLineReader(std::string name, ReportSink report, MillisecondClock clock)
    : m_name(std::move(name)),
      m_report(std::move(report)),
      m_clock(std::move(clock)),
      // a partial line of up to kMaxLineLength bytes stays while the next chunk is read
      m_buffer(kReadChunk + kMaxLineLength + 1)
{
}

std::span<char> FrameLineReader::WriteSpace()
{
    // Only the start of an unfinished line is ever left, so moving it to the front is cheap
    // and leaves room for a whole chunk.
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    } else if (m_buffer.size() - m_end < kReadChunk) {
        // After Next has returned false at most 512 bytes wait, so the move leaves at least 4609 -
        // 512 = 4097 bytes free. The two ranges may overlap, hence memmove.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    return std::span<char>(m_buffer.data() + m_end, m_buffer.size() - m_end);
}

size_t FrameLineReader::Append(const char* bytes, size_t count)
{
    const std::span<char> space = WriteSpace();
    const size_t taken = count < space.size() ? count : space.size();
    std::memcpy(space.data(), bytes, taken);
    Commit(taken);
    return taken;
}

bool FrameLineReader::Next(CanFrameRecord& frame)
{
    for (;;) {
        const char* begin = m_buffer.data() + m_begin;
        const size_t waiting = m_end - m_begin;
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', waiting));
        if (!feed) {
            // Exactly 512 bytes may still be a line of allowed length whose line feed comes next;
            // from 513 on the bytes are dropped and the rest of the line is skipped, reported just
            // once.
            if (waiting > kMaxLineLength) {
                if (!m_discarding)
                    ReportLongLine();
                m_discarding = true;
                m_begin = m_end = 0;
            }
            if (m_badLines.LeftOut() > 0 || m_longLines.LeftOut() > 0)
                ReportCountsDue();
            return false;
        }
        const size_t length = static_cast<size_t>(feed - begin);
        m_begin += length + 1;
        if (m_discarding) {
            m_discarding = false;  // the end of an overlong line
            continue;
        }
        // An overlong line that arrived whole, line feed included, did not set m_discarding and is
        // caught here.
        if (length > kMaxLineLength) {
            ReportLongLine();
            continue;
        }
        const std::string_view line(begin, length);
        const char* reason = nullptr;
        if (ParseFrameLine(line, frame, &reason))
            return true;
        uint64_t leftOut = 0;
        if (m_badLines.Admit(Now(), leftOut))
            Emit("skipped line \"" + PrintableForLog(std::string(line)) + "\": " + reason, leftOut, kBadLineNoun);
    }
}

void FrameLineReader::EndOfStream()
{
    uint64_t leftOut = 0;
    if (m_end > m_begin && !m_discarding && m_badLines.Admit(Now(), leftOut))
        Emit("skipped an unfinished last line \"" +
                 PrintableForLog(std::string(m_buffer.data() + m_begin, m_end - m_begin)) + "\"",
             leftOut, kBadLineNoun);
    // Clear comes after the text is made from the buffer; a line held back just above is in the
    // count that follows.
    Clear();
    ReportCountsDue(true);  // nothing more comes on this connection to carry them
}

void FrameLineReader::Clear()
{
    m_begin = m_end = 0;
    m_discarding = false;
}

// The text is made only for a report that goes out: a flood costs a clock reading a line.
void FrameLineReader::ReportLongLine()
{
    uint64_t leftOut = 0;
    if (m_longLines.Admit(Now(), leftOut))
        Emit("skipped a line longer than " + std::to_string(kMaxLineLength) + " characters", leftOut, kLongLineNoun);
}

void FrameLineReader::ReportCountsDue(bool beforeTheInterval)
{
    const uint64_t now = Now();
    const std::pair<RepeatLimiter*, const char*> kinds[] = {{&m_badLines, kBadLineNoun}, {&m_longLines, kLongLineNoun}};
    for (const auto& [limiter, noun] : kinds)
        if (const uint64_t count = limiter->TakeDueCount(now, beforeTheInterval))
            Emit(std::to_string(count) + " more " + noun + " not shown", 0, noun);
}

void FrameLineReader::Emit(const std::string& text, uint64_t leftOut, const char* leftOutNoun)
{
    std::string line = "CAN " + m_name + ": " + text;
    if (leftOut > 0)
        line += "; " + std::to_string(leftOut) + " more " + leftOutNoun + " not shown";
    if (m_report)
        m_report(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

uint64_t FrameLineReader::Now() const
{
    if (m_clock)
        return m_clock();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
