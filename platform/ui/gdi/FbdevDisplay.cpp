// The fbdev display: a Linux frame buffer device (16 or 32 bits a pixel, mapped), or a plain
// file that receives the screen as 32-bit pixels 0x00RRGGBB, little-endian, row after row.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include "platform/ui/gdi/DisplayInternal.h"

namespace {

// Shows the screen on a frame buffer device or writes it into a file. Open decides which, by
// whether the path is a character device, and m_device then sends each Present either to
// PresentDevice, which converts pixels into the mapped memory, or to PresentFile, which rewrites
// the frame in the file. OpenFbdevDisplay calls Open before it hands the object out. If Open fails
// halfway, the destructor releases just what had been obtained by then.
class FbdevDisplay : public DisplayBackend {
public:
    ~FbdevDisplay() override
    {
        if (m_map)
            munmap(m_map, m_mapLength);
        if (m_fd >= 0)
            close(m_fd);
    }

    bool Open(const std::string& path, std::string* error)
    {
        m_path = path;
        // O_CREAT makes a path that does not exist into a new plain file, which then takes the
        // file route below.
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        struct stat info {};
        if (fstat(m_fd, &info) != 0) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISCHR(info.st_mode))
            return true;  // a plain file: written whole at every present
        fb_var_screeninfo var{};
        fb_fix_screeninfo fix{};
        if (ioctl(m_fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(m_fd, FBIOGET_FSCREENINFO, &fix) != 0) {
            *error = path + ": not a frame buffer device (" + std::strerror(errno) + ")";
            return false;
        }
        if (var.bits_per_pixel != 16 && var.bits_per_pixel != 32) {
            *error = path + ": " + std::to_string(var.bits_per_pixel) + " bits per pixel (16 or 32 supported)";
            return false;
        }
        m_device = true;
        m_bits = static_cast<int>(var.bits_per_pixel);
        m_width = static_cast<int>(var.xres);
        m_height = static_cast<int>(var.yres);
        m_lineLength = static_cast<int>(fix.line_length);
        m_var = var;
        m_mapLength = static_cast<size_t>(fix.smem_len);
        void* map = mmap(nullptr, m_mapLength, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        // MAP_FAILED is not a null pointer, so m_map is set after this check; otherwise the
        // destructor would try to unmap it.
        if (map == MAP_FAILED) {
            *error = path + ": cannot map the frame buffer (" + std::strerror(errno) + ")";
            return false;
        }
        m_map = static_cast<uint8_t*>(map);
        return true;
    }

    void Present(const FrameBuffer& screen) override
    {
        if (m_device)
            PresentDevice(screen);
        else
            PresentFile(screen);
    }

    void PollEvents() override {}

private:
    // Cuts one 8-bit channel out of the pixel, drops the low bits the device has no room for and
    // moves the rest into place. Red 0xFF for a field of length 5 at offset 11 becomes 0xFF >> 3 =
    // 31, then 31 << 11 = 0xF800.
    static uint32_t Field(uint32_t pixel, int shift, const fb_bitfield& field)
    {
        uint32_t value = (pixel >> shift) & 0xFF;
        return (value >> (8 - std::min<uint32_t>(field.length, 8))) << field.offset;
    }

    void PresentDevice(const FrameBuffer& screen)
    {
        // A larger device keeps its remaining area untouched, and a smaller one shows the top left
        // part of the screen.
        int width = std::min(m_width, SCREEN_WIDTH), height = std::min(m_height, SCREEN_HEIGHT);
        size_t bytes = static_cast<size_t>(m_bits / 8);
        for (int y = 0; y < height; ++y) {
            // The visible area may start inside a larger virtual one, and rows lie m_lineLength
            // bytes apart, which can exceed the visible width. With yoffset 480, xoffset 0 and
            // 1600 bytes a line, row 2 starts at 482 * 1600 = 771200.
            size_t offset = static_cast<size_t>(y + static_cast<int>(m_var.yoffset)) * m_lineLength +
                            static_cast<size_t>(m_var.xoffset) * bytes;
            // A row that would end past the mapping stops the loop, since the rows after it lie
            // further on still.
            if (offset + static_cast<size_t>(width) * bytes > m_mapLength)
                break;
            uint8_t* row = m_map + offset;
            for (int x = 0; x < width; ++x) {
                uint32_t p = screen.at(x, y);
                uint32_t v = Field(p, 16, m_var.red) | Field(p, 8, m_var.green) | Field(p, 0, m_var.blue);
                // Low byte first: 0xF800 at 16 bits is stored as 00 F8.
                for (size_t b = 0; b < bytes; ++b)
                    row[static_cast<size_t>(x) * bytes + b] = static_cast<uint8_t>(v >> (8 * b));
            }
        }
    }

    void PresentFile(const FrameBuffer& screen)
    {
        m_bytes.resize(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 4);
        for (size_t i = 0; i < static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT; ++i) {
            uint32_t p = screen.pixels[i];
            for (int b = 0; b < 4; ++b)
                m_bytes[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(p >> (8 * b));
        }
        // Writing at offset 0 makes each frame replace the last one instead of following it.
        ssize_t written = pwrite(m_fd, m_bytes.data(), m_bytes.size(), 0);
        if (written != static_cast<ssize_t>(m_bytes.size()) && !m_reported) {
            // One message per display; a file that stays unwritable would otherwise log at every
            // present.
            m_reported = true;
            std::fprintf(stderr, "fbdev display: cannot write %s: %s\n", m_path.c_str(), std::strerror(errno));
        }
    }

    std::string m_path;
    int m_fd = -1;
    bool m_device = false;
    bool m_reported = false;
    int m_bits = 32;
    int m_width = SCREEN_WIDTH;
    int m_height = SCREEN_HEIGHT;
    int m_lineLength = SCREEN_WIDTH * 4;
    fb_var_screeninfo m_var{};
    uint8_t* m_map = nullptr;
    size_t m_mapLength = 0;
    // Kept between presents so that the buffer is not allocated anew for each frame.
    std::vector<uint8_t> m_bytes;
};

}  // namespace

// The error pointer must not be null, as it is written without a check here and in Open.
std::unique_ptr<DisplayBackend> OpenFbdevDisplay(const std::string& path, std::string* error)
{
    if (path.empty()) {
        *error = "no path";
        return nullptr;
    }
    auto display = std::make_unique<FbdevDisplay>();
    if (!display->Open(path, error))
        return nullptr;
    return display;
}
