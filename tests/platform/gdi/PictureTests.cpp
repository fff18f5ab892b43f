// Memory contexts and BitBlt, bitmap resources by id, BMP files from the device's folders.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "platform/Files.h"
#include "tests/platform/gdi/Canvas.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// The black entry '.' also stands for pixels that were never painted, as a new canvas reads back
// as 0.
const std::map<COLORREF, char> kLegend{{0, '.'}, {kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {0xFFFFFF, 'w'}};

// A directory of its own for one test. The destructor also runs when an ASSERT leaves the test
// early, so no files stay behind.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the final name over the six X, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/gdi-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(MemoryDc, DrawsIntoTheSelectedBitmapAndBlitsToTheScreen)
{
    Canvas screen(8, 5);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen.dc));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen.dc, 4, 3));
    // The context already holds a bitmap before the first selection; it is kept here so that it
    // can go back in before the pixels are read.
    CBitmap* old = memory.SelectObject(&bitmap);
    ASSERT_NE(old, nullptr);
    // Opposite corners get different colours, so a flipped or shifted copy could not give the
    // expected picture.
    memory.FillSolidRect(0, 0, 4, 3, kGreen);
    memory.SetPixel(0, 0, kRed);
    memory.SetPixel(3, 2, kBlue);
    // Drawing past the bitmap's edge is cut off.
    memory.FillSolidRect(3, 0, 10, 1, 0xFFFFFF);
    // Memory pixel (0, 0) lands at column 2 of row 1. Of the ten white pixels asked for, only
    // column 3 existed, which gives "rggw".
    EXPECT_TRUE(screen.dc.BitBlt(2, 1, 4, 3, &memory, 0, 0, SRCCOPY));
    EXPECT_EQ(screen.Art(kLegend), Rows({"........", "..rggw..", "..gggg..", "..gggb..", "........"}));
    memory.SelectObject(old);
    BITMAP info{};
    ASSERT_TRUE(bitmap.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 3);
    // The bits stay readable after the bitmap has left the context. They hold 0xRRGGBB, whereas a
    // COLORREF has red in its low byte, hence the conversion.
    EXPECT_EQ(static_cast<uint32_t*>(info.bmBits)[0], ColorToPixel(kRed));
}

TEST(MemoryDc, BlitKeepsTheTargetWhereTheSourceHasNoPixelsAndHonoursTheClip)
{
    // The target is set up by hand to get a clip narrower than the buffer: columns 4 and 5 lie
    // outside it. The blue ground shows what the blit leaves alone.
    std::vector<uint32_t> pixels(6 * 3, ColorToPixel(kBlue));
    CDC screen;
    screen.SetTarget(DrawTarget{pixels.data(), 6, 3, 6, {0, 0}, {RECT{0, 0, 4, 3}}, nullptr});
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 2, 2);
    memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, 2, 2, kRed);
    // Asks for 6 x 3 from (-1, 0) of a 2 x 2 bitmap: only its 2 x 2 pixels arrive, at (1, 0).
    screen.BitBlt(0, 0, 6, 3, &memory, -1, 0, SRCCOPY);
    std::string art;
    // There is no Canvas here, so the picture is read from the buffer, each row starting 6 pixels
    // after the last. A colour missing from the legend makes at() throw.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x)
            art += kLegend.at(PixelToColor(pixels[y * 6 + x]));
        art += '\n';
    }
    // Target column x reads source column x - 1: column 0 would need -1 and column 3 would need 2.
    // Neither exists, so both keep their blue, as does row 2.
    EXPECT_EQ(art, Rows({"brrbbb", "brrbbb", "bbbbbb"}));
}

TEST(MemoryDc, BlitWithinOneTargetCopiesTheSourceAsItWas)
{
    Canvas canvas(6, 1);
    canvas.dc.SetPixel(0, 0, kRed);
    canvas.dc.SetPixel(1, 0, kGreen);
    canvas.dc.SetPixel(2, 0, kBlue);
    canvas.dc.BitBlt(1, 0, 3, 1, &canvas.dc, 0, 0, SRCCOPY);  // overlapping move to the right
    // Copying pixel by pixel from the left would read the red just written and give "rrrr..". The
    // source has to be taken as it was before the move.
    EXPECT_EQ(canvas.Art(kLegend), "rrgb..\n");
}

