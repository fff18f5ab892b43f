// A plain page built from a label table: the full-screen idiom, Relayout run again, the title
// above the strip, the soft keys, and the red pressed key with its release.
#include <gtest/gtest.h>
#include <string>
#include "machine/MachineState.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/PlainPage.h"

namespace {
// Text group used for both the table entries filled in SetUp and the page's own lookups; the two
// must match for the texts to be found.
constexpr int kGroup = 38;
// Both languages use the same font, so the rows change their text but not their font when the
// language changes.
constexpr LabelLook kRowLook{.back = LABEL_BLACK, .border = 0, .align = LABEL_ALIGN_LEFT,
                             .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};

// Smallest page that follows the plain-page pattern: a label table, a soft-key table and a key
// handler. Its members are public so the tests can read the labels directly.
class CTestPlainPage : public CDialog {
public:
    CTestPlainPage() : CDialog(102) {}
    int m_nTextGroup = kGroup;
    CColorLabel m_title;
    CColorLabel m_rows[3];
    CColorLabel m_keys[SOFT_KEYS];
    // Counts the F4 and F6 presses that reached their action.
    int m_actions = 0;

    BOOL OnInitDialog() override
    {
        // The base call comes first, then the window is sized to the screen, then the labels are
        // made as its children.
        CDialog::OnInitDialog();
        MakeFullScreen(this);
        Relayout();
        return TRUE;
    }
    // May be called again at run time: the texts and fonts are chosen from the current language
    // during the call, so a language change shows after the next Relayout.
    void Relayout()
    {
        // Built on each call because it holds pointers to this page's labels. The rows mix the
        // text sources and rectangle rules on purpose: row 1 uses HalfSize and so stays undoubled,
        // and row 2 has no Chinese text.
        const PageLabel labels[] = {
            {&m_title, {9400, Pixels(200, 2, 566, 46), kTitleLook, TitleText(0, L"泵送参数")}},
            {&m_rows[0], {9410, Design(37, 25, 115, 14), kRowLook, LineText(0, 0, L"排量")}},
            {&m_rows[1], {9411, HalfSize(37, 41, 115, 14), kRowLook, FixedText(L"压力", L"Pressure")}},
            {&m_rows[2], {9412, Design(37, 57, 115, 14), kRowLook, LineText(2, 1)}},
        };
        LayoutPageLabels(this, m_nTextGroup, labels);
        // These faces hold no pointer into the page, so one static table serves all calls.
        static const SoftKeyFace keys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kUpKey, kDownKey,
                                                   {KeyText(5, 0, L"保存")}};
        CreateSoftKeys(this, m_keys, 3900, keys, m_nTextGroup);
    }

protected:
    // The convention of the plain pages.
    afx_msg LRESULT OnKey(WPARAM state, LPARAM)
    {
        // F1 and F3 leave the faces as they are. F2 and F5 have no case here, so they reach the
        // default branch together with the release code and chords, and turn a red key back.
        switch (KeyCodeOf(state)) {
        case KEYCODE_F1:
            theMachineState.RequestedPage = 3;
            break;
        case KEYCODE_F3:
            break;
        case KEYCODE_F4:
            PaintKeyPressed(m_keys[3]);
            ++m_actions;
            break;
        case KEYCODE_F6:
            PaintKeyPressed(m_keys[5]);
            ++m_actions;
            break;
        default:
            ReleasePressedKeys(m_keys);
            break;
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPlainPage, CDialog)
ON_MESSAGE(WM_KEYSTATE, &CTestPlainPage::OnKey)
END_MESSAGE_MAP()

int CountWindows(int id)
{
    const std::string json = DescribeScreenJson();
    // The comma after the number keeps a short id from matching the start of a longer one, such as
    // 390 in 3900.
    const std::string key = "{\"id\":" + std::to_string(id) + ",";
    int n = 0;
    // The search resumes one character after each hit, so it moves on and ends at npos.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
        ++n;
    return n;
}

// Position of the window in the screen description, where a later position means nearer the top.
// An absent id gives npos, which compares greater than a real position.
size_t ScreenOrderOf(int id) { return DescribeScreenJson().find("{\"id\":" + std::to_string(id) + ","); }

class PlainPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLanguage = theMachineState.Language;
        savedRequest = theMachineState.RequestedPage;
        // Language 0 is set before the page exists, because the labels pick their texts while the
        // page is being created.
        theMachineState.Language = 0;
        theMachineState.PageTitleTexts[kGroup * 10] = L"Pump Parameters";
        theMachineState.PageLineTexts[(kGroup * 50 + 0) * 10] = L"Output";
        theMachineState.PageLineTexts[(kGroup * 50 + 2) * 10 + 1] = L"Stroke";
        theMachineState.SoftKeyTexts[(kGroup * 6 + 5) * 5] = L"Save";
        // A plain green strip, so a screen pixel shows at once whether the strip or the red title
        // lies on top.
        std::vector<uint32_t> strip(576 * 47, ColorToPixel(RGB(0, 200, 0)));
        RegisterBitmapResource(TITLE_STRIP_BITMAP, 576, 47, strip.data());
        RegisterPlainPageTemplate();
        // Read before Create, since creating the page hides the cursor. The test then compares
        // with this value and does not depend on the count other tests left.
        cursorBefore = GetCursorShowCount();
        ASSERT_TRUE(page.Create(102, nullptr));
        // Painting has to run before a test reads pixels from the screen.
        PumpPaints();
    }
    void TearDown() override
    {
        page.DestroyWindow();
        theMachineState.Language = savedLanguage;
        theMachineState.RequestedPage = savedRequest;
        theMachineState.PageTitleTexts[kGroup * 10].Empty();
        theMachineState.PageLineTexts[(kGroup * 50 + 0) * 10].Empty();
        theMachineState.PageLineTexts[(kGroup * 50 + 2) * 10 + 1].Empty();
        theMachineState.SoftKeyTexts[(kGroup * 6 + 5) * 5].Empty();
        // The cursor display is a counter, so this call balances the hide made at creation.
        ShowCursor(TRUE);
    }
    void Key(WPARAM state)
    {
        // SendMessage returns after the handler has run, so the label fields are current at once;
        // the pump then brings the screen up to date. The page ignores the last argument.
        page.SendMessage(WM_KEYSTATE, state, 4);
        PumpPaints();
    }
    static CRect WindowRect(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }

