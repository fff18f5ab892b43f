/*
 * Runs a parameter page from its tables: loads the items from the block, draws them, edits them by
 * key and writes them back. ItemValues is the working copy. LoadFromParams splits block bytes into
 * nibbles or decimal digits there and sets the ranges, ValueUp and ValueDown change the element
 * under the cursor, and StoreToParams packs the elements into bytes again, so loading must come
 * before editing or storing. OnKey takes each soft key's action from the page's look, and timers
 * go to the OnPageTimer hook. Look, rows and positions are referenced, not copied, and must
 * outlive the page.
 */
#include "settings/InitParamWizard.h"

#include <cstdio>

#include "machine/ParamBlockStore.h"
#include "platform/Kernel.h"

namespace {

constexpr LabelLook kCaptionLook{.text = WIZARD_GREEN, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                 .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26};
constexpr LabelLook kValueLook{.back = LABEL_BLACK, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
constexpr LabelLook kStatusLook{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .fontChinese = FONT_SONG_28,
                                .fontOther = FONT_SONG_28, .raise = true};
// The status line of the save, centred where (200, 215)-(280, 240) is centred but wide and high
// enough for its texts in a 28-pixel font, and above the captions it crosses.
constexpr LabelRect kStatusRect = Pixels(30, 207, 450, 247);

BYTE Block(int offset) { return theMachineState.ParamBlock[INIT_PARAM_DATA_GROUP][offset]; }

// Item 2 names the engine of the chassis that item 1 chose.
CString EngineText(DWORD chassis, DWORD engine)
{
    // Chassis 0 and 7 share one engine list; chassis 2 and 4 have a single engine whatever the
    // engine value is. A pair without an entry, such as chassis 3 with engine 2, ends at the last
    // line.
    switch (chassis) {
    case 0:
    case 7:
        if (engine == 0)
            return L"五十铃四桥6WF1D";
        if (engine == 1)
            return L"五十铃三桥6WF1A";
        break;
    case 2:
        return L"沃尔沃D13";
    case 3:
        if (engine == 0)
            return L"日野四桥E13CTR";
        if (engine == 1)
            return L"日野三桥E13CTL";
        break;
    case 4:
        return L"奔驰OM501LAIII/17";
    default:
        break;
    }
    return IsChineseLanguage() ? L"其他" : L"Others";
}

void Repaint(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

}  // namespace

// The 24 bytes sum to at most 24 * 255 = 6120, so the sum never wraps and the result lies between
// 0xE817 and 0xFFFF. A block of zeros gives 0xFFFF.
WORD InitParamChecksum()
{
    DWORD sum = 0;
    for (int offset = 8; offset <= 31; ++offset)
        sum += Block(offset);
    return static_cast<WORD>(0xFFFF - (sum % 0x10000));
}

void StoreBlockValue(int group, int offset, const BYTE* bytes, int count)
{
    StoreParamBytes(&theMachineState.ParamBlock[group][offset], bytes, count);
}

BEGIN_MESSAGE_MAP(CInitParamWizardPage, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CInitParamWizardPage::OnKey)
END_MESSAGE_MAP()

CInitParamWizardPage::CInitParamWizardPage(const WizardPageLook& look, std::span<const WizardRow> rows,
                                           std::span<const WizardPosition> positions)
    : CDialog(WIZARD_TEMPLATE),
      m_nTextGroup(look.page),
      m_nDataGroup(INIT_PARAM_DATA_GROUP),
      CursorPos(0),
      m_look(look),
      m_rows(rows),
      m_positions(positions)
{
}

// The window goes here, while the label members still exist. The derived page is already
// destroyed, so a virtual call made now reaches this class's own empty hooks.
CInitParamWizardPage::~CInitParamWizardPage()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CInitParamWizardPage::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CInitParamWizardPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(m_look.page);
    MakeFullScreen(this);
    CursorPos = 0;
    // The copies as the block holds them now; Relayout draws them.
    LoadFromParams();
    Relayout();
    return TRUE;
}

const WizardRow* CInitParamWizardPage::RowOf(int row) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    return &m_rows[static_cast<size_t>(row)];
}