TEST(MemoryDc, WindowOriginMapsARectangleOntoTheBitmap)
{
    // A double buffer over the rectangle (10, 20)-(13, 22) of a window.
    Canvas screen(16, 24);
    CDC memory;
    memory.CreateCompatibleDC(&screen.dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen.dc, 3, 2);
    memory.SelectObject(&bitmap);
    // Logical (10, 20) now means bitmap pixel (0, 0), so painting code can keep its window
    // coordinates while the bitmap is only 3 x 2.
    memory.SetWindowOrg(10, 20);
    memory.FillSolidRect(10, 20, 3, 2, kGreen);
    // 12 - 10 = 2 and 21 - 20 = 1: the bitmap's last pixel.
    memory.SetPixel(12, 21, kRed);
    // The source position is logical too; with (0, 0) here the blit would read outside the bitmap.
    screen.dc.BitBlt(10, 20, 3, 2, &memory, 10, 20, SRCCOPY);
    EXPECT_EQ(screen.At(10, 20), kGreen);
    EXPECT_EQ(screen.At(12, 21), kRed);
    EXPECT_EQ(screen.At(13, 21), 0u);
    // 3 x 2 pixels and no more, so nothing was painted beside the rectangle.
    EXPECT_EQ(screen.CountNot(0), 6);
}

TEST(Resources, RegisteredBitmapLoadsByIdAsACopy)
{
    // Top row first, as 0xRRGGBB: red, green, blue, then white, black, red.
    const uint32_t pixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF0000};
    RegisterBitmapResource(9001, 3, 2, pixels);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(9001));
    EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(3, 2));
    Canvas screen(3, 2);
    CDC memory;
    memory.CreateCompatibleDC(&screen.dc);
    memory.SelectObject(&bitmap);
    memory.SetPixel(0, 0, kBlue);  // changes this copy only
    screen.dc.BitBlt(0, 0, 3, 2, &memory, 0, 0, SRCCOPY);
    EXPECT_EQ(screen.Art(kLegend), Rows({"bgb", "w.r"}));
    CBitmap again;
    // Loaded while the changed copy still exists: the blue pixel must not have reached the
    // registered pixels.
    ASSERT_TRUE(again.LoadBitmap(9001));
    BITMAP info{};
    again.GetBitmap(&info);
    EXPECT_EQ(static_cast<uint32_t*>(info.bmBits)[0], 0xFF0000u);
}

TEST(Resources, UnknownIdLoadsNothing)
{
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(9999));
    // A failed load leaves the object without a handle, not with an empty bitmap.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_EQ(LoadBitmapResource(9999), nullptr);
    EXPECT_FALSE(HasBitmapResource(9999));
}

