// The built-in fault code texts: the four tables, their edges, which codes each table has, and
// the alarm line's texts in the other languages following each code's own fault.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "operation/FaultTexts.h"

namespace {

// These values are passed as the language argument and also index the expected texts, so their
// order must match the order of each per-language list below.
constexpr int kChinese = 0;
constexpr int kEnglish = 1;
constexpr int kFrench = 2;
constexpr int kGerman = 3;
constexpr int kItalian = 4;
constexpr int kTurkish = 5;
constexpr int kSpanish = 6;
// Number of languages, used both as the size of the expected lists and as the loop bound. Raising
// it means extending each list that is written out in full in the edge cases.
constexpr int kLanguages = 7;

// The codes that have a name at all (the Chinese name shared by the tables).
const std::set<int> kNamedCodes = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  20,  21,  23,
    24,  25,  26,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  63,  64,  65,  66,  67,  68,
    69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  81,  82,  83,  84,  85,  86,  89,  90,  91,  92,
    93,  95,  96,  99,  100, 101, 102, 107, 108, 109, 110, 113, 114, 115, 116, 117, 118, 119, 120, 121,
    122};

// Building a wstring from a null pointer is undefined, so null becomes a visible marker. A lookup
// that returns null then fails its comparison with a readable text.
std::wstring Str(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(L"<null>"); }
std::wstring Num(int code) { return std::to_wstring(code); }
// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

// Selects which lookup function an edge case is checked against.
enum class Table { Active, Numbered, CodeList, Alarm };

// Gives the four lookups one signature so that a single loop can check them all. The numbered
// names take no language, so their cases expect the same text seven times.
std::wstring Lookup(Table table, int code, int language)
{
    switch (table) {
    case Table::Active:
        return Str(ActiveFaultEntry(code, language));
    case Table::Numbered:
        return Str(NumberedFaultName(code));
    case Table::CodeList:
        return Str(FaultCodeListName(code, language));
    case Table::Alarm:
        return Str(AlarmLineText(code, language));
    }
    // Reached only by a value outside the enumerators; no edge case expects this text, so such a
    // value fails.
    return L"<bad table>";
}

// Narrow text for the trace messages, which do not take the wide strings directly.
const char* TableName(Table table)
{
    switch (table) {
    case Table::Active:
        return "active faults";
    case Table::Numbered:
        return "numbered names";
    case Table::CodeList:
        return "code list";
    case Table::Alarm:
        return "alarm line";
    }
    return "?";
}

// Expected texts of one code in languages 0 to 6.
using PerLanguage = std::vector<std::wstring>;
// The count-and-value constructor makes seven copies of the text, one per language.
PerLanguage Same(const wchar_t* text) { return PerLanguage(kLanguages, text); }
// Fills all seven places with the other text, then replaces the Chinese one at index 0. It suits
// codes where only Chinese and English texts exist and the remaining languages show the English
// one.
PerLanguage ChineseElse(const wchar_t* chinese, const wchar_t* other)
{
    PerLanguage texts(kLanguages, other);
    texts[kChinese] = chinese;
    return texts;
}
// The alarm line of a code that the other languages do not name.
PerLanguage AlarmUnnamedElsewhere(const wchar_t* chinese)
{
    // The blank is two spaces in most languages but one space in Spanish. The comparisons are
    // exact, so the two must be kept apart.
    PerLanguage texts(kLanguages, L"  ");
    texts[kChinese] = chinese;
    texts[kSpanish] = L" ";
    return texts;
}

// The expected list needs an element for each language from 0 to 6, because the test indexes it
// without a bounds check.
struct EdgeCase {
    Table table;
    int code;
    PerLanguage expected;
};

