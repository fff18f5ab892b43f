#pragma once
// The screen: one 640 x 480 frame buffer of 32-bit pixels 0x00RRGGBB, and the backend that
// shows it (headless, sdl, fbdev:PATH).
#include <memory>
#include <string>
#include "platform/WinTypes.h"

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// COLORREF 0x00BBGGRR to a frame-buffer pixel 0x00RRGGBB and back.
constexpr uint32_t ColorToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF PixelToColor(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

struct FrameBuffer {
    uint32_t pixels[SCREEN_WIDTH * SCREEN_HEIGHT] = {};
    uint32_t& at(int x, int y) { return pixels[y * SCREEN_WIDTH + x]; }
    uint32_t at(int x, int y) const { return pixels[y * SCREEN_WIDTH + x]; }
};
// The one screen of the process.
FrameBuffer& GetScreen();

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // Shows the screen's pixels (the window system calls it after painting).
    virtual void Present(const FrameBuffer& screen) = 0;
    // Handles the backend's own events (window close, keyboard, clicks) on the user-interface
    // thread; called from the message loop.
    virtual void PollEvents() = 0;
    // True for a backend that is a window with its own keyboard (the "auto" keys use it).
    virtual bool ShowsWindow() const { return false; }
};
// True where a window can be shown: DISPLAY or WAYLAND_DISPLAY is set (or SDL_VIDEODRIVER
// names a driver that shows one).
bool GraphicalDisplayAvailable();
// spec: "headless", "sdl", "fbdev:PATH"; empty: sdl where a display is available, else headless
// (with one line on standard error that says so and how to see it: through the bench socket
// benchPath, or by starting with one where it is empty). "sdl" without a display fails.
std::unique_ptr<DisplayBackend> OpenDisplayBackend(const std::string& spec, std::string* error,
                                                   const std::string& benchPath = "");
// The backend the program runs on (headless until one is set).
void SetDisplayBackend(std::unique_ptr<DisplayBackend> backend);
DisplayBackend& GetDisplayBackend();
