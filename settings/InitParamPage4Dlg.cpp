/*
 * Edits the last eight parameters and runs the save of the whole set. The tables give the shared
 * base the rows and the look, and it loads, draws and edits from them. SaveParams gathers the
 * values of all four pages into the block, adds the checksum and starts a timer; OnPageTimer then
 * looks at the received answer on each tick until it reports stored or failed. Keys that edit or
 * go back call StopSaveWait first, which withdraws the save. m_bSaveWaiting is true only between
 * the start of that timer and the answer or withdrawal.
 */
#include "settings/InitParamPage4Dlg.h"

#include "machine/CanGlobals.h"
#include "platform/Kernel.h"
#include "settings/InitParamSaveCalls.h"

namespace {

const WizardBuiltInTexts kPistonTexts{{L"单退活塞", L"双退活塞"}, {L"NO", L"YES"}, 2, L"错误的值"};
const WizardBuiltInTexts kNoYesTexts{{L"否", L"是"}, {L"NO", L"YES"}, 2, L"请选择"};
const WizardBuiltInTexts kFittedTexts{{L"无", L"有"}, {L"No", L"Yes"}, 2, L"请选择"};
const WizardBuiltInTexts kBoomTexts{
    {L"通用型", L"四节臂", L"五节臂", L"六节臂"}, {L"Common", L"four arms", L"five arms", L"six arms"}, 4, L"请选择"};
const WizardBuiltInTexts kBoomPumpTexts{
    {L"变量泵", L"定量泵", L"川崎泵"}, {L"variable pump 1", L"dosing pump 1", L"Kawasaki pump"}, 3, L"请选择"};
const WizardBuiltInTexts kInterferenceTexts{{L"无", L"有"}, {L"N0", L"Yes"}, 2, L"请选择"};

// Bytes 23, 19 and 24 get only their high halves here; kLaterRows supplies the low halves in the
// same store. Item 31 at 1 and item 22 at 1 make byte 23 16 + 1 = 0x11. Each row's max matches the
// count of its texts, so the fallback text appears just for a loaded value out of range, such as 5
// in item 34.
const WizardRow kRows[] = {
    {31, WizardPlace::High, 23, 0, 1, 0, &kPistonTexts},
    {32, WizardPlace::High, 19, 0, 1, 1, &kNoYesTexts},
    {33, WizardPlace::High, 24, 0, 1, 2, &kFittedTexts},
    {34, WizardPlace::Low, 20, 0, 3, 3, &kBoomTexts},
    {35, WizardPlace::High, 20, 0, 1, 4, &kFittedTexts},  // 1: the forced-function pop-up may alarm
    {36, WizardPlace::High, 21, 0, 1, 5, &kFittedTexts},
    {37, WizardPlace::Low, 21, 0, 2, 6, &kBoomPumpTexts},
    {38, WizardPlace::Low, 9, 0, 1, 7, &kInterferenceTexts, true},  // byte 9's high half is item 3
};

// The low halves that pages 2 and 36 leave to the save.
const WizardRow kLaterRows[] = {
    {22, WizardPlace::Low, 23, 0, 1, 0, nullptr},
    {19, WizardPlace::Low, 19, 0, 2, 0, nullptr},
    {23, WizardPlace::Low, 24, 0, 1, 0, nullptr},
};

const WizardPosition kPositions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};

constexpr int kCaptions53 = 9;
const int kCaptionY[kCaptions53] = {21, 36, 51, 66, 81, 96, 111, 126, 141};
const int kCaptionHeight[kCaptions53] = {11, 11, 11, 11, 11, 11, 11, 11, 11};
const LabelText kCaptions[kCaptions53] = {
    FixedText(L"31、退活塞方式", L"31、OverLoad of 1# Boom"),
    FixedText(L"32、驾驶室超高", L"33、Superhigh Chassis"),
    FixedText(L"33、主系统压力检测", L"34、Energy save"),
    FixedText(L"34、臂架选择", L"35、Arm select"),
    FixedText(L"35、高压确认", L"36、Local Stop"),
    FixedText(L"36、遥控摆缸点动", L"37、Remote BG Move"),
    FixedText(L"37、臂架泵选择", L"38、arm pump select"),
    FixedText(L"38、防干涉", L"39、Spare"),
    NoText(),
};

const WizardPageLook kLook{
    .page = WIZARD_PAGE_4,
    .titleId = 20480,
    .titleChinese = L"设置初始参数",
    .captionFirstId = 20483,
    .captionCount = kCaptions53,
    .captionY = kCaptionY,
    .captionHeight = kCaptionHeight,
    .captions = kCaptions,
    .valueFirstId = 20500,
    .valueCount = 8,
    .keyFirstId = 20490,  // 20490 and 20491 are also the last two captions' ids
    .keys = {{FixedText(L"保存", L"Save")}, {FixedText(L"上页", L"Pre-\npage")}, kBlankKey, kUpKey, kDownKey, kOkKey},
    .actions = {WizardKeyAction::Save, WizardKeyAction::Previous, WizardKeyAction::Nothing, WizardKeyAction::ValueUp,
                WizardKeyAction::ValueDown, WizardKeyAction::NextPosition},
    .smallValuesAbove2 = false,
    .raiseValues = true,
    .statusId = IDC_SAVE_STATUS,
    .previousPage = WIZARD_PAGE_3,
    .nextPage = WIZARD_PAGE_4,
};

}  // namespace

CInitParamPage4Dlg::CInitParamPage4Dlg(CInitParamPage1Dlg& page1, CInitParamPage2Dlg& page2, CInitParamPage3Dlg& page3)
    : CInitParamWizardPage(kLook, kRows, kPositions), m_page1(page1), m_page2(page2), m_page3(page3)
{
}

