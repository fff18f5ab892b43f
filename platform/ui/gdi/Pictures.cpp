// Pictures: the program's bitmap resources by id and picture files read with stb_image.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include "platform/Files.h"
#include "platform/kernel/RegularFile.h"
#include "platform/ui/gdi/GdiInternal.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_MAX_DIMENSIONS 8192  // a broken header must not ask for gigabytes
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

// A registered picture: width * height pixels with the top byte cleared, so a bitmap made from it
// starts with values of the form 0x00RRGGBB.
struct Resource {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

std::mutex& ResourceMutex()
{
    // Made on the first call, so a registration may come from another file's static initialiser;
    // never deleted, so a call during process exit still finds it.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::map<UINT, Resource>& Resources()
{
    // Lives as long as the mutex and for the same reasons. Hold ResourceMutex() for as long as the
    // map or an entry in it is in use.
    static auto* resources = new std::map<UINT, Resource>;
    return *resources;
}

}  // namespace

// Copies the pixels, so the caller's array may go away afterwards. Registering an id again
// replaces the earlier picture.
void RegisterBitmapResource(UINT id, int width, int height, const uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels) {
        std::fprintf(stderr, "pictures: bitmap resource %u has no pixels (%d x %d); not registered\n", id, width,
                     height);
        return;
    }
    Resource resource;
    resource.width = width;
    resource.height = height;
    // Both factors are widened first, so the product is not computed in int.
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    resource.pixels.resize(count);
    for (size_t i = 0; i < count; ++i)
        resource.pixels[i] = pixels[i] & 0xFFFFFF;
    // Taken only now, so other threads do not wait while the pixels are copied.
    std::lock_guard<std::mutex> lock(ResourceMutex());
    Resources()[id] = std::move(resource);
}

bool HasBitmapResource(UINT id)
{
    std::lock_guard<std::mutex> lock(ResourceMutex());
    return Resources().count(id) != 0;
}

// Each call builds a new bitmap with its own pixels: drawing into it leaves the resource as it
// was, and registering the id again leaves the bitmap as it was. An unknown id gives null. The
// inner block ends the lock before gdi::Register runs.
HBITMAP LoadBitmapResource(UINT id)
{
    std::shared_ptr<gdi::BitmapImpl> bitmap;
    {
        std::lock_guard<std::mutex> lock(ResourceMutex());
        auto it = Resources().find(id);
        if (it == Resources().end())
            return nullptr;
        bitmap = std::make_shared<gdi::BitmapImpl>();
        bitmap->width = it->second.width;
        bitmap->height = it->second.height;
        bitmap->pixels = it->second.pixels;
    }
    return gdi::Register(bitmap);
}

namespace {

// Little-endian and without a bounds check: the caller must know that at + 3 lies inside b. Bytes
// 36 04 00 00 give 0x436, or 1078.
uint32_t Le32(const std::vector<unsigned char>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint32_t Le16(const std::vector<unsigned char>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8);
}

// An uncompressed BMP must hold all its rows; the reader would fill missing ones with black.
// BMP header fields: 10 pixel offset (4), 14 header size (4), 18 width (4), 22 height (4,
// signed, negative: top-down), 28 bits per pixel (2), 30 compression (4; 0 none, 3 bit fields).
bool BmpIsComplete(const std::vector<unsigned char>& file, std::string* why)
{
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M')
        return true;  // not a BMP: the reader decides
    // 34 is the end of the last field read below, the four bytes at offset 30.
    if (file.size() < 34) {
        *why = "BMP header cut short";
        return false;
    }
    uint32_t compression = Le32(file, 30);
    // Other compressions have no fixed row length to calculate with, so the reader decides about
    // them.
    if (compression != 0 && compression != 3)
        return true;
    // The cast to int32_t keeps the sign: a top-down height of -480 stays -480 instead of becoming
    // 4294966816.
    int64_t width = static_cast<int32_t>(Le32(file, 18));
    int64_t height = static_cast<int32_t>(Le32(file, 22));
    int64_t bits = Le16(file, 28);
    // Rows are padded to a multiple of four bytes. Width 5 at 24 bits is 120 bits: (120 + 31) / 32
    // * 4 = 16 bytes, 15 of them pixels. With 3 rows and a pixel offset of 54, needed is 54 + 48 =
    // 102.
    int64_t rowBytes = (width * bits + 31) / 32 * 4;
    int64_t needed = static_cast<int64_t>(Le32(file, 10)) + rowBytes * (height < 0 ? -height : height);
    if (width <= 0 || static_cast<int64_t>(file.size()) < needed) {
        *why = "BMP pixels cut short (" + std::to_string(file.size()) + " of " + std::to_string(needed) + " bytes)";
        return false;
    }
    return true;
}

}  // namespace

HBITMAP LoadBitmapFile(const std::string& hostPath)
{
    FILE* file = OpenRegularStream(hostPath, "rb");
    if (!file)
        return nullptr;  // a missing picture is the caller's business, not an error here
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got;
    // The whole file goes into memory because both the completeness check and stb_image work on a
    // buffer.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    std::string why;
    if (!BmpIsComplete(bytes, &why)) {
        std::fprintf(stderr, "pictures: cannot read %s: %s\n", hostPath.c_str(), why.c_str());
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for three bytes per pixel whatever the file holds, which the loop below
    // relies on for its step. An empty file never reaches the decoder, so its message is supplied
    // here too.
    unsigned char* data = bytes.empty() ? nullptr
                                        : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                                                &height, &channels, 3);
    if (!data) {
        std::fprintf(stderr, "pictures: cannot read %s: %s\n", hostPath.c_str(),
                     bytes.empty() ? "empty file" : stbi_failure_reason());
        return nullptr;
    }
    // A null bitmap skips the filling but not the release of data below.
    auto bitmap = gdi::MakeBitmap(width, height, 0);
    if (bitmap) {
        size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = data + i * 3;
            // The decoder delivers red, green, blue; 255, 128, 0 becomes 0xFF8000.
            bitmap->pixels[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
        }
    }
    stbi_image_free(data);
    return bitmap ? gdi::Register(bitmap) : nullptr;
}

// A null or empty path gives null before any path is translated or file opened.
HBITMAP SHLoadDIBitmap(LPCTSTR devicePath)
{
    if (!devicePath || !*devicePath)
        return nullptr;
    return LoadBitmapFile(DevicePathToHost(devicePath));
}
