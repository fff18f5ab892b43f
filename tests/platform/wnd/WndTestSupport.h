#pragma once
// Small windows and loop helpers for the window system's tests.
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include "platform/Display.h"
#include "platform/Wnd.h"

// Runs the loop until pred() holds or the time is up; returns pred().
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the loop for about ms milliseconds.
void PumpFor(int ms);
COLORREF ScreenPixel(int x, int y);

// A window that fills its client area with one colour and counts its paints.
class CSolidWnd : public CWnd {
public:
    explicit CSolidWnd(COLORREF color) : m_color(color) {}
    COLORREF m_color;
    int m_paints = 0;

    BOOL CreateChild(CWnd* parent, int id, const RECT& rect, bool visible = true)
    {
        return CreateEx(0, WS_CHILD | (visible ? WS_VISIBLE : 0), L"", rect, parent, id);
    }
    BOOL CreateTop(const RECT& rect, bool visible = true, DWORD style = 0)
    {
        return CreateEx(0, WS_POPUP | style | (visible ? WS_VISIBLE : 0), L"", rect, nullptr, 0);
    }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// A window that records what it is sent, in order.
class CRecordingWnd : public CSolidWnd {
public:
    CRecordingWnd() : CSolidWnd(RGB(0, 0, 0)) {}
    struct Event {
        char kind;  // 'T' timer, 'K' key message, 'A' activate
        WPARAM value;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Event> m_events;
    std::function<void(CRecordingWnd&, UINT_PTR)> m_onTimer;

    int CountOf(char kind, WPARAM value) const;

    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnKey(WPARAM wParam, LPARAM lParam);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);

protected:
    DECLARE_MESSAGE_MAP()
};

constexpr UINT WM_TEST_KEY = WM_USER + 1;

// A minimal JSON reader for the `screen` answer.
struct JsonValue {
    enum Kind { Null, Number, String, Array, Object, Bool } kind = Null;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
    const JsonValue& operator[](const std::string& key) const;
};
// False (with the position) when the text is not one JSON value.
bool ParseJson(const std::string& text, JsonValue& out, size_t* errorAt = nullptr);
