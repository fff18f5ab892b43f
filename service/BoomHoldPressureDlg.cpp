/*
 * Fills the page with labels and keeps them in step with the holding data group and the soft keys.
 * Relayout places the labels, draws the first values and picks the start key's caption; after that
 * each fast timer tick sends what has changed through DrawItem. RxData holds what came in, while
 * ParamBlock holds the values to print, the last mask shown on the lamps and the command byte. F3
 * and the controller's done report both change the start bit in that byte, and each then sets the
 * key's caption to match.
 */
#include "service/BoomHoldPressureDlg.h"

#include "service/HoldPressurePage.h"
#include "service/HoldPressureRecord.h"
#include "service/ServicePage.h"

namespace {

constexpr int kBoomStationPage = 80;
// COLORREF keeps blue in its high byte, so this is blue and not red.
constexpr COLORREF kLampBlue = 0xFF0000;
const wchar_t kStartText[] = L"\n开始\n憋压";
const wchar_t kStopText[] = L"\n停止\n憋压";

constexpr LabelLook kLampLook{.back = LABEL_WHITE, .marginX = 2, .marginY = 2, .shape = LABEL_SHAPE_LAMP_OFF,
                              .arrow = kLampBlue};
constexpr LabelLook kKeyLook{.fontChinese = FONT_SONG_20, .fontOther = FONT_SONG_20};

const wchar_t* const kBoomNames[6] = {L"1#臂", L"2#臂", L"3#臂", L"4#臂", L"5#臂", L"6#臂"};

}  // namespace

BEGIN_MESSAGE_MAP(CBoomHoldPressureDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CBoomHoldPressureDlg::OnKey)
END_MESSAGE_MAP()

CBoomHoldPressureDlg::CBoomHoldPressureDlg()
    : CDialog(BOOM_HOLD_TEMPLATE), m_nTextGroup(BOOM_HOLD_PAGE), m_nDataGroup(HOLD_DATA_GROUP), m_nNewMask(0),
      m_nOldMask(0)
{
}