// The codes sit where the tables change behaviour: 0 below the first code, 18 without a name, 59
// and 60 where English entries end on the active page, 110 to 113 where the code list ends. Others
// pin single spellings that differ between tables, such as the space in "9 :" or the missing colon
// after 22 on the alarm line.
std::vector<EdgeCase> EdgeCases()
{
    // Code 1 shows why each table needs its own expectation: the active page says the angle is
    // over 5°, the numbered names and the code list say it is out of range, and the alarm line
    // tells the operator to level the vehicle.
    return {
        // active faults page
        {Table::Active, 0, Same(L"")},
        {Table::Active, 1, ChineseElse(L" 1:水平角度超过5°", L" 1:Horizontal angle over 5.0")},
        {Table::Active, 2, ChineseElse(L" 2:发动机测速故障", L" 2:Engine speed testing fault")},
        {Table::Active, 18, Same(L"")},
        {Table::Active, 41, ChineseElse(L" 41:横向角度超过3°", L" 41:Vertical angle over 3.0")},
        {Table::Active, 44, ChineseElse(L" 44:主压力传感器损坏或线路故障", L" 44:Main press sensor fault")},
        {Table::Active, 47, ChineseElse(L" 47:温度传感器1损坏或线路故障", L" 47:Temperature sensor 1 fault ")},
        {Table::Active, 50, ChineseElse(L" 50:电源电压过高", L" 50:The Voltage of power is too high")},
        {Table::Active, 59, ChineseElse(L" 59:右后支腿离地", L" 59:Leg of right-real ground")},
        {Table::Active, 60, Same(L"60:油位一级报警")},
        {Table::Active, 62, Same(L"")},
        {Table::Active, 65, Same(L"65:DT1电磁阀线路断路")},
        {Table::Active, 91, Same(L"91:机械式编码器信号丢失")},
        {Table::Active, 113, Same(L"113:机械式编码器信号丢失")},
        {Table::Active, 122, Same(L"122:液压油位传感器损坏或线路故障")},
        // numbered names: Chinese whatever the language
        {Table::Numbered, 0, Same(L"")},
        {Table::Numbered, 1, Same(L"1:水平角度超出范围")},
        {Table::Numbered, 2, Same(L"2:发动机测速故障")},
        {Table::Numbered, 9, Same(L"9 :2#臂架打开电磁阀或线路故障")},
        {Table::Numbered, 18, Same(L" ")},
        {Table::Numbered, 22, Same(L"22:")},
        {Table::Numbered, 30, Same(L"30:")},
        {Table::Numbered, 41, Same(L"41:垂直角度超出范围")},
        {Table::Numbered, 44, Same(L"44:主压力传感器损坏或线路故障！")},
        {Table::Numbered, 50, Same(L"50:电源电压过高")},
        {Table::Numbered, 62, Same(L"62:")},
        {Table::Numbered, 65, Same(L"65:DT1电磁阀线路断路")},
        {Table::Numbered, 91, Same(L"91:")},
        {Table::Numbered, 93, Same(L"93:")},
        {Table::Numbered, 111, Same(L" ")},
        {Table::Numbered, 113, Same(L"113:机械式编码器信号丢失")},
        // code list page
        {Table::CodeList, 0, Same(L"")},
        {Table::CodeList, 1, ChineseElse(L"水平角度超出范围", L"Horizontal angle over 5.0")},
        {Table::CodeList, 2, ChineseElse(L"发动机测速故障", L"Engine speed testing fault")},
        {Table::CodeList, 18, Same(L"")},
        {Table::CodeList, 44, ChineseElse(L"主压力传感器损坏或线路故障！", L"Main press sensor fault")},
        {Table::CodeList, 50, ChineseElse(L"电源电压过高", L"The voltage of power is too high")},
        {Table::CodeList, 65, Same(L"DT1电磁阀线路断路")},
        {Table::CodeList, 91, Same(L"机械式编码器信号丢失")},
        {Table::CodeList, 110, Same(L"喇叭线路短路")},
        {Table::CodeList, 111, Same(L"")},
        {Table::CodeList, 113, Same(L"")},
        {Table::CodeList, 117, Same(L"")},
        {Table::CodeList, 118, Same(L"")},
        // alarm line
        {Table::Alarm, 0, AlarmUnnamedElsewhere(L" ")},
        {Table::Alarm, 1,
         {L"1:水平角度过大,请收回臂架,调平车体", L"Horizontal angle over 5.0", L"Angle horizontal plus",
          L"Horizontal angle overrun", L"angolo orizontale più", L"Horizontal angle over 5.0",
          L"Horizontal angle overrun"}},
        {Table::Alarm, 2,
         {L"2:发动机测速故障", L"Engine speed testing fault", L"Faute d'essais de vitesse de moteur",
          L"Motor Geschwindigkeit Messen Fehler", L"motore velocità test errore", L"Engine speed testing fault",
          L"Fallo prueba velocidad motor"}},
        {Table::Alarm, 9, {L"9 :2#臂架打开电磁阀或线路故障", L"Open valve of second boom fault",
                           L"Faute de 2# étendue Solenoid Valve ou circuit",
                           L"2#Arm elektromagnetische Ventil ?ffnen oder Kabel Fehler", L"Open valve of second boom fault",
                           L"Open valve of second boom fault", L"Open valve of second boom fault"}},
        {Table::Alarm, 18, AlarmUnnamedElsewhere(L" ")},
        {Table::Alarm, 22,
         {L"22五十铃升速故障:", L"Speed up fault", L"Faute d'accélération", L"hochbringen Fehler",
          L"errore velocità accelerare", L"Speed up fault", L"Fallo Subir Velocidad"}},
        {Table::Alarm, 30, AlarmUnnamedElsewhere(L"30:KAVO通讯故障")},
        {Table::Alarm, 41,
         {L"41:垂直角度过大,请收回臂架,调平车体", L"Vertical angle over 3.0", L"angle vertical plus",
          L"Vertical angle overrun", L"angolo verticale più", L"Vertical angle over 3.0", L"Vertical angle overrun"}},
        {Table::Alarm, 44, ChineseElse(L"44:主压力传感器损坏或线路故障！", L"Main press sensor fault")},
        {Table::Alarm, 50, ChineseElse(L"50:电源电压过高", L"The Voltage of power is too high")},
        {Table::Alarm, 60, AlarmUnnamedElsewhere(L"60:油位一级报警")},
        {Table::Alarm, 62, AlarmUnnamedElsewhere(L"62:")},
        {Table::Alarm, 65, AlarmUnnamedElsewhere(L"65:DT1电磁阀线路断路")},
        {Table::Alarm, 80, AlarmUnnamedElsewhere(L"80")},
        {Table::Alarm, 91, AlarmUnnamedElsewhere(L"91")},
        {Table::Alarm, 93, AlarmUnnamedElsewhere(L"93")},
        {Table::Alarm, 112, AlarmUnnamedElsewhere(L"112")},
        {Table::Alarm, 113, AlarmUnnamedElsewhere(L"113:机械式编码器信号丢失")},
        {Table::Alarm, 122, AlarmUnnamedElsewhere(L"122:液压油位传感器损坏或线路故障")},
    };
}

