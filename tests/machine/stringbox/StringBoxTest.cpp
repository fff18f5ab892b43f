// Loading stringbox.ini into the four text tables, and the readers pages take texts through.
#include <string>
#include <vector>
#include "tests/machine/stringbox/StringBoxFixture.h"

namespace {

// Writes small stringbox.ini files, loads them through the fixture and compares the result word
// and single table entries with what is expected. Most rules sit in tables of cases: LoadCases
// lists files with their entries, Entry picks the text table by letter, and L, K and V compute the
// flat index of a page's text. Later tests cover skipped sections, the bracket limit, unreadable
// files, character sets, reloading and the readers. Tables keep their contents between loads, so
// tests either make a new hub or rely on what the last load left.
const CString& Entry(const CMachineState& s, char table, int index)
{
    switch (table) {
    case 'T':
        return s.PageTitleTexts[index];
    case 'L':
        return s.PageLineTexts[index];
    case 'K':
        return s.SoftKeyTexts[index];
    default:
        return s.ItemValueTexts[index];
    }
}

// A page has 50 lines of 10 variants, so L(12, 2, 3) = (600 + 2) * 10 + 3 = 6023. The parts are
// not checked: L(12, -1, 0) and L(11, 49, 0) are both 5990, which the case with a negative line
// uses.
constexpr int L(int page, int line, int variant) { return (page * 50 + line) * 10 + variant; }
// A page has 6 keys of 5 variants: K(12, 5, 4) = (72 + 5) * 5 + 4 = 389.
constexpr int K(int page, int key, int variant) { return (page * 6 + key) * 5 + variant; }
// A page has 40 items of 20 variants: V(12, 39, 19) = (480 + 39) * 20 + 19 = 10399.
constexpr int V(int page, int item, int variant) { return (page * 40 + item) * 20 + variant; }

struct Expect {
    // T, L or K; Entry takes any other letter as the value table.
    char table;
    // Flat index into that table. Titles are written out as page * 10 + variant, so 121 is variant
    // 1 of page 12.
    int index;
    const wchar_t* text;  // L"" : must stay empty
};

struct LoadCase {
    const char* name;
    int language;
    std::wstring file;
    const wchar_t* result;
    // Only the entries listed here are compared; a case that must not load something has to name
    // it with an empty text.
    std::vector<Expect> expects;
};

std::vector<LoadCase> LoadCases()
{
    // In a T entry the first number is added to the section and the second to the title index:
    // T_17_0 in section 36 gives (36 + 17) * 10 = 530, and T_0_12 in section 43 gives 430 + 12 =
    // 442. The same entry in section 44 would be 452, inside the range 450 to 529 that stays
    // empty. T_0_-1 in section 45 gives 449 and is kept. Many files end in [end] because a section
    // is taken only when another header follows it.
    return {
        // section 4 is read in Chinese and has no header after it; sections 3 to 7 are never
        // read in the other languages
        {"title of page 3 in Chinese", 0, L"[3]\r\nT_0_0=Run\r\n[4]\r\n", L"err_empty_group", {{'T', 30, L"Run"}}},
        {"section 3 is skipped in English", 1, L"[3]\r\nT_0_0=Run\r\n[4]\r\n", L"OK", {{'T', 30, L""}}},
        {"section 3 is skipped in Spanish", 6, L"[3]\r\nT_0_0=Run\r\n[4]\r\n", L"OK", {{'T', 30, L""}}},
        {"title of page 3 before a closing header", 0, L"[3]\r\nT_0_0=Run\r\n[end]\r\n", L"OK", {{'T', 30, L"Run"}}},
        {"all four tables", 0,
         L"[12]\r\nT_0_1=title\r\nL_2_3=line\r\nK_5_4=key\r\nV_39_19=value\r\n[end]\r\n", L"OK",
         {{'T', 121, L"title"}, {'L', L(12, 2, 3), L"line"}, {'K', K(12, 5, 4), L"key"}, {'V', V(12, 39, 19), L"value"}}},
        {"backslash-n is a line feed", 0, L"[12]\r\nL_2_1=a\\nb\r\nL_2_2=\\n\\\\n\\x\r\n[end]\r\n", L"OK",
         {{'L', L(12, 2, 1), L"a\nb"}, {'L', L(12, 2, 2), L"\n\\\n\\x"}}},
        {"an empty line stops the section", 0, L"[12]\r\nL_0_0=x\r\n\r\nL_1_0=y\r\n[13]\r\nL_0_0=z\r\n[end]\r\n",
         L"OK", {{'L', L(12, 0, 0), L"x"}, {'L', L(12, 1, 0), L""}, {'L', L(13, 0, 0), L"z"}}},
        {"a comment line stops the section", 0, L"[12]\r\nL_0_0=x\r\n; note\r\nL_1_0=y\r\n[end]\r\n", L"OK",
         {{'L', L(12, 0, 0), L"x"}, {'L', L(12, 1, 0), L""}}},
        {"another letter is skipped, the section goes on", 0, L"[12]\r\nt_0_0=x\r\nX_0_0=y\r\nL_1_0=z\r\n[end]\r\n",
         L"OK", {{'T', 120, L""}, {'L', L(12, 0, 0), L""}, {'L', L(12, 1, 0), L"z"}}},
        {"the last section needs a following header", 0, L"[10]\r\nT_0_0=a\r\n[11]\r\nT_0_0=b\r\n",
         L"err_empty_group", {{'T', 100, L"a"}, {'T', 110, L""}}},
        {"a header that is never followed", 0, L"[2]\r\nT_0_0=a\r\n", L"err_empty_group", {{'T', 20, L""}}},
        {"T variant 12 in section 43 is variant 2 of page 44", 0, L"[43]\r\nT_0_12=late\r\n[end]\r\n", L"OK",
         {{'T', 442, L"late"}}},
        {"T variant 12 in section 44 is skipped", 0, L"[44]\r\nT_0_12=late\r\nT_0_1=ok\r\n[end]\r\n", L"OK",
         {{'T', 452, L""}, {'T', 441, L"ok"}}},
        {"section 45 holds the language page's rows", 0,
         L"[45]\r\nL_0_0=中文\r\nL_3_0=Deutsch\r\nL_49_9=last\r\nK_5_4=key\r\nV_39_19=value\r\n[end]\r\n", L"OK",
         {{'L', L(45, 0, 0), L"中文"}, {'L', L(45, 3, 0), L"Deutsch"}, {'L', L(45, 49, 9), L"last"},
          {'K', K(45, 5, 4), L"key"}, {'V', V(45, 39, 19), L"value"}}},
        {"a title offset reaches page 53", 0,
         L"[36]\r\nT_17_0=Wizard 4\r\nT_17_9=nine\r\n[45]\r\nT_8_1=from 45\r\nT_0_0=no page 45\r\nT_7_0=no page 52\r\nT_9_0=no page 54\r\n[end]\r\n",
         L"OK",
         {{'T', 530, L"Wizard 4"}, {'T', 539, L"nine"}, {'T', 531, L"from 45"}, {'T', 450, L""}, {'T', 520, L""}}},
        {"a line past the tables is skipped", 0, L"[45]\r\nL_50_0=x\r\nT_0_-1=y\r\nL_0_0=z\r\n[end]\r\n", L"OK",
         {{'L', L(45, 0, 0), L"z"}, {'T', 449, L"y"}}},
        {"empty numbers count as 0", 0, L"[12]\r\nT__=zero\r\nL_3_=three\r\n[end]\r\n", L"OK",
         {{'T', 120, L"zero"}, {'L', L(12, 3, 0), L"three"}}},
        {"numbers read as far as their digits", 0, L"[12]\r\nL_ 2x_1y=two\r\nT_+1_0=plus\r\n[end]\r\n", L"OK",
         {{'L', L(12, 2, 1), L"two"}, {'T', 130, L"plus"}}},
        {"a negative line reaches the page before", 0, L"[12]\r\nL_-1_0=back\r\n[end]\r\n", L"OK",
         {{'L', L(11, 49, 0), L"back"}}},
        {"huge numbers are skipped", 0,
         L"[12]\r\nT_99999999999999999999_0=a\r\nL_0_-99999999999999999999=b\r\nV_0_0=c\r\n[end]\r\n", L"OK",
         {{'V', V(12, 0, 0), L"c"}}},
        {"an equals sign in the text is kept", 0, L"[12]\r\nL_0_0=a=b_c\r\n[end]\r\n", L"OK",
         {{'L', L(12, 0, 0), L"a=b_c"}}},
        {"an empty text", 0, L"[12]\r\nL_0_0=\r\nL_1_0=x\r\n[end]\r\n", L"OK", {{'L', L(12, 1, 0), L"x"}}},
        {"a line without its second underscore stops the section", 0, L"[12]\r\nT_0=a\r\nL_1_0=b\r\n[end]\r\n", L"OK",
         {{'L', L(12, 1, 0), L""}}},
        {"a line without its equals sign stops the section", 0, L"[12]\r\nL_0_0 a\r\nL_1_0=b\r\n[end]\r\n", L"OK",
         {{'L', L(12, 1, 0), L""}}},
        {"the last line without CR is not taken", 0, L"[12]\r\nL_0_0=a\r\nL_1_0=b\n[end]\r\n", L"OK",
         {{'L', L(12, 0, 0), L"a"}, {'L', L(12, 1, 0), L""}}},
        {"a line ending in LF only runs to the next CR", 0, L"[12]\r\nL_0_0=a\nL_1_0=b\r\nL_2_0=c\r\n[end]\r\n", L"OK",
         {{'L', L(12, 0, 0), L"a\nL_1_0=b"}, {'L', L(12, 1, 0), L""}, {'L', L(12, 2, 0), L"c"}}},
        {"text on the header line is passed over", 0, L"[12] page twelve\r\nL_0_0=a\r\n[end]\r\n", L"OK",
         {{'L', L(12, 0, 0), L"a"}}},
        {"a header inside an earlier text is found first", 0,
         L"[1]\r\nT_0_0=see [2]x\r\n[2]\r\nT_0_0=two\r\n[end]\r\n", L"OK", {{'T', 10, L"see [2]x"}, {'T', 20, L""}}},
        {"a bracket inside a text is no section end", 0, L"[12]\r\nL_0_0=[a]\r\nL_1_0=b[\r\n[end]\r\n", L"OK",
         {{'L', L(12, 0, 0), L"[a]"}, {'L', L(12, 1, 0), L"b["}}},
        {"sections in any order", 0, L"[13]\r\nT_0_0=13\r\n[12]\r\nT_0_0=12\r\n[end]\r\n", L"OK",
         {{'T', 130, L"13"}, {'T', 120, L"12"}}},
        {"sections above 45 are never read", 0, L"[46]\r\nL_0_0=x\r\n[1]\r\nL_0_0=one\r\n[end]\r\n", L"OK",
         {{'L', L(1, 0, 0), L"one"}}},
        {"an error keeps the sections before it", 0,
         L"[1]\r\nT_0_0=one\r\n[2]\r\nT_0_0=two [[[[[[[[[[[[[[[[[[[[[\r\n", L"err_empty_group",
         {{'T', 10, L"one"}, {'T', 20, L""}}},
    };
}

TEST_F(StringBoxTest, LoadsEntriesInBothEncodings)
{
    for (Encoding encoding : {Encoding::Utf16, Encoding::EightBit}) {
        for (const LoadCase& c : LoadCases()) {
            SCOPED_TRACE(std::string(c.name) + " (" + EncodingName(encoding) + ")");
            // A new hub starts with empty tables, so a text from an earlier case can neither
            // satisfy nor spoil this one. UseLanguage has to follow, since WriteStringBox and the
            // loader both go by the hub's language.
            hub = std::make_unique<CMachineState>();
            UseLanguage(c.language);
            WriteStringBox(c.file, encoding);
            EXPECT_EQ(Load(), c.result);
            for (const Expect& e : c.expects)
                EXPECT_EQ(Entry(*hub, e.table, e.index).str(), std::wstring(e.text)) << e.table << "[" << e.index << "]";
        }
    }
}

// One file with a title in every section 1 to 45; which sections a language reads.
TEST_F(StringBoxTest, EachLanguageSkipsItsSections)
{
    std::wstring file;
    // The entries are L_0_0 lines, whose index stays within their own page. Section 46 is there to
    // close section 45 and is not read itself.
    for (int s = 1; s <= 46; ++s)
        file += L"[" + std::to_wstring(s) + L"]\r\nL_0_0=page " + std::to_wstring(s) + L"\r\n";
    // Languages 7 to 9 share the CH folder with language 0 but skip the sections of the other
    // languages: the number decides, not the folder.
    for (int language = 0; language <= 9; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));
        hub = std::make_unique<CMachineState>();
        UseLanguage(language);
        WriteStringBox(file, Encoding::EightBit);
        ASSERT_EQ(Load(), L"OK");
        for (int s = 1; s <= 45; ++s) {
            // 27 and 40 are skipped in each language tried; Chinese also leaves out 28 to 35, the
            // others 3 to 7.
            bool skipped = s == 27 || s == 40;
            if (language == 0)
                skipped = skipped || (s >= 28 && s <= 35);
            else
                skipped = skipped || (s >= 3 && s <= 7);
            EXPECT_EQ(hub->PageLineTexts[L(s, 0, 0)].str(), skipped ? L"" : L"page " + std::to_wstring(s)) << "section " << s;
        }
    }
}

