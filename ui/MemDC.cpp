/*
 * Gives drawing code either an off-screen bitmap or direct access to the target, chosen once in
 * the constructor; the destructor delivers the bitmap, so the target must outlive the object.
 */
#include "ui/MemDC.h"

CMemDC::CMemDC(CDC* target, const CRect& rect, BOOL offScreen)
    : m_pDC(target), m_rect(rect), m_bMemDC(offScreen && target && !target->IsPrinting())
{
    if (!m_pDC)
        return;
    if (m_bMemDC) {
        CreateCompatibleDC(m_pDC);
        if (m_bitmap.CreateCompatibleBitmap(m_pDC, m_rect.Width(), m_rect.Height()))
            m_pOldBitmap = SelectObject(&m_bitmap);
        // For a rectangle from (100, 50) to (300, 150) the bitmap is 200 by 100, and drawing at
        // (100, 50) lands on its pixel (0, 0).
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        // Straight into the target: the same pixels, origins and clip.
        SetTarget(m_pDC->GetTarget());
        SetWindowOrg(m_pDC->GetWindowOrg().x, m_pDC->GetWindowOrg().y);
        SetViewportOrg(m_pDC->GetViewportOrg().x, m_pDC->GetViewportOrg().y);
    }
    FillSolidRect(&m_rect, m_pDC->GetBkColor());
}

CMemDC::~CMemDC()
{
    if (!m_pDC)
        return;
    if (m_bMemDC) {
        // Copied while the bitmap is still selected; it then has to leave the context before it
        // can be deleted.
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        if (m_pOldBitmap)
            SelectObject(m_pOldBitmap);
    }
    DeleteDC();
    m_bitmap.DeleteObject();
}
