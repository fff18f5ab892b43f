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

class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pump-records-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "VornKW");
        SetDeviceRoot(m_root.string());
        SetStorageReady(true);
        SetFaultDatabase(nullptr);
        OpenFaultDatabase();
        ASSERT_TRUE(FaultDatabase().isOpen());
        ASSERT_TRUE(CreateSQLiteMutex());
        theMachineState.FaultDbReopen = 0;
        theMachineState.Language = 0;
        theMachineState.RequestedPage = 0;
        FaultLogSeq = 1;
        FaultLogTotal = 0;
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
    void TearDown() override
    {
        FaultDatabase().close();
        SetStorageReady(true);
        theMachineState.Language = 0;
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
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

    fs::path m_root;
};

// Another thread holds SQLiteMutex until the object goes.
class MutexHolder {
public:
    MutexHolder()
    {
        m_thread = std::thread([this] {
            if (WaitForSingleObject(SQLiteMutex, 5000) != WAIT_OBJECT_0)
                return;
            m_held = true;
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ReleaseMutex(SQLiteMutex);
        });
        while (!m_held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~MutexHolder()
    {
        m_release = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// Whether another thread can take the mutex (nobody kept it).
inline bool MutexIsFree()
{
    bool taken = false;
    std::thread other([&] {
        if (WaitForSingleObject(SQLiteMutex, 1000) == WAIT_OBJECT_0) {
            taken = true;
            ReleaseMutex(SQLiteMutex);
        }
    });
    other.join();
    return taken;
}

}  // namespace recordstest
