/*
 * Supplies the tables for the first ten wizard items and hands them to CInitParamWizardPage, which
 * does the work. kRows ties each item to its place in the parameter bytes, kPositions gives the
 * cursor's path, and kLook holds the layout and key actions. The rows, captions and positions
 * correspond by index and must be changed together.
 */
#include "settings/InitParamPage1Dlg.h"

namespace {

// The count of 3 matches the range 0 to 2 of item 4, which uses the value as an index.
const WizardBuiltInTexts kWaterPumpTexts{
    {L"高速水泵", L"低速水泵", L"新型水泵"}, {L"High Speed", L"Low Speed", L"New Water Pump"}, 3, nullptr};

// item, place, byte, range, element, built-in texts (null: the page's value texts)
const WizardRow kRows[] = {
    {1, WizardPlace::Low, 8, 0, 11, 0, nullptr},   // chassis
    {2, WizardPlace::High, 8, 0, 1, 1, nullptr},   // engine, named by item 1
    {3, WizardPlace::High, 9, 0, 1, 2, nullptr},
    {4, WizardPlace::Low, 10, 0, 2, 3, &kWaterPumpTexts},
    {5, WizardPlace::High, 10, 0, 2, 4, nullptr},  // remote-control type
    {6, WizardPlace::Low, 13, 1, 2, 5, nullptr},
    {7, WizardPlace::High, 11, 1, 3, 6, nullptr},
    {8, WizardPlace::Low, 12, 1, 4, 7, nullptr},   // 2 and 3: a turret angle
    {9, WizardPlace::High, 12, 1, 2, 8, nullptr},
    {10, WizardPlace::Low, 11, 0, 2, 9, nullptr},  // hydraulic system
};

// Each row has a single element here, so position, row and element are the same number.
const WizardPosition kPositions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};

const int kCaptionY[WIZARD_ROWS] = {21, 36, 51, 66, 79, 94, 105, 126, 141, 156};
// The seventh caption is taller than the rest: it starts at 105, where the sixth ends (94 + 11),
// and ends at 124, just before the eighth at 126.
const int kCaptionHeight[WIZARD_ROWS] = {11, 11, 11, 11, 11, 11, 19, 11, 11, 11};
const LabelText kCaptions[WIZARD_ROWS] = {LineText(0, 0), LineText(1, 0), LineText(2, 0), LineText(3, 0),
                                          LineText(4, 0), LineText(5, 0), LineText(6, 0), LineText(7, 0),
                                          LineText(8, 0), LineText(9, 0)};

// This is the first page, so previousPage names the page itself and no key is given the Previous
// action.
const WizardPageLook kLook{
    .page = WIZARD_PAGE_1,
    .titleId = 2200,
    .titleChinese = nullptr,
    .captionFirstId = 2210,
    .captionCount = WIZARD_ROWS,
    .captionY = kCaptionY,
    .captionHeight = kCaptionHeight,
    .captions = kCaptions,
    .valueFirstId = 2310,
    .valueCount = WIZARD_ROWS,
    .keyFirstId = 2300,
    .keys = {kBlankKey, kBlankKey, {FixedText(L"下页", L"Next\nPage")}, kUpKey, kDownKey, kOkKey},
    .actions = {WizardKeyAction::Nothing, WizardKeyAction::Nothing, WizardKeyAction::Next, WizardKeyAction::ValueUp,
                WizardKeyAction::ValueDown, WizardKeyAction::NextPosition},
    .smallValuesAbove2 = true,
    .raiseValues = false,
    .statusId = 0,
    .previousPage = WIZARD_PAGE_1,
    .nextPage = WIZARD_PAGE_2,
};

}  // namespace

CInitParamPage1Dlg::CInitParamPage1Dlg() : CInitParamWizardPage(kLook, kRows, kPositions) {}
