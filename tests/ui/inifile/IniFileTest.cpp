// CIniFile on files under a temporary device root.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "ui/IniFile.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder as the device root, so a device path such as
// \VornZN\Case.ini means m_root/VornZN/Case.ini on the host.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pump-ini-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "VornZN");
        // Has to come before any Load, because device paths are resolved against this root.
        SetDeviceRoot(m_root.string());
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Replaces the whole file. Binary mode keeps CR and LF exactly as given, and the stream is
    // closed on return, so a following Load sees all the bytes.
    void Write(const std::string& relative, const std::string& bytes)
    {
        std::ofstream out(m_root / relative, std::ios::binary);
        out << bytes;
    }
    // Gives the raw bytes, line ends included. A file that cannot be opened reads as an empty
    // string.
    std::string Read(const std::string& relative)
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> FilesIn(const std::string& relative)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root / relative))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to make them comparable
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root;
};

// The value GetString gives, or "<none>" when it falls back to the default.
std::wstring Value(CIniFile& ini, const wchar_t* section, const wchar_t* key)
{
    // One element more than GetString may fill. It adds no terminator to a value of 256 or more
    // characters, so the last zero ends the string.
    wchar_t buffer[257] = {};
    // The result is 0 for a missing key and for an empty value alike, so callers of Value cannot
    // tell the two apart.
    if (ini.GetString(section, key, L"<none>", buffer, 256) == 0)
        return L"<none>";
    return buffer;
}

}  // namespace

TEST_F(IniTest, LinesAreReadAsTheLoaderRulesSay)
{
    struct Case {
        const char* name;
        std::string file;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;  // L"<none>": the key is not there (or is empty)
    };
    // The first equals sign splits a line, and blanks around key and value go while inner ones
    // stay: "Url=a=b = c" gives "a=b = c". Sections of the same name are merged and the first
    // value of a key stays, so the second [S] adds L=4 but leaves K at 1. After a bad header, keys
    // belong to no section until the next good one, so B=2 is found neither under S nor under Bad.
    const Case cases[] = {
        {"plain", "[Server]\nPort=8888\n", L"Server", L"Port", L"8888"},
        {"blanks around the equals sign", "[Server]\nPort = 8888\n", L"Server", L"Port", L"8888"},
        {"tab, equals, two blanks, two trailing blanks", "[Server]\nPort\t=  8888  \n", L"Server", L"Port", L"8888"},
        {"CR LF line ends", "[Server]\r\nIP=10.0.0.2\r\nPort=1\r\n", L"Server", L"IP", L"10.0.0.2"},
        {"last line without a line end", "[Server]\nPort=77", L"Server", L"Port", L"77"},
        {"leading blanks and tabs", "  \t[Server]\n \t Port=5\n", L"Server", L"Port", L"5"},
        {"first occurrence of a key wins", "[S]\nK=first\nK=second\n", L"S", L"K", L"first"},
        {"a section seen again keeps its keys", "[S]\nK=1\n[T]\nX=2\n[S]\nK=3\nL=4\n", L"S", L"K", L"1"},
        {"a section seen again gets new keys", "[S]\nK=1\n[T]\nX=2\n[S]\nK=3\nL=4\n", L"S", L"L", L"4"},
        {"header without ] stops keys", "[S]\nA=1\n[Bad\nB=2\n", L"S", L"B", L"<none>"},
        {"header without ] makes no section", "[Bad\nB=2\n", L"Bad", L"B", L"<none>"},
        {"keys count again after the next good header", "[Bad\nB=2\n[S]\nB=3\n", L"S", L"B", L"3"},
        {"empty header []", "[S]\nA=1\n[]\nA2=2\n", L"S", L"A2", L"<none>"},
        {"text after the header's ]", "[Server] old\nPort=9\n", L"Server", L"Port", L"9"},
        {"section names are case-sensitive", "[server]\nPort=9\n", L"Server", L"Port", L"<none>"},
        {"key names are case-sensitive", "[S]\nport=9\n", L"S", L"Port", L"<none>"},
        {"key line before any section", "Port=1\n[S]\n", L"S", L"Port", L"<none>"},
        {"a [ inside a line drops it", "[S]\nA[1]=2\nB=x[y\n", L"S", L"B", L"<none>"},
        {"a line beginning with =", "[S]\n=5\n", L"S", L"", L"<none>"},
        {"a line without =", "[S]\nJustText\n", L"S", L"JustText", L"<none>"},
        {"a value holding more =", "[S]\nUrl=a=b = c\n", L"S", L"Url", L"a=b = c"},
        {"an empty value reads as missing", "[S]\nK=\n", L"S", L"K", L"<none>"},
        {"a semicolon starts no comment", "[S]\n;Port=3\n", L"S", L";Port", L"3"},
        {"blanks inside a value stay", "[S]\nName = two  words\n", L"S", L"Name", L"two  words"},
        {"a key holding blanks", "[S]\nmy key = v\n", L"S", L"my key", L"v"},
        {"two-character key line", "[S]\nk=\nz=1\n", L"S", L"z", L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("VornZN/Case.ini", c.file);
        // All rows share one path, and an object that has loaded a path does not read it again, so
        // every row needs a new object.
        CIniFile ini;
        ASSERT_TRUE(ini.Load(L"\\VornZN\\Case.ini"));
        EXPECT_EQ(Value(ini, c.section, c.key), c.value);
    }
}

TEST_F(IniTest, ALineLongerThanTheBufferArrivesInPieces)
{
    // 1022 characters fit the line reader; the rest of the line is read as a line of its own.
    const std::string longValue(1020, 'x');
    // "A=" and 1020 characters make exactly 1022, so the cut falls just before "B=7", which then
    // counts as a key of its own.
    Write("VornZN/Long.ini", "[S]\nA=" + longValue + "B=7\nC=8\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\Long.ini"));
    // The stored value is longer; Value asks for at most 256 characters of it.
    EXPECT_EQ(Value(ini, L"S", L"A"), std::wstring(1020, L'x').substr(0, 256));
    EXPECT_EQ(Value(ini, L"S", L"B"), L"7");
    EXPECT_EQ(Value(ini, L"S", L"C"), L"8");
}

