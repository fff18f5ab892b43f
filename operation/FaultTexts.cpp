// The fault code texts, kept exactly as the display shows them (odd spellings, blanks and
// full-width punctuation included). Each table lists only the codes it has; a lookup by code
// goes through an index built at compile time.
#include "operation/FaultTexts.h"

#include <array>
#include <cstddef>
#include <cwchar>
#include <string>

namespace {

// Codes 1 to 59 have an English entry on the active faults page and an English name in the
// code list; their active-fault entries lead with a blank.
constexpr int kLastEnglishCode = 59;
// The alarm line tables of the other languages have 64 rows.
constexpr int kAlarmRowCount = 64;

// ---- active faults page: the entry in Chinese and in English (nullptr: the Chinese entry)
struct ActiveFaultRow {
    // The key of the row: the codes have gaps, so a code is not the row's place in the table.
    int code;
    const wchar_t* chinese;
    // Must be set for codes up to kLastEnglishCode and nullptr above it; EnglishWhereExpected
    // stops the build otherwise.
    const wchar_t* english;
};

// Rows must stand in strictly ascending order of code, which a static_assert below checks. Codes
// without a row, such as 18, 22, 30 or 62, give no entry on the page. The number inside the text
// is part of the literal and is not built from the code field, so both have to be changed
// together.
constexpr ActiveFaultRow kActiveFaultTexts[] = {
    {1, L" 1:水平角度超过5°", L" 1:Horizontal angle over 5.0"},
    {2, L" 2:发动机测速故障", L" 2:Engine speed testing fault"},
    {3, L" 3:倾角传感器通讯或线路故障", L" 3:Inclination sensor communicate fault"},
    {4, L" 4:Can遥控器通讯或线路故障", L" 4:Can Raido control communicate fault"},
    {5, L" 5:臂架左旋转电磁阀或线路故障", L" 5:Boom levo valve fault"},
    {6, L" 6:臂架右旋转电磁阀或线路故障", L" 6:Boom dextral valve fault"},
    {7, L" 7:1#臂架打开电磁阀或线路故障", L" 7:Open valve of first boom fault"},
    {8, L" 8:1#臂架收回电磁阀或线路故障", L" 8:Close valve of first boom fault"},
    {9, L" 9:2#臂架打开电磁阀或线路故障", L" 9:Open valve of second boom fault"},
    {10, L" 10:2#臂架收回电磁阀或线路故障", L" 10:Close valve of second boom fault"},
    {11, L" 11:3#臂架打开电磁阀或线路故障", L" 11:Open valve of third boom fault"},
    {12, L" 12:3#臂架收回电磁阀或线路故障", L" 12:Close valve of third boom fault"},
    {13, L" 13:4#臂架打开电磁阀或线路故障", L" 13:Open valve of fourth boom fault"},
    {14, L" 14:4#臂架收回电磁阀或线路故障", L" 14:Close valve of fourth boom fault"},
    {15, L" 15:5#臂架打开电磁阀或线路故障", L" 15:Open valve of fifth boom fault"},
    {16, L" 16:5#臂架收回电磁阀或线路故障", L" 16:Close valve of fifth boom fault"},
    {17, L" 17:GPS接收或发送数据错误", L" 17:GPS receive or send data fault"},
    {20, L" 20:机械式编码器故障预警", L" 20:Coder communication fault"},
    {21, L" 21:分动箱测速或线路故障", L" 21:Power divider speed testing fault"},
    {23, L" 23:SQ1或线路故障", L" 23:Approach switch 1 fault(SQ1)"},
    {24, L" 24:SQ2或线路故障", L" 24:Approach switch 2 fault(SQ2)"},
    {25, L" 25:SQ3或线路故障", L" 25:Approach switch 3 fault(SQ3)"},
    {26, L" 26:SQ4或线路故障", L" 26:Approach switch 4 fault(SQ4)"},
    {31, L" 31:警告：初始参数配置错误！请重新配置", L" 31:Warning: Initial parameter config fault!Please newly config"},
    {32, L" 32:6#臂架打开电磁阀或线路故障", L" 32:Open valve of sixth boom fault"},
    {33, L" 33:禁止臂架动作", L" 33:Boom movement forbidden"},
    {34, L" 34:禁止支腿动作", L" 34:Leg movement forbidden"},
    {35, L" 35:旋转左限位", L" 35:Left rotate limeted"},
    {36, L" 36:旋转右限位", L" 36:Right rotate limited"},
    {37, L" 37:档位挂错", L" 37:Gear rate wrong"},
    {38, L" 38:分动箱在行驶位置", L" 38:Power divider on travel"},
    {39, L" 39:紧急停止", L" 39:Urgency Stop"},
    {40, L" 40:超速", L" 40:Overspeed"},
    {41, L" 41:横向角度超过3°", L" 41:Vertical angle over 3.0"},
    {42, L" 42:首次保养", L" 42:First maintain"},
    {43, L" 43:更换液压油", L" 43:Replacing hydraulic oil"},
    {44, L" 44:主压力传感器损坏或线路故障", L" 44:Main press sensor fault"},
    {45, L" 45:油温过低，预热或低排量泵送", L" 45:Temperature of oil is low"},
    {46, L" 46:油温过高，暂停泵送", L" 46:Temperature of oil is high"},
    {47, L" 47:温度传感器1损坏或线路故障", L" 47:Temperature sensor 1 fault "},
    {48, L" 48:KORA1与KORA2通讯故障", L" 48:Bus communication fault, please rapid contact us"},
    {49, L" 49:温度传感器2损坏或线路故障", L" 49:Temperature sensor 2 fault "},
    {50, L" 50:电源电压过高", L" 50:The Voltage of power is too high"},
    {51, L" 51:左后支腿受力不够", L" 51:Leg of left-real not enough "},
    {52, L" 52:右后支腿受力不够", L" 52:Leg of right-front warning "},
    {53, L" 53:右前支腿受力不够", L" 53:Leg of right-front warning"},
    {54, L" 54:左前支腿预警", L" 54:Leg of left-front warning"},
    {55, L" 55:左前支腿离地", L" 55:Leg of left-front ground"},
    {56, L" 56:左后支腿预警", L" 56:Leg of left-real warning"},
    {57, L" 57:左后支腿离地", L" 57:Leg of left-real ground"},
    {58, L" 58:右后支腿预警", L" 58:Leg of right-real warning"},
    {59, L" 59:右后支腿离地", L" 59:Leg of right-real ground"},
    {60, L"60:油位一级报警", nullptr},
    {61, L"61:油位二级报警", nullptr},
    {63, L"63:6#臂架收回电磁阀或线路故障", nullptr},
    {64, L"64:在驾驶室上方禁止2#臂架操作！", nullptr},
    {65, L"65:DT1电磁阀线路断路", nullptr},
    {66, L"66:DT1电磁阀线路短路", nullptr},
    {67, L"67:DT2电磁阀线路断路", nullptr},
    {68, L"68:DT2电磁阀线路短路", nullptr},
    {69, L"69:DT4电磁阀线路断路", nullptr},
    {70, L"70:DT4电磁阀线路短路", nullptr},
    {71, L"71:高压阀线路断路", nullptr},
    {72, L"72:高压阀线路短路", nullptr},
    {73, L"73:风冷马达电磁阀线路断路", nullptr},
    {74, L"74:风冷马达电磁阀线路短路", nullptr},
    {75, L"75:活塞退出电磁阀线路断路", nullptr},
    {76, L"76:活塞退出电磁阀线路短路", nullptr},
    {77, L"77:泵送指示灯断路", nullptr},
    {78, L"78:泵送指示灯短路", nullptr},
    {81, L"81:搅拌反转电磁阀线路断路", nullptr},
    {82, L"82:搅拌反转电磁阀线路短路", nullptr},
    {83, L"83:水泵电磁阀断路", nullptr},
    {84, L"84:水泵电磁阀短路", nullptr},
    {85, L"85:搅拌电磁阀断路", nullptr},
    {86, L"86:搅拌电磁阀短路", nullptr},
    {89, L"89:蓄能器电磁阀断路", nullptr},
    {90, L"90:蓄能器电磁阀短路", nullptr},
    {91, L"91:机械式编码器信号丢失", nullptr},
    {92, L"92:机械式编码器接近开关1损坏或线路故障", nullptr},
    {93, L"93:机械式编码器接近开关2损坏或线路故障", nullptr},
    {95, L"95:低压电磁阀断路", nullptr},
    {96, L"96:低压电磁阀短路", nullptr},
    {99, L"99:DT5电磁阀线路断路", nullptr},
    {100, L"100:DT5电磁阀线路短路", nullptr},
    {101, L"101:DT3电磁阀线路断路", nullptr},
    {102, L"102:DT3电磁阀线路短路", nullptr},
    {107, L"107:油压表电磁阀线路断路", nullptr},
    {108, L"108:油压表电磁阀线路短路", nullptr},
    {109, L"109:喇叭线路断路", nullptr},
    {110, L"110:喇叭线路短路", nullptr},
    {113, L"113:机械式编码器信号丢失", nullptr},
    {114, L"114:机械式编码器接近开关1损坏或线路故障", nullptr},
    {115, L"115:机械式编码器接近开关2损坏或线路故障", nullptr},
    {116, L"116:左缓冲压力传感器1损坏或线路故障", nullptr},
    {117, L"117:左缓冲压力传感器1B损坏或线路故障", nullptr},
    {118, L"118:右缓冲压力传感器2损坏或线路故障", nullptr},
    {119, L"119:右缓冲压力传感器2B损坏或线路故障", nullptr},
    {120, L"120:蓄能器压力传感器损坏或线路故障", nullptr},
    {121, L"121:泵送/行驶切换不成功,请重新切换!", nullptr},
    {122, L"122:液压油位传感器损坏或线路故障", nullptr},
};

// ---- fault history, occurrence and code-query pages: Chinese in every language
struct NumberedNameRow {
    // Ascending and unique like the other keys; 122 is the highest code accepted.
    int code;
    const wchar_t* text;
};

// The wording is not the same as in the active fault table: code 1 names no angle here, and code 9
// has a blank before its colon. Codes 22, 30, 62 and 91 to 93 hold just the number and a colon, so
// a lookup finds a row for them and returns that text, not the blank given for an unknown code.
constexpr NumberedNameRow kNumberedFaultNames[] = {
    {1, L"1:水平角度超出范围"},
    {2, L"2:发动机测速故障"},
    {3, L"3:倾角传感器通讯或线路故障"},
    {4, L"4:Can遥控器通讯或线路故障"},
    {5, L"5:臂架左旋转电磁阀或线路故障"},
    {6, L"6:臂架右旋转电磁阀或线路故障"},
    {7, L"7:1#臂架打开电磁阀或线路故障"},
    {8, L"8:1#臂架收回电磁阀或线路故障"},
    {9, L"9 :2#臂架打开电磁阀或线路故障"},
    {10, L"10:2#臂架收回电磁阀或线路故障"},
    {11, L"11:3#臂架打开电磁阀或线路故障"},
    {12, L"12:3#臂架收回电磁阀或线路故障"},
    {13, L"13:4#臂架打开电磁阀或线路故障"},
    {14, L"14:4#臂架收回电磁阀或线路故障"},
    {15, L"15:5#臂架打开电磁阀或线路故障"},
    {16, L"16:5#臂架收回电磁阀或线路故障"},
    {17, L"17:GPS接收或发送数据错误"},
    {20, L"20:机械式编码器故障预警"},
    {21, L"21:分动箱测速或线路故障"},
    {22, L"22:"},
    {23, L"23:SQ1或线路故障"},
    {24, L"24:SQ2或线路故障"},
    {25, L"25:SQ3或线路故障"},
    {26, L"26:SQ4或线路故障"},
    {30, L"30:"},
    {31, L"31:警告：初始参数配置错误！请重新配置"},
    {32, L"32:6#臂架打开电磁阀或线路故障"},
    {33, L"33:禁止臂架动作"},
    {34, L"34:禁止支腿动作"},
    {35, L"35:旋转左限位"},
    {36, L"36:旋转右限位"},
    {37, L"37:档位挂错"},
    {38, L"38:分动箱在行驶位置"},
    {39, L"39:紧急停止"},
    {40, L"40:超速"},
    {41, L"41:垂直角度超出范围"},
    {42, L"42:首次保养"},
    {43, L"43:更换液压油"},
    {44, L"44:主压力传感器损坏或线路故障！"},
    {45, L"45:油温过低，预热或低排量泵送"},
    {46, L"46:油温过高，暂停泵送"},
    {47, L"47:温度传感器1损坏或线路故障"},
    {48, L"48:KORA1与KORA2通讯故障"},
    {49, L"49:温度传感器2损坏或线路故障"},
    {50, L"50:电源电压过高"},
    {51, L"51:左后支腿受力不够"},
    {52, L"52:右后支腿受力不够"},
    {53, L"53:右前支腿受力不够"},
    {54, L"54:左前支腿预警"},
    {55, L"55:左前支腿离地"},
    {56, L"56:左后支腿预警"},
    {57, L"57:左后支腿离地"},
    {58, L"58:右后支腿预警"},
    {59, L"59:右后支腿离地"},
    {60, L"60:油位一级报警"},
    {61, L"61:油位二级报警"},
    {62, L"62:"},
    {63, L"63:6#臂架收回电磁阀或线路故障"},
    {64, L"64:在驾驶室上方禁止2#臂架操作！"},
    {65, L"65:DT1电磁阀线路断路"},
    {66, L"66:DT1电磁阀线路短路"},
    {67, L"67:DT2电磁阀线路断路"},
    {68, L"68:DT2电磁阀线路短路"},
    {69, L"69:DT4电磁阀线路断路"},
    {70, L"70:DT4电磁阀线路短路"},
    {71, L"71:高压阀线路断路"},
    {72, L"72:高压阀线路短路"},
    {73, L"73:风冷马达电磁阀线路断路"},
    {74, L"74:风冷马达电磁阀线路短路"},
    {75, L"75:活塞退出电磁阀线路断路"},
    {76, L"76:活塞退出电磁阀线路短路"},
    {77, L"77:泵送指示灯断路"},
    {78, L"78:泵送指示灯短路"},
    {81, L"81:搅拌反转电磁阀线路断路"},
    {82, L"82:搅拌反转电磁阀线路短路"},
    {83, L"83:水泵电磁阀断路"},
    {84, L"84:水泵电磁阀短路"},
    {85, L"85:搅拌电磁阀断路"},
    {86, L"86:搅拌电磁阀短路"},
    {89, L"89:蓄能器电磁阀断路"},
    {90, L"90:蓄能器电磁阀短路"},
    {91, L"91:"},
    {92, L"92:"},
    {93, L"93:"},
    {95, L"95:低压电磁阀断路"},
    {96, L"96:低压电磁阀短路"},
    {99, L"99:DT5电磁阀线路断路"},
    {100, L"100:DT5电磁阀线路短路"},
    {101, L"101:DT3电磁阀线路断路"},
    {102, L"102:DT3电磁阀线路短路"},
    {107, L"107:油压表电磁阀线路断路"},
    {108, L"108:油压表电磁阀线路短路"},
    {109, L"109:喇叭线路断路"},
    {110, L"110:喇叭线路短路"},
    {113, L"113:机械式编码器信号丢失"},
    {114, L"114:机械式编码器接近开关1损坏或线路故障"},
    {115, L"115:机械式编码器接近开关2损坏或线路故障"},
    {116, L"116:左缓冲压力传感器1损坏或线路故障"},
    {117, L"117:左缓冲压力传感器1B损坏或线路故障"},
    {118, L"118:右缓冲压力传感器2损坏或线路故障"},
    {119, L"119:右缓冲压力传感器2B损坏或线路故障"},
    {120, L"120:蓄能器压力传感器损坏或线路故障"},
    {121, L"121:泵送/行驶切换不成功,请重新切换!"},
    {122, L"122:液压油位传感器损坏或线路故障"},
};

// ---- code list page: the name alone (nullptr in English: the Chinese name)
struct CodeListRow {
    // The only place in the row where the code appears, as the names carry no number.
    int code;
    const wchar_t* chinese;
    // The same rule as for the active faults: present up to code 59, nullptr from 60.
    const wchar_t* english;
};

// This table ends at code 110, so codes 113 to 122 have a name in the other Chinese tables but
// none here. Codes 91 to 93 do have a full name here, while the numbered names leave them empty
// after the colon.
constexpr CodeListRow kFaultCodeListNames[] = {
    {1, L"水平角度超出范围", L"Horizontal angle over 5.0"},
    {2, L"发动机测速故障", L"Engine speed testing fault"},
    {3, L"倾角传感器通讯或线路故障", L"Inclination sensor communicate fault"},
    {4, L"Can遥控器通讯或线路故障", L"Can Raido control communicate fault"},
    {5, L"臂架左旋转电磁阀或线路故障", L"Boom levo valve fault"},
    {6, L"臂架右旋转电磁阀或线路故障", L"Boom dextral valve fault"},
    {7, L"1#臂架打开电磁阀或线路故障", L"Open valve of first boom fault"},
    {8, L"1#臂架收回电磁阀或线路故障", L"Close valve of first boom fault"},
    {9, L"2#臂架打开电磁阀或线路故障", L"Open valve of second boom fault"},
    {10, L"2#臂架收回电磁阀或线路故障", L"Close valve of second boom fault"},
    {11, L"3#臂架打开电磁阀或线路故障", L"Open valve of third boom fault"},
    {12, L"3#臂架收回电磁阀或线路故障", L"Close valve of third boom fault"},
    {13, L"4#臂架打开电磁阀或线路故障", L"Open valve of fourth boom fault"},
    {14, L"4#臂架收回电磁阀或线路故障", L"Close valve of fourth boom fault"},
    {15, L"5#臂架打开电磁阀或线路故障", L"Open valve of fifth boom fault"},
    {16, L"5#臂架收回电磁阀或线路故障", L"Close valve of fifth boom fault"},
    {17, L"GPS接收或发送数据错误", L"GPS receive or send data fault"},
    {20, L"机械式编码器故障预警", L"Coder communication fault"},
    {21, L"分动箱测速或线路故障", L"Power divider speed testing fault"},
    {23, L"SQ1或线路故障", L"Approach switch 1 fault(SQ1)"},
    {24, L"SQ2或线路故障", L"Approach switch 2 fault(SQ2)"},
    {25, L"SQ3或线路故障", L"Approach switch 3 fault(SQ3)"},
    {26, L"SQ4或线路故障", L"Approach switch 4 fault(SQ4)"},
    {31, L"警告：初始参数配置错误！请重新配置", L"Warning: Initial parameter config fault!Please newly config"},
    {32, L"6#臂架打开电磁阀或线路故障", L"Open valve of sixth boom fault"},
    {33, L"禁止臂架动作", L"Boom movement forbidden"},
    {34, L"禁止支腿动作", L"Leg movement forbidden"},
    {35, L"旋转左限位", L"Left rotate limeted"},
    {36, L"旋转右限位", L"Right rotate limited"},
    {37, L"档位挂错", L"Gear rate wrong"},
    {38, L"分动箱在行驶位置", L"Power divider on travel"},
    {39, L"紧急停止", L"Urgency Stop"},
    {40, L"超速", L"Overspeed"},
    {41, L"垂直角度超出范围", L"Vertical angle over 3.0"},
    {42, L"首次保养", L"First maintain"},
    {43, L"更换液压油", L"Replacing hydraulic oil"},
    {44, L"主压力传感器损坏或线路故障！", L"Main press sensor fault"},
    {45, L"油温过低，预热或低排量泵送", L"Temperature of oil is low"},
    {46, L"油温过高，暂停泵送", L"Temperature of oil is high"},
    {47, L"温度传感器1损坏或线路故障", L"Temperature sensor 1 fault "},
    {48, L"KORA1与KORA2通讯故障", L"Bus communication fault, please rapid contact us"},
    {49, L"温度传感器2损坏或线路故障", L"Temperature sensor 2 fault "},
    {50, L"电源电压过高", L"The voltage of power is too high"},
    {51, L"左后支腿受力不够", L"Leg of left-real not enough "},
    {52, L"右后支腿受力不够", L"Leg of right-front warning "},
    {53, L"右前支腿受力不够", L"Leg of right-front warning"},
    {54, L"左前支腿预警", L"Leg of left-front warning"},
    {55, L"左前支腿离地", L"Leg of left-front ground"},
    {56, L"左后支腿预警", L"Leg of left-real warning"},
    {57, L"左后支腿离地", L"Leg of left-real ground"},
    {58, L"右后支腿预警", L"Leg of right-real warning"},
    {59, L"右后支腿离地", L"Leg of right-real ground"},
    {60, L"油位一级报警", nullptr},
    {61, L"油位二级报警", nullptr},
    {63, L"6#臂架收回电磁阀或线路故障", nullptr},
    {64, L"在驾驶室上方禁止2#臂架操作！", nullptr},
    {65, L"DT1电磁阀线路断路", nullptr},
    {66, L"DT1电磁阀线路短路", nullptr},
    {67, L"DT2电磁阀线路断路", nullptr},
    {68, L"DT2电磁阀线路短路", nullptr},
    {69, L"DT4电磁阀线路断路", nullptr},
    {70, L"DT4电磁阀线路短路", nullptr},
    {71, L"高压阀线路断路", nullptr},
    {72, L"高压阀线路短路", nullptr},
    {73, L"风冷马达电磁阀线路断路", nullptr},
    {74, L"风冷马达电磁阀线路短路", nullptr},
    {75, L"活塞退出电磁阀线路断路", nullptr},
    {76, L"活塞退出电磁阀线路短路", nullptr},
    {77, L"泵送指示灯断路", nullptr},
    {78, L"泵送指示灯短路", nullptr},
    {81, L"搅拌反转电磁阀线路断路", nullptr},
    {82, L"搅拌反转电磁阀线路短路", nullptr},
    {83, L"水泵电磁阀断路", nullptr},
    {84, L"水泵电磁阀短路", nullptr},
    {85, L"搅拌电磁阀断路", nullptr},
    {86, L"搅拌电磁阀短路", nullptr},
    {89, L"蓄能器电磁阀断路", nullptr},
    {90, L"蓄能器电磁阀短路", nullptr},
    {91, L"机械式编码器信号丢失", nullptr},
    {92, L"机械式编码器接近开关1损坏或线路故障", nullptr},
    {93, L"机械式编码器接近开关2损坏或线路故障", nullptr},
    {95, L"低压电磁阀断路", nullptr},
    {96, L"低压电磁阀短路", nullptr},
    {99, L"DT5电磁阀线路断路", nullptr},
    {100, L"DT5电磁阀线路短路", nullptr},
    {101, L"DT3电磁阀线路断路", nullptr},
    {102, L"DT3电磁阀线路短路", nullptr},
    {107, L"油压表电磁阀线路断路", nullptr},
    {108, L"油压表电磁阀线路短路", nullptr},
    {109, L"喇叭线路断路", nullptr},
    {110, L"喇叭线路短路", nullptr},
};

// ---- run page alarm line in Chinese
struct ChineseAlarmRow {
    // Looked up directly by fault code, unlike the rows for the other languages, which need a step
    // through kAlarmRowOfCode.
    int code;
    const wchar_t* text;
};

// The fullest of the tables by code: up to 122 only 18, 19, 27 to 29 and 79 are absent. Several
// codes, such as 80, 87 or 103, have the bare number as their text, so the alarm line still shows
// which code is active. Codes 1 and 41 tell the operator what to do, where the other tables only
// name the fault.
constexpr ChineseAlarmRow kChineseAlarmTexts[] = {
    {1, L"1:水平角度过大,请收回臂架,调平车体"},
    {2, L"2:发动机测速故障"},
    {3, L"3:倾角传感器通讯或线路故障"},
    {4, L"4:Can遥控器通讯或线路故障"},
    {5, L"5:臂架左旋转电磁阀或线路故障"},
    {6, L"6:臂架右旋转电磁阀或线路故障"},
    {7, L"7:1#臂架打开电磁阀或线路故障"},
    {8, L"8:1#臂架收回电磁阀或线路故障"},
    {9, L"9 :2#臂架打开电磁阀或线路故障"},
    {10, L"10:2#臂架收回电磁阀或线路故障"},
    {11, L"11:3#臂架打开电磁阀或线路故障"},
    {12, L"12:3#臂架收回电磁阀或线路故障"},
    {13, L"13:4#臂架打开电磁阀或线路故障"},
    {14, L"14:4#臂架收回电磁阀或线路故障"},
    {15, L"15:5#臂架打开电磁阀或线路故障"},
    {16, L"16:5#臂架收回电磁阀或线路故障"},
    {17, L"17:GPS接收或发送数据错误"},
    {20, L"20:机械式编码器故障预警"},
    {21, L"21:分动箱测速或线路故障"},
    {22, L"22五十铃升速故障:"},
    {23, L"23:SQ1或线路故障"},
    {24, L"24:SQ2或线路故障"},
    {25, L"25:SQ3或线路故障"},
    {26, L"26:SQ4或线路故障"},
    {30, L"30:KAVO通讯故障"},
    {31, L"31:警告：初始参数配置错误！请重新配置"},
    {32, L"32:6#臂架打开电磁阀或线路故障"},
    {33, L"33:禁止臂架动作"},
    {34, L"34:禁止支腿动作"},
    {35, L"35:旋转左限位"},
    {36, L"36:旋转右限位"},
    {37, L"37:档位挂错"},
    {38, L"38:分动箱在行驶位置"},
    {39, L"39:紧急停止"},
    {40, L"40:超速"},
    {41, L"41:垂直角度过大,请收回臂架,调平车体"},
    {42, L"42:首次保养"},
    {43, L"43:更换液压油"},
    {44, L"44:主压力传感器损坏或线路故障！"},
    {45, L"45:油温过低，预热或低排量泵送"},
    {46, L"46:油温过高，暂停泵送"},
    {47, L"47:温度传感器1损坏或线路故障"},
    {48, L"48:KORA1与KORA2通讯故障"},
    {49, L"49:温度传感器2损坏或线路故障"},
    {50, L"50:电源电压过高"},
    {51, L"51:左后支腿受力不够"},
    {52, L"52:右后支腿受力不够"},
    {53, L"53:右前支腿受力不够"},
    {54, L"54:左前支腿预警"},
    {55, L"55:左前支腿离地"},
    {56, L"56:左后支腿预警"},
    {57, L"57:左后支腿离地"},
    {58, L"58:右后支腿预警"},
    {59, L"59:右后支腿离地"},
    {60, L"60:油位一级报警"},
    {61, L"61:油位二级报警"},
    {62, L"62:"},
    {63, L"63:6#臂架收回电磁阀或线路故障"},
    {64, L"64:在驾驶室上方禁止2#臂架操作！"},
    {65, L"65:DT1电磁阀线路断路"},
    {66, L"66:DT1电磁阀线路短路"},
    {67, L"67:DT2电磁阀线路断路"},
    {68, L"68:DT2电磁阀线路短路"},
    {69, L"69:DT4电磁阀线路断路"},
    {70, L"70:DT4电磁阀线路短路"},
    {71, L"71:高压阀线路断路"},
    {72, L"72:高压阀线路短路"},
    {73, L"73:风冷马达电磁阀线路断路"},
    {74, L"74:风冷马达电磁阀线路短路"},
    {75, L"75:活塞退出电磁阀线路断路"},
    {76, L"76:活塞退出电磁阀线路短路"},
    {77, L"77:泵送指示灯断路"},
    {78, L"78:泵送指示灯短路"},
    {80, L"80"},
    {81, L"81:搅拌反转电磁阀线路断路"},
    {82, L"82:搅拌反转电磁阀线路短路"},
    {83, L"83:水泵电磁阀断路"},
    {84, L"84:水泵电磁阀短路"},
    {85, L"85:搅拌电磁阀断路"},
    {86, L"86:搅拌电磁阀短路"},
    {87, L"87"},
    {88, L"88"},
    {89, L"89:蓄能器电磁阀断路"},
    {90, L"90:蓄能器电磁阀短路"},
    {91, L"91"},
    {92, L"92"},
    {93, L"93"},
    {94, L"94"},
    {95, L"95:低压电磁阀断路"},
    {96, L"96:低压电磁阀短路"},
    {97, L"97"},
    {98, L"98"},
    {99, L"99:DT5电磁阀线路断路"},
    {100, L"100:DT5电磁阀线路短路"},
    {101, L"101:DT3电磁阀线路断路"},
    {102, L"102:DT3电磁阀线路短路"},
    {103, L"103"},
    {104, L"104"},
    {105, L"105"},
    {106, L"106"},
    {107, L"107:油压表电磁阀线路断路"},
    {108, L"108:油压表电磁阀线路短路"},
    {109, L"109:喇叭线路断路"},
    {110, L"110:喇叭线路短路"},
    {111, L"111"},
    {112, L"112"},
    {113, L"113:机械式编码器信号丢失"},
    {114, L"114:机械式编码器接近开关1损坏或线路故障"},
    {115, L"115:机械式编码器接近开关2损坏或线路故障"},
    {116, L"116:左缓冲压力传感器1损坏或线路故障"},
    {117, L"117:左缓冲压力传感器1B损坏或线路故障"},
    {118, L"118:右缓冲压力传感器2损坏或线路故障"},
    {119, L"119:右缓冲压力传感器2B损坏或线路故障"},
    {120, L"120:蓄能器压力传感器损坏或线路故障"},
    {121, L"121:泵送/行驶切换不成功,请重新切换!"},
    {122, L"122:液压油位传感器损坏或线路故障"},
};

// ---- run page alarm line in the other languages
enum AlarmColumn { kEnglish, kFrench, kGerman, kItalian, kSpanish, kAlarmColumns };

// The rows as stored, in the tables' own order of faults (nullptr: the row's English text).
struct AlarmRow {
    // Not a fault code, though the ranges overlap: position 1 is the ban on boom movement, which
    // is code 33, while code 1 is found at position 13.
    int position;
    // Indexed by AlarmColumn, so the order of the texts in each row must match the order of that
    // enum. Texts missing at the end can not be told from missing ones in the middle: both are
    // nullptr and fall back to English.
    const wchar_t* text[kAlarmColumns];
};

// Positions 10, 11, 46 and 47 have no row. The English text is required in each row because it is
// the fallback for the other four columns; a row without it fails EnglishWhereExpected.
constexpr AlarmRow kAlarmRows[] = {
    {1, {L"Boom movement forbidden", L"Interdit de mouvement de flèche", L"Armbewegung verboten", L"Braccio movimento vietato", L"movimiento pluma prohibido"}},
    {2, {L"Leg movement forbidden", L"Interdit de mouvement de soutien", L"Abstützung Bewegung verboten", L"stabilizzatore movimento vietato", L"Movimiento de Pata Prohibido"}},
    {3, {L"Left rotate limeted", L"Limite de tourner à gauche", L"linksseitig Stellungsbegrenzung", L"Rotazione sinistro limitata", L"giro izquierda limitado"}},
    {4, {L"Right rotate limited", L"Limite de tourner à droite", L"Rechtsseitig Stellungsbegrenzung", L"Rotazione destro limitata", L"giro derecha limitado"}},
    {5, {L"Gear rate wrong", nullptr, L"Gang Fehler", L"marcia errore", L"Marcha Incorrecta"}},
    {6, {L"Power divider on travel", nullptr, nullptr, nullptr, L"Fallo prueba Divisor de Potencia"}},
    {7, {L"Emergency stop", L"Arrêt urgent", L"Notstop", L"Arresto d'emergenza", L"Parada Emergencia"}},
    {8, {L"Overspeed", L"Survitesse", nullptr, L"velocità ecessiva", L"Sobre Regimen"}},
    {9, {L"Engine speed testing fault", L"Faute d'essais de vitesse de moteur", L"Motor Geschwindigkeit Messen Fehler", L"motore velocità test errore", L"Fallo prueba velocidad motor"}},
    {12, {L"Inclination sensor communicate fault", L"Faute de communication de capteur d'inclinaison", nullptr, L"inclinazione sensore communicazione errore", L"Fallo Comunicación Sensor Inclinación"}},
    {13, {L"Horizontal angle over 5.0", L"Angle horizontal plus", L"Horizontal angle overrun", L"angolo orizontale più", L"Horizontal angle overrun"}},
    {14, {L"Vertical angle over 3.0", L"angle vertical plus", L"Vertical angle overrun", L"angolo verticale più", L"Vertical angle overrun"}},
    {15, {L"Can Raido control communicate fault", L"Faute de communication de télécomande CAN", nullptr, nullptr, nullptr}},
    {16, {L"Boom levo valve fault", nullptr, nullptr, nullptr, nullptr}},
    {17, {L"Boom dextral valve fault", nullptr, nullptr, nullptr, nullptr}},
    {18, {L"Open valve of first boom fault", L"Faute de 1# étendue Solenoid Valve ou circuit", L"1#Arm elektromagnetische Ventil ?ffnen oder Kabel Fehler", nullptr, nullptr}},
    {19, {L"Close valve of first boom fault", L"Faute de 1# récupéré Solenoid Valve ou circuit", L"1#Arm elektromagnetische Ventil zurückziehen oder Kabel Fehler", nullptr, nullptr}},
    {20, {L"Open valve of second boom fault", L"Faute de 2# étendue Solenoid Valve ou circuit", L"2#Arm elektromagnetische Ventil ?ffnen oder Kabel Fehler", nullptr, nullptr}},
    {21, {L"Close valve of second boom fault", L"Faute de 2# récupéré Solenoid Valve ou circuit", L"2#Arm elektromagnetische Ventil zurückziehen oder Kabel Fehler", nullptr, nullptr}},
    {22, {L"Open valve of third boom fault", L"Faute de 3# étendue Solenoid Valve ou circuit", L"3#Arm elektromagnetische Ventil ?ffnen oder Kabel Fehler", nullptr, nullptr}},
    {23, {L"Close valve of third boom fault", L"Faute de 3# récupéré Solenoid Valve ou circuit", L"3#Arm elektromagnetische Ventil zurückziehen oder Kabel Fehler", nullptr, nullptr}},
    {24, {L"Open valve of fourth boom fault", L"Faute de 4# étendue Solenoid Valve ou circuit", L"4#Arm elektromagnetische Ventil ?ffnen oder Kabel Fehler", nullptr, nullptr}},
    {25, {L"Close valve of fourth boom fault", L"Faute de 4# récupéré Solenoid Valve ou circuit", L"4#Arm elektromagnetische Ventil zurückziehen oder Kabel Fehler", nullptr, nullptr}},
    {26, {L"Open valve of fifth boom fault", L"Faute de 5# étendue Solenoid Valve ou circuit", L"5#Arm elektromagnetische Ventil ?ffnen oder Kabel Fehler", nullptr, nullptr}},
    {27, {L"Close valve of fifth boom fault", L"Faute de 5# récupéré Solenoid Valve ou circuit", L"5#Arm elektromagnetische Ventil zurückziehen oder Kabel Fehler", nullptr, nullptr}},
    {28, {L"GPS receive data fault", L"Faute de réception de GPS", L"GPS Datenempfang Fehler!", L"GPS dati riceve errore", L"Fallo recepción datos GPS"}},
    {29, {L"GPS send data fault", L"Faute de émission de GPS", L"GPS Datensendung Fehler!", L"GPS dati spedire errore", L"Fallo envio datos GPS"}},
    {30, {L"Coder communication fault", L"Faute de communication de code de rotation", L"Rotations Umsetzer Kommunikation Fehler", L"coder communicazione errore", L"Fallo Comunicación encoder"}},
    {31, {L"Proportional valve fault", L"Mechanical Coder fault", L"Mechanische Umsetzer Fehler", L"Mechanical Coder fault", L"Fallo Mechanico Encoder"}},
    {32, {L"Power divider speed testing fault", L"Faute de diviseur de puissance de test de vitesse", L"Fahrgetriebe Geschwindigkeit Messen Fehler", L"potere deviatore test errore", L"Fallo prueba Divisor de Potencia"}},
    {33, {L"Speed up fault", L"Faute d'accélération", L"hochbringen Fehler", L"errore velocità accelerare", L"Fallo Subir Velocidad"}},
    {34, {L"Approach switch 1 fault(SQ1)", L"Faute de proximité de intérupteur 1(SQ1)", L"SQ1 oder Kabel Fehler(SQ1)", nullptr, nullptr}},
    {35, {L"Approach switch 2 fault(SQ2)", L"Faute de proximité de intérupteur 2(SQ2)", L"SQ2 oder Kabel Fehler(SQ2)", nullptr, nullptr}},
    {36, {L"Approach switch 3 fault(SQ3)", L"Faute de proximité de intérupteur 3(SQ3)", L"SQ3 oder Kabel Fehler(SQ3)", nullptr, nullptr}},
    {37, {L"Approach switch 4 fault(SQ4)", L"Faute de proximité de intérupteur 4(SQ4)", L"SQ4 oder Kabel Fehler(SQ4)", nullptr, nullptr}},
    {38, {L"First maintain", L"Première maintenance", L"erste Wartung", L"prima manutenzione", L"primer mantenimiento"}},
    {39, {L"Adding grease", L"Ajout de graisses", L"Butter gie?en", L"grasso che aggiunge", L"a?adir grasa"}},
    {40, {L"Replacing hydraulic oil", L"Remplacement de l'huile hydraulique", L"hydraulisches ?l austauschen", L"petrolio idraulico che sostituisce", L"sustiuir aceite hidráulico"}},
    {41, {L"Temperature of oil is low,Prehot Please", L"Température d'huile trop bas,préchauffrage ou diminuation de déplacement", L"?l Temperatur zu niedrig, Vorh?rtung oder Pumpen mit kleiner Fürdermenge", L"temperatura di petrolio è bassa, preriscalarsi", L"temperatura aceite hidráluico muy baja, precalentar por favor"}},
    {42, {L"Temperature of oil is high,Stop pump Please", L"Température d'huile trop bas,préchauffrage ou diminuation de déplacement", L"?l Temperatur zu hoch, Pumpen Stop", L"temperatura di petrolio è alta, per favore fermi pompa", L"temperatura aceite hidráluico muy alta, detener bombeo por favor"}},
    {43, {L"Temperature Sensor1 fault", L"Faute de Capteur1 de température", L"Temperatur Sensor1 Fehler", nullptr, L"Fallo Sensor1 Temperatura"}},
    {44, {L"Oil temperature of diesel is high", nullptr, nullptr, nullptr, nullptr}},
    {45, {L"Temperature Sensor2 fault", L"Faute de Capteur2 de température", L"Temperatur Sensor2 Fehler", nullptr, L"Fallo Sensor2 Temperatura"}},
    {48, {L"Water temperature of diesel is high", nullptr, nullptr, nullptr, nullptr}},
    {49, {L"Stress of front left leg is not enough", L"Soutien gauche AV ne suffit pas de pression", L"Links-vorne Abstützung Druck knapp", nullptr, nullptr}},
    {50, {L"Stress of back left leg is not enough", L"Soutien gauche AR ne suffit pas de pression", L"Links-hintere Abstützung Druck knapp", nullptr, nullptr}},
    {51, {L"Stress of back right leg is not enough", L"Soutien droite AR ne suffit pas de pression", L"Rechts-Vorne Abstützung Druck knapp", nullptr, nullptr}},
    {52, {L"Stress of front right leg is not enough", L"Soutien droite AV ne suffit pas de pression", L"Rechts-hintere Abstützung Druck Knapp", nullptr, nullptr}},
    {53, {L"Warning: the setup of init parameter is wrong!", nullptr, nullptr, nullptr, nullptr}},
    {54, {L"Front left leg alarm", L"Alarme de soutien gauche AV", L"Links-vorne Abstützung Warnung", nullptr, nullptr}},
    {55, {L"Front left leg lift off", L"Soutien gauche AV indépendant", L"Links-vorne Abstützung aus Boden", nullptr, nullptr}},
    {56, {L"Back left leg alarm", L"Alarme de soutien gauche AR", L"Links-hintere Abstützung Warnung", nullptr, nullptr}},
    {57, {L"Back left leg lift off", L"Soutien gauche AR indépendant", L"Links-hintere Abstützung aus Boden", nullptr, nullptr}},
    {58, {L"Back right leg alarm", L"Alarme de soutien droite AR", L"Rechts-vorne Abstützung Warnung", nullptr, nullptr}},
    {59, {L"Back right leg  lift off", L"Soutien droite AR indépendant", L"Rechts-vorne Abstützung aus Boden", nullptr, nullptr}},
    {60, {L"Front right leg alarm", L"Alarme de soutien droite AV", L"Rechts-hintere Abstützung Warnung", nullptr, nullptr}},
    {61, {L"Front right leg  lift off", L"Soutien droite AV indépendant", L"Rechts-hintere Abstützung aus Boden", nullptr, nullptr}},
    {62, {L"GPS Error!", nullptr, nullptr, nullptr, nullptr}},
    {63, {L"GPS Error!", nullptr, nullptr, nullptr, nullptr}},
    {64, {L"GPS communication fault", L"Faute de communication de GPS", L"GPS Kommunikation Fehler", nullptr, nullptr}},
};

// The rows follow an older order of faults than the fault codes: each code shows the row that
// names its own fault. A code without a row here shows its English name (32, 44, 48, 50) or,
// without one, nothing. Rows that name a fault without a code of its own (GPS send, diesel
// temperatures, the front right leg, GPS errors, grease) are never shown: showing them for the
// code of the same number would name another fault.
struct AlarmRowOfCode {
    // Unique, so a code leads to one position at most.
    int code;
    // Has to name a position present in kAlarmRows; AlarmSourcesExist checks this while compiling.
    int position;
};

// Sorted by code, not by position, so the second column jumps about. The two numbers agree only
// for codes 54 to 59. Code 22 has a row here although the active faults table has none for it, so
// it shows a text on the alarm line but no entry on the active faults page.
constexpr AlarmRowOfCode kAlarmRowOfCode[] = {
    {1, 13},  // horizontal angle
    {2, 9},   // engine speed testing
    {3, 12},  // inclination sensor
    {4, 15},  // CAN radio control
    {5, 16},  // boom slewing left valve
    {6, 17},  // boom slewing right valve
    {7, 18},  // boom 1 open valve
    {8, 19},  // boom 1 close valve
    {9, 20},  // boom 2 open valve
    {10, 21}, // boom 2 close valve
    {11, 22}, // boom 3 open valve
    {12, 23}, // boom 3 close valve
    {13, 24}, // boom 4 open valve
    {14, 25}, // boom 4 close valve
    {15, 26}, // boom 5 open valve
    {16, 27}, // boom 5 close valve
    {17, 28}, // GPS data
    {20, 30}, // coder
    {21, 32}, // power divider speed testing
    {22, 33}, // speed-up
    {23, 34}, // SQ1
    {24, 35}, // SQ2
    {25, 36}, // SQ3
    {26, 37}, // SQ4
    {31, 53}, // initial parameters
    {33, 1},  // boom movement forbidden
    {34, 2},  // leg movement forbidden
    {35, 3},  // left slewing limit
    {36, 4},  // right slewing limit
    {37, 5},  // gear
    {38, 6},  // power divider in travel
    {39, 7},  // emergency stop
    {40, 8},  // overspeed
    {41, 14}, // vertical angle
    {42, 38}, // first maintenance
    {43, 40}, // hydraulic oil change
    {45, 41}, // oil temperature low
    {46, 42}, // oil temperature high
    {47, 43}, // temperature sensor 1
    {49, 45}, // temperature sensor 2
    {51, 50}, // left rear leg force
    {52, 51}, // right rear leg force
    {53, 52}, // right front leg force
    {54, 54}, // left front leg warning
    {55, 55}, // left front leg off ground
    {56, 56}, // left rear leg warning
    {57, 57}, // left rear leg off ground
    {58, 58}, // right rear leg warning
    {59, 59}, // right rear leg off ground
};

// Single texts that name another fault than the rest of their row. The German right-leg texts
// have front and rear the wrong way round; the French "oil temperature high" and the Spanish
// "power divider in travel" repeat the text of another fault, so those two show the English.
struct AlarmTextOverride {
    // Together with column this selects the one case to replace; the same code in another language
    // keeps its ordinary row.
    int code;
    // The column the display language asks for, before any replacement.
    int column;
    // The row to read instead, again a position and not a code.
    int position;
    // The column to read in that row. It differs from column where the English text replaces a
    // wrong one, and equals it where the right text in the same language stands in another row.
    int sourceColumn;
};

// Codes 38 and 46 stay on their own row and change only the column. The four German entries change
// the row: 52 and 53 trade positions 51 and 52, while 58 and 59 borrow from 60 and 61. Those two
// positions are not in kAlarmRowOfCode, so these entries are the only way to them, and removing
// their German texts would bring the English back.
constexpr AlarmTextOverride kAlarmTextOverrides[] = {
    {38, kSpanish, 6, kEnglish},
    {46, kFrench, 42, kEnglish},
    {52, kGerman, 52, kGerman},
    {53, kGerman, 51, kGerman},
    {58, kGerman, 60, kGerman},
    {59, kGerman, 61, kGerman},
};

// ---- indexes by code

constexpr int kCodeSlots = FAULT_CODE_COUNT + 1;
using CodeIndex = std::array<short, kCodeSlots>;

// Checks that the keys of a table rise strictly from at least 1 to at most last. That one test
// rules out duplicates, which would overwrite each other in the index, and keys that lie outside
// it. The key is passed as a member pointer, so the same check serves tables keyed by code and the
// one keyed by position.
template <typename Row, std::size_t N>
constexpr bool AscendWithin(const Row (&rows)[N], int Row::*key, int last)
{
    // Starting from 0 makes a first key of 0 or less fail, so slot 0 of an index stays empty.
    int previous = 0;
    for (const Row& row : rows) {
        // Equal neighbours fail too: after 20, a second 20 is refused as well as a 19.
        if (row.*key <= previous || row.*key > last)
            return false;
        previous = row.*key;
    }
    return true;
}

// Builds the table that turns a key into a row number, so that Find needs no search. In
// kActiveFaultTexts codes 1 to 17 fill rows 0 to 16 and code 20 follows at row 17: index[20]
// becomes 17, while index[18] and index[19] stay -1.
template <typename Row, std::size_t N>
constexpr CodeIndex IndexBy(const Row (&rows)[N], int Row::*key)
{
    CodeIndex index{};
    // The empty mark has to be -1, because 0 is a valid row number: left at zero, each unknown
    // code would show the first row of the table.
    index.fill(-1);
    // Does no range check of its own. The indexes are constexpr, so a key past the last slot stops
    // the build and does not write outside the array.
    for (std::size_t i = 0; i < N; ++i)
        index[static_cast<std::size_t>(rows[i].*key)] = static_cast<short>(i);
    return index;
}

// Returns the row for a code, or nullptr when the table has none. The index must be the one built
// from the same table; nothing ties the two together except the caller passing a matching pair.
// The pointer leads into a constant table and stays valid for the whole run.
template <typename Row, std::size_t N>
const Row* Find(const Row (&rows)[N], const CodeIndex& index, int code)
{
    // Codes reach this point from outside the file, so both ends are tested before the array is
    // read. Code 0 passes and finds -1.
    if (code < 0 || code >= kCodeSlots)
        return nullptr;
    const short i = index[static_cast<std::size_t>(code)];
    // The row number is tested before use, since -1 would address memory ahead of the table.
    return i < 0 ? nullptr : &rows[i];
}

// The limit of 122 is the highest code with a text. A row for a higher code needs the limit raised
// here, and the code must still fit the kCodeSlots entries of the index.
static_assert(AscendWithin(kActiveFaultTexts, &ActiveFaultRow::code, 122));
static_assert(AscendWithin(kNumberedFaultNames, &NumberedNameRow::code, 122));
// The code list page has a limit of its own, so a row added past FAULT_CODE_LIST_LAST is refused.
static_assert(AscendWithin(kFaultCodeListNames, &CodeListRow::code, FAULT_CODE_LIST_LAST));
static_assert(AscendWithin(kChineseAlarmTexts, &ChineseAlarmRow::code, 122));
// This one checks positions, which end at 64, and not fault codes.
static_assert(AscendWithin(kAlarmRows, &AlarmRow::position, kAlarmRowCount));
// Here the key is the code again, but held to 64: a code above that can not be given an alarm row
// without changing this limit.
static_assert(AscendWithin(kAlarmRowOfCode, &AlarmRowOfCode::code, kAlarmRowCount));

// One index a table, computed by the compiler, so there is no start-up step and no order of
// initialisation to watch.
constexpr CodeIndex kActiveIndex = IndexBy(kActiveFaultTexts, &ActiveFaultRow::code);
constexpr CodeIndex kNumberedIndex = IndexBy(kNumberedFaultNames, &NumberedNameRow::code);
constexpr CodeIndex kCodeListIndex = IndexBy(kFaultCodeListNames, &CodeListRow::code);
constexpr CodeIndex kChineseAlarmIndex = IndexBy(kChineseAlarmTexts, &ChineseAlarmRow::code);
// Keyed by position: positions 1 to 9 give rows 0 to 8, and 12 gives row 9, as 10 and 11 are
// absent. Looking up a fault code here directly would find the text of a different fault.
constexpr CodeIndex kAlarmRowIndex = IndexBy(kAlarmRows, &AlarmRow::position);
// The first of the two steps from a code to an alarm text; its result supplies the position for
// kAlarmRowIndex.
constexpr CodeIndex kAlarmRowOfCodeIndex = IndexBy(kAlarmRowOfCode, &AlarmRowOfCode::code);

// English entries exist exactly for the codes up to 59, and every alarm row has its English text.
constexpr bool EnglishWhereExpected()
{
    // Comparing the two conditions for inequality catches both mistakes: an English text missing
    // at or below code 59, and one present above it. ActiveFaultRowText relies on this limit to
    // decide whether an entry gets a running number.
    for (const ActiveFaultRow& row : kActiveFaultTexts)
        if ((row.english != nullptr) != (row.code <= kLastEnglishCode) || row.chinese == nullptr)
            return false;
    for (const CodeListRow& row : kFaultCodeListNames)
        if ((row.english != nullptr) != (row.code <= kLastEnglishCode) || row.chinese == nullptr)
            return false;
    // AlarmLineText returns the English text without a further test, so a gap here would hand a
    // null pointer to its caller.
    for (const AlarmRow& row : kAlarmRows)
        if (row.text[kEnglish] == nullptr)
            return false;
    return true;
}
// Runs in the compiler only, so an edit that breaks the rule never reaches the display.
static_assert(EnglishWhereExpected());

// Every row a code points at exists; an override belongs to a code that has a row.
constexpr bool AlarmSourcesExist()
{
    // A position without a row, such as 10, would leave its code with a blank alarm line; the
    // build fails here first.
    for (const AlarmRowOfCode& source : kAlarmRowOfCode)
        if (kAlarmRowIndex[static_cast<std::size_t>(source.position)] < 0)
            return false;
    for (const AlarmTextOverride& o : kAlarmTextOverrides) {
        // The range test comes first, because the next test uses both numbers as array subscripts.
        if (o.position < 1 || o.position > kAlarmRowCount || o.code < 1 || o.code > kAlarmRowCount)
            return false;
        // An override for a code without a row would have no effect, as AlarmLineText returns for
        // such a code before it looks at the overrides.
        if (kAlarmRowIndex[static_cast<std::size_t>(o.position)] < 0 ||
            kAlarmRowOfCodeIndex[static_cast<std::size_t>(o.code)] < 0)
            return false;
        // Both columns are used to compare with or to index text[], so kAlarmColumns itself is
        // already out of range.
        if (o.column < 0 || o.column >= kAlarmColumns || o.sourceColumn < 0 || o.sourceColumn >= kAlarmColumns)
            return false;
    }
    return true;
}
static_assert(AlarmSourcesExist());

// Maps the language number of the display to a column of kAlarmRows. Language 0 is Chinese and has
// its own table, so it has no column and would give -1 here; AlarmLineText deals with it before
// calling.
int AlarmColumnOf(int language)
{
    switch (language) {
    // Languages 1 and 5 share the English column, so their alarm lines are the same for each code.
    case 1:
    case 5:
        return kEnglish;
    case 2:
        return kFrench;
    case 3:
        return kGerman;
    case 4:
        return kItalian;
    case 6:
        return kSpanish;
    // An unknown language is reported as -1, which the caller has to test before it uses the
    // number as a subscript.
    default:
        return -1;
    }
}

}  // namespace

