// A full repaint of a page of 60 labels in the Chinese fonts, drawn by our contexts and, beside
// it in the same run, by cairo with the same font files, rectangles and colours on a 640 x 480
// surface. Each of ours reports ours/peer: the two are timed in turn, iteration by iteration,
// so a busy machine slows both alike.
//   bare draw: each label fills its rectangle and draws its text centred, through its own
//              context as the window system hands it out;
//   repaint:   the same page as the pages build it, 60 colour labels on a full-screen window,
//              every one invalidated and repainted by the window system (clip regions, paint
//              contexts, WM_PAINT, the label's erase, box and border).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "platform/Display.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"

namespace {

constexpr COLORREF kNavy = 0x800000;
constexpr COLORREF kGrey = LABEL_GREY;

const wchar_t* const kTexts[] = {L"系统压力", L"发动机转速", L"泵送方量", L"臂架回转角度", L"液压油温度",
                                 L"故障查询", L"参数设置", L"等待接收数据", L"首页",        L"确定"};

struct FontSpec {
    const wchar_t* face;
    const char* family;  // the face that stands in for it
    int weight;
    int height;
};

RECT LabelRect(int i)
{
    const LONG left = 4 + (i % 5) * 115, top = 4 + (i / 5) * 39;
    return RECT{left, top, left + 110, top + 36};
}

// ---------------------------------------------------------------- the peer: cairo

// A font for cairo from the same file fontconfig gives our faces, at our em and cell.
class CairoFont {
public:
    CairoFont(FT_Library library, const FontSpec& spec, CFont& ours)
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(spec.family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        int index = 0;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            m_file = reinterpret_cast<const char*>(file);
            FT_New_Face(library, m_file.c_str(), index, &m_ftFace);
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        if (!m_ftFace) {
            std::fprintf(stderr, "bench: no font file for %s\n", spec.family);
            return;
        }
        m_face = cairo_ft_font_face_create_for_ft_face(m_ftFace, 0);
        if (spec.weight >= FW_SEMIBOLD)
            cairo_ft_font_face_set_synthesize(m_face, CAIRO_FT_SYNTHESIZE_BOLD);
        // Our em and cell for this font: the full-width character's advance and the height.
        CDC dc;
        CFont* old = dc.SelectObject(&ours);
        m_em = dc.GetTextExtent(L"中", 1).cx;
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        m_height = tm.tmHeight;
        m_ascent = tm.tmAscent;
        dc.SelectObject(old);
    }
    ~CairoFont()
    {
        if (m_face)
            cairo_font_face_destroy(m_face);
        if (m_ftFace)
            FT_Done_Face(m_ftFace);
    }
    CairoFont(const CairoFont&) = delete;
    CairoFont& operator=(const CairoFont&) = delete;

