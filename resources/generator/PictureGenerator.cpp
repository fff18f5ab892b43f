// Draws the display's pictures and writes them as a C++ source that registers each one by its
// resource id (RegisterGeneratedPictures). Runs at build time:
//   picture-generator OUTPUT.cpp FONT_FILE
//   picture-generator --wires FOLDER FONT_FILE   (the wiring drawings, as BMP files)
// The output depends only on this program and the font file, so a build is reproducible. A
// missing font leaves the pictures without text (reported on stderr).
//
// To add a picture: write a function that draws into a Canvas and add a line to kPictures.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- colours and the canvas
struct Rgb {
    int r, g, b;
};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kTitleRed{237, 2, 11};
constexpr Rgb kDeepRed{176, 24, 28};
constexpr Rgb kNight{10, 18, 42};
constexpr Rgb kStripBack{22, 24, 40};
constexpr Rgb kSilver{190, 196, 210};
constexpr Rgb kAmber{250, 176, 40};

uint32_t Pack(Rgb c)
{
    return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
}

class Canvas {
public:
    Canvas(int w, int h, Rgb background) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Pack(background)) {}

    // Blends a colour over a pixel with coverage 0..1.
    void Blend(int x, int y, Rgb c, double coverage)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0.0)
            return;
        coverage = std::min(coverage, 1.0);
        uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
        const int a = static_cast<int>(coverage * 255.0 + 0.5);
        auto mix = [a](int under, int over) { return (under * (255 - a) + over * a + 127) / 255; };
        const int r = mix(static_cast<int>((p >> 16) & 0xFF), c.r);
        const int g = mix(static_cast<int>((p >> 8) & 0xFF), c.g);
        const int b = mix(static_cast<int>(p & 0xFF), c.b);
        p = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    }

    // Fills where inside(x, y) holds (pixel centres at +0.5), 4 x 4 samples a pixel, within a
    // bounding box.
    void Fill(double left, double top, double right, double bottom, Rgb c,
              const std::function<bool(double, double)>& inside)
    {
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int x1 = std::min(width, static_cast<int>(std::ceil(right)) + 1);
        const int y1 = std::min(height, static_cast<int>(std::ceil(bottom)) + 1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
                Blend(x, y, c, hits / 16.0);
            }
        }
    }

    void Rect(int left, int top, int right, int bottom, Rgb c)
    {
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(width, right); ++x)
                pixels[static_cast<size_t>(y) * width + x] = Pack(c);
    }

    void Disc(double cx, double cy, double r, Rgb c)
    {
        Fill(cx - r, cy - r, cx + r, cy + r, c,
             [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }

    void Ring(double cx, double cy, double inner, double outer, Rgb c)
    {
        Fill(cx - outer, cy - outer, cx + outer, cy + outer, c, [=](double x, double y) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            return d2 <= outer * outer && d2 >= inner * inner;
        });
    }

    // A stroke of half-width r from (ax, ay) to (bx, by), with round ends.
    void Stroke(double ax, double ay, double bx, double by, double r, Rgb c)
    {
        const double dx = bx - ax;
        const double dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        Fill(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r, c,
             [=](double x, double y) {
                 double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
                 t = std::clamp(t, 0.0, 1.0);
                 const double px = ax + t * dx - x;
                 const double py = ay + t * dy - y;
                 return px * px + py * py <= r * r;
             });
    }

    void RoundRect(double left, double top, double right, double bottom, double radius, Rgb c)
    {
        Fill(left, top, right, bottom, c, [=](double x, double y) {
            if (x < left || x > right || y < top || y > bottom)
                return false;
            const double qx = std::max({left + radius - x, 0.0, x - (right - radius)});
            const double qy = std::max({top + radius - y, 0.0, y - (bottom - radius)});
            return qx * qx + qy * qy <= radius * radius;
        });
    }

    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// ---------------------------------------------------------------- text
class TextWriter {
public:
    explicit TextWriter(const std::string& fontPath)
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        if (fontPath.empty() || FT_New_Face(m_library, fontPath.c_str(), 0, &m_face) != 0) {
            fprintf(stderr, "picture-generator: font '%s' not usable; pictures are drawn without text\n",
                    fontPath.c_str());
            m_face = nullptr;
        }
    }
    ~TextWriter()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Width of a line in pixels.
    int Measure(const std::u32string& text, int pixelSize, bool bold)
    {
        int width = 0;
        ForEachGlyph(text, pixelSize, bold, [&](FT_GlyphSlot slot, int) { width += static_cast<int>(slot->advance.x >> 6); });
        return width;
    }

    // Draws a line whose baseline starts at (x, baseline).
    void Draw(Canvas& canvas, int x, int baseline, const std::u32string& text, int pixelSize, bool bold, Rgb color)
    {
        int pen = x;
        ForEachGlyph(text, pixelSize, bold, [&](FT_GlyphSlot slot, int) {
            const FT_Bitmap& bm = slot->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row) {
                for (unsigned col = 0; col < bm.width; ++col) {
                    const unsigned char a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
                    canvas.Blend(pen + slot->bitmap_left + static_cast<int>(col),
                                 baseline - slot->bitmap_top + static_cast<int>(row), color, a / 255.0);
                }
            }
            pen += static_cast<int>(slot->advance.x >> 6);
        });
    }

    // Centred on a column.
    void DrawCentred(Canvas& canvas, int centreX, int baseline, const std::u32string& text, int pixelSize, bool bold,
                     Rgb color)
    {
        Draw(canvas, centreX - Measure(text, pixelSize, bold) / 2, baseline, text, pixelSize, bold, color);
    }