TEST_F(IniTest, GetStringCopiesAsWcsncpy)
{
    Write("VornZN/S.ini", "[S]\nLong=abcdefghijklmnopqrst\nShort=abc\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\S.ini"));

    // The result is the full length of the stored value, not the number of characters copied: 20
    // for Long even when only 16 fit. A missing key gives 0 and the default is copied by the same
    // rules. Short texts are padded with zeros up to maxLength, so "abc" in 8 leaves five of them.
    struct Case {
        const wchar_t* key;
        const wchar_t* defaultValue;
        int maxLength;
        int result;
        std::wstring copied;  // the first maxLength characters of the buffer
    };
    const Case cases[] = {
        {L"Long", L"d", 16, 20, L"abcdefghijklmnop"},
        {L"Long", L"d", 20, 20, L"abcdefghijklmnopqrst"},
        {L"Short", L"d", 8, 3, std::wstring(L"abc\0\0\0\0\0", 8)},
        {L"Missing", L"0.0.0.0", 16, 0, std::wstring(L"0.0.0.0") + std::wstring(9, L'\0')},
        {L"Missing", L"0.0.0.0.0.0.0.0.0", 4, 0, L"0.0."},
        {L"Short", L"d", 0, 3, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.key) + " " + std::to_string(c.maxLength));
        // Guard characters show what was written and where the copy stopped.
        std::vector<wchar_t> buffer(40, L'#');
        EXPECT_EQ(ini.GetString(L"S", c.key, c.defaultValue, buffer.data(), c.maxLength), c.result);
        EXPECT_EQ(std::wstring(buffer.data(), static_cast<size_t>(c.maxLength)), c.copied);
        // A caller who needs a terminated string must keep one more zeroed element after
        // maxLength, as Value does.
        EXPECT_EQ(buffer[static_cast<size_t>(c.maxLength)], L'#');  // no terminator added
    }
    // A null buffer is accepted and nothing is written to it.
    EXPECT_EQ(ini.GetString(L"NoSection", L"Short", L"", nullptr, 10), 0);
}

