/*
 * Moves a menu cursor over label rows, using each row's background colour as its only record of
 * being selectable, current or greyed. Callers keep the returned index, since nothing is stored
 * here.
 */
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
    // Turned navy before the search, so the current row itself counts as selectable and the last
    // step, i == count, finds it when the others are grey.
    rows[static_cast<size_t>(cursor)].m_crBack = MENU_ROW_NAVY;
    Repaint(rows[static_cast<size_t>(cursor)]);
    for (int i = 1; i <= count; ++i) {
        // The double remainder keeps the index in range for negative steps: with 6 rows, cursor 0
        // and step -1 give -1, then 5.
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

int KeepMenuCursorOffGrey(std::span<CColorLabel> rows, int cursor)
{
    const int count = static_cast<int>(rows.size());
    if (cursor < 0 || cursor >= count || rows[static_cast<size_t>(cursor)].m_crBack != MENU_ROW_GREY)
        return cursor;
    // Stops short of count because the starting row is already known to be grey.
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