// Every edge case runs in all seven languages, so a text that wrongly varies by language, or fails
// to vary, is caught as well.
TEST(FaultTextEdges, EachTableGivesItsTextForTheEdgeCodesInEveryLanguage)
{
    for (const EdgeCase& c : EdgeCases()) {
        for (int language = 0; language < kLanguages; ++language) {
            // The trace names table, code and language, since one assertion serves all
            // combinations.
            SCOPED_TRACE(::testing::Message() << TableName(c.table) << ", code " << c.code << ", language " << language);
            EXPECT_EQ(Lookup(c.table, c.code, language), c.expected[static_cast<size_t>(language)]);
        }
    }
}

// Code 122 is the last one with a text, yet the fault bits go on to FAULT_CODE_COUNT. The codes
// between can still become active and must give each table's own blank.
TEST(FaultTextEdges, CodesAbove122HaveNoTextInAnyTable)
{
    for (int code = 123; code <= FAULT_CODE_COUNT; ++code) {
        for (int language = 0; language < kLanguages; ++language) {
            SCOPED_TRACE(::testing::Message() << "code " << code << ", language " << language);
            EXPECT_EQ(Str(ActiveFaultEntry(code, language)), L"");
            // The running number is dropped together with the entry, so the row is empty and not
            // "1、".
            EXPECT_EQ(ActiveFaultRowText(code, language, 1), CString(L""));
            // The blank differs by table: a single space here, an empty string on the active page
            // and in the code list.
            EXPECT_EQ(Str(NumberedFaultName(code)), L" ");
            EXPECT_EQ(Str(FaultCodeListName(code, language)), L"");
            // One space in Chinese and Spanish, two in English, French, German, Italian and
            // Turkish.
            const wchar_t* alarmBlank = language == kChinese || language == kSpanish ? L" " : L"  ";
            EXPECT_EQ(Str(AlarmLineText(code, language)), alarmBlank);
        }
    }
}

