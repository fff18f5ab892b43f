// The sdl display: a 640 x 480 window; F1-F6 and clicks on the soft-key faces press the soft
// keys (the "sdl" key backend reads them); closing the window ends the program.
#include <SDL.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include "platform/Devices.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/ui/gdi/DisplayInternal.h"

int SoftKeyAtPoint(int x, int y)
{
    if (x < 580 || x >= 640)
        return -1;
    for (int k = 0; k < 6; ++k)
        if (y >= 12 + 78 * k && y < 72 + 78 * k)
            return k;
    return -1;
}

void SoftKeyPad::Press(int key)
{
    if (key < 0 || key > 5)
        return;
    m_held = static_cast<uint8_t>(m_held | (1u << key));
    SetSharedKeyState(State());
}

void SoftKeyPad::Release(int key)
{
    if (key < 0 || key > 5)
        return;
    m_held = static_cast<uint8_t>(m_held & ~(1u << key));
    SetSharedKeyState(State());
}

void SoftKeyPad::ReleaseAll()
{
    m_held = 0;
    SetSharedKeyState(State());
}

uint32_t SoftKeyPad::State() const
{
    uint32_t state = 0xFF;
    for (int k = 0; k < 6; ++k)
        if (m_held & (1u << k))
            state &= kSoftKeyCodes[k];
    return state;
}

namespace {

class SdlDisplay;
std::mutex g_openMutex;
SdlDisplay* g_open = nullptr;  // the one window of the process

int FunctionKeyIndex(SDL_Keycode key)
{
    switch (key) {
    case SDLK_F1: return 0;
    case SDLK_F2: return 1;
    case SDLK_F3: return 2;
    case SDLK_F4: return 3;
    case SDLK_F5: return 4;
    case SDLK_F6: return 5;
    default: return -1;
    }
}

class SdlDisplay : public DisplayBackend {
public:
    bool ShowsWindow() const override { return true; }
    ~SdlDisplay() override
    {
        {
            std::lock_guard<std::mutex> lock(g_openMutex);
            if (g_open == this)
                g_open = nullptr;
        }
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_window)
            SDL_DestroyWindow(m_window);
        // The video subsystem stays up for the process: quitting it unloads the X libraries
        // that still own their connection data, and a later window starts faster.
    }

    bool Open(std::string* error)
    {
        // SIGINT and SIGTERM stay the platform's: they end the program with its own exit code.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        // Where the named display does not answer, SDL falls back to a driver that shows
        // nothing on it (offscreen, or the console's); only a window system, or the driver
        // named by hand, is a window.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* named = std::getenv("SDL_VIDEODRIVER");
        const bool windowSystem = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
        if (!driver || (!windowSystem && !(named && std::strcmp(named, driver) == 0))) {
            *error = std::string("the window system does not answer (SDL found only its \"") +
                     (driver ? driver : "none") + "\" video driver)";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        m_window = SDL_CreateWindow("pump", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH,
                                    SCREEN_HEIGHT, 0);
        if (!m_window) {
            *error = SDL_GetError();
            return false;
        }
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer)
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer) {
            *error = SDL_GetError();
            return false;
        }
        SDL_RenderSetLogicalSize(m_renderer, SCREEN_WIDTH, SCREEN_HEIGHT);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                      SCREEN_HEIGHT);
        if (!m_texture) {
            *error = SDL_GetError();
            return false;
        }
        std::lock_guard<std::mutex> lock(g_openMutex);
        if (g_open) {
            *error = "a window is open already";
            return false;
        }
        g_open = this;
        return true;
    }

    void Present(const FrameBuffer& screen) override
    {
        SDL_UpdateTexture(m_texture, nullptr, screen.pixels, SCREEN_WIDTH * 4);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    void PollEvents() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT: PlatformRequestQuit(0); break;
            case SDL_KEYDOWN:
                if (!event.key.repeat)
                    m_keys.Press(FunctionKeyIndex(event.key.keysym.sym));
                break;
            case SDL_KEYUP: m_keys.Release(FunctionKeyIndex(event.key.keysym.sym)); break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    m_clickedKey = SoftKeyAtPoint(event.button.x, event.button.y);
                    m_keys.Press(m_clickedKey);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    m_keys.Release(m_clickedKey);
                    m_clickedKey = -1;
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    m_keys.ReleaseAll();  // a key released elsewhere must not stay held
                break;
            default: break;
            }
        }
    }

    bool ReadPixel(int x, int y, uint32_t* pixel)
    {
        SDL_Rect rect{x, y, 1, 1};
        uint32_t value = 0;
        if (SDL_RenderReadPixels(m_renderer, &rect, SDL_PIXELFORMAT_RGB888, &value, 4) != 0)
            return false;
        *pixel = value & 0xFFFFFF;
        return true;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    SoftKeyPad m_keys;
    int m_clickedKey = -1;
};

bool PushEvent(SDL_Event& event)
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    return g_open && SDL_PushEvent(&event) == 1;
}

}  // namespace

std::unique_ptr<DisplayBackend> OpenSdlDisplay(std::string* error)
{
    auto display = std::make_unique<SdlDisplay>();
    if (!display->Open(error))
        return nullptr;
    return display;
}

void RegisterSdlKeyBackend()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The window's keys set the shared key state; the bench's reader of it queues every
        // change, so a press and its release handled in one poll of the window both arrive.
        RegisterKeyBackend("sdl", [](const std::string&, std::string* error) -> std::unique_ptr<KeyBackend> {
            return OpenKeyBackend("bench", error);
        });
    });
}

bool SdlInjectFunctionKey(int key, bool down)
{
    if (key < 0 || key > 5)
        return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLK_F1 + key;
    return PushEvent(event);
}

bool SdlInjectClick(int x, int y, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return PushEvent(event);
}

bool SdlInjectQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    return PushEvent(event);
}

bool SdlReadWindowPixel(int x, int y, uint32_t* pixel)
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    return g_open && pixel && g_open->ReadPixel(x, y, pixel);
}
