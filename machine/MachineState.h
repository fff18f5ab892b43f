#pragma once
// The machine-state hub: everything the controller link, the key thread and the pages share.
//
// Threads: the CAN thread writes RxData, the frame counters, the pressure-hold record and its
// frame records; the user-interface thread writes the page fields and ParamBlock. Nothing is
// locked: every field that two threads touch is a Relaxed<T> (single bytes and aligned 16- and
// 32-bit values, each read and written whole), so a reader may see a frame half updated but
// never a torn value. Fields that only the user-interface thread touches (the file images, the
// text tables, the fonts, ItemPageTable) are plain.
#include <cstdint>
#include "platform/CString.h"
#include "platform/Gdi.h"
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"

class CWnd;

// ---- sizes
constexpr int DATA_GROUPS = 14;         // data groups 0 to 13
constexpr int RX_GROUP_BYTES = 500;     // received bytes per group
constexpr int PARAM_BLOCK_BYTES = 100;  // parameter block bytes per group
constexpr int ITEM_TABLE_ITEMS = 100;   // ItemPageTable entries per group
constexpr int SHARED_FONTS = 9;
constexpr int HOLD_RECORD_BYTES = 86;   // SysSupPress.vorn
constexpr int HOLD_BOOM_SLOTS = 12;
// The entries of HoldPressureRecord: the main cylinder's two 7-byte stamps (0, 1), then the
// 3-byte start and done dates of each boom slot k (2 + 2k, 3 + 2k).
constexpr int HOLD_RECORD_ENTRIES = 2 + 2 * HOLD_BOOM_SLOTS;
constexpr int HoldEntryOffset(int entry) { return entry < 2 ? 7 * entry : 14 + 3 * (entry - 2); }
constexpr int HoldEntryBytes(int entry) { return entry < 2 ? 7 : 3; }
constexpr int HoldSlotStartEntry(int slot) { return 2 + 2 * slot; }
constexpr int HoldSlotDoneEntry(int slot) { return 3 + 2 * slot; }
constexpr int INCL_ALARM_RECORDS = 100;

// The parameter groups with a status byte (byte 7), in the order the controller's group status
// frame and ModifyFlag.vorn carry them.
constexpr int STATUS_GROUP_COUNT = 6;
constexpr int kStatusGroups[STATUS_GROUP_COUNT] = {3, 4, 5, 6, 7, 10};
constexpr int PARAM_STATUS_BYTE = 7;

// ---- language text tables (texts by page number; the loader checks every index)
// Lines, soft keys and values hold pages 0 to TEXT_PAGES - 1; titles, whose section offset may
// reach further, hold pages 0 to TITLE_TEXT_PAGES - 1.
constexpr int TEXT_PAGES = 46;
constexpr int TITLE_TEXT_PAGES = 54;
constexpr int TITLE_VARIANTS = 10;
constexpr int LINES_PER_PAGE = 50;
constexpr int LINE_VARIANTS = 10;
constexpr int KEYS_PER_PAGE = 6;
constexpr int KEY_VARIANTS = 5;
constexpr int VALUES_PER_PAGE = 40;
constexpr int VALUE_VARIANTS = 20;
constexpr int PAGE_TITLE_ENTRIES = TITLE_TEXT_PAGES * TITLE_VARIANTS;
constexpr int PAGE_LINE_ENTRIES = TEXT_PAGES * LINES_PER_PAGE * LINE_VARIANTS;
constexpr int SOFT_KEY_ENTRIES = TEXT_PAGES * KEYS_PER_PAGE * KEY_VARIANTS;
constexpr int ITEM_VALUE_ENTRIES = TEXT_PAGES * VALUES_PER_PAGE * VALUE_VARIANTS;

// ---- the soft keys (active low; two keys held clear two bits)
constexpr BYTE KEYCODE_F1 = 0xF7;
constexpr BYTE KEYCODE_F2 = 0xFB;
constexpr BYTE KEYCODE_F3 = 0xDF;
constexpr BYTE KEYCODE_F4 = 0xEF;
constexpr BYTE KEYCODE_F5 = 0x7F;
constexpr BYTE KEYCODE_F6 = 0xBF;
constexpr BYTE KEYCODE_NONE = 0xFF;

// The key message (WM_USER + 1): wParam the 4-byte key state as read, lParam the bytes read.
constexpr UINT WM_KEYSTATE = 0x0400 + 1;