// Gives the entry with its code number but without the running number that ActiveFaultRowText
// adds. An unknown code gives an empty text, not nullptr, so the result can be used as a string
// without a test.
const wchar_t* ActiveFaultEntry(int code, int language)
{
    const ActiveFaultRow* row = Find(kActiveFaultTexts, kActiveIndex, code);
    if (!row)
        return L"";
    // Each language other than 0 takes the English entry, as this table has just two columns. From
    // code 60 on there is none, and the Chinese entry is shown in those languages too: code 60
    // reads the same in language 0 and language 2.
    if (language != 0 && row->english)
        return row->english;
    return row->chinese;
}

// Builds the whole line for the active faults page. Code 2 in language 1 with running number 3
// gives "3、 2:Engine speed testing fault"; code 60 gives its entry alone, whatever the running
// number.
CString ActiveFaultRowText(int code, int language, int runningNumber)
{
    // Tested apart from the entry, because an unknown code would otherwise give a line with a
    // running number and nothing after it.
    if (!Find(kActiveFaultTexts, kActiveIndex, code))
        return CString();
    const wchar_t* entry = ActiveFaultEntry(code, language);
    // Entries above 59 stand without a running number, so the number passed in is ignored for
    // them.
    if (code > kLastEnglishCode)
        return CString(entry);
    // The blank that leads these entries separates the running number from the code.
    return CString(std::to_wstring(runningNumber) + L"、" + entry);
}

