#pragma once
// A device root of its own with a fresh Fault.db, the ring counters, the mutex, the fonts and
// the pages of the fault and record families made as windows, and helpers to write ring rows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "operation/FaultLogging.h"
#include "operation/RecordPages.h"
#include "operation/SQLiteMutex.h"
#include "platform/CppSQLite3.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/WinApp.h"
#include "resources/GeneratedPictures.h"
#include "tests/support/FaultDbFixture.h"
#include "tests/support/SQLiteMutexHolder.h"
#include "ui/PlainPage.h"

namespace recordstest {

namespace fs = std::filesystem;

// A start time that names its slot: 2024-05-07 08:ss:ss with the slot in the last four digits.
inline std::wstring StampOfSlot(int slot)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"2024050708%04d", slot);
    return text;
}
// The slot a stamp names (from StampOfSlot).
inline int SlotOfStamp(const CString& stamp) { return std::stoi(stamp.str().substr(10)); }

struct FaultRow {
    int slot;
    int code;
    int errEnd;  // 0 open, 1 ended
};

inline void EnsureFonts()
{
    struct Spec {
        int index;
        const wchar_t* face;
        int weight;
        int height;
    } specs[] = {{FONT_HEI_36, L"黑体", 600, 36}, {FONT_HEI_32, L"黑体", 600, 32}, {FONT_HEI_24, L"黑体", 600, 24},
                 {FONT_SONG_28, L"宋体", 400, 28}, {FONT_SONG_26, L"宋体", 400, 26}};
    for (const Spec& s : specs)
        if (!theMachineState.Fonts[s.index].GetSafeHandle())
            theMachineState.Fonts[s.index].CreateFont(s.height, 0, 0, 0, s.weight, 0, 0, 0, 0, 0, 0, 0, 0x20, s.face);
}

class RecordsFixture : public testsupport::FaultDbFixture {
protected:
    RecordsFixture() : FaultDbFixture("/tmp/pump-records-XXXXXX") {}
    void SetUp() override
    {
        FaultDbFixture::SetUp();
        if (HasFatalFailure())
            return;
        RotateLogSeq = 1;
        RotateLogTotal = 0;
        OverloadLogSeq = 1;
        OverloadLogTotal = 0;
        SelectedFaultCode = 1;
        FaultQueryCount = 0;
        FaultQueryFound = 0;
        static bool picturesRegistered = false;
        if (!picturesRegistered) {
            RegisterGeneratedPictures();
            picturesRegistered = true;
        }
        RegisterPlainPageTemplate();
        EnsureFonts();
        static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp;
        app->SetDialogBkColor(0, 0);
    }

    static void Exec(const std::wstring& sql) { FaultDatabase().execDML(sql.c_str()); }

    // tblFAULT rows as the logger leaves them.
    static void AddFaultRows(const std::vector<FaultRow>& rows)
    {
        CppSQLite3DB& db = FaultDatabase();
        db.execDML(L"begin transaction;");
        CppSQLite3Statement insert = db.compileStatement(L"insert into tblFAULT values(?, ?, ?, ?, ?);");
        for (const FaultRow& row : rows) {
            insert.bind(1, std::to_wstring(row.slot));
            insert.bind(2, std::to_wstring(row.code));
            insert.bind(3, StampOfSlot(row.slot));
            insert.bind(4, StampOfSlot(row.slot + 5000));
            insert.bind(5, std::to_wstring(row.errEnd));
            insert.execDML();
            insert.reset();
        }
        db.execDML(L"commit transaction;");
    }
    // Slots first..last of one code, ended.
    static void AddEnded(int first, int last, int code = 9)
    {
        std::vector<FaultRow> rows;
        for (int slot = first; slot <= last; ++slot)
            rows.push_back({slot, code, 1});
        AddFaultRows(rows);
    }
    // Rows of a ten- or twenty-row table: slot, start_time from its slot, then the rest.
    static void AddStartRows(const wchar_t* table, int first, int last)
    {
        for (int slot = first; slot <= last; ++slot)
            Exec(std::wstring(L"insert into ") + table + L" values(" + std::to_wstring(slot) + L", '" +
                 StampOfSlot(slot) + L"', '0');");
    }

    // Runs the loop until nothing is due.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i)
            PumpMessages(0);
    }
    static void Press(CWnd& page, BYTE code, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            page.SendMessage(WM_KEYSTATE, code, 4);
            page.SendMessage(WM_KEYSTATE, KEYCODE_NONE, 4);
        }
    }
};

using testsupport::MutexHolder;
using testsupport::MutexIsFree;

}  // namespace recordstest