TEST_F(IniTest, GetIntReadsTheLeadingDigits)
{
    Write("VornZN/I.ini",
          "[S]\nA=12abc\nB=-5\nC=abc\nD=\nE=007\nF=8888\nG=99999999999999\nH=1 2\nI=+3\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\I.ini"));
    struct Case {
        const wchar_t* key;
        int expected;
    };
    // Only digits at the very start count, so a sign gives the default just as a letter or an
    // empty value does: "-5" and "+3" both return -1 here. "007" is read as decimal 7, and a
    // number too large for an int stops at INT_MAX.
    const Case cases[] = {
        {L"A", 12}, {L"B", -1}, {L"C", -1}, {L"D", -1},     {L"E", 7},
        {L"F", 8888}, {L"G", INT_MAX}, {L"H", 1}, {L"I", -1}, {L"Missing", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.GetInt(L"S", c.key, -1), c.expected) << WideToUtf8(c.key);
    EXPECT_EQ(ini.GetInt(L"Other", L"A", 42), 42);
}

TEST_F(IniTest, SetStringChangesAddsAndNeedsALoadedFile)
{
    CIniFile empty;
    // Without a loaded file there is no path to save to, and the change is refused.
    EXPECT_FALSE(empty.SetString(L"S", L"K", L"v", TRUE));

    Write("VornZN/NetConfig.ini", "[Server]\nIP=1.2.3.4\nPort=8888\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\NetConfig.ini"));
    // FALSE changes the contents in memory only. A later save writes them all.
    EXPECT_TRUE(ini.SetString(L"Server", L"IP", L"10.1.1.1", FALSE));
    EXPECT_TRUE(ini.SetString(L"Server", L"Extra", L"x", FALSE));
    EXPECT_TRUE(ini.SetString(L"New", L"K", L"v", FALSE));
    EXPECT_EQ(Value(ini, L"Server", L"IP"), L"10.1.1.1");
    EXPECT_EQ(Value(ini, L"Server", L"Extra"), L"x");
    EXPECT_EQ(Value(ini, L"New", L"K"), L"v");
    EXPECT_EQ(Value(ini, L"Server", L"Port"), L"8888");
    // Without the save flag the file is untouched.
    EXPECT_EQ(Read("VornZN/NetConfig.ini"), "[Server]\nIP=1.2.3.4\nPort=8888\n");

    // Saving one key writes the whole object, so the earlier unsaved changes to IP, Extra and New
    // reach the file together with Port.
    EXPECT_TRUE(ini.SetString(L"Server", L"Port", L"9000", TRUE));
    EXPECT_EQ(Read("VornZN/NetConfig.ini"),
              "[New]\r\nK = v\r\n\r\n[Server]\r\nExtra = x\r\nIP = 10.1.1.1\r\nPort = 9000\r\n\r\n");
}

TEST_F(IniTest, SaveWritesSortedSectionsAndKeysAndReadsBack)
{
    // Sections and keys stand in reverse order here, so the sorted output cannot come about by
    // chance. "Empty=" reads as missing but must still survive the save.
    Write("VornZN/PumpTest.ini", "[b]\nz=1\ny = 2\n[a]\nk=v=w\nEmpty=\n");
    {
        CIniFile ini;
        ASSERT_TRUE(ini.Load(L"\\VornZN\\PumpTest.ini"));
        ini.Save();
    }
    EXPECT_EQ(Read("VornZN/PumpTest.ini"), "[a]\r\nEmpty = \r\nk = v=w\r\n\r\n[b]\r\ny = 2\r\nz = 1\r\n\r\n");
    // The copies beside the file are gone.
    EXPECT_EQ(FilesIn("VornZN"), (std::vector<std::string>{"PumpTest.ini"}));

    // A new object is needed to read the saved file from disk.
    CIniFile again;
    ASSERT_TRUE(again.Load(L"\\VornZN\\PumpTest.ini"));
    EXPECT_EQ(Value(again, L"a", L"k"), L"v=w");
    EXPECT_EQ(Value(again, L"b", L"y"), L"2");
    EXPECT_EQ(again.GetInt(L"b", L"z", 0), 1);
    EXPECT_EQ(Value(again, L"a", L"Empty"), L"<none>");
}