private:
    template <class Fn>
    void ForEachGlyph(const std::u32string& text, int pixelSize, bool bold, Fn fn)
    {
        if (!m_face)
            return;
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize));
        int index = 0;
        for (char32_t ch : text) {
            if (FT_Load_Char(m_face, ch, FT_LOAD_DEFAULT) != 0)
                continue;
            if (bold)
                FT_GlyphSlot_Embolden(m_face->glyph);
            if (FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                continue;
            fn(m_face->glyph, index++);
        }
    }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// ---------------------------------------------------------------- the pictures
// Our emblem: a ring round a placing boom unfolding from a truck, with the concrete hose
// hanging from its tip. scale 1 is a disc of radius 100.
void DrawEmblem(Canvas& c, double cx, double cy, double scale)
{
    auto X = [&](double v) { return cx + v * scale; };
    auto Y = [&](double v) { return cy + v * scale; };
    const double s = scale;
    c.Disc(cx, cy, 100 * s, kDeepRed);
    c.Ring(cx, cy, 86 * s, 94 * s, kWhite);
    // truck body and cab
    c.RoundRect(X(-62), Y(30), X(40), Y(52), 5 * s, kWhite);
    c.RoundRect(X(40), Y(14), X(64), Y(52), 6 * s, kWhite);
    c.Disc(X(-40), Y(58), 9 * s, kWhite);
    c.Disc(X(-14), Y(58), 9 * s, kWhite);
    c.Disc(X(48), Y(58), 9 * s, kWhite);
    // the boom: three sections and the hose
    c.Stroke(X(-44), Y(28), X(-8), Y(-52), 6 * s, kAmber);
    c.Stroke(X(-8), Y(-52), X(44), Y(-40), 5 * s, kAmber);
    c.Stroke(X(44), Y(-40), X(60), Y(-8), 4 * s, kAmber);
    c.Stroke(X(60), Y(-8), X(60), Y(8), 2 * s, kWhite);
    c.Disc(X(-44), Y(28), 7 * s, kWhite);
    c.Disc(X(-8), Y(-52), 6 * s, kWhite);
    c.Disc(X(44), Y(-40), 5 * s, kWhite);
}

// 130: the start screen, 640 x 480. The start-up dialog writes its status lines over the
// bottom band (y 440 on), which stays plain.
void DrawStartScreen(Canvas& c, TextWriter& text)
{
    c.Rect(0, 0, 640, 480, kNight);
    c.Rect(0, 0, 640, 6, kTitleRed);
    DrawEmblem(c, 320, 160, 1.0);
    text.DrawCentred(c, 320, 322, U"混凝土泵车 显示器", 46, true, kWhite);
    text.DrawCentred(c, 320, 368, U"Concrete Pump Display", 26, false, kSilver);
    c.Rect(140, 392, 500, 395, kTitleRed);
}

// 141: the title strip of the plain pages, 576 x 47, with the emblem at its left end. Page
// titles are drawn over it from x 128 on.
void DrawTitleStrip(Canvas& c, TextWriter& text)
{
    c.Rect(0, 0, 576, 47, kStripBack);
    c.Rect(0, 44, 576, 47, kTitleRed);
    DrawEmblem(c, 24, 22, 0.2);
    text.Draw(c, 52, 30, U"泵车", 18, true, kWhite);
}

#include "RunPagePictures.h"
#include "PopupPictures.h"
#include "WiringDrawings.h"

struct Picture {
    unsigned id;
    int width;
    int height;
    void (*draw)(Canvas&, TextWriter&);
};
const Picture kPictures[] = {
    {130, 640, 480, DrawStartScreen},
    {141, 576, 47, DrawTitleStrip},
    {135, 35, 36, DrawAlarmIcon},
    {154, 150, 98, DrawDialFace},
    {155, 150, 98, DrawTurretDialFace},
    {156, 250, 138, DrawSpeedDialFace},
    {157, 44, 38, DrawOilTempSymbol},
    {158, 161, 79, DrawInclinationArrows},
    {159, 40, 44, DrawOilLevelRed},
    {160, 40, 44, DrawOilLevelGreen},
    {161, 40, 44, DrawOilLevelYellow},
    {164, 640, 420, DrawInclinometerWarning},
    {165, 640, 420, DrawSwitchPopupBack},
};

