/*
 * Supplies the tables for wizard items 11 to 20 to the shared CInitParamWizardPage. The first nine
 * rows hold one value each, while the last is entered digit by digit, so there are more cursor
 * positions than rows.
 */
#include "settings/InitParamPage2Dlg.h"

namespace {

// Several bytes carry two items, one in each half: 15 holds items 14 and 15, 16 holds 16 and 17,
// and 18 holds 18 and 13. A change to one item must leave the other half alone.
const WizardRow kRows[] = {
    {11, WizardPlace::High, 13, 1, 3, 0, nullptr, true},  // byte 13's low half is page 1's item 6
    {12, WizardPlace::LowByte, 14, 1, 3, 1, nullptr},
    {13, WizardPlace::High, 18, 0, 1, 2, nullptr},
    {14, WizardPlace::Low, 15, 1, 2, 3, nullptr},
    {15, WizardPlace::High, 15, 1, 2, 4, nullptr},
    {16, WizardPlace::Low, 16, 1, 2, 5, nullptr},
    {17, WizardPlace::High, 16, 1, 2, 6, nullptr},
    {18, WizardPlace::Low, 18, 1, 2, 7, nullptr},
    {19, WizardPlace::Low, 19, 0, 2, 8, nullptr, false, true},  // stored by the save with item 32
    {20, WizardPlace::Digits3, 17, 0, 9, 9, nullptr},
};

// Rows 0-8, then the hundreds, tens and units digit of item 20.
const WizardPosition kPositions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},        {5, 5},
                                     {6, 6}, {7, 7}, {8, 8}, {9, 9, 1}, {9, 10, 2}, {9, 11, 3}};

// Rows are 15 apart and 11 high, which leaves a gap of 4 between captions.
const int kCaptionY[WIZARD_ROWS] = {21, 36, 51, 66, 81, 96, 111, 126, 141, 156};
const int kCaptionHeight[WIZARD_ROWS] = {11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
// Unlike page 1, both languages are built in here. The number inside each text repeats the item
// number in kRows, so the two orders must agree.
const LabelText kCaptions[WIZARD_ROWS] = {
    FixedText(L"11、单侧支撑功能：", L"11.One-side support"),
    FixedText(L"12、防倾翻控制：", L"12.Anti-tip control"),
    FixedText(L"13、近控紧停熄火：", L"13.Local stop: engine"),
    FixedText(L"14、水位传感器：", L"14.Water level sensor"),
    FixedText(L"15、防高压：", L"15.High-pressure guard"),
    FixedText(L"16、安装GPS：", L"16.GPS fitted"),
    FixedText(L"17、智能臂架：", L"17.Smart boom"),
    FixedText(L"18、分动箱选择：", L"18.Transfer case"),
    FixedText(L"19、液压油温测量：", L"19.Oil temp. sensor"),
    FixedText(L"20、使用国家代码：", L"20.Country code"),
};

// Ids are spaced so that groups do not meet: captions take 2410 to 2419, the keys start at 2500
// and the values at 2510.
const WizardPageLook kLook{
    .page = WIZARD_PAGE_2,
    .titleId = 2400,
    .titleChinese = nullptr,
    .captionFirstId = 2410,
    .captionCount = WIZARD_ROWS,
    .captionY = kCaptionY,
    .captionHeight = kCaptionHeight,
    .captions = kCaptions,
    .valueFirstId = 2510,
    .valueCount = WIZARD_ROWS,
    .keyFirstId = 2500,
    .keys = {kBlankKey, {FixedText(L"上页", L"Pre-\npage")}, {FixedText(L"下页", L"Next\nPage")}, kUpKey, kDownKey, kOkKey},
    .actions = {WizardKeyAction::Nothing, WizardKeyAction::Previous, WizardKeyAction::Next, WizardKeyAction::ValueUp,
                WizardKeyAction::ValueDown, WizardKeyAction::NextPosition},
    .smallValuesAbove2 = true,
    .raiseValues = true,
    .statusId = 2401,
    .previousPage = WIZARD_PAGE_1,
    .nextPage = WIZARD_PAGE_3,
};

}  // namespace

CInitParamPage2Dlg::CInitParamPage2Dlg() : CInitParamWizardPage(kLook, kRows, kPositions) {}
