// Page 18 on the screen: rows and running numbers, paging and the page line, the F3/F4
// captions of its own timer, the keys and the chord that deletes ErrorInfo.vorn, the language
// routine, and a screen shot in Chinese and in English.
#include <gtest/gtest.h>

#include <ostream>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "tests/operation/activefaults/ActiveFaultsTestSupport.h"

namespace {

// Drives a real CActiveFaultsDlg window with key and timer messages and checks its labels, list
// page, window positions and pixels. A test writes rows to the database, sets the ring counters,
// loads through OpenListAsMenu and then sends its messages. That order counts, because the load
// works from the counters and the rows, and the captions of F3 and F4 follow the list page when
// the timer message comes. Language, fonts and text tables live in the shared theMachineState, so
// what a test puts there can reach the page and later tests.
void EnsurePageFonts()
{
    struct Spec {
        int index;
        const wchar_t* face;
        int weight;
        int height;
    } specs[] = {{FONT_HEI_36, L"黑体", 600, 36}, {FONT_SONG_28, L"宋体", 400, 28}, {FONT_SONG_26, L"宋体", 400, 26}};
    // SetUp comes through here for each test while theMachineState lives on, so a font that
    // already has a handle is kept.
    for (const Spec& s : specs)
        if (!theMachineState.Fonts[s.index].GetSafeHandle())
            theMachineState.Fonts[s.index].CreateFont(s.height, 0, 0, 0, s.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, s.face);
}

// Pumps several rounds, so that messages posted while one round is handled are met by a later one.
// Run it after ShowWindow and before reading the screen.
void Settle()
{
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}

// The entry brings its own leading blank: 6 and " 2:Engine speed testing fault" give "6、 2:Engine
// speed testing fault". Codes 60 to 122 carry no running number and are compared without this
// helper.
CString RowText(int runningNumber, const wchar_t* entry)
{
    return CString(std::to_wstring(runningNumber) + L"、" + entry);
}

class ActiveFaultsPage : public ActiveFaultsFixture {
protected:
    // The base fixture comes first, and the pictures, template and fonts are in place before
    // Create lays out the page that uses them.
    void SetUp() override
    {
        ActiveFaultsFixture::SetUp();
        // Static, because the registration lasts for the whole process while the fixture is built
        // anew for each test.
        static bool picturesRegistered = false;
        if (!picturesRegistered) {
            RegisterGeneratedPictures();
            picturesRegistered = true;
        }
        RegisterPlainPageTemplate();
        EnsurePageFonts();
        // Black dialogs, as the program's start sets them.
        static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp;
        app->SetDialogBkColor(0, 0);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a window
        // that was not created.
        ASSERT_TRUE(m_page.Create(ACTIVE_FAULTS_TEMPLATE, nullptr));
    }
    // The window is destroyed while the state set up by the base fixture still exists.
    void TearDown() override
    {
        m_page.DestroyWindow();
        ActiveFaultsFixture::TearDown();
    }

    // `count` open faults of one code in slots 1..count (slot count the newest).
    void OpenFaults(int count, int code = 2)
    {
        std::vector<FaultRow> rows;
        for (int slot = 1; slot <= count; ++slot)
            rows.push_back({slot, code, StartOfSlot(slot), 0});
        AddRows(rows);
        // Newest slot equal to total describes a ring that has not wrapped. A count of 0 gives
        // newest slot 0, at which the load leaves the list as it was, here the empty list of a new
        // page.
        SetRing(static_cast<DWORD>(count), static_cast<DWORD>(count));
    }
    // Each press is followed by KEYCODE_NONE as its release. SendMessage returns after the page
    // has handled the key, so results can be checked at once; 0 times sends nothing.
    void Press(BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            m_page.SendMessage(WM_KEYSTATE, code, 4);
            m_page.SendMessage(WM_KEYSTATE, KEYCODE_NONE, 4);
        }
    }
    // Hands the page its timer message directly, so a test need not wait for the real timer.
    void Tick() { m_page.SendMessage(WM_TIMER, FAULTS_TIMER_CAPTIONS, 0); }
    // List row k owns two labels: 2k for the fault text and 2k + 1 for the start time. Row 4
    // therefore uses labels 8 and 9.
    CString Row(int label) const { return m_page.m_rows[label].m_strText; }

    CActiveFaultsDlg m_page;
};

