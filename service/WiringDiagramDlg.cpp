/*
 * Shows one wiring harness drawing at a time, loaded from a bitmap file, and takes the title from
 * the file name. ShowPrevious and ShowNext move the shared index, clamp it, set the key captions
 * and then call LoadDrawing, which swaps the bitmap. The dialog owns the bitmap handle: it must be
 * detached from the picture control before it is deleted, and it is null whenever nothing is
 * loaded.
 */
#include "service/WiringDiagramDlg.h"

#include "machine/MachineState.h"

namespace {

constexpr int kFirstInputTestPage = 4;
// 578 wide and 384 high; the picture and its backdrop both use it.
const CRect kPictureRect(0, 48, 578, 432);
// "\VornZN\WiresImage\" before the harness name and ".bmp" after it, in characters.
constexpr int kFolderChars = 19;
constexpr int kSuffixChars = 4;
const wchar_t kPreviousText[] = L"上页";
const wchar_t kNextText[] = L"下页";

}  // namespace

// Built during static construction, destroyed at program exit.
const CString WiringImagePaths[WIRING_IMAGES] = {
    L"\\VornZN\\WiresImage\\1#主线束.bmp",       L"\\VornZN\\WiresImage\\2#主线束.bmp",
    L"\\VornZN\\WiresImage\\3#主线束.bmp",       L"\\VornZN\\WiresImage\\底盘线束.bmp",
    L"\\VornZN\\WiresImage\\遥控器线束.bmp",     L"\\VornZN\\WiresImage\\气阀线束.bmp",
    L"\\VornZN\\WiresImage\\左外侧线束.bmp",     L"\\VornZN\\WiresImage\\右外侧线束.bmp",
    L"\\VornZN\\WiresImage\\前部线束.bmp",       L"\\VornZN\\WiresImage\\主阀块线束.bmp",
    L"\\VornZN\\WiresImage\\辅阀块线束.bmp",     L"\\VornZN\\WiresImage\\多路阀操作箱线束.bmp",
};
// Starts at 0, matching the first drawing that OnInitDialog loads. Both step methods bring it back
// into 0 to WIRING_IMAGES - 1 before LoadDrawing uses it as a subscript.
int WiringImageIndex = 0;

BEGIN_MESSAGE_MAP(CWiringDiagramDlg, CBasePageDlg)
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWiringDiagramDlg::CWiringDiagramDlg() : CBasePageDlg(WIRING_DIAGRAM_TEMPLATE, nullptr), m_hBitmap(nullptr)
{
    m_nTextGroup = WIRING_DIAGRAM_PAGE;
    m_nDataGroup = 0;
}