// ---------------------------------------------------------------- the output
// Each picture: a palette of its colours and runs of (palette index, length), both as
// 7-bit groups, least significant first, the top bit set on all but the last group.
void PutVarint(std::vector<uint8_t>& out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

void WriteBytes(FILE* f, const char* name, const std::vector<uint8_t>& bytes)
{
    fprintf(f, "const unsigned char %s[] = {", name);
    for (size_t i = 0; i < bytes.size(); ++i)
        fprintf(f, "%s%u,", i % 32 == 0 ? "\n" : "", bytes[i]);
    fprintf(f, "\n};\n");
}

bool WriteSource(const std::string& path, const std::vector<std::pair<const Picture*, Canvas>>& pictures)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
        fprintf(stderr, "picture-generator: cannot write %s\n", path.c_str());
        return false;
    }
    fprintf(f, "// Made by resources/generator/PictureGenerator.cpp; do not edit.\n");
    fprintf(f, "#include \"resources/GeneratedPictures.h\"\n#include <vector>\n#include \"platform/Gdi.h\"\n\n");
    fprintf(f, "namespace {\n");
    for (const auto& [picture, canvas] : pictures) {
        std::map<uint32_t, uint32_t> index;
        std::vector<uint32_t> palette;
        for (uint32_t p : canvas.pixels) {
            if (index.emplace(p, static_cast<uint32_t>(palette.size())).second)
                palette.push_back(p);
        }
        std::vector<uint8_t> runs;
        size_t i = 0;
        while (i < canvas.pixels.size()) {
            size_t j = i + 1;
            while (j < canvas.pixels.size() && canvas.pixels[j] == canvas.pixels[i])
                ++j;
            PutVarint(runs, index[canvas.pixels[i]]);
            PutVarint(runs, static_cast<uint32_t>(j - i));
            i = j;
        }
        fprintf(f, "const unsigned kPalette%u[] = {", picture->id);
        for (size_t k = 0; k < palette.size(); ++k)
            fprintf(f, "%s0x%06X,", k % 12 == 0 ? "\n" : "", palette[k]);
        fprintf(f, "\n};\n");
        const std::string name = "kRuns" + std::to_string(picture->id);
        WriteBytes(f, name.c_str(), runs);
    }
    fprintf(f, R"(
uint32_t TakeVarint(const unsigned char*& p, const unsigned char* end)
{
    uint32_t v = 0;
    for (int shift = 0; p < end && shift < 32; shift += 7) {
        const unsigned char b = *p++;
        v |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

void Register(unsigned id, int width, int height, const unsigned* palette, size_t colours,
              const unsigned char* runs, size_t length)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned char* p = runs;
    const unsigned char* end = runs + length;
    while (p < end && pixels.size() < pixels.capacity()) {
        const uint32_t colour = TakeVarint(p, end);
        const uint32_t count = TakeVarint(p, end);
        const uint32_t pixel = colour < colours ? palette[colour] : 0;
        for (uint32_t k = 0; k < count && pixels.size() < pixels.capacity(); ++k)
            pixels.push_back(pixel);
    }
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    RegisterBitmapResource(id, width, height, pixels.data());
}
}  // namespace

void RegisterGeneratedPictures()
{
)");
    for (const auto& [picture, canvas] : pictures) {
        const unsigned id = picture->id;
        fprintf(f, "    Register(%u, %d, %d, kPalette%u, sizeof(kPalette%u) / sizeof(kPalette%u[0]), kRuns%u, sizeof(kRuns%u));\n",
                id, picture->width, picture->height, id, id, id, id, id);
    }
    fprintf(f, "}\n\nconst unsigned kGeneratedPictureIds[] = {");
    for (const auto& entry : pictures)
        fprintf(f, "%u, ", entry.first->id);
    fprintf(f, "};\nconst int kGeneratedPictureCount = %zu;\n", pictures.size());
    const bool ok = fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "picture-generator: writing %s failed\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // picture-generator --wires FOLDER [FONT_FILE]: the wiring drawings as BMP files.
    if (argc >= 3 && std::string(argv[1]) == "--wires") {
        TextWriter text(argc > 3 ? argv[3] : "");
        return WriteWiringDrawings(argv[2], text) ? 0 : 1;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: picture-generator OUTPUT.cpp [FONT_FILE] | --wires FOLDER [FONT_FILE]\n");
        return 2;
    }
    TextWriter text(argc > 2 ? argv[2] : "");
    std::vector<std::pair<const Picture*, Canvas>> pictures;
    for (const Picture& picture : kPictures) {
        Canvas canvas(picture.width, picture.height, Rgb{0, 0, 0});
        picture.draw(canvas, text);
        pictures.emplace_back(&picture, std::move(canvas));
    }
    return WriteSource(argv[1], pictures) ? 0 : 1;
}
