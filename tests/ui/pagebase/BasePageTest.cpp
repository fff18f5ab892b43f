// The page base: creation hidden and full screen, the title and soft-key labels, the key
// dispatch, the black control colour.
#include <gtest/gtest.h>
#include <vector>
#include "tests/ui/pagebase/PageTestSupport.h"
#include "ui/BasePageDlg.h"
#include "ui/PlainPage.h"

namespace {
// Records which handlers the keys reach.
class CKeyProbePage : public CBasePageDlg {
public:
    // The overrides do not call the base, so F1 is recorded here without requesting the home page.
    CKeyProbePage() : CBasePageDlg(kPageTemplate, nullptr) {}
    // A list rather than a single number, so a key handled twice would show as two entries.
    std::vector<int> m_handled;
    void OnKeyF1() override { m_handled.push_back(1); }
    void OnKeyF2() override { m_handled.push_back(2); }
    void OnKeyF3() override { m_handled.push_back(3); }
    void OnKeyF4() override { m_handled.push_back(4); }
    void OnKeyF5() override { m_handled.push_back(5); }
    void OnKeyF6() override { m_handled.push_back(6); }
};

class BasePageTest : public ::testing::Test {
protected:
    // The template has to be registered before a page is created from it. RequestedPage is cleared
    // here because a test that presses F1 leaves it at 3.
    void SetUp() override
    {
        RegisterPageTemplate();
        EnsureSharedFonts();
        theMachineState.Language = 0;
        theMachineState.RequestedPage = 0;
    }
    void TearDown() override { theMachineState.Language = 0; }
};

CRect WindowRectOf(const CWnd& w)
{
    CRect r;
    w.GetWindowRect(&r);
    return r;
}
}  // namespace

TEST_F(BasePageTest, StartsWithTheFieldsAtZero)
{
    // The page is constructed but has no window yet, so these values come from the constructor.
    CBasePageDlg page(kPageTemplate, nullptr);
    EXPECT_EQ(page.m_nTextGroup, 0);
    EXPECT_EQ(page.m_nDataGroup, 0);
    EXPECT_EQ(page.m_nIDTemplate, kPageTemplate);
}

TEST_F(BasePageTest, InitialisationLeavesTheFullScreenPageHiddenWithItsLabels)
{
    CBasePageDlg page(kPageTemplate, nullptr);
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    // Creation must not show the page; the tests that need pixels call ShowWindow themselves.
    EXPECT_FALSE(page.IsWindowVisible());
    EXPECT_EQ(WindowRectOf(page), CRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT));
    // Windows shows the cursor while its display count is zero or more, so a negative count means
    // hidden.
    EXPECT_LT(GetCursorShowCount(), 0);

    // Title: (130, 1) to (560, 46), white on the title red, no black erase, "黑体" 36, empty.
    ASSERT_EQ(page.GetDlgItem(BASE_PAGE_TITLE_ID), &page.m_title);
    CRect title;
    page.m_title.GetWindowRect(&title);
    EXPECT_EQ(title, CRect(130, 1, 560, 46));
    // Colours are stored blue, green, red from the high byte down, so this is RGB(237, 2, 11). The
    // border has the same colour, so it is drawn but cannot be told from the face.
    EXPECT_EQ(page.m_title.m_crBack, 0x0B02EDu);
    EXPECT_EQ(page.m_title.m_crBorder, 0x0B02EDu);
    EXPECT_EQ(page.m_title.m_bBorder, 1);
    EXPECT_EQ(page.m_title.m_crText, 0xFFFFFFu);
    EXPECT_EQ(page.m_title.m_nAlign, LABEL_ALIGN_CENTER);
    EXPECT_EQ(page.m_title.m_bErase, 0);
    EXPECT_EQ(page.m_title.m_pFont, &theMachineState.Fonts[FONT_HEI_36]);
    EXPECT_TRUE(page.m_title.m_strText.IsEmpty());

    // Soft keys F1 to F6: 60 x 60 at x 580, y 12 + 78 k, ids 2700 on, navy, corners 16.
    for (int k = 0; k < BASE_PAGE_SOFT_KEYS; ++k) {
        SCOPED_TRACE(k);
        const CColorLabel& key = page.m_softKeys[k];
        // The dialog must find the member object itself by its id, not some other wrapper around
        // the window.
        EXPECT_EQ(page.GetDlgItem(BASE_PAGE_FIRST_KEY_ID + k), &key);
        CRect r;
        key.GetWindowRect(&r);
        EXPECT_EQ(r, CRect(580, 12 + 78 * k, 640, 72 + 78 * k));
        EXPECT_EQ(key.m_crText, 0xFFFFFFu);
        // With blue in the high byte this is RGB(0, 0, 128), the navy of the soft keys.
        EXPECT_EQ(key.m_crBack, 0x800000u);
        EXPECT_EQ(key.m_crBorder, 0x808080u);
        EXPECT_EQ(key.m_nCornerWidth, 16);
        EXPECT_EQ(key.m_nCornerHeight, 16);
        // The base captions just F1; a derived page fills in the others.
        EXPECT_EQ(key.m_strText, k == 0 ? L"首页" : L"");
    }
}

