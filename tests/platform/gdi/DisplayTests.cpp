// The screen shot, the display backends (headless, fbdev on a plain file, sdl under Xvfb) and
// the soft keys of the window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include "platform/Bench.h"
#include "platform/Devices.h"
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/ui/gdi/DisplayInternal.h"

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

namespace {

// Follows pixels from the shared frame buffer out to PNG files, a frame buffer file and a real
// window, and follows clicks and keys from that window back to the shared key state. PaintPattern
// computes the screen from the coordinates and ExpectPngShowsPattern computes the same values
// again from the file, so the two formulas must change together. The screen, the key state, the
// user interface runner and the current backend are shared by the whole process; tests that
// install a runner or backend remove it again. The window test starts its own X server and skips
// where there is none.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/gdi-display-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

// A picture on the screen that shows any mix-up of rows, columns or channels.
void PaintPattern()
{
    FrameBuffer& screen = GetScreen();
    // The painter holds the same mutex that protects a shot from a half-painted screen.
    std::lock_guard<std::mutex> lock(ScreenPaintMutex());
    // Red comes from x, green from y and blue from their sum. At 300,10 that is 0x2C, 0x0A and 310
    // & 0xFF = 0x36, so the pixel is 0x002C0A36.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            screen.at(x, y) = (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
                              static_cast<uint32_t>((x + y) & 0xFF);
}

void ExpectPngShowsPattern(const std::string& path)
{
    int width = 0, height = 0, channels = 0;
    // The last argument asks for three bytes a pixel whatever the file holds, while `channels`
    // reports what the file really has. The check for 3 below therefore proves that the PNG
    // carries no alpha.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    // Leaves only this helper; the calling test goes on and is still marked as failed.
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, SCREEN_WIDTH);
    EXPECT_EQ(height, SCREEN_HEIGHT);
    EXPECT_EQ(channels, 3);
    // Wrong pixels are counted, so a bad picture gives one failure and not one for each pixel.
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 3;
            wrong += p[0] != (x & 0xFF) || p[1] != (y & 0xFF) || p[2] != ((x + y) & 0xFF);
        }
    EXPECT_EQ(wrong, 0);
    stbi_image_free(data);
}

TEST(Shot, PngHoldsTheScreenPixels)
{
    TempDir dir;
    PaintPattern();
    std::string error;
    ASSERT_TRUE(WriteScreenPng(dir.path + "/screen.png", &error)) << error;
    ExpectPngShowsPattern(dir.path + "/screen.png");
}

TEST(Shot, BenchCommandAnswersOkOrError)
{
    TempDir dir;
    PaintPattern();
    // The command is unknown to RunBenchCommand until it has been registered.
    RegisterScreenShotCommand();
    EXPECT_EQ(RunBenchCommand("shot " + dir.path + "/bench.png"), "ok");
    ExpectPngShowsPattern(dir.path + "/bench.png");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the wording of the reason free.
    EXPECT_EQ(RunBenchCommand("shot " + dir.path + "/no/such/folder/x.png").rfind("error: ", 0), 0u);
    EXPECT_EQ(RunBenchCommand("shot").rfind("error: ", 0), 0u);
}

TEST(Shot, CopiesOnTheUserInterfaceThreadWhereOneIsOffered)
{
    TempDir dir;
    PaintPattern();
    int runs = 0;
    // Stands in for the message loop: it runs the work at once on the calling thread and returns
    // true to say that it was done.
    SetUiThreadRunner([&](const std::function<void()>& work) {
        ++runs;
        work();
        return true;
    });
    std::string error;
    EXPECT_TRUE(WriteScreenPng(dir.path + "/ui.png", &error)) << error;
    // The runner refers to the local `runs`, so it has to be removed before the test returns.
    SetUiThreadRunner(nullptr);
    EXPECT_EQ(runs, 1);
    ExpectPngShowsPattern(dir.path + "/ui.png");
}

// A false result means the work was not run, so the shot must copy the pixels by itself and still
// succeed.
TEST(Shot, RunnerThatCannotRunFallsBackToTheLock)
{
    TempDir dir;
    PaintPattern();
    SetUiThreadRunner([](const std::function<void()>&) { return false; });  // the loop is not running
    std::string error;
    EXPECT_TRUE(WriteScreenPng(dir.path + "/fallback.png", &error)) << error;
    SetUiThreadRunner(nullptr);
    ExpectPngShowsPattern(dir.path + "/fallback.png");
}

