/*
 * Builds the text of eleven rows out of shared machine state and paints it beside fixed captions.
 * DeviceInfoItemText picks the source by item number: the saved configuration, two constants,
 * group 1's parameter block or received group 0. Relayout has to create the labels before DrawItem
 * can fill them, and OnInitDialog sees to that. After that each repaint goes through DrawItem,
 * which formats the value afresh, so no text is cached here. The slow timer repaints only two
 * rows; the others keep their text until the page is entered, laid out again or reloaded.
 */
#include "operation/DeviceInfoDlg.h"

#include <bit>

#include "machine/LittleEndian.h"
#include "machine/MachineState.h"
#include "machine/ServicePasswords.h"
#include "operation/RecordPages.h"

namespace {

constexpr int WIZARD_FIRST_PAGE = 1;
constexpr int PASSWORD_PAGE = 23;
// The DisplayIdentityKind value for which both serials print their sixth byte in full.
constexpr BYTE IDENTITY_KIND_LONG = 10;
constexpr int DISPLAY_VERSION_MAJOR = 7;
constexpr int DISPLAY_VERSION_MINOR = 12;

// Group 1's block and received group 0.
constexpr int CHASSIS_BYTE = 8;           // low four bits
constexpr int REMOTE_TYPE_BYTE = 10;      // high four bits
constexpr int HYDRAULIC_BYTE = 11;        // low four bits
constexpr int PUMP_PREFIX_BYTE = 26;
constexpr int PUMP_NUMBER_BYTE = 28;      // u32
constexpr int DISPLAY_SERIAL_BYTE = 48;   // six bytes
constexpr int CONTROLLER_SERIAL_ITEM = 40;
constexpr int LONGITUDE_ITEM = 24;        // float
constexpr int LATITUDE_ITEM = 28;         // float
constexpr int GPS_NUMBER_ITEM = 68;       // shown 71, 70, 69, 68

// Items 5 and 6 follow the slow timer.
constexpr int GPS_NUMBER_DEVICE_ITEM = 5;
constexpr int REMOTE_TYPE_DEVICE_ITEM = 6;

// The index is the item number, so the order must match the cases in DeviceInfoItemText.
const wchar_t* const kCaptions[DEVICE_INFO_ITEMS] = {
    L"控制器程序版本", L"显示器程序版本", L"底盘选择", L"控制器流水号", L"显示屏流水号", L"GPS编号",
    L"遥控器类型",     L"经度",           L"纬度",     L"砼泵编号",     L"液压系统",
};

const SoftKeyFace kDeviceInfoKeys[SOFT_KEYS] = {kHomeKey, kMenuPageKey, kBlankKey, kBlankKey, kBlankKey, kBlankKey};

// Value text `entry` of an item (entry 0: a code outside the listed range).
CString ChoiceText(int item, unsigned code, unsigned codes)
{
    // Known codes shift up by one because entry 0 is reserved. With codes = 3, code 0 gives entry
    // 1, code 2 gives entry 3, and code 3 or more gives entry 0.
    const int entry = code < codes ? static_cast<int>(code) + 1 : 0;
    return theMachineState.ItemValueText(DEVICE_INFO_PAGE, item, entry);
}

// Prints the bytes as hex. lastHalf only drops the zero padding of the last byte: 12 34 56 78 9a
// 0b gives "123456789ab" with it and "123456789a0b" without. A last byte of 16 or more prints two
// digits either way.
CString SerialText(const BYTE (&b)[6], bool lastHalf)
{
    CString text;
    text.Format(L"%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4]);
    CString last;
    last.Format(lastHalf ? L"%x" : L"%02x", b[5]);
    return text + last;
}

// Reinterprets the four bytes as a float's bit pattern instead of converting a number: 00 00 F6 42
// reads as 0x42F60000, which is 123.0.
float FloatAt(const Relaxed<BYTE>* bytes)
{
    return std::bit_cast<float>(GetU32(bytes));
}

// One decimal, with a minus sign for negative values and no hemisphere letter: 121.47 becomes
// "121.5°".
CString DegreesText(float value)
{
    CString text;
    text.Format(L"%.1f°", static_cast<double>(value));
    return text;
}

}  // namespace

CString DeviceInfoItemText(int item)
{
    const CMachineState& hub = theMachineState;
    const auto& block = hub.ParamBlock[1];
    const auto& rx = hub.RxData[0];
    const bool longIdentity = hub.DisplayIdentityKind.load() == IDENTITY_KIND_LONG;
    CString text;
    switch (item) {
    case 0:
        // Bytes 7, 12, 3, 4 show as "7.12a + 3.4b".
        text.Format(L"%d.%da + %d.%db", hub.SavedMachineConfig[0], hub.SavedMachineConfig[1], hub.SavedMachineConfig[2],
                    hub.SavedMachineConfig[3]);
        break;
    case 1:
        text.Format(L"%d.%d", DISPLAY_VERSION_MAJOR, DISPLAY_VERSION_MINOR);
        break;
    case 2:
        // The mask leaves 0 to 15; codes 12 to 15 are outside the list and take entry 0.
        text = ChoiceText(item, block[CHASSIS_BYTE] & 0x0F, 12);
        break;
    case 3: {
        // The controller's serial as the controller sends it.
        BYTE b[6];
        for (int i = 0; i < 6; ++i)
            b[i] = rx[CONTROLLER_SERIAL_ITEM + i];
        text = SerialText(b, !longIdentity);
        break;
    }
    case 4: {
        // The display's serial: the short identity keeps only the high half of its sixth byte.
        BYTE b[6];
        for (int i = 0; i < 6; ++i)
            b[i] = block[DISPLAY_SERIAL_BYTE + i];
        // Moves the high half down so that it prints as one digit: 0xB0 becomes 0x0B and shows as
        // "b".
        if (!longIdentity)
            b[5] = static_cast<BYTE>(b[5] >> 4);
        text = SerialText(b, !longIdentity);
        break;
    }
    case 5:
        // The highest offset comes first and each byte is a decimal pair, not hex: 12, 5, 0, 34 at
        // offsets 71 down to 68 show as "12050034". A byte above 99 would take three digits.
        text.Format(L"%02d%02d%02d%02d", rx[GPS_NUMBER_ITEM + 3].load(), rx[GPS_NUMBER_ITEM + 2].load(),
                    rx[GPS_NUMBER_ITEM + 1].load(), rx[GPS_NUMBER_ITEM].load());
        break;
    case 6:
        // The shift discards the low four bits: 0x2F gives code 2 and so entry 3.
        text = ChoiceText(item, block[REMOTE_TYPE_BYTE] >> 4, 3);
        break;
    case 7:
        text = DegreesText(FloatAt(&rx[LONGITUDE_ITEM]));
        break;
    case 8:
        text = DegreesText(FloatAt(&rx[LATITUDE_ITEM]));
        break;
    case 9:
        // Prefix 5 with number 1234 shows as "05BC1234"; the number itself is not padded.
        text.Format(L"%02uBC%u", static_cast<unsigned>(block[PUMP_PREFIX_BYTE].load()),
                    static_cast<unsigned>(GetU32(&block[PUMP_NUMBER_BYTE])));
        break;
    case 10:
        text = ChoiceText(item, block[HYDRAULIC_BYTE] & 0x0F, 3);
        break;
    default:
        break;
    }
    return text;
}

BEGIN_MESSAGE_MAP(CDeviceInfoDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_KEYSTATE, &CDeviceInfoDlg::OnKey)
END_MESSAGE_MAP()

CDeviceInfoDlg::CDeviceInfoDlg() : CDialog(RECORD_PAGE_TEMPLATE), m_nTextGroup(DEVICE_INFO_PAGE), m_nDataGroup(0) {}

// The window goes while the label members still exist; the base destructor runs only after they
// are gone.
CDeviceInfoDlg::~CDeviceInfoDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CDeviceInfoDlg::OnInitDialog()
{
    // The base call comes first because Relayout creates its labels as children of this dialog.
    CDialog::OnInitDialog();
    SetPageNumber(DEVICE_INFO_PAGE);
    MakeFullScreen(this);
    Relayout();
    return TRUE;
}

void CDeviceInfoDlg::Relayout()
{
    constexpr LabelLook kCaptionLook{.text = CAPTION_GREEN, .back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                                     .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26};
    constexpr LabelLook kValueLook{.back = LABEL_BLACK, .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26};
    const PageLabel title[] = {
        {&m_title, {IDC_DEVICE_INFO_TITLE, Pixels(200, 2, 570, 46), kTitleLook32, TitleText(0, L"设备信息选择")}},
    };
    LayoutPageLabels(this, m_nTextGroup, title);
    LabelSpec captions[DEVICE_INFO_ITEMS];
    LabelSpec values[DEVICE_INFO_ITEMS];
    // Caption and value of a row share one y position. Rows are 14 units apart and 11 high, so row
    // 10 starts at 160.
    for (int i = 0; i < DEVICE_INFO_ITEMS; ++i) {
        // The captions are Chinese only; the other languages leave them empty.
        captions[i] = {IDC_DEVICE_INFO_FIRST_CAPTION + i, Design(1, 20 + 14 * i, 94, 11), kCaptionLook,
                       IsChineseLanguage() ? FixedText(kCaptions[i]) : NoText()};
        values[i] = {IDC_DEVICE_INFO_FIRST_VALUE + i, Design(100, 20 + 14 * i, 90, 11), kValueLook, NoText()};
    }
    LayoutLabelArray(this, m_nTextGroup, m_captions, captions);
    LayoutLabelArray(this, m_nTextGroup, m_values, values);
    // English keeps the Chinese size.
    if (theMachineState.Language.load() == 1)
        for (CColorLabel& value : m_values)
            value.m_pFont = SharedFont(FONT_SONG_28);
    CreateSoftKeys(this, m_keys, IDC_DEVICE_INFO_FIRST_KEY, kDeviceInfoKeys, m_nTextGroup);
    // The value labels were created without text, so they stay blank until this call.
    RedrawAllItems();
}

void CDeviceInfoDlg::OnEnterPage() { RedrawAllItems(); }

void CDeviceInfoDlg::DrawItem(int item, COLORREF textColor, COLORREF backColor)
{
    // Rejects an item that would index past m_values.
    if (item < 0 || item >= DEVICE_INFO_ITEMS)
        return;
    SetRowLabel(m_values[item], DeviceInfoItemText(item), textColor, backColor);
}

void CDeviceInfoDlg::RedrawAllItems()
{
    for (int item = 0; item < DEVICE_INFO_ITEMS; ++item)
        DrawItem(item, LABEL_WHITE, LABEL_BLACK);
}

void CDeviceInfoDlg::ReloadDeviceInfo()
{
    // Loading must come before drawing, since the rows read the parameter block as they are
    // formatted.
    theMachineState.LoadInitParams();
    RedrawAllItems();
}

void CDeviceInfoDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == RECORD_PAGE_TIMER_SLOW) {
        DrawItem(GPS_NUMBER_DEVICE_ITEM, LABEL_WHITE, LABEL_BLACK);
        DrawItem(REMOTE_TYPE_DEVICE_ITEM, LABEL_WHITE, LABEL_BLACK);
    }
    // The base class gets every timer message, including the one handled above.
    CDialog::OnTimer(nIDEvent);
}

LRESULT CDeviceInfoDlg::OnKey(WPARAM keyState, LPARAM)
{
    // Page changes are only requested here by storing a number in RequestedPage; keys without a
    // case do nothing.
    switch (KeyCodeOf(keyState)) {
    case KEYCODE_F1:
        theMachineState.RequestedPage = 3;
        break;
    case KEYCODE_F2:
        theMachineState.RequestedPage = 24;
        break;
    case KEYCODE_F6:
        // The entry is set up before its page is requested, so the password page is not asked for
        // ahead of its setup.
        BeginServicePasswordEntry(ServicePassword::Wizard, WIZARD_FIRST_PAGE, DEVICE_INFO_PAGE, 0);
        theMachineState.RequestedPage = PASSWORD_PAGE;
        break;
    default:
        break;
    }
    return 0;
}
