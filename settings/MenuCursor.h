#pragma once
// The cursor of the two service menus (pages 24 and 25). A row's state is its label's
// background: navy selectable, red under the cursor, grey passed over.
#include <span>
#include "platform/Wnd.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

constexpr COLORREF MENU_ROW_NAVY = LABEL_NAVY;
constexpr COLORREF MENU_ROW_CURSOR = LABEL_RED;
constexpr COLORREF MENU_ROW_GREY = LABEL_GREY;

// F4 (step -1) or F5 (step +1): the row under the cursor goes navy, the cursor moves to the
// next row in that direction that is not grey, wrapping (the current row itself last), and
// that row goes red. Both are repainted. Returns the new cursor row.
int MoveMenuCursor(std::span<CColorLabel> rows, int cursor, int step);
// F4 / F5: the key shown pressed and the cursor moved; any key but F1 to F6 releases the pressed
// key. True when the key was one of these, false for F1 to F3 and F6 (the page's own).
bool MenuCursorKey(BYTE key, std::span<CColorLabel> rows, std::span<CColorLabel> keys, int& cursor);
// The title (its font 32 outside Chinese) and the rows of a menu, the cursor's row red.
void LayoutMenuLabels(CWnd* page, int textGroup, CColorLabel& title, const LabelSpec& titleSpec,
                      std::span<CColorLabel> rows, std::span<const LabelSpec> rowSpecs, int cursor);
// After rows were greyed: a cursor on a grey row moves on as F5 would, and its row goes red.
int KeepMenuCursorOffGrey(std::span<CColorLabel> rows, int cursor);
