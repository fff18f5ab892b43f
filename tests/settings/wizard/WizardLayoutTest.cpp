// Where the wizard's labels stand: the rule of the plain pages (design units scaled and doubled)
// for captions and value cells, pixels for the titles, and the language page's rows scaled only.
#include <gtest/gtest.h>
#include "settings/LanguageDlg.h"
#include "tests/settings/wizard/WizardTestSupport.h"

namespace {

// Compares window rectangles in pixels with fixed values, for labels of the four pages the fixture
// has created and for a language page the second test creates itself. No page is shown or loaded
// first, so the positions are those that creation alone gives.
class WizardLayout : public WizardFixture {};

CRect RectOf(CWnd& label)
{
    CRect r;
    label.GetWindowRect(&r);
    return r;
}

TEST_F(WizardLayout, CaptionsValueCellsAndTitlesStandWhereThePagesPutThem)
{
    // Labels are reached through their members and not by id, since caption 7 and F1 of page 53
    // share 20490. The sampled value cells are all 270 by 36, with row 0 at top 56, row 6 at 302,
    // row 7 at 344 and row 9 at 426, about 41 pixels a row.
    struct Case {
        const char* what;
        CWnd* label;
        int id;
        CRect rect;
    } cases[] = {
        {"page 1 title", &page1->m_title, 2200, CRect(200, 2, 570, 46)},
        {"page 1 caption 0", &page1->m_captions[0], 2210, CRect(4, 58, 286, 88)},
        {"page 1 caption 6, 19 units high", &page1->m_captions[6], 2216, CRect(4, 288, 286, 340)},
        {"page 1 value 0", &page1->m_values[0], 2310, CRect(300, 56, 570, 92)},
        {"page 2 value 9", &page2->m_values[9], 2519, CRect(300, 426, 570, 462)},
        {"page 36 title", &page3->m_title, 9000, CRect(200, 2, 570, 46)},
        {"page 36 value 6", &page3->m_values[6], 9116, CRect(300, 302, 570, 338)},
        {"page 53 caption 7", &page4->m_captions[7], 20490, CRect(4, 346, 286, 376)},
        {"page 53 F1", &page4->m_keys[0], 20490, CRect(580, 12, 640, 72)},
        {"page 53 value 7", &page4->m_values[7], 20507, CRect(300, 344, 570, 380)},
    };
    for (const Case& c : cases) {
        const CRect r = RectOf(*c.label);
        // EXPECT_TRUE alone would report just "false", so the four edges are printed with it.
        EXPECT_TRUE(r == c.rect) << c.what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(c.label->GetDlgCtrlID(), c.id) << c.what;
    }
}

TEST_F(WizardLayout, LanguageRowsAreScaledButNotDoubled)
{
    CLanguageDlg page;
    ASSERT_TRUE(page.Create(LANGUAGE_TEMPLATE, nullptr));
    // Rows stand in pairs: even ones at left 30, odd ones at 306, each 240 by 39. The tops go up
    // by 69, 68 and 69, not by one fixed step.
    const CRect expected[LANGUAGE_ROWS] = {CRect(30, 80, 270, 119),   CRect(306, 80, 546, 119),
                                           CRect(30, 149, 270, 188),  CRect(306, 149, 546, 188),
                                           CRect(30, 217, 270, 256),  CRect(306, 217, 546, 256),
                                           CRect(30, 286, 270, 325),  CRect(306, 286, 546, 325)};
    for (int row = 0; row < LANGUAGE_ROWS; ++row)
        EXPECT_TRUE(RectOf(page.m_rows[row]) == expected[row]) << row;
    EXPECT_TRUE(RectOf(page.m_status) == CRect(96, 413, 516, 496));
    EXPECT_EQ(page.m_rows[7].m_crBack, LABEL_GREY);
}

}  // namespace