TEST(FaultTextEdges, CodesOutsideTheFaultBitsBehaveLikeCodesWithoutAName)
{
    // -1 and 129 lie just outside the range on either side. INT_MIN and INT_MAX would expose a
    // lookup that computes an index from the code before checking it.
    for (int code : {-1, -128, INT_MIN, 129, 1000, INT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        EXPECT_EQ(Str(ActiveFaultEntry(code, kEnglish)), L"");
        EXPECT_EQ(ActiveFaultRowText(code, kChinese, 1), CString(L""));
        EXPECT_EQ(Str(NumberedFaultName(code)), L" ");
        EXPECT_EQ(Str(FaultCodeListName(code, kChinese)), L"");
        EXPECT_EQ(Str(AlarmLineText(code, kChinese)), L" ");
        // The alarm line keeps its per-language blank even for codes out of range, so German gives
        // two spaces and Spanish one.
        EXPECT_EQ(Str(AlarmLineText(code, kGerman)), L"  ");
        EXPECT_EQ(Str(AlarmLineText(code, kSpanish)), L" ");
    }
}

TEST(FaultTextEdges, LanguageIndexesAboveSixReadAsEnglishExceptOnTheAlarmLine)
{
    // 7 is the first index past Spanish and 255 the largest value a byte can hold.
    for (int language : {7, 8, 200, 255}) {
        SCOPED_TRACE(::testing::Message() << "language " << language);
        EXPECT_EQ(Str(ActiveFaultEntry(2, language)), L" 2:Engine speed testing fault");
        // The small v in "voltage" belongs to the code list; the active page writes "Voltage" for
        // the same code.
        EXPECT_EQ(Str(FaultCodeListName(50, language)), L"The voltage of power is too high");
        // Takes no language, so it is simply expected to stay Chinese.
        EXPECT_EQ(Str(NumberedFaultName(2)), L"2:发动机测速故障");
        // An unknown language gives an empty string here, not the English text and not one of the
        // blanks.
        EXPECT_EQ(Str(AlarmLineText(2, language)), L"");
        // Code 65 has no name in the other languages, but the result is still empty and not two
        // spaces: the language decides before the code does.
        EXPECT_EQ(Str(AlarmLineText(65, language)), L"");
    }
    // A negative index counts as unknown too.
    EXPECT_EQ(Str(AlarmLineText(2, -1)), L"");
}

// ---- the row text of the active faults page

struct RowCase {
    // The running number is the fault's place among the rows shown and is independent of the code,
    // so the cases use different values for the two.
    int code;
    int language;
    int runningNumber;
    const wchar_t* expected;
};

// For codes up to 59 the row is the running number, the mark "、" and the table entry. The entry
// brings its own leading space: 1 and " 2:Engine speed testing fault" give "1、 2:Engine speed
// testing fault". From code 60 on, the entry is the whole row.
TEST(ActiveFaultRow, CodesUpTo59LeadWithTheRunningNumberAndLaterCodesDoNot)
{
    // Codes 59 and 60 stand on the two sides of the change. Code 122 checks that the last entry
    // follows the later form.
    const RowCase cases[] = {
        {2, kEnglish, 1, L"1、 2:Engine speed testing fault"},
        {2, kChinese, 1, L"1、 2:发动机测速故障"},
        {7, kChinese, 6, L"6、 7:1#臂架打开电磁阀或线路故障"},
        {59, kTurkish, 10, L"10、 59:Leg of right-real ground"},
        {50, kSpanish, 7, L"7、 50:The Voltage of power is too high"},
        {60, kChinese, 3, L"60:油位一级报警"},
        {65, kEnglish, 3, L"65:DT1电磁阀线路断路"},
        {122, kFrench, 5, L"122:液压油位传感器损坏或线路故障"},
        {18, kChinese, 1, L""},  // no entry: no running number either
        {62, kEnglish, 2, L""},
        {0, kChinese, 1, L""},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << ", language " << c.language);
        // Both sides are CString, so the texts are compared and not their addresses.
        EXPECT_EQ(ActiveFaultRowText(c.code, c.language, c.runningNumber), CString(c.expected));
    }
}

// ---- which codes each table has, and the form of its entries