// ---- DisplayStatus values
constexpr BYTE DISPLAY_CHANGING = 0x00;
constexpr BYTE DISPLAY_SHOWN = 0x11;
constexpr BYTE DISPLAY_SENDING = 0x55;

// ShownDataGroup while no page is shown.
constexpr BYTE NO_DATA_GROUP = 15;

// The frame record of the "CAN1:" driver, 12 bytes:
//   0-3   identifier, little-endian; bit 31 marks an extended (29-bit) identifier
//   4-11  data bytes d0 to d7
// There is no length byte.
constexpr int CAN_FRAME_BYTES = 12;
struct CAN_FRAME {
    BYTE Id[4] = {};
    BYTE Data[8] = {};

    DWORD GetId() const
    {
        return static_cast<DWORD>(Id[0]) | (static_cast<DWORD>(Id[1]) << 8) | (static_cast<DWORD>(Id[2]) << 16) |
               (static_cast<DWORD>(Id[3]) << 24);
    }
    void SetId(DWORD id)
    {
        Id[0] = static_cast<BYTE>(id);
        Id[1] = static_cast<BYTE>(id >> 8);
        Id[2] = static_cast<BYTE>(id >> 16);
        Id[3] = static_cast<BYTE>(id >> 24);
    }
    BYTE GroupByte() const { return Id[1]; }
    BYTE MessageByte() const { return Id[0]; }
};
static_assert(sizeof(CAN_FRAME) == CAN_FRAME_BYTES, "the driver's record is 12 bytes");

// The identifiers of the display: 0x1C1F, then the group byte and the message byte; sent with
// the extended bit (0x9C1Fxxxx).
constexpr DWORD CAN_ID_BASE = 0x1C1F0000u;
constexpr DWORD CAN_ID_EXTENDED = 0x80000000u;
constexpr DWORD CanId(BYTE group, BYTE message)
{
    return CAN_ID_EXTENDED | CAN_ID_BASE | (static_cast<DWORD>(group) << 8) | message;
}

// Which page shows a received byte and under which of its items. page or item below 0: none.
// Item 99: only bits 1 to 6 of the byte count.
constexpr int ITEM_BITS_1_TO_6 = 99;
struct ITEM_PAGE_ENTRY {
    int page = 0;
    int item = 0;
};

// One inclinometer alarm event, as stored in InclAlarRecdTxt.vorn.
struct InclAlarmRecord {
    DWORD year = 0;
    DWORD month = 0;
    DWORD day = 0;
    DWORD hour = 0;
    DWORD minute = 0;
    DWORD second = 0;
    DWORD choice = 0;  // 1 ignore, 0 retract
};

// A page's item drawer as RefreshChangedItems calls it: (context, item, text colour, back
// colour, flag). The template overload binds a page's member function to this shape.
typedef void (*ItemDrawerThunk)(void* context, int item, COLORREF textColor, COLORREF backColor, BYTE flag);

class CMachineState {
public:
    CMachineState();
    ~CMachineState();
    CMachineState(const CMachineState&) = delete;
    CMachineState& operator=(const CMachineState&) = delete;

