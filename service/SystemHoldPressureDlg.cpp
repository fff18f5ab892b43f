/*
 * Shows and edits the pressure-holding data of one block in theMachineState, which is shared with
 * the rest of the program. DrawItem reads the block into the cells, while the keys write the
 * count, the mode and the start bit. After OnEnterPage has cleared the editing state, the fast
 * timer calls Confirm once to select the count; from then on F6 switches between count and mode,
 * F4 moves the digit cursor and F5 steps the value. An edited count reaches the block only in
 * Confirm, but the mode and the start bit change at the key press.
 */
#include "service/SystemHoldPressureDlg.h"

#include <algorithm>
#include "service/HoldPressurePage.h"
#include "service/HoldPressureRecord.h"
#include "service/ServicePage.h"

namespace {

constexpr int kPumpStationPage = 81;
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr BYTE kEntryTicks = 3;
const wchar_t kStartText[] = L"开始\n憋压";
const wchar_t kStopText[] = L"停止\n憋压";

constexpr LabelLook kModeCellLook{.back = LABEL_BLACK, .border = 1, .marginX = 2, .marginY = 2,
                                  .align = LABEL_ALIGN_CENTER, .fontChinese = FONT_SONG_28,
                                  .fontOther = FONT_SONG_28};

}  // namespace

BEGIN_MESSAGE_MAP(CSystemHoldPressureDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CSystemHoldPressureDlg::OnKey)
END_MESSAGE_MAP()

CSystemHoldPressureDlg::CSystemHoldPressureDlg()
    : CDialog(SYSTEM_HOLD_TEMPLATE),
      m_nTextGroup(SYSTEM_HOLD_PAGE),
      m_nDataGroup(HOLD_DATA_GROUP),
      m_nTick(0),
      m_bStarted(0),
      m_nField(SYSTEM_HOLD_NO_FIELD),
      m_nDigitPos(0),
      m_bDigitsEdited(0),
      m_nOnes(0),
      m_nTens(0),
      m_nHundreds(0),
      m_nCursorDigit(0)
{
}

// The window goes while the labels still exist; by the time the base destructor runs, the members
// are already destroyed.
CSystemHoldPressureDlg::~CSystemHoldPressureDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CSystemHoldPressureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(SYSTEM_HOLD_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CSystemHoldPressureDlg::Relayout()
{
    const LabelSpec title{20000, Pixels(190, 2, 572, 46), kTitleLook, HoldChinese(L"系统憋压")};
    CreatePageLabel(this, m_lblTitle, title, m_nTextGroup);

    static const wchar_t* const kCaptions[SYSTEM_HOLD_CAPTIONS] = {
        L"1、自动憋压次数：", L"2、电控换向憋压模式：", L"3、累计憋压次数：", L"4、开始时间：", L"5、完成时间：",
    };
    LabelSpec captions[SYSTEM_HOLD_CAPTIONS];
    // Each row sits 14 units below the last: 25, 39, 53, 67, 81, the same tops as cells 0 to 4.
    for (int i = 0; i < SYSTEM_HOLD_CAPTIONS; ++i)
        captions[i] = {20010 + i, Design(3, 25 + 14 * i, 80, 12), kHoldCaptionLook, HoldChinese(kCaptions[i])};
    LayoutLabelArray(this, m_nTextGroup, m_lblCaptions, captions);

    // The same places in every language.
    const LabelSpec cells[SYSTEM_HOLD_CELLS] = {
        {IDC_SYSTEM_HOLD_FIRST_CELL + 0, Design(90, 25, 25, 12), kHoldCellLook, NoText()},
        {IDC_SYSTEM_HOLD_FIRST_CELL + 1, Design(90, 39, 30, 12), kModeCellLook, NoText()},
        {IDC_SYSTEM_HOLD_FIRST_CELL + 2, Design(90, 53, 25, 12), kHoldCellLook, NoText()},
        {IDC_SYSTEM_HOLD_FIRST_CELL + 3, Design(90, 67, 75, 12), kHoldCellLook, NoText()},
        {IDC_SYSTEM_HOLD_FIRST_CELL + 4, Design(90, 81, 75, 13), kHoldCellLook, NoText()},
        {IDC_SYSTEM_HOLD_FIRST_CELL + 5, Design(45, 150, 70, 13), kHoldCellLook, NoText()},
    };
    LayoutLabelArray(this, m_nTextGroup, m_lblCells, cells);
    for (int i = 0; i < SYSTEM_HOLD_CELLS; ++i)
        DrawItem(i, LABEL_WHITE, LABEL_BLACK, 0);

    // Read after the cells are drawn: drawing the status cell clears the start bit when no holding
    // runs, so the key caption shows what is left of it.
    const bool started = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_COMMAND_BYTE] & HOLD_START_SYSTEM;
    const SoftKeyFace faces[SOFT_KEYS] = {
        {FixedText(L"首页")}, {FixedText(L"返回")}, {FixedText(started ? kStopText : kStartText)},
        kRightKey, kUpKey, {FixedText(L"确定")},
    };
    CreateSoftKeys(this, m_lblKeys, 20020, faces, m_nTextGroup);
}

