#pragma once
// A device root of its own with an empty Fault.db, the ring counters, the mutex and the page,
// and helpers to write rows of tblFAULT as the fault logger writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "operation/ActiveFaultsDlg.h"
#include "operation/FaultLogging.h"
#include "operation/SQLiteMutex.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "tests/support/FaultDbFixture.h"

namespace fs = std::filesystem;

struct FaultRow {
    int slot;
    int code;
    std::wstring start;
    int errEnd;  // 0 open, 1 ended
};

// A start time that names its slot: 2024-05-07 08:ss:ss with the slot in the last four digits.
inline std::wstring StartOfSlot(int slot)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"2024050708%04d", slot);
    return text;
}

class ActiveFaultsFixture : public testsupport::FaultDbFixture {
protected:
    ActiveFaultsFixture() : FaultDbFixture("/tmp/pump-activefaults-XXXXXX") {}

    // Rows as the logger leaves them: every value written as quoted text.
    static void AddRows(const std::vector<FaultRow>& rows)
    {
        CppSQLite3DB& db = FaultDatabase();
        db.execDML(L"begin transaction;");
        CppSQLite3Statement insert = db.compileStatement(L"insert into tblFAULT values(?, ?, ?, '0', ?);");
        for (const FaultRow& row : rows) {
            insert.bind(1, std::to_wstring(row.slot));
            insert.bind(2, std::to_wstring(row.code));
            insert.bind(3, row.start);
            insert.bind(4, std::to_wstring(row.errEnd));
            insert.execDML();
            insert.reset();
        }
        db.execDML(L"commit transaction;");
    }

    // Slots first..last, open or ended, with code slot mod 122 + 1.
    static std::vector<FaultRow> Slots(int first, int last, int errEnd)
    {
        std::vector<FaultRow> rows;
        for (int slot = first; slot <= last; ++slot)
            rows.push_back({slot, slot % 122 + 1, StartOfSlot(slot), errEnd});
        return rows;
    }

    // The ring as the logger's counters describe it.
    static void SetRing(DWORD newestSlot, DWORD total)
    {
        FaultLogSeq = newestSlot;
        FaultLogTotal = total;
    }

    // What the system menu does before it requests page 18.
    static void OpenListAsMenu(CActiveFaultsDlg& page)
    {
        if (WaitForSingleObject(SQLiteMutex, SQLITE_MUTEX_WAIT_MS) == WAIT_OBJECT_0) {
            page.LoadActiveFaults();
            ReleaseMutex(SQLiteMutex);
        }
        page.m_nPage = 1;
        page.ShowFaultPage(1);
    }

    // The slots of the rows read, in list order (from their start times).
    static std::vector<int> SlotsRead(const CActiveFaultsDlg& page)
    {
        std::vector<int> slots;
        for (int i = 0; i < page.m_nFaultCount && i < ACTIVE_FAULT_ROWS; ++i)
            slots.push_back(std::stoi(page.m_strStartTimes[i].str().substr(10)));
        return slots;
    }
};
