// The screen and the choice of the backend that shows it.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/ui/gdi/DisplayInternal.h"

namespace {

class HeadlessDisplay : public DisplayBackend {
public:
    void Present(const FrameBuffer&) override {}
    void PollEvents() override {}
};

std::mutex& BackendMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::unique_ptr<DisplayBackend>& CurrentBackend()
{
    static auto* backend = new std::unique_ptr<DisplayBackend>(std::make_unique<HeadlessDisplay>());
    return *backend;
}

bool DisplayAvailable()
{
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}  // namespace

FrameBuffer& GetScreen()
{
    // Never destroyed: threads that outlive main may still paint or copy it.
    static FrameBuffer* screen = new FrameBuffer;
    return *screen;
}

std::unique_ptr<DisplayBackend> OpenDisplayBackend(const std::string& spec, std::string* error)
{
    RegisterScreenShotCommand();
    RegisterSdlKeyBackend();
    std::string reason;
    if (spec == "headless")
        return std::make_unique<HeadlessDisplay>();
    if (spec == "sdl") {
        auto backend = OpenSdlDisplay(&reason);
        if (!backend && error)
            *error = "sdl display: " + reason;
        return backend;
    }
    if (spec.rfind("fbdev:", 0) == 0) {
        auto backend = OpenFbdevDisplay(spec.substr(6), &reason);
        if (!backend && error)
            *error = "fbdev display: " + reason;
        return backend;
    }
    if (spec.empty()) {
        if (DisplayAvailable()) {
            auto backend = OpenSdlDisplay(&reason);
            if (backend)
                return backend;
            std::fprintf(stderr, "display: no window (%s); running headless\n", reason.c_str());
        }
        return std::make_unique<HeadlessDisplay>();
    }
    if (error)
        *error = "unknown display backend \"" + spec + "\" (headless, sdl, fbdev:PATH)";
    return nullptr;
}

void SetDisplayBackend(std::unique_ptr<DisplayBackend> backend)
{
    std::lock_guard<std::mutex> lock(BackendMutex());
    CurrentBackend() = backend ? std::move(backend) : std::make_unique<HeadlessDisplay>();
}

DisplayBackend& GetDisplayBackend()
{
    std::lock_guard<std::mutex> lock(BackendMutex());
    return *CurrentBackend();
}

std::mutex& ScreenPaintMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
