// The input/output lamp pages: which bit each lamp shows, the shadow and its shared bytes, the
// captions, highlights, keys and the two language routines.
#include <gtest/gtest.h>
#include <memory>
#include "service/InputTest1Dlg.h"
#include "service/InputTest2Dlg.h"
#include "service/IntlInputTest1Dlg.h"
#include "service/IntlInputTest2Dlg.h"
#include "service/IntlInputTest3Dlg.h"
#include "service/IntlInputTest4Dlg.h"
#include "service/IntlOutputTest1Dlg.h"
#include "service/IntlOutputTest2Dlg.h"
#include "service/IntlOutputTest3Dlg.h"
#include "service/OutputTest1Dlg.h"
#include "service/OutputTest2Dlg.h"
#include "tests/service/ServiceTestSupport.h"

namespace {

struct PageCase {
    const IoLampPageSpec* spec;
    int lamps;
    // The last lamp's place follows from the first one and the count. Page 29 starts at byte 9 bit
    // 3 and has 11 lamps: 3 + 10 = 13, which is byte 10 bit 5.
    int lastByte, lastBit;  // of the last lamp
};
const PageCase kPages[] = {
    {&kInputTest1Page, 22, 10, 5},      {&kInputTest2Page, 22, 13, 5},      {&kOutputTest1Page, 22, 18, 5},
    {&kOutputTest2Page, 16, 20, 7},     {&kIntlInputTest1Page, 11, 9, 2},  {&kIntlInputTest2Page, 11, 10, 5},
    {&kIntlInputTest3Page, 11, 12, 2},  {&kIntlInputTest4Page, 11, 13, 5}, {&kIntlOutputTest1Page, 11, 17, 2},
    {&kIntlOutputTest2Page, 11, 18, 5}, {&kIntlOutputTest3Page, 11, 20, 2},
};

class LampPages : public ServicePageFixture {
protected:
    std::unique_ptr<CIoLampPageDlg> Make(const IoLampPageSpec& spec)
    {
        // The set in the spec decides the class, and both arms end as a pointer to the base. A
        // test may cast the result to CIntlIoLampPageDlg only for a spec that is not of the
        // Chinese set.
        auto page = spec.set == LampSet::Chinese ? std::make_unique<CIoLampPageDlg>(spec)
                                                 : std::make_unique<CIntlIoLampPageDlg>(spec);
        EXPECT_TRUE(page->Create(IO_TEST_TEMPLATE, nullptr));
        page->ShowWindow(SW_SHOW);
        ServiceSettle();
        return page;
    }
    static int Shape(CIoLampPageDlg& page, int lamp) { return page.m_lblLamps[lamp].m_nShape; }
    static Relaxed<BYTE>* Rx() { return theMachineState.RxData[2]; }
    // What a page has taken over from Rx at its last refresh. A refresh draws only the bits in
    // which the two differ, so the tests control drawing by setting either side.
    static Relaxed<BYTE>* Shadow() { return theMachineState.ParamBlock[2]; }
};

TEST(LampSnapshot, IsBuiltFromFourBytesAtAnyOffset)
{
    Relaxed<BYTE> bytes[8];
    // Fills the bytes with 0x11, 0x22 and so on to 0x88, all different, so a wrong offset or byte
    // order shows in the result.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<BYTE>(0x11 * (i + 1));
    // The byte at the offset becomes the lowest: 0x22, 0x33, 0x44, 0x55 give 0x55443322.
    EXPECT_EQ(LampSnapshot(bytes, 1), 0x55443322u);
    EXPECT_EQ(LampSnapshot(bytes, 3), 0x77665544u);
    // The lamp number is added to the first bit, so with first bit 3 lamp 0 is bit 3, the value
    // 0x8.
    EXPECT_TRUE(LampBitOf(0x8u, 3, 0));
    EXPECT_TRUE(LampBitOf(0x100u, 3, 5));  // byte + 1, bit 0
}

// Every lamp of every page shows exactly its own bit: set one bit at a time and look.
TEST_F(LampPages, EveryLampShowsItsOwnBit)
{
    for (const PageCase& c : kPages) {
        auto page = Make(*c.spec);
        ASSERT_EQ(c.spec->lampCount, c.lamps);
        for (int n = 0; n < c.lamps; ++n) {
            // Counted from bit 0 of firstByte, so it can pass 7: on page 29 lamp 5 is 3 + 5 = 8,
            // which is bit 0 of byte 10.
            const int bit = c.spec->firstBit + n;
            const int byte = c.spec->firstByte + bit / 8;
            Rx()[byte] = static_cast<BYTE>(1u << (bit % 8));
            page->RefreshLamps();
            // Looks at all the lamps and not just lamp n, so a lamp wired to a second bit, or two
            // lamps on one bit, would be caught.
            for (int m = 0; m < c.lamps; ++m) {
                ASSERT_EQ(Shape(*page, m), m == n ? LABEL_SHAPE_LAMP_ON : LABEL_SHAPE_LAMP_OFF)
                    << "page " << c.spec->page << " bit " << byte << "." << bit % 8 << " lamp " << m;
            }
            // Cleared and refreshed again, so that the next round starts with all lamps off and
            // has one changed bit only.
            Rx()[byte] = 0;
            page->RefreshLamps();
            if (n == c.lamps - 1) {
                // Byte and bit are joined into one number for the comparison: byte 10 bit 5 is 85.
                EXPECT_EQ(byte * 8 + bit % 8, c.lastByte * 8 + c.lastBit) << c.spec->page;
            }
        }
    }
}

// What each page stores into the shadow: its own bytes, and only its own bits of a shared one.
TEST_F(LampPages, ShadowTakesOnlyThePagesOwnBits)
{
    struct Case {
        const IoLampPageSpec* spec;
        int byte;
        // The shadow expected after a refresh with all received bits set. Byte 9 is split between
        // two pages, 0x07 for bits 0 to 2 and 0xF8 for bits 3 to 7. A byte that is not split is
        // taken whole, even when the lamps end at bit 5, and 0x00 marks a byte the page must leave
        // alone.
        BYTE mask;
    } cases[] = {
        {&kInputTest1Page, 8, 0xFF},       {&kInputTest1Page, 9, 0xFF},       {&kInputTest1Page, 10, 0xFF},
        {&kInputTest2Page, 13, 0xFF},      {&kOutputTest1Page, 18, 0xFF},     {&kOutputTest2Page, 21, 0xFF},
        {&kIntlInputTest1Page, 8, 0xFF},   {&kIntlInputTest1Page, 9, 0x07},   {&kIntlInputTest1Page, 10, 0x00},
        {&kIntlInputTest2Page, 9, 0xF8},   {&kIntlInputTest2Page, 10, 0xFF},  {&kIntlInputTest2Page, 11, 0x00},
        {&kIntlInputTest3Page, 11, 0xFF},  {&kIntlInputTest3Page, 12, 0x07},  {&kIntlInputTest4Page, 12, 0xF8},
        {&kIntlInputTest4Page, 13, 0xFF},  {&kIntlInputTest4Page, 14, 0x00},  {&kIntlOutputTest1Page, 17, 0x07},
        {&kIntlOutputTest2Page, 17, 0xF8}, {&kIntlOutputTest2Page, 18, 0xFF}, {&kIntlOutputTest3Page, 21, 0xFF},
        {&kIntlOutputTest3Page, 22, 0x00},
    };
    for (const Case& c : cases) {
        auto page = Make(*c.spec);
        // All ones received over an empty shadow makes the shadow afterwards equal to the page's
        // mask. Bytes 8 to 23 cover all the bytes named in the cases.
        for (int i = 8; i < 24; ++i) {
            Rx()[i] = 0xFF;
            Shadow()[i] = 0;
        }
        page->RefreshLamps();
        EXPECT_EQ(Shadow()[c.byte].load(), c.mask) << "page " << c.spec->page << " byte " << c.byte;
        for (int i = 8; i < 24; ++i)
            Rx()[i] = 0;
    }
}

// Page 28 sees only bits 0 to 2 of byte 9: bit 3 changed meanwhile is still drawn on page 29.
TEST_F(LampPages, SharedByteLeavesThePartnersBitsForThePartner)
{
    auto first = Make(kIntlInputTest1Page);
    auto second = Make(kIntlInputTest2Page);
    // Draws page 29 while byte 9 is still 0, so its lamp 0 is off before the bit changes.
    static_cast<CIntlIoLampPageDlg&>(*second).OnEnterPage();
    Rx()[9] = 0x08;  // byte 9 bit 3: lamp 0 of page 29
    first->RefreshLamps();
    // Had page 28 stored bit 3 as well, shadow and received byte would agree, and page 29 would
    // see no change and leave its lamp dark.
    EXPECT_EQ(Shadow()[9].load() & 0x08, 0);
    second->RefreshLamps();
    EXPECT_EQ(Shape(*second, 0), LABEL_SHAPE_LAMP_ON);
}

TEST_F(LampPages, SteadyBitsRepaintNothing)
{
    auto page = Make(kIntlInputTest1Page);
    // 0x05 is bits 0 and 2, so lamps 0 and 2 light up and the shadow takes the same value.
    Rx()[8] = 0x05;
    page->RefreshLamps();
    ServiceSettle();
    page->m_lblLamps[0].m_nShape = 99;  // a mark that only a redraw from the bits would remove
    page->RefreshLamps();
    EXPECT_EQ(Shape(*page, 0), 99);
    EXPECT_EQ(Shape(*page, 2), LABEL_SHAPE_LAMP_ON);
}

TEST_F(LampPages, ChinesePageDrawsTheBitsThatChangedWhileHidden)
{
    auto page = Make(kInputTest1Page);
    Rx()[8] = 0x01;
    page->RefreshLamps();
    page->ShowWindow(SW_HIDE);
    Rx()[8] = 0x02;  // lamp 0 off, lamp 1 on while hidden
    page->m_lblLamps[5].m_nShape = 99;
    // The shadow still holds 0x01 and the received byte is 0x02, so they differ in bits 0 and 1.
    // Just those two lamps are drawn, and the mark on lamp 5 stays.
    page->RefreshLamps();
    EXPECT_EQ(Shape(*page, 0), LABEL_SHAPE_LAMP_OFF);
    EXPECT_EQ(Shape(*page, 1), LABEL_SHAPE_LAMP_ON);
    EXPECT_EQ(Shape(*page, 5), 99);  // untouched
}

TEST_F(LampPages, InternationalEntryDrawsEveryLampFromTheBits)
{
    auto page = Make(kIntlOutputTest3Page);
    // The eleven lamps of this page are byte 19 and bits 0 to 2 of byte 20, so 0xFF and 0x07 light
    // them all.
    Rx()[19] = 0xFF;
    Rx()[20] = 0x07;
    for (int i = 19; i < 22; ++i)
        Shadow()[i] = Rx()[i].load();  // the shadow already agrees: a tick would draw nothing
    // Entry draws without comparing with the shadow; otherwise the lamps would stay off here.
    static_cast<CIntlIoLampPageDlg&>(*page).OnEnterPage();
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(Shape(*page, n), LABEL_SHAPE_LAMP_ON) << n;
}

TEST_F(LampPages, LanguageRoutineOfEachSet)
{
    theMachineState.PageLineTexts[(28 * 50 + 0) * 10] = L"Emergency stop";
    auto intl = Make(kIntlInputTest1Page);
    auto chinese = Make(kInputTest1Page);
    Rx()[8] = 0x01;
    static_cast<CIntlIoLampPageDlg&>(*intl).OnEnterPage();
    ASSERT_EQ(Shape(*intl, 0), LABEL_SHAPE_LAMP_ON);
    theMachineState.PageLineTexts[(28 * 50 + 0) * 10] = L"Not-Aus";
    // On an international page this reads the captions again and puts the lamps off, although bit
    // 0 is still set. The Chinese page below keeps its lamps in step with the bits.
    intl->RedrawAllLamps();
    EXPECT_EQ(intl->m_lblRows[0].m_strText, CString(L"Not-Aus"));
    EXPECT_EQ(Shape(*intl, 0), LABEL_SHAPE_LAMP_OFF);  // off until the next entry

    HWND before = chinese->m_lblLamps[0].GetSafeHwnd();
    chinese->RedrawAllLamps();
    EXPECT_EQ(Shape(*chinese, 0), LABEL_SHAPE_LAMP_ON);
    EXPECT_EQ(chinese->m_lblLamps[0].GetSafeHwnd(), before);  // the controls stay
}

TEST_F(LampPages, CaptionsHighlightsAndTheRedCell)
{
    auto page4 = Make(kInputTest1Page);
    EXPECT_EQ(page4->m_lblTitle.m_strText, CString(L"输入点测试"));
    EXPECT_EQ(page4->m_lblRows[2].m_strText, CString(L"行驶接近开关A119"));
    // A COLORREF has red in its low byte, so 0xFF8080 is a light blue and 0x0000FF further down is
    // red.
    EXPECT_EQ(page4->m_lblRows[2].m_crBack, 0xFF8080u);
    EXPECT_EQ(page4->m_lblRows[4].m_crBack, 0u);
    CRect left, right;
    page4->m_lblRows[0].GetWindowRect(&left);
    page4->m_lblRows[1].GetWindowRect(&right);
    // Rows 0 and 1 stand side by side, so the rows run across two columns and not down one.
    EXPECT_EQ(left.top, right.top);
    EXPECT_LT(left.left, right.left);
    // Control ids follow the index: 2810 plus the row for captions and 2910 plus the lamp for
    // lamps.
    EXPECT_EQ(page4->GetDlgItem(2810 + 21), &page4->m_lblRows[21]);
    EXPECT_EQ(page4->GetDlgItem(2910), &page4->m_lblLamps[0]);

    theMachineState.Language = 1;
    theMachineState.PageLineTexts[(28 * 50 + 11) * 10] = L"*";
    auto page28 = Make(kIntlInputTest1Page);
    CWnd* mark = page28->GetDlgItem(7621);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(static_cast<CColorLabel*>(mark)->m_strText, CString(L"*"));
    EXPECT_EQ(static_cast<CColorLabel*>(mark)->m_crText, 0x0000FFu);
    EXPECT_EQ(page28->m_lblRows[2].m_crBack, 0xFF8080u);
    auto page29 = Make(kIntlInputTest2Page);
    EXPECT_EQ(page29->GetDlgItem(7821), nullptr);
}

TEST_F(LampPages, KeysWriteOnlyTheRequestedPage)
{
    struct Case {
        const IoLampPageSpec* spec;
        // The page requested by F1 to F6 in that order; 0 means the key requests nothing.
        int pages[6];
    } cases[] = {
        {&kInputTest1Page, {3, 24, 0, 5, 95, 0}},       {&kInputTest2Page, {3, 24, 4, 6, 0, 0}},
        {&kOutputTest1Page, {3, 24, 5, 7, 0, 0}},       {&kOutputTest2Page, {3, 24, 6, 8, 0, 0}},
        {&kIntlInputTest1Page, {3, 24, 0, 29, 32, 0}},  {&kIntlInputTest2Page, {3, 24, 28, 30, 32, 0}},
        {&kIntlInputTest3Page, {3, 24, 29, 31, 32, 0}}, {&kIntlInputTest4Page, {3, 24, 30, 0, 32, 0}},
        {&kIntlOutputTest1Page, {3, 24, 0, 33, 28, 0}}, {&kIntlOutputTest2Page, {3, 24, 32, 34, 28, 0}},
        {&kIntlOutputTest3Page, {3, 24, 33, 8, 28, 0}},
    };
    const BYTE codes[6] = {KEYCODE_F1, KEYCODE_F2, KEYCODE_F3, KEYCODE_F4, KEYCODE_F5, KEYCODE_F6};
    for (const Case& c : cases) {
        auto page = Make(*c.spec);
        for (int k = 0; k < 6; ++k) {
            // Reset before each key, or a key that does nothing would seem to repeat the request
            // of the one before it.
            theMachineState.RequestedPage = 0;
            Key(*page, codes[k]);
            EXPECT_EQ(theMachineState.RequestedPage.load(), c.pages[k]) << c.spec->page << " F" << k + 1;
            EXPECT_NE(page->m_lblKeys[k].m_crBack, LABEL_RED);
        }
    }
}

}  // namespace
