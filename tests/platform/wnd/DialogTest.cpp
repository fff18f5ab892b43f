// Dialogs from templates given as data, binding template controls to members, the modal loop
// and the bench's `screen` answer.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include "platform/Bench.h"
#include "platform/Kernel.h"
#include "tests/platform/wnd/WndTestSupport.h"
#include "tests/support/E2e.h"

namespace {
// Builds dialogs from templates registered under numeric ids, then checks them by window
// rectangles, by pixels read back from the screen and by the JSON the `screen` command returns. A
// template has to be registered before Create or DoModal looks its id up, so the tests register
// first. The test's own thread acts as the user-interface thread: painting, timers and calls from
// other threads are handled while it pumps or sits in DoModal, which is why pixel checks wait for
// a condition first. Later tests use the same approach for message boxes, control colours, the
// display backend and static controls.
constexpr UINT kPixelTemplate = 9001;
constexpr UINT kUnitTemplate = 9002;
constexpr UINT kStripBitmap = 9101;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Reports its look from public fields instead of the window text, so a test can tell that the
// `screen` answer came through ReportLook. Painting uses m_crBack alone; m_strText and m_crText
// are reported but not drawn.
class CTestLabel : public CStatic {
public:
    CString m_strText;
    COLORREF m_crText = RGB(255, 255, 255);
    COLORREF m_crBack = RGB(0, 0, 128);
    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override
    {
        text = m_strText;
        textColor = m_crText;
        backColor = m_crBack;
    }

protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        RECT r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, m_crBack);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestLabel, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CTestPage : public CDialog {
public:
    // The id given here is the one DoModal works from, as it takes no argument. Create is passed
    // an id of its own, so tests that call it repeat the id.
    explicit CTestPage(UINT templateId = kPixelTemplate) : CDialog(templateId) {}
    CTestLabel m_value;
    int m_initCount = 0;
    // Zero means no timer. To end a modal run by itself, set this and m_endResult before DoModal,
    // because OnInitDialog reads it once.
    UINT_PTR m_endTimer = 0;
    int m_endResult = 0;

    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        // Makes m_value the window object for control 2710. This runs from the base OnInitDialog
        // and again on UpdateData, so it has to tolerate a control that is already bound. The unit
        // template has no item 2710, and Create is still expected to succeed there.
        DDX_Control(dx, 2710, m_value);
    }
    BOOL OnInitDialog() override
    {
        // The base call performs the data exchange, so m_value is bound once it returns.
        CDialog::OnInitDialog();
        ++m_initCount;
        SetPageNumber(38);
        if (m_endTimer)
            SetTimer(m_endTimer, 10);
        return TRUE;
    }

protected:
    afx_msg void OnTimer(UINT_PTR id)
    {
        if (id == m_endTimer)
            EndDialog(m_endResult);
        CDialog::OnTimer(id);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPage, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

void RegisterTestTemplates()
{
    std::vector<uint32_t> strip(20 * 10, ColorToPixel(kMagenta));
    RegisterBitmapResource(kStripBitmap, 20, 10, strip.data());
    DialogTemplate pixels;
    // Coordinates are taken as pixels: the dialog covers (100, 50) to (400, 250).
    pixels.dialogUnits = false;
    pixels.x = 100;
    pixels.y = 50;
    pixels.cx = 300;
    pixels.cy = 200;
    pixels.style = WS_POPUP | WS_VISIBLE;
    // Positions are relative to the dialog, so 2710 at (30, 40) appears at (130, 90) on the
    // screen. Style 0 leaves 2711 without WS_VISIBLE: it is created but not listed. A given style
    // replaces the default, so 2712 has to name WS_VISIBLE itself. The order matters too, since
    // the `screen` test expects later items below earlier ones.
    pixels.items = {
        {.id = 65535, .x = 0, .y = 0, .cx = 20, .cy = 10, .bitmapId = kStripBitmap},
        {.id = 2710, .x = 30, .y = 40, .cx = 100, .cy = 30, .text = L"tmpl"},
        {.id = 2711, .x = 30, .y = 80, .cx = 100, .cy = 30, .style = 0, .text = L"hidden"},
        {.id = 2712, .x = 150, .y = 40, .cx = 100, .cy = 30, .style = WS_VISIBLE | SS_CENTER, .text = L"plain"},
    };
    RegisterDialogTemplate(kPixelTemplate, pixels);
    // Leaves dialogUnits, the position and the style at their defaults, which the tests expect to
    // mean dialog units, the origin and a hidden window.
    DialogTemplate units;
    units.cx = 424;
    units.cy = 303;
    units.items = {{.id = 9410, .x = 37, .y = 25, .cx = 115, .cy = 14}};
    RegisterDialogTemplate(kUnitTemplate, units);
}

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestTemplates(); }
};