// ---------------------------------------------------------------- paging and captions
struct PagingCase {
    const char* name;
    int open;
    int f4Presses;
    int page;
    const wchar_t* pageLine;
    int rowsFilled;
    int firstNumber;  // running number of the first row
    const wchar_t* f3;
    const wchar_t* f4;
};
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class ActiveFaultsPaging : public ActiveFaultsPage, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ActiveFaultsPaging, RowsPageLineAndCaptions)
{
    const PagingCase& c = GetParam();
    OpenFaults(c.open);
    OpenListAsMenu(m_page);
    Press(KEYCODE_F4, c.f4Presses);
    // The key captions are brought up to date by the timer message, so it has to follow the last
    // key press.
    Tick();

    EXPECT_EQ(m_page.m_nPage, c.page);
    EXPECT_EQ(Row(FAULT_PAGE_LINE_LABEL), CString(c.pageLine));
    for (int k = 0; k < FAULT_ROWS_PER_PAGE; ++k) {
        SCOPED_TRACE(k);
        if (k < c.rowsFilled) {
            EXPECT_EQ(Row(2 * k), RowText(c.firstNumber + k, L" 2:发动机测速故障"));
            // Newest first: entry e shows slot open - e.
            const int entry = (c.page - 1) * FAULT_ROWS_PER_PAGE + k;
            // For seven faults on list page 2, row 0 is entry 5 and shows the start time of slot 7
            // - 5 = 2, next to running number 6.
            EXPECT_EQ(Row(2 * k + 1), FormatFaultStartTime(CString(StartOfSlot(c.open - entry))));
            EXPECT_EQ(m_page.m_rows[2 * k + 1].m_crText, 0x00FF00u);
            EXPECT_EQ(m_page.m_rows[2 * k].m_crText, LABEL_WHITE);
        } else {
            // Rows past the last fault must be emptied: with seven faults, page 2 fills two rows
            // where page 1 had filled five.
            EXPECT_TRUE(Row(2 * k).IsEmpty());
            EXPECT_TRUE(Row(2 * k + 1).IsEmpty());
        }
    }
    EXPECT_EQ(m_page.m_keys[2].m_strText, CString(c.f3));
    EXPECT_EQ(m_page.m_keys[3].m_strText, CString(c.f4));
    // The page keys are never painted red.
    EXPECT_EQ(m_page.m_keys[3].m_crBack, LABEL_NAVY);
}

