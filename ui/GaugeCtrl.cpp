/*
 * Paints a dial as a stored face picture with a line drawn over it for the needle. The setters
 * only store their values, except that SetValue also asks for a repaint. A paint computes the
 * centre, loads the face if this is the first paint, copies it into a memory context and draws the
 * needle from the value, range and angles. Whatever a paint is to show has to be set before it.
 */
#include "ui/GaugeCtrl.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "ui/MemDC.h"

BEGIN_MESSAGE_MAP(CGaugeCtrl, CStatic)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CGaugeCtrl::CGaugeCtrl()
    : m_bFaceBuilt(0),
      m_strUnits(L"0"),
      m_crNeedle(255),
      m_dValue(50.0),
      m_dMaximum(100.0),
      m_dMinimum(0.0),
      m_nNeedleLength(0),
      m_nFaceBitmapId(0),
      m_bPictureFace(0),
      m_nStartAngle(225),
      m_nEndAngle(315)
{
}

CGaugeCtrl::~CGaugeCtrl()
{
    // A bitmap still selected into a context cannot be deleted, so the old bitmap goes back first,
    // then the context is deleted, then the face.
    if (m_dcFace.GetSafeHdc()) {
        if (m_pOldFaceBitmap)
            m_dcFace.SelectObject(m_pOldFaceBitmap);
        m_dcFace.DeleteDC();
    }
    m_bmFace.DeleteObject();
    m_strUnits.Empty();
    if (GetSafeHwnd())
        DestroyWindow();
}

void CGaugeCtrl::SetAngles(int startAngle, int endAngle)
{
    m_nStartAngle = startAngle;
    m_nEndAngle = endAngle;
}

void CGaugeCtrl::SetNeedleColor(COLORREF color) { m_crNeedle = color; }

void CGaugeCtrl::SetRange(double minimum, double maximum)
{
    m_dMinimum = minimum;
    m_dMaximum = maximum;
}

void CGaugeCtrl::SetNeedleLength(int length) { m_nNeedleLength = length; }
void CGaugeCtrl::SetFaceBitmap(UINT resourceId) { m_nFaceBitmapId = resourceId; }

void CGaugeCtrl::SetCentre(int x, int y)
{
    m_ptCentre.x = x;
    m_ptCentre.y = y;
}

void CGaugeCtrl::SetUnits(CString units) { m_strUnits = units; }

void CGaugeCtrl::SetValue(double value)
{
    // Before the window exists the value is just kept, and the first paint shows it.
    m_dValue = value;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

double CGaugeCtrl::GetNeedleAngle() const
{
    const double start = m_nStartAngle;
    const double end = m_nEndAngle;
    // Linear from the start angle at the minimum to the end angle at the maximum: with angles 180
    // and 0, range 0 to 100 and value 25 it gives 180 - 180 * 0.25 = 135 degrees.
    double angle = start - (start - end) * (m_dValue - m_dMinimum) / (m_dMaximum - m_dMinimum);
    // A range of no width at its own minimum (0 / 0), or a value that is no number, would give
    // no angle at all: the needle rests at the start.
    if (std::isnan(angle))
        angle = start;
    if (angle >= start)
        angle = start;
    if (angle <= end)
        angle = end;
    return angle;
}

int CGaugeCtrl::RadiusFor(const RECT& client)
{
    const int longer = std::max(client.right - client.left, client.bottom - client.top);
    return (10 * longer) / 21;
}

CPoint CGaugeCtrl::CentreFor(const RECT& client)
{
    // A client area of 210 by 210 gives radius 100 and centre (105, 155), half a radius below the
    // middle.
    const int r = RadiusFor(client);
    return CPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2 + r / 2);
}

void CGaugeCtrl::OnSize(UINT type, int cx, int cy) { CStatic::OnSize(type, cx, cy); }

void CGaugeCtrl::OnPaint()
{
    CPaintDC dc(this);
    GetClientRect(&m_rcClient);
    // Declared after dc and so destroyed before it: the finished picture is copied while the paint
    // context is still open.
    CMemDC memory(&dc, m_rcClient, TRUE);
    m_ptCentre = CentreFor(m_rcClient);

    if (!m_bFaceBuilt) {
        // Set before the load, so a missing bitmap is reported once and not looked for again at
        // every paint.
        m_bFaceBuilt = 1;
        if (!m_dcFace.GetSafeHdc()) {
            m_dcFace.CreateCompatibleDC(&dc);
            if (m_bmFace.LoadBitmap(m_nFaceBitmapId))
                m_pOldFaceBitmap = m_dcFace.SelectObject(&m_bmFace);
            else
                fprintf(stderr, "gauge %d: face bitmap %u not found\n", GetDlgCtrlID(), m_nFaceBitmapId);
        }
    }

    memory.FillSolidRect(&m_rcClient, RGB(0, 0, 0));
    memory.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcFace, 0, 0, SRCCOPY);
    DrawNeedle(memory);
}

void CGaugeCtrl::DrawNeedle(CDC& dc)
{
    const double pi = 4.0 * std::atan(1.0);
    const double radians = GetNeedleAngle() * pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const int x = m_ptCentre.x;
    const int y = m_ptCentre.y;
    CPen pen(PS_SOLID, 4, m_crNeedle);
    CGdiObject* oldPen = dc.SelectObject(static_cast<CGdiObject*>(&pen));
    // From 10 pixels out to the tip, always into the upper half.
    dc.MoveTo(x + static_cast<int>(10.0 * c), y - std::abs(static_cast<int>(10.0 * s)));
    // With length 100 at 60 degrees the tip lies 50 pixels right of the centre and 86 above it.
    dc.LineTo(x + static_cast<int>(m_nNeedleLength * c), y - std::abs(static_cast<int>(m_nNeedleLength * s)));
    // The pen has to leave the context before it is destroyed at the end of the method.
    dc.SelectObject(oldPen);
}