// Has no language argument, since the table has one text a code. Three results have to be kept
// apart: empty for code 0, a single blank for a code without a row, and otherwise the text with
// its number. Code 18 gives the blank, code 22 gives "22:".
const wchar_t* NumberedFaultName(int code)
{
    // Handled before the lookup, which would find no row for 0 and so return the blank meant for
    // unknown codes.
    if (code == 0)
        return L"";
    const NumberedNameRow* row = Find(kNumberedFaultNames, kNumberedIndex, code);
    return row ? row->text : L" ";
}

// Returns the bare name for the code list page. Code 5 in language 1 gives "Boom levo valve
// fault", and code 113, past the end of this table, gives an empty text.
const wchar_t* FaultCodeListName(int code, int language)
{
    const CodeListRow* row = Find(kFaultCodeListNames, kCodeListIndex, code);
    if (!row)
        return L"";
    // The same choice as in ActiveFaultEntry: English for each language but 0 where it exists,
    // otherwise Chinese.
    if (language != 0 && row->english)
        return row->english;
    return row->chinese;
}

// Takes the name out of the active fault entry, so the alarm line needs no further table for codes
// without a row of their own. Code 44 gives "Main press sensor fault". The result points into the
// literal itself, so nothing is copied or has to be freed.
const wchar_t* EnglishFaultName(int code)
{
    const ActiveFaultRow* row = Find(kActiveFaultTexts, kActiveIndex, code);
    // nullptr, unlike the empty texts elsewhere, lets the caller choose its own blank.
    if (!row || !row->english)
        return nullptr;
    // The English entry is " c:" and the name.
    const wchar_t* colon = std::wcschr(row->english, L':');
    // The search stops at the first colon, so a later one stays in the name: " 31:Warning:
    // Initial..." becomes "Warning: Initial...".
    return colon ? colon + 1 : nullptr;
}

