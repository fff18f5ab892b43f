// The rows the loggers write hold the same stored types and values as the panel's own
// statements, which quote every value in the statement text, would have stored.
#include <cstdarg>
#include <cstdio>

#include "FaultLogTestSupport.h"

namespace faultlogtest {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The panel's statement texts, values quoted.
std::string PanelFaultBegin(DWORD total, DWORD seq, int code, const char* stamp)
{
    std::string sql = total <= 1000
                          ? Format("insert into tblFAULT values('%d','%d','%s','%s','%d');", static_cast<int>(seq), code,
                                   stamp, "0", 0)
                          : Format("update tblFAULT set err_no = '%d', start_time = '%s', err_end = '%d' where "
                                   "(seq_no = '%d');",
                                   code, stamp, 0, static_cast<int>(seq));
    return sql + Format("update tblFAULT set err_no = '0', start_time = '%d', end_time = '%d' where seq_no = 0;",
                        static_cast<int>(total), static_cast<int>(seq));
}

std::string PanelFaultEnd(int code, const char* stamp)
{
    return Format("update tblFAULT set end_time = '%s', err_end = '%d' where (err_end = 0 and err_no = '%d');", stamp,
                  1, code);
}

std::string PanelRotationStart(DWORD total, DWORD seq, const char* stamp)
{
    std::string sql = total <= 10 ? Format("insert into tblQzRotateINFO values('%d','%s','0');", static_cast<int>(seq), stamp)
                                  : Format("update tblQzRotateINFO set start_time = '%s' where (rotate_no = '%d');",
                                           stamp, static_cast<int>(seq));
    return sql + Format("update tblQzRotateINFO set start_time = '%d', end_time = '%d' where rotate_no = 0;",
                        static_cast<int>(total), static_cast<int>(seq));
}

using StoredForm = FaultLogFixture;

TEST_F(StoredForm, RowsMatchThoseOfThePanelsQuotedStatements)
{
    // 998 earlier faults, every other one still open (those of even codes), so that the ring
    // fills and wraps. The codes that begin have no open row: an open one would continue.
    std::string prefill = "begin transaction;";
    for (int k = 1; k <= 998; ++k)
        prefill += k % 2 ? Format("insert into tblFAULT values('%d','%d','20200101000000','0','0');", k, k % 128 + 1)
                         : Format("insert into tblFAULT values('%d','%d','20200101000000','20200101000001','1');", k,
                                  k % 128 + 1);
    prefill += "update tblFAULT set err_no = '0', start_time = '998', end_time = '998' where seq_no = 0;";
    prefill += "commit transaction;";
    Exec(prefill);
    const fs::path panelFile = m_root / "panel.db";
    fs::copy_file(DbFile(), panelFile);

    // The loggers.
    FaultDatabase().execDML(L"pragma synchronous = off;");
    InitPage();
    Tick();
    FaultLoggingArmed = 1;
    SetClock(2024, 5, 7, 10, 0, 1);
    SetFaults({3, 71});
    Tick();  // closing pass, then faults 999 and 1000 are inserted
    SetClock(2024, 5, 7, 10, 0, 2);
    SetFaults({3, 71, 100, 101});
    Tick();  // 1001 and 1002 overwrite rows 1 and 2
    SetClock(2024, 5, 7, 10, 0, 3);
    SetFaults({71, 100, 101});
    Tick();
    for (int start = 1; start <= 11; ++start) {
        SetClock(2024, 5, 8, 0, 0, start);
        theMachineState.ForcedRotationOn = 1;
        RotationTick();
        theMachineState.ForcedRotationOn = 0;
        RotationTick();
    }

    // The same events through the panel's statements.
    std::string panel = "begin transaction;";
    for (int code = 1; code <= 128; ++code)
        if (code != 3 && code != 71)
            panel += Format("update tblFAULT set end_time = '%s', err_end = '1' where (err_end = 0 and err_no = '%d');",
                            "20240507100001", code);
    panel += "commit transaction;";
    panel += PanelFaultBegin(999, 999, 3, "20240507100001");
    panel += PanelFaultBegin(1000, 1000, 71, "20240507100001");
    panel += PanelFaultBegin(1001, 1, 100, "20240507100002");
    panel += PanelFaultBegin(1002, 2, 101, "20240507100002");
    panel += PanelFaultEnd(3, "20240507100003");
    for (int start = 1; start <= 11; ++start) {
        const std::string stamp = Format("202405080000%02d", start);
        panel += PanelRotationStart(start, (start - 1) % 10 + 1, stamp.c_str());
    }
    ExecFile(panelFile, panel);

    for (const char* table : {"tblFAULT", "tblQzRotateINFO", "tblOVERLOAD", "tblHPRESSINFO"}) {
        SCOPED_TRACE(table);
        const std::string all = std::string("select * from ") + table + " order by rowid;";
        const std::vector<Row> ours = Query(all);
        const std::vector<Row> theirs = QueryFile(panelFile, all);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i], theirs[i]) << "row " << i;
    }
    // The test sees the cases it means to: both statement forms of both rings.
    EXPECT_EQ(FaultRow(1000)[1], "i:71");
    EXPECT_EQ(FaultRow(2)[1], "i:101");
    EXPECT_EQ(FaultRow(999)[4], "i:1");
}

}  // namespace
}  // namespace faultlogtest
