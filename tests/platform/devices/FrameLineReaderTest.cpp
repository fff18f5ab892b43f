// The intake of the unix:/tcp: backends: whole lines out of the peer's bytes however they were
// cut, and reports of bad input limited to one a second with the count of those left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>
#include "platform/devices/FrameLineReader.h"

namespace {

// A reader with a clock the test sets and the reports it made.
struct ReaderFixture {
    uint64_t nowMs = 5000;
    std::vector<std::string> reports;
    FrameLineReader reader{"unix:/x", [this](const std::string& line) { reports.push_back(line); },
                           [this] { return nowMs; }};

    // As the backend does: as much as there is room for, then every whole line of it; the
    // frames of what fitted, which may leave an unfinished line behind.
    std::vector<CanFrameRecord> Feed(const std::string& bytes)
    {
        std::vector<CanFrameRecord> frames;
        for (size_t at = 0; at < bytes.size();) {
            at += reader.Append(bytes.data() + at, bytes.size() - at);
            Drain(frames);
        }
        return frames;
    }
    std::vector<CanFrameRecord> Drain()
    {
        std::vector<CanFrameRecord> frames;
        Drain(frames);
        return frames;
    }
    void Drain(std::vector<CanFrameRecord>& frames)
    {
        CanFrameRecord frame;
        while (reader.Next(frame))
            frames.push_back(frame);
    }
    // The count of lines reported: those shown and those counted as left out.
    uint64_t Accounted(const std::string& noun) const
    {
        const std::regex count("(\\d+) more " + noun + " not shown");
        uint64_t total = 0;
        for (const std::string& line : reports) {
            std::smatch m;
            if (std::regex_search(line, m, count))
                total += std::stoull(m[1].str());
            if (line.find("\": ") != std::string::npos || line.find("longer than") != std::string::npos)
                ++total;
        }
        return total;
    }
};

TEST(FrameLineReader, WholeLinesAreTakenHoweverTheBytesWereCut)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "1C1F17" + std::string(i % 2 ? "06" : "07") + "#0102030405060708\n";
    text += "(1699999999.123456) can0 123#AB\n";
    const size_t cuts[] = {1, 2, 7, 25, 26, 27, 4096, text.size()};
    for (size_t cut : cuts) {
        ReaderFixture f;
        std::vector<CanFrameRecord> frames;
        for (size_t at = 0; at < text.size(); at += cut)
            for (const CanFrameRecord& frame : f.Feed(text.substr(at, cut)))
                frames.push_back(frame);
        ASSERT_EQ(frames.size(), 301u) << "cut " << cut;
        EXPECT_EQ(frames[0].id, 0x9C1F1707u);
        EXPECT_EQ(frames[1].id, 0x9C1F1706u);
        EXPECT_EQ(frames[299].data[7], 8);
        EXPECT_EQ(frames[300].id, 0x123u);
        EXPECT_EQ(frames[300].data[0], 0xAB);
        EXPECT_TRUE(f.reports.empty()) << f.reports[0];
    }
}

TEST(FrameLineReader, AFloodOfBadLinesGivesOneReportASecondAndTheCountLeftOut)
{
    ReaderFixture f;
    std::string flood;
    for (int i = 0; i < 10000; ++i)
        flood += "not a frame\n";
    flood += "1C1F1703#01\n";
    ASSERT_EQ(f.Feed(flood).size(), 1u);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0], "CAN unix:/x: skipped line \"not a frame\": text after the frame");

    // Within the second nothing more is said; once it is over, the count goes out on its own.
    f.nowMs += 999;
    f.Drain();
    EXPECT_EQ(f.reports.size(), 1u);
    f.nowMs += 1;
    f.Drain();
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[1], "CAN unix:/x: 9999 more skipped lines not shown");
    f.Drain();
    EXPECT_EQ(f.reports.size(), 2u) << "a count goes out once";

    // The count was a report too: bad lines within the next second are held back, and the
    // first one after it is shown with the count of those before it.
    f.Feed("junk 1\njunk 2\njunk 3\n");
    EXPECT_EQ(f.reports.size(), 2u);
    f.nowMs += 1000;
    f.Feed("1C1F17#01\n");
    ASSERT_EQ(f.reports.size(), 3u);
    EXPECT_EQ(f.reports[2],
              "CAN unix:/x: skipped line \"1C1F17#01\": the identifier must have 3 (standard) or 8 (extended) hex "
              "digits; 3 more skipped lines not shown");
    EXPECT_EQ(f.Accounted("skipped lines"), 10004u);
}

TEST(FrameLineReader, OverlongLinesAreDroppedWholeAndCountedApart)
{
    ReaderFixture f;
    // An endless line in chunks, a long line whole, then a good frame and a bad line.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(f.Feed(std::string(4096, 'A')).empty());
    const std::vector<CanFrameRecord> frames = f.Feed("AAAA\n" + std::string(600, 'B') + "\n1C1F1705#05\nbad\n");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x9C1F1705u);
    EXPECT_EQ(frames[0].data[0], 5);
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[0], "CAN unix:/x: skipped a line longer than 512 characters");
    EXPECT_EQ(f.reports[1].rfind("CAN unix:/x: skipped line \"bad\"", 0), 0u) << "its own limit";
    f.nowMs += 1000;
    f.Drain();
    ASSERT_EQ(f.reports.size(), 3u);
    EXPECT_EQ(f.reports[2], "CAN unix:/x: 1 more overlong lines not shown");
}

TEST(FrameLineReader, TheEndOfAConnectionReportsAnUnfinishedLineAndTheCountsAtOnce)
{
    ReaderFixture f;
    EXPECT_TRUE(f.Feed("bad 1\nbad 2\nbad 3\n1C1F17").empty());
    f.reader.EndOfStream();
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[1], "CAN unix:/x: 3 more skipped lines not shown") << "the unfinished line is counted too";
    // A new connection starts with a new line.
    const std::vector<CanFrameRecord> frames = f.Feed("03#01\n1C1F1703#02\n");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[0], 2);
}

TEST(RepeatLimiter, AdmitsOneReportAnIntervalAndCountsTheRest)
{
    RepeatLimiter limiter(1000);
    uint64_t leftOut = 99;
    ASSERT_TRUE(limiter.Admit(0, leftOut));  // the first report at any time
    EXPECT_EQ(leftOut, 0u);
    for (uint64_t t = 1; t < 1000; t += 100)
        EXPECT_FALSE(limiter.Admit(t, leftOut)) << t;
    EXPECT_EQ(limiter.TakeDueCount(999), 0u);
    ASSERT_TRUE(limiter.Admit(1000, leftOut));
    EXPECT_EQ(leftOut, 10u);
    EXPECT_FALSE(limiter.Admit(1500, leftOut));
    EXPECT_EQ(limiter.TakeDueCount(1600, true), 1u);
    EXPECT_EQ(limiter.TakeDueCount(5000), 0u);
}

}  // namespace
