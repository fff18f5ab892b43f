/*
 * Checks CString through tables of results and expected texts, and through short runs of edits in
 * which each step works on the result of the one before. Formatting covers the wide and narrow
 * conversions, growth and arguments taken from the string itself. Searching, slicing and editing
 * are tested mostly at their limits, where positions and counts out of range are clamped or give
 * an empty result or -1.
 */
#include <gtest/gtest.h>
#include <string>
#include "platform/CString.h"

namespace {
std::string Show(const CString& s) { return s.ToUtf8(); }

TEST(CStringFormat, WidePanelFormats)
{
    const wchar_t* wide = L"黑体";
    struct Case {
        CString got;
        const wchar_t* want;
    };
    // Arguments are taken by value, so string literals arrive as pointers, the form the %s
    // conversions need.
    auto fmt = [](const wchar_t* format, auto... args) {
        CString s;
        s.Format(format, args...);
        return s;
    };
    // The results are built while the table is filled, so each row holds a finished string. In
    // "%*d" the width comes from the arguments: 4 and then 7 give three spaces and a 7.
    const Case cases[] = {
        {fmt(L"%d", 42), L"42"},
        {fmt(L"%02d:%02d:%02d", 7, 5, 0), L"07:05:00"},
        {fmt(L"%04d-%02d-%02d", 2024, 2, 29), L"2024-02-29"},
        {fmt(L"%s", wide), L"黑体"},                            // %s takes a wide string
        {fmt(L"[%5s|%-4s]", L"ab", L"c"), L"[   ab|c   ]"},
        {fmt(L"%.2s", L"abcdef"), L"ab"},
        {fmt(L"%c%c", L'A', L'盘'), L"A盘"},                     // %c takes a wide character
        {fmt(L"%ls %lc", L"wide", L'x'), L"wide x"},
        {fmt(L"%S", "narrow"), L"narrow"},                       // %S takes a narrow string
        {fmt(L"%hs", "narrow"), L"narrow"},
        {fmt(L"%x %X %08X", 255u, 255u, 0x1C1F1703u), L"ff FF 1C1F1703"},
        {fmt(L"%u", 4000000000u), L"4000000000"},
        {fmt(L"%ld", -5L), L"-5"},
        {fmt(L"%I64d", 1234567890123LL), L"1234567890123"},
        {fmt(L"%.1f %5.2f", 3.14159, 2.5), L"3.1  2.50"},
        {fmt(L"%d%%", 50), L"50%"},
        {fmt(L"%*d", 4, 7), L"   7"},
        {fmt(L"no arguments"), L"no arguments"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.str(), std::wstring(c.want)) << Show(c.got);
}

// 5000 characters and the two brackets make 5002, with the closing one at index 5001. AppendFormat
// must then add behind them and not start again.
TEST(CStringFormat, LongTextGrowsTheBuffer)
{
    std::wstring longText(5000, L'中');
    CString s;
    s.Format(L"<%s>", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.GetAt(0), L'<');
    EXPECT_EQ(s.GetAt(5001), L'>');
    s.AppendFormat(L"%d", 12);
    EXPECT_EQ(s.Right(3), CString(L">12"));
}

TEST(CStringFormat, FormatOfItselfAndEmpty)
{
    CString s(L"abc");
    // Both arguments point into the string being replaced, so the new text has to be complete
    // before the old one is dropped.
    s.Format(L"%s-%s", s.GetString(), s.GetString());
    EXPECT_EQ(s, L"abc-abc");
    s.Format(L"");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringText, SearchAndSlices)
{
    const CString s(L"VornKW\\BoomMotionLog\\20240101.db");
    struct Case {
        int got;
        int want;
    };
    // "VornKW" fills 0 to 5, so the first backslash is at 6. The 13 letters of the folder fill 7
    // to 19, with "Log" at 17 and the second backslash at 20. A negative start counts as 0, and an
    // empty search text is found at any start up to the length itself.
    const Case finds[] = {
        {s.Find(L'\\'), 6},
        {s.Find(L'\\', 7), 20},
        {s.Find(L'\\', 21), -1},
        {s.Find(L'V', 100), -1},
        {s.Find(L'V', -3), 0},
        {s.Find(L"Log"), 17},
        {s.Find(L"Log", 18), -1},
        {s.Find(L""), 0},
        {s.Find(L"", s.GetLength()), s.GetLength()},
        {s.Find(L"x", s.GetLength() + 1), -1},
        {s.ReverseFind(L'\\'), 20},
        {s.ReverseFind(L'#'), -1},
    };
    // The rows hold only numbers, so the index is what identifies a failing one.
    for (size_t i = 0; i < std::size(finds); ++i)
        EXPECT_EQ(finds[i].got, finds[i].want) << "find case " << i;

    struct Slice {
        CString got;
        const wchar_t* want;
    };
    const CString t(L"硬盘1234");
    // The text has six characters, at 0 to 5. Mid(-1, 2) moves the start to 0 and still takes two
    // characters. Counts past the end stop at the end, and negative counts give nothing.
    const Slice slices[] = {
        {t.Mid(2), L"1234"},
        {t.Mid(2, 2), L"12"},
        {t.Mid(5, 100), L"4"},
        {t.Mid(6), L""},
        {t.Mid(100), L""},
        {t.Mid(-1, 2), L"硬盘"},
        {t.Mid(1, -1), L""},
        {t.Left(2), L"硬盘"},
        {t.Left(0), L""},
        {t.Left(99), L"硬盘1234"},
        {t.Left(-1), L""},
        {t.Right(4), L"1234"},
        {t.Right(99), L"硬盘1234"},
        {t.Right(-2), L""},
    };
    for (const Slice& c : slices)
        EXPECT_EQ(c.got.str(), std::wstring(c.want)) << Show(c.got);
}

TEST(CStringText, EditingOperations)
{
    CString s(L"a-b-c");
    EXPECT_EQ(s.Replace(L"-", L"--"), 2);  // the replacement is not searched again
    EXPECT_EQ(s, L"a--b--c");
    EXPECT_EQ(s.Replace(L"--", L""), 2);
    EXPECT_EQ(s, L"abc");
    // An empty search text matches nothing, so the count is 0 and the string stays.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Replace(L'b', L'B'), 1);
    EXPECT_EQ(s, L"aBc");

    // The space between the numbers has to survive, as only the ends are trimmed.
    CString padded(L" \t 12 34 \r\n");
    padded.TrimLeft();
    EXPECT_EQ(padded, L"12 34 \r\n");
    padded.TrimRight();
    EXPECT_EQ(padded, L"12 34");
    CString blank(L"   ");
    EXPECT_TRUE(blank.Trim().IsEmpty());

    CString c(L"Fault.DB");
    c.MakeUpper();
    EXPECT_EQ(c, L"FAULT.DB");
    c.MakeLower();
    EXPECT_EQ(c, L"fault.db");

    CString d(L"012345");
    // Delete and Insert return the new length: 6 - 2 = 4 here. Deleting 10 from index 3 takes only
    // the one character left, and deleting at 10 changes nothing.
    EXPECT_EQ(d.Delete(1, 2), 4);
    EXPECT_EQ(d, L"0345");
    EXPECT_EQ(d.Delete(3, 10), 3);
    EXPECT_EQ(d, L"034");
    EXPECT_EQ(d.Delete(10), 3);
    EXPECT_EQ(d.Insert(0, L'x'), 4);
    // A position past the end appends. The string goes from "034" through "x034" and "x034y" to
    // "x0.34y".
    EXPECT_EQ(d.Insert(99, L'y'), 5);
    EXPECT_EQ(d.Insert(2, L'.'), 6);
    EXPECT_EQ(d, L"x0.34y");
}

TEST(CStringText, NarrowTextIsUtf8)
{
    CString s("无法建立文件(READ)");
    EXPECT_EQ(s, L"无法建立文件(READ)");
    EXPECT_EQ(s.ToUtf8(), "无法建立文件(READ)");
    // The cast selects the constructor for narrow text, which must take a null pointer as an empty
    // string.
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
}
}  // namespace
