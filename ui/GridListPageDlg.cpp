/*
 * Runs the paging of a grid list: it creates and styles the grid, steps the page index and keeps
 * the captions and the footer in line with it. PrevPage and NextPage move the index within its
 * bounds and hand over to ShowPageChange, which refills the rows through the virtual FillPage
 * before it updates the rest. The page and item counts start at 0 and are not changed here, so the
 * footer stays empty until a derived class sets them.
 */
#include "ui/GridListPageDlg.h"
#include <cstdio>
#include "ui/PlainPage.h"

namespace {
constexpr int kKeyPrevPage = 2;  // F3
constexpr int kKeyNextPage = 3;  // F4
}  // namespace

BEGIN_MESSAGE_MAP(CGridListPageDlg, CBasePageDlg)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CGridListPageDlg::CGridListPageDlg(UINT templateId, CWnd* parent)
    : CBasePageDlg(templateId, parent),
      m_grid(0, 0, 0, 0),
      m_nPageIndex(0),
      m_nPageCount(0),
      m_nItemCount(0),
      m_nRowsShown(0),
      m_nRowsPerPage(12),
      m_nGridFontHeight(24)
{
}

CGridListPageDlg::~CGridListPageDlg()
{
    // The window goes while the grid member is still alive, because OnDestroy uses it.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CGridListPageDlg::OnInitDialog()
{
    CBasePageDlg::OnInitDialog();
    CreateGrid();
    m_softKeys[0].SetText(L"首页");
    m_softKeys[1].SetText(L"返回");
    m_softKeys[2].SetText(L"上页");
    m_softKeys[3].SetText(L"下页");
    m_softKeys[4].SetText(L"");
    // The shape is set as a plain field, so the key needs an explicit repaint.
    m_softKeys[4].m_nShape = LABEL_SHAPE_ARROW_DOWN;
    m_softKeys[4].Invalidate(TRUE);
    m_softKeys[5].SetText(L"确定");
    return TRUE;
}

void CGridListPageDlg::CreateGrid()
{
    // The grid ends at y 440, where the footer strip begins. It is created without WS_VISIBLE and
    // so starts hidden.
    if (!m_grid.Create(CRect(0, 60, 580, 440), this, GRID_LIST_GRID_ID, WS_CHILD | WS_BORDER)) {
        fprintf(stderr, "grid list page: the grid window could not be created\n");
        return;
    }
    m_grid.SetTextColor(RGB(255, 255, 255));
    m_grid.SetTextBkColor(RGB(0, 0, 0));
    m_grid.SetBkColor(RGB(0, 0, 0));
    m_grid.SetEditable(FALSE);
    m_grid.EnableDragAndDrop(FALSE);
    m_grid.SetListMode(FALSE);
    m_grid.SetSingleRowSelection(TRUE);
    m_grid.SetImageList(nullptr);

    // The grid keeps a copy of the font.
    CFont font;
    font.CreateFont(m_nGridFontHeight, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"宋体");
    m_grid.SetFont(&font, TRUE);
    font.DeleteObject();

    m_grid.ShowScrollBar(SB_BOTH, FALSE);
    m_grid.ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);
}

void CGridListPageDlg::FillPage()
{
    // Starts at 1 so that the header texts survive a page change.
    for (int row = 1; row < m_grid.GetRowCount(); ++row) {
        for (int col = 0; col < m_grid.GetColumnCount(); ++col)
            m_grid.SetItemText(row, col, L"");
    }
}

void CGridListPageDlg::SetPageCaptions()
{
    // With three pages, page 0 offers only the next page, page 1 both ways and page 2 only the
    // previous one. Asking for two pages also keeps m_nPageCount - 1 from wrapping when the
    // unsigned count is 0.
    const bool severalPages = m_nPageCount >= 2;
    m_softKeys[kKeyPrevPage].m_strText = (severalPages && m_nPageIndex > 0) ? L"上页" : L"";
    m_softKeys[kKeyNextPage].m_strText = (severalPages && m_nPageIndex < m_nPageCount - 1) ? L"下页" : L"";
}

void CGridListPageDlg::ShowPageChange()
{
    // m_nPageIndex must already hold the new page, because an overriding FillPage and the captions
    // work from it.
    FillPage();
    SetPageCaptions();
    m_softKeys[kKeyPrevPage].Invalidate(TRUE);
    m_softKeys[kKeyNextPage].Invalidate(TRUE);
    const CRect footer = FooterRect();
    InvalidateRect(&footer, TRUE);
    // Without this the selection would stay on a row that now holds another item.
    m_grid.SetSelectedRange(-1, -1, -1, -1, TRUE);
}

void CGridListPageDlg::PrevPage()
{
    // The index is unsigned, so a step below 0 would wrap to a huge page number.
    if (m_nPageIndex > 0) {
        --m_nPageIndex;
        ShowPageChange();
    } else {
        m_softKeys[kKeyPrevPage].m_strText.Empty();
        m_softKeys[kKeyPrevPage].Invalidate(TRUE);
    }
}

void CGridListPageDlg::NextPage()
{
    // The count is tested first: 0 - 1 in unsigned arithmetic is the largest value and would let
    // the index run on with an empty list.
    if (m_nPageCount >= 1 && m_nPageIndex < m_nPageCount - 1) {
        ++m_nPageIndex;
        ShowPageChange();
    } else {
        m_softKeys[kKeyNextPage].m_strText.Empty();
        m_softKeys[kKeyNextPage].Invalidate(TRUE);
    }
}

void CGridListPageDlg::OnKeyF4() { PrevPage(); }
void CGridListPageDlg::OnKeyF5() { NextPage(); }

void CGridListPageDlg::OnDestroy()
{
    if (m_grid.GetSafeHwnd())
        m_grid.DestroyWindow();
    CBasePageDlg::OnDestroy();
}

CString CGridListPageDlg::FooterText() const
{
    CString footer;
    // The shown page number is one above the stored index: index 0 reads as page 1.
    if (m_nPageCount != 0)
        footer.Format(L"第 %d 页/共 %d 页  共 %d 条", static_cast<int>(m_nPageIndex + 1), static_cast<int>(m_nPageCount),
                      static_cast<int>(m_nItemCount));
    return footer;
}

void CGridListPageDlg::ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const
{
    CBasePageDlg::ReportLook(text, textColor, backColor);
    text = FooterText();
}

void CGridListPageDlg::OnPaint()
{
    // Created even when nothing is drawn: it validates the update region, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    if (m_nPageCount == 0)
        return;
    const CString footer = FooterText();
    const COLORREF oldText = dc.SetTextColor(GRID_LIST_FOOTER_GREEN);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    CRect strip = FooterRect();
    dc.DrawText(footer, &strip, DT_CENTER);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
}

void CGridListPageDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CBasePageDlg::OnActivate(state, other, minimized);
    // Deactivation leaves the captions alone.
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE)
        SetPageCaptions();
}
