#pragma once
// What the two pressure-holding pages (system and boom) share: the caption and value looks and
// their built-in Chinese texts.
#include "ui/PlainPage.h"

constexpr COLORREF HOLD_CAPTION_GREEN = 0x00FF00;

constexpr LabelLook kHoldCaptionLook{.text = HOLD_CAPTION_GREEN, .back = LABEL_BLACK, .border = 0,
                                     .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28,
                                     .fontOther = FONT_SONG_28};
constexpr LabelLook kHoldCellLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .marginY = 2,
                                  .align = LABEL_ALIGN_LEFT, .fontChinese = FONT_SONG_28,
                                  .fontOther = FONT_SONG_28};

// Built-in Chinese texts; the other languages leave them empty.
constexpr LabelText HoldChinese(const wchar_t* text) { return FixedText(text, L""); }