TEST(Shot, PaintingUnderTheLockIsNeverHalfShown)
{
    // A painter that fills the whole screen with one colour after another, under the lock:
    // every shot shows one colour only.
    TempDir dir;
    std::atomic<bool> stop{false};
    std::atomic<bool> painted{false};
    std::thread painter([&] {
        uint32_t colour = 0;
        while (!stop) {
            // Taken anew for each fill, which leaves gaps in which a shot can get the lock.
            std::lock_guard<std::mutex> lock(ScreenPaintMutex());
            // The step changes all three channels, 0x010203 then 0x020406, so two fills in a row
            // always differ and a mixed copy would show.
            colour = (colour + 0x010203) & 0xFFFFFF;
            std::fill(std::begin(GetScreen().pixels), std::end(GetScreen().pixels), colour);
            painted = true;
        }
    });
    // The screen holds an earlier test's picture until the painter has filled it once.
    while (!painted)
        std::this_thread::yield();
    for (int i = 0; i < 5; ++i) {
        std::string path = dir.path + "/paint" + std::to_string(i) + ".png";
        std::string error;
        ASSERT_TRUE(WriteScreenPng(path, &error)) << error;
        int width = 0, height = 0, channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(data, nullptr);
        int mixed = 0;
        // Each pixel is compared with the first one; one that differs means the copy caught parts
        // of two fills.
        for (size_t p = 1; p < static_cast<size_t>(width) * height; ++p)
            mixed += std::memcmp(data, data + p * 3, 3) != 0;
        EXPECT_EQ(mixed, 0) << "shot " << i;
        stbi_image_free(data);
    }
    // The thread uses locals of this test by reference, so it must have ended before they go out
    // of scope.
    stop = true;
    painter.join();
}

