#pragma once
// What the fault-history, fault-query and operation-record pages share: the record text
// buffers, the ring reader, the stamp formats, the paging rule, the cursor menus and the looks.
//
// A ring table holds its events in rows 1 to N, newest slot and total kept in memory by the
// logger. Readers take copies of both, then read newest first: slots newest..1, and once the
// ring has wrapped (total > N) also N..newest + 1. Every statement runs under SQLiteMutex with
// the wait the page gives and is skipped when the wait fails.
//
// The pages above 44 have no stringbox section: their texts are built in (Chinese for
// Language 0, English otherwise).
#include <functional>
#include <initializer_list>
#include <span>

#include "platform/CString.h"
#include "platform/CppSQLite3.h"
#include "platform/WinTypes.h"
#include "ui/ColorLabel.h"
#include "ui/PlainPage.h"

// ---------------------------------------------------------------- record buffers
constexpr int FAULT_RECORD_ROWS = 1000;
constexpr int FAULT_RECORD_FIELDS = 3;  // err_no, start_time, end_time
constexpr int FAULT_FIELD_CODE = 0;
constexpr int FAULT_FIELD_START = 1;
constexpr int FAULT_FIELD_END = 2;
// Shared by pages 49, 19 and 46; emptied by both readers before they read.
extern CString FaultRecordTexts[FAULT_RECORD_ROWS][FAULT_RECORD_FIELDS];
void ClearFaultRecordTexts();
// Columns 1 to 3 of a tblFAULT row into record `stored`, which then counts one more; false once
// the buffer is full (no row past it is taken).
bool StoreFaultRecord(CppSQLite3Query& query, int& stored);
// The code of an err_no text; anything that is no code gives 0 (an empty name).
int FaultCodeOfText(const CString& text);

constexpr int FAULT_QUERY_FIRST_CODE = 1;
constexpr int FAULT_QUERY_LAST_CODE = 63;
extern int SelectedFaultCode;  // page 19's code, kept across visits
extern int FaultQueryCount;    // ended occurrences the last code query read
extern BYTE FaultQueryFound;   // 1 when the last code query found occurrences

constexpr int START_RECORD_ROWS = 10;  // tblQzRotateINFO and tblHPRESSINFO
extern CString RotateRecordTexts[START_RECORD_ROWS];
extern CString HighPressRecordTexts[START_RECORD_ROWS];
extern int RotateRecordCount;
extern int HighPressRecordCount;

// The high-pressure and overload rings: no part of the display writes them, so their newest
// slot stays 1 and their total 0; only a file that already holds rows shows any.
constexpr DWORD HIGH_PRESS_RING_ROWS = 10;
constexpr DWORD OVERLOAD_RING_ROWS = 20;
extern DWORD HighPressLogSeq;
extern DWORD HighPressLogTotal;
extern DWORD OverloadLogSeq;
extern DWORD OverloadLogTotal;

// ---------------------------------------------------------------- ring reading
enum class RingRead : BYTE {
    Done,     // the statement ran
    Skipped,  // the wait for SQLiteMutex failed
    Failed,   // a database error (reported on standard error, the connection marked for reopening)
};
// count(*) of one statement with integer parameters; `count` is left alone unless Done.
RingRead CountRingRows(const char* page, const wchar_t* sql, std::initializer_list<int> params, DWORD waitMs,
                       int& count);
// The rows of one statement, handed to `take` in order until it returns false (the buffer is
// full); the query is finalized before the mutex is released.
RingRead ReadRingRows(const char* page, const wchar_t* sql, std::initializer_list<int> params, DWORD waitMs,
                      const std::function<bool(CppSQLite3Query&)>& take);

// ---------------------------------------------------------------- stamps
// A stored time is 14 digits YYYYMMDDhhmmss. A text shorter than that is shown as it stands.
CString ShortStampText(const CString& stamp);  // YY-MM-DD hh:mm:ss
CString LongStampText(const CString& stamp);   // YYYY-MM-DD hh:mm:ss
CString ClockStampText(const CString& stamp);  // hh:mm:ss

// ---------------------------------------------------------------- paging
// List pages for `records` rows, `perPage` to a page: at least one.
int ListPageCount(int records, int perPage);
// "第1页/共3页 共12条" in Chinese, "1Page/3Page" otherwise (page 1-based).
CString ListPageLine(int page, int pageCount, int records);
// "第1页/共13页" in Chinese, "1Page/13Page" otherwise.
CString ListPageLineShort(int page, int pageCount);
// The paging captions of F4 and F5 for list page `page` (0-based) of `pageCount`: empty on the
// first and the last page.
void SetPagingCaptions(CColorLabel& previousKey, CColorLabel& nextKey, int page, int pageCount);
// A label's text and colours, repainted.
void SetRowLabel(CColorLabel& label, const CString& text, COLORREF textColor, COLORREF backColor);

// ---------------------------------------------------------------- cursor menus
// The cursor item red, the others navy; an item on grey counts as disabled.
constexpr COLORREF MENU_DISABLED_GREY = LABEL_GREY;
void PaintMenuCursor(std::span<CColorLabel> items, int cursor);
// The next (step 1) or previous (step -1) enabled item, wrapping; the cursor itself when no
// other item is enabled.
int StepMenuCursor(std::span<CColorLabel> items, int cursor, int step);
// The first enabled item, or 0.
int FirstMenuItem(std::span<CColorLabel> items);

// The plain page template of every page here.
constexpr UINT RECORD_PAGE_TEMPLATE = 102;
// The shown page's slow timer (2008 ms), started by the page switcher.
constexpr UINT_PTR RECORD_PAGE_TIMER_SLOW = 3;

// ---------------------------------------------------------------- looks and keys
constexpr COLORREF RECORD_TIME_GREEN = 0x00FF00;
constexpr COLORREF CAPTION_GREEN = 0x00FF00;
constexpr COLORREF LINE_MAGENTA = 0xFF00FF;
// Rows: black, no border, left-aligned with a 2-pixel inset, "宋体" 28.
constexpr LabelLook kRecordRowLook{.back = LABEL_BLACK, .border = 0, .marginX = 2, .align = LABEL_ALIGN_LEFT,
                                   .fontChinese = FONT_SONG_28, .fontOther = FONT_SONG_28};
// Menu items: white on navy, border, corners 16 x 16, centred.
constexpr LabelLook kMenuItemLook{.cornerWidth = 16, .cornerHeight = 16, .fontChinese = FONT_SONG_28,
                                  .fontOther = FONT_SONG_28};
// Titles whose font is 32 outside Chinese.
constexpr LabelLook kTitleLook32{.back = 0x0B02ED, .borderColor = 0x0B02ED, .erase = 0, .fontChinese = FONT_HEI_36,
                                 .fontOther = FONT_HEI_32, .raise = true};
constexpr SoftKeyFace kMenuPageKey{FixedText(L"菜单", L"Menu")};
constexpr SoftKeyFace kReturnKey{FixedText(L"返回", L"Return")};
constexpr SoftKeyFace kPreviousPageKey{FixedText(L"上页", L"Pre\nPage")};
constexpr SoftKeyFace kNextPageKey{FixedText(L"下页", L"Next\nPage")};

// "页面切换中，请稍候......" / "Wait for a moment......"
const wchar_t* WaitLineText();
