#include "tests/e2e/service/ServiceE2e.h"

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

namespace service_e2e {

Rgb ShotPixel(const std::string& png, int x, int y)
{
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    Rgb colour;
    if (pixels && x >= 0 && y >= 0 && x < w && y < h) {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 3;
        colour = Rgb{p[0], p[1], p[2]};
    }
    stbi_image_free(pixels);
    return colour;
}

}  // namespace service_e2e