    void Select(cairo_t* cr) const
    {
        cairo_set_font_face(cr, m_face);
        cairo_set_font_size(cr, m_em);
    }
    int height() const { return m_height; }
    int ascent() const { return m_ascent; }
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
    FT_Face m_ftFace = nullptr;
    cairo_font_face_t* m_face = nullptr;
    int m_em = 16;
    int m_height = 16;
    int m_ascent = 13;
};

void SetColour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// The same labels drawn by cairo on a surface of the screen's size and format.
class CairoPage {
public:
    CairoPage(const std::vector<FontSpec>& specs, std::vector<std::unique_ptr<CFont>>& ours, bool windowLook)
        : m_windowLook(windowLook)
    {
        FT_Init_FreeType(&m_library);
        for (size_t i = 0; i < specs.size(); ++i)
            m_fonts.push_back(std::make_unique<CairoFont>(m_library, specs[i], *ours[i]));
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SCREEN_WIDTH, SCREEN_HEIGHT);
        m_cr = cairo_create(m_surface);
        for (int i = 0; i < 60; ++i)
            m_texts.push_back(WideToUtf8(kTexts[i % 10]));
    }
    ~CairoPage()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
        m_fonts.clear();
        FT_Done_FreeType(m_library);
    }
    CairoPage(const CairoPage&) = delete;
    CairoPage& operator=(const CairoPage&) = delete;

    void Repaint()
    {
        cairo_t* cr = m_cr;
        for (int i = 0; i < 60; ++i) {
            const RECT r = LabelRect(i);
            const double w = r.right - r.left, h = r.bottom - r.top;
            cairo_save(cr);
            cairo_rectangle(cr, r.left, r.top, w, h);
            cairo_clip(cr);
            if (m_windowLook) {
                // The label's erase, its box in the back colour and its one-pixel border.
                SetColour(cr, 0);
                cairo_paint(cr);
                SetColour(cr, kNavy);
                cairo_rectangle(cr, r.left + 1, r.top + 1, w - 2, h - 2);
                cairo_fill(cr);
                SetColour(cr, kGrey);
                cairo_set_line_width(cr, 1);
                cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, w - 1, h - 1);
                cairo_stroke(cr);
            } else {
                SetColour(cr, kNavy);
                cairo_paint(cr);
            }
            const CairoFont& font = *m_fonts[static_cast<size_t>(i % static_cast<int>(m_fonts.size()))];
            font.Select(cr);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, m_texts[static_cast<size_t>(i)].c_str(), &extents);
            const double x = r.left + static_cast<int>((w - extents.x_advance) / 2);
            const double y = r.top + static_cast<int>((h - font.height()) / 2) + font.ascent();
            SetColour(cr, 0xFFFFFF);
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, m_texts[static_cast<size_t>(i)].c_str());
            cairo_restore(cr);
        }
        cairo_surface_flush(m_surface);
    }
    const unsigned char* data() { return cairo_image_surface_get_data(m_surface); }
    std::string Files() const
    {
        std::string files;
        for (const auto& f : m_fonts)
            if (files.find(f->file()) == std::string::npos)
                files += (files.empty() ? "" : ", ") + f->file();
        return files;
    }

private:
    bool m_windowLook;
    FT_Library m_library = nullptr;
    std::vector<std::unique_ptr<CairoFont>> m_fonts;
    std::vector<std::string> m_texts;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
};

std::vector<std::unique_ptr<CFont>> MakeFonts(const std::vector<FontSpec>& specs)
{
    std::vector<std::unique_ptr<CFont>> fonts;
    for (const FontSpec& f : specs) {
        auto font = std::make_unique<CFont>();
        font->CreateFont(f.height, 0, 0, 0, f.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, f.face);
        fonts.push_back(std::move(font));
    }
    return fonts;
}

const std::vector<FontSpec> kBareFonts = {{L"黑体", "WenQuanYi Zen Hei Mono", 600, 24},
                                          {L"宋体", "AR PL UMing CN", 400, 28},
                                          {L"黑体", "WenQuanYi Zen Hei Mono", 600, 22},
                                          {L"宋体", "AR PL UMing CN", 400, 24}};
const std::vector<FontSpec> kWindowFonts = {{L"黑体", "WenQuanYi Zen Hei Mono", 600, 24},
                                            {L"宋体", "AR PL UMing CN", 400, 28}};

// Runs ours and the peer in turn; the benchmark's time is ours, the counters say the peer's and
// the ratio.
template <class Ours, class Peer>
void TimeAgainstPeer(benchmark::State& state, Ours ours, Peer peer)
{
    using Clock = std::chrono::steady_clock;
    double peerSeconds = 0, oursSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        auto t1 = Clock::now();
        peer();
        auto t2 = Clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(o);
        oursSeconds += o;
        peerSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["peer_ms"] = peerSeconds * 1000 / n;
    state.counters["ours/peer"] = peerSeconds > 0 ? oursSeconds / peerSeconds : 0;
}

// ---------------------------------------------------------------- ours: bare draw

class Page {
public:
    Page() : m_fonts(MakeFonts(kBareFonts)) {}