TEST_F(IniTest, LoadingTheSamePathAgainReadsNothing)
{
    Write("VornZN/PumpTest.ini", "[PumpTest]\nEnable=1\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\PumpTest.ini"));
    // Changes the file behind the object's back. The next Load of the same path reports success
    // but keeps the old contents, so Enable is still 1.
    Write("VornZN/PumpTest.ini", "[PumpTest]\nEnable=0\n");
    EXPECT_TRUE(ini.Load(L"\\VornZN\\PumpTest.ini"));
    EXPECT_EQ(ini.GetInt(L"PumpTest", L"Enable", 5), 1);

    // Close makes the object forget the path, so the next Load reads the file again and sees 0.
    ini.Close();
    ASSERT_TRUE(ini.Load(L"\\VornZN\\PumpTest.ini"));
    EXPECT_EQ(ini.GetInt(L"PumpTest", L"Enable", 5), 0);

    // Another path replaces the contents.
    Write("VornZN/Other.ini", "[X]\nY=2\n");
    ASSERT_TRUE(ini.Load(L"\\VornZN\\Other.ini"));
    // The default 5 shows that the section of the earlier file is gone and not merged with the new
    // one.
    EXPECT_EQ(ini.GetInt(L"PumpTest", L"Enable", 5), 5);
    EXPECT_EQ(ini.GetInt(L"X", L"Y", 5), 2);
}

TEST_F(IniTest, AMissingFileOrEmptyPathLeavesAnEmptyObject)
{
    Write("VornZN/A.ini", "[S]\nK=1\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\A.ini"));

    // A failed Load also drops what was loaded before. The object then counts as not loaded, so
    // SetString is refused and cannot create the missing file.
    EXPECT_FALSE(ini.Load(L"\\VornZN\\Missing.ini"));
    EXPECT_EQ(ini.GetInt(L"S", L"K", 9), 9);
    EXPECT_FALSE(ini.SetString(L"S", L"K", L"2", TRUE));
    EXPECT_FALSE(fs::exists(m_root / "VornZN" / "Missing.ini"));

    // Loaded again so that the empty path, too, meets an object with contents to drop.
    ASSERT_TRUE(ini.Load(L"\\VornZN\\A.ini"));
    EXPECT_FALSE(ini.Load(L""));
    EXPECT_EQ(ini.GetInt(L"S", L"K", 9), 9);
    EXPECT_FALSE(ini.Load(nullptr));
    EXPECT_EQ(FilesIn("VornZN"), (std::vector<std::string>{"A.ini"}));
}