TEST(FaultTextPresence, EveryCodeUpTo122HasExactlyTheEntriesOfItsTables)
{
    // 91, 92 and 93 are named codes as well, because other tables do name them; 22, 30 and 62 are
    // not. Hence both sets are asked below.
    const std::set<int> numberOnlyNames = {22, 30, 62, 91, 92, 93};  // "22:" in the numbered names
    // The alarm line shows just the digits for these, without a colon. 91 to 93 are in the named
    // set too, so this set has to be tested first.
    const std::set<int> bareAlarmNumbers = {80, 87, 88, 91, 92, 93, 94, 97, 98, 103, 104, 105, 106, 111, 112};
    // Codes outside the named set that still have more than the bare number on the alarm line. For
    // 62 the extra is only the colon, "62:".
    const std::set<int> extraAlarmEntries = {22, 30, 62};

    // Walks each code once and checks its entry in all four tables against the sets above. A text
    // added to or removed from a table therefore needs the matching set changed too.
    for (int code = 1; code <= 122; ++code) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        const bool named = kNamedCodes.count(code) > 0;

        const std::wstring activeChinese = Str(ActiveFaultEntry(code, kChinese));
        const std::wstring activeEnglish = Str(ActiveFaultEntry(code, kEnglish));
        if (named) {
            // Active entries have a leading space up to code 59 and none after it: code 7 gives "
            // 7:" and code 60 gives "60:".
            const std::wstring prefix = (code <= 59 ? L" " : L"") + Num(code) + L":";
            EXPECT_TRUE(StartsWith(activeChinese, prefix)) << "active Chinese";
            EXPECT_TRUE(StartsWith(activeEnglish, prefix)) << "active English";
            // Longer than the prefix means that a name really follows the colon.
            EXPECT_GT(activeChinese.size(), prefix.size());
            // Checked in both directions: up to 59 the two texts must differ, and from 60 on the
            // English lookup must return the Chinese text.
            EXPECT_EQ(activeEnglish != activeChinese, code <= 59) << "English entry only for codes 1 to 59";
        } else {
            EXPECT_EQ(activeChinese, L"");
            EXPECT_EQ(activeEnglish, L"");
        }

        const std::wstring numbered = Str(NumberedFaultName(code));
        if (named || numberOnlyNames.count(code)) {
            // Code 9 is the only one written with a space before the colon.
            const std::wstring prefix = Num(code) + (code == 9 ? L" :" : L":");
            EXPECT_TRUE(StartsWith(numbered, prefix)) << "numbered";
            // Also two-way: 22 must be exactly "22:", while 21 must have a name after "21:".
            EXPECT_EQ(numbered == prefix, numberOnlyNames.count(code) > 0) << "numbered name held only the number";
        } else {
            EXPECT_EQ(numbered, L" ");
        }

        const std::wstring listChinese = Str(FaultCodeListName(code, kChinese));
        const std::wstring listEnglish = Str(FaultCodeListName(code, kEnglish));
        // The code list stops at 112, so the named codes 113 to 122 must come back empty here
        // although the other tables have them.
        if (named && code <= 112) {
            EXPECT_NE(listChinese, L"");
            EXPECT_EQ(listEnglish != listChinese, code <= 59) << "English name only for codes 1 to 59";
        } else {
            EXPECT_EQ(listChinese, L"");
            EXPECT_EQ(listEnglish, L"");
        }

        const std::wstring alarm = Str(AlarmLineText(code, kChinese));
        // The order of these branches matters. Code 91 is named, but its alarm text is just "91"
        // and would fail the check for something after the number.
        if (bareAlarmNumbers.count(code)) {
            EXPECT_EQ(alarm, Num(code));
        } else if (named || extraAlarmEntries.count(code)) {
            // Only the digits are compared, not a colon, because code 22 has none after its number
            // and code 9 has a space before it.
            EXPECT_TRUE(StartsWith(alarm, Num(code))) << "Chinese alarm";
            EXPECT_NE(alarm, Num(code));
        } else {
            // Left for this branch are 18, 19, 27, 28, 29 and 79.
            EXPECT_EQ(alarm, L" ");
        }
    }
}

// The tables share their Chinese names: a slip in one copy shows up against the others.
TEST(FaultTextPresence, TheTablesAgreeOnEachCodesName)
{
    // Takes one plain name per code and rebuilds the entries of the other tables from it. The
    // exceptions below are codes whose wording differs between the tables.
    for (int code : kNamedCodes) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        const std::wstring numbered = Str(NumberedFaultName(code));
        std::wstring name;
        // The code list holds names without a number and so serves as the reference, but it ends
        // at 112. Later codes take the name from the numbered table instead.
        if (code <= 112) {
            name = Str(FaultCodeListName(code, kChinese));
            if (code == 9) {
                EXPECT_EQ(numbered, L"9 :" + name);
            } else if (code >= 91 && code <= 93) {
                // These three have a name in the code list but only the number in the numbered
                // names.
                EXPECT_EQ(numbered, Num(code) + L":");
            } else {
                EXPECT_EQ(numbered, Num(code) + L":" + name);
            }
        } else {
            // A failure ends the whole test here, because cutting off a prefix that is not there
            // would give a meaningless name. For 113 the prefix "113:" is 3 + 1 = 4 characters
            // long.
            ASSERT_TRUE(StartsWith(numbered, Num(code) + L":"));
            name = numbered.substr(Num(code).size() + 1);
        }

        // The active page words 1 and 41 with the limit in degrees and leaves out the final "！" of
        // 44, so these cannot be built from the shared name.
        if (code != 1 && code != 41 && code != 44) {
            EXPECT_EQ(Str(ActiveFaultEntry(code, kChinese)), (code <= 59 ? L" " : L"") + Num(code) + L":" + name);
        }

        const std::wstring alarm = Str(AlarmLineText(code, kChinese));
        if (code >= 91 && code <= 93) {
            EXPECT_EQ(alarm, Num(code));
        } else if (code != 1 && code != 41) {
            // The alarm line repeats the numbered name in full, including the odd "9 :". Codes 1
            // and 41 are left out because their alarm texts add an instruction.
            EXPECT_EQ(alarm, numbered);
        }

        // Code 50 differs only in one capital, "Voltage" against "voltage", which is enough to
        // fail an exact comparison.
        if (code <= 59 && code != 50) {
            EXPECT_EQ(Str(ActiveFaultEntry(code, kEnglish)),
                      L" " + Num(code) + L":" + Str(FaultCodeListName(code, kEnglish)));
        }
        // Without English texts from 60 on, both lookups must fall back to Chinese. For codes
        // above 112 the code list has neither, so two empty strings are compared.
        if (code >= 60) {
            EXPECT_EQ(Str(ActiveFaultEntry(code, kEnglish)), Str(ActiveFaultEntry(code, kChinese)));
            EXPECT_EQ(Str(FaultCodeListName(code, kEnglish)), Str(FaultCodeListName(code, kChinese)));
        }
    }
}