    CTestPlainPage page;
    BYTE savedLanguage = 0;
    BYTE savedRequest = 0;
    int cursorBefore = 0;
};

TEST_F(PlainPage, TheFullScreenIdiomCoversTheScreenAndHidesTheCursor)
{
    EXPECT_EQ(WindowRect(page), CRect(0, 0, 640, 480));
    CRect client;
    page.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 640, 480));
    EXPECT_TRUE(page.IsWindowVisible());
    EXPECT_EQ(GetCursorShowCount(), cursorBefore - 1);
}

TEST_F(PlainPage, TheIdiomPutsTheWindowBehindTheOthers)
{
    CHostWnd other;
    ASSERT_TRUE(other.CreateAt(100, 100, 50, 50));
    other.SetDlgCtrlID(4242);
    CHostWnd moved;
    ASSERT_TRUE(moved.CreateAt(300, 200, 80, 60));
    moved.SetDlgCtrlID(4243);
    // Created later, the second window starts above the first. This fixes the starting order, so
    // the reversed order below must come from MakeFullScreen.
    ASSERT_LT(ScreenOrderOf(4242), ScreenOrderOf(4243));
    MakeFullScreen(&moved);
    EXPECT_EQ(WindowRect(moved), CRect(0, 0, 640, 480));
    EXPECT_LT(ScreenOrderOf(4243), ScreenOrderOf(4242));
}

