#pragma once
// The display's one custom-drawn control: page titles, captions, value cells, status fields,
// soft-key faces and input/output lamps. Pages set its look by writing the public fields and
// then invalidate it (or call SetText with a new text); every paint draws from the fields.
#include "platform/CString.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"
#include "platform/Wnd.h"

// m_nAlign
constexpr int LABEL_ALIGN_CENTER = 0;
constexpr int LABEL_ALIGN_LEFT = 1;
constexpr int LABEL_ALIGN_RIGHT = 2;

// m_nShape: 0 the box; 1, 2, 6 small arrows up, down, right; 3, 4, 5, 11 full arrows up, down,
// left, right; 7 and 8 double arrows left-right and up-down; 9 and 10 the lamp off and on.
constexpr int LABEL_SHAPE_BOX = 0;
constexpr int LABEL_SHAPE_ARROW_UP = 1;
constexpr int LABEL_SHAPE_ARROW_DOWN = 2;
constexpr int LABEL_SHAPE_FULL_UP = 3;
constexpr int LABEL_SHAPE_FULL_DOWN = 4;
constexpr int LABEL_SHAPE_FULL_LEFT = 5;
constexpr int LABEL_SHAPE_ARROW_RIGHT = 6;
constexpr int LABEL_SHAPE_LEFT_RIGHT = 7;
constexpr int LABEL_SHAPE_UP_DOWN = 8;
constexpr int LABEL_SHAPE_LAMP_OFF = 9;
constexpr int LABEL_SHAPE_LAMP_ON = 10;
constexpr int LABEL_SHAPE_FULL_RIGHT = 11;

constexpr COLORREF LABEL_WHITE = 0xFFFFFF;
constexpr COLORREF LABEL_NAVY = 0x800000;
constexpr COLORREF LABEL_GREY = 0x808080;
constexpr COLORREF LABEL_RED = 0x0000FF;
constexpr COLORREF LABEL_BLACK = 0x000000;

// Where a label's paint puts one character of its single-line text.
struct LabelCharacterPlace {
    int x = 0;           // the top left of the character's cell inside the label
    int y = 0;
    int cellHeight = 0;  // the height the text is drawn at (less than the font's when shrunk to fit)
    LOGFONT logFont{};   // the font the text is drawn with
};

class CColorLabel : public CStatic {
public:
    CColorLabel();
    ~CColorLabel() override;

    CString m_strText;
    COLORREF m_crText;
    COLORREF m_crBack;
    BYTE m_bFill;
    BYTE m_bBorder;
    COLORREF m_crBorder;
    int m_nBorderWidth;
    int m_nMarginX;
    int m_nMarginY;
    int m_nCornerWidth;
    int m_nCornerHeight;
    int m_nAlign;
    int m_nShape;
    COLORREF m_crArrow;
    CFont* m_pFont;  // not owned: one of theMachineState.Fonts or a font of the page
    BYTE m_bErase;

    // A different text (exact comparison) is taken and the label repaints; the same text
    // changes nothing. TRUE in both cases.
    BOOL SetText(CString text);
    // Only stored; shown on the next paint.
    void SetTextColor(COLORREF color);

    // Where the paint puts character `index` of the text: the text's origin by the margins and
    // the alignment, plus the width of the text before the character, at the size the text is
    // drawn at. False without a window or a font, for a text of more than one line or an index
    // outside the text.
    bool CharacterPlace(int index, LabelCharacterPlace& place);
    // Draws `shown` over character `index` of the text, where and at the size the paint puts
    // it; the cells of `shown` are filled with backColor. A pending paint is done first.
    void DrawOverCharacter(int index, const CString& shown, COLORREF textColor, COLORREF backColor);

    // The bench's `screen` shows the label's own text and colours.
    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void DrawShape(CDC& dc, CRect& box, CBrush& arrowBrush);
    void EraseUnderShape(CDC& dc, const CRect& box) const;
};
