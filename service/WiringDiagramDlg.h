#pragma once
// Page 95: the machine's wiring harness drawings, one bitmap at a time, with the harness name as
// the title; F3 and F4 step through the twelve drawings, F2 goes back to the first input test
// page. The drawings are bitmap files in the resource folder; the program holds only their paths.
#include "platform/Gdi.h"
#include "platform/Wnd.h"
#include "ui/BasePageDlg.h"

constexpr UINT WIRING_DIAGRAM_TEMPLATE = 102;
constexpr int WIRING_DIAGRAM_PAGE = 95;
constexpr int WIRING_IMAGES = 12;
constexpr int WIRING_PICTURE_ID = 0xFFFF;

// The full paths of the twelve drawings, built at static construction.
extern const CString WiringImagePaths[WIRING_IMAGES];
// The drawing shown; belongs to the program, so the viewer reopens at the drawing last shown.
extern int WiringImageIndex;

class CWiringDiagramDlg : public CBasePageDlg {
public:
    CWiringDiagramDlg();
    ~CWiringDiagramDlg() override;

    // ---- members, in order (m_nDataGroup, 0, is the base's)
    HBITMAP m_hBitmap;
    CStatic m_wndPicture;
    CStatic m_wndBackdrop;

    BOOL OnInitDialog() override;
    void ShowPrevious();
    void ShowNext();
    void OnKeyF2() override;
    void OnKeyF3() override { ShowPrevious(); }
    void OnKeyF4() override { ShowNext(); }

protected:
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void LoadDrawing();
    void SetKeyCaption(int key, const wchar_t* text);
};
