// The screen as a PNG file, and the bench command "shot PATH".
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include "platform/Files.h"
#include "platform/Bench.h"
#include "platform/Display.h"
#include "platform/Gdi.h"

namespace {

// Guards Runner(); hold it only to copy or replace the runner, not while calling it.
std::mutex& RunnerMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// An empty runner means that none is set, and CopyScreen then uses the paint lock.
UiThreadRunner& Runner()
{
    static auto* runner = new UiThreadRunner;
    return *runner;
}

// A consistent copy: on the user-interface thread where the window system offers it, else
// under the lock the window system holds while painting.
void CopyScreen(std::vector<uint32_t>& pixels)
{
    // Must come before the copy, which takes its byte count from pixels.size().
    pixels.resize(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    // Captures pixels by reference, so a runner has to be finished with it when it returns, and
    // must not run it later after returning false.
    auto copy = [&] { std::memcpy(pixels.data(), GetScreen().pixels, pixels.size() * sizeof(uint32_t)); };
    UiThreadRunner runner;
    {
        // The runner is copied out so that it runs without this mutex; SetUiThreadRunner can then
        // be called meanwhile without waiting for the screen copy.
        std::lock_guard<std::mutex> lock(RunnerMutex());
        runner = Runner();
    }
    if (runner && runner(copy))
        return;
    std::lock_guard<std::mutex> lock(ScreenPaintMutex());
    copy();
}

// Always returns false, so a caller can report and leave in one statement; error may be null.
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The text must be longer than the suffix: "a.png" passes, a bare ".png" does not.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() > length && text.compare(text.size() - length, length, suffix) == 0;
}

// The folder's real path (all links and .. resolved), from the open folder itself.
std::string RealFolderPath(int folder, const std::string& named)
{
    // readlink writes no terminator, so one byte is kept free for it.
    char buffer[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), buffer, PATH_MAX);
    if (length > 0) {
        buffer[length] = '\0';
        return buffer;
    }
    // Reached when /proc gives no answer; this resolves the name instead. An empty result means
    // unresolved, and Check refuses it.
    char* resolved = ::realpath(named.c_str(), nullptr);
    std::string path = resolved ? resolved : "";
    std::free(resolved);
    return path;
}

// Compares whole path components, so "/data/root2" is not inside "/data/root". Both paths must
// already be resolved, since links and ".." are not looked at here.
bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    // Needs its own case: the test below would look for a second slash right after the first.
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// A shot's target: the open folder it lies in and its name there.
class ShotTarget {
public:
    ~ShotTarget()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }

    // Has to succeed before Write, which uses the m_folder and m_name set here. Call it once per
    // object, because a second call would replace the descriptor without closing it.
    bool Check(const std::string& hostPath, std::string* error)
    {
        if (!EndsWith(hostPath, ".png"))
            return Fail(error, "the path must end in .png");
        const size_t slash = hostPath.rfind('/');
        // "shot.png" gives ".", "/shot.png" gives "/", and "/tmp/a/shot.png" gives "/tmp/a".
        const std::string folder =
            slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : hostPath.substr(0, slash);
        m_name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
        // Kept open until the destructor: the later steps name files relative to this descriptor,
        // so they stay in the folder that was checked even if its path is renamed in between.
        m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return Fail(error, folder + ": " + std::strerror(errno));
        const std::string real = RealFolderPath(m_folder, folder);
        if (real.empty())
            return Fail(error, folder + ": cannot resolve the folder");
        // The root is resolved as well, so that two spellings of one folder compare equal.
        char* root = ::realpath(GetDeviceRoot().c_str(), nullptr);
        const bool inRoot = root && IsInside(real, root);
        std::free(root);
        if (inRoot)
            return Fail(error, hostPath + ": lies in the device root; a shot goes elsewhere");
        struct stat info {};
        // A symbolic link at the target name is judged as itself and refused, not followed. ENOENT
        // is the normal case of a new picture.
        if (::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(info.st_mode))
                return Fail(error, hostPath + ": exists and is not a regular file");
        } else if (errno != ENOENT) {
            return Fail(error, hostPath + ": " + std::strerror(errno));
        }
        return true;
    }

    // The picture into a new temporary file beside the target, then renamed over it.
    bool Write(const std::vector<uint8_t>& rgb, const std::string& hostPath, std::string* error)
    {
        // Shared by all shots of the process; with the process id it gives simultaneous shots
        // different temporary names.
        static std::atomic<unsigned> counter{0};
        std::string temporary;
        int fd = -1;
        // Only a name already taken is worth another try, with the next counter value; any other
        // error ends the loop. A name looks like ".shot.png.4321-0.tmp".
        for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
            temporary = "." + m_name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
            fd = ::openat(m_folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            return Fail(error, hostPath + ": cannot make a temporary file: " + std::strerror(errno));
        // From here the stream owns fd, and fclose closes it. Only if fdopen fails must fd be
        // closed by hand, with errno saved first because the cleanup calls may change it.
        FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            const int saved = errno;
            ::close(fd);
            ::unlinkat(m_folder, temporary.c_str(), 0);
            return Fail(error, hostPath + ": " + std::strerror(saved));
        }
        png_image image;
        // libpng's simplified interface expects a zeroed structure with the version set before the
        // write.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = SCREEN_WIDTH;
        image.height = SCREEN_HEIGHT;
        image.format = PNG_FORMAT_RGB;
        const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), SCREEN_WIDTH * 3, nullptr) != 0;
        const std::string pngMessage = image.message;
        png_image_free(&image);
        errno = 0;
        // Closing flushes the buffered rest, so a full disk may show up only here; a failed close
        // therefore counts like a failed encoding.
        const bool closed = std::fclose(file) == 0;
        const int saved = errno;
        if (!encoded || !closed) {
            ::unlinkat(m_folder, temporary.c_str(), 0);
            return Fail(error, hostPath + ": " + (!encoded ? pngMessage : std::string(std::strerror(saved))));
        }
        // Within one folder the rename replaces the target in one step: a reader sees the old
        // picture or the complete new one, and any earlier failure leaves the old one in place.
        if (::renameat(m_folder, temporary.c_str(), m_folder, m_name.c_str()) != 0) {
            const int renameError = errno;
            ::unlinkat(m_folder, temporary.c_str(), 0);
            return Fail(error, hostPath + ": " + std::strerror(renameError));
        }
        return true;
    }

private:
    // -1 means that no folder is open; the destructor tests for it.
    int m_folder = -1;
    std::string m_name;
};

}  // namespace

// Replaces the runner for later shots; one already copied by CopyScreen may still be called
// afterwards. An empty runner brings back copying under the paint lock.
void SetUiThreadRunner(UiThreadRunner runner)
{
    std::lock_guard<std::mutex> lock(RunnerMutex());
    Runner() = std::move(runner);
}

bool WriteScreenPng(const std::string& hostPath, std::string* error)
{
    if (hostPath.empty())
        return Fail(error, "no path");
    // Checked before the screen is copied: a wrong target costs the user-interface thread nothing.
    ShotTarget target;
    if (!target.Check(hostPath, error))
        return false;
    std::vector<uint32_t> pixels;
    CopyScreen(pixels);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The casts keep the low eight bits: 0x00336699 becomes 0x33, 0x66, 0x99, and the top byte
        // is dropped.
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return target.Write(rgb, hostPath, error);
}

void RegisterScreenShotCommand()
{
    // Repeated calls register the command just once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBenchCommand("shot", [](const std::string& arguments) -> std::string {
            // Trims only the ends, so a path may contain spaces: " a b.png\n" has first 1 and last
            // 7, which gives "a b.png".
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