// One window of the `screen` answer. The rectangle holds left, top, right and bottom in screen
// coordinates, and the colours stay as the strings in the JSON.
struct ScreenEntry {
    int id;
    std::string cls;
    std::vector<int> rect;
    std::string text;
    std::string fg;
    std::string bg;
    int page;
};

std::vector<ScreenEntry> ParseScreen(const std::string& json)
{
    JsonValue root;
    size_t at = 0;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a parse error is recorded
    // with its position and the function goes on. Callers check the size of the list before
    // indexing it.
    EXPECT_TRUE(ParseJson(json, root, &at)) << "at " << at << ": " << json;
    std::vector<ScreenEntry> out;
    for (const JsonValue& w : root["windows"].items) {
        ScreenEntry e;
        e.id = static_cast<int>(w["id"].number);
        e.cls = w["class"].text;
        for (const JsonValue& v : w["rect"].items)
            e.rect.push_back(static_cast<int>(v.number));
        e.text = w["text"].text;
        e.fg = w["fg"].text;
        e.bg = w["bg"].text;
        e.page = static_cast<int>(w["page"].number);
        out.push_back(e);
    }
    return out;
}
}  // namespace

TEST(DialogUnits, ScaleWithRoundingOfHalves)
{
    // The expected values follow units * 3 / 2 across and units * 11 / 8 down, rounded to nearest.
    // For 25 units that is 37.5, giving 38, and 34.375, giving 34. The exact halves in this table
    // occur on the x side.
    struct Case {
        int units;
        int x;
        int y;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {14, 21, 19}, {25, 38, 34}, {37, 56, 51}, {115, 173, 158}, {303, 455, 417}, {424, 636, 583}};
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(DialogUnitsToPixelsY(c.units), c.y) << c.units;
    }
}

TEST_F(DialogFixture, TemplateMakesItsControlsAndBindsMembers)
{
    CTestPage page;
    ASSERT_TRUE(page.Create(kPixelTemplate, nullptr));
    EXPECT_EQ(page.m_initCount, 1);
    // Compares addresses: looking the control up must yield the member itself, not another object
    // for the same window.
    EXPECT_EQ(page.GetDlgItem(2710), &page.m_value);
    EXPECT_EQ(page.m_value.GetDlgCtrlID(), 2710);
    CString text;
    page.m_value.GetWindowText(text);
    EXPECT_EQ(text, L"tmpl");
    RECT r;
    page.m_value.GetWindowRect(&r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right, 230);
    EXPECT_EQ(r.bottom, 120);
    CStatic* strip = static_cast<CStatic*>(page.GetDlgItem(65535));
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip->GetBitmap(), nullptr);
    page.UpdateData(FALSE);  // binding again changes nothing
    EXPECT_EQ(page.GetDlgItem(2710), &page.m_value);
    // The strip covers (100, 50) to (120, 60), so this point lies 5 pixels inside it.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(105, 55) == kMagenta; }));
    EXPECT_EQ(ScreenPixel(140, 100), RGB(0, 0, 128));  // the member's own painting
}

TEST_F(DialogFixture, DialogUnitTemplateIsConvertedToPixels)
{
    CTestPage page(kUnitTemplate);
    ASSERT_TRUE(page.Create(kUnitTemplate, nullptr));
    RECT w;
    page.GetWindowRect(&w);
    EXPECT_EQ(w.right - w.left, 636);
    EXPECT_EQ(w.bottom - w.top, 417);
    EXPECT_FALSE(page.IsWindowVisible());  // the template is not WS_VISIBLE
    RECT c;
    page.GetDlgItem(9410)->GetWindowRect(&c);
    EXPECT_EQ(c.left, 56);
    EXPECT_EQ(c.top, 34);
    // Position and size are converted separately and then added. Converting the right edge in one
    // go would give 37 + 115 = 152 units, or 228 pixels, instead of 56 + 173 = 229.
    EXPECT_EQ(c.right, 56 + 173);
    EXPECT_EQ(c.bottom, 34 + 19);
}