TEST_F(BasePageTest, SoftKeyFontFollowsTheLanguageAndTheTitleFontDoesNot)
{
    struct Case {
        BYTE language;
        int keyFont;
    } cases[] = {{0, FONT_SONG_28}, {1, FONT_SONG_26}, {5, FONT_SONG_26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        // Set before the page is made, since the font is chosen when the labels are created.
        theMachineState.Language = c.language;
        CBasePageDlg page(kPageTemplate, nullptr);
        ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
        // A second creation must choose the same fonts as the first.
        page.CreateControls(L"Page");
        for (const CColorLabel& key : page.m_softKeys)
            EXPECT_EQ(key.m_pFont, &theMachineState.Fonts[c.keyFont]);
        EXPECT_EQ(page.m_title.m_pFont, &theMachineState.Fonts[FONT_HEI_36]);
        EXPECT_EQ(page.m_softKeys[0].m_strText, L"首页");  // Chinese in every language
    }
}

TEST_F(BasePageTest, CreateControlsAgainReplacesTheLabelsAndSetsTheTitle)
{
    CBasePageDlg page(kPageTemplate, nullptr);
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    // The handles are kept because the members will point to new windows afterwards; only the old
    // handles can show that the first windows are gone.
    const HWND oldTitle = page.m_title.GetSafeHwnd();
    const HWND oldKey = page.m_softKeys[3].GetSafeHwnd();
    // One caption and one shape are changed by hand, to show that re-creation resets the first and
    // keeps the second. A page can therefore choose its shapes once, but must set its captions
    // again after CreateControls.
    page.m_softKeys[3].m_strText = L"old";
    page.m_softKeys[4].m_nShape = LABEL_SHAPE_ARROW_DOWN;

    page.CreateControls(L"通讯测试");
    EXPECT_FALSE(IsWindow(oldTitle));
    EXPECT_FALSE(IsWindow(oldKey));
    EXPECT_EQ(page.GetDlgItem(BASE_PAGE_TITLE_ID), &page.m_title);
    EXPECT_EQ(page.m_title.m_strText, L"通讯测试");
    EXPECT_TRUE(page.m_softKeys[3].m_strText.IsEmpty());
    // The face's shape is the page's: re-creating keeps it.
    EXPECT_EQ(page.m_softKeys[4].m_nShape, LABEL_SHAPE_ARROW_DOWN);

    // A null title and an empty one both mean no text. Null comes first, while the previous title
    // is still set, so it has to clear it.
    for (LPCTSTR none : {static_cast<LPCTSTR>(nullptr), L""}) {
        page.CreateControls(none);
        EXPECT_TRUE(page.m_title.m_strText.IsEmpty());
    }
}

// The title is raised above its siblings (over the template's title strip).
TEST_F(BasePageTest, TitleCoversALabelMadeBeforeIt)
{
    CBasePageDlg page(kPageTemplate, nullptr);
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    CWnd* templateStrip = page.GetDlgItem(TITLE_STRIP_ID);
    ASSERT_NE(templateStrip, nullptr);
    page.ShowWindow(SW_SHOW);
    Settle();
    // (300, 20) lies inside the title, which spans x 130 to 560, and (20, 20) is to the left of
    // it.
    EXPECT_EQ(ScreenColor(300, 20), 0x0B02EDu);  // the title over the template's strip
    EXPECT_NE(ScreenColor(20, 20), 0u);          // the strip left of it
    page.ShowWindow(SW_HIDE);

    CColorLabel strip;
    // This label is younger than the title and is raised explicitly, so it covers the title until
    // CreateControls makes and raises a new one.
    ASSERT_TRUE(strip.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 576, 47), &page, 100));
    strip.m_crBack = RGB(0, 255, 0);
    strip.m_bBorder = 0;
    // The flags limit the call to the stacking order: position, size and activation stay as they
    // are, and the zeros are ignored.
    strip.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    page.CreateControls(L"");
    page.ShowWindow(SW_SHOW);
    Settle();
    EXPECT_EQ(ScreenColor(300, 20), 0x0B02EDu);  // a re-made title over a later label
    EXPECT_EQ(ScreenColor(50, 20), RGB(0, 255, 0));
    page.ShowWindow(SW_HIDE);
}

