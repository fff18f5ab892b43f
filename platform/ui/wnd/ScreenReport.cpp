// The bench's `screen` answer and the on-screen message boxes.
#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>
#include "platform/Bench.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/ui/wnd/WndInternal.h"

namespace {
// Describes the visible windows as JSON for the `screen` command and shows message boxes as
// ordinary top-level windows. InitWindowSystem hooks both into the platform. The command walks the
// window tree through RunOnUiThread, while a message box request is posted there and returns at
// once. Open boxes are listed by handle, and both the close timer and a key press end in CloseBox,
// which takes the handle off the list and destroys the window.
std::string ClassNameOf(const CWnd* window)
{
    const char* mangled = typeid(*window).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

struct JsonEscape {
    wchar_t c;
    const wchar_t* text;
};
// The characters with a short escape; other control characters below 0x20 get the numeric form in
// AppendJsonString.
constexpr JsonEscape kJsonEscapes[] = {
    {L'"', L"\\\""}, {L'\\', L"\\\\"}, {L'\n', L"\\n"}, {L'\r', L"\\r"}, {L'\t', L"\\t"},
};

// Escaped where JSON asks, then encoded as UTF-8 (a code point that is none becomes U+FFFD).
void AppendJsonString(std::string& out, const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t wc : text) {
        const auto named = std::find_if(std::begin(kJsonEscapes), std::end(kJsonEscapes),
                                        [wc](const JsonEscape& e) { return e.c == wc; });
        if (named != std::end(kJsonEscapes)) {
            escaped += named->text;
        } else if (static_cast<uint32_t>(wc) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\u%04x", static_cast<unsigned>(wc));
            escaped.append(buffer, buffer + std::char_traits<char>::length(buffer));
        } else {
            escaped += wc;
        }
    }
    out += '"';
    out += WideToUtf8(escaped);
    out += '"';
}

// A COLORREF holds red in its lowest byte, so the digits read blue, green, red: RGB(0, 0, 128) is
// written as 0x800000.
void AppendColor(std::string& out, COLORREF color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "\"0x%06X\"", static_cast<unsigned>(color & 0xFFFFFF));
    out += buffer;
}