// ---------------------------------------------------------------- loading and storing
void CInitParamWizardPage::LoadFromParams()
{
    // Byte 0x21 gives 2 to a High row and 1 to a Low row. Values are not clamped to the row's
    // range, so FormatItem has to cope with any nibble from 0 to 15.
    for (const WizardRow& row : m_rows) {
        const int e = row.element;
        switch (row.place) {
        case WizardPlace::Low:
        case WizardPlace::LowByte:
            ItemValues[e] = Block(row.byte) & 0x0F;
            break;
        case WizardPlace::High:
            ItemValues[e] = Block(row.byte) >> 4;
            break;
        case WizardPlace::Digits3: {
            const BYTE value = Block(row.byte);
            ItemValues[e] = value / 100;
            ItemValues[e + 1] = (value % 100) / 10;
            ItemValues[e + 2] = value % 10;
            break;
        }
        case WizardPlace::Terminal: {
            // Only the last two digits of the prefix count: 112 loads as 1 and 2.
            const BYTE prefix = Block(26);
            ItemValues[e] = (prefix % 100) / 10;
            ItemValues[e + 1] = prefix % 10;
            DWORD number = static_cast<DWORD>(Block(28)) | static_cast<DWORD>(Block(29)) << 8 |
                           static_cast<DWORD>(Block(30)) << 16 | static_cast<DWORD>(Block(31)) << 24;
            // The eight low decimal digits, the 10^7 digit first; higher ones are dropped.
            for (int k = 7; k >= 0; --k) {
                ItemValues[e + 2 + k] = number % 10;
                number /= 10;
            }
            break;
        }
        case WizardPlace::Identity:
        case WizardPlace::Version:
            // Shown-only rows end their pass here, so the range code below sets nothing for them.
            continue;
        }
        const int digits = row.place == WizardPlace::Digits3 ? 3 : row.place == WizardPlace::Terminal ? 10 : 1;
        for (int k = 0; k < digits; ++k) {
            // A digit runs from 0 to 9 whatever the row says; the row's min and max apply to
            // single values.
            ItemMin[e + k] = digits == 1 ? row.min : 0;
            ItemMax[e + k] = digits == 1 ? row.max : 9;
        }
    }
    // During OnInitDialog the cells have no windows yet and this does nothing; a later reload
    // repaints the rows at once.
    if (GetSafeHwnd() && m_values[0].GetSafeHwnd())
        for (int r = 0; r < RowCount(); ++r)
            DrawItem(r, LABEL_WHITE, LABEL_BLACK);
}

namespace {
// Bytes 8 to 31 as a page writes them: each byte it starts is written whole, a byte whose other
// half an earlier page wrote gets this page's half added.
struct NibbleStore {
    int value[32] = {};
    bool touched[32] = {};
    bool adds[32] = {};
    void Put(const WizardRow& row, DWORD v)
    {
        const int b = row.byte;
        touched[b] = true;
        adds[b] = adds[b] || row.addsToByte;
        // High 2 and Low 1 give 16 * 2 + 1 = 33 = 0x21. A Low value above 15 would spill into the
        // high half, so such a row's max has to stay within 15.
        value[b] += static_cast<int>(row.place == WizardPlace::High ? 16 * v : v);
    }
    void Write() const
    {
        for (int b = 8; b < 32; ++b) {
            if (!touched[b])
                continue;
            // Adding needs a fresh byte: 0x30 plus a low half of 1 gives 0x31, but a second run
            // without the earlier page's store would give 0x32.
            const int base = adds[b] ? Block(b) : 0;
            theMachineState.ParamBlock[INIT_PARAM_DATA_GROUP][b] = static_cast<BYTE>(base + value[b]);
        }
    }
};
}  // namespace

void CInitParamWizardPage::StoreToParams() { StoreToParamsWith({}, nullptr); }