void CInitParamPage4Dlg::ShowStatus(CString text)
{
    m_status.m_strText = text;
    if (m_status.GetSafeHwnd())
        m_status.Invalidate(TRUE);
}

// The other pages write what their ItemValues hold, so each must have loaded its items before a
// save; a page that never loaded would write zeros. Save pressed during a wait runs all of this
// again, and SetTimer with the same id replaces the running timer.
void CInitParamPage4Dlg::SaveParams()
{
    CMachineState& m = theMachineState;
    // Pages 1, 2 and 36 first: bytes 9 and 13 are started by page 1 and completed later.
    m_page1.StoreToParams();
    m_page2.StoreToParams();
    m_page3.StoreToParams();
    Sleep(10);
    // Same order as kLaterRows: values and rows are matched by index.
    const DWORD later[] = {m_page3.ItemValue(22), m_page2.ItemValue(19), m_page3.ItemValue(23)};
    // Has to follow page 1's store. Item 38 is added to byte 9, and without a freshly written byte
    // 9 a second save would add it twice.
    StoreToParamsWith(kLaterRows, later);

    // Bytes 8 to 31 must be final by now. The low byte is stored first: a sum of 300 gives 0xFFFF
    // - 0x012C = 0xFED3, kept as D3 FE.
    const WORD checksum = InitParamChecksum();
    const BYTE checksumBytes[2] = {static_cast<BYTE>(checksum), static_cast<BYTE>(checksum >> 8)};
    StoreBlockValue(INIT_PARAM_DATA_GROUP, 86, checksumBytes, 2);
    m.ParamBlock[INIT_PARAM_DATA_GROUP][0] = INIT_PARAM_DATA_GROUP;
    m.ParamBlock[INIT_PARAM_DATA_GROUP][PARAM_STATUS_BYTE] = 1;  // a save is pending
    m.DisplayStatus = DISPLAY_SENDING;
    // Only an answer that arrives from now on counts.
    m.RxData[INIT_PARAM_DATA_GROUP][0] = SAVE_NO_ANSWER;
    SetTimer(SAVE_WAIT_TIMER, SAVE_WAIT_MS);
    m_bSaveWaiting = true;
    ShowStatusLine(true);
    ShowStatus(L"正在保存初始参数......");
}

// Leaves bytes 8 to 31 alone, so the parameter values are still there for SaveInitParams or for
// another try.
void CInitParamPage4Dlg::ClearSaveBytes()
{
    CMachineState& m = theMachineState;
    m.ParamBlock[INIT_PARAM_DATA_GROUP][0] = INIT_PARAM_DATA_GROUP;
    for (int b = 1; b <= 7; ++b)
        m.ParamBlock[INIT_PARAM_DATA_GROUP][b] = 0;
    const BYTE zero[2] = {0, 0};
    StoreBlockValue(INIT_PARAM_DATA_GROUP, 86, zero, 2);
}

void CInitParamPage4Dlg::StopSaveWait()
{
    // Keys call this whether or not a save runs; without the test each of them would overwrite
    // DisplayStatus.
    if (!m_bSaveWaiting)
        return;
    KillTimer(SAVE_WAIT_TIMER);
    m_bSaveWaiting = false;
    // Withdrawn: the controller no longer sees a pending save, and the group's values stop.
    theMachineState.ParamBlock[INIT_PARAM_DATA_GROUP][PARAM_STATUS_BYTE] = 0;
    theMachineState.DisplayStatus = DISPLAY_SHOWN;
}

void CInitParamPage4Dlg::OnPageTimer(UINT_PTR nIDEvent)
{
    // A WM_TIMER already queued when KillTimer runs can still arrive; the flag drops it.
    if (nIDEvent != SAVE_WAIT_TIMER || !m_bSaveWaiting)
        return;
    CMachineState& m = theMachineState;
    // The flag is reset below only with an answer, so while it stays 1 these bytes are written
    // again on each tick.
    if (ControllerZFlag == 1) {
        m.ParamBlock[INIT_PARAM_DATA_GROUP][0] = INIT_PARAM_DATA_GROUP;
        m.ParamBlock[INIT_PARAM_DATA_GROUP][1] = 0x3A;
        for (int b = 2; b <= 6; ++b)
            m.ParamBlock[INIT_PARAM_DATA_GROUP][b] = 0;
        const BYTE zero[2] = {0, 0};
        StoreBlockValue(INIT_PARAM_DATA_GROUP, 86, zero, 2);
    }
    // Read once, so both tests see the same answer. Any other value, SAVE_NO_ANSWER included,
    // leaves the timer running for the next tick.
    const BYTE answer = m.RxData[INIT_PARAM_DATA_GROUP][0];
    if (answer == SAVE_FAILED) {
        ClearSaveBytes();
        ControllerZFlag = 0;
        m.DisplayStatus = DISPLAY_CHANGING;
        KillTimer(SAVE_WAIT_TIMER);
        m_bSaveWaiting = false;
        ShowStatus(IsChineseLanguage() ? L"参数保存失败！" : L"Save parameter failed！");
    } else if (answer == SAVE_STORED) {
        ClearSaveBytes();
        ControllerZFlag = 0;
        m.DisplayStatus = DISPLAY_CHANGING;
        m.SaveInitParams();  // the block holds the values either way; the controller has them
        KillTimer(SAVE_WAIT_TIMER);
        m_bSaveWaiting = false;
        ShowStatus(IsChineseLanguage() ? L"参数保存成功！" : L"Save parameter successful！");
        InitParamSavedUpdates().CallAll();
        m.RequestedPage = 3;
    }
}
