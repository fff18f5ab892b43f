// A full repaint of a page of 60 labels in the Chinese fonts: each label fills its rectangle
// and draws its text centred, through its own context as the window system hands it out.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"

namespace {

struct Label {
    RECT rect;
    const wchar_t* text;
    int font;
};

class Page {
public:
    Page()
    {
        const struct {
            const wchar_t* face;
            int weight;
            int height;
        } fonts[] = {{L"黑体", 600, 24}, {L"宋体", 400, 28}, {L"黑体", 600, 22}, {L"宋体", 400, 24}};
        for (const auto& f : fonts) {
            auto font = std::make_unique<CFont>();
            font->CreateFont(f.height, 0, 0, 0, f.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, f.face);
            m_fonts.push_back(std::move(font));
        }
        const wchar_t* texts[] = {L"系统压力", L"发动机转速", L"泵送方量", L"臂架回转角度", L"液压油温度",
                                  L"故障查询", L"参数设置", L"等待接收数据", L"首页",        L"确定"};
        for (int i = 0; i < 60; ++i) {
            int column = i % 5, row = i / 5;
            LONG left = 4 + column * 115, top = 4 + row * 39;
            m_labels.push_back(Label{RECT{left, top, left + 110, top + 36}, texts[i % 10], i % 4});
        }
    }

    void Repaint(FrameBuffer& screen)
    {
        for (const Label& label : m_labels) {
            DrawTarget target;
            target.pixels = screen.pixels;
            target.width = SCREEN_WIDTH;
            target.height = SCREEN_HEIGHT;
            target.stride = SCREEN_WIDTH;
            target.origin = POINT{label.rect.left, label.rect.top};
            target.clip = {label.rect};
            CDC dc;
            dc.SetTarget(target);
            CRect client(0, 0, label.rect.right - label.rect.left, label.rect.bottom - label.rect.top);
            dc.FillSolidRect(&client, 0x800000);
            CFont* old = dc.SelectObject(m_fonts[static_cast<size_t>(label.font)].get());
            dc.SetTextColor(0xFFFFFF);
            dc.SetBkMode(TRANSPARENT);
            dc.DrawText(label.text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc.SelectObject(old);
        }
    }

private:
    std::vector<std::unique_ptr<CFont>> m_fonts;
    std::vector<Label> m_labels;
};

void BM_RepaintSixtyChineseLabels(benchmark::State& state)
{
    Page page;
    FrameBuffer& screen = GetScreen();
    page.Repaint(screen);  // the first paint fills the glyph cache
    for (auto _ : state) {
        page.Repaint(screen);
        benchmark::DoNotOptimize(screen.pixels[SCREEN_WIDTH * 20 + 60]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintSixtyChineseLabels)->Unit(benchmark::kMillisecond);

// The same page as the pages build it: 60 colour labels on a full-screen window, every one
// invalidated and repainted by the window system (clip regions, paint contexts, WM_PAINT).
class LabelPage : public CWnd {
public:
    LabelPage()
    {
        CreateEx(0, WS_POPUP | WS_VISIBLE, L"", RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, nullptr, 0);
        const wchar_t* texts[] = {L"系统压力", L"发动机转速", L"泵送方量", L"臂架回转角度", L"液压油温度",
                                  L"故障查询", L"参数设置", L"等待接收数据", L"首页",        L"确定"};
        for (int f = 0; f < 2; ++f)
            m_fonts[f].CreateFont(f ? 28 : 24, 0, 0, 0, f ? 400 : 600, 0, 0, 0, 0, 0, 0, 0, 0x20, f ? L"宋体" : L"黑体");
        for (int i = 0; i < 60; ++i) {
            const LONG left = 4 + (i % 5) * 115, top = 4 + (i / 5) * 39;
            m_labels[i].Create(L"", WS_CHILD | WS_VISIBLE, RECT{left, top, left + 110, top + 36}, this,
                               static_cast<UINT>(9000 + i));
            m_labels[i].m_pFont = &m_fonts[i % 2];
            m_labels[i].m_strText = texts[i % 10];
        }
    }
    void Repaint()
    {
        for (CColorLabel& label : m_labels)
            label.Invalidate(TRUE);
        while (PumpMessages(0) > 0) {
        }
    }

private:
    CFont m_fonts[2];
    CColorLabel m_labels[60];
};

void BM_RepaintSixtyLabelWindows(benchmark::State& state)
{
    LabelPage page;
    page.Repaint();  // the first paint fills the glyph cache
    for (auto _ : state) {
        page.Repaint();
        benchmark::DoNotOptimize(GetScreen().pixels[SCREEN_WIDTH * 20 + 60]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintSixtyLabelWindows)->Unit(benchmark::kMillisecond);

}  // namespace