TEST_F(IniTest, FilesAtTheRootAndWithoutAFolderLoadAndSave)
{
    struct Case {
        const wchar_t* path;
        const char* hostName;
    };
    // A path from the root, one without any folder and one with forward slashes: in each the
    // folder part is found differently, and saving has to place its temporary copies by it.
    const Case cases[] = {
        {L"\\Root.ini", "Root.ini"},
        {L"Relative.ini", "Relative.ini"},
        {L"VornZN/Slashed.ini", "VornZN/Slashed.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostName);
        Write(c.hostName, "[S]\nK=1\n");
        CIniFile ini;
        ASSERT_TRUE(ini.Load(c.path));
        EXPECT_EQ(ini.GetInt(L"S", L"K", 0), 1);
        EXPECT_TRUE(ini.SetString(L"S", L"K", L"2", TRUE));
        EXPECT_EQ(Read(c.hostName), "[S]\r\nK = 2\r\n\r\n");
    }
    // The copies made while saving carry the file's name with one or two tildes in front. None may
    // remain, nor a bare "~" from a wrongly split path.
    EXPECT_FALSE(fs::exists(m_root / "~Root.ini"));
    EXPECT_FALSE(fs::exists(m_root / "~~Root.ini"));
    EXPECT_FALSE(fs::exists(m_root / "~"));
}

TEST_F(IniTest, AFailedSaveKeepsTheOldContents)
{
    Write("VornZN/NetConfig.ini", "[Server]\nPort=8888\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(L"\\VornZN\\NetConfig.ini"));
    // The temporary file cannot be created where a folder has its name.
    fs::create_directories(m_root / "VornZN" / "~~NetConfig.ini");
    // The result speaks for the change in memory, not for the file: it is TRUE although the save
    // fails. A caller cannot learn from it whether the disk was written.
    EXPECT_TRUE(ini.SetString(L"Server", L"Port", L"1", TRUE));
    EXPECT_EQ(Read("VornZN/NetConfig.ini"), "[Server]\nPort=8888\n");
    EXPECT_EQ(ini.GetInt(L"Server", L"Port", 0), 1);
}

TEST_F(IniTest, TextBeyondAsciiRoundTripsInTheUtf8Locale)
{
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);

    Write("VornZN/U.ini", "[服务器]\nName=泵车 Öğ\n");
    {
        CIniFile ini;
        ASSERT_TRUE(ini.Load(L"\\VornZN\\U.ini"));
        EXPECT_EQ(Value(ini, L"服务器", L"Name"), L"泵车 Öğ");
        EXPECT_TRUE(ini.SetString(L"服务器", L"Ort", L"İzmir", TRUE));
    }
    EXPECT_EQ(Read("VornZN/U.ini"), "[服务器]\r\nName = 泵车 Öğ\r\nOrt = İzmir\r\n\r\n");

    // Bytes that are not text in that encoding: nothing is loaded, so nothing can be lost by a save.
    Write("VornZN/Bad.ini", "[S]\nA=1\nB=\xff\xfe\nC=3\n");
    CIniFile bad;
    // Two bad bytes in the value of B fail the whole load, although the lines for A and C are
    // good.
    EXPECT_FALSE(bad.Load(L"\\VornZN\\Bad.ini"));
    EXPECT_FALSE(bad.SetString(L"S", L"A", L"2", TRUE));
    EXPECT_EQ(Read("VornZN/Bad.ini"), "[S]\nA=1\nB=\xff\xfe\nC=3\n");

    // A byte-order mark before the first header: the section is read, and a save keeps it.
    Write("VornZN/NetConfig.ini", "\xEF\xBB\xBF[NET]\nIP=192.168.1.10\nPort=8888\n[Test]\nA=1\n");
    {
        CIniFile marked;
        ASSERT_TRUE(marked.Load(L"\\VornZN\\NetConfig.ini"));
        EXPECT_EQ(Value(marked, L"NET", L"IP"), L"192.168.1.10");
        EXPECT_TRUE(marked.SetString(L"Test", L"A", L"2", TRUE));
    }
    // The byte-order mark itself is not written back; the saved file begins with the header.
    EXPECT_EQ(Read("VornZN/NetConfig.ini"), "[NET]\r\nIP = 192.168.1.10\r\nPort = 8888\r\n\r\n[Test]\r\nA = 2\r\n\r\n");

    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(IniTest, RandomFilesLoadAndReadBackWhatTheySave)
{
    // Lines from a small alphabet hit headers, keys, blanks and malformed lines often.
    const char* pieces[] = {"[", "]", "=", " ", "\t", "\r", "\n", "\n", "a", "b", "ab", ";", "[a]\n", "[b]\n", "a=", "b ="};
    // Besides plain names there are some with a leading blank or an equals sign, which only
    // unusual headers can produce.
    const std::wstring sections[] = {L"a", L"b", L"ab", L" a", L"a=b"};
    const std::wstring keys[] = {L"a", L"b", L"ab", L";", L"a b", L"a]"};
    // The fixed seed gives the same 300 files on every run, so a failure can be repeated.
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // From 0 to 59 pieces, so an empty file may occur as well.
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        SCOPED_TRACE(text);
        Write("VornZN/R.ini", text);

        CIniFile first;
        ASSERT_TRUE(first.Load(L"\\VornZN\\R.ini"));
        // Holds 5 x 6 = 30 answers, section by section and key by key. The second pass must walk
        // in the same order, because i is the only link between the two.
        std::vector<std::wstring> seen;
        for (const auto& s : sections)
            for (const auto& k : keys)
                seen.push_back(Value(first, s.c_str(), k.c_str()));
        // Rewrites the random text in the sorted, regular form, so the second object reads a
        // different file that must give the same answers.
        first.Save();

        CIniFile second;
        ASSERT_TRUE(second.Load(L"\\VornZN\\R.ini"));
        size_t i = 0;
        for (const auto& s : sections)
            for (const auto& k : keys) {
                const std::wstring value = Value(second, s.c_str(), k.c_str());
                EXPECT_EQ(value, seen[i++]);
                // As loaded, no value begins or ends with a blank or tab.
                if (value != L"<none>") {
                    EXPECT_NE(value.front(), L' ');
                    EXPECT_NE(value.back(), L' ');
                    EXPECT_NE(value.front(), L'\t');
                    EXPECT_NE(value.back(), L'\t');
                }
            }
        // Stops at the first bad text, so the trace shows one failing input and not hundreds.
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
}

namespace {

// A FIFO, a link to /dev/zero or a file over 1 MiB in an INI file's place is a file that cannot be
// read: Load and LoadForWrite fail without waiting, no copy is left and the thing stays as it was.
TEST_F(IniTest, WhatIsNoReadableSettingsFileFailsAsAnUnreadableOne)
{
    const fs::path file = m_root / "VornZN" / "NetConfig.ini";
    struct Case {
        const char* what;
        // Returns void, which lets a lambda use ASSERT_EQ inside.
        std::function<void()> make;
    };
    // The large file holds valid settings in its first 16 bytes, followed by 1048576 blanks. Only
    // its size is a reason to refuse it.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a folder", [&] { fs::create_directory(file); }},
        {"a file over 1 MiB", [&] { Write("VornZN/NetConfig.ini", "[Server]\nPort=1\n" + std::string(1 << 20, ' ')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous row put there. A link is removed as a link, without
        // touching what it points to.
        fs::remove_all(m_root / "VornZN");
        fs::create_directories(m_root / "VornZN");
        c.make();
        // symlink_status does not follow a link, so the type recorded is that of the link itself.
        // The comparison at the end would therefore notice a link replaced by a regular file.
        const auto kind = fs::symlink_status(file).type();
        CIniFile ini;
        // An ordinary open of a FIFO for reading waits for a writer, and /dev/zero never comes to
        // an end, so a plain read of either would hang the test.
        EXPECT_FALSE(ini.Load(L"\\VornZN\\NetConfig.ini"));
        EXPECT_FALSE(ini.LoadForWrite(L"\\VornZN\\NetConfig.ini"));
        EXPECT_FALSE(ini.SetString(L"Server", L"Port", L"2", TRUE));
        EXPECT_EQ(Value(ini, L"Server", L"Port"), L"<none>");
        // Exactly one name may be left, which also rules out temporary copies from LoadForWrite or
        // SetString.
        EXPECT_EQ(FilesIn("VornZN"), std::vector<std::string>{"NetConfig.ini"});
        EXPECT_EQ(fs::symlink_status(file).type(), kind);
    }
}

}  // namespace
