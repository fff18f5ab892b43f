#pragma once
// What the plain pages share: the layout rule, the full-screen idiom, the shared looks, the
// soft-key faces and the red pressed key. A page's Relayout is a table of its labels
// (LabelSpec: id, rectangle, look, text source) walked by LayoutPageLabels.
//
//   void CSomePageDlg::Relayout()
//   {
//       const PageLabel labels[] = {
//           {&m_title, {9400, Pixels(200, 2, 566, 46), kTitleLook, TitleText(0, kTitleChinese)}},
//           {&m_rows[0], {9410, Design(37, 25, 115, 14), kRowLook, LineText(0, 0, kRowChinese[0])}},
//       };
//       LayoutPageLabels(this, m_nTextGroup, labels);
//       static const SoftKeyFace keys[SOFT_KEYS] = {kHomeKey, kMenuKey, kBlankKey, kUpKey, kDownKey, kOkKey};
//       CreateSoftKeys(this, m_keys, 3900, keys, m_nTextGroup);
//   }
//
//   LRESULT CSomePageDlg::OnKey(WPARAM state, LPARAM)
//   {
//       switch (KeyCodeOf(state)) {
//       case KEYCODE_F1: theMachineState.RequestedPage = 3; break;   // leaves: no red key
//       case KEYCODE_F4: PaintKeyPressed(m_keys[3]); MoveCursorUp(); break;
//       case KEYCODE_F3: break;                                       // unused: nothing at all
//       default: ReleasePressedKeys(m_keys); break;                  // the release code 0xFF
//       }
//       return 0;
//   }
#include <span>
#include "machine/MachineState.h"
#include "ui/ColorLabel.h"

// ---------------------------------------------------------------- shared fonts
// Indices into theMachineState.Fonts; FONT_NONE keeps the paint context's font.
constexpr int FONT_NONE = -1;
constexpr int FONT_HEI_36 = 0;   // "黑体" 600/36: page titles
constexpr int FONT_HEI_22 = 1;
constexpr int FONT_HEI_32 = 2;
constexpr int FONT_HEI_24 = 3;
constexpr int FONT_SONG_28 = 4;  // "宋体" 400/28: rows; soft keys in Chinese
constexpr int FONT_SONG_26 = 5;  // soft keys in the other languages
constexpr int FONT_SONG_24 = 6;
constexpr int FONT_HEI_34 = 7;
constexpr int FONT_SONG_20 = 8;
// The shared font of an index, or null for FONT_NONE and anything out of range.
CFont* SharedFont(int index);
// Built-in texts are Chinese for Language 0 and English for every other value.
bool IsChineseLanguage();

// ---------------------------------------------------------------- the layout rule
// Design units to half-size pixels: x and widths times 1.5, y and heights times 1.375, the
// product in single precision, 0.5 added in double precision, then cut off (37 -> 56).
int ScaleDesignX(int units);
int ScaleDesignY(int units);
// (x', y', x' + w', y' + h'): the scaled rectangle, used undoubled on a few pages.
CRect HalfSizeRect(int x, int y, int w, int h);
// The rule of most pages: the scaled rectangle doubled.
CRect DoubledRect(int x, int y, int w, int h);
// Soft key k (0 the top, F1) of a plain page: 60 x 60 at x 580, y 12 + 78 k.
CRect SoftKeyRect(int key);
// Soft key k of the boom pressure-hold test page: 40 x 79 at x 600, y 80 k.
CRect HoldTestSoftKeyRect(int key);

enum class LayoutRule : BYTE {
    Doubled,   // design units, scaled and doubled
    HalfSize,  // design units, scaled only
    Pixels,    // left, top, right, bottom in client pixels
};
struct LabelRect {
    LayoutRule rule = LayoutRule::Doubled;
    int a = 0;  // Doubled, HalfSize: x, y, w, h; Pixels: left, top, right, bottom
    int b = 0;
    int c = 0;
    int d = 0;
    CRect ToPixels() const;
};
constexpr LabelRect Design(int x, int y, int w, int h) { return {LayoutRule::Doubled, x, y, w, h}; }
constexpr LabelRect HalfSize(int x, int y, int w, int h) { return {LayoutRule::HalfSize, x, y, w, h}; }
constexpr LabelRect Pixels(int left, int top, int right, int bottom)
{
    return {LayoutRule::Pixels, left, top, right, bottom};
}

// ---------------------------------------------------------------- looks
// The fields a page sets on a label (defaults: the label's own), plus the font by language
// and whether the label is raised above its siblings (titles, over the title strip).
struct LabelLook {
    COLORREF text = LABEL_WHITE;
    COLORREF back = LABEL_NAVY;
    BYTE fill = 1;
    BYTE border = 1;
    COLORREF borderColor = LABEL_GREY;
    int borderWidth = 1;
    int marginX = 0;
    int marginY = 0;
    int cornerWidth = 0;
    int cornerHeight = 0;
    int align = LABEL_ALIGN_CENTER;
    int shape = LABEL_SHAPE_BOX;
    COLORREF arrow = LABEL_WHITE;
    BYTE erase = 1;
    int fontChinese = FONT_NONE;
    int fontOther = FONT_NONE;
    bool raise = false;
};
// Title: white on the title red, red border, centred, no black erase, "黑体" 36, raised. A
// page whose title is smaller in the other languages writes its own fontOther.
constexpr LabelLook kTitleLook{.back = 0x0B02ED, .borderColor = 0x0B02ED, .erase = 0,
                               .fontChinese = FONT_HEI_36, .fontOther = FONT_HEI_36, .raise = true};
// Soft-key face: white on navy, grey border, corners 16 x 16, "宋体" 28 or 26.
constexpr LabelLook kSoftKeyLook{.cornerWidth = 16, .cornerHeight = 16,
                                 .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_26};