TEST_F(DialogFixture, UnknownTemplateFailsCleanly)
{
    CTestPage page(4242);
    EXPECT_FALSE(page.Create(4242, nullptr));
    EXPECT_EQ(page.m_hWnd, nullptr);
    // The failed Create left no window behind, so the same object can be tried again. -1 keeps
    // this failure apart from the results 42 and IDCANCEL used in the modal test.
    EXPECT_EQ(page.DoModal(), -1);
}

TEST_F(DialogFixture, ModalLoopRunsUntilEndDialogOrClose)
{
    struct Case {
        bool closeMessage;
        int expected;
    } cases[] = {{false, 42}, {true, IDCANCEL}};
    for (const Case& c : cases) {
        CTestPage page;
        if (c.closeMessage) {
            // The window does not exist until DoModal creates it, so the WM_CLOSE is posted by a
            // call that runs once the loop is going. Capturing page by reference works because
            // DoModal returns before page goes out of scope.
            PostToUiThread([&] { page.PostMessage(WM_CLOSE); });
        } else {
            page.m_endTimer = 3;
            page.m_endResult = c.expected;
        }
        EXPECT_EQ(page.DoModal(), c.expected);
        // Both handles must be cleared when the loop ends, the bound member's as well as the
        // dialog's, or the objects would refer to a destroyed window.
        EXPECT_EQ(page.m_hWnd, nullptr);
        EXPECT_EQ(page.m_value.m_hWnd, nullptr);
    }
}