// All of this must be reset together. A leftover tick would select the field at once, a leftover
// started mark would prevent the selection, and a leftover field 0 would make the first Confirm
// land on the mode. The values in the block are not touched.
void CSystemHoldPressureDlg::OnEnterPage()
{
    m_nField = SYSTEM_HOLD_NO_FIELD;
    m_nDigitPos = 0;
    m_bDigitsEdited = 0;
    m_bStarted = 0;
    m_nTick = 0;
}

void CSystemHoldPressureDlg::SetStartCaption(bool started)
{
    CColorLabel& key = m_lblKeys[2];
    const CString text = started ? kStopText : kStartText;
    // An unchanged caption returns here, so repeated status redraws do not repaint the key.
    if (key.m_strText == text)
        return;
    key.m_strText = text;
    if (key.GetSafeHwnd())
        key.Invalidate(TRUE);
}

// Takes the value afresh from the block on each call. The flag matters only for items 0 and 2:
// with it a 5 appears as 005, so that every digit has a place for the cursor, without it as 5.
// Items outside 0 to 5 are ignored.
void CSystemHoldPressureDlg::DrawItem(int item, COLORREF textColor, COLORREF backColor, BYTE flag)
{
    const Relaxed<BYTE>* block = theMachineState.ParamBlock[HOLD_DATA_GROUP];
    CString text;
    switch (item) {
    case 0:
        text.Format(flag ? L"%03d" : L"%d", block[HOLD_COUNT_BYTE].load());
        break;
    case 1: {
        const BYTE mode = block[HOLD_MODE_BYTE];
        text = mode == 0 ? L"主缸退" : mode == 1 ? L"主缸进" : L"无";
        break;
    }
    case 2:
        text.Format(flag ? L"%03d" : L"%d", GetU16(&block[HOLD_TOTAL_BYTE]));
        break;
    case 3:
        text = FormatHoldStamp(HOLD_FIRST_STAMP);
        break;
    case 4:
        text = FormatHoldStamp(HOLD_SECOND_STAMP);
        break;
    case SYSTEM_HOLD_STATUS_CELL:
        if (block[HOLD_STATUS_BYTE] & HOLD_STATUS_SYSTEM_RUNNING) {
            text = L"系统自动憋压中......";
            textColor = LABEL_RED;
        } else {
            // The holding ended (or never ran): the start bit goes.
            Relaxed<BYTE>& command = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_COMMAND_BYTE];
            // Only the start bit is cleared; the other command bits stay. Drawing this cell
            // therefore changes shared state as well as the screen.
            command = static_cast<BYTE>(command & ~HOLD_START_SYSTEM);
            SetStartCaption(false);
        }
        break;
    default:
        return;
    }
    CColorLabel& cell = m_lblCells[item];
    cell.m_crText = textColor;
    cell.m_crBack = backColor;
    cell.m_strText = text;
    if (cell.GetSafeHwnd())
        cell.Invalidate(TRUE);
}

// Returns a reference so that StepUp can store through it. Any position other than 0 or 1 means
// the ones.
int& CSystemHoldPressureDlg::DigitAt(int position)
{
    return position == 0 ? m_nHundreds : position == 1 ? m_nTens : m_nOnes;
}

void CSystemHoldPressureDlg::DrawCursorDigit(int position, int digit, bool cursor)
{
    // The hundreds, tens and ones stand on the count's "%03d".
    CString shown;
    shown.Format(L"%d", digit);
    m_lblCells[SYSTEM_HOLD_COUNT_CELL].DrawOverCharacter(position, shown, kMagenta, cursor ? LABEL_WHITE : LABEL_BLACK);
}

void CSystemHoldPressureDlg::NextDigit()
{
    if (m_nField != SYSTEM_HOLD_COUNT_CELL)
        return;
    // The old digit loses its cursor colours before the position moves on; positions run 0, 1, 2
    // and back to 0.
    DrawCursorDigit(m_nDigitPos, m_nCursorDigit, false);
    m_nDigitPos = (m_nDigitPos + 1) % 3;
    m_nCursorDigit = DigitAt(m_nDigitPos);
    DrawCursorDigit(m_nDigitPos, m_nCursorDigit, true);
}

void CSystemHoldPressureDlg::StepUp()
{
    if (m_nField == SYSTEM_HOLD_MODE_CELL) {
        Relaxed<BYTE>& mode = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_MODE_BYTE];
        // Takes effect in the block at once, without Confirm. 0 and 1 alternate; a byte of 2,
        // shown as 无, becomes 1.
        mode = static_cast<BYTE>((mode + 1) % 2);
        DrawItem(SYSTEM_HOLD_MODE_CELL, kMagenta, LABEL_BLACK, 1);
    } else if (m_nField == SYSTEM_HOLD_COUNT_CELL) {
        // 9 wraps to 0 with no carry into the neighbouring digit.
        m_nCursorDigit = (m_nCursorDigit + 1) % 10;
        DigitAt(m_nDigitPos) = m_nCursorDigit;
        m_bDigitsEdited = 1;
        DrawCursorDigit(m_nDigitPos, m_nCursorDigit, true);
    }
}