// A BMP file: 14-byte file header, 40-byte information header, rows bottom-up (or top-down
// for a negative height), each padded to four bytes.
std::vector<uint8_t> MakeBmp(int width, int height, bool topDown, const std::vector<uint32_t>& rgb)
{
    // Three bytes a pixel, rounded up to a multiple of four: 9 bytes become 12 for width 3, and 12
    // stay 12 for width 4.
    int rowBytes = (width * 3 + 3) / 4 * 4;
    uint32_t imageSize = static_cast<uint32_t>(rowBytes * height);
    // Zero-filled, so the row padding and the header fields not listed below, such as the
    // compression (0, none), need no writing.
    std::vector<uint8_t> file(54 + imageSize, 0);
    // BMP numbers are stored low byte first, whatever the byte order of the machine.
    auto put16 = [&](size_t at, uint32_t v) {
        file[at] = static_cast<uint8_t>(v);
        file[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    struct Field {
        size_t offset;
        int bytes;
        uint32_t value;
    };
    // A top-down height goes in as two's complement: -2 becomes 0xFFFFFFFE.
    const Field header[] = {
        {0, 2, 0x4D42},                                           // "BM"
        {2, 4, static_cast<uint32_t>(file.size())},               // file size
        {10, 4, 54},                                              // offset of the pixels
        {14, 4, 40},                                              // information header size
        {18, 4, static_cast<uint32_t>(width)},                    // width
        {22, 4, static_cast<uint32_t>(topDown ? -height : height)},  // height
        {26, 2, 1},                                               // planes
        {28, 2, 24},                                              // bits per pixel
        {34, 4, imageSize},                                       // image size
    };
    for (const Field& f : header)
        f.bytes == 2 ? put16(f.offset, f.value) : put32(f.offset, f.value);
    for (int y = 0; y < height; ++y) {
        // The input is always top row first; with height 2, a bottom-up file holds input row 0 as
        // its row 1.
        int fileRow = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            uint32_t p = rgb[static_cast<size_t>(y * width + x)];
            // For width 3, the pixel at x 1 in file row 1 starts at 54 + 12 + 3 = 69.
            size_t at = 54 + static_cast<size_t>(fileRow * rowBytes + x * 3);
            file[at] = static_cast<uint8_t>(p);            // blue
            file[at + 1] = static_cast<uint8_t>(p >> 8);   // green
            file[at + 2] = static_cast<uint8_t>(p >> 16);  // red
        }
    }
    return file;
}

// Replaces a file of the same name. The stream closes on return, so the bytes are written out
// before a loader opens the file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(BmpFiles, DevicePathLoadsTheDrawingWithItsPixels)
{
    TempDir dir;
    // Has to come before the load: device paths with backslashes are looked up below this
    // directory.
    SetDeviceRoot(dir.path);
    std::filesystem::create_directories(dir.path + "/VornZN/WiresImage");
    // 0x123456 has three different bytes, so swapped colour channels would show.
    const std::vector<uint32_t> rgb = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    for (bool topDown : {false, true}) {
        WriteFile(dir.path + "/VornZN/WiresImage/Harness.bmp", MakeBmp(3, 2, topDown, rgb));
        HBITMAP handle = SHLoadDIBitmap(L"\\VornZN\\WiresImage\\Harness.bmp");
        ASSERT_NE(handle, nullptr) << "top down " << topDown;
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.Attach(handle));
        BITMAP info{};
        ASSERT_TRUE(bitmap.GetBitmap(&info));
        ASSERT_EQ(info.bmWidth, 3);
        ASSERT_EQ(info.bmHeight, 2);
        const uint32_t* pixels = static_cast<const uint32_t*>(info.bmBits);
        // The loaded pixels are top row first and without padding for both row orders of the file,
        // so one index serves both lists.
        for (size_t i = 0; i < rgb.size(); ++i)
            EXPECT_EQ(pixels[i], rgb[i]) << "pixel " << i << " top down " << topDown;
    }
}

TEST(BmpFiles, MissingOrBrokenFilesGiveNoBitmap)
{
    TempDir dir;
    SetDeviceRoot(dir.path);
    std::filesystem::create_directories(dir.path + "/VornZN");
    // 54 header bytes and 4 rows of 12: 102 bytes, which the broken files below are cut or altered
    // from.
    auto good = MakeBmp(4, 4, false, std::vector<uint32_t>(16, 0xFF00FF));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // 30 bytes end inside the information header; 60 bytes hold the whole header but only 6 of the
    // 48 pixel bytes.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
    std::vector<uint8_t> shortPixels(good.begin(), good.begin() + 60);
    std::vector<uint8_t> notBmp = {'h', 'e', 'l', 'l', 'o'};
    std::vector<uint8_t> huge = good;
    // The width at offset 18 becomes 0x00FFFFFF, while the file still has its 102 bytes: the size
    // claimed has to be checked against the data present.
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x00;  // 16 million pixels wide
    const Case cases[] = {{"truncated_header", truncated}, {"short_pixels", shortPixels}, {"not_a_bmp", notBmp},
                          {"empty", {}},                   {"huge_width", huge}};
    for (const Case& c : cases) {
        WriteFile(dir.path + "/VornZN/bad.bmp", c.bytes);
        EXPECT_EQ(SHLoadDIBitmap(L"\\VornZN\\bad.bmp"), nullptr) << c.name;
    }
    EXPECT_EQ(SHLoadDIBitmap(L"\\VornZN\\missing.bmp"), nullptr);
    // An empty or null path counts as a missing file and must not crash.
    EXPECT_EQ(SHLoadDIBitmap(L""), nullptr);
    EXPECT_EQ(SHLoadDIBitmap(nullptr), nullptr);
}

}  // namespace
