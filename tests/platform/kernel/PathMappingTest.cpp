/*
 * Checks how device paths, written with backslashes from the device's root, become host paths
 * below the current device root, and how text converts between wide, UTF-8 and UTF-16 strings. A
 * table of device paths runs through DevicePathToHost, and separate tests redirect the USB folder
 * and clean the root's own spelling. The mapping works on names alone, so the tests create none of
 * the files they name. The conversion tests cover both directions and the replacement of malformed
 * input.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include "TempRoot.h"
#include "platform/Files.h"

namespace {
struct MappingCase {
    const wchar_t* device;
    const char* underRoot;  // expected host path below the root ("" is the root itself)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MappingCase. Slashes replace backslashes in the shown name to spare the reader escaped ones.
void PrintTo(const MappingCase& c, std::ostream* os)
{
    std::string shown = WideToUtf8(c.device);
    for (char& ch : shown)
        if (ch == '\\')
            ch = '/';
    *os << '"' << shown << '"';
}

class PathMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PathMapping, MapsBelowTheRoot)
{
    TempRoot root;
    const MappingCase& c = GetParam();
    std::string expected = root.dir();
    // The root itself is expected without a trailing slash, so one is added only when a name
    // follows.
    if (*c.underRoot)
        expected += std::string("/") + c.underRoot;
    EXPECT_EQ(DevicePathToHost(c.device), expected) << "device path: " << WideToUtf8(c.device);
}

// A ".." takes away the last name kept so far and does nothing at the top. For \VornKW\..\..\..\x
// the first one removes VornKW, the other two find nothing to remove, and x is left.
INSTANTIATE_TEST_SUITE_P(DevicePaths, PathMapping, ::testing::Values(
    MappingCase{L"\\VornKW\\InitParam.vorn", "VornKW/InitParam.vorn"},
    MappingCase{L"VornKW\\Fault.db", "VornKW/Fault.db"},                      // relative: from the root
    MappingCase{L"/VornZN/languages/CH/stringbox.ini", "VornZN/languages/CH/stringbox.ini"},
    MappingCase{L"\\VornZN\\languages/EN\\stringbox.ini", "VornZN/languages/EN/stringbox.ini"},
    MappingCase{L"\\VornKW\\BoomMotionLog\\", "VornKW/BoomMotionLog"},
    MappingCase{L"\\\\VornKW\\\\\\x.vorn", "VornKW/x.vorn"},                 // doubled separators
    MappingCase{L"\\VornKW\\.\\x.vorn", "VornKW/x.vorn"},
    MappingCase{L"\\VornKW\\Sub\\..\\x.vorn", "VornKW/x.vorn"},
    MappingCase{L"\\Mixed\\CaseName.TXT", "Mixed/CaseName.TXT"},              // names keep their case
    MappingCase{L"\\VornZN\\KavoInfo.txt", "VornZN/KavoInfo.txt"},
    MappingCase{L"\\", ""},
    MappingCase{L"", ""},
    MappingCase{L"\\硬盘\\1234\\a.db", "硬盘/1234/a.db"},                     // default USB folder
    MappingCase{L"\\硬盘", "硬盘"},
    MappingCase{L"\\硬盘x\\a", "硬盘x/a"},                                     // only the whole name
    // ".." never climbs above "\": it stays inside the root.
    MappingCase{L"\\..\\etc\\passwd", "etc/passwd"},
    MappingCase{L"..\\..\\x", "x"},
    MappingCase{L"\\VornKW\\..\\..\\..\\x", "x"},
    MappingCase{L"\\硬盘\\..\\..\\VornKW\\x", "VornKW/x"},
    MappingCase{L"\\VornKW\\..", ""}));

TEST(UsbDisk, GivenFolderTakesTheUsbPaths)
{
    TempRoot root;
    SetUsbDiskDir(root.host("stick"));
    EXPECT_EQ(GetUsbDiskDir(), root.host("stick"));
    EXPECT_EQ(DevicePathToHost(L"\\硬盘\\1234\\BoomMotionLog\\a.db"), root.host("stick/1234/BoomMotionLog/a.db"));
    EXPECT_EQ(DevicePathToHost(L"/硬盘/x"), root.host("stick/x"));
    // ".." below the USB folder leaves it for the device tree, never for the host.
    EXPECT_EQ(DevicePathToHost(L"\\硬盘\\..\\..\\x"), root.host("x"));
    // The USB folder is put in only after the dots are resolved: the first two ".." remove a and
    // 硬盘, the third has nothing left, and the 硬盘 that follows is again the first name, so it
    // becomes stick.
    EXPECT_EQ(DevicePathToHost(L"\\硬盘\\a\\..\\..\\..\\硬盘\\y"), root.host("stick/y"));
    // An empty folder name brings back the default, 硬盘 below the device root.
    SetUsbDiskDir("");
    EXPECT_EQ(GetUsbDiskDir(), root.host("硬盘"));
}

TEST(DeviceRoot, TrailingSlashAndRelativeRootAreCleaned)
{
    TempRoot root;
    SetDeviceRoot(root.dir() + "/");
    EXPECT_EQ(GetDeviceRoot(), root.dir());
    EXPECT_EQ(DevicePathToHost(L"\\VornKW\\x"), root.host("VornKW/x"));
}

struct TextCase {
    std::wstring wide;
    std::string utf8;
    std::u16string utf16;
};

TEST(TextConversion, RoundTripsInAllThreeForms)
{
    // The last row tells the forms apart: U+1F600 is one wide character, four UTF-8 bytes and two
    // UTF-16 units.
    const TextCase cases[] = {
        {L"", "", u""},
        {L"ABC 123", "ABC 123", u"ABC 123"},
        {L"无法建立文件(WRITE)", "无法建立文件(WRITE)", u"无法建立文件(WRITE)"},
        {L"ğş Ü é", "ğş Ü é", u"ğş Ü é"},
        {L"\U0001F600x", "\xF0\x9F\x98\x80x", u"\U0001F600x"},  // outside the basic plane: a surrogate pair
    };
    for (const TextCase& c : cases) {
        // Each direction is compared with a literal, not with the other's output, so two matching
        // errors cannot cancel out.
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(WideToUtf16(c.wide), c.utf16);
        EXPECT_EQ(Utf16ToWide(c.utf16), c.wide);
    }
}

TEST(TextConversion, BrokenInputBecomesReplacementCharacters)
{
    // The literal is split because a b right after \xFF would be read as another hex digit.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\xFFFD" L"b");
    // Each byte that fits no valid sequence gives its own U+FFFD, so two bytes give two here and
    // the three-byte surrogate below gives three.
    EXPECT_EQ(Utf8ToWide("\xE6\x97"), L"\xFFFD\xFFFD");      // cut short
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\xFFFD\xFFFD");      // overlong '/'
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), L"\xFFFD\xFFFD\xFFFD");  // an encoded surrogate
    EXPECT_EQ(Utf16ToWide(std::u16string(1, u'\xD800') + u"x"), L"\xFFFD" L"x");  // lone surrogate
    // 0x110000 is one past the last Unicode code point, and EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}
}  // namespace