// Finds the alarm text in one of two ways. Chinese is read directly by code; the other languages
// go from the code to a position, through a possible override, to a row and its column. Where the
// wanted text is missing, English takes its place, and a code with neither gives blanks. The
// result is never nullptr, and the texts of the other languages carry no code number.
const wchar_t* AlarmLineText(int code, int language)
{
    // Chinese must be taken out first, because AlarmColumnOf has no column for language 0.
    if (language == 0) {
        const ChineseAlarmRow* row = Find(kChineseAlarmTexts, kChineseAlarmIndex, code);
        return row ? row->text : L" ";
    }
    const int column = AlarmColumnOf(language);
    // A language number without a column gives an empty text, whether or not the code is known.
    if (column < 0)
        return L"";
    // What a code without any text shows depends on the column: one blank in Spanish, two in the
    // others.
    const wchar_t* const blank = column == kSpanish ? L" " : L"  ";
    const AlarmRowOfCode* source = Find(kAlarmRowOfCode, kAlarmRowOfCodeIndex, code);
    // Code 48 has no alarm row and shows the name from its active fault entry, in English for each
    // of these languages. Code 113 has no English entry either and gives the blank.
    if (!source) {
        const wchar_t* english = EnglishFaultName(code);
        return english ? english : blank;
    }
    // The ordinary source; it stands unless an entry of the override table matches both code and
    // column.
    int position = source->position;
    int sourceColumn = column;
    // The loop runs to its end without a break, so of two entries for the same code and column the
    // later would win; at present each pair occurs once.
    for (const AlarmTextOverride& o : kAlarmTextOverrides) {
        if (o.code == code && o.column == column) {
            // Row and column have to change together. Code 52 in German starts at position 51 and
            // moves to 52, staying in the German column; code 46 in French stays at 42 but reads
            // the English column.
            position = o.position;
            sourceColumn = o.sourceColumn;
        }
    }
    // position may be that of the override by now, so the row is looked up only after the loop.
    const AlarmRow* row = Find(kAlarmRows, kAlarmRowIndex, position);
    // AlarmSourcesExist already vouches for the positions in both tables; this test keeps a failed
    // lookup from being dereferenced.
    if (!row)
        return blank;
    const wchar_t* text = row->text[sourceColumn];
    // Code 47 in Italian leads to position 43, whose Italian text is nullptr, so "Temperature
    // Sensor1 fault" is returned.
    return text ? text : row->text[kEnglish];
}
