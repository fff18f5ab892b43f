// The 38 items of the wizard: loading from group 1's block, storing back in the order 1, 2, 36,
// 53 (bytes 9 and 13 shared), the digit items 20 and 27, the value texts and their fallbacks.
#include <gtest/gtest.h>
#include <vector>
#include "tests/settings/CursorDigitCheck.h"
#include "tests/settings/wizard/WizardTestSupport.h"

namespace {

// A block of items all within range, bytes 8 to 31.
const BYTE kInRange[24] = {
    0x13,        // 8: item 1 = 3, item 2 = 1
    0x10,        // 9: item 38 = 0, item 3 = 1
    0x21,        // 10: item 4 = 1, item 5 = 2
    0x32,        // 11: item 10 = 2, item 7 = 3
    0x24,        // 12: item 8 = 4, item 9 = 2
    0x32,        // 13: item 6 = 2, item 11 = 3
    0x03,        // 14: item 12 = 3
    0x21,        // 15: item 14 = 1, item 15 = 2
    0x12,        // 16: item 16 = 2, item 17 = 1
    0xC8,        // 17: item 20 = 200
    0x12,        // 18: item 18 = 2, item 13 = 1
    0x12,        // 19: item 19 = 2, item 32 = 1
    0x13,        // 20: item 34 = 3, item 35 = 1
    0x12,        // 21: item 37 = 2, item 36 = 1
    0x12,        // 22: item 21 = 2, item 26 = 1
    0x11,        // 23: item 22 = 1, item 31 = 1
    0x11,        // 24: item 23 = 1, item 33 = 1
    0x61,        // 25: item 24 = 1, item 25 = 6
    0x03,        // 26: prefix 03
    0x01,        // 27: saved
    0x4E, 0x61, 0xBC, 0x00,  // 28-31: 12345678
};

class WizardItems : public WizardFixture {};

TEST_F(WizardItems, EveryItemLoadedIsStoredBackByTheSaveInPlace)
{
    for (int i = 0; i < 24; ++i)
        SetBlock(8 + i, kInRange[i]);
    LoadAll();
    for (int i = 0; i < 24; ++i)
        SetBlock(8 + i, 0xA5);  // the save writes every byte anew
    page4->SaveParams();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(BlockByte(8 + i), kInRange[i]) << "byte " << 8 + i;
    // The checksum over bytes 8 to 31, low byte first.
    unsigned sum = 0;
    for (BYTE b : kInRange)
        sum += b;
    const unsigned checksum = 0xFFFF - sum % 0x10000;
    EXPECT_EQ(BlockByte(86), checksum & 0xFF);
    EXPECT_EQ(BlockByte(87), checksum >> 8);
    EXPECT_EQ(InitParamChecksum(), checksum);
}

TEST_F(WizardItems, LoadingSplitsNibblesDigitsAndTheTerminalNumber)
{
    for (int i = 0; i < 24; ++i)
        SetBlock(8 + i, kInRange[i]);
    SetBlock(14, 0x32);  // item 12 from the low 4 bits only
    SetBlock(28, 0x15);  // 0x075BCD15 = 123456789: the ninth digit is dropped
    SetBlock(29, 0xCD);
    SetBlock(30, 0x5B);
    SetBlock(31, 0x07);
    LoadAll();
    struct Case {
        CInitParamWizardPage* page;
        int item;
        DWORD value;
    } cases[] = {
        {page1.get(), 1, 3}, {page1.get(), 2, 1},  {page1.get(), 3, 1},  {page1.get(), 6, 2},  {page1.get(), 10, 2},
        {page2.get(), 11, 3}, {page2.get(), 12, 2}, {page2.get(), 13, 1}, {page2.get(), 19, 2}, {page3.get(), 21, 2},
        {page3.get(), 24, 1}, {page3.get(), 25, 6}, {page3.get(), 26, 1}, {page4.get(), 38, 0},
        {page4.get(), 31, 1}, {page4.get(), 37, 2}, {page4.get(), 35, 1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.page, nullptr);
        EXPECT_EQ(c.page->ItemValue(c.item), c.value) << "item " << c.item;
    }
    // Item 20's three digits, item 27's ten.
    EXPECT_EQ(page2->ItemValues[9], 2u);
    EXPECT_EQ(page2->ItemValues[10], 0u);
    EXPECT_EQ(page2->ItemValues[11], 0u);
    EXPECT_EQ(page3->FormatItem(6, 0), CString(L" 03BC23456789"));
    EXPECT_EQ(page2->FormatItem(9, 0), CString(L" 200"));
    EXPECT_EQ(page2->FormatItem(9, 1), CString(L" 200"));
}

// The digit under the cursor of items 20 and 27 stands on its digit of the row's text: drawn in
// the row's own colours it changes no pixel of the row.
TEST_F(WizardItems, CursorDigitsStandOnTheDigitsOfTheRowText)
{
    for (int i = 0; i < 24; ++i)
        SetBlock(8 + i, kInRange[i]);
    LoadAll();
    const struct {
        CInitParamWizardPage* page;
        int row;
        int firstPosition;
        int firstElement;
        std::vector<int> at;  // the digits' characters in the row's text
    } cases[] = {
        {page2.get(), 9, 9, 9, {1, 2, 3}},
        {page3.get(), 6, 6, 3, {1, 2, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : cases) {
        Show(*c.page);
        Keys(*c.page, KEYCODE_F6, c.firstPosition);
        for (size_t k = 0; k < c.at.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " digit " << k);
            ASSERT_EQ(c.page->CursorPos, c.firstPosition + static_cast<int>(k));
            CColorLabel& cell = c.page->m_values[c.row];
            ASSERT_LT(c.at[k], cell.m_strText.GetLength());
            EXPECT_EQ(cell.m_strText[c.at[k]],
                      static_cast<wchar_t>(L'0' + c.page->ItemValues[c.firstElement + static_cast<int>(k)]));
            cell.Invalidate(TRUE);
            cell.UpdateWindow();
            const std::vector<COLORREF> plain = LabelPixels(cell);
            c.page->DrawCursorDigit(c.row, c.at[k], static_cast<int>(c.page->ItemValues[c.firstElement + static_cast<int>(k)]),
                                    cell.m_crText, cell.m_crBack);
            EXPECT_EQ(LabelPixels(cell), plain);
            Keys(*c.page, KEYCODE_F6, 1);
        }
    }
}

TEST_F(WizardItems, SharedBytesAreStartedWholeAndCompletedByTheLaterPage)
{
    struct Case {
        BYTE byte9;   // as loaded: item 38 low, item 3 high
        BYTE byte13;  // item 6 low, item 11 high
        BYTE stored9;
        BYTE stored13;
    } cases[] = {
        {0x11, 0x32, 0x11, 0x32},
        {0x00, 0x00, 0x00, 0x00},
        {0x10, 0x21, 0x10, 0x21},
        {0x01, 0x12, 0x01, 0x12},
    };
    for (const Case& c : cases) {
        SetBlock(9, c.byte9);
        SetBlock(13, c.byte13);
        LoadAll();
        SetBlock(9, 0xEE);
        SetBlock(13, 0xEE);
        page4->SaveParams();
        EXPECT_EQ(BlockByte(9), c.stored9) << int(c.byte9);
        EXPECT_EQ(BlockByte(13), c.stored13) << int(c.byte13);
    }
}

TEST_F(WizardItems, ChecksumOfZerosAndOfAKnownSum)
{
    for (int b = 8; b <= 31; ++b)
        SetBlock(b, 0);
    EXPECT_EQ(InitParamChecksum(), 0xFFFF);
    // 0x1234 = 18 x 0xFF + 0x12 + ... : spread over the bytes.
    unsigned remaining = 0x1234;
    for (int b = 8; b <= 31 && remaining; ++b) {
        const unsigned v = remaining > 0xFF ? 0xFF : remaining;
        SetBlock(b, static_cast<BYTE>(v));
        remaining -= v;
    }
    EXPECT_EQ(InitParamChecksum(), 0xEDCB);
}

TEST_F(WizardItems, ItemTwentyIsEnteredAsThreeDigitsAndKeptInOneByte)
{
    SetBlock(17, 7);
    LoadAll();
    Show(*page2);
    EXPECT_EQ(page2->m_values[9].m_strText, CString(L" 7"));
    Keys(*page2, KEYCODE_F6, 9);  // to the hundreds digit
    EXPECT_EQ(page2->CursorPos, 9);
    EXPECT_EQ(page2->m_values[9].m_strText, CString(L" 007"));
    EXPECT_EQ(page2->m_values[9].m_crBack, WIZARD_BLUE);
    EXPECT_EQ(page2->m_captions[9].m_crText, WIZARD_MAGENTA);

    struct Case {
        DWORD digits[3];
        BYTE stored;
        const wchar_t* shownAfter;
    } cases[] = {{{2, 5, 5}, 255, L" 255"}, {{3, 0, 0}, 255, L" 255"}, {{9, 9, 9}, 255, L" 255"}, {{0, 4, 2}, 42, L" 42"}};
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k)
            page2->ItemValues[9 + k] = c.digits[k];
        page2->StoreToParams();
        EXPECT_EQ(BlockByte(17), c.stored);
        // F6 from the units digit: the digits take the stored value.
        page2->CursorPos = 11;
        Keys(*page2, KEYCODE_F6, 1);
        EXPECT_EQ(page2->CursorPos, 0);
        EXPECT_EQ(page2->m_values[9].m_strText, CString(c.shownAfter));
        EXPECT_EQ(page2->m_values[9].m_crBack, LABEL_BLACK);
    }
}

