#pragma once
// What the boom log's day, hour and record lists share: the grid set-up from a table of columns,
// and the refresh with paging and captions. A page says only its columns, how it loads its
// items and how it fills a row.
#include <span>
#include "ui/GridSelectPageDlg.h"

struct BoomLogGridColumn {
    const wchar_t* header;
    int width;
};

constexpr UINT BOOMLOG_PAGE_TEMPLATE = 102;
constexpr int BOOMLOG_DATE_PAGE = 70;
constexpr int BOOMLOG_HOUR_PAGE = 71;
constexpr int BOOMLOG_LIST_PAGE = 72;
constexpr int BOOMLOG_DETAIL_PAGE = 73;
constexpr int BOOMLOG_EXPORT_PAGE = 74;
constexpr COLORREF BOOMLOG_GREEN = 0x00FF00;
constexpr BYTE BOOMLOG_PAGE_ROWS = 12;

class CBoomLogGridPage : public CGridSelectPageDlg {
public:
    CBoomLogGridPage(int page, const wchar_t* title, std::span<const BoomLogGridColumn> columns, bool sizeToContents);

    BOOL OnInitDialog() override;
    // Loads the items and the page and, once the window exists, shows them. Before that only the
    // members change: the first showing's OnEnterPage shows what was loaded.
    void Refresh();
    void FillPage() override { Refresh(); }
    void OnEnterPage() { Refresh(); }

    // F6's row of the page: 1 to the rows shown; 0 for nothing to open (no items, or the header).
    unsigned SelectedRow() const;

protected:
    // The number of items of the whole list.
    virtual unsigned LoadItems() = 0;
    // After the page index was cut to the pages: load what the page shows.
    virtual void LoadPage() {}
    // Writes grid row (1 to 12) for item (0 on) of the whole list.
    virtual void FillRow(int row, unsigned item) = 0;
    void SetDataCell(int row, int col, const CString& text, bool green = false);

private:
    void BlankDataCells();
    void SelectTheRowF6Opens();
    void SizeToContents();

    const wchar_t* m_pageTitle;
    std::span<const BoomLogGridColumn> m_columns;
    bool m_sizeToContents;
};
