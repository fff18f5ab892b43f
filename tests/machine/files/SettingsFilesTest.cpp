// The settings files of the data folder: byte layouts, short and missing files, the storage
// gate, the block reader and writer, the display identity and ErrorInfo.vorn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

namespace {

using Bytes = std::vector<BYTE>;

// Byte i is first + i * step modulo 256, so long patterns wrap: with first 0x05 and step 3, byte
// 83 is 254 and byte 84 is 257 - 256 = 1.
Bytes Pattern(size_t count, BYTE first, BYTE step = 1)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(first + i * step);
    return bytes;
}

// Stores the value low byte first, so 0x01020304 becomes 04 03 02 01. The vector is not grown: it
// must already hold at + 4 bytes.
void PutU32(Bytes& bytes, size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// A hub of its own on a fresh device root with its data and resource folders.
class SettingsFilesTest : public ::testing::Test {
protected:
    // The folders exist before the device root is pointed at them, and the hub is built last,
    // after the storage flag and the CAN globals have been set. The hub is separate from
    // theMachineState, the global image that the inclination alarm functions work on.
    void SetUp() override
    {
        root = std::make_unique<testsupport::TempDir>("files");
        std::filesystem::create_directories(root->Join("VornKW"));
        std::filesystem::create_directories(root->Join("VornZN/languages"));
        SetDeviceRoot(root->path());
        SetStorageReady(true);
        ResetCanGlobals();
        hub = std::make_unique<CMachineState>();
    }
    // The storage flag outlives the fixture, so a test that switched it off must not pass that
    // state on to whatever runs next in the process.
    void TearDown() override { SetStorageReady(true); }

    std::string Host(const std::string& relative) const { return root->Join(relative); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

    // Opening with "wb" empties an existing file, so a test can call this repeatedly on one name.
    // An empty vector still leaves a file of zero length, which the short-file cases need. A
    // failed ASSERT returns from this helper alone; the calling test goes on.
    void WriteFile(const std::string& relative, const Bytes& bytes) const
    {
        FILE* file = std::fopen(Host(relative).c_str(), "wb");
        ASSERT_NE(file, nullptr) << relative;
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // A missing file and an empty one both give an empty vector. Where that difference matters,
    // the tests ask Exists() as well.
    Bytes ReadFile(const std::string& relative) const
    {
        Bytes bytes;
        FILE* file = std::fopen(Host(relative).c_str(), "rb");
        if (!file)
            return bytes;
        // Must be an int: in a narrower type the data byte 0xFF could not be told from EOF and
        // would end the read early.
        int ch;
        while ((ch = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<BYTE>(ch));
        std::fclose(file);
        return bytes;
    }

    // Removed after the hub, since members are destroyed in reverse order of declaration.
    std::unique_ptr<testsupport::TempDir> root;
    std::unique_ptr<CMachineState> hub;
};

// ---------------------------------------------------------------- byte layouts

// Each record: fill the image, save, compare the raw file, then load it into a fresh hub.
struct LayoutCase {
    const char* name;
    const char* file;
    std::function<void(CMachineState&)> fill;
    std::function<int(CMachineState&)> save;
    // Builds the bytes from constants and not from the hub, so a wrong layout cannot confirm
    // itself.
    std::function<Bytes()> expected;
    std::function<int(CMachineState&)> load;
    // Looks at the hub that was loaded, not at the one that was filled and saved.
    std::function<void(const CMachineState&)> check;
};

// Values 0x40 to 0x57, all different, so a byte stored one place off shows up in the comparison.
const Bytes kInitParams = Pattern(24, 0x40);
// Step 3 makes the record run through 0xFE and wrap to 0x01 at byte 84, which also covers high
// byte values.
const Bytes kHoldRecord = Pattern(86, 0x05, 3);

std::vector<LayoutCase> LayoutCases()
{
    return {
        {"InitParam", "VornKW/InitParam.vorn",
         [](CMachineState& s) {
             // Bytes 8 to 31 of block 1 are file bytes 0 to 23; the four bytes of
             // SavedMachineConfig follow as file bytes 24 to 27, 28 in all.
             for (int i = 0; i < 24; ++i)
                 s.ParamBlock[1][8 + i] = kInitParams[i];
             const BYTE config[4] = {0xA1, 0xA2, 0xA3, 0xA4};
             std::copy(config, config + 4, s.SavedMachineConfig);
             s.ParamBlock[1][7] = 0x99;  // outside the record
             s.ParamBlock[1][32] = 0x99;
         },
         [](CMachineState& s) { return s.SaveInitParams(); },
         [] {
             Bytes b = kInitParams;
             b.insert(b.end(), {0xA1, 0xA2, 0xA3, 0xA4});
             return b;
         },
         [](CMachineState& s) { return s.LoadInitParams(); },
         [](const CMachineState& s) {
             for (int i = 0; i < 24; ++i)
                 EXPECT_EQ(s.ParamBlock[1][8 + i], kInitParams[i]) << "byte " << 8 + i;
             // The fresh hub must still hold 0 on both sides of the range. The 0x99 placed there
             // before saving would turn up here, or in the file comparison, if the range were
             // shifted by one.
             EXPECT_EQ(s.ParamBlock[1][7], 0);
             EXPECT_EQ(s.ParamBlock[1][32], 0);
             EXPECT_EQ(s.SavedMachineConfig[0], 0xA1);
             EXPECT_EQ(s.SavedMachineConfig[3], 0xA4);
         }},
        {"ModifyFlag", "VornKW/ModifyFlag.vorn",
         [](CMachineState& s) {
             // Six status bytes, then a four-byte number stored low byte first: 78 56 34 12 is
             // read back as 0x12345678.
             const BYTE flags[10] = {0x80, 0x01, 0x81, 0x7F, 0xFF, 0x80, 0x78, 0x56, 0x34, 0x12};
             std::copy(flags, flags + 10, s.ModifyFlags);
         },
         [](CMachineState& s) { return s.SaveModifyFlags(); },
         [] { return Bytes{0x80, 0x01, 0x81, 0x7F, 0xFF, 0x80, 0x78, 0x56, 0x34, 0x12}; },
         [](CMachineState& s) { return s.LoadModifyFlags(); },
         [](const CMachineState& s) {
             EXPECT_EQ(s.LastServiceHours, 0x12345678u);
             // bit 7 of each status byte goes to the group's status byte
             const int groups[6] = {3, 4, 5, 6, 7, 10};
             // Bit 7 of the six status bytes above: 0x80, 0x81, 0xFF and 0x80 have it, 0x01 and
             // 0x7F do not. The sixth status byte belongs to group 10, so the groups are not
             // consecutive.
             const BYTE bit7[6] = {0x80, 0, 0x80, 0, 0x80, 0x80};
             for (int j = 0; j < 6; ++j)
                 EXPECT_EQ(s.ParamBlock[groups[j]][7], bit7[j]) << "group " << groups[j];
             // The raw byte is kept in ModifyFlags with its low bits, although just bit 7 is
             // passed on to the group.
             EXPECT_EQ(s.ModifyFlags[1], 0x01);
         }},
        {"Language", "VornKW/Ch_En.vorn", [](CMachineState& s) { s.Language = 5; },
         [](CMachineState& s) { return s.SaveLanguage(); }, [] { return Bytes{5}; },
         [](CMachineState& s) { return s.LoadLanguage(); },
         [](const CMachineState& s) {
             // Loading does two things: it restores the index and derives the folder from it, here
             // 5 to TUR. The folder itself is not in the one-byte file.
             EXPECT_EQ(s.Language, 5);
             EXPECT_EQ(s.LanguageFolder, L"\\VornZN\\languages\\TUR\\");
         }},
        {"HoldPressure", "VornKW/SysSupPress.vorn",
         [](CMachineState& s) {
             for (int i = 0; i < 86; ++i)
                 s.HoldPressureRecord[i] = kHoldRecord[i];
         },
         [](CMachineState& s) { return s.SaveHoldPressureRecord(); }, [] { return kHoldRecord; },
         [](CMachineState& s) { return s.LoadHoldPressureRecord(); },
         [](const CMachineState& s) {
             for (int i = 0; i < 86; ++i)
                 EXPECT_EQ(s.HoldPressureRecord[i], kHoldRecord[i]) << "byte " << i;
         }},
    };
}

// The cases share one hub for saving, which works because they fill different fields. Loading goes
// into a new hub per case, so a value found there cannot be left over from the fill.
TEST_F(SettingsFilesTest, EveryRecordIsWrittenByteForByteAndReadBack)
{
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        c.fill(*hub);
        EXPECT_EQ(c.save(*hub), 1);
        EXPECT_EQ(ReadFile(c.file), c.expected());

        auto fresh = std::make_unique<CMachineState>();
        EXPECT_EQ(c.load(*fresh), 1);
        c.check(*fresh);
    }
}

// Loading merges the flag into the group's status byte and does not replace that byte, so status
// bits set by other means survive a load.
TEST_F(SettingsFilesTest, ModifyFlagsKeepBitsZeroToSixOfTheStatusBytes)
{
    WriteFile("VornKW/ModifyFlag.vorn", {0x80, 0x00, 0xFF, 0x00, 0x80, 0x7F, 1, 0, 0, 0});
    const int groups[6] = {3, 4, 5, 6, 7, 10};
    for (int g : groups)
        hub->ParamBlock[g][7] = 0x55;
    hub->ParamBlock[8][7] = 0x55;  // no flag byte for group 8
    hub->ParamBlock[3][6] = 0x11;  // neighbours untouched

    ASSERT_EQ(hub->LoadModifyFlags(), 1);
    // 0x55 with bit 7 set is 0xD5. The flag byte 0xFF also gives 0xD5 and not 0xFF, and 0x7F
    // leaves 0x55, which shows that bits 0 to 6 of the file are ignored here.
    const BYTE expected[6] = {0xD5, 0x55, 0xD5, 0x55, 0xD5, 0x55};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(hub->ParamBlock[groups[j]][7], expected[j]) << "group " << groups[j];
    EXPECT_EQ(hub->ParamBlock[8][7], 0x55);
    EXPECT_EQ(hub->ParamBlock[3][6], 0x11);
    EXPECT_EQ(hub->LastServiceHours, 1u);
}

// The whole table is written even when one record is saved: a four-byte count and 100 records of
// 28 bytes, 4 + 100 * 28 = 2804. Saving also stamps the chosen record with the present time.
TEST_F(SettingsFilesTest, InclinationAlarmFileHoldsTheCountAndHundredRecords)
{
    // The alarm functions take no hub and work on the global image, so this test fills that one
    // and not the fixture's hub.
    CMachineState& s = theMachineState;
    s.InclAlarmCount = 0x01020304;
    for (int r = 0; r < INCL_ALARM_RECORDS; ++r)
        s.InclAlarmRecords[r] = InclAlarmRecord{DWORD(2000 + r), 1, 2, 3, 4, 5, DWORD(r % 2)};
    s.InclAlarmRecords[7].choice = 1;

    // The clock is read before and after the save, and the stamp must lie between the two
    // readings. Comparing with a single reading would fail whenever a second ticks over during the
    // save.
    SYSTEMTIME before{}, after{};
    GetLocalTime(&before);
    ASSERT_EQ(SaveInclinationAlarmRecord(7), 1);
    GetLocalTime(&after);

    const Bytes file = ReadFile("VornKW/InclAlarRecdTxt.vorn");
    ASSERT_EQ(file.size(), 2804u);
    Bytes expected(2804);
    PutU32(expected, 0, 0x01020304);
    for (int r = 0; r < INCL_ALARM_RECORDS; ++r) {
        // Taken from the image after the save, so for record 7 the expected bytes already contain
        // the new time stamp.
        const InclAlarmRecord& rec = s.InclAlarmRecords[r];
        const DWORD fields[7] = {rec.year, rec.month, rec.day, rec.hour, rec.minute, rec.second, rec.choice};
        // Seven four-byte fields per record: the year of record 7 is at 4 + 28 * 7 = 200 and its
        // choice at 200 + 24 = 224.
        for (int f = 0; f < 7; ++f)
            PutU32(expected, 4 + 28 * r + 4 * f, fields[f]);
    }
    EXPECT_EQ(file, expected);

    // record 7 took the present time; the others kept theirs
    const InclAlarmRecord& stamped = s.InclAlarmRecords[7];
    // Tuples compare from the left, year first, so 10:59:59 counts as earlier than 11:00:00.
    // Comparing the fields one by one would get that wrong.
    auto key = [](DWORD y, DWORD mo, DWORD d, DWORD h, DWORD mi, DWORD se) { return std::make_tuple(y, mo, d, h, mi, se); };
    const auto got = key(stamped.year, stamped.month, stamped.day, stamped.hour, stamped.minute, stamped.second);
    EXPECT_LE(key(before.wYear, before.wMonth, before.wDay, before.wHour, before.wMinute, before.wSecond), got);
    EXPECT_GE(key(after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond), got);
    EXPECT_GE(stamped.year, 1000u);  // four digits
    EXPECT_EQ(stamped.choice, 1u);
    EXPECT_EQ(s.InclAlarmRecords[8].year, 2008u);

    // read back into a cleared image
    s.InclAlarmCount = 0;
    // Count and records are wiped first, otherwise the values checked below could be those still
    // in memory from the save.
    for (auto& rec : s.InclAlarmRecords)
        rec = InclAlarmRecord{};
    ASSERT_EQ(LoadInclinationAlarmRecords(), 1);
    EXPECT_EQ(s.InclAlarmCount, 0x01020304u);
    // The last slot proves that the read reached the end of the table: year 2000 + 99, choice 99 %
    // 2 = 1.
    EXPECT_EQ(s.InclAlarmRecords[99].year, 2099u);
    EXPECT_EQ(s.InclAlarmRecords[99].choice, 1u);
    EXPECT_EQ(s.InclAlarmRecords[7].year, stamped.year);
    EXPECT_EQ(s.InclAlarmRecords[0].second, 5u);
}

// Slots run from 0 to 99. The value 100 is the first one past the end and -1 the first one before
// the start; both must be refused before the file is created.
TEST_F(SettingsFilesTest, InclinationAlarmRecordOutsideTheHundredSlotsWritesNothing)
{
    for (int k : {-1, 100, 1000}) {
        EXPECT_EQ(SaveInclinationAlarmRecord(k), 0) << k;
        EXPECT_FALSE(Exists("VornKW/InclAlarRecdTxt.vorn")) << k;
    }
}

// Saving overwrites the start of an existing file without cutting it off. Of the 40 old bytes, 28
// are replaced and the last 12 stay.
TEST_F(SettingsFilesTest, ALongerFileKeepsItsTail)
{
    // Values 0xC0 to 0xE7, none of which equals a new byte (0 to 23), so old and new content
    // cannot be confused.
    const Bytes old = Pattern(40, 0xC0);
    WriteFile("VornKW/InitParam.vorn", old);
    for (int i = 0; i < 24; ++i)
        hub->ParamBlock[1][8 + i] = static_cast<BYTE>(i);
    ASSERT_EQ(hub->SaveInitParams(), 1);
    const Bytes file = ReadFile("VornKW/InitParam.vorn");
    ASSERT_EQ(file.size(), 40u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(file[i], i);
    for (int i = 24; i < 28; ++i)
        EXPECT_EQ(file[i], 0);  // SavedMachineConfig
    for (int i = 28; i < 40; ++i)
        EXPECT_EQ(file[i], old[i]) << "tail byte " << i;
}

// ---------------------------------------------------------------- short and missing files

TEST_F(SettingsFilesTest, ShortInitParamFileGivesItsBytesAndReturnsZero)
{
    const Bytes twenty = Pattern(20, 0x60);
    WriteFile("VornKW/InitParam.vorn", twenty);
    // Fills the target range with a mark, so that the bytes the short file does not reach can be
    // recognised afterwards.
    for (int i = 8; i < 32; ++i)
        hub->ParamBlock[1][i] = 0xEE;
    hub->SavedMachineConfig[0] = 0x33;

    EXPECT_EQ(hub->LoadInitParams(), 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(hub->ParamBlock[1][8 + i], twenty[i]);
    // The 20 file bytes fill 8 to 27; 28 to 31 get nothing and keep the mark. A short InitParam
    // file is thus applied as far as it goes, unlike the records in ShortCases, which leave the
    // image at its defaults.
    for (int i = 28; i < 32; ++i)
        EXPECT_EQ(hub->ParamBlock[1][i], 0xEE) << "byte " << i;
    EXPECT_EQ(hub->SavedMachineConfig[0], 0x33);
    // Return value 0 alone does not tell a short file from a missing one; this flag does.
    EXPECT_EQ(InitParamMissing, 0) << "the file is there";

    // The save lengthens the file from 20 to 28 bytes, after which the same loader reports
    // success.
    ASSERT_EQ(hub->SaveInitParams(), 1);
    EXPECT_EQ(ReadFile("VornKW/InitParam.vorn").size(), 28u);
    EXPECT_EQ(hub->LoadInitParams(), 1);
}

// The loader raises both flags and leaves the file absent. It does not create one, so a later load
// would find the same state again.
TEST_F(SettingsFilesTest, MissingInitParamFileRaisesTheNotice)
{
    EXPECT_EQ(hub->LoadInitParams(), 0);
    EXPECT_EQ(InitParamMissing, 1);
    EXPECT_EQ(InitParamMissingNotice, 1);
    EXPECT_FALSE(Exists("VornKW/InitParam.vorn"));
}

// These two loaders work while storage is not ready, which is why they are absent from the gated
// calls in StorageNotReadyTouchesNeitherFilesNorImages. Their savers are listed there.
TEST_F(SettingsFilesTest, InitParamAndModifyFlagsAreReadWithoutTheStorageTest)
{
    WriteFile("VornKW/InitParam.vorn", Pattern(28, 1));
    WriteFile("VornKW/ModifyFlag.vorn", {0x80, 0, 0, 0, 0, 0, 9, 0, 0, 0});
    SetStorageReady(false);
    EXPECT_EQ(hub->LoadInitParams(), 1);
    EXPECT_EQ(hub->ParamBlock[1][8], 1);
    EXPECT_EQ(hub->LoadModifyFlags(), 1);
    EXPECT_EQ(hub->LastServiceHours, 9u);
}

// A file shorter than its record: the reader returns 0 and the image keeps its defaults; the
// next save writes the whole record.
struct ShortCase {
    const char* name;
    const char* file;
    // Must be below the whole record size, or the load would succeed and the case would test
    // nothing.
    size_t shortSize;
    size_t size;  // the whole record
    std::function<int(CMachineState&)> load;
    std::function<void(const CMachineState&)> checkDefaults;
    // May be null when there is no saver to try; the test then stops after checking the defaults.
    std::function<int(CMachineState&)> save;
};

std::vector<ShortCase> ShortCases()
{
    return {
        {"ModifyFlag of 8 bytes", "VornKW/ModifyFlag.vorn", 8, 10, [](CMachineState& s) { return s.LoadModifyFlags(); },
         [](const CMachineState& s) {
             // The short file starts with 0x81, so applying its first flag would turn this 0x01
             // into 0x81. All ten bytes must be present before a single one is used.
             EXPECT_EQ(s.ParamBlock[3][7], 0x01) << "no status bit";
             EXPECT_EQ(s.LastServiceHours, 0u) << "no service hours";
             for (BYTE b : s.ModifyFlags)
                 EXPECT_EQ(b, 0);
         },
         [](CMachineState& s) { return s.SaveModifyFlags(); }},
        {"SysSupPress of 50 bytes", "VornKW/SysSupPress.vorn", 50, 86,
         [](CMachineState& s) { return s.LoadHoldPressureRecord(); },
         [](const CMachineState& s) {
             for (int i = 0; i < 86; ++i)
                 EXPECT_EQ(s.HoldPressureRecord[i], 0) << "byte " << i;
         },
         [](CMachineState& s) { return s.SaveHoldPressureRecord(); }},
        {"InclAlarRecdTxt of 100 bytes", "VornKW/InclAlarRecdTxt.vorn", 100, 2804,
         [](CMachineState&) { return LoadInclinationAlarmRecords(); },
         [](const CMachineState&) {
             // The hub passed in is ignored because the alarm table lives in theMachineState.
             // Applying the first four file bytes would have given a count of 0x84838281.
             EXPECT_EQ(theMachineState.InclAlarmCount, 0u);
             EXPECT_EQ(theMachineState.InclAlarmRecords[0].year, 0u);
         },
         [](CMachineState&) { return SaveInclinationAlarmRecord(0); }},
        {"DestroySupFile empty", "VornKW/DestroySupFile.vorn", 0, 1,
         [](CMachineState& s) { return s.LoadDestroySupFlag(); },
         [](const CMachineState& s) { EXPECT_EQ(s.DestroySupFlag, 0); }, nullptr},
    };
}

TEST_F(SettingsFilesTest, ShortFilesLeaveTheDefaultsAndTheNextSaveWritesWhole)
{
    // The global table is not part of the fixture's hub, so it is cleared here to give the alarm
    // case known defaults.
    theMachineState.InclAlarmCount = 0;
    for (auto& rec : theMachineState.InclAlarmRecords)
        rec = InclAlarmRecord{};
    for (const ShortCase& c : ShortCases()) {
        SCOPED_TRACE(c.name);
        hub->ParamBlock[3][7] = 0x01;
        // Starting at 0x81 makes the file bytes differ from the zero defaults, so a partly applied
        // record is noticed.
        WriteFile(c.file, Pattern(c.shortSize, 0x81));
        EXPECT_EQ(c.load(*hub), 0);
        c.checkDefaults(*hub);
        // Saving over the short file must bring it to full length, and only then may the load
        // return 1.
        if (c.save) {
            EXPECT_EQ(c.save(*hub), 1);
            EXPECT_EQ(ReadFile(c.file).size(), c.size);
            EXPECT_EQ(c.load(*hub), 1);
        }
    }
}

// Two of these readers leave a missing file absent and two create it empty. The return value is 0
// in both cases, so a created file does not count as loaded.
TEST_F(SettingsFilesTest, MissingFilesAreCreatedOnlyWhereTheReaderCreatesThem)
{
    struct Case {
        const char* file;
        std::function<int(CMachineState&)> load;
        bool created;
    };
    const Case cases[] = {
        {"VornKW/ModifyFlag.vorn", [](CMachineState& s) { return s.LoadModifyFlags(); }, false},
        {"VornKW/SysSupPress.vorn", [](CMachineState& s) { return s.LoadHoldPressureRecord(); }, false},
        {"VornKW/DestroySupFile.vorn", [](CMachineState& s) { return s.LoadDestroySupFlag(); }, true},
        {"VornKW/InclAlarRecdTxt.vorn", [](CMachineState&) { return LoadInclinationAlarmRecords(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.load(*hub), 0);
        EXPECT_EQ(Exists(c.file), c.created);
        // A created file has no content, so the next load meets an empty file and not a record of
        // zeros.
        if (c.created) {
            EXPECT_TRUE(ReadFile(c.file).empty());
        }
    }
    EXPECT_EQ(hub->LastServiceHours, 0u);
}

// The second byte is there to show that a longer file is accepted and its rest ignored.
TEST_F(SettingsFilesTest, DestroySupFlagIsTheFirstByte)
{
    WriteFile("VornKW/DestroySupFile.vorn", {0x5A, 0x01});
    EXPECT_EQ(hub->LoadDestroySupFlag(), 1);
    EXPECT_EQ(hub->DestroySupFlag, 0x5A);
}

// ---------------------------------------------------------------- language

TEST_F(SettingsFilesTest, LanguageSelectsItsFolder)
{
    // Indexes 0 to 6 have their own folders, 0 being CH. The stored values 7, 9 and 255 fall back
    // to CH too, but Language keeps the number, so code that uses it as an index must allow for
    // values above 6.
    const struct {
        BYTE stored;
        const wchar_t* folder;
    } cases[] = {
        {0, L"\\VornZN\\languages\\CH\\"},  {1, L"\\VornZN\\languages\\EN\\"},  {2, L"\\VornZN\\languages\\FR\\"},
        {3, L"\\VornZN\\languages\\GR\\"},  {4, L"\\VornZN\\languages\\ITA\\"}, {5, L"\\VornZN\\languages\\TUR\\"},
        {6, L"\\VornZN\\languages\\SPN\\"}, {7, L"\\VornZN\\languages\\CH\\"},  {9, L"\\VornZN\\languages\\CH\\"},
        {255, L"\\VornZN\\languages\\CH\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stored));
        WriteFile("VornKW/Ch_En.vorn", {c.stored});
        EXPECT_EQ(hub->LoadLanguage(), 1);
        EXPECT_EQ(hub->Language, c.stored) << "the index is kept as stored";
        EXPECT_EQ(hub->LanguageFolder, c.folder);
    }
}

// Differs from the other readers that create a file: this one writes a 0 byte into it and returns
// 1. The earlier index 3 is dropped in favour of the 0.
TEST_F(SettingsFilesTest, MissingLanguageFileIsCreatedHoldingChinese)
{
    hub->Language = 3;
    EXPECT_EQ(hub->LoadLanguage(), 1);
    EXPECT_EQ(ReadFile("VornKW/Ch_En.vorn"), Bytes{0});
    EXPECT_EQ(hub->Language, 0);
    EXPECT_EQ(hub->LanguageFolder, L"\\VornZN\\languages\\CH\\");
}

// An empty file is a failed read and returns 0, yet the folder is still set, from the index
// already in memory: 2 gives FR.
TEST_F(SettingsFilesTest, EmptyLanguageFileKeepsTheLanguage)
{
    WriteFile("VornKW/Ch_En.vorn", {});
    hub->Language = 2;
    EXPECT_EQ(hub->LoadLanguage(), 0);
    EXPECT_EQ(hub->Language, 2);
    EXPECT_EQ(hub->LanguageFolder, L"\\VornZN\\languages\\FR\\");
}

// The stored 1 would select EN if it were read. With the gate closed the index stays 0 and no
// folder is chosen at all, so callers can meet an empty LanguageFolder after start.
TEST_F(SettingsFilesTest, StartWithStorageNotReadyLeavesChineseAndNoFolder)
{
    WriteFile("VornKW/Ch_En.vorn", {1});
    SetStorageReady(false);
    hub->InitMachineState();
    EXPECT_EQ(hub->Language, 0);
    EXPECT_TRUE(hub->LanguageFolder.IsEmpty());
    EXPECT_EQ(ReadFile("VornKW/Ch_En.vorn"), Bytes{1});
}

// ---------------------------------------------------------------- the storage gate

TEST_F(SettingsFilesTest, StorageNotReadyTouchesNeitherFilesNorImages)
{
    // files present with other contents
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"VornKW/InitParam.vorn", Pattern(28, 0x10)},     {"VornKW/ModifyFlag.vorn", Pattern(10, 0x20)},
        {"VornKW/Ch_En.vorn", {4}},                       {"VornKW/SysSupPress.vorn", Pattern(86, 0x30)},
        {"VornKW/DestroySupFile.vorn", {7}},              {"VornKW/InclAlarRecdTxt.vorn", Pattern(2804, 0x40)},
        {"VornKW/ErrorInfo.vorn", {1, 2, 3}},             {"VornKW/TimeQuery.vorn", Pattern(36, 0x50)},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(name, bytes);
    // Each mark differs from what the files would load: language 1 against 4, pressure byte 0x99
    // against 0x30, flag 0x42 against 7. A reader that slipped past the gate would therefore
    // change one of them.
    theMachineState.InclAlarmCount = 77;
    hub->Language = 1;
    hub->LanguageFolder = L"\\VornZN\\languages\\EN\\";
    hub->HoldPressureRecord[0] = 0x99;
    hub->DestroySupFlag = 0x42;
    SetStorageReady(false);
    EXPECT_EQ(IsStorageReady(), 0);

    // The calls return int or DWORD; converting them to DWORD lets one table hold them, with 0 as
    // the common sign of refusal.
    const struct {
        const char* name;
        std::function<DWORD()> call;
    } gated[] = {
        {"SaveInitParams", [&] { return DWORD(hub->SaveInitParams()); }},
        {"SaveModifyFlags", [&] { return DWORD(hub->SaveModifyFlags()); }},
        {"SaveLanguage", [&] { return DWORD(hub->SaveLanguage()); }},
        {"SaveHoldPressureRecord", [&] { return DWORD(hub->SaveHoldPressureRecord()); }},
        {"SaveInclinationAlarmRecord", [] { return DWORD(SaveInclinationAlarmRecord(3)); }},
        {"LoadLanguage", [&] { return DWORD(hub->LoadLanguage()); }},
        {"LoadHoldPressureRecord", [&] { return DWORD(hub->LoadHoldPressureRecord()); }},
        {"LoadDestroySupFlag", [&] { return DWORD(hub->LoadDestroySupFlag()); }},
        {"LoadInclinationAlarmRecords", [] { return DWORD(LoadInclinationAlarmRecords()); }},
        {"DeleteErrorInfoFile", [] { return DWORD(DeleteErrorInfoFile()); }},
        {"WriteFileBlock", [] {
             // The file starts with 0x50, so an overwrite with 0xEE would show in the byte
             // comparison below.
             const BYTE b[2] = {0xEE, 0xEE};
             return WriteFileBlock(L"\\VornKW\\TimeQuery.vorn", b, 0, 2);
         }},
        {"WriteFileBlock of a new file", [] {
             const BYTE b[2] = {0xEE, 0xEE};
             return WriteFileBlock(L"\\VornKW\\New.vorn", b, 0, 2);
         }},
        {"ReadFileBlock", [] {
             BYTE b[4] = {};
             const DWORD n = ReadFileBlock(L"\\VornKW\\TimeQuery.vorn", b, 0, 4);
             // The sum is 0 only if the returned length is 0 and the first buffer byte was left
             // alone; both are unsigned and small, so they cannot cancel out.
             return n + b[0];
         }},
        {"ReadFileBlock of a new file", [] {
             BYTE b[4] = {};
             return ReadFileBlock(L"\\VornKW\\Other.vorn", b, 0, 4);
         }},
    };
    for (const auto& g : gated)
        EXPECT_EQ(g.call(), 0u) << g.name;

    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadFile(name), bytes) << name;
    // Both block routines can create a file, so the gate has to come before that step as well.
    EXPECT_FALSE(Exists("VornKW/New.vorn"));
    EXPECT_FALSE(Exists("VornKW/Other.vorn"));
    EXPECT_EQ(theMachineState.InclAlarmCount, 77u);
    EXPECT_EQ(theMachineState.InclAlarmRecords[3].year, 0u) << "no time stamped";
    EXPECT_EQ(hub->Language, 1);
    EXPECT_EQ(hub->LanguageFolder, L"\\VornZN\\languages\\EN\\");
    EXPECT_EQ(hub->HoldPressureRecord[0], 0x99);
    EXPECT_EQ(hub->DestroySupFlag, 0x42);

    SetStorageReady(true);
    EXPECT_EQ(IsStorageReady(), 1);
}

// The gate must be tested before the time is stamped. Otherwise the image would show an alarm time
// that the file does not have.
TEST_F(SettingsFilesTest, SaveInclinationAlarmRecordWithStorageNotReadyStampsNothing)
{
    theMachineState.InclAlarmRecords[5] = InclAlarmRecord{};
    SetStorageReady(false);
    EXPECT_EQ(SaveInclinationAlarmRecord(5), 0);
    EXPECT_EQ(theMachineState.InclAlarmRecords[5].year, 0u);
    EXPECT_FALSE(Exists("VornKW/InclAlarRecdTxt.vorn"));
}

// ---------------------------------------------------------------- failed writes

// A file that accepts the bytes into its buffer but cannot store them must not count as saved.
TEST_F(SettingsFilesTest, AWriteThatDoesNotReachTheFileReturnsZero)
{
    // Only Linux's full device (character device 1:7) refuses every write; a plain file or a
    // missing node in its place (a container's /dev) would make the case pass or fail by chance.
    struct stat full {};
    if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode) || major(full.st_rdev) != 1 ||
        minor(full.st_rdev) != 7)
        GTEST_SKIP() << "/dev/full is not the full device here";
    const struct {
        const char* file;
        std::function<int()> save;
    } cases[] = {
        {"VornKW/InitParam.vorn", [&] { return hub->SaveInitParams(); }},
        {"VornKW/ModifyFlag.vorn", [&] { return hub->SaveModifyFlags(); }},
        {"VornKW/Ch_En.vorn", [&] { return hub->SaveLanguage(); }},
        {"VornKW/SysSupPress.vorn", [&] { return hub->SaveHoldPressureRecord(); }},
        {"VornKW/InclAlarRecdTxt.vorn", [] { return SaveInclinationAlarmRecord(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The link stands where the settings file would be, so the writer opens it and fills its
        // buffer without trouble. The error comes when the buffer is flushed, so a saver that
        // checks just the open and the buffered write would wrongly return 1.
        ASSERT_EQ(::symlink("/dev/full", Host(c.file).c_str()), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.save(), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        // Skips the seven characters of "VornKW/", leaving for example "InitParam.vorn", since the
        // log need not use the test's folder spelling.
        EXPECT_NE(log.find(c.file + 7), std::string::npos) << log;  // names the file
    }
}

// The savers create files but not the folder, so its absence is an ordinary failure with result 0.
TEST_F(SettingsFilesTest, WritersReturnZeroWhenTheDataFolderIsMissing)
{
    std::filesystem::remove_all(Host("VornKW"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(hub->SaveInitParams(), 0);
    EXPECT_EQ(hub->SaveModifyFlags(), 0);
    EXPECT_EQ(hub->SaveLanguage(), 0);
    EXPECT_EQ(hub->SaveHoldPressureRecord(), 0);
    EXPECT_EQ(SaveInclinationAlarmRecord(1), 0);
    // The text is dropped here, but the capture has to be ended: gtest allows one stderr capture
    // at a time.
    testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------- block writer and reader

TEST_F(SettingsFilesTest, WriteFileBlockPlacesTheBytesByPosition)
{
    const struct {
        const char* name;
        bool existing;
        // 65535 is a marker for appending, not an offset; other values count bytes from the start.
        DWORD position;
        const char* bytes;
        // The length of the file before the write, not the number of bytes written: appending 2
        // bytes to 8 returns 8, and a new file returns 0. A result of 0 therefore does not by
        // itself mean failure.
        DWORD returned;
        const char* after;
    } cases[] = {
        {"position 0 overwrites the start", true, 0, "xy", 8, "xyCDEFGH"},
        {"position 65535 appends", true, 65535, "xy", 8, "ABCDEFGHxy"},
        {"another position is an offset", true, 3, "xyz", 8, "ABCxyzGH"},
        {"an offset past the end extends", true, 6, "xyzw", 8, "ABCDEFxyzw"},
        {"a new file", false, 0, "xy", 0, "xy"},
        {"a new file appended to", false, 65535, "xy", 0, "xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without the file, so the bytes of the case before cannot leak in and
        // the new-file cases really create one.
        std::filesystem::remove(Host("VornKW/Block.vorn"));
        if (c.existing)
            WriteFile("VornKW/Block.vorn", Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
        const std::string bytes = c.bytes;
        EXPECT_EQ(WriteFileBlock(L"\\VornKW\\Block.vorn", bytes.data(), c.position, DWORD(bytes.size())), c.returned);
        const Bytes file = ReadFile("VornKW/Block.vorn");
        EXPECT_EQ(std::string(file.begin(), file.end()), c.after);
    }
}

// Ten thousand bytes are appended in one call. The result is 3, the old length, and the file ends
// up with 3 + 10000 bytes, which are then read back in one call.
TEST_F(SettingsFilesTest, WriteFileBlockLargerThanTheArchiveBufferArrivesWhole)
{
    WriteFile("VornKW/Big.vorn", {1, 2, 3});
    const Bytes big = Pattern(10000, 0, 7);
    EXPECT_EQ(WriteFileBlock(L"\\VornKW\\Big.vorn", big.data(), 65535, DWORD(big.size())), 3u);
    Bytes expected = {1, 2, 3};
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(ReadFile("VornKW/Big.vorn"), expected);

    Bytes back(10003, 0xEE);
    EXPECT_EQ(ReadFileBlock(L"\\VornKW\\Big.vorn", back.data(), 0, DWORD(back.size())), 10003u);
    EXPECT_EQ(back, expected);
}

// The result is again the file length, 8 in each case here, even when nothing is copied. The
// caller has to work out the copied count: from offset 5, 8 - 5 = 3 bytes arrive although 6 were
// asked for.
TEST_F(SettingsFilesTest, ReadFileBlockReadsByPositionAndReturnsTheLength)
{
    WriteFile("VornKW/Block.vorn", Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    const struct {
        const char* name;
        DWORD position;
        DWORD length;
        const char* buffer;  // 6 bytes, '.' untouched
    } cases[] = {
        {"from the start", 0, 4, "ABCD.."},
        {"from an offset, cut at the end", 5, 6, "FGH..."},
        {"from the end: nothing", 65535, 4, "......"},
        {"past the end: nothing", 20, 4, "......"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dots mark untouched places, so the comparison also shows that nothing is written
        // beyond the bytes read.
        std::string buffer(6, '.');
        EXPECT_EQ(ReadFileBlock(L"\\VornKW\\Block.vorn", buffer.data(), c.position, c.length), 8u);
        EXPECT_EQ(buffer, c.buffer);
    }
}

// Reading has a side effect: the missing file is created empty. The buffer keeps its contents, so
// callers should set their defaults before the call.
TEST_F(SettingsFilesTest, ReadFileBlockOfAMissingFileCreatesItEmpty)
{
    BYTE buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(ReadFileBlock(L"\\VornKW\\TimeQuery.vorn", buffer, 0, 4), 0u);
    EXPECT_TRUE(Exists("VornKW/TimeQuery.vorn"));
    EXPECT_TRUE(ReadFile("VornKW/TimeQuery.vorn").empty());
    EXPECT_EQ(buffer[0], 9);
}

// A failed open for reading does not prove that the file is missing. A routine that then created
// it anew would wipe its three bytes.
TEST_F(SettingsFilesTest, ReadFileBlockNeverEmptiesAFileItCannotRead)
{
    // Root ignores the permission bits, so the read would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteFile("VornKW/Locked.vorn", {1, 2, 3});
    // Mode 0200 allows writing but not reading: exactly the state in which creating the file again
    // would succeed and empty it.
    ASSERT_EQ(::chmod(Host("VornKW/Locked.vorn").c_str(), 0200), 0);
    BYTE buffer[3] = {};
    EXPECT_EQ(ReadFileBlock(L"\\VornKW\\Locked.vorn", buffer, 0, 3), 0u);
    ::chmod(Host("VornKW/Locked.vorn").c_str(), 0600);
    EXPECT_EQ(ReadFile("VornKW/Locked.vorn"), (Bytes{1, 2, 3}));
}

// Result 0 is also what a new or empty file gives, so the log message is what tells this failure
// apart. It differs between writing and reading.
TEST_F(SettingsFilesTest, BlockRoutinesThatCannotCreateTheFileSayWhy)
{
    const struct {
        const char* name;
        std::function<DWORD()> call;
        const char* message;
    } cases[] = {
        {"write", [] {
             const BYTE b = 1;
             return WriteFileBlock(L"\\NoSuchFolder\\x.vorn", &b, 0, 1);
         },
         "无法建立文件(WRITE)"},
        {"read", [] {
             BYTE b = 1;
             return ReadFileBlock(L"\\NoSuchFolder\\x.vorn", &b, 0, 1);
         },
         "无法建立文件(READ)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), 0u);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR!"), std::string::npos) << log;
    }
    EXPECT_FALSE(Exists("NoSuchFolder"));
}

// ---------------------------------------------------------------- display identity

Bytes IdentityBytes(BYTE kind)
{
    Bytes b = Pattern(19, 1);  // b0 = 1 ... b17 = 18
    b[18] = kind;
    return b;
}

// Two file bytes x and y pack into one as x * 16 + y: b0 = 1 and b1 = 2 give 0x12. Byte 18 equal
// to the number 10 selects the long form; 0, 11 and the character '1' give the other. Block bytes
// 54, 55, 60 and 61 are the same in both.
TEST_F(SettingsFilesTest, DisplayIdentityColumnsByByte18)
{
    //                              48    49    50    51    52    53    54    55    56    57  58    59  60 61
    const Bytes longForm = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0xDE, 15, 0x11, 18, 7, 12};
    // Here b10 is packed with 0 (11 * 16 = 0xB0), so what follows moves up by one file byte: byte
    // 56 is b11 and b12, 0xCD, where the long form has b12 and b13, 0xDE. Byte 58 shows the wrap:
    // 15 * 16 + 16 = 256 leaves 0x00.
    const Bytes otherForm = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xB0, 0xFF, 0xFF, 0xCD, 14, 0x00, 17, 7, 12};
    const struct {
        const char* name;
        Bytes file;
        BYTE kind;
        Bytes expected;
    } cases[] = {
        {"byte 18 is 10", IdentityBytes(10), 10, longForm},
        {"byte 18 is 0", IdentityBytes(0), 0, otherForm},
        {"byte 18 is '1'", IdentityBytes('1'), '1', otherForm},
        {"byte 18 is 11", IdentityBytes(11), 11, otherForm},
        {"a longer file reads its first 19 bytes", [] {
             Bytes b = IdentityBytes(10);
             b.insert(b.end(), {0xAA, 0xBB, 0xCC});
             return b;
         }(),
         10, longForm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("VornZN/KavoInfo.txt", c.file);
        for (int i = 40; i < 70; ++i)
            hub->ParamBlock[1][i] = 0x77;
        EXPECT_EQ(hub->LoadDisplayIdentity(), 1);
        EXPECT_EQ(hub->DisplayIdentityKind, c.kind);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(hub->ParamBlock[1][48 + i], c.expected[i]) << "byte " << 48 + i;
        // Bytes 47 and 62 border the 14 identity bytes and must keep the 0x77 filled in above.
        EXPECT_EQ(hub->ParamBlock[1][47], 0x77);
        EXPECT_EQ(hub->ParamBlock[1][62], 0x77);
    }
}

TEST_F(SettingsFilesTest, DisplayIdentityFromDigitText)
{
    // Pairs pack as x * 16 + y modulo 256, whatever the bytes are.
    const std::string text = "2024060112345678901";
    WriteFile("VornZN/KavoInfo.txt", Bytes(text.begin(), text.end()));
    hub->LoadDisplayIdentity();
    EXPECT_EQ(hub->DisplayIdentityKind, '1');
    // Characters are not turned into digits: 50 * 16 + 48 = 848, and modulo 256 that is 0x50.
    EXPECT_EQ(hub->ParamBlock[1][48], BYTE(('2' * 16 + '0') & 0xFF));
    // The last character is '1', not the number 10, so the other column applies: 51 * 16 = 816
    // gives 0x30.
    EXPECT_EQ(hub->ParamBlock[1][53], BYTE(('3' * 16) & 0xFF));  // other column: (b10, 0)
    EXPECT_EQ(hub->ParamBlock[1][57], '6');                    // b13
}

// The loader returns 1 in all five cases, so its result does not tell whether an identity was
// found; a kind of 0 and zero bytes do. The fixed bytes 0xFF, 0xFF, 7 and 12 are written
// regardless.
TEST_F(SettingsFilesTest, DisplayIdentityWithoutAWholeFileReadsZeros)
{
    const Bytes zeros = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 7, 12};
    const struct {
        const char* name;
        std::function<void()> prepare;
        Bytes expected;
        bool fileAfter;
    } cases[] = {
        {"missing file", [] {}, zeros, true},
        {"five bytes", [&] { WriteFile("VornZN/KavoInfo.txt", {0x1, 0x2, 0x3, 0x4, 0x5}); },
         Bytes{0x12, 0x34, 0x50, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 7, 12}, true},
        {"storage not ready", [] { SetStorageReady(false); }, zeros, false},
        // A text file read whole: past 1 MiB, or no file at all, it is not taken and kept as it is.
        {"over 1 MiB", [&] {
             Bytes b = IdentityBytes(10);
             // The file begins with a valid identity of kind 10, so the zeros expected here show
             // that it was refused for its size, one byte over the limit.
             b.resize(WHOLE_FILE_LIMIT + 1, '0');
             WriteFile("VornZN/KavoInfo.txt", b);
         },
         zeros, true},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(Host("VornZN/KavoInfo.txt").c_str(), 0644), 0); }, zeros, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Host("VornZN/KavoInfo.txt"));
        // Comes before prepare(), because the storage case switches the flag off and the cases
        // after it need it on.
        SetStorageReady(true);
        c.prepare();
        // Marks the old identity, so the zeros found later must have been written by this load and
        // are not just left alone.
        for (int i = 48; i < 62; ++i)
            hub->ParamBlock[1][i] = 0x77;
        hub->DisplayIdentityKind = 0x77;
        EXPECT_EQ(hub->LoadDisplayIdentity(), 1);
        EXPECT_EQ(hub->DisplayIdentityKind, 0);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(hub->ParamBlock[1][48 + i], c.expected[i]) << "byte " << 48 + i;
        // A missing file is created by the load, but not while storage is not ready. The oversized
        // file and the FIFO stay in place.
        EXPECT_EQ(Exists("VornZN/KavoInfo.txt"), c.fileAfter);
    }
}

// ---------------------------------------------------------------- ErrorInfo.vorn

TEST_F(SettingsFilesTest, DeleteErrorInfoFile)
{
    WriteFile("VornKW/ErrorInfo.vorn", {1, 2});
    // The result tells whether the file is gone afterwards, not whether this call removed it, so a
    // second call also returns 1.
    EXPECT_EQ(DeleteErrorInfoFile(), 1);
    EXPECT_FALSE(Exists("VornKW/ErrorInfo.vorn"));
    EXPECT_EQ(DeleteErrorInfoFile(), 1) << "nothing to delete is no failure";
}

// A folder under the file's name is a simple way to make the deletion fail, whatever user runs the
// test. The failure must show both in the result and in the log.
TEST_F(SettingsFilesTest, DeleteErrorInfoFileThatStaysReportsIt)
{
    std::filesystem::create_directories(Host("VornKW/ErrorInfo.vorn"));  // a folder is never deleted
    testing::internal::CaptureStderr();
    EXPECT_EQ(DeleteErrorInfoFile(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ErrorInfo.vorn"), std::string::npos) << log;
    EXPECT_TRUE(Exists("VornKW/ErrorInfo.vorn"));
}

}  // namespace
