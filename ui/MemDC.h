#pragma once
// A double-buffer context: drawing goes into a bitmap of the rectangle's size and reaches the
// target in one copy when the object goes out of scope, so nothing flickers.
#include "platform/Gdi.h"

class CMemDC : public CDC {
public:
    // rect: the part of the target to draw, in the target's logical coordinates; the memory
    // context uses the same coordinates. offScreen FALSE (or a printer target) draws straight
    // into the target. Either way the rectangle is first filled with the target's background
    // colour.
    CMemDC(CDC* target, const CRect& rect, BOOL offScreen = TRUE);
    ~CMemDC() override;
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }

private:
    CDC* m_pDC;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CRect m_rect;
    BOOL m_bMemDC;
};
