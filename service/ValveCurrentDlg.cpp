/*
 * Shows eight values from data group 2 and makes two of them blink while their fault bits are set.
 * Relayout builds each row and fills it through DrawItem, which the fast timer later uses for
 * changed bytes. The fast timer also samples the fault bits into two flags, and the slow timer
 * acts on those flags through Blink. The text colour of a value cell serves as the blink phase, so
 * whatever redraws a cell in white also restarts its blinking.
 */
#include "service/ValveCurrentDlg.h"

#include "machine/LittleEndian.h"
#include "service/ServicePage.h"
#include "service/ValveCurrent2Dlg.h"

namespace {

constexpr int kGroup = 2;
constexpr COLORREF kGreen = 0x00FF00;
constexpr int kOutputTest2Chinese = 7;
constexpr int kOutputTest3International = 34;

constexpr LabelLook kCaptionLook{.text = kGreen, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                 .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
constexpr LabelLook kValueLook{.back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                               .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
constexpr LabelLook kNoticeLook{.text = LABEL_RED, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28, .raise = true};
constexpr LabelLook kValveTitleLook{.back = 0x0B02ED, .borderColor = 0x0B02ED, .erase = 0, .fontChinese = FONT_HEI_36,
                                    .fontOther = FONT_HEI_24, .raise = true};

const SoftKeyFace kKeys[SOFT_KEYS] = {
    kHomeKey, {FixedText(L"返回", L"Menu")}, {FixedText(L"上页", L"Pre-\nPage")}, {FixedText(L"下页", L"Next-\nPage")},
    kBlankKey, kBlankKey,
};

// Reads the word that starts at the given byte of the group; the argument is a byte offset, not an
// item number.
WORD Received16(int byte) { return GetU16(&theMachineState.RxData[kGroup][byte]); }

}  // namespace

// Sign and magnitude arrive in separate bytes, so the value is not two's complement and can reach
// 255 either way: sign 1 with 200 gives 200, sign 0 with 200 gives the same digits behind a minus.
CString FormatSignedValue(BYTE sign, BYTE value)
{
    CString text;
    text.Format(sign == 1 ? L"%d" : L"－%d", static_cast<int>(value));
    return text;
}

BEGIN_MESSAGE_MAP(CValveCurrentDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CValveCurrentDlg::OnKey)
END_MESSAGE_MAP()

CValveCurrentDlg::CValveCurrentDlg(CValveCurrent2Dlg& secondPage)
    : CDialog(VALVE_CURRENT_TEMPLATE),
      m_nTextGroup(VALVE_CURRENT_PAGE),
      m_nDataGroup(kGroup),
      m_bBlinkRow6(0),
      m_bBlinkRow7(0),
      m_secondPage(secondPage)
{
}

// Closes the window while the label members are still alive, since they are destroyed after this
// body.
CValveCurrentDlg::~CValveCurrentDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CValveCurrentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(VALVE_CURRENT_PAGE);
    MakeFullScreen(this);
    Relayout();
    EnableSignedRows();
    return TRUE;
}

void CValveCurrentDlg::Relayout()
{
    const LabelSpec title{3600, Pixels(200, 2, 560, 46), kValveTitleLook, TitleText(0, L"比例阀电流")};
    CreatePageLabel(this, m_lblTitle, title, m_nTextGroup);
    for (int i = 0; i < VALVE_CURRENT_ROWS; ++i) {
        // Row 5 keeps the regular top, 22 + 15 * 5 = 97, and differs only in its width of 102
        // instead of 97.
        const LabelSpec caption{3610 + i, i == 5 ? Design(8, 97, 102, 11) : Design(8, 22 + 15 * i, 97, 11),
                                kCaptionLook, LineText(i, 0)};
        CreatePageLabel(this, m_lblRows[i], caption, m_nTextGroup);
        const LabelSpec value{3710 + i, Design(130, 22 + 15 * i, 25, 11), kValueLook, NoText()};
        CreatePageLabel(this, m_lblValues[i], value, m_nTextGroup);
        // The value label was just created with NoText, so it gets its current reading at once
        // instead of waiting for a changed byte.
        DrawItem(i, LABEL_WHITE, LABEL_BLACK, 0);
    }
    const LabelSpec notice{3619, Pixels(24, 390, 570, 450), kNoticeLook,
                           FixedText(L"注意：\n2012-5-18后生产的设备加注Vorn宽温长效液压油")};
    CreatePageLabel(this, m_lblNotice, notice, m_nTextGroup);
    CreateSoftKeys(this, m_lblKeys, 3700, kKeys, m_nTextGroup);
}

void CValveCurrentDlg::RebuildControls()
{
    Relayout();
    EnableSignedRows();
}

// Drops a red left over from blinking. If the fault is still active, the next slow tick colours
// the cell red again.
void CValveCurrentDlg::EnableSignedRows()
{
    m_lblValues[6].m_crText = LABEL_WHITE;
    m_lblValues[7].m_crText = LABEL_WHITE;
    if (m_lblValues[6].GetSafeHwnd())
        m_lblValues[6].Invalidate(TRUE);
}

void CValveCurrentDlg::DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE)
{
    const Relaxed<BYTE>* rx = theMachineState.RxData[kGroup];
    CString text;
    // The rows do not follow the byte order: row 2 reads byte 52 while row 4 goes back to byte 30.
    // A new row needs its own case here.
    switch (item) {
    case 0: text.Format(L"%d", Received16(24)); break;
    case 1: text.Format(L"%d", Received16(28)); break;
    case 2: text.Format(L"%d", Received16(52)); break;
    case 3: text = L"0"; break;  // bytes 26-27 only cause the redraw
    case 4: text.Format(L"%d", Received16(30)); break;
    case 5: text.Format(L"%d", Received16(54)); break;
    // The sign byte comes first and the magnitude second, so rows 6 and 7 use two single bytes
    // where the other rows read a word.
    case 6: text = FormatSignedValue(rx[56], rx[57]); break;
    case 7: text = FormatSignedValue(rx[58], rx[59]); break;
    // Leaving here keeps a number outside 0 to 7 from indexing past the eight value cells.
    default: return;
    }
    CColorLabel& cell = m_lblValues[item];
    // A changed value in row 6 or 7 turns the cell white even in the red phase; the next slow tick
    // with an active fault makes it red again.
    cell.m_crText = textColor;
    cell.m_crBack = backColor;
    cell.m_strText = text;
    if (cell.GetSafeHwnd())
        cell.Invalidate(TRUE);
}