CWiringDiagramDlg::~CWiringDiagramDlg()
{
    // Destroying the window here still reaches this class's OnDestroy, which frees the bitmap and
    // clears the handle, so the check below does not delete it twice.
    if (GetSafeHwnd())
        DestroyWindow();
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

BOOL CWiringDiagramDlg::OnInitDialog()
{
    CBasePageDlg::OnInitDialog();
    SetPageNumber(WIRING_DIAGRAM_PAGE);
    m_title.m_strText = L"1#主线束";  // the window is still hidden
    m_hBitmap = SHLoadDIBitmap(WiringImagePaths[0]);
    // The control is created even if the file could not be loaded, so a later step can still show
    // its drawing. SS_CENTERIMAGE keeps the control at its rectangle instead of letting it take
    // the bitmap's size.
    if (m_wndPicture.Create(L"", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, kPictureRect, this,
                            WIRING_PICTURE_ID) &&
        m_hBitmap)
        m_wndPicture.SetBitmap(m_hBitmap);
    m_softKeys[0].m_strText = L"首页";
    m_softKeys[1].m_strText = L"返回";
    // The first drawing has no predecessor, so the key for the previous one starts blank.
    m_softKeys[2].m_strText = L"";
    m_softKeys[3].m_strText = kNextText;
    m_softKeys[2].Invalidate(TRUE);
    m_softKeys[3].Invalidate(TRUE);
    Invalidate(TRUE);
    // Made later and not raised: it lies below the picture.
    m_wndBackdrop.Create(L"", WS_CHILD | WS_VISIBLE, kPictureRect, this, WIRING_PICTURE_ID);
    return TRUE;
}

void CWiringDiagramDlg::SetKeyCaption(int key, const wchar_t* text)
{
    m_softKeys[key].m_strText = text;
    m_softKeys[key].Invalidate(TRUE);
}

// The captions follow the steps, not the position: only a step that hits an end blanks a key.
void CWiringDiagramDlg::ShowPrevious()
{
    --WiringImageIndex;
    // From index 1 a step reaches 0 and keeps the caption; one more gives -1, which is set back to
    // 0 and blanks the key. The drawing is reloaded even then.
    if (WiringImageIndex < 0 || WiringImageIndex > WIRING_IMAGES - 1) {
        WiringImageIndex = 0;
        SetKeyCaption(2, L"");
    } else {
        SetKeyCaption(2, kPreviousText);
    }
    SetKeyCaption(3, kNextText);
    LoadDrawing();
}

void CWiringDiagramDlg::ShowNext()
{
    ++WiringImageIndex;
    if (WiringImageIndex > WIRING_IMAGES - 1 || WiringImageIndex < 0) {
        WiringImageIndex = WIRING_IMAGES - 1;
        SetKeyCaption(3, L"");
    } else {
        SetKeyCaption(3, kNextText);
    }
    // Set even when the step hit the end, so the way back is always offered after a step forward.
    SetKeyCaption(2, kPreviousText);
    LoadDrawing();
}

void CWiringDiagramDlg::LoadDrawing()
{
    // The control must let go of the bitmap before DeleteObject, or it could paint from a deleted
    // handle.
    if (m_wndPicture.GetSafeHwnd())
        m_wndPicture.SetBitmap(nullptr);
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    const CString& path = WiringImagePaths[WiringImageIndex];
    // At 19 + 4 = 23 characters or fewer no harness name is left. The first path has 28, so
    // Mid(19, 5) yields 1#主线束.
    if (path.GetLength() <= kFolderChars + kSuffixChars)
        return;  // leaves the title as it was and shows no drawing
    // A missing or unreadable file leaves the picture black under the harness name.
    m_title.m_strText = path.Mid(kFolderChars, path.GetLength() - kFolderChars - kSuffixChars);
    m_title.Invalidate(TRUE);
    m_hBitmap = SHLoadDIBitmap(path);
    if (m_hBitmap && m_wndPicture.GetSafeHwnd())
        m_wndPicture.SetBitmap(m_hBitmap);
    // Repaints even after a failed load, which clears the previous drawing from the screen.
    if (m_wndPicture.GetSafeHwnd())
        m_wndPicture.Invalidate(TRUE);
}

void CWiringDiagramDlg::OnKeyF2() { theMachineState.RequestedPage = kFirstInputTestPage; }

// The picture control goes before its bitmap, so it never holds a deleted one. Clearing the handle
// tells the destructor that nothing is left to free.
void CWiringDiagramDlg::OnDestroy()
{
    if (m_wndBackdrop.GetSafeHwnd())
        m_wndBackdrop.DestroyWindow();
    if (m_wndPicture.GetSafeHwnd())
        m_wndPicture.DestroyWindow();
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    CBasePageDlg::OnDestroy();
}

HBRUSH CWiringDiagramDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    HBRUSH brush = CBasePageDlg::OnCtlColor(dc, control, kind);
    // Both controls share one ID, so they are told apart from other statics by object address. The
    // black brush is a stock object and needs no deletion.
    if (kind == CTLCOLOR_STATIC && (control == &m_wndPicture || control == &m_wndBackdrop))
        return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    return brush;
}
