/*
 * Supplies the tables for wizard items 21 to 30 to the shared CInitParamWizardPage. The cursor
 * visits six single values and then the ten digits of item 27; items 28 to 30 have no cursor
 * position and are there to be shown.
 */
#include "settings/InitParamPage3Dlg.h"

namespace {

// Seven texts for the values 0 to 6 of item 25. The list for other languages is empty, unlike that
// of kNoYesTexts below.
const WizardBuiltInTexts kBoomSectionTexts{
    {L"1", L"2", L"1+1", L"1+2", L"2+1", L"2+2", L"3"}, {}, 7, L"请选择"};
const WizardBuiltInTexts kNoYesTexts{{L"无", L"有"}, {L"NO", L"YES"}, 2, L"请选择"};

// ItemValues: 0-2 items 21-23, 3-12 the ten digits of item 27, 24-26 items 24-26.
const WizardRow kRows[] = {
    {21, WizardPlace::Low, 22, 0, 2, 0, nullptr},
    {22, WizardPlace::Low, 23, 0, 1, 1, nullptr, false, true},  // stored by the save with item 31
    {23, WizardPlace::Low, 24, 0, 1, 2, nullptr, false, true},  // stored by the save with item 33
    {24, WizardPlace::Low, 25, 0, 1, 24, nullptr},
    {25, WizardPlace::High, 25, 0, 6, 25, &kBoomSectionTexts},
    {26, WizardPlace::High, 22, 0, 1, 26, &kNoYesTexts},
    {27, WizardPlace::Terminal, 26, 0, 9, 3, nullptr},  // TerminalNumber
    {28, WizardPlace::Identity, 48, 0, 0, 0, nullptr},
    {29, WizardPlace::Version, 56, 0, 0, 0, nullptr},
    {30, WizardPlace::Version, 58, 0, 0, 0, nullptr},
};

// Rows 0-5, then the two prefix and eight number digits of item 27 (element = position - 3).
const WizardPosition kPositions[] = {
    {0, 0},          {1, 1},          {2, 2},           {3, 24},          {4, 25},          {5, 26},
    {6, 3, 1},       {6, 4, 2},       {6, 5, 5},        {6, 6, 6},        {6, 7, 7},        {6, 8, 8},
    {6, 9, 9},       {6, 10, 10},     {6, 11, 11},      {6, 12, 12},
};

// Ten entries for ten rows, including the three the cursor does not reach.
const int kCaptionY[WIZARD_ROWS] = {21, 36, 51, 66, 81, 96, 111, 126, 141, 156};
const int kCaptionHeight[WIZARD_ROWS] = {11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
const LabelText kCaptions[WIZARD_ROWS] = {LineText(0, 0), LineText(1, 0), LineText(2, 0), LineText(3, 0),
                                          LineText(4, 0), LineText(5, 0), LineText(6, 0), LineText(7, 0),
                                          LineText(8, 0), LineText(9, 0)};

// Title, captions and values have ids from 9000 up, but the keys start at 2500 just as on page 2.
// Control ids need to be unique only within one parent window.
const WizardPageLook kLook{
    .page = WIZARD_PAGE_3,
    .titleId = 9000,
    .titleChinese = L"设置初始参数",
    .captionFirstId = 9010,
    .captionCount = WIZARD_ROWS,
    .captionY = kCaptionY,
    .captionHeight = kCaptionHeight,
    .captions = kCaptions,
    .valueFirstId = 9110,
    .valueCount = WIZARD_ROWS,
    .keyFirstId = 2500,
    .keys = {kBlankKey, {FixedText(L"上页", L"Pre-\npage")}, {FixedText(L"下页", L"Next-\npage")}, kUpKey, kDownKey, kOkKey},
    .actions = {WizardKeyAction::Nothing, WizardKeyAction::Previous, WizardKeyAction::Next, WizardKeyAction::ValueUp,
                WizardKeyAction::ValueDown, WizardKeyAction::NextPosition},
    .smallValuesAbove2 = false,
    .raiseValues = true,
    .statusId = 9001,
    .previousPage = WIZARD_PAGE_2,
    .nextPage = WIZARD_PAGE_4,
};

}  // namespace

// The tables have static storage duration, so they remain valid for as long as the page may refer
// to them.
CInitParamPage3Dlg::CInitParamPage3Dlg() : CInitParamWizardPage(kLook, kRows, kPositions) {}
