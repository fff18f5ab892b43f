/*
 * Answers whether a coded condition is met in the received items, and hands out the fixed layout
 * of a fault symptom by its index. Boxes are laid out per chart, while value rows and one set of
 * lines are shared between charts. kCharts ties the arrays together through spans, so they must
 * stay in static storage, and its row order is the symptom number. Other code reaches the tables
 * through DiagnosisChart.
 */
#include "service/DiagnosisCharts.h"

// Nothing is checked here: items must be readable up to the largest item number in the codes.
// Example: 0xA004 has the invert flag, item 0x20 (32) and mask 0x04, so it is met while bit 2 of
// items[32] is clear. A mask of several bits, as in 0x2003, is met as soon as one of them is set.
bool IsConditionMet(DiagCondition code, const BYTE* items)
{
    // The 0x7F drops the invert flag; without it 0xA004 would read item 160 instead of 32.
    const int item = (code >> 8) & 0x7F;
    const bool set = (items[item] & (code & 0xFF)) != 0;
    return (code & 0x8000) ? !set : set;
}

namespace {

// ---- the value rows shared by several charts
constexpr DiagCell kSpeedDisplacementCells[] = {
    {nullptr, 100, 203, 50}, {nullptr, 200, 203, 50}, {nullptr, 100, 220, 50}, {nullptr, 200, 220, 50},
    {L"基准速度：", 10, 203, 80}, {L"排量：", 160, 203, 40}, {L"电比例阀PWM：", 10, 220, 85}, {L"电流：", 160, 220, 40},
};
// The value cell stands first although its caption is drawn to its left: the order in the array is
// not the order on the screen. The caption covers units 1 to 86 and the value starts at 90.
constexpr DiagCell kEngineSpeedCells[] = {
    {nullptr, 90, 220, 50},
    {L"发动机转速：", 1, 220, 85},
};
// Captions follow in the order of their values: the one at 10 ends at 105, before the value at
// 115, and the one at 170 ends at 235, where the second value starts.
constexpr DiagCell kSpeedControlCells[] = {
    {nullptr, 115, 203, 50}, {nullptr, 235, 203, 50}, {nullptr, 115, 220, 50},
    {L"基准速度测速值：", 10, 203, 95}, {L"基准速度：", 170, 203, 65}, {L"五十铃转速PWM：", 10, 220, 95},
};

// ---- 0 "不能泵送"
constexpr DiagBox kBoxes0[] = {
    {L"遥控正泵", 0x0801, 1, 46, 60},   {L"近控正泵", 0x0802, 1, 66, 60},    {L"油泵位置", 0x0701, 80, 46, 60},
    {L"速度>200", 0x0702, 150, 46, 60}, {L"强制泵送", 0x0708, 110, 66, 60},  {L"非紧急停止", 0x0704, 220, 56, 70},
    {L"非油温高", 0x0710, 5, 146, 60},  {L"速度>1000", 0x0804, 90, 136, 70}, {L"强制泵送", 0x0708, 90, 156, 70},
    {L"DT1", 0x0808, 180, 126, 60},     {L"蓄能器", 0x0810, 180, 166, 60},
};
// Bit 6 of item 7 has no box in this chart; the 蓄能器 box of charts 3, 6 and 8 tests it.
constexpr DiagCondition kExtra0[] = {0x0740};
// Lines run through the middle of the boxes although the units differ: a box at y 46 begins at
// pixel 92 and is 17 units, or 34 pixels, high, so its middle is 109 and the line is at 110. The
// row at y 66 has its middle at 149, hence 150. Moving a box by one unit means moving its line
// points by two.
constexpr DiagPoint kLine0a[] = {{2, 110}, {130, 110}, {130, 150}, {2, 150}};
constexpr DiagPoint kLine0b[] = {{130, 130}, {150, 130}};
// The first point is repeated at the end to close the loop.
constexpr DiagPoint kLine0c[] = {{430, 110}, {150, 110}, {150, 150}, {430, 150}, {430, 110}};
// Carries the chain from the right end of the upper rows back to the left and down to the lower
// ones, ending at x 160, where the loop of kLine0e begins.
constexpr DiagPoint kLine0d[] = {{430, 130}, {510, 130}, {510, 230}, {70, 230}, {70, 310}, {160, 310}};
constexpr DiagPoint kLine0e[] = {{160, 290}, {160, 330}, {330, 330}, {330, 290}, {160, 290}};
constexpr DiagPoint kLine0f[] = {{330, 310}, {350, 310}};
// A bracket for two parallel boxes: its arms end at x 360, the left edge of the boxes at unit 180.
constexpr DiagPoint kLine0g[] = {{360, 270}, {350, 270}, {350, 350}, {360, 350}};
constexpr DiagLine kLines0[] = {{kLine0a}, {kLine0b}, {kLine0c}, {kLine0d}, {kLine0e}, {kLine0f}, {kLine0g}};

// ---- 1 "臂架不能动作"
constexpr DiagBox kBoxes1[] = {
    {L"臂架动作输入", 0x1801, 1, 39, 80}, {L"遥控", 0x1802, 90, 39, 30},       {L"油泵位置", 0x0701, 130, 29, 60},
    {L"速度>200", 0x0702, 200, 29, 60},   {L"强制泵送", 0x0708, 165, 49, 60},  {L"非紧急停止", 0x0704, 1, 99, 70},
    {L"旁通阀", 0x1804, 75, 99, 40},      {L"总线控制器", 0x9810, 125, 99, 80}, {L"1#打开", 0x1810, 5, 149, 45},
    {L"1#收回", 0x1820, 55, 149, 45},     {L"2#打开", 0x1840, 105, 149, 45},   {L"2#收回", 0x1880, 155, 149, 45},
    {L"3#打开", 0x1901, 205, 149, 45},    {L"3#收回", 0x1902, 5, 179, 45},     {L"4#打开", 0x1904, 55, 179, 45},
    {L"4#收回", 0x1908, 105, 179, 45},    {L"5#打开", 0x1910, 155, 179, 45},   {L"5#收回", 0x1920, 205, 179, 45},
};
constexpr DiagCondition kExtra1[] = {0x1940};
// Stem and loop in one polyline: it reaches (250, 96), runs round the two parallel branches and
// returns to that point.
constexpr DiagPoint kLine1a[] = {{2, 96}, {250, 96}, {250, 76}, {530, 76}, {530, 116}, {250, 116}, {250, 96}};
constexpr DiagPoint kLine1b[] = {{530, 96}, {540, 96}, {540, 156}, {70, 156}, {70, 216}, {520, 216}, {520, 346}, {54, 346}};
// The boxes of the two lowest rows are not threaded on a line: they fill pixels 298 to 332 and 358
// to 392, and the lines at y 286 and 346 pass above them.
constexpr DiagPoint kLine1c[] = {{54, 286}, {520, 286}};
constexpr DiagPoint kLine1d[] = {{54, 286}, {54, 298}};
constexpr DiagLine kLines1[] = {{kLine1a}, {kLine1b}, {kLine1c}, {kLine1d}};

// ---- 2 "支腿不能动作"
constexpr DiagBox kBoxes2[] = {
    {L"支腿动作", 0x1003, 1, 56, 60},     {L"近控", 0x1004, 70, 56, 30},       {L"油泵位置", 0x0701, 110, 56, 60},
    {L"速度>200", 0x0702, 180, 56, 60},   {L"非紧急停止", 0x0704, 1, 136, 70}, {L"非正/反泵", 0x1008, 80, 136, 70},
    {L"臂架到位", 0x1010, 160, 136, 60},  {L"支腿阀", 0x1020, 230, 136, 50},
};
constexpr DiagPoint kLine2a[] = {{2, 130}, {500, 130}, {500, 210}, {70, 210}, {70, 290}, {460, 290}};
constexpr DiagLine kLines2[] = {{kLine2a}};

// ---- 3 "活塞不能自动退出"
constexpr DiagBox kBoxes3[] = {
    {L"退活塞", 0x0E01, 1, 36, 43},            {L"近控", 0x0E02, 47, 36, 30},       {L"油泵位置", 0x0701, 85, 26, 60},
    {L"速度>200", 0x0702, 150, 26, 60},        {L"强制泵送", 0x0708, 110, 46, 60},  {L"非紧急停止", 0x0704, 220, 36, 70},
    {L"非正/反泵", 0x0E04, 1, 96, 70},         {L"非主缸前进/后退", 0x0E08, 75, 96, 100},
    {L"非摆缸前进/后退", 0x0E10, 180, 96, 100}, {L"非预热", 0x0E20, 1, 156, 50},     {L"速度>1200", 0x0E40, 55, 156, 70},
    {L"DT1", 0x0F80, 135, 146, 50},            {L"蓄能器", 0x0740, 135, 166, 50},
};
constexpr DiagPoint kLine3a[] = {{2, 90}, {162, 90}, {162, 70}, {430, 70}, {430, 110}, {162, 110}, {162, 90}};
constexpr DiagPoint kLine3b[] = {{430, 90}, {510, 90}, {510, 158}, {70, 158}, {70, 210}, {460, 210},
                                 {460, 278}, {50, 278}, {50, 330}, {260, 330}};
constexpr DiagPoint kLine3c[] = {{270, 310}, {260, 310}, {260, 350}, {270, 350}};
constexpr DiagLine kLines3[] = {{kLine3a}, {kLine3b}, {kLine3c}};

// ---- 4 "排量不能调节"
constexpr DiagBox kBoxes4[] = {
    {L"排量调节", 0x2003, 1, 96, 60},   {L"温控开关", 0xA004, 80, 86, 60},
    {L"温度传感器", 0x2004, 80, 106, 70}, {L"非油温低", 0x0720, 160, 106, 60},
};
constexpr DiagCell kCells4[] = {
    {nullptr, 105, 203, 50}, {nullptr, 200, 203, 50}, {nullptr, 105, 220, 50}, {nullptr, 200, 220, 50},
    {L"温度传感器值：", 10, 203, 85}, {L"排量：", 160, 203, 40}, {L"电比例阀PWM：", 10, 220, 85}, {L"电流：", 160, 220, 40},
};
constexpr DiagPoint kLine4a[] = {{2, 210}, {140, 210}};
// Forks to two alternatives: 0xA004 and 0x2004 read the same bit, one of them inverted, so exactly
// one of the two boxes is met at a time.
constexpr DiagPoint kLine4b[] = {{160, 190}, {140, 190}, {140, 230}, {320, 230}};
constexpr DiagLine kLines4[] = {{kLine4a}, {kLine4b}};

// ---- 5 "发动机不能自动升速" and 7 "发动机不能自动降速"
constexpr DiagBox kBoxes5[] = {
    {L"打泵动作信号", 0x1201, 1, 46, 80}, {L"油泵位置", 0x0701, 85, 46, 60},    {L"速度>200", 0x0702, 150, 46, 60},
    {L"非紧急停止", 0x0704, 215, 46, 70}, {L"五十铃底盘", 0x1202, 15, 106, 70}, {L"PWM>20000", 0x1204, 95, 106, 80},
    {L"非五十铃底盘", 0x9202, 15, 126, 80}, {L"PTO信号", 0x1208, 100, 126, 60}, {L"升速信号", 0x1210, 165, 126, 60},
};
// Differs from kBoxes5 only in the last box, 0x1220 instead of 0x1210. The places are equal and
// both charts use kLines5, so a box moved in one table must move in the other too.
constexpr DiagBox kBoxes7[] = {
    {L"打泵动作信号", 0x1201, 1, 46, 80}, {L"油泵位置", 0x0701, 85, 46, 60},    {L"速度>200", 0x0702, 150, 46, 60},
    {L"非紧急停止", 0x0704, 215, 46, 70}, {L"五十铃底盘", 0x1202, 15, 106, 70}, {L"PWM>20000", 0x1204, 95, 106, 80},
    {L"非五十铃底盘", 0x9202, 15, 126, 80}, {L"PTO信号", 0x1208, 100, 126, 60}, {L"降速信号", 0x1220, 165, 126, 60},
};
constexpr DiagPoint kLine5a[] = {{2, 110}, {500, 110}, {500, 170}, {10, 170}, {10, 250}, {20, 250}};
constexpr DiagPoint kLine5b[] = {{190, 230}, {20, 230}, {20, 270}, {330, 270}};
constexpr DiagLine kLines5[] = {{kLine5a}, {kLine5b}};

// ---- 6 "不能预热"
constexpr DiagBox kBoxes6[] = {
    {L"预热", 0x0A01, 1, 36, 35},              {L"近控", 0x0A02, 40, 36, 35},       {L"油泵位置", 0x0701, 85, 26, 60},
    {L"速度>200", 0x0702, 150, 26, 60},        {L"强制泵送", 0x0708, 110, 46, 60},  {L"非紧急停止", 0x0704, 220, 36, 70},
    {L"非正/反泵", 0x0A04, 1, 96, 70},         {L"非主缸前进/后退", 0x0A08, 75, 96, 100},
    {L"非摆缸前进/后退", 0x0A10, 180, 96, 100}, {L"非退活塞", 0x0A20, 1, 156, 60},   {L"速度>1400", 0x0A40, 70, 146, 70},
    {L"强制泵送", 0x0708, 70, 166, 70},        {L"DT1", 0x0A80, 150, 136, 50},      {L"DT3", 0x0B01, 150, 156, 50},
    {L"蓄能器", 0x0740, 150, 176, 50},
};
constexpr DiagPoint kLine6a[] = {{2, 90}, {160, 90}, {160, 70}, {430, 70}, {430, 110}, {162, 110}, {162, 90}};
constexpr DiagPoint kLine6b[] = {{430, 90}, {510, 90}, {510, 158}, {70, 158}, {70, 210}, {460, 210},
                                 {460, 252}, {50, 252}, {50, 330}, {130, 330}};
constexpr DiagPoint kLine6c[] = {{286, 330}, {286, 310}, {130, 310}, {130, 350}, {286, 350}, {286, 330}, {300, 330}};
// Draws only the outer arms of a three-way fork; the middle one, at y 330, is the end of kLine6c.
constexpr DiagPoint kLine6d[] = {{300, 290}, {294, 290}, {294, 370}, {300, 370}};
constexpr DiagLine kLines6[] = {{kLine6a}, {kLine6b}, {kLine6c}, {kLine6d}};

// ---- 8 "主缸不能点动"
constexpr DiagBox kBoxes8[] = {
    {L"主缸点动信号", 0x0C03, 1, 56, 80}, {L"近控", 0x0C04, 85, 56, 30},       {L"油泵位置", 0x0701, 125, 46, 60},
    {L"速度>200", 0x0702, 190, 46, 60},   {L"强制泵送", 0x0708, 155, 66, 60},  {L"非紧急停止", 0x0704, 1, 116, 70},
    {L"非正/反泵", 0x0C08, 80, 116, 70},  {L"DT1", 0x0C10, 160, 106, 50},      {L"蓄能器", 0x0740, 160, 126, 50},
};
constexpr DiagPoint kLine8a[] = {{2, 130}, {240, 130}, {240, 110}, {510, 110}, {510, 150}, {240, 150}, {240, 130}};
constexpr DiagPoint kLine8b[] = {{510, 130}, {520, 130}, {520, 200}, {70, 200}, {70, 250}, {310, 250}};
constexpr DiagPoint kLine8c[] = {{320, 230}, {310, 230}, {310, 270}, {320, 270}};
constexpr DiagLine kLines8[] = {{kLine8a}, {kLine8b}, {kLine8c}};

// ---- 9 "臂架不能旋转"
constexpr DiagBox kBoxes9[] = {
    {L"臂架动作输入", 0x1B01, 1, 36, 80}, {L"遥控", 0x1B02, 85, 36, 30},       {L"油泵位置", 0x0701, 125, 26, 60},
    {L"速度>200", 0x0702, 190, 26, 60},   {L"强制泵送", 0x0708, 155, 46, 60},  {L"非紧急停止", 0x0704, 1, 86, 70},
    {L"旁通阀", 0x1B04, 80, 86, 50},      {L"非臂架到位", 0x1B08, 140, 86, 70}, {L"非旋转限位", 0x1B30, 220, 86, 70},
    {L"总线控制器", 0x9B40, 10, 156, 80}, {L"非DT35", 0x1B40, 100, 146, 50},   {L"非DT36", 0x1C02, 100, 166, 50},
};
constexpr DiagCondition kExtra9[] = {0x1C04};
constexpr DiagCell kCells9[] = {
    {nullptr, 100, 220, 50}, {nullptr, 230, 220, 50},
    {L"发动机转速：", 10, 220, 85}, {L"旋转角度：", 160, 220, 65},
};
constexpr DiagPoint kLine9a[] = {{2, 90}, {240, 90}, {240, 70}, {510, 70}, {510, 110}, {240, 110}, {240, 90}};
constexpr DiagPoint kLine9b[] = {{510, 90}, {520, 90}, {520, 140}, {70, 140}, {70, 190}, {510, 190},
                                 {510, 240}, {2, 240}, {2, 330}, {190, 330}};
constexpr DiagPoint kLine9c[] = {{200, 310}, {190, 310}, {190, 350}, {200, 350}};
constexpr DiagLine kLines9[] = {{kLine9a}, {kLine9b}, {kLine9c}};

// The number before the lines counts the textless cells at the front of the cell table and may not
// exceed DIAG_VALUES. The largest chart has 18 boxes and the longest cell table 8 entries;
// DIAG_MAX_BOXES (20) and DIAG_MAX_CELLS (15) are the limits for additions.
const DiagChart kCharts[DIAG_SYMPTOMS] = {
    {L"不能泵送", kBoxes0, kExtra0, kSpeedDisplacementCells, 4, kLines0},
    {L"臂架不能动作", kBoxes1, kExtra1, kEngineSpeedCells, 1, kLines1},
    {L"支腿不能动作", kBoxes2, {}, kEngineSpeedCells, 1, kLines2},
    {L"活塞不能自动退出", kBoxes3, {}, kSpeedDisplacementCells, 4, kLines3},
    {L"排量不能调节", kBoxes4, {}, kCells4, 4, kLines4},
    {L"发动机不能自动升速", kBoxes5, {}, kSpeedControlCells, 3, kLines5},
    {L"不能预热", kBoxes6, {}, kSpeedDisplacementCells, 4, kLines6},
    {L"发动机不能自动降速", kBoxes7, {}, kSpeedControlCells, 3, kLines5},
    {L"主缸不能点动", kBoxes8, {}, kSpeedDisplacementCells, 4, kLines8},
    {L"臂架不能旋转", kBoxes9, kExtra9, kCells9, 2, kLines9},
};

}  // namespace

// An index out of range, such as -1 or 10, gives the chart of symptom 0. The reference is to
// static data and stays valid.
const DiagChart& DiagnosisChart(int symptom)
{
    if (symptom < 0 || symptom >= DIAG_SYMPTOMS)
        symptom = 0;
    return kCharts[symptom];
}
