// Mutated stringbox.ini files: the loader answers with one of its words, never reads or writes
// outside its tables and never loads a title where no page has one.
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "tests/machine/stringbox/StringBoxFixture.h"

namespace {

// Damages well-formed seed files at random and feeds them to the loader, then checks the answer
// and the title table after each load. Mutate applies a few small edits to an encoded seed; the
// test loop picks seed, encoding, language and code page setting, and one random generator drives
// both. One hub serves the whole run, so its tables carry over from round to round. A second test
// keeps small files of typical shapes with their exact results.
const std::vector<std::wstring> kSeeds = {
    L"[3]\r\nT_0_0=Run\r\nL_0_0=Pressure\r\nK_5_0=OK\r\n[4]\r\n",
    L"[1]\r\nT_0_0=one\r\n[2]\r\nL_1_2=a\\nb\r\nV_3_4=v\r\n[43]\r\nT_0_12=late\r\n[44]\r\nT_9_0=w\r\n[45]\r\nL_7_0=x\r\n[46]\r\n",
    L"[12]\r\nL_0_0=[a]\r\nL_1_0=b[\r\n\r\nL_2_0=c\r\n[13]\r\nK_0_0=运行\r\n[14]\r\n",
    L"[36]\r\nT_17_0=Wizard\r\n[10]\r\nT_0_0=ten [11] x\r\n[11]\r\nV_39_19=Çalış\r\n[27]\r\n",
};

// Pieces of the file syntax, numbers too big for an int, and bytes that are special or incomplete
// in some encoding. The zero needs an explicit length, since a plain literal would end before it.
const std::vector<std::string> kTokens = {
    "[", "]", "[1]", "[12]", "[45]", "[46]", "\r\n", "\n", "\r", "_", "=", "T_", "L_1_", "K_5_", "V_39_",
    "\\n", "\\", "0", "9", "-", "99999999999", "\xFF\xFE", std::string("\0", 1), "\xE8\xBF\x90", "\xD4\xCB",
    "\x80", "\xFF", "[[[[[[[[[[[[[[[[[[[[[[", "T_0_0=x\r\n", "[3]\r\n",
};

std::string Mutate(std::string bytes, std::mt19937& random)
{
    // Returns 0 to n - 1. For n = 0 the upper bound n - 1 would wrap to the largest size_t, so
    // that case is answered first.
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const int steps = 1 + int(pick(8));
    for (int step = 0; step < steps; ++step) {
        switch (pick(6)) {
        case 0:  // change a byte
            if (!bytes.empty())
                bytes[pick(bytes.size())] = static_cast<char>(pick(256));
            break;
        case 1: {  // insert a token, as bytes or as UTF-16 units
            std::string token = kTokens[pick(kTokens.size())];
            if (pick(2)) {
                // Adding a zero after each byte turns ASCII into UTF-16LE, \"[\" into 5B 00. The
                // choice ignores the file's own encoding, so a token may also land in the wrong
                // form or at an odd offset.
                std::string wide;
                for (char c : token) {
                    wide += c;
                    wide += '\0';
                }
                token = wide;
            }
            bytes.insert(pick(bytes.size() + 1), token);
            break;
        }
        case 2: {  // delete a run
            const size_t at = pick(bytes.size() + 1);
            // A start equal to the size is allowed and erases nothing; a run longer than the rest
            // is cut at the end.
            bytes.erase(at, pick(16) + 1);
            break;
        }
        case 3: {  // repeat a run
            const size_t at = pick(bytes.size() + 1);
            // substr makes a copy first, so inserting into the same string is fine even inside the
            // copied run.
            bytes.insert(pick(bytes.size() + 1), bytes.substr(at, pick(64) + 1));
            break;
        }
        case 4:  // cut the end
            // May cut to 0 bytes, which is how the empty file checked in the test can arise.
            bytes.resize(pick(bytes.size() + 1));
            break;
        default:  // random bytes
            for (size_t n = pick(32); n > 0; --n)
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size() + 1)), static_cast<char>(pick(256)));
            break;
        }
    }
    return bytes;
}