TEST_F(DialogFixture, ScreenListsVisibleWindowsBottomFirstWithTheirLooks)
{
    CTestPage page;
    ASSERT_TRUE(page.Create(kPixelTemplate, nullptr));
    // Differs from the window text "tmpl", which shows that ReportLook supplied the answer. The
    // quote, backslash, newline and control character need escaping in JSON, and the other letters
    // test the conversion to UTF-8.
    page.m_value.m_strText = L"A\"b\\c\n中ş\x01";
    page.m_value.m_crText = RGB(0xFF, 0xFF, 0xFF);
    // A COLORREF is laid out as 0x00BBGGRR, so this is the same dark blue as RGB(0, 0, 128). The
    // answer prints it in that order, not as 0x000080.
    page.m_value.m_crBack = 0x800000;
    std::string answer;
    std::atomic<bool> answered{false};
    // The command needs the user-interface thread to answer, so it runs on a second thread while
    // this one pumps. The text is read after the join.
    std::thread bench([&] {  // as the socket thread would
        answer = RunBenchCommand("screen");
        answered = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
    bench.join();
    ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    std::vector<ScreenEntry> windows = ParseScreen(answer.substr(3));
    ASSERT_EQ(windows.size(), 4u) << answer;  // the hidden control is left out
    EXPECT_EQ(windows[0].cls, "(anonymous namespace)::CTestPage");
    EXPECT_EQ(windows[0].rect, (std::vector<int>{100, 50, 400, 250}));
    EXPECT_EQ(windows[0].page, 38);
    // Children: each new one went below the older ones.
    EXPECT_EQ(windows[1].id, 2712);
    EXPECT_EQ(windows[1].cls, "CStatic");
    EXPECT_EQ(windows[1].text, "plain");
    EXPECT_EQ(windows[2].id, 2710);
    EXPECT_EQ(windows[2].cls, "(anonymous namespace)::CTestLabel");
    EXPECT_EQ(windows[2].rect, (std::vector<int>{130, 90, 230, 120}));
    EXPECT_EQ(windows[2].text, "A\"b\\c\n中ş\x01");
    EXPECT_EQ(windows[2].fg, "0xFFFFFF");
    EXPECT_EQ(windows[2].bg, "0x800000");
    EXPECT_EQ(windows[2].page, 38);  // inherited from the page
    EXPECT_EQ(windows[3].id, 65535);
    // Hiding the page must drop its children from the list too, although their own visible style
    // was not touched.
    page.ShowWindow(SW_HIDE);
    EXPECT_TRUE(ParseScreen(DescribeScreenJson().c_str()).empty());
}

TEST(MessageBoxes, ShownOnTopWithoutBlockingAndClosedByAKey)
{
    CRecordingWnd page;
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    InitWindowSystem();
    // MessageBox returns IDOK before anyone has closed the box. Joining here without pumping
    // proves that it does not wait for the user-interface thread.
    std::thread worker([] { EXPECT_EQ(MessageBox(nullptr, L"磁盘已满", L"Fault", MB_OK), IDOK); });
    worker.join();  // the worker was not held up
    auto boxShown = [] {
        for (const ScreenEntry& e : ParseScreen(DescribeScreenJson()))
            if (e.cls == "CMessageBoxWnd")
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(boxShown));
    // Created after the box and covering the whole screen. The box must still come last in the
    // list, which runs from bottom to top.
    CSolidWnd later(RGB(0, 255, 0));
    ASSERT_TRUE(later.CreateTop(RECT{0, 0, 640, 480}));
    PumpFor(30);
    std::vector<ScreenEntry> windows = ParseScreen(DescribeScreenJson());
    ASSERT_FALSE(windows.empty());
    const ScreenEntry& box = windows.back();
    EXPECT_EQ(box.cls, "CMessageBoxWnd");
    EXPECT_NE(box.text.find("磁盘已满"), std::string::npos);
    EXPECT_NE(box.text.find("Fault"), std::string::npos);
    EXPECT_EQ(ScreenPixel(box.rect[0] + 3, box.rect[1] + 3), RGB(0, 0, 128));  // its caption bar
    // A release does not close it; a press does, and the page still gets the key.
    page.PostMessage(WM_TEST_KEY, 0xFFFFFFFF, 4);
    PumpFor(30);
    EXPECT_TRUE(boxShown());
    page.PostMessage(WM_TEST_KEY, 0xFFFFFFF7, 4);
    ASSERT_TRUE(PumpUntil([&] { return !boxShown(); }));
    EXPECT_EQ(page.CountOf('K', 0xFFFFFFF7), 1);
}

namespace {
constexpr UINT kColourTemplate = 9003;

// A page that colours its own background and its static controls through WM_CTLCOLOR.
class CColourPage : public CDialog {
public:
    CColourPage() : CDialog(kColourTemplate) {}
    // Belongs to the page because OnCtlColor hands out its handle, which must stay valid after the
    // handler returns.
    CBrush m_staticBrush{RGB(200, 0, 0)};
    std::vector<UINT> m_kinds;

protected:
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind)
    {
        CDialog::OnCtlColor(dc, control, kind);
        m_kinds.push_back(kind);
        if (kind == CTLCOLOR_STATIC)
            return m_staticBrush;
        return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourPage, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// Declares a message map without entries: everything reaches the default handling.
class CPlainPage : public CDialog {
public:
    CPlainPage() : CDialog(kColourTemplate) {}

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlainPage, CDialog)
END_MESSAGE_MAP()

void RegisterColourTemplate()
{
    DialogTemplate t;
    t.dialogUnits = false;
    t.cx = 200;
    t.cy = 100;
    t.style = WS_POPUP | WS_VISIBLE;
    // The empty text leaves the control's area, (10, 10) to (60, 30), plain, so the pixel at (20,
    // 20) shows its background.
    t.items = {{.id = 1, .x = 10, .y = 10, .cx = 50, .cy = 20, .text = L""}};
    RegisterDialogTemplate(kColourTemplate, t);
}
}  // namespace

TEST(DialogColours, CtlColorGivesTheDialogAndItsStaticsTheirBackgrounds)
{
    RegisterColourTemplate();
    {
        // The inner scope destroys this page before the plain one is created over the same area.
        CColourPage page;
        ASSERT_TRUE(page.Create(kColourTemplate, nullptr));
        ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(100, 80) == RGB(0, 0, 0) && ScreenPixel(20, 20) == RGB(200, 0, 0); }));
        EXPECT_NE(std::find(page.m_kinds.begin(), page.m_kinds.end(), static_cast<UINT>(CTLCOLOR_DLG)), page.m_kinds.end());
        EXPECT_NE(std::find(page.m_kinds.begin(), page.m_kinds.end(), static_cast<UINT>(CTLCOLOR_STATIC)), page.m_kinds.end());
    }
    // Without a handler: the application's dialog colour (light grey with no application).
    CPlainPage plain;
    ASSERT_TRUE(plain.Create(kColourTemplate, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(100, 80) == RGB(192, 192, 192); }));
    EXPECT_EQ(ScreenPixel(20, 20), RGB(192, 192, 192));
}