// Callers can use the returned pointers without a null check for codes 0 to FAULT_CODE_COUNT in
// the seven languages; blanks are real strings.
TEST(FaultTextPresence, EveryCodeInEveryLanguageGivesAText)
{
    for (int code = 0; code <= FAULT_CODE_COUNT; ++code) {
        for (int language = 0; language < kLanguages; ++language) {
            SCOPED_TRACE(::testing::Message() << "code " << code << ", language " << language);
            // The raw pointer is tested because Str would hide a null behind its marker text.
            ASSERT_NE(ActiveFaultEntry(code, language), nullptr);
            ASSERT_NE(NumberedFaultName(code), nullptr);
            ASSERT_NE(FaultCodeListName(code, language), nullptr);
            ASSERT_NE(AlarmLineText(code, language), nullptr);
            const CString row = ActiveFaultRowText(code, language, 1);
            // The row is empty exactly when the entry is. For code 18 this rules out a lone "1、",
            // for code 2 a lost text.
            EXPECT_EQ(row.IsEmpty(), Str(ActiveFaultEntry(code, language)).empty());
        }
    }
}

// ---- the alarm line in the other languages names each code's own fault

// Languages 1 to 4 and 6 in this order; Turkish reads the English table.
constexpr int kAlarmLanguages[] = {kEnglish, kFrench, kGerman, kItalian, kSpanish};
// Must equal the number of elements in the array above; it sizes the marks of each row and bounds
// the loop over both.
constexpr int kAlarmLanguageCount = 5;

// Codes whose fault a row of the tables names: a part of the text that names the fault, per
// language above.
struct AlarmRowCase {
    // The marks follow the order of kAlarmLanguages, not the language index: mark[4] is the
    // Spanish one, although Spanish is language 6.
    int code;
    const wchar_t* mark[kAlarmLanguageCount];
};