TEST_F(WizardItems, TerminalNumberIsShownAndStoredAsPrefixAndEightDigits)
{
    LoadAll();
    const DWORD digits[10] = {0, 3, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 10; ++k)
        page3->ItemValues[3 + k] = digits[k];
    EXPECT_EQ(page3->FormatItem(6, 0), CString(L" 03BC12345678"));
    SetBlock(27, 0);
    page3->StoreToParams();
    const BYTE expected[6] = {3, 1, 0x4E, 0x61, 0xBC, 0x00};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(BlockByte(26 + i), expected[i]) << 26 + i;
    // The cursor walks rows 0-5, then the ten digits, then back to row 0; rows 7 to 9 never.
    Show(*page3);
    for (int p = 1; p <= 16; ++p) {
        Keys(*page3, KEYCODE_F6, 1);
        EXPECT_EQ(page3->CursorPos, p % 16);
    }
    // F4 on the first number digit raises element 5.
    page3->CursorPos = 8;
    Keys(*page3, KEYCODE_F4, 1);
    EXPECT_EQ(page3->ItemValues[5], 2u);
}

TEST_F(WizardItems, ValuesWrapWithinTheirRange)
{
    SetBlock(11, 0x30);  // item 7 = 3 (row 6 of page 1), range 1-3
    SetBlock(8, 0x00);   // item 1 = 0, range 0-11
    LoadAll();
    Show(*page1);
    Keys(*page1, KEYCODE_F5, 1);  // row 0: 0 -> 11
    EXPECT_EQ(page1->ItemValue(1), 11u);
    Keys(*page1, KEYCODE_F4, 1);  // 11 -> 0
    EXPECT_EQ(page1->ItemValue(1), 0u);
    Keys(*page1, KEYCODE_F6, 6);
    ASSERT_EQ(page1->CursorPos, 6);
    Keys(*page1, KEYCODE_F4, 1);  // 3 -> 1
    EXPECT_EQ(page1->ItemValue(7), 1u);
    Keys(*page1, KEYCODE_F5, 1);  // 1 -> 3
    EXPECT_EQ(page1->ItemValue(7), 3u);
    // A value loaded outside its range steps into it.
    SetBlock(11, 0xF0);
    page1->LoadFromParams();
    Keys(*page1, KEYCODE_F4, 1);  // 15 is not below 3: the minimum
    EXPECT_EQ(page1->ItemValue(7), 1u);
}