    // ---- fields, in declaration order
    Relaxed<BYTE> FaultDbReopen;
    Relaxed<BYTE> HoldStampFlags[2];
    Relaxed<BYTE> HoldBoomFlags[2 * HOLD_BOOM_SLOTS];
    // SysSupPress.vorn; written by the decoder on the CAN thread, read by the pressure-hold
    // pages. Copy it to a plain buffer before handing it to stdio.
    Relaxed<BYTE> HoldPressureRecord[HOLD_RECORD_BYTES];
    // 1 once an entry of the record was taken. Kept apart from the bytes: a stamp taken before
    // the controller's clock came is all zero, and the year 2048 has a zero low byte. Loading
    // the file counts an entry with any byte set as taken.
    Relaxed<BYTE> HoldRecordTaken[HOLD_RECORD_ENTRIES];
    Relaxed<BYTE> DestroySupFlag;
    DWORD InclAlarmCount = 0;
    InclAlarmRecord InclAlarmRecords[INCL_ALARM_RECORDS];
    Relaxed<BYTE> InclAlarmShown;
    Relaxed<BYTE> IdentityBCount;
    CString LanguageFolder;
    CString StringBoxName;
    CString SectionNumberText;
    CString PageTitleTexts[PAGE_TITLE_ENTRIES];
    CString PageLineTexts[PAGE_LINE_ENTRIES];
    CString SoftKeyTexts[SOFT_KEY_ENTRIES];
    CString ItemValueTexts[ITEM_VALUE_ENTRIES];
    Relaxed<BYTE> Language;
    Relaxed<BYTE> MeteringState;
    Relaxed<BYTE> RxData[DATA_GROUPS][RX_GROUP_BYTES];
    Relaxed<BYTE> ParamBlock[DATA_GROUPS][PARAM_BLOCK_BYTES];
    Relaxed<BYTE> OperatorCommandFlags;
    Relaxed<BYTE> ControllerRunFlags[4];
    Relaxed<BYTE> MachineConfig2[2];
    Relaxed<BYTE> RequestedPage;
    Relaxed<BYTE> ShownDataGroup;
    Relaxed<HWND> KeyTargetWnd;
    CFont Fonts[SHARED_FONTS];
    Relaxed<BYTE> DisplayStatus;
    ITEM_PAGE_ENTRY ItemPageTable[DATA_GROUPS][ITEM_TABLE_ITEMS];
    BYTE SavedMachineConfig[4] = {};
    BYTE ModifyFlags[10] = {};
    Relaxed<BYTE> DisplayIdentityKind;
    Relaxed<BYTE> PopupAlarmAccepted;
    Relaxed<BYTE> PopupAlarmMode;
    Relaxed<BYTE> PopupAlarmPressCount;
    Relaxed<BYTE> ForcedRotationOn;
    Relaxed<BYTE> ForcedRotationLogged;
    Relaxed<DWORD> LastServiceHours;
    Relaxed<DWORD> ServiceAgeBase;
    CAN_FRAME RxFrame;  // the CAN thread's own
    CAN_FRAME TxFrame;  // the CAN thread's own; keeps its contents until overwritten
    Relaxed<HANDLE> CanHandle;
    Relaxed<HANDLE> KeyHandle;
    Relaxed<HANDLE> CanThreadHandle;
    Relaxed<HANDLE> KeyThreadHandle;

    // ---- start-up and the hub (MachineState.cpp)
    // Fault database, defaults and settings files, the two devices, the CAN and key threads.
    // 1, or 0 after a thread that could not be created (reported in a message box).
    int StartUp();
    void InitMachineState();
    // For items first..last (clamped into 0..99) of a group: copies each received byte that a
    // page shows and that differs from its ParamBlock shadow, and calls the page's drawer once
    // per changed item when the item's page is the requested page.
    template <class Page>
    void RefreshChangedItems(void (Page::*drawer)(int, COLORREF, COLORREF, BYTE), Page* page, int group, int first,
                             int last, COLORREF textColor, COLORREF backColor)
    {
        MemberDrawer<Page> bound{page, drawer};
        RefreshItems(&MemberDrawer<Page>::Call, &bound, group, first, last, textColor, backColor, true);
    }
    // The same without clamping first and last (bytes outside the table still count as shown
    // by no page).
    template <class Page>
    void RefreshChangedItemsUnclamped(void (Page::*drawer)(int, COLORREF, COLORREF, BYTE), Page* page, int group,
                                      int first, int last, COLORREF textColor, COLORREF backColor)
    {
        MemberDrawer<Page> bound{page, drawer};
        RefreshItems(&MemberDrawer<Page>::Call, &bound, group, first, last, textColor, backColor, false);
    }
    // The same shape for callers that are not page members (and tests).
    void RefreshChangedItems(ItemDrawerThunk drawer, void* context, int group, int first, int last,
                             COLORREF textColor, COLORREF backColor)
    {
        RefreshItems(drawer, context, group, first, last, textColor, backColor, true);
    }
    void RefreshChangedItemsUnclamped(ItemDrawerThunk drawer, void* context, int group, int first, int last,
                                      COLORREF textColor, COLORREF backColor)
    {
        RefreshItems(drawer, context, group, first, last, textColor, backColor, false);
    }
    // 0 until the controller's three initial-parameter frames arrived; then copies them into
    // group 1's parameter block (every call again) and returns 1.
    int TakeControllerParams();
    // Row 0 of ItemPageTable back to its start values (after a language change).
    void ResetItemPageTableRow0();