// extraValues needs one value for each extra row, at the same index. Nibble rows collect in the
// store and reach the block only in Write, so a byte shared by an extra row and a page row is
// written once, complete. Digit rows go straight to the block.
void CInitParamWizardPage::StoreToParamsWith(std::span<const WizardRow> extraRows, const DWORD* extraValues)
{
    NibbleStore store;
    for (size_t i = 0; i < extraRows.size(); ++i)
        store.Put(extraRows[i], extraValues[i]);
    for (const WizardRow& row : m_rows) {
        const int e = row.element;
        switch (row.place) {
        case WizardPlace::Low:
        case WizardPlace::High:
        case WizardPlace::LowByte:
            // A skipped row puts nothing in the store; if no other row uses its byte, the byte
            // keeps its old content.
            if (row.storedLater)
                break;
            store.Put(row, ItemValues[e]);
            break;
        case WizardPlace::Digits3: {
            // One byte: a larger number is kept as 255, not cut to 8 bits.
            const DWORD number = 100 * ItemValues[e] + 10 * ItemValues[e + 1] + ItemValues[e + 2];
            theMachineState.ParamBlock[INIT_PARAM_DATA_GROUP][row.byte] = static_cast<BYTE>(number > 255 ? 255 : number);
            break;
        }
        case WizardPlace::Terminal: {
            Sleep(10);
            theMachineState.ParamBlock[INIT_PARAM_DATA_GROUP][26] = static_cast<BYTE>(10 * ItemValues[e] + ItemValues[e + 1]);
            theMachineState.ParamBlock[INIT_PARAM_DATA_GROUP][27] = 1;
            // 12345678 is 0x00BC614E and is stored as 4E 61 BC 00. Eight digits reach at most
            // 99999999, which fits in 32 bits.
            DWORD number = 0;
            for (int k = 0; k < 8; ++k)
                number = number * 10 + ItemValues[e + 2 + k];
            const BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                                   static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
            StoreBlockValue(INIT_PARAM_DATA_GROUP, 28, bytes, 4);
            break;
        }
        case WizardPlace::Identity:
        case WizardPlace::Version:
            break;
        }
    }
    store.Write();
}

DWORD CInitParamWizardPage::ItemValue(int item) const
{
    // An item without a row on this page gives 0, the same as a real 0, so ask the page that owns
    // it.
    for (const WizardRow& row : m_rows)
        if (row.item == item)
            return ItemValues[row.element];
    return 0;
}

// ---------------------------------------------------------------- drawing
CString CInitParamWizardPage::FormatItem(int row, BYTE editing) const
{
    const WizardRow* r = RowOf(row);
    if (!r)
        return CString();
    CString text;
    const DWORD v = ItemValues[r->element];
    switch (r->place) {
    // Three fixed digits while editing keep each digit at the same character for DrawCursorDigit:
    // 7 shows as 007 then and as 7 otherwise.
    case WizardPlace::Digits3: {
        const DWORD number = 100 * v + 10 * ItemValues[r->element + 1] + ItemValues[r->element + 2];
        text.Format(editing ? L" %03u" : L" %u", static_cast<unsigned>(number));
        return text;
    }
    case WizardPlace::Terminal: {
        DWORD number = 0;
        for (int k = 0; k < 8; ++k)
            number = number * 10 + ItemValues[r->element + 2 + k];
        // Both numbers are padded, so the digits keep their places in either form: prefix 7 and
        // number 42 show as 07BC00000042.
        text.Format(L" %02uBC%08u", static_cast<unsigned>(10 * v + ItemValues[r->element + 1]), static_cast<unsigned>(number));
        return text;
    }
    case WizardPlace::Identity:
        // Kind 10 shows all six bytes, twelve hex digits; any other kind leaves out the low half
        // of byte 53 and shows eleven.
        if (theMachineState.DisplayIdentityKind.load() == 10)
            text.Format(L"%02x%02x%02x%02x%02x%02x", Block(48), Block(49), Block(50), Block(51), Block(52), Block(53));
        else
            text.Format(L"%02x%02x%02x%02x%02x%x", Block(48), Block(49), Block(50), Block(51), Block(52), Block(53) >> 4);
        return text;
    case WizardPlace::Version:
        text.Format(L"%2X.%X", Block(r->byte), Block(r->byte + 1));
        return text;
    default:
        break;
    }
    const bool inRange = v >= r->min && v <= r->max;
    // Comes before the table lookups because this text depends on two items. ItemValue(1) reads
    // the chassis as edited on the page, not as stored in the block.
    if (r->item == 2)
        return EngineText(ItemValue(1), v);
    // Entries count from 1 here, and 0 stands for a value out of range: with min 0, value 2 asks
    // for entry 3.
    if (!r->builtIn)
        return theMachineState.ItemValueText(m_nTextGroup, row, inRange ? static_cast<int>(v - r->min + 1) : 0);
    const WizardBuiltInTexts& texts = *r->builtIn;
    // For v below min the unsigned difference wraps to a huge number, but inRange is already false
    // then.
    const DWORD index = v - r->min;
    if (!inRange || index >= static_cast<DWORD>(texts.count))
        return CString(texts.otherwise ? texts.otherwise : L"");
    const wchar_t* chinese = texts.chinese[index];
    const wchar_t* english = texts.english[index];
    return CString((IsChineseLanguage() || !english) ? chinese : english);
}

