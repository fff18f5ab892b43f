#pragma once
// A screen shot written by the bench's `shot`, read back pixel by pixel.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool operator==(const Rgb&) const = default;
};

class ShotImage {
public:
    // False (and an empty image) when the file is not a readable PNG.
    bool Load(const std::string& png);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // All -1 outside the image.
    Rgb At(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_rgb;
};

}  // namespace testsupport
