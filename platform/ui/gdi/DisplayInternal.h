#pragma once
// The display backends behind OpenDisplayBackend, and the soft-key faces of the sdl window.
#include <cstdint>
#include <memory>
#include <string>
#include "platform/Display.h"

std::unique_ptr<DisplayBackend> OpenSdlDisplay(std::string* error);
std::unique_ptr<DisplayBackend> OpenFbdevDisplay(const std::string& path, std::string* error);

// The six soft keys as the window shows them: faces 60 x 60 at x 580, y 12 + 78 k.
constexpr uint8_t kSoftKeyCodes[6] = {0xF7, 0xFB, 0xDF, 0xEF, 0x7F, 0xBF};
// The soft key (0 to 5) whose face holds the screen point, or -1.
int SoftKeyAtPoint(int x, int y);

// The keys held in the window (keyboard and mouse); every change sets the shared key state.
class SoftKeyPad {
public:
    void Press(int key);
    void Release(int key);
    void ReleaseAll();
    // 0x000000FF with the held keys' bits cleared.
    uint32_t State() const;

private:
    uint8_t m_held = 0;  // bit k: soft key k held
};

// For tests of the sdl window: queue a real window event as the user would make it, and read
// a pixel the window shows. False where no sdl window is open.
bool SdlInjectFunctionKey(int key, bool down);
bool SdlInjectClick(int x, int y, bool down);
bool SdlInjectQuit();
bool SdlReadWindowPixel(int x, int y, uint32_t* pixel);