TEST(Backends, SpecsChooseTheirBackend)
{
    std::string error;
    EXPECT_NE(OpenDisplayBackend("headless", &error), nullptr);
    // Cleared between calls, so the next check sees only the reason of its own call.
    error.clear();
    EXPECT_EQ(OpenDisplayBackend("vga", &error), nullptr);
    // The reason has to name the spec that was not understood.
    EXPECT_NE(error.find("vga"), std::string::npos);
    error.clear();
    EXPECT_EQ(OpenDisplayBackend("fbdev:", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(OpenDisplayBackend("fbdev:/no/such/dir/fb0", &error), nullptr);
}

TEST(Backends, EmptySpecWithoutADisplayIsHeadless)
{
    const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    // Values are copied into strings, because the pointer from getenv may not stay valid once the
    // variable is removed.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names)
        if (const char* v = std::getenv(name))
            saved.emplace_back(name, v);
    for (const char* name : names)
        unsetenv(name);
    std::string error;
    auto backend = OpenDisplayBackend("", &error);
    ASSERT_NE(backend, nullptr) << error;
    backend->Present(GetScreen());
    backend->PollEvents();
    // Asked after Present and PollEvents, so a window opened late by either would be noticed too.
    EXPECT_EQ(SdlReadWindowPixel(0, 0, nullptr), false);  // no window was opened
    // Only variables that were set before are put back; the others stay unset, as they were found.
    for (auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
}

TEST(Backends, SetDisplayBackendReplacesTheCurrentOne)
{
    struct Counting : DisplayBackend {
        // Points to a counter in the test, since the backend is handed over and replaced while the
        // count is still needed.
        int* presents;
        explicit Counting(int* p) : presents(p) {}
        void Present(const FrameBuffer&) override { ++*presents; }
        void PollEvents() override {}
    };
    int presents = 0;
    SetDisplayBackend(std::make_unique<Counting>(&presents));
    GetDisplayBackend().Present(GetScreen());
    EXPECT_EQ(presents, 1);
    SetDisplayBackend(nullptr);  // back to headless
    GetDisplayBackend().Present(GetScreen());
    // Still 1, so the replaced backend no longer receives the screen.
    EXPECT_EQ(presents, 1);
}

TEST(Backends, FbdevOnAPlainFileHoldsThe32BitScreen)
{
    TempDir dir;
    std::string path = dir.path + "/fb";
    std::string error;
    // The file does not exist yet in the fresh folder, so the backend has to create it and give it
    // its full size.
    auto backend = OpenDisplayBackend("fbdev:" + path, &error);
    ASSERT_NE(backend, nullptr) << error;
    PaintPattern();
    backend->Present(GetScreen());
    // Read while the backend is still open, so Present itself must have made the pixels visible in
    // the file.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four bytes a pixel and no padding between the rows, which the offsets below depend on.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 4);
    // Corners show a wrong row length or size, and the inner point shows swapped coordinates.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{17, 300}, std::pair{639, 479}}) {
        size_t at = (static_cast<size_t>(y) * SCREEN_WIDTH + x) * 4;
        uint32_t pixel = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
        EXPECT_EQ(pixel, GetScreen().at(x, y)) << x << "," << y;
    }
}

// The key is an index counted from 0 at the top; -1 stands for a point on no face.
struct FaceCase {
    int x, y, key;
};

TEST(SoftKeys, FacesAreSixtyPixelsSquareDownTheRightEdge)
{
    // Face k covers x from 580 to 639 and 60 rows from y = 12 + 78 * k, which leaves gaps of 18
    // rows. Face 0 ends at row 71, so 72 is already in the gap; face 5 runs from 402 to 461.
    const FaceCase cases[] = {{580, 12, 0},  {639, 71, 0},  {579, 12, -1}, {600, 11, -1}, {600, 72, -1},
                              {600, 90, 1},  {600, 168, 2}, {600, 246, 3}, {600, 324, 4}, {600, 402, 5},
                              {639, 461, 5}, {600, 462, -1}, {620, 475, -1}};
    for (const FaceCase& c : cases)
        EXPECT_EQ(SoftKeyAtPoint(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST(SoftKeys, HeldKeysClearTheirBitsAndReleaseGivesIdle)
{
    SoftKeyPad pad;
    pad.Press(0);
    EXPECT_EQ(GetSharedKeyState(), 0xF7u);
    pad.Press(4);
    // 0xF7 & 0x7F is 0x77: key 0 clears 0x08 and key 4 clears 0x80.
    EXPECT_EQ(GetSharedKeyState(), 0xF7u & 0x7Fu);  // a chord clears two bits
    pad.Release(0);
    EXPECT_EQ(GetSharedKeyState(), 0x7Fu);
    pad.Release(4);
    EXPECT_EQ(GetSharedKeyState(), KEY_STATE_IDLE);
    // Valid indexes are 0 to 5; any other must leave the state alone.
    pad.Press(7);  // no such key
    EXPECT_EQ(GetSharedKeyState(), KEY_STATE_IDLE);
    for (int k = 0; k < 6; ++k) {
        pad.Press(k);
        EXPECT_EQ(GetSharedKeyState(), kSoftKeyCodes[k]);
        pad.ReleaseAll();
        EXPECT_EQ(GetSharedKeyState(), KEY_STATE_IDLE);
    }
}

// An X server of our own on a free display number, for the one real-window test.
class Xvfb {
public:
    // Returns true once the server's socket exists, with its name then in display(). On false the
    // reason is in `why` and no server is left running.
    bool Start(std::string* why)
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            *why = "Xvfb is not installed";
            return false;
        }
        // The first number lies between 90 and 189 by process id, so that test runs side by side
        // seldom try the same one.
        for (int display = 90 + static_cast<int>(getpid() % 100); display < 400; ++display) {
            std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            // Either file marks the number as taken.
            if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0)
                continue;
            pid_t pid = fork();
            if (pid == 0) {
                std::string name = ":" + std::to_string(display);
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                      static_cast<char*>(nullptr));
                // Reached only when execl failed. _exit leaves out the exit handlers and buffered
                // output that the child inherited from the test program.
                _exit(127);
            }
            m_pid = pid;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline) {
                if (access(socket.c_str(), F_OK) == 0) {
                    m_display = ":" + std::to_string(display);
                    return true;
                }
                int status = 0;
                // Asks without waiting whether the server has already ended. If so it has been
                // reaped, and the id is forgotten because the system may give it to another
                // process.
                if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_pid = -1;
                    break;  // that number was taken after all; try the next
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Ends a server that ran out its 20 seconds without a socket, before the next number
            // is tried. After the early exit above it does nothing.
            Stop();
        }
        *why = "Xvfb did not start";
        return false;
    }
    void Stop()
    {
        // Makes a second call harmless, which matters because the destructor calls Stop as well.
        // The wait after the signal keeps the child from staying as a zombie.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~Xvfb() { Stop(); }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Polls the window's events until the key state shows what is wanted.
bool WaitForKeyState(DisplayBackend& backend, uint32_t wanted)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Polling is what carries window events into the shared key state, so waiting without it
        // would never succeed. The state is checked after at least one poll.
        backend.PollEvents();
        if (GetSharedKeyState() == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(SdlWindow, OpensUnderXvfbShowsTheScreenAndTakesTheSoftKeys)
{
    // Declared before the backend, so it is destroyed after it and the window never outlives its X
    // server, even when an ASSERT ends the test early.
    Xvfb server;
    std::string why;
    if (!server.Start(&why))
        GTEST_SKIP() << why << "; the sdl window test needs an X server";
    // Set before the backend opens. The two variables removed next could make SDL choose another
    // video driver than X11.
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    struct sigaction before {};
    // With no new action given, this only reads the current one. SDL can install its own SIGTERM
    // handler when it starts, hence the comparison after the open.
    sigaction(SIGTERM, nullptr, &before);
    std::string error;
    auto backend = OpenDisplayBackend("sdl", &error);
    ASSERT_NE(backend, nullptr) << error;
    // SIGTERM stays the platform's.
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_TRUE(after.sa_handler == before.sa_handler);

    // The window shows the frame buffer.
    PaintPattern();
    // A value the pattern does not have here: 100,200 was painted 0x0064C82C. Its three channels
    // differ, so swapped ones would show.
    GetScreen().at(100, 200) = 0x00A0B0C0;
    backend->Present(GetScreen());
    uint32_t pixel = 0;
    ASSERT_TRUE(SdlReadWindowPixel(100, 200, &pixel));
    EXPECT_EQ(pixel, 0x00A0B0C0u);

    // F3 on the keyboard, a click on the fifth face, and the "sdl" key backend reading them.
    ASSERT_TRUE(SdlInjectFunctionKey(2, true));
    EXPECT_TRUE(WaitForKeyState(*backend, 0xDF));
    // Opened while F3 is already held; its first read must give the held state and not idle.
    auto keys = OpenKeyBackend("sdl", &error);
    ASSERT_NE(keys, nullptr) << error;
    uint32_t state = 0;
    ASSERT_TRUE(keys->ReadState(state));
    EXPECT_EQ(state, 0xDFu);
    ASSERT_TRUE(SdlInjectFunctionKey(2, false));
    EXPECT_TRUE(WaitForKeyState(*backend, KEY_STATE_IDLE));
    // y is 12 + 312 + 30 = 354, the middle of the fifth face, which covers rows 324 to 383. That
    // is key 4, so bit 0x80 is cleared.
    ASSERT_TRUE(SdlInjectClick(610, 12 + 78 * 4 + 30, true));
    EXPECT_TRUE(WaitForKeyState(*backend, 0x7F));
    ASSERT_TRUE(SdlInjectClick(610, 12 + 78 * 4 + 30, false));
    EXPECT_TRUE(WaitForKeyState(*backend, KEY_STATE_IDLE));
    // A click beside the faces presses nothing.
    ASSERT_TRUE(SdlInjectClick(300, 200, true));
    ASSERT_TRUE(SdlInjectClick(300, 200, false));
    backend->PollEvents();
    EXPECT_EQ(GetSharedKeyState(), KEY_STATE_IDLE);

    // A key and a click pressed and released between two polls of the window: the key reader
    // still sees each press, then its release.
    auto quick = OpenKeyBackend("sdl", &error);
    ASSERT_NE(quick, nullptr) << error;
    ASSERT_TRUE(SdlInjectFunctionKey(0, true));
    ASSERT_TRUE(SdlInjectFunctionKey(0, false));
    ASSERT_TRUE(SdlInjectClick(610, 12 + 78 * 5 + 30, true));
    ASSERT_TRUE(SdlInjectClick(610, 12 + 78 * 5 + 30, false));
    // One poll takes all four events, after which the shared state is idle again. Only the queue
    // of the reader, opened before the events, still holds the two presses.
    backend->PollEvents();
    // F1 clears 0x08 and the sixth face, hit at y = 432, clears 0x40; each press is followed by
    // its own return to idle.
    for (uint32_t wanted : {0xF7u, KEY_STATE_IDLE, 0xBFu, KEY_STATE_IDLE}) {
        ASSERT_TRUE(quick->ReadState(state));
        EXPECT_EQ(state, wanted);
    }

    // Closing the window asks the program to end.
    ASSERT_TRUE(SdlInjectQuit());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The injected event becomes a quit request only through PollEvents, so the loop polls until
    // the request shows or ten seconds pass.
    while (!PlatformQuitRequested() && std::chrono::steady_clock::now() < deadline) {
        backend->PollEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(PlatformQuitRequested());

    // Destroying the backend must close the window, after which reading a pixel has to fail.
    backend.reset();
    EXPECT_FALSE(SdlReadWindowPixel(0, 0, &pixel));
}

}  // namespace