// PUMP_FUZZ_ROUNDS and PUMP_FUZZ_SEED make a longer or another run by hand.
unsigned long FromEnvironment(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    // An unset or empty variable gives the fallback; a text that does not start with a number
    // counts as 0.
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

TEST_F(StringBoxTest, MutatedFilesNeverBreakTheLoader)
{
    const std::set<std::wstring> words = {L"OK", L"err_empty_file", L"err_apply_buff", L"err_empty_group",
                                          L"bad_ini_format_0", L"err_open_file"};
    // A fixed default seed repeats the same run with the same standard library; the results of
    // uniform_int_distribution may differ between libraries.
    std::mt19937 random(static_cast<std::mt19937::result_type>(FromEnvironment("PUMP_FUZZ_SEED", 20261218)));
    const unsigned long rounds = FromEnvironment("PUMP_FUZZ_ROUNDS", 3000);
    for (unsigned long round = 0; round < rounds; ++round) {
        const Encoding encoding = random() % 2 ? Encoding::Utf16 : Encoding::EightBit;
        const std::string file = Mutate(EncodeStringBox(kSeeds[random() % kSeeds.size()], encoding), random);
        // 7 to 9 are languages without a folder of their own; their files go to CH.
        UseLanguage(int(random() % 10));
        // The setting stays for the six rounds that follow: UTF-8 from round 0, GBK from round 7,
        // UTF-8 again from round 14.
        if (round % 7 == 0)
            WriteBytes("VornZN/languages/CodePage.txt", round % 2 ? "GBK" : "UTF-8");
        WriteStringBox(file);
        const CString result = Load();
        ASSERT_TRUE(words.count(result.str())) << "round " << round << ": " << result.ToUtf8();
        if (file.empty()) {
            ASSERT_EQ(result.str(), L"err_empty_file");
        }
        // Ten titles per page make 450 to 529 the pages 45 to 52. Page 53 starts at 530 and is
        // left out because the seed entry T_17_0 in section 36 lands there: (36 + 17) * 10.
        for (int index = 450; index < 530; ++index)
            ASSERT_TRUE(hub->PageTitleTexts[index].IsEmpty()) << "round " << round << ": title " << index;
    }
}

// The loop above (and longer runs of it, 300,000 rounds under the sanitizers) found no fault;
// these are the smallest files of the shapes it produces most, kept as cases with their words.
TEST_F(StringBoxTest, SmallestMutatedShapes)
{
    // In the rows with a readable [1] that give OK, a line feed directly followed by a bracket
    // closes the section. \"[1]\\r[2]\" has no line feed and \"[1]\\r\\nT_0_0=\" has no bracket
    // after it, so both give err_empty_group.
    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* result;
    } cases[] = {
        {"a header at the very end", "[1]", L"err_empty_group"},
        {"a header and a bracket at once", "[1][", L"err_empty_group"},
        {"the next header right after the first", "[1][2]\r\n", L"err_empty_group"},
        {"a line start just before the end", "[1]\n[", L"OK"},
        {"an entry cut after its equals sign", "[1]\r\nT_0_0=", L"err_empty_group"},
        {"an entry cut after its equals sign before a header", "[1]\r\nT_0_0=\n[", L"OK"},
        {"only a mark", "\xFF\xFE", L"OK"},
        {"a zero first", std::string("\0[1]\r\n", 6), L"OK"},
        {"a mark then a zero unit", std::string("\xFF\xFE\0\0[\0", 6), L"OK"},
        {"underscores and equals signs only", "[1]\r\n__=\r\n_=_=\r\n[46]\r\n", L"OK"},
        {"an underscore as the letter", "[1]\r\n_1_2=x\r\n[46]\r\n", L"OK"},
        {"a CR first in the body", "[1]\r\r\nT_0_0=a\r\n[46]\r\n", L"OK"},
        {"a body without a line feed", "[1]\r[2]", L"err_empty_group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStringBox(c.bytes);
        EXPECT_EQ(Load(), c.result);
    }
}

}  // namespace
