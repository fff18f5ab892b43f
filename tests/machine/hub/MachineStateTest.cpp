// The machine-state hub: start values, the item table, the changed-item refresh and the taking
// of the controller's initial parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "machine/CanGlobals.h"
#include "machine/MachineState.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/E2e.h"

namespace {

// A hub of its own on a fresh device root.
class HubTest : public ::testing::Test {
protected:
    // InitMachineState is left to the tests, so that each can first place files on the device or
    // plant old values. The root has to be set before any device file is read or written, as the
    // paths are relative to it.
    void SetUp() override
    {
        root = std::make_unique<testsupport::TempDir>("hub");
        std::filesystem::create_directories(root->Join("VornKW"));
        std::filesystem::create_directories(root->Join("VornZN"));
        SetDeviceRoot(root->path());
        SetStorageReady(true);
        // InitParamMissing, its notice and the frame-seen flags live outside the hub, so a new hub
        // alone would still see what an earlier test in the same process left there.
        ResetCanGlobals();
        hub = std::make_unique<CMachineState>();
    }
    void TearDown() override { SetStorageReady(true); }

    // Mode "wb" cuts an existing file to nothing, so a loop can write the same name again. The
    // ASSERT leaves only this helper: the calling test goes on, with the failure recorded.
    void WriteDeviceFile(const std::string& relative, const std::vector<BYTE>& bytes)
    {
        FILE* file = std::fopen(root->Join(relative).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // An empty list still creates a file of length zero. Its data() may be null, so it is not
        // handed to fwrite.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::unique_ptr<testsupport::TempDir> root;
    std::unique_ptr<CMachineState> hub;
};

// ---------------------------------------------------------------- start values

TEST_F(HubTest, StartValuesOnANewDevice)
{
    hub->InitMachineState();

    for (int g = 0; g < DATA_GROUPS; ++g)
        EXPECT_EQ(hub->ParamBlock[g][0], g <= 10 ? g : 0) << "group " << g;

    // Index i stands for byte 8 + i: the 0x10 is byte 11, the 0x56 byte 17 and the 1 at index 10
    // is byte 18.
    const BYTE initDefaults[12] = {0, 0, 0, 0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x56, 1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(hub->ParamBlock[1][8 + i], initDefaults[i]) << "byte " << 8 + i;
    EXPECT_EQ(hub->ParamBlock[1][22], 0);
    EXPECT_EQ(hub->ParamBlock[1][23], 0);
    EXPECT_EQ(hub->ParamBlock[1][26], 7);
    EXPECT_EQ(hub->ParamBlock[1][27], 1);
    EXPECT_EQ(hub->ParamBlock[13][1], 100);

    // 600 at bytes 4-5 and 1000 at bytes 20-21 of group 3, in both areas, little-endian
    for (auto* area : {hub->RxData[3], hub->ParamBlock[3]}) {
        // 600 is 0x0258, so byte 4 holds 0x58 and byte 5 holds 0x02; 1000 is 0x03E8, held as 0xE8
        // and 0x03. With the same value in both areas, the first refresh finds no change there.
        EXPECT_EQ(area[4] | (area[5] << 8), 600);
        EXPECT_EQ(area[20] | (area[21] << 8), 1000);
    }

    // 0 would not do as the start value: group 0 is the run page's, and BuildTxFrame would begin
    // its frame cycle.
    EXPECT_EQ(hub->ShownDataGroup, NO_DATA_GROUP);
    EXPECT_EQ(hub->DisplayStatus, 0);
    EXPECT_EQ(hub->KeyTargetWnd.load(), nullptr);
    EXPECT_EQ(hub->OperatorCommandFlags, 0);
    EXPECT_EQ(hub->Language, 0);
    EXPECT_EQ(hub->CanHandle.load(), nullptr);
    EXPECT_EQ(hub->KeyHandle.load(), nullptr);

    // InitParam.vorn is missing: the one-time notice is raised.
    EXPECT_EQ(InitParamMissing, 1);
    // This flag is used up: BuildTxFrame sets it back to 0 once the notice has gone out with group
    // 0 shown.
    EXPECT_EQ(InitParamMissingNotice, 1);
}

TEST_F(HubTest, StartClearsEarlierData)
{
    hub->RxData[0][10] = 0x33;
    hub->ParamBlock[12][5] = 0x44;
    hub->OperatorCommandFlags = 0x81;
    hub->TxFrame.Data[0] = 9;
    hub->InitMachineState();
    EXPECT_EQ(hub->RxData[0][10], 0);
    EXPECT_EQ(hub->ParamBlock[12][5], 0);
    EXPECT_EQ(hub->OperatorCommandFlags, 0);
    EXPECT_EQ(hub->TxFrame.Data[0], 0);
}

// Byte 18 of group 1 (InitParam.vorn byte 10) is always 1 or 2 after start.
TEST_F(HubTest, InitParamByte18IsOneOrTwoAfterStart)
{
    struct Case {
        // Only 1 and 2 are kept; the other stored values, below and above, all turn into 1.
        BYTE stored;
        BYTE expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {0xFF, 1}};
    for (const Case& c : cases) {
        // File byte 0 goes to byte 8 of group 1 and file byte 10 to byte 18. The default of byte 8
        // is 0, so reading 0x22 there proves that the file was taken.
        std::vector<BYTE> file(28, 0x22);
        file[10] = c.stored;
        WriteDeviceFile("VornKW/InitParam.vorn", file);
        ResetCanGlobals();
        hub->InitMachineState();
        EXPECT_EQ(hub->ParamBlock[1][18], c.expected) << "stored " << int(c.stored);
        EXPECT_EQ(hub->ParamBlock[1][8], 0x22);
        EXPECT_EQ(InitParamMissing, 0);
    }
}

TEST_F(HubTest, EmptyInitParamFileKeepsTheDefaults)
{
    // A file without bytes still counts as present, but it supplies nothing, so the built-in
    // values stay.
    WriteDeviceFile("VornKW/InitParam.vorn", {});
    hub->InitMachineState();
    EXPECT_EQ(hub->ParamBlock[1][11], 0x10);
    EXPECT_EQ(hub->ParamBlock[1][17], 0x56);
    EXPECT_EQ(hub->ParamBlock[1][18], 1);
    EXPECT_EQ(InitParamMissing, 0);  // the file exists
}

TEST_F(HubTest, FontsAreMadeAsTheTableSays)
{
    hub->InitMachineState();
    struct Font {
        // The row's position is the index in Fonts. When SHARED_FONTS grows, a row must be added,
        // because the rest of the array is zero-filled and a null face cannot be compared.
        const wchar_t* face;
        int weight;
        int height;
    } fonts[SHARED_FONTS] = {
        {L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
        {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20},
    };
    for (int i = 0; i < SHARED_FONTS; ++i) {
        ASSERT_NE(hub->Fonts[i].GetSafeHandle(), nullptr) << "font " << i;
        LOGFONT lf{};
        ASSERT_NE(hub->Fonts[i].GetLogFont(&lf), 0);
        EXPECT_EQ(lf.lfHeight, fonts[i].height) << "font " << i;
        EXPECT_EQ(lf.lfWeight, fonts[i].weight) << "font " << i;
        EXPECT_EQ(std::wstring(lf.lfFaceName), fonts[i].face) << "font " << i;
        EXPECT_EQ(lf.lfPitchAndFamily, 0x20);
        EXPECT_EQ(lf.lfItalic, 0);
    }
    // A second start makes them again instead of failing on the ones it holds.
    hub->InitMachineState();
    for (int i = 0; i < SHARED_FONTS; ++i)
        EXPECT_NE(hub->Fonts[i].GetSafeHandle(), nullptr);
}

// ---------------------------------------------------------------- ItemPageTable

struct EntryCase {
    // Group and byte index ItemPageTable; page and item are the entry expected there. -1 in both
    // marks a byte that no item shows.
    int group;
    int byte;
    int page;
    int item;
};

// A value of several bytes has the same entry in its bytes: bytes 1 and 4 of group 0 both give
// page 3, item 0, and byte 5 gives item 1. An item can also own separate places: item 10 of page 3
// stands at bytes 52 and 55 and again at 60 and 63, with other items between.
const EntryCase kEntryCases[] = {
    // the first and last byte of each row, and bytes between multi-byte values
    {0, 0, -1, -1},   {0, 1, 3, 0},     {0, 4, 3, 0},     {0, 5, 3, 1},     {0, 7, 3, 1},     {0, 8, 3, 12},
    {0, 9, 3, 12},    {0, 10, -1, -1},  {0, 22, 3, 8},    {0, 23, 3, 4},    {0, 32, 3, 6},    {0, 33, 3, 6},
    {0, 36, 3, 5},    {0, 48, 3, 7},    {0, 51, 3, 7},    {0, 52, 3, 10},   {0, 55, 3, 10},   {0, 56, 3, 2},
    {0, 57, 3, 3},    {0, 58, 3, 9},    {0, 59, -1, -1},  {0, 60, 3, 10},   {0, 63, 3, 10},   {0, 64, -1, -1},
    {2, 24, 8, 0},    {2, 26, 8, 3},    {2, 28, 8, 1},    {2, 30, 8, 4},    {2, 31, 8, 4},    {2, 32, 42, 0},
    {2, 34, 42, 6},   {2, 50, 42, 10},  {2, 52, 8, 2},    {2, 58, 8, 7},    {2, 60, 42, 12},  {2, 68, 42, 16},
    {2, 70, 42, 22},  {2, 71, -1, -1},  {2, 72, 42, 5},   {2, 75, 42, 11},  {3, 4, 9, 1},     {3, 5, 9, 1},
    {3, 6, -1, -1},   {3, 7, 44, 99},   {3, 8, 39, 0},    {3, 10, 39, 1},   {3, 14, 39, 5},   {3, 15, 9, 2},
    {3, 16, 44, 1},   {3, 18, 44, 2},   {3, 20, 9, 3},    {3, 22, 9, 6},    {3, 23, 9, 7},    {3, 24, 9, 4},
    {3, 27, 9, 4},    {3, 28, 9, 8},    {3, 32, 9, 10},   {3, 34, 9, 11},   {3, 36, 10, 0},   {3, 75, 10, 19},
    {3, 76, 44, 3},   {3, 79, 44, 4},   {3, 80, -1, -1},  {3, 88, 44, 6},   {3, 95, 44, 9},   {4, 56, 41, 3},
    {4, 57, 41, 4},   {4, 58, 41, 0},   {4, 59, 41, 1},   {4, 76, 41, 5},   {4, 77, 41, 6},   {5, 8, 12, 0},
    {5, 23, 12, 7},   {5, 24, 13, 0},   {5, 31, 13, 3},   {5, 32, 12, 8},   {5, 63, 12, 23},  {5, 64, 13, 6},
    {5, 87, 13, 17},  {5, 88, 13, 4},   {5, 91, 13, 5},   {6, 8, 14, 0},    {6, 24, 15, 0},   {6, 63, 14, 23},
    {6, 91, 15, 5},   {7, 32, 16, 0},   {7, 63, 16, 15},  {7, 64, 17, 0},   {7, 87, 17, 11},  {10, 8, 38, 0},
    {10, 10, 38, 2},  {10, 11, 38, 3},  {10, 14, 38, 4},  {10, 15, 38, 5},  {13, 8, 40, 5},   {13, 9, 40, 2},
    {13, 10, 40, 2},  {13, 16, 35, 0},  {13, 18, 35, 4},  {13, 38, 35, 44}, {13, 39, 35, 44}, {13, 40, -1, -1},
};

TEST_F(HubTest, ItemPageTableAfterStart)
{
    hub->InitMachineState();
    for (const EntryCase& c : kEntryCases) {
        const ITEM_PAGE_ENTRY& e = hub->ItemPageTable[c.group][c.byte];
        EXPECT_EQ(e.page, c.page) << "group " << c.group << " byte " << c.byte;
        EXPECT_EQ(e.item, c.item) << "group " << c.group << " byte " << c.byte;
    }
    for (int g : {1, 8, 9, 11, 12})
        for (int i = 0; i < ITEM_TABLE_ITEMS; ++i)
            EXPECT_TRUE(hub->ItemPageTable[g][i].page < 0 && hub->ItemPageTable[g][i].item < 0)
                << "group " << g << " byte " << i;
}

TEST_F(HubTest, ResetItemPageTableRow0WritesEntries0To75)
{
    hub->InitMachineState();
    // Page 77 does not occur among the expected entries, so an entry that still holds it
    // afterwards was not written by the reset.
    for (int i = 0; i < ITEM_TABLE_ITEMS; ++i)
        hub->ItemPageTable[0][i] = ITEM_PAGE_ENTRY{77, 7};
    hub->ItemPageTable[2][24] = ITEM_PAGE_ENTRY{77, 7};

    hub->ResetItemPageTableRow0();

    for (const EntryCase& c : kEntryCases) {
        if (c.group != 0)
            continue;
        EXPECT_EQ(hub->ItemPageTable[0][c.byte].page, c.page) << "byte " << c.byte;
        EXPECT_EQ(hub->ItemPageTable[0][c.byte].item, c.item) << "byte " << c.byte;
    }
    EXPECT_EQ(hub->ItemPageTable[0][75].page, -1);
    EXPECT_EQ(hub->ItemPageTable[0][76].page, 77);  // beyond entry 75: untouched
    EXPECT_EQ(hub->ItemPageTable[0][99].page, 77);
    EXPECT_EQ(hub->ItemPageTable[2][24].page, 77);  // other rows: untouched
}

// ---------------------------------------------------------------- RefreshChangedItems

struct DrawCall {
    int item;
    COLORREF text;
    COLORREF back;
    BYTE flag;
};

// Stands for a page: its DrawItem records the calls.
class RecordingPage {
public:
    void DrawItem(int item, COLORREF text, COLORREF back, BYTE flag) { calls.push_back({item, text, back, flag}); }
    std::vector<DrawCall> calls;
};

class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub = std::make_unique<CMachineState>();
        // Only what Map sets below counts as an item. InitMachineState is not called, so none of
        // its table rows or start values take part.
        for (auto& row : hub->ItemPageTable)
            for (auto& e : row)
                e = ITEM_PAGE_ENTRY{-1, -1};
        // A small page 50 in group 4: a two-byte item 1 at bytes 10-11, a one-byte item 2 at 12,
        // a bit item at 13, a four-byte item 3 at 20-23, and item 4 of page 51 at byte 30.
        Map(4, 10, 11, 50, 1);
        Map(4, 12, 12, 50, 2);
        Map(4, 13, 13, 50, ITEM_BITS_1_TO_6);
        Map(4, 20, 23, 50, 3);
        Map(4, 30, 30, 51, 4);
        // Items 5 and 6 sit on the first and the last byte of the row, where the range tests can
        // see whether an end was clamped or cut off.
        Map(4, 0, 0, 50, 5);
        Map(4, 99, 99, 50, 6);
        hub->RequestedPage = 50;
    }
    // Both ends are included. A run of equal entries is what makes neighbouring bytes one value,
    // such as 20 to 23 for item 3.
    void Map(int group, int first, int last, int page, int item)
    {
        for (int i = first; i <= last; ++i)
            hub->ItemPageTable[group][i] = ITEM_PAGE_ENTRY{page, item};
    }
    // Runs one of the two refresh methods on group 4 and returns the item numbers in the order of
    // drawing. Earlier calls are dropped first, so the result is that of this call alone.
    std::vector<int> Refresh(int first, int last, bool clamp = true)
    {
        page.calls.clear();
        if (clamp)
            hub->RefreshChangedItems(&RecordingPage::DrawItem, &page, 4, first, last, 0x0000FF, 0xFF0000);
        else
            hub->RefreshChangedItemsUnclamped(&RecordingPage::DrawItem, &page, 4, first, last, 0x0000FF, 0xFF0000);
        std::vector<int> items;
        for (const DrawCall& c : page.calls)
            items.push_back(c.item);
        return items;
    }

    std::unique_ptr<CMachineState> hub;
    RecordingPage page;
};

TEST_F(RefreshTest, MultiByteItemIsCopiedWholeAndDrawnOnce)
{
    struct Case {
        const char* name;
        std::vector<int> changed;  // received bytes that differ from their shadow
        int item;
    } cases[] = {
        {"second byte alone changed", {11}, 1},
        {"both bytes changed", {10, 11}, 1},
        {"first byte alone changed", {10}, 1},
        {"last of four bytes changed", {23}, 3},
        {"first and third of four changed", {20, 22}, 3},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 40; ++i) {
            hub->RxData[4][i] = static_cast<BYTE>(0x40 + i);
            hub->ParamBlock[4][i] = static_cast<BYTE>(0x40 + i);
        }
        for (int b : c.changed)
            hub->RxData[4][b] = static_cast<BYTE>(0x90 + b);
        // One entry in the result means one draw, even when two bytes of the value changed: bytes
        // 20 and 22 give item 3 once.
        EXPECT_EQ(Refresh(0, 99), std::vector<int>{c.item}) << c.name;
        for (int b = 0; b < 40; ++b)
            EXPECT_EQ(hub->ParamBlock[4][b], hub->RxData[4][b]) << c.name << ", byte " << b;
    }
}

TEST_F(RefreshTest, BitItemComparesOnlyBits1To6)
{
    struct Case {
        // The item is compared and copied with mask 0x7E: the shadow keeps its own bits 0 and 7
        // and takes bits 1 to 6 as received. For 0x81 and 0x02 that is 0x81 | 0x02 = 0x83; for
        // 0x00 and 0xFF it is 0x7E.
        BYTE shadow;
        BYTE received;
        bool drawn;
        BYTE shadowAfter;
    } cases[] = {
        {0x00, 0x01, false, 0x00},  // bit 0 only
        {0x00, 0x80, false, 0x00},  // bit 7 only
        {0x81, 0x00, false, 0x81},
        {0x81, 0x02, true, 0x83},  // bit 1 taken, bits 0 and 7 kept
        {0x00, 0xFF, true, 0x7E},
        {0xFF, 0x00, true, 0x81},
    };
    for (const Case& c : cases) {
        hub->ParamBlock[4][13] = c.shadow;
        hub->RxData[4][13] = c.received;
        const std::vector<int> drawn = Refresh(13, 13);
        EXPECT_EQ(!drawn.empty(), c.drawn) << std::hex << int(c.shadow) << " " << int(c.received);
        // Checked also when nothing is drawn: a difference in bit 0 or 7 alone must not reach the
        // shadow.
        EXPECT_EQ(hub->ParamBlock[4][13], c.shadowAfter) << std::hex << int(c.shadow) << " " << int(c.received);
    }
}

TEST_F(RefreshTest, RangeIsClampedInto0To99)
{
    struct Case {
        // Each end is clamped on its own: -5..10 becomes 0..10 and draws items 5 and 1, while
        // 100..200 becomes 99..99 and still draws item 6. Item 4 at byte 30 changes in each case
        // too but is missing from the results, as it belongs to page 51.
        int first;
        int last;
        std::vector<int> drawn;
    } cases[] = {
        {88, 120, {6}},
        {-5, 10, {5, 1}},
        {-5, -1, {5}},      // both clamp to 0
        {100, 200, {6}},    // both clamp to 99
        {12, 11, {}},       // first > last
        {0, 99, {5, 1, 2, 3, 6}},
    };
    for (const Case& c : cases) {
        for (int i : {0, 10, 12, 20, 30, 99})
            hub->RxData[4][i] = static_cast<BYTE>(hub->ParamBlock[4][i] + 1);
        EXPECT_EQ(Refresh(c.first, c.last), c.drawn) << c.first << ".." << c.last;
        // put everything back in step for the next case
        for (int i = 0; i < 100; ++i)
            hub->ParamBlock[4][i] = hub->RxData[4][i].load();
    }
}

TEST_F(RefreshTest, UnclampedTwinActsOnTheTableOnly)
{
    struct Case {
        // Here bytes outside the row are passed over, not pulled to its edge. 150..120 draws
        // nothing, whereas clamping would turn it into 99..99 and draw item 6. 88..120 still
        // reaches byte 99.
        int first;
        int last;
        std::vector<int> drawn;
    } cases[] = {
        {88, 95, {}},
        {88, 120, {6}},
        {-5, 10, {5, 1}},
        {-50, 500, {5, 1, 2, 3, 6}},
        {150, 120, {}},
    };
    for (const Case& c : cases) {
        for (int i : {0, 10, 12, 20, 30, 99})
            hub->RxData[4][i] = static_cast<BYTE>(hub->ParamBlock[4][i] + 1);
        EXPECT_EQ(Refresh(c.first, c.last, false), c.drawn) << c.first << ".." << c.last;
        for (int i = 0; i < 100; ++i)
            hub->ParamBlock[4][i] = hub->RxData[4][i].load();
    }
    // Nothing outside the row was touched.
    EXPECT_EQ(hub->ParamBlock[5][0], 0);
}

TEST_F(RefreshTest, AnotherPagesItemIsCopiedButNotDrawn)
{
    // The shadow is taken over whichever page is requested. A page opened later therefore gets no
    // draw for this value and has to show what is there by itself.
    hub->RxData[4][30] = 7;
    EXPECT_TRUE(Refresh(0, 99).empty());
    EXPECT_EQ(hub->ParamBlock[4][30], 7);
    hub->RequestedPage = 51;
    EXPECT_TRUE(Refresh(0, 99).empty());  // already taken over: no change left
    hub->RxData[4][30] = 8;
    EXPECT_EQ(Refresh(0, 99), std::vector<int>{4});
}

TEST_F(RefreshTest, RangeEndingInsideAValueCopiesOnlyUpToTheEnd)
{
    // Both bytes of item 1 change, but the range stops at byte 10. Byte 11 keeps its old shadow,
    // so the difference is not lost; the price is a second draw of the same item when a later
    // range reaches it.
    hub->RxData[4][10] = 1;
    hub->RxData[4][11] = 2;
    EXPECT_EQ(Refresh(0, 10), std::vector<int>{1});
    EXPECT_EQ(hub->ParamBlock[4][10], 1);
    EXPECT_EQ(hub->ParamBlock[4][11], 0);
    // The rest of the value counts as a change of its own on the next call.
    EXPECT_EQ(Refresh(11, 11), std::vector<int>{1});
    EXPECT_EQ(hub->ParamBlock[4][11], 2);
}

TEST_F(RefreshTest, DrawerGetsColoursAndFlagZero)
{
    hub->RxData[4][12] = 5;
    Refresh(0, 99);
    ASSERT_EQ(page.calls.size(), 1u);
    EXPECT_EQ(page.calls[0].item, 2);
    EXPECT_EQ(page.calls[0].text, 0x0000FFu);
    EXPECT_EQ(page.calls[0].back, 0xFF0000u);
    EXPECT_EQ(page.calls[0].flag, 0);
}

TEST_F(RefreshTest, UnchangedItemsDrawNothing)
{
    for (int i = 0; i < 100; ++i) {
        hub->RxData[4][i] = static_cast<BYTE>(i * 3);
        hub->ParamBlock[4][i] = static_cast<BYTE>(i * 3);
    }
    EXPECT_TRUE(Refresh(0, 99).empty());
}

TEST_F(RefreshTest, GroupOutsideTheTableDoesNothing)
{
    // -1 and 14 are the nearest indexes outside groups 0 to 13. Both methods must turn such a
    // group away before indexing a row with it.
    for (int group : {-1, 14, 200}) {
        page.calls.clear();
        hub->RefreshChangedItems(&RecordingPage::DrawItem, &page, group, 0, 99, 0, 0);
        hub->RefreshChangedItemsUnclamped(&RecordingPage::DrawItem, &page, group, 0, 99, 0, 0);
        EXPECT_TRUE(page.calls.empty());
    }
}

// ---------------------------------------------------------------- TakeControllerParams

TEST_F(HubTest, TakeControllerParamsWaitsForAllThreeFrames)
{
    for (int i = 0; i < 40; ++i)
        hub->RxData[1][i] = static_cast<BYTE>(0xA0 + i);
    hub->ParamBlock[1][20] = 0x5C;
    // The flags add up over the loop: first A alone, then A and B, and neither is enough for a
    // copy.
    for (int seen : {INITPARAM_SEEN_A, INITPARAM_SEEN_B}) {
        InitParamFrameSeen[seen] = 1;
        EXPECT_EQ(hub->TakeControllerParams(), 0);
        EXPECT_EQ(hub->ParamBlock[1][8], 0);
    }
    InitParamFrameSeen[INITPARAM_SEEN_C] = 1;
    EXPECT_EQ(hub->TakeControllerParams(), 1);
    // These bytes are filled from one place further on: received byte 9 (0xA9) goes to byte 8 and
    // received byte 20 (0xB4) to byte 19.
    for (int i = 8; i <= 19; ++i)
        EXPECT_EQ(hub->ParamBlock[1][i], 0xA0 + i + 1) << "byte " << i;
    EXPECT_EQ(hub->ParamBlock[1][20], 0x5C);  // whatever RxData[1][20] holds
    // From byte 21 on the indexes agree again, so byte 21 gets 0xB5. The copy ends at 31: received
    // byte 32 holds 0xC0 and stays behind.
    for (int i = 21; i <= 31; ++i)
        EXPECT_EQ(hub->ParamBlock[1][i], 0xA0 + i) << "byte " << i;
    EXPECT_EQ(hub->ParamBlock[1][32], 0);

    // The flags stay: a later call copies again.
    hub->RxData[1][9] = 0x01;
    EXPECT_EQ(hub->TakeControllerParams(), 1);
    EXPECT_EQ(hub->ParamBlock[1][8], 0x01);
}


// ---------------------------------------------------------------- start-up as the controller sees it

// Calls the schedule until the frame with this identifier is built; false after 200 calls.
bool BuildUntil(CMachineState& hub, DWORD id)
{
    // The limit turns a frame that is not sent into a failed check instead of an endless loop.
    for (int i = 0; i < 200; ++i) {
        hub.BuildTxFrame();
        if (hub.TxFrame.GetId() == id)
            return true;
    }
    return false;
}
std::vector<BYTE> TxData(const CMachineState& hub) { return std::vector<BYTE>(hub.TxFrame.Data, hub.TxFrame.Data + 8); }

TEST_F(HubTest, IdentityFromTheFileTravelsInTheRunPagesFrames)
{
    std::vector<BYTE> identity;
    for (int i = 0; i < 18; ++i)
        identity.push_back(static_cast<BYTE>(i));
    identity.push_back(10);  // byte 18: the long layout
    WriteDeviceFile("VornZN/KavoInfo.txt", identity);
    hub->InitMachineState();
    hub->ShownDataGroup = 0;
    hub->DisplayStatus = DISPLAY_SHOWN;

    ASSERT_TRUE(BuildUntil(*hub, CanId(0x13, 0x04)));
    // File bytes 0 to 11 are packed two to a byte, the first one high: 0 and 1 give 0x01, 10 and
    // 11 give 0xAB. The last two bytes are filled with 0xFF. Bytes 12 and 13 follow in the third
    // frame below as 0xCD.
    EXPECT_EQ(TxData(*hub), (std::vector<BYTE>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xFF, 0xFF}));
    ASSERT_TRUE(BuildUntil(*hub, CanId(0x13, 0x03)));
    // File bytes 15 and 16 are joined as 15 * 16 + 16 = 256, which does not fit into a byte and
    // leaves 0. File byte 17 follows as it is.
    EXPECT_EQ(TxData(*hub), (std::vector<BYTE>{7, 12, 0, 0, 0x00 /*15 * 16 + 16*/, 17, 0, 0}));
    ASSERT_TRUE(BuildUntil(*hub, CanId(0x13, 0x05)));
    EXPECT_EQ(TxData(*hub), (std::vector<BYTE>{0xCD, 14, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hub->DisplayIdentityKind, 10);
}

TEST_F(HubTest, MissingInitParamFileIsReportedOnceGroup0IsShown)
{
    struct Case {
        bool fileThere;
        int notices;
    } cases[] = {{false, 1}, {true, 0}};
    // The missing file has to come first, because a file once written stays in the root.
    for (const Case& c : cases) {
        if (c.fileThere)
            WriteDeviceFile("VornKW/InitParam.vorn", std::vector<BYTE>(28, 1));
        ResetCanGlobals();
        hub->InitMachineState();
        for (int i = 0; i < 50; ++i)  // no page yet
            hub->BuildTxFrame();
        hub->ShownDataGroup = 0;
        hub->DisplayStatus = DISPLAY_SHOWN;
        int notices = 0;
        DWORD previous = 0;
        // 800 calls are 100 rounds of the eight-step group-0 cycle, so a notice that came back
        // would be counted again.
        for (int i = 0; i < 800; ++i) {
            hub->BuildTxFrame();
            const DWORD id = hub->TxFrame.GetId();
            // A step without a frame leaves the last one in TxFrame, so the same identifier twice
            // in a row counts as one sending.
            if (id == CanId(0x11, 0x07) && previous != id) {
                EXPECT_EQ(hub->TxFrame.Data[0], 2);
                ++notices;
            }
            previous = id;
        }
        EXPECT_EQ(notices, c.notices) << (c.fileThere ? "file there" : "file missing");
        EXPECT_EQ(InitParamMissingNotice, 0);
    }
}

}  // namespace
