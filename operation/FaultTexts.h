#pragma once
// The texts that name fault codes 1 to 128. They are built into the display (none comes from
// stringbox.ini) and stand in four tables, each with its own form and its own set of codes.
// `language` is the Language index: 0 Chinese, 1 English, 2 French, 3 German, 4 Italian,
// 5 Turkish, 6 Spanish. Every lookup takes any code and any language; none returns null.
#include "platform/CString.h"

constexpr int FAULT_CODE_COUNT = 128;     // codes 1 to 128, one per fault bit
constexpr int FAULT_CODE_LIST_LAST = 117; // the code list page shows codes 1 to 117

// Active faults page: the entry of a code, " 2:发动机测速故障" for codes 1 to 59 and
// "65:DT1电磁阀线路断路" for 60 to 122. Language 0 gives the Chinese entry, any other language the
// English one for codes 1 to 59 and the Chinese one above. Empty when the code has no entry.
const wchar_t* ActiveFaultEntry(int code, int language);

// Active faults page: the text of a row. Codes 1 to 59 lead with the row's running number
// ("1、 2:Engine speed testing fault"), codes 60 to 122 show their entry alone; empty when the
// code has no entry.
CString ActiveFaultRowText(int code, int language, int runningNumber);

// Fault history, occurrence and code-query pages: "1:水平角度超出范围", Chinese in every language.
// Code 0 gives an empty text, any other code without a name a single blank " ".
const wchar_t* NumberedFaultName(int code);

// Code list page: the name alone (the page draws the number). Language 0 Chinese; any other
// language the English name for codes 1 to 59 and the Chinese name above. Empty when none.
const wchar_t* FaultCodeListName(int code, int language);

// The English name of a fault code (codes 1 to 59: "Main press sensor fault"), or null.
const wchar_t* EnglishFaultName(int code);

// Run page alarm line. Language 0: "c:name" from the Chinese table, or a single blank " " when
// the code has no entry there (the run page then shows no alarm). Languages 1 to 6: the row of
// that language's table that names the code's fault; where no row does, the code's English
// name; where there is none, "  " (" " in Spanish). Never a row that names another fault.
// Any other language gives an empty text.
const wchar_t* AlarmLineText(int code, int language);