// Each mark is searched as an exact part of the text, with case and spacing, as in the two spaces
// of code 59. Where a language has no translation the mark is the English wording. Marks of
// related faults keep the part that tells them apart, such as "1#" and "2#" for the booms or
// "alarm" and "lift off" for the legs.
const AlarmRowCase kAlarmRowCases[] = {
    {1, {L"Horizontal angle", L"horizontal", L"Horizontal", L"orizontale", L"Horizontal"}},
    {2, {L"Engine speed", L"moteur", L"Motor", L"motore", L"motor"}},
    {3, {L"Inclination", L"inclinaison", L"Inclination", L"inclinazione", L"Inclinación"}},
    {4, {L"Can Raido", L"CAN", L"Can Raido", L"Can Raido", L"Can Raido"}},
    {5, {L"levo", L"levo", L"levo", L"levo", L"levo"}},
    {6, {L"dextral", L"dextral", L"dextral", L"dextral", L"dextral"}},
    {7, {L"Open valve of first", L"1# étendue", L"1#Arm elektromagnetische Ventil ?ffnen", L"Open valve of first", L"Open valve of first"}},
    {8, {L"Close valve of first", L"1# récupéré", L"1#Arm elektromagnetische Ventil zurück", L"Close valve of first", L"Close valve of first"}},
    {9, {L"Open valve of second", L"2# étendue", L"2#Arm elektromagnetische Ventil ?ffnen", L"Open valve of second", L"Open valve of second"}},
    {10, {L"Close valve of second", L"2# récupéré", L"2#Arm elektromagnetische Ventil zurück", L"Close valve of second", L"Close valve of second"}},
    {11, {L"Open valve of third", L"3# étendue", L"3#Arm elektromagnetische Ventil ?ffnen", L"Open valve of third", L"Open valve of third"}},
    {12, {L"Close valve of third", L"3# récupéré", L"3#Arm elektromagnetische Ventil zurück", L"Close valve of third", L"Close valve of third"}},
    {13, {L"Open valve of fourth", L"4# étendue", L"4#Arm elektromagnetische Ventil ?ffnen", L"Open valve of fourth", L"Open valve of fourth"}},
    {14, {L"Close valve of fourth", L"4# récupéré", L"4#Arm elektromagnetische Ventil zurück", L"Close valve of fourth", L"Close valve of fourth"}},
    {15, {L"Open valve of fifth", L"5# étendue", L"5#Arm elektromagnetische Ventil ?ffnen", L"Open valve of fifth", L"Open valve of fifth"}},
    {16, {L"Close valve of fifth", L"5# récupéré", L"5#Arm elektromagnetische Ventil zurück", L"Close valve of fifth", L"Close valve of fifth"}},
    {17, {L"GPS receive", L"réception de GPS", L"Datenempfang", L"riceve", L"recepción"}},
    {20, {L"Coder communication", L"code de rotation", L"Rotations Umsetzer", L"coder communicazione", L"Comunicación encoder"}},
    {21, {L"Power divider speed", L"diviseur de puissance", L"Fahrgetriebe", L"potere deviatore", L"Divisor de Potencia"}},
    {22, {L"Speed up", L"accélération", L"hochbringen", L"accelerare", L"Subir Velocidad"}},
    {23, {L"Approach switch 1", L"intérupteur 1", L"SQ1", L"Approach switch 1", L"Approach switch 1"}},
    {24, {L"Approach switch 2", L"intérupteur 2", L"SQ2", L"Approach switch 2", L"Approach switch 2"}},
    {25, {L"Approach switch 3", L"intérupteur 3", L"SQ3", L"Approach switch 3", L"Approach switch 3"}},
    {26, {L"Approach switch 4", L"intérupteur 4", L"SQ4", L"Approach switch 4", L"Approach switch 4"}},
    {31, {L"init parameter", L"init parameter", L"init parameter", L"init parameter", L"init parameter"}},
    {33, {L"Boom movement", L"flèche", L"Armbewegung", L"Braccio", L"pluma"}},
    {34, {L"Leg movement", L"soutien", L"Abstützung Bewegung", L"stabilizzatore", L"Pata"}},
    {35, {L"Left rotate", L"gauche", L"linksseitig", L"sinistro", L"izquierda"}},
    {36, {L"Right rotate", L"droite", L"Rechtsseitig", L"destro", L"derecha"}},
    {37, {L"Gear", L"Gear", L"Gang", L"marcia", L"Marcha"}},
    {38, {L"Power divider on travel", L"Power divider on travel", L"Power divider on travel", L"Power divider on travel", L"Power divider on travel"}},
    {39, {L"Emergency", L"urgent", L"Notstop", L"emergenza", L"Emergencia"}},
    {40, {L"Overspeed", L"Survitesse", L"Overspeed", L"ecessiva", L"Sobre Regimen"}},
    {41, {L"Vertical angle", L"vertical", L"Vertical", L"verticale", L"Vertical"}},
    {42, {L"First maintain", L"Première maintenance", L"erste Wartung", L"prima manutenzione", L"primer mantenimiento"}},
    {43, {L"hydraulic oil", L"huile hydraulique", L"hydraulisches", L"idraulico", L"hidráulico"}},
    {45, {L"oil is low", L"trop bas", L"zu niedrig", L"bassa", L"muy baja"}},
    {46, {L"oil is high", L"oil is high", L"zu hoch", L"alta", L"muy alta"}},
    {47, {L"Sensor1", L"Capteur1", L"Sensor1", L"Sensor1", L"Sensor1"}},
    {49, {L"Sensor2", L"Capteur2", L"Sensor2", L"Sensor2", L"Sensor2"}},
    {51, {L"back left leg", L"gauche AR", L"Links-hintere Abstützung Druck", L"back left leg", L"back left leg"}},
    {52, {L"back right leg", L"droite AR", L"Rechts-hintere Abstützung Druck", L"back right leg", L"back right leg"}},
    {53, {L"front right leg", L"droite AV", L"Rechts-Vorne Abstützung Druck", L"front right leg", L"front right leg"}},
    {54, {L"Front left leg alarm", L"Alarme de soutien gauche AV", L"Links-vorne Abstützung Warnung", L"Front left leg alarm", L"Front left leg alarm"}},
    {55, {L"Front left leg lift off", L"gauche AV indépendant", L"Links-vorne Abstützung aus Boden", L"Front left leg lift off", L"Front left leg lift off"}},
    {56, {L"Back left leg alarm", L"Alarme de soutien gauche AR", L"Links-hintere Abstützung Warnung", L"Back left leg alarm", L"Back left leg alarm"}},
    {57, {L"Back left leg lift off", L"gauche AR indépendant", L"Links-hintere Abstützung aus Boden", L"Back left leg lift off", L"Back left leg lift off"}},
    {58, {L"Back right leg alarm", L"Alarme de soutien droite AR", L"Rechts-hintere Abstützung Warnung", L"Back right leg alarm", L"Back right leg alarm"}},
    {59, {L"Back right leg  lift off", L"droite AR indépendant", L"Rechts-hintere Abstützung aus Boden", L"Back right leg  lift off", L"Back right leg  lift off"}},
};