void CInitParamWizardPage::DrawItem(int row, COLORREF textColor, COLORREF backColor, BYTE editing)
{
    if (!RowOf(row))
        return;
    CColorLabel& cell = m_values[row];
    cell.m_strText = FormatItem(row, editing);
    cell.m_crText = textColor;
    cell.m_crBack = backColor;
    Repaint(cell);
}

void CInitParamWizardPage::SetCaptionColors(int row, COLORREF textColor, COLORREF backColor)
{
    if (row < 0 || row >= m_look.captionCount)
        return;
    m_captions[row].m_crText = textColor;
    m_captions[row].m_crBack = backColor;
    Repaint(m_captions[row]);
}

void CInitParamWizardPage::DrawCursorDigit(int row, int at, int value, COLORREF textColor, COLORREF backColor)
{
    if (!RowOf(row) || row >= m_look.valueCount)
        return;
    CString digit;
    digit.Format(L"%d", value);
    m_values[row].DrawOverCharacter(at, digit, textColor, backColor);
}

void CInitParamWizardPage::MarkRow(int row)
{
    SetCaptionColors(row, WIZARD_MAGENTA, LABEL_BLACK);
    DrawItem(row, LABEL_WHITE, WIZARD_BLUE, 1);
}

void CInitParamWizardPage::UnmarkRow(int row)
{
    SetCaptionColors(row, WIZARD_GREEN, LABEL_BLACK);
    DrawItem(row, LABEL_WHITE, LABEL_BLACK, 0);
}