TEST_F(PlainPage, LabelsSitAtTheirRulesPlaces)
{
    // The page starts at (0, 0), so a label's place in the page is also its place on the screen.
    // Row 1 keeps the half-size numbers: y 41 * 1.375 = 56.375 -> 56.
    EXPECT_EQ(WindowRect(page.m_title), CRect(200, 2, 566, 46));
    EXPECT_EQ(WindowRect(page.m_rows[0]), CRect(112, 68, 458, 106));
    EXPECT_EQ(WindowRect(page.m_rows[1]), CRect(56, 56, 229, 75));
    for (int k = 0; k < SOFT_KEYS; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(WindowRect(page.m_keys[k]), SoftKeyRect(k));
        EXPECT_EQ(page.m_keys[k].GetDlgCtrlID(), 3900 + k);
        EXPECT_EQ(page.m_keys[k].m_crBack, LABEL_NAVY);
    }
    EXPECT_EQ(page.m_keys[3].m_nShape, LABEL_SHAPE_ARROW_UP);
    EXPECT_EQ(page.m_keys[4].m_nShape, LABEL_SHAPE_ARROW_DOWN);
    EXPECT_EQ(page.GetDlgItem(9410), &page.m_rows[0]);
}

TEST_F(PlainPage, TheTitleIsRaisedAboveTheTitleStrip)
{
    ASSERT_NE(ScreenOrderOf(TITLE_STRIP_ID), std::string::npos);
    EXPECT_GT(ScreenOrderOf(9400), ScreenOrderOf(TITLE_STRIP_ID));
    // x 300 lies inside the title, which runs from 200 to 566, while x 100 is left of it but still
    // on the 576 pixel wide strip.
    EXPECT_EQ(ScreenColor(300, 20), RGB(237, 2, 11)) << "the title's red over the strip's green";
    EXPECT_EQ(ScreenColor(100, 20), RGB(0, 200, 0));
}

TEST_F(PlainPage, RelayoutTwiceLeavesOneWindowPerLabelInTheNewLanguage)
{
    EXPECT_EQ(page.m_title.m_strText, L"泵送参数");
    EXPECT_EQ(page.m_rows[0].m_strText, L"排量");
    EXPECT_EQ(page.m_rows[2].m_strText, L"Stroke") << "a table text in every language";
    EXPECT_EQ(page.m_keys[0].m_strText, L"首页");
    EXPECT_EQ(page.m_keys[5].m_strText, L"保存");
    EXPECT_EQ(page.m_keys[0].m_pFont, &theMachineState.Fonts[FONT_SONG_28]);

    theMachineState.Language = 1;
    // Two runs in a row would leave two or three windows with one id if the old ones were not
    // destroyed first.
    page.Relayout();
    page.Relayout();
    PumpPaints();
    // The ids cover the title, the three rows and the six soft keys.
    for (int id : {9400, 9410, 9411, 9412, 3900, 3901, 3902, 3903, 3904, 3905}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CountWindows(id), 1);
    }
    EXPECT_EQ(page.m_title.m_strText, L"Pump Parameters");
    EXPECT_EQ(page.m_rows[0].m_strText, L"Output");
    EXPECT_EQ(page.m_rows[1].m_strText, L"Pressure");
    EXPECT_EQ(page.m_keys[0].m_strText, L"Home\nPage");
    EXPECT_EQ(page.m_keys[1].m_strText, L"Menu");
    EXPECT_EQ(page.m_keys[2].m_strText, L"");
    EXPECT_EQ(page.m_keys[5].m_strText, L"Save");
    EXPECT_EQ(page.m_keys[0].m_pFont, &theMachineState.Fonts[FONT_SONG_26]);
    EXPECT_GT(ScreenOrderOf(9400), ScreenOrderOf(TITLE_STRIP_ID)) << "raised again";
}

