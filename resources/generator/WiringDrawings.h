// The twelve wiring harness drawings of the wiring diagram viewer: placeholder schematics with the
// harness's name, 578 x 384 (the viewer's picture control), written as 24-bit BMP files under the
// exact file names the viewer opens. Included by PictureGenerator.cpp inside its namespace, after
// Canvas and TextWriter.

struct WiringDrawing {
    const char* file;        // UTF-8 file name in VornZN/WiresImage
    const char32_t* name;    // the harness name, as the viewer's title shows it
    int connectors;          // connectors on the far side
};
const WiringDrawing kWiringDrawings[] = {
    {"1#主线束.bmp", U"1#主线束", 4},       {"2#主线束.bmp", U"2#主线束", 4},
    {"3#主线束.bmp", U"3#主线束", 3},       {"底盘线束.bmp", U"底盘线束", 3},
    {"遥控器线束.bmp", U"遥控器线束", 2},   {"气阀线束.bmp", U"气阀线束", 3},
    {"左外侧线束.bmp", U"左外侧线束", 4},   {"右外侧线束.bmp", U"右外侧线束", 4},
    {"前部线束.bmp", U"前部线束", 2},       {"主阀块线束.bmp", U"主阀块线束", 4},
    {"辅阀块线束.bmp", U"辅阀块线束", 3},   {"多路阀操作箱线束.bmp", U"多路阀操作箱线束", 4},
};
constexpr int kWiringWidth = 578;
constexpr int kWiringHeight = 384;
constexpr Rgb kWireColours[] = {{230, 40, 40}, {40, 200, 80}, {60, 120, 255}, {250, 200, 30}, {240, 240, 240}, {200, 90, 220}};
constexpr Rgb kConnectorGrey{120, 128, 140};
constexpr Rgb kPaper{16, 20, 30};

// A controller connector on the left, wires fanning out to the harness's connectors on the right,
// each pin numbered.
void DrawWiringDrawing(Canvas& c, TextWriter& text, const WiringDrawing& d)
{
    c.Rect(0, 0, c.width, c.height, kPaper);
    text.DrawCentred(c, c.width / 2, 34, d.name, 26, true, kWhite);
    c.Rect(20, 46, c.width - 20, 48, kSilver);

    const int pins = 8;
    const int left = 30, top = 80, pinStep = 34;
    c.RoundRect(left, top - 14, left + 70, top + pinStep * (pins - 1) + 14, 6, kConnectorGrey);
    text.DrawCentred(c, left + 35, top - 20, U"KORA", 14, true, kSilver);
    const int right = c.width - 130;
    const int boxHeight = (c.height - 90) / d.connectors - 12;
    for (int k = 0; k < d.connectors; ++k) {
        const int boxTop = 70 + k * (boxHeight + 12);
        c.RoundRect(right, boxTop, right + 100, boxTop + boxHeight, 6, kConnectorGrey);
        char32_t label[4] = {U'X', static_cast<char32_t>(U'1' + k), 0, 0};
        text.DrawCentred(c, right + 50, boxTop + boxHeight / 2 + 6, label, 16, true, kWhite);
    }
    for (int p = 0; p < pins; ++p) {
        const int y = top + p * pinStep;
        const int k = p % d.connectors;
        const int boxTop = 70 + k * (boxHeight + 12);
        const int targetY = boxTop + 12 + (p / d.connectors) * 14;
        const Rgb colour = kWireColours[p % 6];
        const int bend = 160 + p * 22;
        c.Stroke(left + 70, y, bend, y, 1.6, colour);
        c.Stroke(bend, y, bend, targetY, 1.6, colour);
        c.Stroke(bend, targetY, right, targetY, 1.6, colour);
        c.Disc(left + 70, y, 3.5, colour);
        c.Disc(right, targetY, 3.5, colour);
        char32_t pin[4] = {static_cast<char32_t>(U'A' + p / 4), static_cast<char32_t>(U'1' + p % 4), 0, 0};
        text.Draw(c, left + 8, y + 6, pin, 14, false, kWhite);
    }
}

// Little-endian fields of the BMP headers.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteBmp(const std::string& path, const Canvas& c)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(c.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(c.height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, 54 + imageBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(c.width), 4);
    PutLe(out, static_cast<uint32_t>(c.height), 4);  // bottom-up rows
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, imageBytes, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = c.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < c.width; ++x) {
            const uint32_t p = c.pixels[static_cast<size_t>(y) * c.width + x];
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        while (out.size() - start < rowBytes)
            out.push_back(0);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "picture-generator: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && ok;
}

// Writes the twelve drawings into a folder (made when missing).
bool WriteWiringDrawings(const std::string& folder, TextWriter& text)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = !ec;
    for (const WiringDrawing& d : kWiringDrawings) {
        Canvas canvas(kWiringWidth, kWiringHeight, kPaper);
        DrawWiringDrawing(canvas, text, d);
        ok = WriteBmp(folder + "/" + d.file, canvas) && ok;
    }
    return ok;
}
