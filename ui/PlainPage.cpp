/*
 * Turns tables of label descriptions into windows on a page, and holds the helpers that plain
 * pages share. A table entry passes through CreatePageLabel, which converts its rectangle to
 * pixels, creates the window, then applies the look and the text; the soft keys build such an
 * entry for each key and take the same path. Fonts, language and looked-up texts come from
 * theMachineState at the time of the call, so a language change shows only after the labels are
 * laid out again.
 */
#include "ui/PlainPage.h"
#include <cstdio>

CFont* SharedFont(int index)
{
    // An index out of range gives a null font. The pointer leads into theMachineState, so the
    // caller does not own it.
    if (index < 0 || index >= SHARED_FONTS)
        return nullptr;
    return &theMachineState.Fonts[index];
}

// Language 0 is Chinese; every other value takes the non-Chinese font and text.
bool IsChineseLanguage() { return theMachineState.Language.load() == 0; }

// ---------------------------------------------------------------- the layout rule
namespace {
int Scale(int units, float factor)
{
    // The product in single precision, the half added in double precision, then cut off.
    const float product = static_cast<float>(units) * factor;
    // For units of 0 or more this rounds to the nearest pixel with halves going up: 3 * 1.5 = 4.5
    // becomes 5, and 39 * 1.375 = 53.625 becomes 54.
    return static_cast<int>(static_cast<double>(product) + 0.5);
}
}  // namespace

int ScaleDesignX(int units) { return Scale(units, 1.5f); }
int ScaleDesignY(int units) { return Scale(units, 1.375f); }

CRect HalfSizeRect(int x, int y, int w, int h)
{
    // Position and size are rounded separately and then added: x 1 with w 1 ends at 2 + 2 = 4,
    // while scaling the sum 2 would give 3.
    const int left = ScaleDesignX(x);
    const int top = ScaleDesignY(y);
    return CRect(left, top, left + ScaleDesignX(w), top + ScaleDesignY(h));
}

CRect DoubledRect(int x, int y, int w, int h)
{
    const CRect half = HalfSizeRect(x, y, w, h);
    // Doubling comes after the rounding, so the edges are even: x 1 becomes 2 and then 4, not 3.
    return CRect(2 * half.left, 2 * half.top, 2 * half.right, 2 * half.bottom);
}

// Design (290, 6 + 39 k, 30, 30), doubled without scaling.
CRect SoftKeyRect(int key)
{
    // Key 1 has y 45 and gives the rectangle (580, 90, 640, 150).
    const int x = 290;
    const int y = 6 + 39 * key;
    return CRect(2 * x, 2 * y, 2 * (x + 30), 2 * (y + 30));
}

// The keys repeat every 80 pixels and are 79 high, which leaves a line of one pixel between them;
// key 5 covers 400 to 479.
CRect HoldTestSoftKeyRect(int key) { return CRect(600, 80 * key, 640, 80 * key + 79); }

CRect LabelRect::ToPixels() const
{
    // The four numbers are x, y, width and height under HalfSize and Doubled, but left, top, right
    // and bottom under Pixels. An unknown rule counts as Doubled.
    switch (rule) {
    case LayoutRule::HalfSize:
        return HalfSizeRect(a, b, c, d);
    case LayoutRule::Pixels:
        return CRect(a, b, c, d);
    case LayoutRule::Doubled:
    default:
        return DoubledRect(a, b, c, d);
    }
}

// ---------------------------------------------------------------- looks and texts
void ApplyLabelLook(CColorLabel& label, const LabelLook& look)
{
    // Only fields are set here; the caller has to invalidate the label to show them.
    label.m_crText = look.text;
    label.m_crBack = look.back;
    label.m_bFill = look.fill;
    label.m_bBorder = look.border;
    label.m_crBorder = look.borderColor;
    label.m_nBorderWidth = look.borderWidth;
    label.m_nMarginX = look.marginX;
    label.m_nMarginY = look.marginY;
    label.m_nCornerWidth = look.cornerWidth;
    label.m_nCornerHeight = look.cornerHeight;
    label.m_nAlign = look.align;
    label.m_nShape = look.shape;
    label.m_crArrow = look.arrow;
    label.m_bErase = look.erase;
    // The font is picked for the present language and stays until the look is applied again.
    label.m_pFont = SharedFont(IsChineseLanguage() ? look.fontChinese : look.fontOther);
}

