#pragma once
// The language routines that the language page calls after reloading the texts, one slot a page
// in the order they are called. The program fills the slot of each page it has
// (app/StartupCalls.cpp); an empty slot is skipped. Of the two sets of input/output lamp pages
// only the set of the new language is rebuilt: 28 to 34 outside Chinese, 4 to 7 in Chinese.
#include <functional>
#include <vector>
#include "platform/WinTypes.h"

class LanguageRoutineList {
public:
    LanguageRoutineList();
    // False for a page that has no slot in the list.
    bool Set(int page, std::function<void()> routine);
    // The pages whose routines run for this language, in order (with or without a routine).
    std::vector<int> PagesFor(BYTE language) const;
    void CallAll(BYTE language) const;
    void Clear();

private:
    struct Slot {
        int page;
        std::function<void()> routine;
    };
    std::vector<Slot> m_slots;
};

LanguageRoutineList& LanguageRoutines();