TEST_F(StringBoxTest, BracketsInsideASectionAreCountedUpToTwenty)
{
    const struct {
        int brackets;
        const wchar_t* result;
    } cases[] = {{0, L"OK"}, {1, L"OK"}, {20, L"OK"}, {21, L"bad_ini_format_0"}, {40, L"bad_ini_format_0"}};
    for (Encoding encoding : {Encoding::Utf16, Encoding::EightBit}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.brackets) + " brackets, " + EncodingName(encoding));
            hub = std::make_unique<CMachineState>();
            UseLanguage(0);
            std::wstring file = L"[1]\r\nT_0_0=one\r\n[2]\r\nL_0_0=";
            // Each \"[x\" adds one bracket that does not start a line, so it counts towards the
            // limit without ending section 2.
            for (int i = 0; i < c.brackets; ++i)
                file += L"[x";
            file += L"\r\nL_1_0=b\r\n[3]\r\nT_0_0=three\r\n[end]\r\n";
            WriteStringBox(file, encoding);
            EXPECT_EQ(Load(), c.result);
            EXPECT_EQ(hub->PageTitleTexts[10].str(), L"one");
            // Past the limit the load stops at section 2: not even its plain entry L_1_0 is stored
            // and section 3 is not reached, but section 1 stays loaded.
            const bool ok = std::wstring(c.result) == L"OK";
            EXPECT_EQ(hub->PageLineTexts[L(2, 1, 0)].str(), ok ? L"b" : L"");
            EXPECT_EQ(hub->PageTitleTexts[30].str(), ok ? L"three" : L"");
        }
    }
}