TEST_F(WizardItems, EngineTextFollowsTheChassisOnceTheCursorReachesRowOne)
{
    LoadAll();
    Show(*page1);
    EXPECT_EQ(page1->m_values[1].m_strText, CString(L"五十铃四桥6WF1D"));
    Keys(*page1, KEYCODE_F4, 3);  // item 1: 0 -> 3
    EXPECT_EQ(page1->m_values[1].m_strText, CString(L"五十铃四桥6WF1D"));  // not yet
    Keys(*page1, KEYCODE_F6, 1);
    EXPECT_EQ(page1->m_values[1].m_strText, CString(L"日野四桥E13CTR"));
    Keys(*page1, KEYCODE_F4, 1);  // item 2: 0 -> 1
    EXPECT_EQ(page1->m_values[1].m_strText, CString(L"日野三桥E13CTL"));
}

TEST_F(WizardItems, ValueTextsComeFromTheTableOrAreBuiltIn)
{
    // Page 1 row 0: entry (1 x 40 + 0) x 20 + (value - min + 1); entry 0 out of range.
    theMachineState.ItemValueTexts[(1 * 40 + 0) * 20 + 0] = L"out";
    theMachineState.ItemValueTexts[(1 * 40 + 0) * 20 + 5] = L"chassis 4";
    theMachineState.ItemValueTexts[(1 * 40 + 6) * 20 + 3] = L"item 7 = 3";  // min 1
    struct Case {
        int byte;
        BYTE value;
        CInitParamWizardPage* page;
        int row;
        int language;
        const wchar_t* text;
    } cases[] = {
        {8, 0x04, page1.get(), 0, 0, L"chassis 4"},
        {8, 0x0C, page1.get(), 0, 0, L"out"},
        {11, 0x30, page1.get(), 6, 0, L"item 7 = 3"},
        {8, 0x05, page1.get(), 1, 1, L"Others"},
        {8, 0x05, page1.get(), 1, 0, L"其他"},
        {10, 0x02, page1.get(), 3, 1, L"New Water Pump"},
        {25, 0x70, page3.get(), 4, 1, L"请选择"},
        {25, 0x60, page3.get(), 4, 0, L"3"},
        {22, 0x10, page3.get(), 5, 1, L"YES"},
        {23, 0x20, page4.get(), 0, 1, L"错误的值"},
        {23, 0x00, page4.get(), 0, 0, L"单退活塞"},
        {21, 0x02, page4.get(), 6, 0, L"川崎泵"},
        {21, 0x02, page4.get(), 6, 1, L"Kawasaki pump"},
        {21, 0x03, page4.get(), 6, 1, L"请选择"},
        {9, 0x00, page4.get(), 7, 1, L"N0"},
        {20, 0x02, page4.get(), 3, 1, L"five arms"},
    };
    for (const Case& c : cases) {
        theMachineState.Language = static_cast<BYTE>(c.language);
        SetBlock(c.byte, c.value);
        c.page->LoadFromParams();
        EXPECT_EQ(c.page->m_values[c.row].m_strText, CString(c.text)) << c.byte << " " << int(c.value);
    }
}

