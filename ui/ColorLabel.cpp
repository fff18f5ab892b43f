/*
 * Paints a static control as a coloured box, lamp or arrow with fitted text, and can draw over a
 * single character of that text. OnPaint works from the member fields: it erases what the shape
 * will leave bare, draws the shape, then lays the text over it. CharacterPlace repeats the text
 * layout of OnPaint to find where a character stands, and DrawOverCharacter draws there directly.
 * A change to margins, alignment or font fitting must therefore be made in both OnPaint and
 * CharacterPlace.
 */
#include "ui/ColorLabel.h"

#include <algorithm>

namespace {
// How the paint lays the text out: by the alignment, one line centred vertically.
UINT TextFormat(int align, const CString& text)
{
    // An alignment that is neither left nor right is centred.
    const UINT horizontal = align == LABEL_ALIGN_LEFT ? DT_LEFT : align == LABEL_ALIGN_RIGHT ? DT_RIGHT : DT_CENTER;
    // DT_VCENTER works only together with DT_SINGLELINE, so a text with a line break starts at the
    // top of the box.
    return text.Find(L'\n') < 0 ? horizontal | DT_VCENTER | DT_SINGLELINE : horizontal;
}
}  // namespace

BEGIN_MESSAGE_MAP(CColorLabel, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CColorLabel::CColorLabel()
    : m_crText(LABEL_WHITE),
      m_crBack(LABEL_NAVY),
      m_bFill(1),
      m_bBorder(1),
      m_crBorder(LABEL_GREY),
      m_nBorderWidth(1),
      m_nMarginX(0),
      m_nMarginY(0),
      m_nCornerWidth(0),
      m_nCornerHeight(0),
      m_nAlign(LABEL_ALIGN_CENTER),
      m_nShape(LABEL_SHAPE_BOX),
      m_crArrow(LABEL_WHITE),
      m_pFont(nullptr),
      m_bErase(1)
{
}

CColorLabel::~CColorLabel()
{
    m_strText.Empty();
    // Done in the destructor body, while the members that a paint reads still exist.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CColorLabel::SetText(CString text)
{
    // An unchanged text causes no repaint, so a caller may set it over and over without flicker.
    if (text == m_strText)
        return TRUE;
    m_strText = text;
    Invalidate(TRUE);
    return TRUE;
}

// Asks for no repaint: the colour shows at the next paint, and SetText with the same text does not
// bring one about.
void CColorLabel::SetTextColor(COLORREF color) { m_crText = color; }

void CColorLabel::ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const
{
    text = m_strText;
    textColor = m_crText;
    backColor = m_crBack;
}

void CColorLabel::OnPaint()
{
    CPaintDC dc(this);

    CBrush backBrush;
    backBrush.CreateSolidBrush(m_crBack);
    // The stock null brush and null pen make the shape calls leave out the inside or the outline,
    // so DrawShape needs no test for either.
    CGdiObject* oldBrush = m_bFill == 1 ? dc.SelectObject(static_cast<CGdiObject*>(&backBrush))
                                         : dc.SelectStockObject(NULL_BRUSH);
    CPen borderPen;
    borderPen.CreatePen(PS_SOLID, m_nBorderWidth, m_crBorder);
    CGdiObject* oldPen = m_bBorder == 1 ? dc.SelectObject(static_cast<CGdiObject*>(&borderPen))
                                        : dc.SelectStockObject(NULL_PEN);

    CRect box;
    GetClientRect(&box);
    if (m_bErase == 1)
        EraseUnderShape(dc, box);

    CBrush arrowBrush;
    arrowBrush.CreateSolidBrush(m_crArrow);
    DrawShape(dc, box, arrowBrush);

    // The old objects go back first, because GDI does not delete a brush or pen that is still
    // selected.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    backBrush.DeleteObject();
    borderPen.DeleteObject();
    arrowBrush.DeleteObject();

    if (m_strText.IsEmpty())
        return;
    const COLORREF oldText = dc.GetTextColor();
    dc.SetTextColor(m_crText);
    CFont* oldFont = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    // For LABEL_SHAPE_LAMP_ON DrawShape has already inset the box, so the margins count twice
    // there: a margin of 4 puts the text 8 pixels in.
    box.DeflateRect(m_nMarginX, m_nMarginY);
    // Too wide a text is drawn smaller rather than losing characters.
    dc.DrawTextFitted(m_strText, &box, TextFormat(m_nAlign, m_strText));
    dc.SetTextColor(oldText);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// Fills place with the position, cell height and font of one character as the paint draws it. It
// returns false without a window or font, for an index outside the text, and for a text with a
// line break, whose layout is not the single line worked out here.
bool CColorLabel::CharacterPlace(int index, LabelCharacterPlace& place)
{
    if (!GetSafeHwnd() || !m_pFont || index < 0 || index >= m_strText.GetLength() || m_strText.Find(L'\n') >= 0)
        return false;
    CDC* dc = GetDC();
    if (!dc)
        return false;
    CRect box;
    GetClientRect(&box);
    box.DeflateRect(m_nMarginX, m_nMarginY);
    const UINT format = TextFormat(m_nAlign, m_strText);
    CFont* oldFont = dc->SelectObject(m_pFont);
    // The paint shrinks a text that is too wide, so the measuring must use the fitted font; with
    // m_pFont the position would be off for such a text.
    dc->GetFittingLogFont(m_strText, box.Width(), format, &place.logFont);
    CFont drawn;
    drawn.CreateFontIndirect(&place.logFont);
    // The font returned here is the label's own and is not kept; oldFont still holds the one to
    // put back before drawn is destroyed.
    dc->SelectObject(&drawn);
    const CSize whole = dc->GetTextExtent(m_strText);
    place.cellHeight = whole.cy;
    // In a box from 0 to 200, a text 80 wide starts at 0 when left aligned, at 120 when right
    // aligned and at 60 when centred.
    int origin = box.left;
    if (m_nAlign == LABEL_ALIGN_RIGHT)
        origin = box.right - whole.cx;
    else if (m_nAlign != LABEL_ALIGN_LEFT)
        origin = box.left + (box.Width() - whole.cx) / 2;
    // Adds the width of the characters before index; for index 0 that is nothing.
    place.x = origin + dc->GetTextExtent(m_strText.GetString(), index).cx;
    // A cell 36 high in a box 46 high starts 5 pixels down.
    place.y = box.top + (box.Height() - place.cellHeight) / 2;
    dc->SelectObject(oldFont);
    ReleaseDC(dc);
    return true;
}

// Draws on the window without changing m_strText, so the label's next paint puts the stored
// character back.
void CColorLabel::DrawOverCharacter(int index, const CString& shown, COLORREF textColor, COLORREF backColor)
{
    if (!GetSafeHwnd())
        return;
    UpdateWindow();  // the label's own paint must not land over the character
    LabelCharacterPlace place;
    if (!CharacterPlace(index, place))
        return;
    CDC* dc = GetDC();
    if (!dc)
        return;
    CFont drawn;
    // Made again from the LOGFONT, since the font CharacterPlace measured with ended with that
    // call.
    drawn.CreateFontIndirect(&place.logFont);
    CFont* oldFont = dc->SelectObject(&drawn);
    const COLORREF oldText = dc->GetTextColor();
    dc->SetTextColor(textColor);
    dc->SetBkColor(backColor);
    // Opaque, so the background colour covers the old character beneath the new one.
    dc->SetBkMode(OPAQUE);
    dc->ExtTextOut(place.x, place.y, 0, nullptr, shown, nullptr);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    ReleaseDC(dc);
}

// The black erase, only where the filled box will not cover it: the box paints every pixel of
// a square-cornered label, and all but the corner bands of a rounded one.
void CColorLabel::EraseUnderShape(CDC& dc, const CRect& box) const
{
    const COLORREF black = RGB(0, 0, 0);
    // The lamps are ellipses and leave the corners of the box bare, and a shape outside the range
    // draws nothing, so these get the full erase.
    const bool boxShape = m_nShape >= LABEL_SHAPE_BOX && m_nShape <= LABEL_SHAPE_FULL_RIGHT &&
                          m_nShape != LABEL_SHAPE_LAMP_OFF && m_nShape != LABEL_SHAPE_LAMP_ON;
    if (!boxShape || m_bFill != 1) {
        dc.FillSolidRect(&box, black);
        return;
    }
    dc.SetBkColor(black);  // as the erase leaves it
    if (m_nCornerWidth <= 0 || m_nCornerHeight <= 0)
        return;
    // A corner curves over half its height; 2 pixels are added. A corner height of 20 in a box 46
    // high gives bands of 12 rows at top and bottom, leaving the middle 22 to the box. In a box 24
    // high the bands would meet, so all of it is erased at once.
    const int band = std::min(m_nCornerHeight, box.Height()) / 2 + 2;
    if (2 * band >= box.Height()) {
        dc.FillSolidRect(&box, black);
        return;
    }
    dc.FillSolidRect(box.left, box.top, box.Width(), band, black);
    dc.FillSolidRect(box.left, box.bottom - band, box.Width(), band, black);
}

// The shape in the selected brush and pen; the triangles and the lamp's inner disc in the
// arrow brush. For shape 10 the box is left inset by the margins.
void CColorLabel::DrawShape(CDC& dc, CRect& box, CBrush& arrowBrush)
{
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int l = box.left;
    const int t = box.top;
    const int r = box.right;
    const int b = box.bottom;

    // Swaps only the brush, so a triangle is outlined with the pen already selected, the border
    // pen or none.
    auto triangle = [&](POINT p0, POINT p1, POINT p2) {
        const POINT points[3] = {p0, p1, p2};
        CBrush* previous = dc.SelectObject(&arrowBrush);
        dc.Polygon(points, 3);
        dc.SelectObject(previous);
    };

    switch (m_nShape) {
    case LABEL_SHAPE_LAMP_OFF:
        dc.Ellipse(&box);
        return;
    case LABEL_SHAPE_LAMP_ON: {
        dc.Ellipse(&box);
        // The box is the caller's own, so this inset lasts after the return. With margins of 0 the
        // inner disc covers the outer one.
        box.DeflateRect(m_nMarginX, m_nMarginY);
        CBrush* previous = dc.SelectObject(&arrowBrush);
        dc.Ellipse(&box);
        dc.SelectObject(previous);
        return;
    }
    default:
        break;
    }
    if (m_nShape < 0 || m_nShape > LABEL_SHAPE_FULL_RIGHT)
        return;

    // The box lies under each of the arrows; corner sizes of 0 give square corners.
    dc.RoundRect(l, t, r, b, m_nCornerWidth, m_nCornerHeight);
    switch (m_nShape) {
    case LABEL_SHAPE_ARROW_UP:
        // Half the box in each direction: for 80 by 40 at the origin the tip is (40, 10) and the
        // base runs from (20, 30) to (60, 30).
        triangle({cx, cy - h / 4}, {cx + w / 4, cy + h / 4}, {cx - w / 4, cy + h / 4});
        break;
    case LABEL_SHAPE_ARROW_DOWN:
        triangle({cx, cy + h / 4}, {cx + w / 4, cy - h / 4}, {cx - w / 4, cy - h / 4});
        break;
    case LABEL_SHAPE_FULL_UP:
        // The full shapes reach the edges of the box, with the tip in the middle of one side.
        triangle({l, b}, {r, b}, {cx, t});
        break;
    case LABEL_SHAPE_FULL_DOWN:
        triangle({l, t}, {r, t}, {cx, b});
        break;
    case LABEL_SHAPE_FULL_LEFT:
        triangle({r, t}, {r, b}, {l, cy});
        break;
    case LABEL_SHAPE_ARROW_RIGHT:
        triangle({cx + w / 4, cy}, {cx - w / 4, cy - h / 4}, {cx - w / 4, cy + h / 4});
        break;
    case LABEL_SHAPE_LEFT_RIGHT: {
        // The division comes first and rounds down: a width of 84 gives 16, so d is 32. The bases
        // then stand at 33 and 51, leaving 18 pixels between them, and the tips stay 1 pixel
        // inside the edges.
        const int d = 2 * (w / 5);
        triangle({l + 1, cy}, {l + d + 1, cy - h / 4}, {l + d + 1, cy + h / 4});
        triangle({r - 1, cy}, {r - d - 1, cy - h / 4}, {r - d - 1, cy + h / 4});
        break;
    }
    case LABEL_SHAPE_UP_DOWN: {
        // The same split along the height, one triangle pointing up and one down.
        const int d = 2 * (h / 5);
        triangle({cx, t + 1}, {cx - w / 4, t + d + 1}, {cx + w / 4, t + d + 1});
        triangle({cx, b - 1}, {cx - w / 4, b - d - 1}, {cx + w / 4, b - d - 1});
        break;
    }
    case LABEL_SHAPE_FULL_RIGHT:
        triangle({l, t}, {l, b}, {r, cy});
        break;
    default:
        break;
    }
}