TEST_F(PlainPage, APressedKeyTurnsRedUntilTheRelease)
{
    // F4 is key 3, with its top at 12 + 3 * 78 = 246, so the sampled point is (588, 276).
    const CRect f4 = SoftKeyRect(3);
    const int x = f4.left + 8;  // beside the arrow, inside the rounded box
    const int y = f4.top + 30;
    EXPECT_EQ(ScreenColor(x, y), RGB(0, 0, 128));
    // 0xEF is F4. Both the label's field and the pixel are checked, since a colour set without a
    // repaint would change just the field.
    Key(0x000000EF);
    EXPECT_EQ(page.m_keys[3].m_crBack, LABEL_RED);
    EXPECT_EQ(ScreenColor(x, y), RGB(255, 0, 0));
    EXPECT_EQ(page.m_actions, 1);

    Key(0x000000FF);
    EXPECT_EQ(page.m_keys[3].m_crBack, LABEL_NAVY);
    EXPECT_EQ(ScreenColor(x, y), RGB(0, 0, 128));

    // a release with no red key repaints nothing
    MarkScreen(x, y, RGB(255, 0, 255));
    // The marker colour is not one the key paints, so it survives only if this second release
    // causes no repaint. The Invalidate below then paints over it.
    Key(0x000000FF);
    EXPECT_EQ(ScreenColor(x, y), RGB(255, 0, 255));
    page.m_keys[3].Invalidate();
    PumpPaints();
}

TEST_F(PlainPage, LeavingAndUnusedKeysLeaveTheFacesAlone)
{
    // Cleared first, so the 3 read below can come only from the F1 press.
    theMachineState.RequestedPage = 0;
    Key(0x000000F7);  // F1 home: only the request
    EXPECT_EQ(theMachineState.RequestedPage, 3);
    Key(0x000000DF);  // F3 unused
    for (int k = 0; k < SOFT_KEYS; ++k)
        EXPECT_EQ(page.m_keys[k].m_crBack, LABEL_NAVY) << k;

    Key(0x000000BF);  // F6 red, then a chord counts as a release
    ASSERT_EQ(page.m_keys[5].m_crBack, LABEL_RED);
    // 0xF3 is F1 and F2 held together. It matches neither key's code, so it must not request a
    // page and ends in the release branch.
    Key(0x000000F3);
    EXPECT_EQ(page.m_keys[5].m_crBack, LABEL_NAVY);
}

TEST(SoftKeyRelease, ReportsWhetherAFaceWasRed)
{
    // These labels have no windows, so the release has to work on their fields alone.
    CColorLabel keys[SOFT_KEYS];
    EXPECT_FALSE(ReleasePressedKeys(keys));
    // Red marks a pressed key. The release turns exactly that colour back to navy, so the green
    // face must come through unchanged.
    keys[2].m_crBack = LABEL_RED;
    keys[4].m_crBack = RGB(0, 255, 0);  // a face a page coloured itself
    EXPECT_TRUE(ReleasePressedKeys(keys));
    EXPECT_EQ(keys[2].m_crBack, LABEL_NAVY);
    EXPECT_EQ(keys[4].m_crBack, RGB(0, 255, 0));
}

TEST(SoftKeyPlaces, TheHoldTestPageHasItsOwnColumn)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateAt(0, 0, 640, 480));
    CColorLabel keys[SOFT_KEYS];
    static const SoftKeyFace faces[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kBlankKey, kRightKey, kOkKey};
    // The last argument picks the other column; leaving it out, as the test page above does, gives
    // the ordinary places.
    CreateSoftKeys(&host, keys, 3500, faces, 35, SoftKeyPlace::HoldTest);
    for (int k = 0; k < SOFT_KEYS; ++k) {
        CRect r;
        keys[k].GetWindowRect(&r);
        // Keys are 79 high at a pitch of 80, so one free pixel row separates neighbours.
        EXPECT_EQ(r, CRect(600, 80 * k, 640, 80 * k + 79)) << k;
    }
    EXPECT_EQ(keys[4].m_nShape, LABEL_SHAPE_ARROW_RIGHT);
}
}  // namespace
