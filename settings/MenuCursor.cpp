#include "settings/MenuCursor.h"

namespace {
void Repaint(CColorLabel& label)
{
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}
}  // namespace

int MoveMenuCursor(std::span<CColorLabel> rows, int cursor, int step)
{
    const int count = static_cast<int>(rows.size());
    if (count == 0 || cursor < 0 || cursor >= count)
        return cursor;
    rows[static_cast<size_t>(cursor)].m_crBack = MENU_ROW_NAVY;
    Repaint(rows[static_cast<size_t>(cursor)]);
    for (int i = 1; i <= count; ++i) {
        const int candidate = ((cursor + step * i) % count + count) % count;
        if (rows[static_cast<size_t>(candidate)].m_crBack != MENU_ROW_GREY) {
            cursor = candidate;
            break;
        }
    }
    rows[static_cast<size_t>(cursor)].m_crBack = MENU_ROW_CURSOR;
    Repaint(rows[static_cast<size_t>(cursor)]);
    return cursor;
}

bool MenuCursorKey(BYTE key, std::span<CColorLabel> rows, std::span<CColorLabel> keys, int& cursor)
{
    switch (key) {
    case KEYCODE_F4:
        PaintKeyPressed(keys[3]);
        cursor = MoveMenuCursor(rows, cursor, -1);
        return true;
    case KEYCODE_F5:
        PaintKeyPressed(keys[4]);
        cursor = MoveMenuCursor(rows, cursor, +1);
        return true;
    case KEYCODE_F1:
    case KEYCODE_F2:
    case KEYCODE_F3:
    case KEYCODE_F6:
        return false;
    default:
        ReleasePressedKeys(keys);
        return true;
    }
}

void LayoutMenuLabels(CWnd* page, int textGroup, CColorLabel& title, const LabelSpec& titleSpec,
                      std::span<CColorLabel> rows, std::span<const LabelSpec> rowSpecs, int cursor)
{
    LabelSpec spec = titleSpec;
    spec.look.fontOther = FONT_HEI_32;
    const PageLabel titles[] = {{&title, spec}};
    LayoutPageLabels(page, textGroup, titles);
    LayoutLabelArray(page, textGroup, rows.data(), rowSpecs);
    rows[static_cast<size_t>(cursor)].m_crBack = MENU_ROW_CURSOR;
    Repaint(rows[static_cast<size_t>(cursor)]);
}

int KeepMenuCursorOffGrey(std::span<CColorLabel> rows, int cursor)
{
    const int count = static_cast<int>(rows.size());
    if (cursor < 0 || cursor >= count || rows[static_cast<size_t>(cursor)].m_crBack != MENU_ROW_GREY)
        return cursor;
    for (int i = 1; i < count; ++i) {
        const int candidate = (cursor + i) % count;
        if (rows[static_cast<size_t>(candidate)].m_crBack != MENU_ROW_GREY) {
            rows[static_cast<size_t>(candidate)].m_crBack = MENU_ROW_CURSOR;
            Repaint(rows[static_cast<size_t>(candidate)]);
            return candidate;
        }
    }
    return cursor;  // every row grey: nowhere to go
}
