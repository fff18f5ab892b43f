// The CAN intake of the unix: and tcp: backends: frame lines from the peer's bytes, beside a
// plain C line reader doing the same for the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include "platform/devices/FrameLineReader.h"

namespace {

constexpr int kLines = 1024;

// What the controller sends the display: full eight-byte frames of its groups, some shorter.
std::string ControllerLines()
{
    std::mt19937 random(11);
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        char line[64];
        const unsigned group = 0x11 + random() % 8;
        const unsigned message = random() % 256;
        int n = std::snprintf(line, sizeof line, "1C1F%02X%02X#", group, message);
        const int bytes = i % 8 == 7 ? 4 : 8;
        for (int b = 0; b < bytes; ++b)
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X",
                               static_cast<unsigned>(random() & 0xFF));
        line[n++] = '\n';
        text.append(line, static_cast<size_t>(n));
    }
    return text;
}

// The peer: memchr finds the line feed; the compact form is checked and converted in place
// (3 or 8 hex digits, '#', up to eight hex pairs); anything else is skipped.
class PlainLineReader {
public:
    size_t Append(const char* bytes, size_t count)
    {
        if (m_begin == m_end) {
            m_begin = m_end = 0;
        } else if (sizeof m_buffer - m_end < kChunk) {
            std::memmove(m_buffer, m_buffer + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        const size_t room = sizeof m_buffer - m_end;
        const size_t taken = count < room ? count : room;
        std::memcpy(m_buffer + m_end, bytes, taken);
        m_end += taken;
        return taken;
    }

    bool Next(CanFrameRecord& frame)
    {
        for (;;) {
            char* line = m_buffer + m_begin;
            char* feed = static_cast<char*>(std::memchr(line, '\n', m_end - m_begin));
            if (!feed) {
                if (m_end - m_begin > kMaxLine)
                    m_begin = m_end = 0;
                return false;
            }
            m_begin = static_cast<size_t>(feed + 1 - m_buffer);
            if (Parse(line, feed, frame))
                return true;
        }
    }

private:
    static constexpr size_t kChunk = 4096;
    static constexpr size_t kMaxLine = 512;

    static int Hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(c | 0x20);
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    static bool Parse(const char* p, const char* end, CanFrameRecord& frame)
    {
        const char* hash = static_cast<const char*>(std::memchr(p, '#', static_cast<size_t>(end - p)));
        if (!hash || (hash - p != 3 && hash - p != 8))
            return false;
        uint32_t id = 0;
        for (const char* c = p; c < hash; ++c) {
            const int v = Hex(*c);
            if (v < 0)
                return false;
            id = id << 4 | static_cast<uint32_t>(v);
        }
        if (id > (hash - p == 8 ? 0x1FFFFFFFu : 0x7FFu))
            return false;
        frame = CanFrameRecord{};
        frame.id = hash - p == 8 ? (id | CAN_EXTENDED_FLAG) : id;
        int count = 0;
        for (const char* c = hash + 1; c < end; c += 2) {
            if (c + 1 >= end || count == 8)
                return false;
            const int high = Hex(c[0]);
            const int low = Hex(c[1]);
            if (high < 0 || low < 0)
                return false;
            frame.data[count++] = static_cast<uint8_t>(high << 4 | low);
        }
        return true;
    }

    char m_buffer[kChunk + kMaxLine + 1];
    size_t m_begin = 0;
    size_t m_end = 0;
};

// All lines through a reader as the backend feeds it: a chunk the size of one read, then every
// whole line of it.
template <class Reader>
uint32_t Drain(Reader& reader, const std::string& text)
{
    uint32_t sum = 0;
    CanFrameRecord frame;
    for (size_t at = 0; at < text.size();) {
        at += reader.Append(text.data() + at, std::min<size_t>(4096, text.size() - at));
        while (reader.Next(frame))
            sum += frame.id + frame.data[7];
    }
    return sum;
}

void BM_CanLineIntake(benchmark::State& state)
{
    const std::string text = ControllerLines();
    FrameLineReader reader("bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(Drain(reader, text));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CanLineIntake);

void BM_CanLineIntakePeer(benchmark::State& state)
{
    const std::string text = ControllerLines();
    PlainLineReader reader;
    for (auto _ : state)
        benchmark::DoNotOptimize(Drain(reader, text));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CanLineIntakePeer);

// Ours and the peer in turn over the same bytes, so that the load of the machine falls on both
// alike; prints ours/peer.
void BM_CanLineIntakeOursPerPeer(benchmark::State& state)
{
    const std::string text = ControllerLines();
    FrameLineReader ours("bench");
    PlainLineReader peer;
    std::chrono::steady_clock::duration oursTime{}, peerTime{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Drain(ours, text));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Drain(peer, text));
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += t1 - t0;
        peerTime += t2 - t1;
    }
    const double frames = static_cast<double>(state.iterations()) * kLines;
    state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(oursTime).count() / frames;
    state.counters["peer_ns"] = std::chrono::duration<double, std::nano>(peerTime).count() / frames;
    state.counters["ours/peer"] =
        std::chrono::duration<double>(oursTime).count() / std::chrono::duration<double>(peerTime).count();
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_CanLineIntakeOursPerPeer);

}  // namespace