TEST_F(StringBoxTest, FilesThatCannotBeLoaded)
{
    // nothing there
    EXPECT_EQ(Load(), L"err_open_file");
    // no language folder at all (storage not ready at start)
    hub->LanguageFolder = L"";
    EXPECT_EQ(Load(), L"err_open_file");
    // With an empty folder only the bare file name is left in the name the loader tried.
    EXPECT_EQ(hub->StringBoxName.str(), L"stringbox.ini");

    UseLanguage(0);
    WriteStringBox(std::string());
    // A file of no bytes has its own word, apart from the one for a missing file.
    EXPECT_EQ(Load(), L"err_empty_file");

    // a folder where the file should be
    UseLanguage(1);
    // A directory under the file's name must give the same word as a missing file.
    std::filesystem::create_directories(root->Join(FolderOf(1) + "/stringbox.ini"));
    EXPECT_EQ(Load(), L"err_open_file");
}

TEST_F(StringBoxTest, TextEndsAtTheFirstZeroCharacter)
{
    // [46] closes the last section without being read itself
    const std::wstring before = L"[1]\r\nT_0_0=one\r\n[2]\r\nT_0_0=two\r\n[46]\r\n";
    const std::wstring after = L"[3]\r\nT_0_0=three\r\n[46]\r\n";
    for (Encoding encoding : {Encoding::Utf16, Encoding::EightBit}) {
        SCOPED_TRACE(EncodingName(encoding));
        hub = std::make_unique<CMachineState>();
        UseLanguage(0);
        std::string bytes = EncodeStringBox(before, encoding);
        // The terminator is one character wide: two zero bytes in UTF-16, one in the 8-bit form.
        // The explicit lengths keep the zeros in the strings.
        bytes += encoding == Encoding::Utf16 ? std::string("\0\0", 2) : std::string("\0", 1);
        // Drops the FF FE of the second part, as a mark belongs only at the start of the file.
        bytes += EncodeStringBox(after, encoding).substr(encoding == Encoding::Utf16 ? 2 : 0);
        WriteStringBox(bytes);
        EXPECT_EQ(Load(), L"OK");
        EXPECT_EQ(hub->PageTitleTexts[20].str(), L"two");
        // Language 0 does read section 3, so a loader that ran past the zero would fill this
        // title.
        EXPECT_EQ(hub->PageTitleTexts[30].str(), L"") << "section 3 lies behind the zero";
    }
}

