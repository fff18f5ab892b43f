/*
 * Holds the record buffers and helpers that several record pages share. CountRingRows and
 * ReadRingRows take the database lock, prepare a statement, run it and turn database errors into a
 * result code; StoreFaultRecord can serve as the row callback that fills FaultRecordTexts. The
 * rest is presentation: stamp and paging texts, label updates, and menu cursors whose enabled
 * state lives in the background colour of each item.
 */
#include "operation/RecordPages.h"

#include <cstdio>

#include "machine/FaultDatabase.h"
#include "machine/MachineState.h"
#include "operation/FaultLogging.h"
#include "operation/FaultTexts.h"
#include "platform/Files.h"

CString FaultRecordTexts[FAULT_RECORD_ROWS][FAULT_RECORD_FIELDS];
int SelectedFaultCode = FAULT_QUERY_FIRST_CODE;
int FaultQueryCount = 0;
BYTE FaultQueryFound = 0;

CString RotateRecordTexts[START_RECORD_ROWS];
CString HighPressRecordTexts[START_RECORD_ROWS];
int RotateRecordCount = 0;
int HighPressRecordCount = 0;

DWORD HighPressLogSeq = 1;
DWORD HighPressLogTotal = 0;
DWORD OverloadLogSeq = 1;
DWORD OverloadLogTotal = 0;

void ClearFaultRecordTexts()
{
    for (auto& record : FaultRecordTexts)
        for (CString& field : record)
            field.Empty();
}

// Columns 0 and 4 are not kept. The return value tells the reader whether to go on: with stored at
// 999 the row fills the last record, stored becomes 1000 and the result is false.
bool StoreFaultRecord(CppSQLite3Query& query, int& stored)
{
    // select * of tblFAULT: seq_no, err_no, start_time, end_time, err_end
    if (stored < 0 || stored >= FAULT_RECORD_ROWS)
        return false;
    FaultRecordTexts[stored][FAULT_FIELD_CODE] = query.fieldValue(1);
    FaultRecordTexts[stored][FAULT_FIELD_START] = query.fieldValue(2);
    FaultRecordTexts[stored][FAULT_FIELD_END] = query.fieldValue(3);
    ++stored;
    return stored < FAULT_RECORD_ROWS;
}

int FaultCodeOfText(const CString& text)
{
    // The value is compared unsigned, so a large number cannot turn negative and slip under the
    // limit; it gives 0.
    const DWORD value = LeadingDecimal(text);
    return value <= static_cast<DWORD>(FAULT_CODE_COUNT) ? static_cast<int>(value) : 0;
}

// ---------------------------------------------------------------- ring reading
namespace {

CppSQLite3Statement Prepare(const wchar_t* sql, std::initializer_list<int> params)
{
    CppSQLite3Statement statement = FaultDatabase().compileStatement(sql);
    // SQLite numbers statement parameters from 1, so the values bind to the placeholders in list
    // order.
    int index = 1;
    for (int value : params)
        statement.bind(index++, value);
    return statement;
}

void ReportDbError(const char* page, const CppSQLite3Exception& e)
{
    std::fprintf(stderr, "%s: reading Fault.db failed: %s (code %d)\n", page, WideToUtf8(e.errorMessage()).c_str(),
                 e.errorCode());
    // The next access sets the database up again (a missing table is made anew).
    theMachineState.FaultDbReopen = 1;
}

}  // namespace

RingRead CountRingRows(const char* page, const wchar_t* sql, std::initializer_list<int> params, DWORD waitMs,
                       int& count)
{
    // Declared outside the try block, so the statement and query are destroyed before the lock,
    // even when an exception unwinds them.
    CFaultDbLock lock(waitMs);
    if (!lock.Held())
        return RingRead::Skipped;
    try {
        CppSQLite3Statement statement = Prepare(sql, params);
        CppSQLite3Query query = statement.execQuery();
        // The result goes to a local first and reaches count only after finalize, so an error on
        // the way leaves the caller's count unchanged. A query without rows counts as 0.
        const int value = query.eof() ? 0 : query.getIntField(0);
        query.finalize();
        count = value;
        return RingRead::Done;
    } catch (const CppSQLite3Exception& e) {
        ReportDbError(page, e);
        return RingRead::Failed;
    }
}

RingRead ReadRingRows(const char* page, const wchar_t* sql, std::initializer_list<int> params, DWORD waitMs,
                      const std::function<bool(CppSQLite3Query&)>& take)
{
    CFaultDbLock lock(waitMs);
    if (!lock.Held())
        return RingRead::Skipped;
    try {
        CppSQLite3Statement statement = Prepare(sql, params);
        CppSQLite3Query query = statement.execQuery();
        // A false from take ends the loop early and still gives Done; the row that returned false
        // has already been handed over.
        for (; !query.eof(); query.nextRow()) {
            if (!take(query))
                break;
        }
        query.finalize();
        return RingRead::Done;
    } catch (const CppSQLite3Exception& e) {
        ReportDbError(page, e);
        return RingRead::Failed;
    }
}