void CValveCurrentDlg::RedrawAllItems()
{
    for (int i = 0; i < VALVE_CURRENT_ROWS; ++i)
        DrawItem(i, LABEL_WHITE, LABEL_BLACK, 0);
}

void CValveCurrentDlg::OnEnterPage() { RedrawAllItems(); }

// Each call with an active fault swaps red and white, so a full blink takes two slow ticks. Once
// the fault ends, a red cell is set back to white one time, and a white one is left alone without
// a needless repaint.
void CValveCurrentDlg::Blink(CColorLabel& cell, BYTE active)
{
    if (active) {
        cell.m_crText = cell.m_crText == LABEL_RED ? LABEL_WHITE : LABEL_RED;
        cell.Invalidate(TRUE);
    } else if (cell.m_crText == LABEL_RED) {
        cell.m_crText = LABEL_WHITE;
        cell.Invalidate(TRUE);
    }
}

void CValveCurrentDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Sampling and blinking are split: the fast tick stores the bits from group 0, and the slow
    // tick uses the last stored ones. A byte 61 of 0x04 gives (4 >> 2) & 1 = 1, so row 6 blinks.
    if (nIDEvent == SERVICE_TIMER_FAST) {
        theMachineState.RefreshChangedItems(&CValveCurrentDlg::DrawItem, this, kGroup, 24, 59, LABEL_WHITE, LABEL_BLACK);
        // Fault codes 43 (item 61 bit 2) and 49 (item 62 bit 0).
        m_bBlinkRow6 = (theMachineState.RxData[0][61] >> 2) & 1;
        m_bBlinkRow7 = theMachineState.RxData[0][62] & 1;
    } else if (nIDEvent == SERVICE_TIMER_SLOW) {
        Blink(m_lblValues[6], m_bBlinkRow6);
        Blink(m_lblValues[7], m_bBlinkRow7);
    }
    // Every timer event goes on to the base class, including the two handled above.
    CDialog::OnTimer(nIDEvent);
}

LRESULT CValveCurrentDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = SERVICE_RUN_PAGE;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = SERVICE_MENU_PAGE;
        break;
    case KEYCODE_F3:
        // The last output test page of the set shown in this language.
        theMachineState.RequestedPage = IsChineseLanguage() ? kOutputTest2Chinese : kOutputTest3International;
        break;
    case KEYCODE_F4:
        theMachineState.RequestedPage = VALVE_CURRENT2_PAGE;
        // The second page's cells are refilled from the receive buffer, because its changed bytes
        // may already have been copied to the shared shadow from here.
        m_secondPage.RedrawAllItems();
        break;
    default:
        break;
    }
    return 0;
}
