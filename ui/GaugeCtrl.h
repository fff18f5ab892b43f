#pragma once
// The round dial of the run page: a face picture from the resources with a needle over it,
// painted through a memory context. The face is loaded on the first paint and kept.
#include "platform/CString.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"
#include "platform/Wnd.h"

class CGaugeCtrl : public CStatic {
public:
    CGaugeCtrl();
    ~CGaugeCtrl() override;

    // Angles in degrees, counter-clockwise from the positive x axis (90 is straight up); the
    // dials use a start above the end.
    void SetAngles(int startAngle, int endAngle);
    void SetNeedleColor(COLORREF color);
    void SetRange(double minimum, double maximum);
    void SetNeedleLength(int length);
    // Only before the first paint: the face is cached from then on.
    void SetFaceBitmap(UINT resourceId);
    // Kept, but every paint puts the computed centre in its place.
    void SetCentre(int x, int y);
    void SetUnits(CString units);
    // Stores the value and repaints the whole control.
    void SetValue(double value);

    // The needle's angle for the present value, in degrees, held between the two angles.
    double GetNeedleAngle() const;
    // The radius and centre a paint uses for a client rectangle.
    static int RadiusFor(const RECT& client);
    static CPoint CentreFor(const RECT& client);

    BYTE m_bFaceBuilt;
    CString m_strUnits;
    COLORREF m_crNeedle;
    double m_dValue;
    double m_dMaximum;
    double m_dMinimum;
    int m_nNeedleLength;
    UINT m_nFaceBitmapId;
    BYTE m_bPictureFace;  // 1: the face is the bitmap resource
    int m_nStartAngle;
    int m_nEndAngle;
    CRect m_rcClient;
    CPoint m_ptCentre;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void DrawNeedle(CDC& dc);

    CDC m_dcFace;
    CBitmap m_bmFace;
    CBitmap* m_pOldFaceBitmap = nullptr;
};