CString ResolveLabelText(const LabelText& text, int textGroup)
{
    const bool chinese = IsChineseLanguage();
    // The order of the tests matters: a fixed text is settled first, then a Chinese text in the
    // entry itself wins over the look-up, and only then is theMachineState asked by group and
    // index.
    if (text.source == TextSource::None)
        return CString();
    if (text.source == TextSource::Fixed) {
        // A fixed text without an English version shows its Chinese one in every language.
        const wchar_t* chosen = (chinese || !text.english) ? text.chinese : text.english;
        return CString(chosen);
    }
    if (chinese && text.chinese)
        return CString(text.chinese);
    switch (text.source) {
    case TextSource::Title:
        return theMachineState.PageTitleText(textGroup, text.index);
    case TextSource::Line:
        return theMachineState.PageLineText(textGroup, text.index, text.variant);
    case TextSource::SoftKey:
        return theMachineState.SoftKeyText(textGroup, text.index, text.variant);
    case TextSource::Value:
        return theMachineState.ItemValueText(textGroup, text.index, text.variant);
    default:
        return CString();
    }
}

// ---------------------------------------------------------------- label tables
BOOL CreatePageLabel(CWnd* page, CColorLabel& label, const LabelSpec& spec, int textGroup)
{
    // An existing window is removed first, so the same label can be laid out again, for example
    // with another text group.
    if (label.GetSafeHwnd())
        label.DestroyWindow();
    const CRect rect = spec.rect.ToPixels();
    if (!label.Create(L"", WS_CHILD | WS_VISIBLE, rect, page, static_cast<UINT>(spec.id))) {
        fprintf(stderr, "plain page: label %d could not be created\n", spec.id);
        return FALSE;
    }
    ApplyLabelLook(label, spec.look);
    label.m_strText = ResolveLabelText(spec.text, textGroup);
    // Brings the label in front of its siblings without moving, resizing or activating it.
    if (spec.look.raise)
        label.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    label.Invalidate(TRUE);
    return TRUE;
}

void LayoutPageLabels(CWnd* page, int textGroup, std::span<const PageLabel> labels)
{
    // Entries without a label are skipped, and a label that cannot be created does not stop the
    // ones after it.
    for (const PageLabel& entry : labels) {
        if (entry.label)
            CreatePageLabel(page, *entry.label, entry.spec, textGroup);
    }
}

void LayoutLabelArray(CWnd* page, int textGroup, CColorLabel* labels, std::span<const LabelSpec> specs)
{
    // The array behind labels must hold at least as many elements as specs.
    for (size_t i = 0; i < specs.size(); ++i)
        CreatePageLabel(page, labels[i], specs[i], textGroup);
}

// ---------------------------------------------------------------- soft keys
void CreateSoftKeys(CWnd* page, CColorLabel (&keys)[SOFT_KEYS], int firstId, std::span<const SoftKeyFace, SOFT_KEYS> faces,
                    int textGroup, SoftKeyPlace place)
{
    for (int k = 0; k < SOFT_KEYS; ++k) {
        const CRect r = place == SoftKeyPlace::HoldTest ? HoldTestSoftKeyRect(k) : SoftKeyRect(k);
        LabelSpec spec;
        spec.id = firstId + k;
        // The rectangle is already final, so it is handed on as pixels and not scaled a second
        // time.
        spec.rect = Pixels(r.left, r.top, r.right, r.bottom);
        // The common look is copied first; shape and arrow colour then replace its own, so these
        // lines cannot be swapped.
        spec.look = kSoftKeyLook;
        spec.look.shape = faces[static_cast<size_t>(k)].shape;
        spec.look.arrow = faces[static_cast<size_t>(k)].arrow;
        spec.text = faces[static_cast<size_t>(k)].text;
        CreatePageLabel(page, keys[k], spec, textGroup);
    }
}