TEST_F(StringBoxTest, Utf16TextKeepsEveryCharacter)
{
    // a character beyond the 16-bit plane, Turkish and Chinese letters
    WriteStringBox(L"[12]\r\nL_0_0=Çalış 运行 \U0001F600\r\n[end]\r\n", Encoding::Utf16);
    EXPECT_EQ(Load(), L"OK");
    // U+1F600 is stored in the file as the two units D83D DE00 and must come back as one
    // character.
    EXPECT_EQ(hub->PageLineTexts[L(12, 0, 0)].str(), L"Çalış 运行 \U0001F600");
}

TEST_F(StringBoxTest, Utf16FileOfOddLengthOrOnlyTheMark)
{
    // A mark without text gives OK, unlike a file of no bytes. The single \"[\" and the closing
    // \"x\" are half a unit each and must not disturb the load.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"only the mark", std::string("\xFF\xFE")},
        {"the mark and one byte", std::string("\xFF\xFE[")},
        {"an odd tail", EncodeStringBox(L"[1]\r\nT_0_0=a\r\n[end]\r\n", Encoding::Utf16) + "x"},
        {"a lone surrogate", [] {
             // T__= has empty numbers, which count as 0, so the text goes to title 10.
             std::string bytes = EncodeStringBox(L"[1]\r\nT__=", Encoding::Utf16);
             // D800 with its low byte first; the length is needed because the first byte is zero.
             bytes += std::string("\x00\xD8", 2);  // a high surrogate without its pair
             return bytes + EncodeStringBox(L"\r\n[end]\r\n", Encoding::Utf16).substr(2);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStringBox(c.bytes);
        EXPECT_EQ(Load(), L"OK");
    }
    // Looks at what the last row left behind, so the lone surrogate has to stay last. The row
    // before it stores \"a\" in the same title, which the replacement character must overwrite.
    EXPECT_EQ(hub->PageTitleTexts[10].str(), L"\xFFFD");
}

// ---------------------------------------------------------------- 8-bit character sets

TEST_F(StringBoxTest, EightBitFileUsesTheLocaleCharacterSet)
{
    WriteStringBox(std::string("[12]\r\nL_0_0=\xE8\xBF\x90\xE8\xA1\x8C\r\n[end]\r\n"));
    EXPECT_EQ(Load(), L"OK");
    // Without CodePage.txt the six bytes must be read as two UTF-8 characters of three bytes each.
    EXPECT_EQ(hub->PageLineTexts[L(12, 0, 0)].str(), L"运行");
}

TEST_F(StringBoxTest, EightBitFileInANamedCodePage)
{
    // The first two rows hold the same bytes under two names for the character set, with a line
    // end or spaces around the name that must not matter. In CP1254 the bytes FD and FE are the
    // Turkish letters ı and ş.
    const struct {
        const char* setting;
        std::string text;
        const wchar_t* expected;
    } cases[] = {
        {"GBK\r\n", "\xD4\xCB\xD0\xD0", L"运行"},
        {"  CP936  ", "\xD4\xCB\xD0\xD0", L"运行"},
        {"CP1254", "\xC7\x61\x6C\xFD\xFE", L"Çalış"},
        {"UTF-8", "\xE8\xBF\x90", L"运"},
        {"", "\xE8\xBF\x90", L"运"},  // an empty setting: the locale's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // The hub stays the same for these rows, so a changed setting has to take effect at the
        // next load.
        WriteBytes("VornZN/languages/CodePage.txt", c.setting);
        WriteStringBox("[12]\r\nL_0_0=" + c.text + "\r\n[end]\r\n");
        EXPECT_EQ(Load(), L"OK");
        EXPECT_EQ(hub->PageLineTexts[L(12, 0, 0)].str(), c.expected);
    }
}

TEST_F(StringBoxTest, BytesOutsideTheCharacterSetBecomeReplacements)
{
    // Each byte that fits no character gives one U+FFFD: D4 CB read as UTF-8 gives two. In the GBK
    // row the CR after the lone 81 must not be swallowed as its second byte, because it ends the
    // entry. The literals before \"b\" are split since b is a hex digit and would extend the
    // escape.
    const struct {
        const char* name;
        const char* setting;  // nullptr: no setting file
        std::string text;
        std::wstring expected;
    } cases[] = {
        {"GBK bytes read as UTF-8", nullptr, "a\xD4\xCB" "b", L"a\xFFFD\xFFFD" "b"},
        {"a cut UTF-8 character", nullptr, "a\xE8\xBF", L"a\xFFFD\xFFFD"},
        {"a GBK lead byte alone", "GBK", "a\x81", L"a\xFFFD"},
        {"an unknown character set falls back", "NO-SUCH-SET", "\xE8\xBF\x90", L"运"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the setting of the row before, so that nullptr really means no file; removing
        // a file that is not there is no error.
        std::filesystem::remove(root->Join("VornZN/languages/CodePage.txt"));
        if (c.setting)
            WriteBytes("VornZN/languages/CodePage.txt", c.setting);
        WriteStringBox("[12]\r\nL_0_0=" + c.text + "\r\n[end]\r\n");
        // The checks up to the matching GetCapturedStderr must not leave the test early, as gtest
        // allows only one capture of stderr at a time. That is why Load is checked with EXPECT and
        // not ASSERT.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(), L"OK");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(hub->PageLineTexts[L(12, 0, 0)].str(), c.expected);
        if (c.setting && std::string(c.setting) == "NO-SUCH-SET") {
            // The fallback must not be silent: the log has to name the character set that was not
            // found.
            EXPECT_NE(log.find("NO-SUCH-SET"), std::string::npos) << log;
        }
    }
}

// The FF FE mark settles the encoding, so a GBK setting left for 8-bit files must not change the
// text.
TEST_F(StringBoxTest, ASettingDoesNotApplyToUtf16Files)
{
    WriteBytes("VornZN/languages/CodePage.txt", "GBK");
    WriteStringBox(L"[12]\r\nL_0_0=运行\r\n[end]\r\n", Encoding::Utf16);
    EXPECT_EQ(Load(), L"OK");
    EXPECT_EQ(hub->PageLineTexts[L(12, 0, 0)].str(), L"运行");
}

// ---------------------------------------------------------------- reloading

TEST_F(StringBoxTest, AReloadOverwritesWhatItHasAndKeepsTheRest)
{
    WriteStringBox(L"[12]\r\nL_0_0=old\r\nL_1_0=kept\r\n[13]\r\nT_0_0=kept too\r\n[end]\r\n", Encoding::EightBit);
    ASSERT_EQ(Load(), L"OK");
    // The second file goes to the EN folder and is loaded into the same hub. Sections 12 and 13
    // are read in both languages, so what stays is due to the missing entries and not to a skipped
    // section.
    UseLanguage(1);
    WriteStringBox(L"[12]\r\nL_0_0=new\r\n[end]\r\n", Encoding::Utf16);
    ASSERT_EQ(Load(), L"OK");
    EXPECT_EQ(hub->PageLineTexts[L(12, 0, 0)].str(), L"new");
    // Loading does not clear the tables first: an entry missing from the new file keeps the text
    // of the old language.
    EXPECT_EQ(hub->PageLineTexts[L(12, 1, 0)].str(), L"kept");
    EXPECT_EQ(hub->PageTitleTexts[130].str(), L"kept too");
}

// ---------------------------------------------------------------- readers

TEST_F(StringBoxTest, ReadersGiveAnEmptyTextOutsideTheirTables)
{
    // Fills the last entry of page 44 in each table, (44 * 10) + 9 = 449 for the title, so that an
    // index running over from a neighbour would find a text. T_9_0 gives page 53 its title.
    WriteStringBox(L"[44]\r\nT_0_9=t\r\nL_49_9=l\r\nK_5_4=k\r\nV_39_19=v\r\nT_9_0=wizard\r\n[45]\r\nL_7_0=row 7\r\n[46]\r\n",
                   Encoding::EightBit);
    ASSERT_EQ(Load(), L"OK");
    // Several rows have parts out of range whose flat index still hits a filled entry: title 43
    // with variant 19 is 430 + 19 = 449, and soft key (44, 4, 9) is (264 + 4) * 5 + 9 = 1349, the
    // place of \"k\". They must give an empty text, so a reader has to check each part and not
    // just the sum. The loader differs: it stores T_0_12 of section 43 on page 44.
    const struct {
        const char* name;
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {"title", hub->PageTitleText(44, 9), L"t"},
        {"title of page 53", hub->PageTitleText(53, 0), L"wizard"},
        {"title variant 19", hub->PageTitleText(43, 19), L""},
        {"title variant -1", hub->PageTitleText(45, -1), L""},
        {"title page 54", hub->PageTitleText(54, 0), L""},
        {"title page 81", hub->PageTitleText(81, 0), L""},
        {"title page -1", hub->PageTitleText(-1, 9), L""},
        {"line", hub->PageLineText(44, 49, 9), L"l"},
        {"line of page 45", hub->PageLineText(45, 7, 0), L"row 7"},
        {"line 50", hub->PageLineText(44, 50, 0), L""},
        {"line variant 19", hub->PageLineText(44, 48, 19), L""},
        {"line page 46", hub->PageLineText(46, 0, 0), L""},
        {"line page 95", hub->PageLineText(95, 3, 0), L""},
        {"line -1", hub->PageLineText(45, -1, 0), L""},
        {"soft key", hub->SoftKeyText(44, 5, 4), L"k"},
        {"soft key 6", hub->SoftKeyText(44, 6, 0), L""},
        {"soft key variant 5", hub->SoftKeyText(44, 4, 9), L""},
        {"soft key page 81", hub->SoftKeyText(81, 0, 0), L""},
        {"value", hub->ItemValueText(44, 39, 19), L"v"},
        {"value item 40", hub->ItemValueText(44, 40, 0), L""},
        {"value variant 20", hub->ItemValueText(44, 38, 39), L""},
        {"value variant 255", hub->ItemValueText(21, 0, 255), L""},
        {"value page 200", hub->ItemValueText(200, 0, 0), L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got.str(), std::wstring(c.expected)) << c.name;
}

}  // namespace