// ---------------------------------------------------------------- stamps
namespace {
constexpr int STAMP_LENGTH = 14;
}

// Cuts by position: four digits of year, then month and day, with the clock part left to
// ClockStampText. Characters are not checked to be digits.
CString LongStampText(const CString& stamp)
{
    if (stamp.GetLength() < STAMP_LENGTH)
        return stamp;
    return stamp.Mid(0, 4) + L"-" + stamp.Mid(4, 2) + L"-" + stamp.Mid(6, 2) + L" " + ClockStampText(stamp);
}

CString ShortStampText(const CString& stamp)
{
    if (stamp.GetLength() < STAMP_LENGTH)
        return stamp;
    return stamp.Mid(2, 2) + L"-" + stamp.Mid(4, 2) + L"-" + stamp.Mid(6, 2) + L" " + ClockStampText(stamp);
}

CString ClockStampText(const CString& stamp)
{
    if (stamp.GetLength() < STAMP_LENGTH)
        return stamp;
    // Hours, minutes and seconds start at positions 8, 10 and 12, so a stamp ending in 093005
    // gives 09:30:05. Characters past the fourteenth are ignored.
    return stamp.Mid(8, 2) + L":" + stamp.Mid(10, 2) + L":" + stamp.Mid(12, 2);
}

// ---------------------------------------------------------------- paging
int ListPageCount(int records, int perPage)
{
    if (records <= 0 || perPage <= 0)
        return 1;
    // Rounds up: 12 records at 5 to a page give 2 + 1 = 3 pages, and 10 give exactly 2.
    return records / perPage + (records % perPage != 0 ? 1 : 0);
}

CString ListPageLine(int page, int pageCount, int records)
{
    CString line;
    if (IsChineseLanguage())
        line.Format(L"第%d页/共%d页 共%d条", page, pageCount, records);
    else
        line.Format(L"%dPage/%dPage", page, pageCount);
    return line;
}

CString ListPageLineShort(int page, int pageCount)
{
    CString line;
    if (IsChineseLanguage())
        line.Format(L"第%d页/共%d页", page, pageCount);
    else
        line.Format(L"%dPage/%dPage", page, pageCount);
    return line;
}

// With three pages, page 0 gets only the next caption, page 1 both and page 2 only the previous
// one. A single page gets neither.
void SetPagingCaptions(CColorLabel& previousKey, CColorLabel& nextKey, int page, int pageCount)
{
    const bool chinese = IsChineseLanguage();
    previousKey.SetText(page > 0 ? CString(chinese ? L"上页" : L"Pre\nPage") : CString());
    nextKey.SetText(page < pageCount - 1 ? CString(chinese ? L"下页" : L"Next\nPage") : CString());
}

void SetRowLabel(CColorLabel& label, const CString& text, COLORREF textColor, COLORREF backColor)
{
    label.m_strText = text;
    label.m_crText = textColor;
    label.m_crBack = backColor;
    // The members are set even without a window, so the label has them when it is created later.
    if (label.GetSafeHwnd())
        label.Invalidate(TRUE);
}

// ---------------------------------------------------------------- cursor menus
namespace {
// The grey background is the only record of a disabled item, so giving such an item another colour
// enables it.
bool MenuItemEnabled(const CColorLabel& item) { return item.m_crBack != MENU_DISABLED_GREY; }
}  // namespace

// Disabled items are skipped to keep that mark, even if the cursor stands on one. Only items whose
// colour changes are repainted.
void PaintMenuCursor(std::span<CColorLabel> items, int cursor)
{
    for (size_t i = 0; i < items.size(); ++i) {
        CColorLabel& item = items[i];
        if (!MenuItemEnabled(item))
            continue;
        const COLORREF back = static_cast<int>(i) == cursor ? LABEL_RED : LABEL_NAVY;
        if (item.m_crBack != back) {
            item.m_crBack = back;
            if (item.GetSafeHwnd())
                item.Invalidate(TRUE);
        }
    }
}

int StepMenuCursor(std::span<CColorLabel> items, int cursor, int step)
{
    const int count = static_cast<int>(items.size());
    if (count == 0)
        return 0;
    int next = cursor;
    for (int tries = 0; tries < count; ++tries) {
        // The remainder of a negative number is negative in C++, so count is added and the
        // remainder taken again: from 0 with step -1 among 5 items, -1 becomes 4.
        next = ((next + step) % count + count) % count;
        if (MenuItemEnabled(items[static_cast<size_t>(next)]))
            return next;
    }
    return cursor;
}

int FirstMenuItem(std::span<CColorLabel> items)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (MenuItemEnabled(items[i]))
            return static_cast<int>(i);
    // Also the result for an empty list or one with every item disabled, so 0 does not prove that
    // item 0 can be chosen.
    return 0;
}

const wchar_t* WaitLineText() { return IsChineseLanguage() ? L"页面切换中，请稍候......" : L"Wait for a moment......"; }
