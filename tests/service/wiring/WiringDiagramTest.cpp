// Page 95: the twelve titles, the caption rules of the two steps, the index kept between visits
// and a drawing that cannot be read.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include "service/WiringDiagramDlg.h"
#include "tests/service/ServiceTestSupport.h"

namespace {

// Steps through the page's drawings with key presses and checks the title, the soft key captions,
// the bitmap handle and one pixel of the picture. The fixture puts two plain-coloured drawings
// into a temporary device root before the page is created, and the remaining ones are missing on
// purpose. The current index is a global that outlives the page, so each fixture test starts by
// setting it to 0. These titles stand in index order and equal the drawings' file names without
// the extension.
const wchar_t* const kTitles[WIRING_IMAGES] = {
    L"1#主线束", L"2#主线束", L"3#主线束", L"底盘线束", L"遥控器线束", L"气阀线束",
    L"左外侧线束", L"右外侧线束", L"前部线束", L"主阀块线束", L"辅阀块线束", L"多路阀操作箱线束",
};

class WiringPage : public ServicePageFixture {
protected:
    void SetUp() override
    {
        ServicePageFixture::SetUp();
        WiringImageIndex = 0;
        // Drawing 0 and 11 on the device; the others are missing.
        std::filesystem::create_directories(m_root / "VornZN" / "WiresImage");
        // Green for drawing 0 and red for drawing 11, so a single pixel tells which one is on the
        // screen. The files must be written before the page is shown, because showing it loads the
        // current drawing.
        WriteBmp(m_root / "VornZN" / "WiresImage" / "1#主线束.bmp", 0x00FF00);
        WriteBmp(m_root / "VornZN" / "WiresImage" / "多路阀操作箱线束.bmp", 0xFF0000);
        page = std::make_unique<CWiringDiagramDlg>();
        ASSERT_TRUE(page->Create(WIRING_DIAGRAM_TEMPLATE, nullptr));
        page->ShowWindow(SW_SHOW);
        ServiceSettle();
    }
    void TearDown() override
    {
        page.reset();
        ServicePageFixture::TearDown();
    }
    // A 578 x 384 24-bit picture of one colour (0xRRGGBB).
    static void WriteBmp(const std::filesystem::path& path, unsigned rgb)
    {
        // BMP rows are padded to a multiple of four bytes: 578 * 3 = 1734 becomes 1736, two
        // padding bytes a row.
        const int w = 578, h = 384, row = (w * 3 + 3) & ~3;
        std::vector<unsigned char> out = {'B', 'M'};
        // Appends the low n bytes of v, lowest first, as BMP headers store their numbers.
        auto le = [&](unsigned v, int n) {
            for (int i = 0; i < n; ++i)
                out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        // A 14-byte file header and a 40-byte info header put the pixels at offset 54; the file
        // size is 54 + 1736 * 384 = 666678.
        le(54 + row * h, 4), le(0, 4), le(54, 4), le(40, 4), le(w, 4), le(h, 4), le(1, 2), le(24, 2);
        le(0, 4), le(row * h, 4), le(2835, 4), le(2835, 4), le(0, 4), le(0, 4);
        for (int y = 0; y < h; ++y) {
            // BMP stores a pixel as blue, green, red, so the low byte of rgb goes first.
            for (int x = 0; x < w; ++x)
                out.push_back(rgb & 0xFF), out.push_back((rgb >> 8) & 0xFF), out.push_back(rgb >> 16);
            for (int p = w * 3; p < row; ++p)
                out.push_back(0);
        }
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<long>(out.size()));
    }
    CString Title() const { return page->m_title.m_strText; }
    CString Caption(int k) const { return page->m_softKeys[k].m_strText; }
    // The result is a COLORREF, red in the low byte: a drawing written as 0xFF0000 is expected as
    // 0x0000FF.
    static COLORREF PictureColour() { return PixelToColor(GetScreen().at(289, 240)); }
    std::unique_ptr<CWiringDiagramDlg> page;
};

TEST_F(WiringPage, FirstVisitShowsDrawingZero)
{
    EXPECT_EQ(Title(), CString(L"1#主线束"));
    EXPECT_EQ(Caption(0), CString(L"首页"));
    EXPECT_EQ(Caption(1), CString(L"返回"));
    EXPECT_EQ(Caption(2), CString(L""));
    EXPECT_EQ(Caption(3), CString(L"下页"));
    EXPECT_NE(page->m_hBitmap, nullptr);
    EXPECT_EQ(PictureColour(), 0x00FF00u);  // COLORREF of green
}

TEST_F(WiringPage, StepsThroughTheTwelveTitles)
{
    for (int i = 1; i < WIRING_IMAGES; ++i) {
        Key(*page, KEYCODE_F4);
        EXPECT_EQ(WiringImageIndex, i);
        EXPECT_EQ(Title(), CString(kTitles[i])) << i;
        // Still shown at drawing 11: reaching the end does not blank F4, only a further press that
        // cannot move does.
        EXPECT_EQ(Caption(3), CString(L"下页")) << i;
        EXPECT_EQ(Caption(2), CString(L"上页")) << i;
    }
    // Lets the pending paint run before the pixel is read.
    ServiceSettle();
    EXPECT_EQ(PictureColour(), 0x0000FFu);  // drawing 11: red
    Key(*page, KEYCODE_F4);  // a twelfth step keeps drawing 11 and blanks F4
    EXPECT_EQ(WiringImageIndex, 11);
    EXPECT_EQ(Caption(3), CString(L""));
    for (int i = 10; i >= 0; --i) {
        Key(*page, KEYCODE_F3);
        EXPECT_EQ(Title(), CString(kTitles[i])) << i;
    }
    EXPECT_EQ(Caption(2), CString(L"上页"));  // the captions follow the steps
    // A press at drawing 0 keeps the index there and blanks F3, the mirror of F4 at the other end.
    Key(*page, KEYCODE_F3);
    EXPECT_EQ(WiringImageIndex, 0);
    EXPECT_EQ(Caption(2), CString(L""));
    EXPECT_EQ(Title(), CString(L"1#主线束"));
    EXPECT_NE(page->m_hBitmap, nullptr);  // loaded again
}

TEST_F(WiringPage, AMissingDrawingIsBlackUnderItsName)
{
    Key(*page, KEYCODE_F4);
    ServiceSettle();
    EXPECT_EQ(Title(), CString(L"2#主线束"));
    // Drawing 0 was loaded before this step, so its bitmap must be let go and its green painted
    // over.
    EXPECT_EQ(page->m_hBitmap, nullptr);
    EXPECT_EQ(PictureColour(), 0x000000u);
}

TEST_F(WiringPage, TheIndexOutlivesTheVisitAndF2GoesToPage4)
{
    for (int i = 0; i < 5; ++i)
        Key(*page, KEYCODE_F4);
    Key(*page, KEYCODE_F2);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 4);
    // Hiding and showing stands for leaving and coming back; the title must then follow the kept
    // index 5, not drawing 0.
    page->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(Title(), CString(L"气阀线束"));
    EXPECT_EQ(WiringImageIndex, 5);
    Key(*page, KEYCODE_F1);
    EXPECT_EQ(theMachineState.RequestedPage.load(), 3);
}

TEST(WiringPaths, NamesAreCharactersNotBytes)
{
    // The folder is 19 characters and the longest name 8 Chinese characters: the title is cut
    // by characters.
    EXPECT_EQ(WiringImagePaths[11].GetLength(), 19 + 8 + 4);
    EXPECT_EQ(WiringImagePaths[11].Mid(19, 8), CString(L"多路阀操作箱线束"));
}

}  // namespace
