#pragma once
// What the page base tests share: the page template, the shared fonts, the loop and the screen.
#include <functional>
#include <string>
#include "machine/MachineState.h"
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "resources/GeneratedPictures.h"
#include "ui/PlainPage.h"

constexpr UINT kPageTemplate = 102;

// Template 102 and its title strip picture, as start-up registers them.
inline void RegisterPageTemplate()
{
    static const bool pictures = (RegisterGeneratedPictures(), true);
    (void)pictures;
    RegisterPlainPageTemplate();
}

// The three shared fonts these pages use, made once as start-up would.
inline void EnsureSharedFonts()
{
    struct Spec {
        int index;
        const wchar_t* face;
        int weight;
        int height;
    } specs[] = {{0, L"黑体", 600, 36}, {4, L"宋体", 400, 28}, {5, L"宋体", 400, 26}};
    for (const Spec& s : specs) {
        if (!theMachineState.Fonts[s.index].GetSafeHandle())
            theMachineState.Fonts[s.index].CreateFont(s.height, 0, 0, 0, s.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, s.face);
    }
}

// Handles everything due (messages, paints) until the loop is idle.
inline void Settle()
{
    for (int i = 0; i < 20; ++i)
        PumpMessages(0);
}

inline COLORREF ScreenColor(int x, int y) { return PixelToColor(GetScreen().at(x, y)); }

// Screen pixels inside rect (screen coordinates) for which pred holds.
inline int CountScreenPixels(const RECT& rect, const std::function<bool(COLORREF)>& pred)
{
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x)
            n += pred(ScreenColor(x, y)) ? 1 : 0;
    }
    return n;
}

inline bool IsGreenish(COLORREF c) { return GetGValue(c) > 100 && GetRValue(c) < 60 && GetBValue(c) < 60; }
