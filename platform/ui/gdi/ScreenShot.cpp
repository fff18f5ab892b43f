// The screen as a PNG file, and the bench command "shot PATH".
#include <png.h>
#include <cstring>
#include <mutex>
#include <vector>
#include "platform/Bench.h"
#include "platform/Display.h"
#include "platform/Gdi.h"

namespace {

std::mutex& RunnerMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

UiThreadRunner& Runner()
{
    static auto* runner = new UiThreadRunner;
    return *runner;
}

// A consistent copy: on the user-interface thread where the window system offers it, else
// under the lock the window system holds while painting.
void CopyScreen(std::vector<uint32_t>& pixels)
{
    pixels.resize(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    auto copy = [&] { std::memcpy(pixels.data(), GetScreen().pixels, pixels.size() * sizeof(uint32_t)); };
    UiThreadRunner runner;
    {
        std::lock_guard<std::mutex> lock(RunnerMutex());
        runner = Runner();
    }
    if (runner && runner(copy))
        return;
    std::lock_guard<std::mutex> lock(ScreenPaintMutex());
    copy();
}

}  // namespace

void SetUiThreadRunner(UiThreadRunner runner)
{
    std::lock_guard<std::mutex> lock(RunnerMutex());
    Runner() = std::move(runner);
}

bool WriteScreenPng(const std::string& hostPath, std::string* error)
{
    if (hostPath.empty()) {
        if (error)
            *error = "no path";
        return false;
    }
    std::vector<uint32_t> pixels;
    CopyScreen(pixels);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = SCREEN_WIDTH;
    image.height = SCREEN_HEIGHT;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, hostPath.c_str(), 0, rgb.data(), SCREEN_WIDTH * 3, nullptr)) {
        if (error)
            *error = hostPath + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

void RegisterScreenShotCommand()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBenchCommand("shot", [](const std::string& arguments) -> std::string {
            size_t first = arguments.find_first_not_of(" \t");
            size_t last = arguments.find_last_not_of(" \t\r\n");
            if (first == std::string::npos)
                return "error: shot needs a path";
            std::string error;
            if (!WriteScreenPng(arguments.substr(first, last - first + 1), &error))
                return "error: " + error;
            return "ok";
        });
    });
}