TEST_F(BasePageTest, OnlyTheSixSoftKeyCodesReachAHandler)
{
    CKeyProbePage page;
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    // A single key clears one bit of 0xFF, and the whole low byte must match. 0xCF is F3 and F4
    // together, 0x00 has every bit clear, and 0xFE clears a bit that belongs to none of the six
    // keys, so none of them reaches a handler.
    struct Case {
        WPARAM state;
        int handler;  // 0: none
    } cases[] = {
        {0xF7, 1}, {0xFB, 2}, {0xDF, 3}, {0xEF, 4}, {0x7F, 5}, {0xBF, 6},
        {0xFF, 0},                             // release
        {0x5F, 0}, {0xCF, 0}, {0xF3, 0},       // chords
        {0x00, 0}, {0xFE, 0},
        {0x000000F7 | 0x12345600, 1},          // only the low byte counts
        {0xFFFFFF00 | 0xBF, 6},
        {0x0000F700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.state);
        // The page is shared by the cases, so an earlier key must not count for this one.
        page.m_handled.clear();
        page.SendMessage(WM_KEYSTATE, c.state, 4);
        if (c.handler == 0)
            EXPECT_TRUE(page.m_handled.empty());
        else
            EXPECT_EQ(page.m_handled, std::vector<int>{c.handler});
    }
}

TEST_F(BasePageTest, DefaultKeysGoHomeOnF1AndPaintNoKeyRed)
{
    CBasePageDlg page(kPageTemplate, nullptr);
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    // The request is checked after each code, so a failure points at the key that caused it.
    for (BYTE code : {KEYCODE_F2, KEYCODE_F3, KEYCODE_F4, KEYCODE_F5, KEYCODE_F6, KEYCODE_NONE}) {
        page.SendMessage(WM_KEYSTATE, code, 4);
        EXPECT_EQ(theMachineState.RequestedPage.load(), 0);
    }
    page.SendMessage(WM_KEYSTATE, KEYCODE_F1, 4);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
    // Read after all the presses with no release in between, since a release could hide a key that
    // had been painted red.
    for (const CColorLabel& key : page.m_softKeys)
        EXPECT_EQ(key.m_crBack, LABEL_NAVY);
}

TEST_F(BasePageTest, ControlsAndThePageAreOnTheBlackBrush)
{
    CBasePageDlg page(kPageTemplate, nullptr);
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    CDC dc;
    // The handler is given a device context, so an off-screen one is made and no window has to be
    // painting.
    dc.CreateCompatibleDC(nullptr);
    // Stock objects are shared handles, so comparing the handles is enough to identify the brush.
    const HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    // Two labels and the page itself, so both the control colour and the page background are
    // covered.
    for (HWND control : {page.m_title.GetSafeHwnd(), page.m_softKeys[2].GetSafeHwnd(), page.GetSafeHwnd()}) {
        LRESULT brush = page.SendMessage(WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(control));
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), black);
    }
    // Shown, the page's own background is black where no label lies.
    page.ShowWindow(SW_SHOW);
    Settle();
    // Both points lie below the title and left of the soft keys, which start at x 580.
    EXPECT_EQ(ScreenColor(300, 300), 0u);
    EXPECT_EQ(ScreenColor(10, 470), 0u);
    page.ShowWindow(SW_HIDE);
}