TEST_F(WizardItems, IdentityAndVersionRowsAreShownAsTheBlockHeldThem)
{
    const BYTE identity[6] = {0x12, 0xAB, 0x03, 0x40, 0x05, 0x6F};
    for (int i = 0; i < 6; ++i)
        SetBlock(48 + i, identity[i]);
    SetBlock(56, 0x01);
    SetBlock(57, 0x2A);
    SetBlock(58, 0x1F);
    SetBlock(59, 0x03);
    page3->LoadFromParams();
    EXPECT_EQ(page3->m_values[7].m_strText, CString(L"12ab034005" L"6"));
    EXPECT_EQ(page3->m_values[8].m_strText, CString(L" 1.2A"));
    EXPECT_EQ(page3->m_values[9].m_strText, CString(L"1F.3"));
    theMachineState.DisplayIdentityKind = 10;
    page3->LoadFromParams();
    EXPECT_EQ(page3->m_values[7].m_strText, CString(L"12ab0340056f"));
    // Changed later: shown as it was until the next loading.
    SetBlock(56, 0x09);
    Show(*page3);
    Keys(*page3, KEYCODE_F6, 3);
    EXPECT_EQ(page3->m_values[8].m_strText, CString(L" 1.2A"));
}

TEST_F(WizardItems, KeysOnlyWalkTheWizardForwardAndBack)
{
    struct Case {
        CInitParamWizardPage* page;
        BYTE key;
        int requested;  // 0: nothing
    } cases[] = {
        {page1.get(), KEYCODE_F1, 0},  {page1.get(), KEYCODE_F2, 0},  {page1.get(), KEYCODE_F3, 2},
        {page2.get(), KEYCODE_F1, 0},  {page2.get(), KEYCODE_F2, 1},  {page2.get(), KEYCODE_F3, 36},
        {page3.get(), KEYCODE_F1, 0},  {page3.get(), KEYCODE_F2, 2},  {page3.get(), KEYCODE_F3, 53},
        {page4.get(), KEYCODE_F2, 36}, {page4.get(), KEYCODE_F3, 0},
    };
    LoadAll();
    for (const Case& c : cases) {
        theMachineState.RequestedPage = 0;
        Key(*c.page, c.key);
        Key(*c.page, KEYCODE_NONE);
        EXPECT_EQ(theMachineState.RequestedPage.load(), c.requested) << c.page->m_nTextGroup << " " << int(c.key);
    }
}

