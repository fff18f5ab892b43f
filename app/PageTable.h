#pragma once
// The page-number table: which page object shows a page number, when its window is made and
// from which dialog template. The start-up dialog creates the windows and the page switcher
// shows the pages through it.
//
// Adding a page is one row in AppPageTable (PageTable.cpp), beside its member of theApp:
//
//     table.Add(PageRow(38, theApp.m_ParamPage38Dlg, PageWindow::AtStart, 102));
//
// PageRow reads the page's m_nDataGroup and finds its OnEnterPage (a public member taking no
// arguments) by itself; a page without one gets none.
#include <array>
#include <optional>
#include "platform/WinTypes.h"
#include "platform/Wnd.h"

// The shown page's three timers, started by the switcher when it shows a page and killed when
// it hides it.
constexpr UINT_PTR PAGE_TIMER_FAST = 1;
constexpr UINT_PTR PAGE_TIMER_MEDIUM = 2;
constexpr UINT_PTR PAGE_TIMER_SLOW = 3;
constexpr UINT PAGE_TIMER_FAST_MS = 27;
constexpr UINT PAGE_TIMER_MEDIUM_MS = 243;
constexpr UINT PAGE_TIMER_SLOW_MS = 2008;

constexpr int MAX_PAGE_NUMBER = 95;
constexpr int RUN_PAGE = 3;
constexpr int SWITCH_POPUP_PAGE = 26;  // the forced-function pop-up, shown over the page below
constexpr UINT PLAIN_PAGE_TEMPLATE = 102;

enum class PageWindow : BYTE {
    AtStart,        // made hidden by the start-up dialog (pages 1 to 59)
    OnFirstSwitch,  // made when the switcher first shows the page (pages 70 to 95)
};

struct PageEntry {
    int number = 0;
    CDialog* page = nullptr;
    PageWindow window = PageWindow::AtStart;
    UINT templateId = PLAIN_PAGE_TEMPLATE;
    int (*dataGroup)(const CDialog* page) = nullptr;  // the page's m_nDataGroup
    void (*enter)(CDialog* page) = nullptr;           // the page's OnEnterPage; null: none

    int DataGroup() const { return dataGroup ? dataGroup(page) : 0; }
    bool HasEnter() const { return enter != nullptr; }
    void Enter() const
    {
        if (enter)
            enter(page);
    }
};

template <class Page>
PageEntry PageRow(int number, Page& page, PageWindow window, UINT templateId)
{
    PageEntry entry;
    entry.number = number;
    entry.page = &page;
    entry.window = window;
    entry.templateId = templateId;
    entry.dataGroup = [](const CDialog* p) { return static_cast<int>(static_cast<const Page*>(p)->m_nDataGroup); };
    if constexpr (requires(Page& p) { p.OnEnterPage(); })
        entry.enter = [](CDialog* p) { static_cast<Page*>(p)->OnEnterPage(); };
    return entry;
}

class CPageTable {
public:
    // False (and reported) for a number outside 1 to 95, a number that has a page already, a
    // missing page object, or a window kind that does not fit the number (made at start: 1 to
    // 59; made on the first switch: 70 to 95).
    bool Add(const PageEntry& entry);
    // The entry of a page number, or null for a number without a page.
    const PageEntry* Find(int number) const;
    // The entry of a page object, or null.
    const PageEntry* FindPage(const CWnd* page) const;
    void Clear();

private:
    std::array<std::optional<PageEntry>, MAX_PAGE_NUMBER + 1> m_entries;
};

// The program's table, filled from theApp's pages on first use.
CPageTable& AppPageTable();
