#pragma once
// A page that lists its items in a grid, twelve data rows a page, with a footer "第 1 页/共 3 页
// 共 30 条". The derived page sets the grid's rows and columns, shows the grid, computes
// m_nPageCount, m_nItemCount and m_nRowsShown when it loads its list, and fills the rows of
// m_nPageIndex in its FillPage. Row 0 of the grid is the header; data rows are 1 to
// m_nRowsShown.
#include "platform/GridCtrl.h"
#include "ui/BasePageDlg.h"

constexpr int GRID_LIST_GRID_ID = 1;
constexpr int GRID_LIST_FOOTER_TOP = 440;
constexpr COLORREF GRID_LIST_FOOTER_GREEN = 0x00FF00;

class CGridListPageDlg : public CBasePageDlg {
public:
    CGridListPageDlg(UINT templateId, CWnd* parent);
    ~CGridListPageDlg() override;

    CGridCtrl m_grid;
    unsigned int m_nPageIndex;   // current page, from 0
    unsigned int m_nPageCount;   // 0: nothing to show
    unsigned int m_nItemCount;   // items in all pages
    unsigned int m_nRowsShown;   // data rows filled on the current page
    unsigned int m_nRowsPerPage;
    int m_nGridFontHeight;

    // The base initialisation, the grid (hidden) and the captions 首页 返回 上页 下页, a down
    // arrow, 确定.
    BOOL OnInitDialog() override;

    // Blanks every data row; list pages load the rows of m_nPageIndex instead.
    virtual void FillPage();
    // One page back or on, refilled, with the captions, the footer and no selection; at the
    // first (last) page only the F3 (F4) caption is blanked.
    virtual void PrevPage();
    virtual void NextPage();
    void OnKeyF4() override;
    void OnKeyF5() override;

    // The footer as the page paints it (empty with nothing to show).
    virtual CString FooterText() const;
    // The bench's `screen` reports the footer as the page's text.
    void ReportLook(CString& text, COLORREF& textColor, COLORREF& backColor) const override;

    // The footer strip, in client pixels.
    static CRect FooterRect() { return CRect(0, GRID_LIST_FOOTER_TOP, 639, 469); }

protected:
    // F3 "上页" when there is a page before, F4 "下页" when there is one after (with two pages
    // or more); no repaint.
    void SetPageCaptions();
    // After a page change: captions and both labels, the footer, no selection.
    void ShowPageChange();
    void CreateGrid();

    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()
};