// Writes a look into a label's fields (the font for the present Language); no repaint.
void ApplyLabelLook(CColorLabel& label, const LabelLook& look);

// ---------------------------------------------------------------- text sources
enum class TextSource : BYTE {
    None,     // left empty (the page fills it)
    Fixed,    // built in: chinese for Language 0, english otherwise
    Title,    // title variant `index`
    Line,     // row line `index`, variant `variant`
    SoftKey,  // soft key `index` (0 the top), variant `variant`
    Value,    // value text `index`, variant `variant`
};
// Table sources read the language text tables by the page's text group; with `chinese` given
// the built-in Chinese text stands in Language 0 instead of the table.
struct LabelText {
    TextSource source = TextSource::None;
    int index = 0;
    int variant = 0;
    const wchar_t* chinese = nullptr;
    const wchar_t* english = nullptr;
};
constexpr LabelText NoText() { return {}; }
// english null: the Chinese text in every language.
constexpr LabelText FixedText(const wchar_t* chinese, const wchar_t* english = nullptr)
{
    return {TextSource::Fixed, 0, 0, chinese, english};
}
constexpr LabelText TitleText(int variant, const wchar_t* chinese = nullptr)
{
    return {TextSource::Title, variant, 0, chinese, nullptr};
}
constexpr LabelText LineText(int line, int variant, const wchar_t* chinese = nullptr)
{
    return {TextSource::Line, line, variant, chinese, nullptr};
}
constexpr LabelText KeyText(int key, int variant, const wchar_t* chinese = nullptr)
{
    return {TextSource::SoftKey, key, variant, chinese, nullptr};
}
constexpr LabelText ValueText(int item, int variant, const wchar_t* chinese = nullptr)
{
    return {TextSource::Value, item, variant, chinese, nullptr};
}
// The text for the present Language (empty for None and for anything outside the tables).
CString ResolveLabelText(const LabelText& text, int textGroup);

// ---------------------------------------------------------------- label tables
struct LabelSpec {
    int id = 0;
    LabelRect rect;
    LabelLook look;
    LabelText text;
};
struct PageLabel {
    CColorLabel* label = nullptr;
    LabelSpec spec;
};
// Destroys the label's window when it exists, creates it again as a visible child static
// with an empty text, then sets its look and text (and raises it when the look says so).
BOOL CreatePageLabel(CWnd* page, CColorLabel& label, const LabelSpec& spec, int textGroup);
// The page's labels in table order.
void LayoutPageLabels(CWnd* page, int textGroup, std::span<const PageLabel> labels);
// A run of labels (rows, values) from a table of the same length.
void LayoutLabelArray(CWnd* page, int textGroup, CColorLabel* labels, std::span<const LabelSpec> specs);

// ---------------------------------------------------------------- soft keys
constexpr int SOFT_KEYS = 6;
struct SoftKeyFace {
    LabelText text;
    int shape = LABEL_SHAPE_BOX;
    COLORREF arrow = LABEL_WHITE;
};
constexpr SoftKeyFace kBlankKey{};
constexpr SoftKeyFace kHomeKey{FixedText(L"首页", L"Home\nPage")};
constexpr SoftKeyFace kMenuKey{FixedText(L"返回", L"Menu")};
constexpr SoftKeyFace kOkKey{FixedText(L"确定", L"OK")};
constexpr SoftKeyFace kUpKey{NoText(), LABEL_SHAPE_ARROW_UP};
constexpr SoftKeyFace kDownKey{NoText(), LABEL_SHAPE_ARROW_DOWN};
constexpr SoftKeyFace kRightKey{NoText(), LABEL_SHAPE_ARROW_RIGHT};

enum class SoftKeyPlace : BYTE {
    Column,    // every plain page: 60 x 60 at x 580
    HoldTest,  // the boom pressure-hold test page: 40 x 79 at x 600
};
// The six faces, F1 first, ids firstId to firstId + 5, in the soft-key look.
void CreateSoftKeys(CWnd* page, CColorLabel (&keys)[SOFT_KEYS], int firstId, std::span<const SoftKeyFace, SOFT_KEYS> faces,
                    int textGroup, SoftKeyPlace place = SoftKeyPlace::Column);

// ---------------------------------------------------------------- keys
// The key code a page acts on: the low byte of the key state.
constexpr BYTE KeyCodeOf(WPARAM keyState) { return static_cast<BYTE>(keyState & 0xFF); }
// 0 to 5 for KEYCODE_F1 to KEYCODE_F6, -1 for any other code (chords, the release code).
int SoftKeyIndex(BYTE code);
// A key the page acts on and that stays on the page: its face turns red until the release.
void PaintKeyPressed(CColorLabel& key);
// Any other code: a red face (background 255) goes back to navy. True when one was red.
bool ReleasePressedKeys(std::span<CColorLabel> keys);

// ---------------------------------------------------------------- the page template
// Template 102 of the plain pages: a pop-up of 424 x 303 dialog units holding only the title
// strip (bitmap 141, 576 x 47, id 65535) at its top left. Registered once at start-up.
constexpr UINT TITLE_STRIP_BITMAP = 141;
constexpr int TITLE_STRIP_ID = 65535;
void RegisterPlainPageTemplate();
// The template of a pop-up page (pages 22 and 26): a 640 x 420 pixel client area, centred on the
// screen (at 0, 30), that one picture fills.
void RegisterPicturePopupTemplate(UINT templateId, int pictureId, UINT bitmapId);

// ---------------------------------------------------------------- the full-screen idiom
// After the dialog's own initialisation and before Relayout: hides the mouse cursor and moves
// the window, at the bottom of the z-order and shown, so that its client area is the screen.
void MakeFullScreen(CWnd* page);