TEST_F(WizardItems, EnteringMarksRowZeroAndThePressedKeyTurnsRed)
{
    LoadAll();
    theMachineState.IdentityBCount = 5;
    Show(*page1);
    EXPECT_EQ(theMachineState.IdentityBCount.load(), 0);
    EXPECT_EQ(page1->m_captions[0].m_crText, WIZARD_MAGENTA);
    EXPECT_EQ(page1->m_values[0].m_crBack, WIZARD_BLUE);
    Key(*page1, KEYCODE_F6);
    EXPECT_EQ(page1->m_keys[5].m_crBack, LABEL_RED);
    EXPECT_EQ(page1->m_captions[0].m_crText, WIZARD_GREEN);
    EXPECT_EQ(page1->m_captions[1].m_crText, WIZARD_MAGENTA);
    Key(*page1, KEYCODE_NONE);
    EXPECT_EQ(page1->m_keys[5].m_crBack, LABEL_NAVY);
    // The cursor survives leaving and coming back.
    page1->ShowWindow(SW_HIDE);
    Show(*page1);
    EXPECT_EQ(page1->CursorPos, 1);
    EXPECT_EQ(page1->m_captions[1].m_crText, WIZARD_MAGENTA);
}

// Page 53 reuses ids 20490 and 20491 for its last two captions and its first two soft keys.
TEST_F(WizardItems, PageFiftyThreeLabelsAreItsOwnDespiteSharedIds)
{
    Show(*page4);
    EXPECT_EQ(page4->m_keys[0].m_strText, CString(L"保存"));
    EXPECT_EQ(page4->m_captions[7].m_strText, CString(L"38、防干涉"));
    EXPECT_EQ(page4->m_captions[8].m_strText, CString(L""));
    EXPECT_EQ(page4->m_keys[0].GetDlgCtrlID(), 20490);
    EXPECT_EQ(page4->m_captions[7].GetDlgCtrlID(), 20490);
    theMachineState.Language = 1;
    page4->RebuildControls();
    EXPECT_EQ(page4->m_keys[0].m_strText, CString(L"Save"));
    EXPECT_EQ(page4->m_captions[0].m_strText, CString(L"31、OverLoad of 1# Boom"));
}

}  // namespace