    void Repaint(FrameBuffer& screen)
    {
        for (int i = 0; i < 60; ++i) {
            const RECT rect = LabelRect(i);
            DrawTarget target;
            target.pixels = screen.pixels;
            target.width = SCREEN_WIDTH;
            target.height = SCREEN_HEIGHT;
            target.stride = SCREEN_WIDTH;
            target.origin = POINT{rect.left, rect.top};
            target.clip = {rect};
            CDC dc;
            dc.SetTarget(target);
            CRect client(0, 0, rect.right - rect.left, rect.bottom - rect.top);
            dc.FillSolidRect(&client, kNavy);
            CFont* old = dc.SelectObject(m_fonts[static_cast<size_t>(i % 4)].get());
            dc.SetTextColor(0xFFFFFF);
            dc.SetBkMode(TRANSPARENT);
            dc.DrawText(kTexts[i % 10], -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc.SelectObject(old);
        }
    }
    std::vector<std::unique_ptr<CFont>>& fonts() { return m_fonts; }

private:
    std::vector<std::unique_ptr<CFont>> m_fonts;
};

void BM_RepaintSixtyChineseLabels(benchmark::State& state)
{
    Page page;
    CairoPage peer(kBareFonts, page.fonts(), false);
    FrameBuffer& screen = GetScreen();
    page.Repaint(screen);  // the first paint fills the glyph caches
    peer.Repaint();
    TimeAgainstPeer(
        state,
        [&] {
            page.Repaint(screen);
            benchmark::DoNotOptimize(screen.pixels[SCREEN_WIDTH * 20 + 60]);
            benchmark::ClobberMemory();
        },
        [&] {
            peer.Repaint();
            benchmark::DoNotOptimize(peer.data()[SCREEN_WIDTH * 80 + 240]);
            benchmark::ClobberMemory();
        });
    state.SetLabel(peer.Files());
}
BENCHMARK(BM_RepaintSixtyChineseLabels)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---------------------------------------------------------------- ours: through the windows

class LabelPage : public CWnd {
public:
    LabelPage() : m_fonts(MakeFonts(kWindowFonts))
    {
        CreateEx(0, WS_POPUP | WS_VISIBLE, L"", RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, nullptr, 0);
        for (int i = 0; i < 60; ++i) {
            m_labels[i].Create(L"", WS_CHILD | WS_VISIBLE, LabelRect(i), this, static_cast<UINT>(9000 + i));
            m_labels[i].m_pFont = m_fonts[static_cast<size_t>(i % 2)].get();
            m_labels[i].m_strText = kTexts[i % 10];
            m_labels[i].m_crBack = kNavy;
            m_labels[i].m_crBorder = kGrey;
        }
    }
    void Repaint()
    {
        for (CColorLabel& label : m_labels)
            label.Invalidate(TRUE);
        while (PumpMessages(0) > 0) {
        }
    }
    std::vector<std::unique_ptr<CFont>>& fonts() { return m_fonts; }

private:
    std::vector<std::unique_ptr<CFont>> m_fonts;
    CColorLabel m_labels[60];
};

void BM_RepaintSixtyLabelWindows(benchmark::State& state)
{
    LabelPage page;
    CairoPage peer(kWindowFonts, page.fonts(), true);
    page.Repaint();  // the first paint fills the glyph caches
    peer.Repaint();
    TimeAgainstPeer(
        state,
        [&] {
            page.Repaint();
            benchmark::DoNotOptimize(GetScreen().pixels[SCREEN_WIDTH * 20 + 60]);
            benchmark::ClobberMemory();
        },
        [&] {
            peer.Repaint();
            benchmark::DoNotOptimize(peer.data()[SCREEN_WIDTH * 80 + 240]);
            benchmark::ClobberMemory();
        });
    state.SetLabel(peer.Files());
}
BENCHMARK(BM_RepaintSixtyLabelWindows)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