void CInitParamWizardPage::ShowStatusLine(bool shown)
{
    // A page with statusId 0 never creates this label and returns here.
    if (!m_status.GetSafeHwnd())
        return;
    if (shown)  // over the captions and the value cells it crosses
        m_status.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_status.ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// Serves both the first build and a language change. It ends with every row drawn unmarked; the
// cursor's colours come from OnEnterPage or from the next key that edits or moves.
void CInitParamWizardPage::Relayout()
{
    LabelLook title = kTitleLook;
    title.fontOther = FONT_HEI_32;
    CreatePageLabel(this, m_title, {m_look.titleId, Pixels(200, 2, 570, 46), title, TitleText(0, m_look.titleChinese)},
                    m_nTextGroup);
    if (m_look.statusId != 0) {
        CreatePageLabel(this, m_status, {m_look.statusId, kStatusRect, kStatusLook, NoText()}, m_nTextGroup);
        m_status.ShowWindow(SW_HIDE);
    }
    for (int row = 0; row < m_look.captionCount; ++row)
        CreatePageLabel(this, m_captions[row],
                        {m_look.captionFirstId + row, Design(1, m_look.captionY[row], 94, m_look.captionHeight[row]),
                         kCaptionLook, m_look.captions[row]},
                        m_nTextGroup);
    LabelLook value = kValueLook;
    if (m_look.smallValuesAbove2 && theMachineState.Language.load() >= 2)
        value.fontChinese = value.fontOther = FONT_SONG_26;
    value.raise = m_look.raiseValues;
    for (int row = 0; row < m_look.valueCount; ++row)
        CreatePageLabel(this, m_values[row], {m_look.valueFirstId + row, Design(100, 20 + 15 * row, 90, 13), value, NoText()},
                        m_nTextGroup);
    CreateSoftKeys(this, m_keys, m_look.keyFirstId, m_look.keys, m_nTextGroup);
    for (int row = 0; row < RowCount(); ++row)
        DrawItem(row, LABEL_WHITE, LABEL_BLACK);
}

void CInitParamWizardPage::RebuildControls() { Relayout(); }

void CInitParamWizardPage::OnEnterPage()
{
    if (CursorPos == 0)
        MarkRow(0);
    if (m_look.page == WIZARD_PAGE_1)
        theMachineState.IdentityBCount = 0;  // the identity frames to group byte 0x11 go out again
    else
        ShowStatusLine(false);
}

// ---------------------------------------------------------------- keys
void CInitParamWizardPage::ValueUp()
{
    const WizardPosition& p = m_positions[static_cast<size_t>(CursorPos)];
    DWORD& v = ItemValues[p.element];
    // Wraps within the element's range: with min 0 and max 3, 3 goes to 0. A loaded value above
    // max also goes straight to min. A digit turns from 9 to 0 without a carry to its neighbour.
    v = v < ItemMax[p.element] ? v + 1 : ItemMin[p.element];
    if (p.digitAt < 0)
        DrawItem(p.row, LABEL_WHITE, WIZARD_BLUE);
    else
        DrawCursorDigit(p.row, p.digitAt, static_cast<int>(v), WIZARD_MAGENTA, LABEL_WHITE);
}

void CInitParamWizardPage::ValueDown()
{
    const WizardPosition& p = m_positions[static_cast<size_t>(CursorPos)];
    DWORD& v = ItemValues[p.element];
    // Going down, a loaded value above max returns to the range step by step: 5 with max 3 becomes
    // 4, then 3.
    v = v > ItemMin[p.element] ? v - 1 : ItemMax[p.element];
    if (p.digitAt < 0)
        DrawItem(p.row, LABEL_WHITE, WIZARD_BLUE);
    else
        DrawCursorDigit(p.row, p.digitAt, static_cast<int>(v), WIZARD_MAGENTA, LABEL_WHITE);
}

void CInitParamWizardPage::NextPosition()
{
    const int count = static_cast<int>(m_positions.size());
    const WizardPosition old = m_positions[static_cast<size_t>(CursorPos)];
    const int next = (CursorPos + 1) % count;
    const WizardPosition& now = m_positions[static_cast<size_t>(next)];
    if (old.row != now.row) {
        const WizardRow* leaving = RowOf(old.row);
        if (leaving && leaving->place == WizardPlace::Digits3) {
            // The three digits take the value the byte will hold.
            const int e = leaving->element;
            // Done before UnmarkRow, so that the cell shows what the store will write: 300 becomes
            // 2, 5, 5.
            DWORD number = 100 * ItemValues[e] + 10 * ItemValues[e + 1] + ItemValues[e + 2];
            if (number > 255)
                number = 255;
            ItemValues[e] = number / 100;
            ItemValues[e + 1] = (number % 100) / 10;
            ItemValues[e + 2] = number % 10;
        }
        UnmarkRow(old.row);
        CursorPos = next;
        if (m_look.page == WIZARD_PAGE_1 && now.row == 1)
            DrawItem(1, LABEL_WHITE, LABEL_BLACK);  // item 2's text follows item 1
        MarkRow(now.row);
    } else {
        CursorPos = next;
        // Same row, another digit: the whole text is redrawn so that the digit just left loses its
        // highlight.
        DrawItem(now.row, LABEL_WHITE, WIZARD_BLUE, 1);
    }
    if (now.digitAt >= 0)
        DrawCursorDigit(now.row, now.digitAt, static_cast<int>(ItemValues[now.element]), WIZARD_MAGENTA,
                        LABEL_WHITE);
}

LRESULT CInitParamWizardPage::OnKey(WPARAM keyState, LPARAM)
{
    const int key = SoftKeyIndex(KeyCodeOf(keyState));
    if (key < 0) {
        ReleasePressedKeys(m_keys);
        return 0;
    }
    const WizardKeyAction action = m_look.actions[key];
    const bool blanksStatus = m_look.page != WIZARD_PAGE_1 && key != 0 && key != 2 && action != WizardKeyAction::Nothing;
    switch (action) {
    case WizardKeyAction::Nothing:
        return 0;
    case WizardKeyAction::Save:
        PaintKeyPressed(m_keys[key]);
        // Returns before the blanking below, so the text SaveParams puts in the status line stays.
        // A wait in progress is not stopped first; SaveParams starts it over.
        SaveParams();
        return 0;
    case WizardKeyAction::Previous:
        StopSaveWait();
        theMachineState.RequestedPage = static_cast<BYTE>(m_look.previousPage);
        break;
    case WizardKeyAction::Next:
        theMachineState.RequestedPage = static_cast<BYTE>(m_look.nextPage);
        break;
    case WizardKeyAction::ValueUp:
        PaintKeyPressed(m_keys[key]);
        // A pending save is withdrawn before the value changes, so the controller is not left with
        // a request for a set that differs from the screen.
        StopSaveWait();
        ValueUp();
        break;
    case WizardKeyAction::ValueDown:
        PaintKeyPressed(m_keys[key]);
        StopSaveWait();
        ValueDown();
        break;
    case WizardKeyAction::NextPosition:
        PaintKeyPressed(m_keys[key]);
        StopSaveWait();
        NextPosition();
        break;
    }
    // Clears the message of an earlier save once the user edits, moves on or leaves.
    if (blanksStatus && m_status.GetSafeHwnd()) {
        m_status.m_strText = L" ";
        Repaint(m_status);
    }
    return 0;
}

void CInitParamWizardPage::OnTimer(UINT_PTR nIDEvent)
{
    // The derived page sees the tick first, then CDialog handles the message.
    OnPageTimer(nIDEvent);
    CDialog::OnTimer(nIDEvent);
}
