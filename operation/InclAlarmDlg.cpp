/*
 * Asks the operator how to proceed on an inclinometer fault and logs the answer. F1 sets the
 * ignore bit in the shared machine state and F2 clears it; both then pass their choice to
 * RecordChoice and request the run page. The slow timer leaves the page without a record once the
 * fault bit clears. Entering the page loads the stored records, since a later save depends on
 * memory matching the file.
 */
#include "operation/InclAlarmDlg.h"

#include <cstdio>
#include "platform/Files.h"
#include "ui/PlainPage.h"

namespace {
const wchar_t kInclAlarmFile[] = L"\\VornKW\\InclAlarRecdTxt.vorn";
constexpr DWORD kInclAlarmFileBytes = 2804;
constexpr int kRunPage = 3;
constexpr BYTE kIgnoredBit = 0x20;
constexpr BYTE kInclinometerFaultBit = 0x04;  // fault code 3: bit 2 of item 52 of group 0
constexpr UINT_PTR kSlowTimer = 3;

bool InclinometerFault() { return (theMachineState.RxData[0][52].load() & kInclinometerFaultBit) != 0; }
}  // namespace

// Judges by size alone, without reading: a missing file or one of 2803 bytes gives false, 2804
// bytes or more gives true.
bool InclAlarmFileHoldsWholeImage()
{
    WIN32_FIND_DATA found{};
    HANDLE find = FindFirstFile(kInclAlarmFile, &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return found.nFileSizeLow >= kInclAlarmFileBytes;
}

BEGIN_MESSAGE_MAP(CInclAlarmDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CInclAlarmDlg::OnKey)
END_MESSAGE_MAP()

CInclAlarmDlg::CInclAlarmDlg()
    : CDialog(INCL_ALARM_TEMPLATE), m_nTextGroup(INCL_ALARM_PAGE), m_nDataGroup(0), m_nLastSlot(0), m_bImageRead(0)
{
    RegisterTemplate();
}

CInclAlarmDlg::~CInclAlarmDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CInclAlarmDlg::RegisterTemplate() { RegisterPicturePopupTemplate(INCL_ALARM_TEMPLATE, IDC_INCL_ALARM_PICTURE, IDB_INCL_ALARM); }

BOOL CInclAlarmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetPageNumber(INCL_ALARM_PAGE);
    return TRUE;
}

BOOL CInclAlarmDlg::OnEnterPage()
{
    m_bImageRead = IsStorageReady() && LoadInclinationAlarmRecords() ? 1 : 0;
    return m_bImageRead;
}

void CInclAlarmDlg::RecordChoice(DWORD choice)
{
    // The image is written whole from memory: it must be the file's own first. A file that
    // holds a whole image but cannot be read now is left as it is.
    if (!m_bImageRead)
        m_bImageRead = IsStorageReady() && LoadInclinationAlarmRecords() ? 1 : 0;
    // A failed load blocks recording only when a full-sized file exists; if it is missing or
    // short, or storage is not ready, the choice still goes to memory and the save call.
    if (!m_bImageRead && IsStorageReady() && InclAlarmFileHoldsWholeImage()) {
        std::fprintf(stderr, "inclinometer alarm: %s could not be read; the choice is not recorded\n",
                     "\\VornKW\\InclAlarRecdTxt.vorn");
        return;
    }
    CMachineState& m = theMachineState;
    // The count before the increment picks the slot, so records start at slot 0 and wrap round to
    // overwrite the oldest after INCL_ALARM_RECORDS entries.
    const int slot = static_cast<int>(m.InclAlarmCount % INCL_ALARM_RECORDS);
    m.InclAlarmCount = m.InclAlarmCount + 1;
    m_nLastSlot = static_cast<BYTE>(slot);
    m.InclAlarmRecords[slot].choice = choice;
    SaveInclinationAlarmRecord(slot);
}

void CInclAlarmDlg::OnIgnoreAlarm()
{
    theMachineState.OperatorCommandFlags |= kIgnoredBit;
    RecordChoice(INCL_ALARM_CHOICE_IGNORE);
    theMachineState.RequestedPage = kRunPage;
}

void CInclAlarmDlg::OnRetractBoom()
{
    theMachineState.OperatorCommandFlags &= static_cast<BYTE>(~kIgnoredBit);
    RecordChoice(INCL_ALARM_CHOICE_RETRACT);
    theMachineState.RequestedPage = kRunPage;
}

void CInclAlarmDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Clearing the ignore bit here keeps an earlier F1 choice from carrying over to the next
    // fault.
    if (nIDEvent == kSlowTimer && !InclinometerFault()) {
        theMachineState.InclAlarmShown = 0;
        theMachineState.OperatorCommandFlags &= static_cast<BYTE>(~kIgnoredBit);
        theMachineState.RequestedPage = kRunPage;
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CInclAlarmDlg::OnKey(WPARAM keyState, LPARAM)
{
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        OnIgnoreAlarm();
        break;
    case KEYCODE_F2:
        OnRetractBoom();
        break;
    default:
        break;
    }
    return 0;
}
