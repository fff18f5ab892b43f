/*
 * Sets the shared machine state to its start values, starts the two threads that work on it, and
 * finds which received bytes have to be redrawn. StartUp runs InitMachineState before it creates a
 * thread, so the threads begin with filled fields. kItemPageRows is the compact form of
 * ItemPageTable, which RefreshItems looks up byte by byte. ParamBlock serves there as the shadow
 * of RxData: a difference leads to a copy and, on the requested page, to a draw.
 */
#include "machine/MachineState.h"

#include <algorithm>
#include <cstdio>
#include "machine/CanGlobals.h"
#include "machine/FaultDatabase.h"
#include "machine/LittleEndian.h"
#include "machine/ParamBlockStore.h"
#include "platform/Kernel.h"

CMachineState theMachineState;

namespace {

// Which page shows which received bytes. A row maps bytes first..last of a group, taken in
// groups of `width` consecutive bytes, to the listed page items in turn.
struct ItemPageRow {
    int group;
    int first;
    int last;
    int page;
    int width;
    // Needs (last - first) / width + 1 entries, at most 20. An entry left out of a row would be 0,
    // which is a real item and not "none".
    int items[20];
};

// Group 3, bytes 24 to 31, width 4, items {4, 8}: bytes 24 to 27 belong to item 4 and 28 to 31 to
// item 8. An item may have two ranges, as item 10 of page 3 does.
constexpr ItemPageRow kItemPageRows[] = {
    // group 0: the run page
    {0, 1, 4, 3, 4, {0}},
    {0, 5, 7, 3, 3, {1}},
    {0, 8, 9, 3, 2, {12}},
    {0, 22, 23, 3, 1, {8, 4}},
    {0, 32, 33, 3, 2, {6}},
    {0, 36, 37, 3, 2, {5}},
    {0, 48, 51, 3, 4, {7}},
    {0, 52, 55, 3, 4, {10}},
    {0, 60, 63, 3, 4, {10}},
    {0, 56, 58, 3, 1, {2, 3, 9}},
    // group 2
    {2, 24, 31, 8, 2, {0, 3, 1, 4}},
    {2, 32, 51, 42, 2, {0, 6, 1, 7, 2, 8, 3, 9, 4, 10}},
    {2, 52, 59, 8, 2, {2, 5, 6, 7}},
    {2, 60, 69, 42, 2, {12, 13, 14, 15, 16}},
    {2, 70, 70, 42, 1, {22}},
    {2, 72, 75, 42, 2, {5, 11}},
    // group 3
    {3, 4, 5, 9, 2, {1}},
    {3, 7, 7, 44, 1, {ITEM_BITS_1_TO_6}},
    {3, 8, 9, 39, 2, {0}},
    {3, 10, 14, 39, 1, {1, 2, 3, 4, 5}},
    {3, 15, 15, 9, 1, {2}},
    {3, 16, 19, 44, 2, {1, 2}},
    {3, 20, 21, 9, 2, {3}},
    {3, 22, 23, 9, 1, {6, 7}},
    {3, 24, 31, 9, 4, {4, 8}},
    {3, 32, 35, 9, 2, {10, 11}},
    {3, 36, 75, 10, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {3, 76, 79, 44, 2, {3, 4}},
    {3, 88, 95, 44, 2, {6, 7, 8, 9}},
    // group 4
    {4, 56, 59, 41, 1, {3, 4, 0, 1}},
    {4, 76, 77, 41, 1, {5, 6}},
    // groups 5 and 6: the same layout on pages 12/13 and 14/15
    {5, 8, 23, 12, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
    {5, 24, 31, 13, 2, {0, 1, 2, 3}},
    {5, 32, 63, 12, 2, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    {5, 64, 87, 13, 2, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    {5, 88, 91, 13, 2, {4, 5}},
    {6, 8, 23, 14, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
    {6, 24, 31, 15, 2, {0, 1, 2, 3}},
    {6, 32, 63, 14, 2, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    {6, 64, 87, 15, 2, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    {6, 88, 91, 15, 2, {4, 5}},
    // group 7
    {7, 32, 63, 16, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {7, 64, 87, 17, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    // group 10
    {10, 8, 10, 38, 1, {0, 1, 2}},
    {10, 11, 14, 38, 2, {3, 4}},
    {10, 15, 15, 38, 1, {5}},
    // group 13
    {13, 8, 8, 40, 1, {5}},
    {13, 9, 10, 40, 2, {2}},
    {13, 16, 39, 35, 2, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44}},
};

// Both are negative because item 0 is a real item; a default-constructed entry, {0, 0}, would not
// mean "none".
constexpr ITEM_PAGE_ENTRY kNoPage{-1, -1};

// Row 0 entries that ResetItemPageTableRow0 rewrites.
constexpr int kRow0ResetEntries = 76;

struct FontSpec {
    const wchar_t* face;
    int weight;
    int height;
};
// By index; created in the order below.
constexpr FontSpec kFonts[SHARED_FONTS] = {
    {L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
    {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20},
};
constexpr int kFontCreationOrder[SHARED_FONTS] = {0, 1, 2, 3, 7, 4, 5, 6, 8};

// Initial-parameter defaults of group 1, bytes 8 to 19.
constexpr BYTE kInitParamDefaults[12] = {0, 0, 0, 0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x56, 1, 0};

}  // namespace

CMachineState::CMachineState() = default;

CMachineState::~CMachineState()
{
    for (CFont& font : Fonts)
        if (font.GetSafeHandle())
            font.DeleteObject();
}

int CMachineState::StartUp()
{
    OpenFaultDatabase();
    // This nulls the device and thread handles and zeroes the data areas, so it has to come before
    // the devices are opened and the threads are created.
    InitMachineState();
    // Each device reports its own failure.
    OpenCanDevice();
    OpenKeyDevice();

    // The thread starts at once (flags 0) and may run before its handle is stored in the field
    // below. It works on this object through the passed pointer, so the object must outlive it.
    HANDLE canThread = CreateThread(nullptr, 0, &CMachineState::CanThreadProc, this, 0, nullptr);
    CanThreadHandle = canThread;
    if (!canThread) {
        MessageBox(nullptr, L"THE CAN RECV THREAD ERROR!", L"Error", MB_ICONSTOP);
        return 0;
    }
    HANDLE keyThread = CreateThread(nullptr, 0, &CMachineState::KeyThreadProc, this, 0, nullptr);
    KeyThreadHandle = keyThread;
    // Unlike the first failure, this one returns 0 with the CAN thread already running.
    if (!keyThread) {
        MessageBox(nullptr, L"THE KEY THREAD ERROR!", L"Error", MB_ICONSTOP);
        return 0;
    }
    return 1;
}

// The order counts: areas are zeroed, then defaults are written, then the files are loaded, so
// that a stored value can replace a default.
void CMachineState::InitMachineState()
{
    // 1. frame records, handles, identity kind
    RxFrame = CAN_FRAME{};
    TxFrame = CAN_FRAME{};
    CanHandle = nullptr;
    KeyHandle = nullptr;
    CanThreadHandle = nullptr;
    KeyThreadHandle = nullptr;
    DisplayIdentityKind = 0;

    // 2. data areas and switches
    for (auto& group : RxData)
        for (auto& byte : group)
            byte = 0;
    // With both areas zero, a byte received as 0 is no change for RefreshItems and causes no draw.
    for (auto& group : ParamBlock)
        for (auto& byte : group)
            byte = 0;
    OperatorCommandFlags = 0;
    std::fill(std::begin(SavedMachineConfig), std::end(SavedMachineConfig), BYTE{0});
    Language = 0;

    // 3. each parameter block names its group (11 to 13 keep 0)
    for (int g = 0; g <= 10; ++g)
        ParamBlock[g][0] = static_cast<BYTE>(g);

    // 4. display identity into group 1, bytes 48 to 61
    LoadDisplayIdentity();

    // 5. initial-parameter defaults
    for (int i = 0; i < 12; ++i)
        ParamBlock[1][8 + i] = kInitParamDefaults[i];
    ParamBlock[1][22] = 0;
    ParamBlock[1][23] = 0;
    ParamBlock[1][26] = 7;
    ParamBlock[1][27] = 1;

    // 6, 7
    ParamBlock[13][1] = 100;
    // Received value and shadow get the same number, so they start out equal and do not look
    // changed. 600 is 0x0258: byte 4 becomes 0x58 and byte 5 becomes 0x02.
    PutU16(&RxData[3][4], 600);
    PutU16(&ParamBlock[3][4], 600);
    PutU16(&RxData[3][20], 1000);
    PutU16(&ParamBlock[3][20], 1000);

    // 8. the stored initial parameters, up to three tries
    for (int attempt = 0; attempt < 3; ++attempt)
        if (LoadInitParams())
            break;

    // 9, 10
    LoadModifyFlags();
    LoadHoldPressureRecord();
    LoadDestroySupFlag();
    // Checked after the load, which may have replaced the default. Only 1 and 2 are kept; 0 or 3,
    // for example, becomes 1, the same value as in kInitParamDefaults.
    if (ParamBlock[1][18] == 0 || ParamBlock[1][18] > 2)
        ParamBlock[1][18] = 1;

    // 11. language and its folder
    LoadLanguage();

    // 12 - 14
    ShownDataGroup = NO_DATA_GROUP;
    KeyTargetWnd = nullptr;
    CreateSharedFonts();
    DisplayStatus = DISPLAY_CHANGING;

    // 15. which page shows which byte
    for (int g = 0; g < DATA_GROUPS; ++g)
        FillItemPageTable(g, 0, ITEM_TABLE_ITEMS - 1);
}

void CMachineState::CreateSharedFonts()
{
    for (int index : kFontCreationOrder) {
        const FontSpec& spec = kFonts[index];
        // Frees the old font before its slot is used again, so the function can be called
        // repeatedly.
        if (Fonts[index].GetSafeHandle())
            Fonts[index].DeleteObject();
        // A positive height asks for the cell height, and width 0 leaves the width to the font
        // mapper. A failure is only logged, and the loop goes on with the other fonts.
        if (!Fonts[index].CreateFont(spec.height, 0, 0, 0, spec.weight, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0x20,
                                     spec.face))
            fprintf(stderr, "machine state: font %d (%ls %d) could not be created\n", index, spec.face, spec.height);
    }
}

// Entries firstByte..lastByte of a group's row: none, then the table's entries in that range.
void CMachineState::FillItemPageTable(int group, int firstByte, int lastByte)
{
    // Clearing first removes entries of an earlier fill. The range is not checked here, so callers
    // must stay within 0 to 99.
    for (int i = firstByte; i <= lastByte; ++i)
        ItemPageTable[group][i] = kNoPage;
    for (const ItemPageRow& row : kItemPageRows) {
        if (row.group != group)
            continue;
        for (int byte = row.first; byte <= row.last; ++byte) {
            if (byte < firstByte || byte > lastByte)
                continue;
            // For group 2, byte 35 in the row starting at 32 with width 2: (35 - 32) / 2 = 1, so
            // items[1], which is item 6.
            ItemPageTable[group][byte] = ITEM_PAGE_ENTRY{row.page, row.items[(byte - row.first) / row.width]};
        }
    }
}

// The last byte listed for group 0 is 63, so this range covers all of its mapped entries.
void CMachineState::ResetItemPageTableRow0() { FillItemPageTable(0, 0, kRow0ResetEntries - 1); }

// The shadow is updated even when the item's page is not the requested one, so a page opened later
// gets no draw call for a change already taken over.
void CMachineState::RefreshItems(ItemDrawerThunk drawer, void* context, int group, int first, int last,
                                 COLORREF textColor, COLORREF backColor, bool clamp)
{
    if (group < 0 || group >= DATA_GROUPS)
        return;
    // Clamping changes the result for ranges wholly outside: 120 to 130 becomes 99 to 99 and entry
    // 99 is examined, while unclamped it becomes 120 to 99 and nothing happens.
    if (clamp) {
        first = std::clamp(first, 0, ITEM_TABLE_ITEMS - 1);
        last = std::clamp(last, 0, ITEM_TABLE_ITEMS - 1);
    }
    // Bytes outside the table are shown by no page, with or without clamping.
    first = std::max(first, 0);
    last = std::min(last, ITEM_TABLE_ITEMS - 1);
    if (first > last)
        return;

    const ITEM_PAGE_ENTRY* entries = ItemPageTable[group];
    Relaxed<BYTE>* received = RxData[group];
    Relaxed<BYTE>* shadow = ParamBlock[group];
    // Read once, so the whole pass works with one page even if the request changes meanwhile.
    const int requested = RequestedPage;

    for (int i = first; i <= last; ++i) {
        const ITEM_PAGE_ENTRY e = entries[i];
        if (e.page < 0 || e.item < 0)
            continue;
        // Read once into a local, because the CAN thread may write a new value at any moment; the
        // byte compared must also be the byte stored.
        const BYTE now = received[i];
        const BYTE old = shadow[i];
        if (e.item == ITEM_BITS_1_TO_6) {
            if ((now & 0x7E) == (old & 0x7E))
                continue;
            // Bits 0 and 7 of the shadow stay as they are: old 0x81 and received 0x42 give 0xC3.
            shadow[i] = static_cast<BYTE>((old & 0x81) | (now & 0x7E));
        } else {
            if (now == old)
                continue;
            // A value of several bytes is copied whole, as one store against the scheduler,
            // and drawn once.
            int end = i;
            // Extends upwards only, since lower bytes of the item compared equal. If byte 25 of
            // item 4 (bytes 24 to 27) differs, 25 to 27 are copied. The run also stops at last,
            // even inside a value.
            while (end < last && entries[end + 1].page == e.page && entries[end + 1].item == e.item)
                ++end;
            if (end == i) {
                shadow[i] = now;
            } else {
                // Large enough for any run, as i and end both lie within 0 to 99.
                BYTE value[ITEM_TABLE_ITEMS];
                value[0] = now;
                for (int k = i + 1; k <= end; ++k)
                    value[k - i] = received[k];
                StoreParamBytes(&shadow[i], value, end - i + 1);
                // Skips the bytes just stored; the loop's own increment then moves to the next
                // item.
                i = end;
            }
        }
        if (e.page == requested && drawer)
            drawer(context, e.item, textColor, backColor, 0);
    }
}

int CMachineState::TakeControllerParams()
{
    for (const auto& seen : InitParamFrameSeen)
        if (!seen)
            return 0;
    // The controller's bytes sit one place higher than the block's up to byte 20; block byte 20
    // keeps its own value.
    for (int i = 8; i <= 19; ++i)
        ParamBlock[1][i] = RxData[1][i + 1].load();
    // From here both sides use the same index. Above, block bytes 8 to 19 took received bytes 9 to
    // 20, so received byte 8 is not used.
    for (int i = 21; i <= 31; ++i)
        ParamBlock[1][i] = RxData[1][i].load();
    return 1;
}