    // ---- devices, threads and frame records (CanLink.cpp)
    int OpenCanDevice();
    int OpenKeyDevice();
    void SetTxFrame(DWORD id, BYTE d0, BYTE d1, BYTE d2, BYTE d3, BYTE d4, BYTE d5, BYTE d6, BYTE d7);
    void SetTxFrameBytes(DWORD id, const BYTE* data);
    // Eight consecutive bytes of a parameter block.
    void SetTxFrameBytes(DWORD id, const Relaxed<BYTE>* data);
    BOOL SendCanFrameNow(DWORD id, BYTE d0, BYTE d1, BYTE d2, BYTE d3, BYTE d4, BYTE d5, BYTE d6, BYTE d7);
    static DWORD CanThreadProc(LPVOID parameter);
    static DWORD KeyThreadProc(LPVOID parameter);
    // One cycle of the CAN thread without its sleep: decodes every waiting frame, then builds
    // and writes one frame.
    void RunCanCycle();
    // One step of the key thread: reads one key state and posts it when it changed and a
    // target exists. lastState is the thread's last posted state (0xFF at start). Returns how
    // long the thread sleeps before the next step (0: read again at once).
    DWORD RunKeyStep(DWORD& lastState);

    // ---- received frames (FrameDecoder.cpp)
    void DecodeCanFrame();

    // ---- transmit schedule (TxScheduler.cpp)
    void BuildTxFrame();

    // ---- drawing into a dialog control (ui/DrawFields.cpp); they use no field of the hub
    // A text at (x, y) of the control's client area, past the control's own painting; opaque
    // non-zero fills the whole client area with the background colour first.
    void DrawTextField(CWnd* dialog, int controlId, CString text, CFont* font, int x, int y, COLORREF textColor,
                       COLORREF backColor, BYTE opaque);
    // A number zero-padded to at least `digits` characters (none when digits <= 0).
    void DrawNumberField(CWnd* dialog, int controlId, int value, CFont* font, int x, int y, COLORREF textColor,
                         COLORREF backColor, BYTE opaque, int digits);

    // ======================================================================================
    // ---- settings files and the storage gate (SettingsFiles.cpp)
    // ---- language text tables (StringBox.cpp)
    // This section belongs to the settings-file and text-table code; extend it there.
    int SaveInitParams();
    int SaveModifyFlags();
    int SaveLanguage();
    // Runs on the CAN thread.
    int SaveHoldPressureRecord();
    int LoadInitParams();
    int LoadModifyFlags();
    int LoadLanguage();
    int LoadHoldPressureRecord();
    int LoadDestroySupFlag();
    int LoadDisplayIdentity();
    // "OK" or an error word ("err_open_file" when the file cannot be opened).
    CString LoadStringBox();
    // A page's texts by its text page number: title variant, line n, soft key k (0 the top
    // key), value text of item i. Anything outside its table is an empty text.
    const CString& PageTitleText(int page, int variant) const;
    const CString& PageLineText(int page, int line, int variant) const;
    const CString& SoftKeyText(int page, int key, int variant) const;
    const CString& ItemValueText(int page, int item, int variant) const;
    // ======================================================================================

private:
    template <class Page>
    struct MemberDrawer {
        Page* page;
        void (Page::*drawer)(int, COLORREF, COLORREF, BYTE);
        static void Call(void* context, int item, COLORREF textColor, COLORREF backColor, BYTE flag)
        {
            auto* self = static_cast<MemberDrawer*>(context);
            (self->page->*self->drawer)(item, textColor, backColor, flag);
        }
    };
    void RefreshItems(ItemDrawerThunk drawer, void* context, int group, int first, int last, COLORREF textColor,
                      COLORREF backColor, bool clamp);
    void FillItemPageTable(int group, int firstByte, int lastByte);
    void CreateSharedFonts();
    void TakeHoldStatusStamps(const BYTE* d);
    void TakeBoomDoneDates();
    void TakeTestValues(BYTE message, const BYTE* d);
    void FinishHoldStatusFrame(const BYTE* d);
    void FinishHoldCountsFrame();
    void FinishTestFrame(BYTE message, const BYTE* d);
};

extern CMachineState theMachineState;

// ==========================================================================================
// ---- settings files, free functions (SettingsFiles.cpp); extend there.
// 1 when bit 21 of the device status word is set (storage ready).
int IsStorageReady();
// Fills record k of InclAlarmRecords with the present local time and writes the whole file.
int SaveInclinationAlarmRecord(int k);
int LoadInclinationAlarmRecords();
// Position 0: the start, 65535: the end, else an offset from the start.
DWORD WriteFileBlock(LPCTSTR path, const void* buffer, DWORD position, DWORD length);
DWORD ReadFileBlock(LPCTSTR path, void* buffer, DWORD position, DWORD length);
int DeleteErrorInfoFile();
// The folder of a language's texts (any index above 6: the Chinese folder).
const wchar_t* LanguageFolderOf(BYTE language);
// ==========================================================================================
