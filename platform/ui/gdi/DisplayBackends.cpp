// The screen and the choice of the backend that shows it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/ui/gdi/DisplayInternal.h"

namespace {

// Picks the backend that shows the shared screen buffer and holds the one in use.
// OpenDisplayBackend turns a spec into a backend and hands it to its caller without installing it;
// SetDisplayBackend has to be called before GetDisplayBackend returns it. Until then, and after a
// null is set, a headless backend that ignores frames and events takes its place, so there is an
// object to call. One mutex guards the backend pointer; ScreenPaintMutex hands out a second one
// that callers lock themselves.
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

// How to see and drive a headless display: through the bench socket it listens on, or, without
// one, by starting it with one.
std::string HeadlessHint(const std::string& benchPath)
{
    const std::string commands =
        "\"shot FILE.png\" (a picture of the screen) and \"key F1\" ... \"key F6\" (held until \"key none\")";
    if (benchPath.empty())
        return "to see and drive it, start it with --bench PATH and send " + commands + " to that socket";
    return "to see and drive it, send " + commands + " to its bench socket " + benchPath;
}

// The display a window would open on, for messages.
std::string DisplayName()
{
    // With both display variables set, the message names WAYLAND_DISPLAY, the first in the list; a
    // variable set to an empty string counts as unset.
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::string(name) + "=" + value;
    }
    return "no display";
}

}  // namespace

bool GraphicalDisplayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    // A video driver named by hand (kmsdrm on a console) shows a window too; dummy and
    // offscreen show nothing.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && *driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

FrameBuffer& GetScreen()
{
    // Never destroyed: threads that outlive main may still paint or copy it.
    static FrameBuffer* screen = new FrameBuffer;
    return *screen;
}

std::unique_ptr<DisplayBackend> OpenDisplayBackend(const std::string& spec, std::string* error,
                                                   const std::string& benchPath)
{
    // Both registrations run before the spec is looked at, so they also happen for a headless
    // display and for a spec that fails.
    RegisterScreenShotCommand();
    RegisterSdlKeyBackend();
    std::string reason;
    if (spec == "headless")
        return std::make_unique<HeadlessDisplay>();
    if (spec == "sdl") {
        if (!GraphicalDisplayAvailable()) {
            if (error)
                *error = "--display sdl needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set; "
                         "--display headless runs without one";
            return nullptr;
        }
        auto backend = OpenSdlDisplay(&reason);
        if (!backend && error)
            *error = "sdl display: no window on " + DisplayName() + ": " + reason + "; --display headless runs without one";
        return backend;
    }
    // Searching from position 0 matches the prefix at the start alone: "fbdev:/dev/fb0" gives the
    // path "/dev/fb0", and a bare "fbdev:" gives an empty path, which OpenFbdevDisplay refuses.
    if (spec.rfind("fbdev:", 0) == 0) {
        auto backend = OpenFbdevDisplay(spec.substr(6), &reason);
        if (!backend && error)
            *error = "fbdev display: " + reason;
        return backend;
    }
    // Without a spec a missing window is no error: the reason goes to stderr and a headless
    // backend is returned, whereas an explicit "sdl" returns null and fills error.
    if (spec.empty()) {
        if (!GraphicalDisplayAvailable()) {
            std::fprintf(stderr, "display: no graphical display (DISPLAY and WAYLAND_DISPLAY are not set); running headless; %s\n",
                         HeadlessHint(benchPath).c_str());
            return std::make_unique<HeadlessDisplay>();
        }
        auto backend = OpenSdlDisplay(&reason);
        if (backend)
            return backend;
        std::fprintf(stderr, "display: no window on %s (%s); running headless; %s\n", DisplayName().c_str(),
                     reason.c_str(), HeadlessHint(benchPath).c_str());
        return std::make_unique<HeadlessDisplay>();
    }
    if (error)
        *error = "unknown display backend \"" + spec + "\" (headless, sdl, fbdev:PATH)";
    return nullptr;
}

void SetDisplayBackend(std::unique_ptr<DisplayBackend> backend)
{
    std::lock_guard<std::mutex> lock(BackendMutex());
    // The previous backend is destroyed here with the mutex held, so a backend's destructor must
    // not call GetDisplayBackend or SetDisplayBackend.
    CurrentBackend() = backend ? std::move(backend) : std::make_unique<HeadlessDisplay>();
}

DisplayBackend& GetDisplayBackend()
{
    // The lock covers the lookup, not the use of the result; the reference is good until
    // SetDisplayBackend replaces the object.
    std::lock_guard<std::mutex> lock(BackendMutex());
    return *CurrentBackend();
}

std::mutex& ScreenPaintMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