namespace {
// Counts calls in variables owned by the test, because the backend object itself is handed over to
// the platform. The counters must outlive it.
class CountingDisplay : public DisplayBackend {
public:
    explicit CountingDisplay(std::atomic<int>* presents, std::atomic<int>* polls) : m_presents(presents), m_polls(polls) {}
    void Present(const FrameBuffer&) override { ++*m_presents; }
    void PollEvents() override { ++*m_polls; }

private:
    std::atomic<int>* m_presents;
    std::atomic<int>* m_polls;
};
}  // namespace

TEST(ModalLoop, PresentsOnlyWhatChangedAndPollsTheBackendWhileIdle)
{
    std::atomic<int> presents{0};
    std::atomic<int> polls{0};
    SetDisplayBackend(std::make_unique<CountingDisplay>(&presents, &polls));
    CSolidWnd page(RGB(1, 2, 3));
    ASSERT_TRUE(page.CreateTop(RECT{0, 0, 640, 480}));
    PumpFor(100);
    EXPECT_GE(presents.load(), 1);
    EXPECT_GE(polls.load(), 2);
    // Start-up may present more than once, so the exact checks compare against this count: no
    // change while idle, then one more after Invalidate.
    const int presented = presents.load();
    PumpFor(100);
    EXPECT_EQ(presents.load(), presented);  // nothing changed
    page.Invalidate();
    PumpFor(50);
    EXPECT_EQ(presents.load(), presented + 1);
    // Removes the backend while the counters it points to still exist.
    SetDisplayBackend(nullptr);  // back to headless
}

TEST(ModalLoopDeathTest, AnAskedForEndEndsTheProcessWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, testsupport::FreshDeathTestStyle());
    // Done before EXPECT_EXIT so that the child process has the template, whether it is forked
    // here or runs the test again from the start.
    RegisterTestTemplates();
    EXPECT_EXIT(
        {
            CTestPage page;
            PostToUiThread([] { PlatformRequestQuit(3); });
            page.DoModal();
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(StaticControls, TextIsDrawnInTheDialogTextColourAndPicturesStayTheCallers)
{
    RegisterColourTemplate();
    CPlainPage page;
    ASSERT_TRUE(page.Create(kColourTemplate, nullptr));
    CStatic* label = static_cast<CStatic*>(page.GetDlgItem(1));
    ASSERT_NE(label, nullptr);
    CFont font;
    ASSERT_TRUE(font.CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"黑体"));
    label->SetFont(&font);
    label->SetWindowText(L"WWWW");
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(100, 80) == RGB(192, 192, 192); }));
    // Counts exact black within the label's 50 by 20 pixels; blended glyph edges do not count. The
    // low bound avoids depending on exact glyph shapes.
    int dark = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 60; ++x)
            dark += ScreenPixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
    EXPECT_GT(dark, 20);  // black text on the grey face
    // A picture set by the caller is shown and given back, never freed by the control.
    HBITMAP picture = CreateBitmapPixels(8, 8, ColorToPixel(RGB(0, 0, 255)));
    ASSERT_NE(picture, nullptr);
    // The static type is a value held in several style bits, not a single flag, so the old type is
    // masked out before SS_BITMAP is set.
    label->ModifyStyle(SS_TYPEMASK, SS_BITMAP);
    EXPECT_EQ(label->SetBitmap(picture), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(12, 12) == RGB(0, 0, 255); }));
    EXPECT_EQ(label->SetBitmap(nullptr), picture);
    // The window goes first, so the checks below show that destroying the control leaves the
    // picture alive for the caller to delete.
    page.DestroyWindow();
    BITMAP info{};
    EXPECT_GT(GetObject(picture, sizeof(info), &info), 0);  // still ours
    EXPECT_TRUE(DeleteObject(picture));
}
