/*
 * Decodes a PNG with stb_image, built into this file as static functions, and keeps the pixels as
 * packed RGB bytes for At to index.
 */
#include "tests/support/ShotImage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace testsupport {

bool ShotImage::Load(const std::string& png)
{
    int w = 0, h = 0, n = 0;
    // The final 3 forces three channels whatever the file holds, which the size w * h * 3 below
    // relies on.
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    m_rgb.clear();
    m_width = m_height = 0;
    if (!pixels)
        return false;
    m_rgb.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
    m_width = w;
    m_height = h;
    stbi_image_free(pixels);
    return true;
}

Rgb ShotImage::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Rgb{};
    // Rows follow each other without padding: at width 40, pixel (2, 1) starts at byte 126.
    const uint8_t* p = m_rgb.data() + (static_cast<size_t>(y) * m_width + x) * 3;
    return Rgb{p[0], p[1], p[2]};
}

}  // namespace testsupport