// Codes with an English name whose fault no row names: that name in every language.
const std::map<int, std::wstring> kEnglishNameCases = {
    {32, L"Open valve of sixth boom fault"},
    {44, L"Main press sensor fault"},
    {48, L"Bus communication fault, please rapid contact us"},
    {50, L"The Voltage of power is too high"},
};

// Every code 1 to 128 in languages 1 to 6: the row that names the code's fault, else its English
// name, else the blank ("  ", " " in Spanish). The rows of faults without a code of their own
// (29 GPS send, 44 and 48 diesel temperatures, 60 and 61 the front right leg, 62 and 63 GPS
// errors, 64 GPS communication) are never shown for the code of their number.
TEST(AlarmLineMeaning, EveryCodeShowsItsOwnFaultItsEnglishNameOrNothingInEveryLanguage)
{
    // Indexes the cases by code for the loop below. The pointers stay valid because the array
    // lives as long as the program; if a code were listed twice, the later row would replace the
    // earlier.
    std::map<int, const AlarmRowCase*> rows;
    for (const AlarmRowCase& c : kAlarmRowCases)
        rows[c.code] = &c;
    for (int code = 1; code <= FAULT_CODE_COUNT; ++code) {
        // i picks the mark and, through kAlarmLanguages, the language, so the two always belong
        // together.
        for (int i = 0; i < kAlarmLanguageCount; ++i) {
            const int language = kAlarmLanguages[i];
            SCOPED_TRACE(::testing::Message() << "code " << code << ", language " << language);
            const std::wstring text = Str(AlarmLineText(code, language));
            // The three branches split the codes completely: a row of marks, an English name shown
            // in every language, or the blank. A code that gains a text must move to one of the
            // first two lists.
            if (rows.count(code)) {
                // The lookup with [] is guarded by the count above; for a missing code it would
                // insert a null pointer. Only part of the text is compared, so rewording around
                // the mark does not break the test.
                EXPECT_NE(text.find(rows[code]->mark[i]), std::wstring::npos)
                    << "text: " << ::testing::PrintToString(text);
            } else if (kEnglishNameCases.count(code)) {
                // Here the full text must match: code 44 reads "Main press sensor fault" in French
                // and German too.
                EXPECT_EQ(text, kEnglishNameCases.at(code));
            } else {
                EXPECT_EQ(text, language == kSpanish ? L" " : L"  ");
            }
        }
    }
}

// No row is shown for two codes (the stored tables hold "GPS Error!" twice, at 62 and 63).
TEST(AlarmLineMeaning, NoTwoCodesShareATextInALanguage)
{
    // Starts at English because the Chinese texts carry their code number. Turkish is included
    // here although it has no marks of its own.
    for (int language = 1; language < kLanguages; ++language) {
        // A fresh map per language, since the same English text may rightly appear for one code in
        // several languages.
        std::map<std::wstring, int> seen;
        for (int code = 1; code <= FAULT_CODE_COUNT; ++code) {
            const std::wstring text = Str(AlarmLineText(code, language));
            // Many codes share the blanks, so these would be reported as duplicates.
            if (text == L"  " || text == L" ")
                continue;
            // When the text is already there, emplace changes nothing and returns the existing
            // entry, so it->second is the earlier code for the message.
            const auto [it, inserted] = seen.emplace(text, code);
            EXPECT_TRUE(inserted) << "language " << language << ": codes " << it->second << " and " << code
                                  << " both show " << ::testing::PrintToString(text);
        }
    }
}

// Stands in for a Turkish column in the marks: if every text equals the English one, the checks
// made for English hold for Turkish as well.
TEST(AlarmLineMeaning, TurkishReadsTheEnglishTable)
{
    // Starts at 0 to include the blank of the code below the first fault.
    for (int code = 0; code <= FAULT_CODE_COUNT; ++code)
        EXPECT_EQ(Str(AlarmLineText(code, kTurkish)), Str(AlarmLineText(code, kEnglish))) << "code " << code;
}

}  // namespace