// ---------------------------------------------------------------- keys
int SoftKeyIndex(BYTE code)
{
    // The position in this table is the key's index: KEYCODE_F3 gives 2. Any other code gives -1,
    // which callers must test before using the result as an index.
    static constexpr BYTE kCodes[SOFT_KEYS] = {KEYCODE_F1, KEYCODE_F2, KEYCODE_F3, KEYCODE_F4, KEYCODE_F5, KEYCODE_F6};
    for (int k = 0; k < SOFT_KEYS; ++k) {
        if (kCodes[k] == code)
            return k;
    }
    return -1;
}

void PaintKeyPressed(CColorLabel& key)
{
    // The red background is also the record that the key is down: ReleasePressedKeys finds pressed
    // keys by this colour alone.
    key.m_crBack = LABEL_RED;
    key.Invalidate(TRUE);
}

bool ReleasePressedKeys(std::span<CColorLabel> keys)
{
    bool released = false;
    for (CColorLabel& key : keys) {
        if (key.m_crBack != LABEL_RED)
            continue;
        // A released key turns navy whatever colour it had before it was pressed. The result tells
        // whether at least one key was down.
        key.m_crBack = LABEL_NAVY;
        key.Invalidate(TRUE);
        released = true;
    }
    return released;
}

// ---------------------------------------------------------------- the page template
void RegisterPlainPageTemplate()
{
    DialogTemplate page;
    page.dialogUnits = true;
    page.cx = 424;
    page.cy = 303;
    page.style = WS_POPUP;
    DialogTemplateItem strip;
    strip.id = TITLE_STRIP_ID;
    // In dialog units: 384 * 1.5 = 576, and 34 * 1.375 = 46.75, which rounds to 47.
    strip.cx = 384;  // 576 x 47 pixels
    strip.cy = 34;
    strip.bitmapId = TITLE_STRIP_BITMAP;
    page.items.push_back(strip);
    RegisterDialogTemplate(102, page);
}

void RegisterPicturePopupTemplate(UINT templateId, int pictureId, UINT bitmapId)
{
    DialogTemplate t;
    // Sizes here are plain pixels, and the picture has the same 640 by 420 as the popup, so it
    // fills it.
    t.dialogUnits = false;
    t.cx = 640;
    t.cy = 420;
    t.style = WS_POPUP | DS_MODALFRAME | DS_CENTER;
    DialogTemplateItem picture;
    picture.id = pictureId;
    picture.cx = 640;
    picture.cy = 420;
    picture.bitmapId = bitmapId;
    t.items.push_back(picture);
    RegisterDialogTemplate(templateId, t);
}

// ---------------------------------------------------------------- the full-screen idiom
void MakeFullScreen(CWnd* page)
{
    if (!page || !page->GetSafeHwnd())
        return;
    CRect window;
    page->GetWindowRect(&window);
    // Windows counts these calls, so every call here needs a matching ShowCursor(TRUE) before the
    // cursor returns.
    ShowCursor(FALSE);
    CRect client;
    // reposQuery only computes the client area left over by the bars and moves nothing.
    page->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &client);
    page->ClientToScreen(&client);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Moves the window out by its own frame so that the client area covers the screen. With a
    // window from (100, 100) to (500, 400), a client area from (103, 123) to (497, 397) and a 640
    // by 480 screen, it goes to (-3, -23) with size 646 by 506.
    page->SetWindowPos(&CWnd::wndBottom, window.left - client.left, window.top - client.top,
                       screenWidth + (window.Width() - client.Width()), screenHeight + (window.Height() - client.Height()),
                       SWP_SHOWWINDOW);
}