// Writes a flat list, each window before its children. A hidden window leaves out its whole
// subtree, even children that carry WS_VISIBLE themselves.
void Describe(const WindowRecord* record, std::string& out, bool& first)
{
    if (!(record->style & WS_VISIBLE))
        return;
    // A record without an object gets no entry, but its children are still visited.
    if (record->object) {
        CString text;
        COLORREF fg = 0;
        COLORREF bg = 0;
        record->object->ReportLook(text, fg, bg);
        RECT r = WindowRectOnScreen(record);
        char buffer[96];
        // The flag is shared by the whole recursion, so a comma precedes each entry but the very
        // first, whatever its depth.
        if (!first)
            out += ',';
        first = false;
        std::snprintf(buffer, sizeof(buffer), "{\"id\":%d,\"class\":", record->id);
        out += buffer;
        const std::string className = ClassNameOf(record->object);
        AppendJsonString(out, std::wstring(className.begin(), className.end()));
        // Screen coordinates in the order left, top, right, bottom, not width and height.
        std::snprintf(buffer, sizeof(buffer), ",\"rect\":[%ld,%ld,%ld,%ld],\"text\":", static_cast<long>(r.left),
                      static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
        out += buffer;
        AppendJsonString(out, text.str());
        out += ",\"fg\":";
        AppendColor(out, fg);
        out += ",\"bg\":";
        AppendColor(out, bg);
        // Present only if the record holds drawn text, so a reader must treat the field as
        // optional.
        if (!record->drawn->Empty()) {
            const TextFit drawn = record->drawn->Summary();
            std::snprintf(buffer, sizeof(buffer), ",\"drawn\":[%d,%d,%d]", drawn.size, drawn.width, drawn.height);
            out += buffer;
        }
        std::snprintf(buffer, sizeof(buffer), ",\"page\":%d}", record->object->GetPageNumber());
        out += buffer;
    }
    for (const WindowRecord* child : record->children)
        Describe(child, out, first);
}

constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseAfterMs = 8000;
constexpr UINT kKeyStateMessage = WM_USER + 1;  // the key thread's message
constexpr int kBoxWidth = 440;
constexpr int kBoxHeight = 180;
constexpr int kCaptionHeight = 30;

// Oldest first, so the last entry is the box opened most recently. There is no lock; use it on the
// user-interface thread only.
std::vector<HWND>& OpenBoxes()
{
    static std::vector<HWND>* boxes = new std::vector<HWND>;
    return *boxes;
}

CFont& BoxFont()
{
    // Created with the first box and shared by all later ones, so painting doesn't build a font
    // each time.
    static CFont* font = [] {
        auto* f = new CFont;
        f->CreateFont(22, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
        return f;
    }();
    return *font;
}

}  // namespace

// ---------------------------------------------------------------- message boxes
// A small top-most box with a caption, the text and an OK face; any key or a few seconds
// close it, and the page below goes on running.
class CMessageBoxWnd : public CWnd {
public:
    CMessageBoxWnd(const CString& text, const CString& caption) : m_text(text), m_caption(caption) {}

    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override
    {
        // Caption and text are joined by a newline; with an empty caption the text stands alone,
        // without a leading newline.
        text = m_caption.IsEmpty() ? m_text : m_caption + L"\n" + m_text;
        textColor = RGB(0, 0, 0);
        backColor = RGB(255, 255, 255);
    }

    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        RECT caption{0, 0, client.right, kCaptionHeight};
        RECT body{0, kCaptionHeight, client.right, client.bottom};
        dc.FillSolidRect(&caption, RGB(0, 0, 128));
        dc.FillSolidRect(&body, RGB(255, 255, 255));
        CFont* old = dc.SelectObject(&BoxFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        RECT captionText{8, 0, client.right - 8, kCaptionHeight};
        dc.DrawText(m_caption, &captionText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        dc.SetTextColor(RGB(0, 0, 0));
        // Ends 48 pixels above the bottom to stay clear of the OK face, which begins at 42.
        RECT text{12, kCaptionHeight + 8, client.right - 12, client.bottom - 48};
        dc.DrawText(m_text, &text, DT_CENTER | DT_WORDBREAK);
        // For a client area of 440 by 180 this is x 180 to 260 and y 138 to 170. It is only
        // painted; there is no button window behind it.
        RECT ok{client.right / 2 - 40, client.bottom - 42, client.right / 2 + 40, client.bottom - 10};
        CBrush face(RGB(192, 192, 192));
        CBrush* oldBrush = dc.SelectObject(&face);
        dc.Rectangle(&ok);
        // The local brush must leave the device context before it is destroyed.
        dc.SelectObject(oldBrush);
        dc.DrawText(CString(L"OK"), &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(old);
    }

    afx_msg void OnTimer(UINT_PTR id)
    {
        if (id == kCloseTimer)
            CloseBox(m_hWnd);
    }

    // Static because the object is freed during the call; a caller that is a member, such as
    // OnTimer, must not touch its members afterwards.
    static void CloseBox(HWND box)
    {
        auto& boxes = OpenBoxes();
        // Taken off the list before the window is destroyed, so nothing that runs during the
        // destruction finds a dying box there.
        boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
        ::DestroyWindow(box);  // frees the object too
    }

private:
    CString m_text;
    CString m_caption;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMessageBoxWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
void ShowMessageBox(const CString& text, const CString& caption)
{
    auto* box = new CMessageBoxWnd(text, caption);
    SetAutoDeleteWindow(box);
    // Shifts each further box so that those below stay visible: 0, 12, 24, 36, 48 pixels, then 0
    // again for the sixth.
    const int offset = static_cast<int>(OpenBoxes().size() % 5) * 12;
    const int x = (SCREEN_WIDTH - kBoxWidth) / 2 + offset;
    const int y = (SCREEN_HEIGHT - kBoxHeight) / 2 + offset;
    if (!box->CreateEx(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE | WS_BORDER, caption, RECT{x, y, x + kBoxWidth, y + kBoxHeight},
                       nullptr, 0)) {
        // Automatic deletion depends on the window, and none was created, so the object is freed
        // here.
        delete box;
        return;
    }
    OpenBoxes().push_back(box->m_hWnd);
    box->SetTimer(kCloseTimer, kCloseAfterMs);
}

// Doesn't wait for the box to be closed. The strings are copied because the caller's pointers may
// be gone when the posted call runs; null counts as empty.
void PresentMessageBox(LPCTSTR text, LPCTSTR caption, UINT)
{
    CString body(text ? text : L"");
    CString title(caption ? caption : L"");
    PostToUiThread([body, title] { ShowMessageBox(body, title); });
}

std::string ScreenCommand(const std::string&)
{
    std::string json;
    // Capturing json by reference works because a false result guarantees that the call will not
    // run later.
    if (!RunOnUiThread([&] { json = DescribeScreenJson(); }, 3000))
        return "error: the user-interface thread did not answer in time";
    return "ok " + json;
}
}  // namespace

void MessageBoxesSeeMessage(UINT message, WPARAM wParam)
{
    auto& boxes = OpenBoxes();
    if (boxes.empty())
        return;
    // The loop calls this for each queued message and dispatches the message afterwards
    // regardless, so the key also reaches the page.
    const bool pressed = (message == kKeyStateMessage && (wParam & 0xFF) != 0xFF) || message == WM_KEYDOWN;
    // One key press closes one box, the newest.
    if (pressed)
        CMessageBoxWnd::CloseBox(boxes.back());
}

// Call it on the user-interface thread, as it walks the window records without a lock. The desktop
// itself is not listed; with no visible windows the list is empty.
std::string DescribeScreenJson()
{
    std::string out = "{\"windows\":[";
    bool first = true;
    for (const WindowRecord* top : Ws().desktop.children)
        Describe(top, out, first);
    out += "]}";
    return out;
}

void InitWindowSystem()
{
    static std::once_flag once;
    // Repeated calls, even from several threads, install the hooks once.
    std::call_once(once, [] {
        RegisterBenchCommand("screen", ScreenCommand);
        // The runner returns false if the work hasn't started within 3 seconds, and that work is
        // then dropped.
        SetUiThreadRunner([](const std::function<void()>& work) { return RunOnUiThread(work, 3000); });
        SetMessageBoxPresenter(PresentMessageBox);
    });
}
