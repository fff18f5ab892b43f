/*
 * Turns the words and status bits received in data group 2 into the cells of a full-screen page,
 * and turns keys into page requests. Relayout creates the labels and RedrawAllItems fills them;
 * after that the fast timer passes DrawItem to the change check. DrawItem reads the shared receive
 * buffer itself through ItemByte, so a caller names an item and never hands over a value. This
 * page and the page behind F3 hold references to each other, and leaving by F3 also refreshes that
 * page's cells.
 */
#include "service/ValveCurrent2Dlg.h"

#include "machine/LittleEndian.h"
#include "service/ServicePage.h"
#include "service/ValveCurrentDlg.h"

namespace {

constexpr int kGroup = 2;
constexpr COLORREF kGreen = 0x00FF00;
constexpr int kUpperRows = 6;
constexpr int kLowerRows = 5;
constexpr int kRowHeight = 30;
// Captions and cells of a row take their top from the same entry, so they move together. The last
// upper row ends at 258 + 30 = 288, just above the first lower row at 294.
constexpr int kUpperTops[kUpperRows] = {52, 94, 134, 176, 218, 258};
constexpr int kLowerTops[kLowerRows] = {294, 336, 376, 418, 452};

constexpr LabelLook kCaptionLook{.text = kGreen, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                 .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
// Raised: caption 23 + q reaches under the first digits of angle cell 12 + q.
constexpr LabelLook kCellLook{.back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                              .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
// A COLORREF is laid out as 0x00BBGGRR, so 0x0B02ED is a red: red 237, green 2, blue 11.
constexpr LabelLook kValveTitleLook{.back = 0x0B02ED, .borderColor = 0x0B02ED, .erase = 0, .fontChinese = FONT_HEI_36,
                                    .fontOther = FONT_HEI_24, .raise = true};

const SoftKeyFace kKeys[SOFT_KEYS] = {
    kHomeKey, {FixedText(L"菜单", L"Menu")}, {FixedText(L"上页", L"Pre-\nPage")}, kBlankKey, kBlankKey, kBlankKey,
};

// The received bytes of items 0 to 16.
int ItemByte(int item)
{
    // An upper row shows two neighbouring words: row 0 has item 0 at byte 32 and item 6 at byte
    // 34, row 4 has bytes 48 and 50. Row 5 breaks the pattern with items 5 and 11 at bytes 72 and
    // 74.
    if (item >= 0 && item <= 4)
        return 32 + 4 * item;
    if (item == 5)
        return 72;
    if (item >= 6 && item <= 10)
        return 34 + 4 * (item - 6);
    if (item == 11)
        return 74;
    // Item 14 gives 60 + 2 * 2 = 64. There is no range check here; DrawItem admits only items 0 to
    // 16 before it calls.
    return 60 + 2 * (item - 12);  // the angles, 12 to 16
}

}  // namespace

BEGIN_MESSAGE_MAP(CValveCurrent2Dlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CValveCurrent2Dlg::OnKey)
END_MESSAGE_MAP()

CValveCurrent2Dlg::CValveCurrent2Dlg(CValveCurrentDlg& firstPage)
    : CDialog(VALVE_CURRENT2_TEMPLATE), m_nDataGroup(kGroup), m_nTextGroup(VALVE_CURRENT2_PAGE), m_firstPage(firstPage)
{
}

// The window goes while the label members still exist; they are destroyed only after this body.
CValveCurrent2Dlg::~CValveCurrent2Dlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CValveCurrent2Dlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(VALVE_CURRENT2_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CValveCurrent2Dlg::Relayout()
{
    const LabelSpec title{3720, Pixels(200, 2, 560, 46), kValveTitleLook, TitleText(0, L"比例阀电流2")};
    CreatePageLabel(this, m_lblTitle, title, m_nTextGroup);

    // n selects the label and its LineText entry alike, so renumbering a caption also changes its
    // text.
    auto caption = [&](int n, int left, int top, int right) {
        const LabelSpec spec{3730 + n, Pixels(left, top, right, top + kRowHeight), kCaptionLook, LineText(n, 0)};
        CreatePageLabel(this, m_lblRows[n], spec, m_nTextGroup);
    };
    // Numbers run down the columns, not across: row 2 uses captions 2, 8 and 14 and cells 2 and 8.
    for (int r = 0; r < kUpperRows; ++r) {
        caption(r, 24, kUpperTops[r], 156);
        caption(6 + r, 166, kUpperTops[r], 302);
        caption(12 + r, 384, kUpperTops[r], 484);
    }
    for (int q = 0; q < kLowerRows; ++q) {
        caption(18 + q, 24, kLowerTops[q], 156);
        caption(23 + q, 166, kLowerTops[q], 298);
    }

    auto cell = [&](int j, CRect rect) {
        const LabelSpec spec{3750 + j, Pixels(rect.left, rect.top, rect.right, rect.bottom), kCellLook, NoText()};
        CreatePageLabel(this, m_lblValues[j], spec, m_nTextGroup);
    };
    for (int r = 0; r < kUpperRows; ++r) {
        cell(r, CRect(306, kUpperTops[r], 366, kUpperTops[r] + kRowHeight));
        cell(6 + r, CRect(492, kUpperTops[r], 552, kUpperTops[r] + kRowHeight));
    }
    // An angle and its sensor state share a row: q = 3 places cells 15 and 20.
    for (int q = 0; q < kLowerRows; ++q) {
        cell(12 + q, CRect(276, kLowerTops[q], 366, kLowerTops[q] + kRowHeight));
        cell(VALVE_CURRENT2_SENSOR_CELL + q, CRect(384, kLowerTops[q], 444, kLowerTops[q] + kRowHeight));
    }
    // Reaches past the screen's bottom; the screen clips it.
    cell(VALVE_CURRENT2_DAMPING_CELL, CRect(468, 336, 574, 556));
    // The cells were created with NoText, so they need filling here, also after a rebuild.
    RedrawAllItems();

    CreateSoftKeys(this, m_lblKeys, 3740, kKeys, m_nTextGroup);
}

void CValveCurrent2Dlg::RebuildControls() { Relayout(); }

void CValveCurrent2Dlg::DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE)
{
    const Relaxed<BYTE>* rx = theMachineState.RxData[kGroup];
    if (item >= 0 && item <= 16) {
        CString text;
        text.Format(item >= 12 ? L"%d°" : L"%d", GetU16(&rx[ItemByte(item)]));
        CColorLabel& cell = m_lblValues[item];
        cell.m_crText = textColor;
        cell.m_crBack = backColor;
        cell.m_strText = text;
        // The text is stored even when the cell has no window yet; only the repaint needs one.
        if (cell.GetSafeHwnd())
            cell.Invalidate(TRUE);
        return;
    }
    // As an item, 22 stands for the whole state byte and redraws cells 17 to 22; as a cell index
    // it is the damping cell alone. Other numbers are ignored.
    if (item != VALVE_CURRENT2_STATES_ITEM)
        return;
    const BYTE states = rx[70];
    // Bits 0 to 4 belong to cells 17 to 21, and a set bit means a fault. With states 0x22, bit 1
    // turns cell 18 red and the other four sensors stay green. The colours passed in are not used
    // for these cells.
    for (int k = 0; k < 5; ++k) {
        CColorLabel& sensor = m_lblValues[VALVE_CURRENT2_SENSOR_CELL + k];
        const bool fault = (states >> k) & 1;
        sensor.m_strText = fault ? L"故障" : L"正常";
        sensor.m_crText = fault ? LABEL_RED : kGreen;
        if (sensor.GetSafeHwnd())
            sensor.Invalidate(TRUE);
    }
    CColorLabel& damping = m_lblValues[VALVE_CURRENT2_DAMPING_CELL];
    // Bit 5 has the opposite sense to the sensor bits: set is the green state, so 0x22 shows
    // damping as on.
    const bool on = (states >> 5) & 1;
    damping.m_strText = on ? L"减振正常\n开启" : L"减振关闭";
    damping.m_crText = on ? kGreen : LABEL_RED;
    if (damping.GetSafeHwnd())
        damping.Invalidate(TRUE);
}

void CValveCurrent2Dlg::RedrawAllItems()
{
    for (int i = 0; i <= 16; ++i)
        DrawItem(i, LABEL_WHITE, LABEL_BLACK, 0);
    DrawItem(VALVE_CURRENT2_STATES_ITEM, LABEL_WHITE, LABEL_BLACK, 0);
}

// A byte already copied to the shared shadow by the other page no longer counts as changed, so
// waiting for the timer could leave an old value standing.
void CValveCurrent2Dlg::OnEnterPage() { RedrawAllItems(); }

void CValveCurrent2Dlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == SERVICE_TIMER_FAST)
        theMachineState.RefreshChangedItems(&CValveCurrent2Dlg::DrawItem, this, kGroup, 24, 75, LABEL_WHITE,
                                            LABEL_BLACK);
    CDialog::OnTimer(nIDEvent);
}

LRESULT CValveCurrent2Dlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = SERVICE_RUN_PAGE;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = SERVICE_MENU_PAGE;
        break;
    case KEYCODE_F3:
        theMachineState.RequestedPage = VALVE_CURRENT_PAGE;
        // The other page's cells may be out of date for the same reason, so they are refilled
        // along with the request.
        m_firstPage.RedrawAllItems();
        break;
    default:
        break;
    }
    return 0;
}
