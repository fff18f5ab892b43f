/*
 * Holds one callback slot for each page in a fixed order and runs the filled ones after a language
 * change. The constructor creates the slots empty, Set fills them by page number, and CallAll
 * walks them in order, leaving out the lamp pages of the other language group.
 */
#include "settings/LanguageRoutines.h"

namespace {

// Wizard, password panel, menus, run page, the lamp pages (by language), valve current, the
// parameter pages, clock, forced-function pop-up, active faults, 44, real-time data, overload
// real-time page, the wizard's last page.
constexpr int kOrder[] = {1,  2,  36, 23, 24, 25, 3,  28, 29, 30, 31, 32, 33, 34, 4,  5,  6,  7,  8,  42, 9,
                          10, 38, 41, 12, 13, 14, 15, 16, 17, 39, 26, 18, 44, 59, 52, 53};

bool IsInternationalLampPage(int page) { return page >= 28 && page <= 34; }
bool IsChineseLampPage(int page) { return page >= 4 && page <= 7; }

}  // namespace

LanguageRoutineList::LanguageRoutineList()
{
    for (int page : kOrder)
        m_slots.push_back({page, nullptr});
}

bool LanguageRoutineList::Set(int page, std::function<void()> routine)
{
    // The page numbers in kOrder are unique, so the first match is the only one. Setting a page
    // again replaces its routine.
    for (Slot& slot : m_slots)
        if (slot.page == page) {
            slot.routine = std::move(routine);
            return true;
        }
    return false;
}

std::vector<int> LanguageRoutineList::PagesFor(BYTE language) const
{
    std::vector<int> pages;
    for (const Slot& slot : m_slots) {
        // The same test as in CallAll; the two must change together. Of the 37 slots, language 0
        // keeps 30 and any other keeps 33.
        if (language == 0 ? IsInternationalLampPage(slot.page) : IsChineseLampPage(slot.page))
            continue;
        pages.push_back(slot.page);
    }
    return pages;
}

void LanguageRoutineList::CallAll(BYTE language) const
{
    for (const Slot& slot : m_slots) {
        if (language == 0 ? IsInternationalLampPage(slot.page) : IsChineseLampPage(slot.page))
            continue;
        if (slot.routine)
            slot.routine();
    }
}

void LanguageRoutineList::Clear()
{
    // Only the routines are dropped. The slots stay, so Set still finds its pages afterwards.
    for (Slot& slot : m_slots)
        slot.routine = nullptr;
}

LanguageRoutineList& LanguageRoutines()
{
    static LanguageRoutineList list;
    return list;
}