void CSystemHoldPressureDlg::Confirm()
{
    Relaxed<BYTE>* block = theMachineState.ParamBlock[HOLD_DATA_GROUP];
    // Digits that were not stepped leave the byte alone. Stepped digits 1, 5, 0 make 150, which is
    // stored as 100.
    if (m_bDigitsEdited && m_nField == SYSTEM_HOLD_COUNT_CELL)
        block[HOLD_COUNT_BYTE] = static_cast<BYTE>(std::clamp(100 * m_nHundreds + 10 * m_nTens + m_nOnes, 0, 100));
    // On the first call after entry the field is still 5, which is also the status cell's number,
    // so this redraws the status line, including its effect on the start bit.
    DrawItem(m_nField, LABEL_WHITE, LABEL_BLACK, 0);
    // From the entry value 5 this gives (5 + 1) % 2 = 0, the count; after that it alternates
    // between 1 and 0.
    m_nField = (m_nField + 1) % 2;
    DrawItem(m_nField, kMagenta, LABEL_BLACK, 1);
    if (m_nField == SYSTEM_HOLD_COUNT_CELL) {
        m_lblKeys[3].m_nShape = LABEL_SHAPE_ARROW_RIGHT;
        m_lblKeys[4].m_nShape = LABEL_SHAPE_ARROW_UP;
        m_lblKeys[3].Invalidate(TRUE);
        m_lblKeys[4].Invalidate(TRUE);
        // The digits start from the stored byte, not from the last typed ones: 47 gives 0, 4, 7.
        const int count = block[HOLD_COUNT_BYTE];
        m_nHundreds = count / 100 % 10;
        m_nTens = count / 10 % 10;
        m_nOnes = count % 10;
        // The label paints its "%03d" first; the cursor digit goes over it.
        m_lblCells[SYSTEM_HOLD_COUNT_CELL].UpdateWindow();
        DrawCursorDigit(0, m_nHundreds, true);
    } else if (IsChineseLanguage()) {
        // F4 loses its arrow here because NextDigit does nothing in the mode field.
        m_lblKeys[3].m_nShape = LABEL_SHAPE_BOX;
        m_lblKeys[4].m_nShape = LABEL_SHAPE_ARROW_UP;
        m_lblKeys[3].Invalidate(TRUE);
        m_lblKeys[4].Invalidate(TRUE);
    }
    // Editing restarts at the hundreds, and with the mark cleared only digits stepped from here on
    // are stored by the next Confirm.
    m_nDigitPos = 0;
    m_nCursorDigit = m_nHundreds;
    m_bDigitsEdited = 0;
}

void CSystemHoldPressureDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == SERVICE_TIMER_FAST) {
        // The byte wraps from 255 to 0, so m_bStarted, not the tick, keeps the selection to once
        // per entry. At 27 ms a tick, three ticks are about 81 ms.
        m_nTick = static_cast<BYTE>(m_nTick + 1);
        // About three ticks after each entry the count field is selected once.
        if (m_nTick >= kEntryTicks && !m_bStarted) {
            theMachineState.DisplayStatus = DISPLAY_SENDING;
            Confirm();
            m_bStarted = 1;
        }
        for (int j = 0; j < 2; ++j) {
            // Flag 0 belongs to cell 3 and flag 1 to cell 4; clearing it keeps the stamp from
            // being redrawn on every tick.
            if (theMachineState.HoldStampFlags[j]) {
                DrawItem(3 + j, LABEL_WHITE, LABEL_BLACK, 0);
                theMachineState.HoldStampFlags[j] = 0;
            }
        }
        theMachineState.RefreshChangedItems(&CSystemHoldPressureDlg::DrawItem, this, HOLD_DATA_GROUP, 8, 10,
                                            LABEL_WHITE, LABEL_BLACK);
    }
    CDialog::OnTimer(nIDEvent);
}

// F1 and F2 only leave the wanted page number in theMachineState; the page does not close itself.
LRESULT CSystemHoldPressureDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = SERVICE_RUN_PAGE;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = kPumpStationPage;
        break;
    case KEYCODE_F3: {
        Relaxed<BYTE>& command = theMachineState.ParamBlock[HOLD_DATA_GROUP][HOLD_COMMAND_BYTE];
        // Flipping the bit lets one key both start and stop. The caption follows the bit just
        // written, not the reported status.
        command = static_cast<BYTE>(command ^ HOLD_START_SYSTEM);
        SetStartCaption((command & HOLD_START_SYSTEM) != 0);
        break;
    }
    case KEYCODE_F4:
        PaintKeyPressed(m_lblKeys[3]);
        NextDigit();
        break;
    case KEYCODE_F5:
        PaintKeyPressed(m_lblKeys[4]);
        StepUp();
        break;
    case KEYCODE_F6:
        PaintKeyPressed(m_lblKeys[5]);
        Confirm();
        break;
    default:
        ReleasePressedKeys(m_lblKeys);
        break;
    }
    return 0;
}