// The page count is the number of faults divided by five, rounded up: 7 give 2 and 60 give 12.
// Fifteen presses on 60 faults stop at page 10, whose first number is 9 * 5 + 1 = 46. The F4
// caption is cleared where the page equals the page count, so page 10 of 12 and page 1 of 0 keep
// it.
INSTANTIATE_TEST_SUITE_P(
    Lists, ActiveFaultsPaging,
    ::testing::Values(PagingCase{"NoOpenFault", 0, 1, 1, L"第1页，共0页", 0, 0, L"", L"下页"},
                      PagingCase{"FiveOnOnePage", 5, 1, 1, L"第1页，共1页", 5, 1, L"", L""},
                      PagingCase{"SevenFirstPage", 7, 0, 1, L"第1页，共2页", 5, 1, L"", L"下页"},
                      PagingCase{"SevenSecondPage", 7, 1, 2, L"第2页，共2页", 2, 6, L"上页", L""},
                      PagingCase{"SevenPressedPastTheEnd", 7, 4, 2, L"第2页，共2页", 2, 6, L"上页", L""},
                      PagingCase{"TenSecondPageFull", 10, 1, 2, L"第2页，共2页", 5, 6, L"上页", L""},
                      PagingCase{"SixtyStopsAtPageTen", 60, 15, 10, L"第10页，共12页", 5, 46, L"上页", L"下页"}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

TEST_F(ActiveFaultsPage, BackToTheFirstPageAndTenAfterSeven)
{
    OpenFaults(7);
    OpenListAsMenu(m_page);
    Press(KEYCODE_F4);
    Press(KEYCODE_F3);
    Press(KEYCODE_F3);  // no page before the first
    EXPECT_EQ(m_page.m_nPage, 1);
    EXPECT_EQ(Row(0), RowText(1, L" 2:发动机测速故障"));
    EXPECT_EQ(Row(8), RowText(5, L" 2:发动机测速故障"));

    // Three more begin; the menu loads again: list page 2 is full.
    AddRows({{8, 2, StartOfSlot(8), 0}, {9, 2, StartOfSlot(9), 0}, {10, 2, StartOfSlot(10), 0}});
    SetRing(10, 10);
    // Loading as the menu does goes back to list page 1, so a single F4 then reaches page 2.
    OpenListAsMenu(m_page);
    Press(KEYCODE_F4);
    EXPECT_EQ(Row(FAULT_PAGE_LINE_LABEL), CString(L"第2页，共2页"));
    EXPECT_EQ(Row(8), RowText(10, L" 2:发动机测速故障"));
    // The tenth entry is entry 9 counted from 0, which is slot 10 - 9 = 1, the oldest fault.
    EXPECT_EQ(Row(9), FormatFaultStartTime(CString(StartOfSlot(1))));
}

TEST_F(ActiveFaultsPage, OwnTimerSetsTheCaptions)
{
    // Three faults fit on one list page, so neither F3 nor F4 has a page to go to.
    OpenFaults(3);
    OpenListAsMenu(m_page);
    // Relayout put both captions up; on the only list page the timer clears them.
    ASSERT_EQ(m_page.m_keys[2].m_strText, CString(L"上页"));
    // The loop ends as soon as both captions are empty; the ten seconds just keep a timer that
    // never fires from hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end &&
           !(m_page.m_keys[2].m_strText.IsEmpty() && m_page.m_keys[3].m_strText.IsEmpty()))
        PumpMessages(50);
    EXPECT_TRUE(m_page.m_keys[2].m_strText.IsEmpty());
    EXPECT_TRUE(m_page.m_keys[3].m_strText.IsEmpty());
}

// ---------------------------------------------------------------- keys and the chord
TEST_F(ActiveFaultsPage, KeysRequestTheirPages)
{
    const struct {
        BYTE code;
        int requested;
    } cases[] = {{KEYCODE_F1, 3}, {KEYCODE_F2, 24}, {KEYCODE_F5, 0}, {KEYCODE_F6, 0}, {0xF3, 0}, {KEYCODE_NONE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // Cleared for each case, or the 24 requested by F2 would still stand when F5, which
        // requests nothing, is checked.
        theMachineState.RequestedPage = 0;
        m_page.SendMessage(WM_KEYSTATE, c.code, 4);
        EXPECT_EQ(theMachineState.RequestedPage, c.requested);
    }
}

TEST_F(ActiveFaultsPage, ChordDeletesErrorInfoWhenStorageIsReady)
{
    const fs::path errorInfo = m_root / "VornKW" / "ErrorInfo.vorn";
    const struct {
        const char* name;
        BYTE code;
        bool storageReady;
        bool deleted;
    } cases[] = {
        {"F3 and F5", KEYCODE_F3_F5, true, true},
        {"storage not ready", KEYCODE_F3_F5, false, false},
        {"F3 alone", KEYCODE_F3, true, false},
        {"F5 alone", KEYCODE_F5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case because the first one deletes it. The unnamed stream closes
        // with this statement, so the file is not held open when the key arrives.
        std::ofstream(errorInfo) << "error record";
        SetStorageReady(c.storageReady);
        m_page.SendMessage(WM_KEYSTATE, c.code, 4);
        // Storage is made ready again at once, so the refusal of one case does not reach the next.
        SetStorageReady(true);
        EXPECT_EQ(fs::exists(errorInfo), !c.deleted);
        // F3 is also the key for the previous list page; neither the chord nor F3 alone may move
        // the list off page 1.
        EXPECT_EQ(m_page.m_nPage, 1);
    }
    // With the file already gone the chord does nothing more.
    fs::remove(errorInfo);
    m_page.SendMessage(WM_KEYSTATE, KEYCODE_F3_F5, 4);
    EXPECT_FALSE(fs::exists(errorInfo));
}

// ---------------------------------------------------------------- row texts
struct RowTextCase {
    int language;
    // List page and label together give the running number: (listPage - 1) * 5 + label / 2 + 1.
    // List page 3 with label 6 gives 10 + 3 + 1 = 14.
    int listPage;
    int label;
    int code;
    const wchar_t* expected;
};

// Calls FormatFaultText directly with a list page and a label, so no row has to be in the
// database.
TEST_F(ActiveFaultsPage, FormatFaultTextByLanguageAndRow)
{
    const RowTextCase cases[] = {
        {0, 1, 0, 2, L"1、 2:发动机测速故障"},
        {1, 1, 0, 2, L"1、 2:Engine speed testing fault"},
        {0, 1, 0, 1, L"1、 1:水平角度超过5°"},
        {0, 1, 2, 44, L"2、 44:主压力传感器损坏或线路故障"},
        {1, 2, 0, 50, L"6、 50:The Voltage of power is too high"},
        {0, 2, 8, 59, L"10、 59:右后支腿离地"},
        {5, 1, 4, 41, L"3、 41:Vertical angle over 3.0"},  // Turkish: the English entries
        {3, 3, 6, 39, L"14、 39:Urgency Stop"},
        // 60 to 122: the Chinese entry alone, in every language.
        {1, 1, 2, 65, L"65:DT1电磁阀线路断路"},
        {0, 1, 2, 65, L"65:DT1电磁阀线路断路"},
        {1, 1, 0, 91, L"91:机械式编码器信号丢失"},
        {1, 2, 0, 122, L"122:液压油位传感器损坏或线路故障"},
        // No entry.
        {0, 1, 0, 0, L""},
        {0, 1, 0, 18, L""},
        {1, 1, 0, 123, L""},
        {1, 1, 0, 128, L""},
        {0, 1, 0, -5, L""},
    };
    for (const RowTextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " language " << c.language << " label " << c.label);
        theMachineState.Language = static_cast<BYTE>(c.language);
        m_page.m_nPage = c.listPage;
        // Red beforehand, so that white afterwards proves the call set the colour, also for codes
        // that have no entry.
        m_page.m_rows[c.label].m_crText = LABEL_RED;
        m_page.FormatFaultText(c.code, c.label);
        // Cases share labels on purpose of the check: code 0 follows code 122 on label 0, so an
        // empty result shows that the earlier text was cleared.
        EXPECT_EQ(Row(c.label), CString(c.expected));
        EXPECT_EQ(m_page.m_rows[c.label].m_crText, LABEL_WHITE);
    }
    // The page line and the start times are no fault rows.
    m_page.m_rows[FAULT_PAGE_LINE_LABEL].m_strText = L"line";
    m_page.FormatFaultText(2, FAULT_PAGE_LINE_LABEL);
    // A label of -1 lies before the start of m_rows, so the call has to return without indexing
    // it.
    m_page.FormatFaultText(2, -1);
    EXPECT_EQ(Row(FAULT_PAGE_LINE_LABEL), CString(L"line"));
}

TEST_F(ActiveFaultsPage, StartTimeTexts)
{
    // The first fourteen characters are cut into year, month, day, hour, minute and second. The
    // sixteen-digit stamp loses its last two digits, and the four-digit one is too short to cut.
    const struct {
        const wchar_t* stamp;
        const wchar_t* expected;
    } cases[] = {
        {L"20240507080910", L"Start: 2024-05-07 08:09:10"},
        {L"19991231235959", L"Start: 1999-12-31 23:59:59"},
        {L"2024050708091099", L"Start: 2024-05-07 08:09:10"},
        {L"2024", L"Start: 2024"},  // not a stamp: shown as it stands
        {L"", L"Start: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFaultStartTime(CString(c.stamp)), CString(c.expected)) << WideToUtf8(c.stamp);
}

TEST_F(ActiveFaultsPage, RowsFromTheDatabaseInEnglish)
{
    // The slot decides the place in the list: slot 3 is the newest and takes row 0, slot 1 takes
    // row 2.
    AddRows({{1, 65, L"20240507080910", 0}, {2, 2, L"20240507081011", 0}, {3, 7777, L"20240507081112", 0}});
    SetRing(3, 3);
    theMachineState.Language = 1;
    OpenListAsMenu(m_page);
    EXPECT_EQ(Row(0), CString(L""));  // code 7777: no text, but its start time stands
    EXPECT_EQ(Row(1), CString(L"Start: 2024-05-07 08:11:12"));
    // The running number counts list entries, not visible texts, so this row is number 2 although
    // the one above shows no fault text.
    EXPECT_EQ(Row(2), RowText(2, L" 2:Engine speed testing fault"));
    // Third in the list, yet without "3、", because code 65 lies in the range that is shown without
    // a running number.
    EXPECT_EQ(Row(4), CString(L"65:DT1电磁阀线路断路"));
    EXPECT_EQ(Row(5), CString(L"Start: 2024-05-07 08:09:10"));
    EXPECT_EQ(Row(FAULT_PAGE_LINE_LABEL), CString(L"第1页，共1页"));
}

// ---------------------------------------------------------------- layout and language
TEST_F(ActiveFaultsPage, LayoutFollowsTheDesignRectangles)
{
    // The fault texts start at 18 + 28k and the start times at 32 + 28k in design units. For row 4
    // that gives 130 and 144, the values of labels 8 and 9.
    const struct {
        CWnd* label;
        CRect expected;
    } cases[] = {
        {&m_page.m_title, CRect(240, 2, 500, 46)},
        {&m_page.m_rows[0], DoubledRect(2, 18, 170, 12)},
        {&m_page.m_rows[1], DoubledRect(2, 32, 185, 12)},
        {&m_page.m_rows[2], DoubledRect(2, 46, 165, 12)},
        {&m_page.m_rows[8], DoubledRect(2, 130, 165, 12)},
        {&m_page.m_rows[9], DoubledRect(2, 144, 185, 12)},
        {&m_page.m_rows[10], DoubledRect(100, 158, 86, 12)},
        {&m_page.m_keys[0], SoftKeyRect(0)},
        {&m_page.m_keys[5], SoftKeyRect(5)},
    };
    for (const auto& c : cases) {
        CRect r;
        c.label->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates, while the expected rectangles are relative
        // to the page.
        m_page.ScreenToClient(&r);
        EXPECT_EQ(r, c.expected) << "id " << c.label->GetDlgCtrlID();
    }
    // Control ids follow the array index, so a label's id is the first id plus its place in m_rows
    // or m_keys.
    EXPECT_EQ(m_page.m_rows[0].GetDlgCtrlID(), IDC_FAULTS_FIRST_ROW);
    EXPECT_EQ(m_page.m_rows[10].GetDlgCtrlID(), IDC_FAULTS_FIRST_ROW + 10);
    EXPECT_EQ(m_page.m_keys[5].GetDlgCtrlID(), IDC_FAULTS_FIRST_KEY + 5);
    EXPECT_EQ(m_page.m_rows[3].m_nAlign, LABEL_ALIGN_LEFT);
    EXPECT_EQ(m_page.m_rows[3].m_nMarginX, 2);
    EXPECT_EQ(m_page.m_rows[3].m_bBorder, 0);
    EXPECT_EQ(m_page.m_rows[3].m_pFont, &theMachineState.Fonts[FONT_SONG_28]);
}

TEST_F(ActiveFaultsPage, RebuildControlsShowsTheListInTheNewLanguage)
{
    OpenFaults(7);
    OpenListAsMenu(m_page);
    // Moves to list page 2 first, to show that the rebuild keeps the list page and does not fall
    // back to 1.
    Press(KEYCODE_F4);
    ASSERT_EQ(m_page.m_title.m_strText, CString(L"最新故障信息显示"));
    ASSERT_EQ(m_page.m_keys[1].m_strText, CString(L"菜单"));

    theMachineState.Language = 1;
    // Setting the language changes no label by itself; the texts are put up again here.
    m_page.RebuildControls();
    EXPECT_EQ(m_page.m_title.m_strText, CString(L"Fault Query"));
    EXPECT_EQ(m_page.m_keys[0].m_strText, CString(L"Home\nPage"));
    EXPECT_EQ(m_page.m_keys[1].m_strText, CString(L"Menu"));
    // No timer message was sent since the rebuild, so RebuildControls itself has fitted both
    // captions to list page 2.
    EXPECT_EQ(m_page.m_keys[2].m_strText, CString(L"Pre\nPage"));
    EXPECT_EQ(m_page.m_keys[3].m_strText, CString(L""));  // the last list page
    EXPECT_EQ(m_page.m_keys[3].m_pFont, &theMachineState.Fonts[FONT_SONG_26]);
    EXPECT_EQ(m_page.m_nPage, 2);
    EXPECT_EQ(Row(0), RowText(6, L" 2:Engine speed testing fault"));
    EXPECT_EQ(Row(FAULT_PAGE_LINE_LABEL), CString(L"第2页，共2页"));
    // The page's texts are built in: a French display shows the English ones, whatever the
    // text tables hold for page 18.
    theMachineState.PageTitleTexts[ACTIVE_FAULTS_PAGE * 10] = L"Défauts actifs";
    // For page 18 this is entry (18 * 6 + 1) * 5 = 545, which belongs to the second of the page's
    // six keys, the one checked below through m_keys[1].
    theMachineState.SoftKeyTexts[(ACTIVE_FAULTS_PAGE * 6 + 1) * 5] = L"Retour";
    theMachineState.Language = 2;
    m_page.RebuildControls();
    // Emptied before the checks, because theMachineState outlives this test and another one could
    // pick these texts up.
    theMachineState.PageTitleTexts[ACTIVE_FAULTS_PAGE * 10].Empty();
    theMachineState.SoftKeyTexts[(ACTIVE_FAULTS_PAGE * 6 + 1) * 5].Empty();
    EXPECT_EQ(m_page.m_title.m_strText, CString(L"Fault Query"));
    EXPECT_EQ(m_page.m_keys[1].m_strText, CString(L"Menu"));
    EXPECT_EQ(Row(0), RowText(6, L" 2:Engine speed testing fault"));
    // One window per label after the second layout.
    m_page.ShowWindow(SW_SHOW);
    Settle();
    const std::string json = DescribeScreenJson();
    for (int id : {IDC_FAULTS_TITLE, IDC_FAULTS_FIRST_ROW, IDC_FAULTS_FIRST_ROW + 10, IDC_FAULTS_FIRST_KEY}) {
        // The comma after the number ends the match, so that id 100 would not also count id 1001.
        const std::string key = "{\"id\":" + std::to_string(id) + ",";
        size_t n = 0;
        // Searching again from at + 1 finds further matches; a label left over from the first
        // layout would raise the count to 2.
        for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
            ++n;
        EXPECT_EQ(n, 1u) << "id " << id;
    }
}

// ---------------------------------------------------------------- screen shots
std::string ShotPath(const char* name)
{
    const fs::path dir = fs::path(PUMP_BUILD_DIR) / "shots";
    // Does nothing when the directory already exists, so both shots can ask for it.
    fs::create_directories(dir);
    return (dir / name).string();
}

// Takes a rectangle in screen coordinates, with right and bottom excluded as in Win32. Colours
// must match exactly, so the blended edge of a smoothed glyph is not counted.
int CountPixels(const RECT& r, COLORREF color)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += PixelToColor(GetScreen().at(x, y)) == color ? 1 : 0;
    return n;
}

TEST_F(ActiveFaultsPage, ScreenShotsInChineseAndEnglish)
{
    AddRows({{1, 44, L"20240506171501", 0},
             {2, 65, L"20240507074512", 0},
             {3, 1, L"20240507080203", 0},
             {4, 2, L"20240507080910", 0},
             {5, 120, L"20240507081544", 0},
             {6, 39, L"20240507082030", 0},
             {7, 9, L"20240507082533", 0}});
    // Seven faults fill the first list page: slots 7 down to 3 are on the shots, while slots 2 and
    // 1 are left for page 2.
    SetRing(7, 7);
    const struct {
        int language;
        const char* file;
    } shots[] = {{0, "activefaults-ch.png"}, {1, "activefaults-en.png"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.file);
        theMachineState.Language = static_cast<BYTE>(shot.language);
        // The labels take the new language first; the load then fills the rows in it, and the
        // timer message sets the page key captions.
        m_page.RebuildControls();
        OpenListAsMenu(m_page);
        Tick();
        m_page.ShowWindow(SW_SHOW);
        Settle();
        std::string error;
        // The picture is written before the pixel checks, so it is there to look at when one of
        // them fails.
        ASSERT_TRUE(WriteScreenPng(ShotPath(shot.file), &error)) << error;
        // The title red, green start times under each of the five rows, navy soft keys.
        EXPECT_EQ(PixelToColor(GetScreen().at(245, 10)), 0x0B02EDu);
        for (int k = 0; k < FAULT_ROWS_PER_PAGE; ++k) {
            CRect r;
            m_page.m_rows[2 * k + 1].GetWindowRect(&r);
            // A lower bound rather than an exact count, since the number of pixels depends on the
            // font's glyphs.
            EXPECT_GT(CountPixels(r, 0x00FF00), 50) << "start time of row " << k;
            m_page.m_rows[2 * k].GetWindowRect(&r);
            EXPECT_GT(CountPixels(r, LABEL_WHITE), 50) << "text of row " << k;
        }
        EXPECT_EQ(PixelToColor(GetScreen().at(590, 64)), LABEL_NAVY);
        // Hidden again, so the second language is laid out and loaded before the page is shown.
        m_page.ShowWindow(SW_HIDE);
    }
}

}  // namespace
