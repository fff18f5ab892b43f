#pragma once
// The cursor of the two service menus (pages 24 and 25). A row's state is its label's
// background: navy selectable, red under the cursor, grey passed over.
#include <span>
#include "ui/ColorLabel.h"

constexpr COLORREF MENU_ROW_NAVY = LABEL_NAVY;
constexpr COLORREF MENU_ROW_CURSOR = LABEL_RED;
constexpr COLORREF MENU_ROW_GREY = LABEL_GREY;

// F4 (step -1) or F5 (step +1): the row under the cursor goes navy, the cursor moves to the
// next row in that direction that is not grey, wrapping (the current row itself last), and
// that row goes red. Both are repainted. Returns the new cursor row.
int MoveMenuCursor(std::span<CColorLabel> rows, int cursor, int step);
// After rows were greyed: a cursor on a grey row moves on as F5 would, and its row goes red.
int KeepMenuCursorOffGrey(std::span<CColorLabel> rows, int cursor);
