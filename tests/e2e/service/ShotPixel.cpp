/*
 * Decodes the PNG anew on every call to read one pixel.
 */
#include "tests/e2e/service/ServiceE2e.h"

namespace service_e2e {

Rgb ShotPixel(const std::string& png, int x, int y)
{
    testsupport::ShotImage image;
    image.Load(png);
    return image.At(x, y);
}

}  // namespace service_e2e