CBoomHoldPressureDlg::~CBoomHoldPressureDlg()
{
    // The window goes while the label members still exist, since members are destroyed only after
    // this body has run.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CBoomHoldPressureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(BOOM_HOLD_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CBoomHoldPressureDlg::Relayout()
{
    const LabelSpec title{20100, Pixels(190, 2, 572, 46), kTitleLook, HoldChinese(L"臂架憋压")};
    CreatePageLabel(this, m_lblTitle, title, m_nTextGroup);

    LabelLook boxed = kHoldCaptionLook;
    boxed.border = 1;
    for (int r = 0; r < 6; ++r) {
        const int y = 26 * r;
        const LabelSpec captions[8] = {
            {20110 + 8 * r, Design(2, y + 24, 20, 11), boxed, HoldChinese(kBoomNames[r])},
            {20111 + 8 * r, Design(24, y + 18, 35, 11), kHoldCaptionLook, HoldChinese(L"打开次数:")},
            {20112 + 8 * r, Design(73, y + 18, 19, 11), kHoldCaptionLook, HoldChinese(L"开始:")},
            {20113 + 8 * r, Design(132, y + 18, 19, 11), kHoldCaptionLook, HoldChinese(L"完成:")},
            {20114 + 8 * r, Design(24, y + 31, 35, 11), kHoldCaptionLook, HoldChinese(L"收回次数:")},
            {20115 + 8 * r, Design(73, y + 31, 19, 11), kHoldCaptionLook, HoldChinese(L"开始:")},
            {20116 + 8 * r, Design(132, y + 31, 19, 11), kHoldCaptionLook, HoldChinese(L"完成:")},
            {20117 + 8 * r, Design(2, y + 43, 189, 1), boxed, NoText()},  // the separator line
        };
        LayoutLabelArray(this, m_nTextGroup, &m_lblCaptions[8 * r], captions);
    }
    // Two slots share a boom's block of 26 units, so the cells line up with the captions: slot 5
    // gives y = 83, the retracting line of the third boom (26 * 2 + 31).
    for (int k = 0; k < BOOM_HOLD_SLOTS; ++k) {
        const int y = 13 * k + 18;
        const LabelSpec cells[4] = {
            {20160 + 4 * k, Design(59, y, 15, 11), kHoldCellLook, NoText()},
            {20161 + 4 * k, Design(92, y, 40, 11), kHoldCellLook, NoText()},
            {20162 + 4 * k, Design(150, y, 40, 11), kHoldCellLook, NoText()},
            {20163 + 4 * k, Design(190, y, 10, 10), kLampLook, NoText()},
        };
        LayoutLabelArray(this, m_nTextGroup, &m_lblCells[4 * k], cells);
        // The lamp column is left out, as DrawItem would hand it to UpdateLamps before the old
        // mask is cleared below.
        for (int column = 0; column < 3; ++column)
            DrawItem(4 * k + column, LABEL_WHITE, LABEL_BLACK, 0);
    }
    // The lamps start off and show the mask from the next tick on.
    theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_MASK_BYTE] = 0;
    // Both bytes must be cleared, as UpdateLamps reads them as one 16-bit mask. With the old mask
    // at 0, a received mask of 5 differs in bits 0 and 2, so the lamps of slots 0 and 2 light up.
    theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_MASK_BYTE + 1] = 0;

    // The start bit outlives the page's labels, so a page laid out during a running test offers
    // stop instead of start.
    const bool started = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_COMMAND_BYTE] & HOLD_START_BOOM;
    const SoftKeyFace faces[SOFT_KEYS] = {
        {FixedText(L"首页")}, {FixedText(L"返回")}, {FixedText(started ? kStopText : kStartText)},
        kBlankKey, kBlankKey, kBlankKey,
    };
    CreateSoftKeys(this, m_lblKeys, 20150, faces, m_nTextGroup, SoftKeyPlace::HoldTest);
    for (CColorLabel& key : m_lblKeys) {
        // The corners are squared after the look is applied, so that nothing the look sets there
        // remains.
        ApplyLabelLook(key, kKeyLook);
        key.m_nCornerWidth = key.m_nCornerHeight = 0;
    }
}

void CBoomHoldPressureDlg::SetStartCaption(bool started)
{
    CColorLabel& key = m_lblKeys[2];
    const CString text = started ? kStopText : kStartText;
    // OnTimer comes here on every tick while the done report stands, so an unchanged caption must
    // not cause a repaint.
    if (key.m_strText == text)
        return;
    key.m_strText = text;
    if (key.GetSafeHwnd())
        key.Invalidate(TRUE);
}

void CBoomHoldPressureDlg::UpdateLamps()
{
    const Relaxed<BYTE>* rx = theMachineState.RxData[HOLD_DATA_GROUP];
    Relaxed<BYTE>* shadow = theMachineState.ParamBlock[HOLD_DATA_GROUP];
    m_nNewMask = GetU16(&rx[HOLD_MASK_BYTE]);
    m_nOldMask = GetU16(&shadow[HOLD_MASK_BYTE]);
    if (m_nNewMask == m_nOldMask)
        return;
    // Only slots whose bit differs are repainted: going from mask 3 to mask 6 turns slot 0 off and
    // slot 2 on, and leaves slot 1 alone.
    for (int k = 0; k < BOOM_HOLD_SLOTS; ++k) {
        const int bit = 1 << k;
        if ((m_nNewMask & bit) == (m_nOldMask & bit))
            continue;
        CColorLabel& lamp = m_lblCells[4 * k + 3];
        lamp.m_nShape = (m_nNewMask & bit) ? LABEL_SHAPE_LAMP_ON : LABEL_SHAPE_LAMP_OFF;
        if (lamp.GetSafeHwnd())
            lamp.Invalidate(TRUE);
    }
    // The shown mask becomes the old one for the next tick; without this the same lamps would be
    // repainted on every tick.
    shadow[HOLD_MASK_BYTE] = rx[HOLD_MASK_BYTE].load();
    shadow[HOLD_MASK_BYTE + 1] = rx[HOLD_MASK_BYTE + 1].load();
}

// An item number is 4 * slot + column, so item 26 is the done date of slot 6. A nonzero flag pads
// the counter to three digits, 7 becoming 007; the other columns ignore it.
void CBoomHoldPressureDlg::DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE flag)
{
    if (item < 0 || item >= BOOM_HOLD_CELLS)
        return;
    const int slot = item / 4;
    CString text;
    switch (item % 4) {
    case 0:
        text.Format(flag ? L"%03d" : L"%d", GetU16(&theMachineState.ParamBlock[HOLD_DATA_GROUP][HoldCounterByte(slot)]));
        break;
    case 1:
        text = FormatHoldSlotDate(HoldSlotStart(slot));
        break;
    case 2:
        text = FormatHoldSlotDate(HoldSlotDone(slot));
        break;
    // One lamp item brings all twelve lamps up to date and ignores the colours, which is why
    // OnTimer asks for item 3 alone.
    default:
        UpdateLamps();
        return;
    }
    CColorLabel& cell = m_lblCells[item];
    cell.m_crText = textColor;
    cell.m_crBack = backColor;
    cell.m_strText = text;
    if (cell.GetSafeHwnd())
        cell.Invalidate(TRUE);
}

void CBoomHoldPressureDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == SERVICE_TIMER_FAST) {
        theMachineState.DisplayStatus = DISPLAY_SENDING;
        // The first twelve flags stand for start dates and the next twelve for done dates. Each
        // set flag redraws its cell once and is then cleared: flag 14 redraws item 10, the done
        // date of slot 2.
        for (int k = 0; k < BOOM_HOLD_SLOTS; ++k) {
            if (theMachineState.HoldBoomFlags[k]) {
                DrawItem(4 * k + 1, LABEL_WHITE, LABEL_BLACK, 0);
                theMachineState.HoldBoomFlags[k] = 0;
            }
            if (theMachineState.HoldBoomFlags[BOOM_HOLD_SLOTS + k]) {
                DrawItem(4 * k + 2, LABEL_WHITE, LABEL_BLACK, 0);
                theMachineState.HoldBoomFlags[BOOM_HOLD_SLOTS + k] = 0;
            }
        }
        theMachineState.RefreshChangedItems(&CBoomHoldPressureDlg::DrawItem, this, HOLD_DATA_GROUP, 16, 39,
                                            LABEL_WHITE, LABEL_BLACK);
        DrawItem(3, LABEL_WHITE, LABEL_BLACK, 0);
        // The controller reports the boom holding done: the start bit goes.
        if (theMachineState.RxData[HOLD_DATA_GROUP][HOLD_STATUS_BYTE] & HOLD_STATUS_BOOM_DONE) {
            Relaxed<BYTE>& command = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_COMMAND_BYTE];
            // Only the boom's start bit is cleared, the other command bits stay. This repeats on
            // each tick while the report stands, so a new start holds only once the controller has
            // dropped it.
            command = static_cast<BYTE>(command & ~HOLD_START_BOOM);
            SetStartCaption(false);
        }
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CBoomHoldPressureDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        // Leaving by F1 or F2 does not touch the start bit.
        theMachineState.RequestedPage = SERVICE_RUN_PAGE;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = kBoomStationPage;
        break;
    case KEYCODE_F3: {
        Relaxed<BYTE>& command = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_COMMAND_BYTE];
        // The exclusive or flips the start bit alone, so one key both starts and stops; the
        // caption is then taken from the new value.
        command = static_cast<BYTE>(command ^ HOLD_START_BOOM);
        SetStartCaption((command & HOLD_START_BOOM) != 0);
        break;
    }
    // The blank keys have their own cases to keep them out of the default branch, which releases
    // the pressed keys.
    case KEYCODE_F4:
    case KEYCODE_F5:
    case KEYCODE_F6:
        break;
    default:
        ReleasePressedKeys(m_lblKeys);
        break;
    }
    return 0;
}
