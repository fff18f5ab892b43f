#include "service/IoTestPageTables.h"

namespace {

// Rows as bits: Rows({2, 3}) highlights rows 2 and 3.
constexpr unsigned Rows(std::initializer_list<int> rows)
{
    unsigned mask = 0;
    for (int r : rows)
        mask |= 1u << r;
    return mask;
}

// Even lamps stand in the left column, odd lamps in the right one.
const wchar_t* const kInputTest1Captions[] = {
    L"紧急停止B117", L"遥控B109",      L"行驶接近开关A119", L"泵送接近开关A120", L"正泵A214",       L"反泵A215",
    L"遥控紧停B114", L"备用",          L"排量增加A113",     L"排量减少A220",     L"泵送接近开关1",  L"泵送接近开关2",
    L"泵送接近开关3", L"泵送接近开关4", L"主缸前进B119",     L"主缸后退B111",     L"摆缸前进A129",   L"摆缸后退A121",
    L"压力检测一B129", L"压力检测二B120", L"手动升速A212",   L"手动降速A114",
};
const wchar_t* const kInputTest2Captions[] = {
    L"高压A209",     L"预热A128",     L"水泵开关A112",   L"搅拌开关B125",   L"臂架到位B112",   L"活塞退出A125",
    L"退活塞恢复A211", L"左/右退活塞B115", L"喇叭按钮A124", L"搅拌反转B220",  L"油压表开关A111", L"备用",
    L"栅栏开关B124", L"浮子开关B214", L"左旋转限位B121", L"右旋转限位B129", L"左前支腿开关",   L"左后支腿开关",
    L"右后支腿开关", L"右前支腿开关", L"支腿动作A112",   L"臂架动作",
};
const wchar_t* const kOutputTest1Captions[] = {
    L"位置切换B203", L"遥控电源B127", L"油泵位置指示A204", L"行驶位置指示B107", L"喇叭B105",      L"蓄能器B202",
    L"升速B102",     L"降速B204",     L"DT1---A102",       L"DT2---A104",       L"DT3---B118",    L"DT4---A105",
    L"DT5---B126",   L"DT6---A205",   L"臂架减震阀1",      L"臂架减震阀2",      L"巡航B110",      L"搅拌阀A118",
    L"水泵阀A126",   L"搅拌反转阀A127", L"风冷马达A202",   L"活塞退出阀A203",
};
const wchar_t* const kOutputTest2Captions[] = {
    L"油压表阀B104", L"低压阀/DT3 B205", L"发动机熄火A110", L"断油门A226",  L"主油泵1开启", L"主油泵2开启",
    L"备用",         L"风机补油阀A105",  L"左旋限位阀B226", L"右旋限位阀B225", L"支腿阀A102", L"旁通阀A104",
    L"DT7---A101",   L"DT8---B201",      L"DT17---A213",    L"DT18---A103",
};

}  // namespace

// page, set, title, first byte, first bit, lamps, captions, highlighted rows,
// key pages F1-F6, key faces, ids (title, rows, lamps, keys), shadow bytes, red cell
constinit const IoLampPageSpec kInputTest1Page{
    4, LampSet::Chinese, L"输入点测试", 8, 0, 22, kInputTest1Captions, Rows({2, 3, 16, 17, 18, 19}),
    {3, 24, 0, 5, 95, 0}, {L"首页", L"菜单", nullptr, L"下页", L"线束", nullptr},
    2800, 2810, 2910, 2900, {{8, 0xFF}, {9, 0xFF}, {10, 0xFF}}, false};
constinit const IoLampPageSpec kInputTest2Page{
    5, LampSet::Chinese, L"输入点测试", 11, 0, 22, kInputTest2Captions, Rows({1, 10, 11, 16, 17, 18, 19}),
    {3, 24, 4, 6, 0, 0}, {L"首页", L"菜单", L"上页", L"下页", nullptr, nullptr},
    3000, 3010, 3110, 3100, {{11, 0xFF}, {12, 0xFF}, {13, 0xFF}}, false};
constinit const IoLampPageSpec kOutputTest1Page{
    6, LampSet::Chinese, L"输出点测试", 16, 0, 22, kOutputTest1Captions, 0,
    {3, 24, 5, 7, 0, 0}, {L"首页", L"菜单", L"上页", L"下页", nullptr, nullptr},
    3200, 3210, 3310, 3300, {{16, 0xFF}, {17, 0xFF}, {18, 0xFF}}, false};
constinit const IoLampPageSpec kOutputTest2Page{
    7, LampSet::Chinese, L"输出点测试", 19, 0, 16, kOutputTest2Captions, Rows({4, 8, 9}),
    {3, 24, 6, 8, 0, 0}, {L"首页", L"菜单", L"上页", L"下页", nullptr, nullptr},
    3400, 3410, 3510, 3500, {{19, 0xFF}, {20, 0xFF}, {21, 0xFF}}, false};

constinit const IoLampPageSpec kIntlInputTest1Page{
    28, LampSet::International, nullptr, 8, 0, 11, nullptr, Rows({2, 3}),
    {3, 24, 0, 29, 32, 0}, {}, 7600, 7610, 7710, 7700, {{8, 0xFF}, {9, 0x07}, {}}, true};
constinit const IoLampPageSpec kIntlInputTest2Page{
    29, LampSet::International, nullptr, 9, 3, 11, nullptr, Rows({5, 6, 7, 8}),
    {3, 24, 28, 30, 32, 0}, {}, 7800, 7810, 7910, 7900, {{9, 0xF8}, {10, 0xFF}, {}}, false};
constinit const IoLampPageSpec kIntlInputTest3Page{
    30, LampSet::International, nullptr, 11, 0, 11, nullptr, Rows({1, 10}),
    {3, 24, 29, 31, 32, 0}, {}, 8000, 8010, 8110, 8100, {{11, 0xFF}, {12, 0x07}, {}}, false};
constinit const IoLampPageSpec kIntlInputTest4Page{
    31, LampSet::International, nullptr, 12, 3, 11, nullptr, Rows({4, 5, 6, 7}),
    {3, 24, 30, 0, 32, 0}, {}, 8200, 8210, 8310, 8300, {{12, 0xF8}, {13, 0xFF}, {}}, false};
constinit const IoLampPageSpec kIntlOutputTest1Page{
    32, LampSet::International, nullptr, 16, 0, 11, nullptr, 0,
    {3, 24, 0, 33, 28, 0}, {}, 8400, 8410, 8510, 8500, {{16, 0xFF}, {17, 0x07}, {}}, false};
constinit const IoLampPageSpec kIntlOutputTest2Page{
    33, LampSet::International, nullptr, 17, 3, 11, nullptr, 0,
    {3, 24, 32, 34, 28, 0}, {}, 8600, 8610, 8710, 8700, {{17, 0xF8}, {18, 0xFF}, {}}, false};
constinit const IoLampPageSpec kIntlOutputTest3Page{
    34, LampSet::International, nullptr, 19, 0, 11, nullptr, Rows({3, 8, 9}),
    {3, 24, 33, 8, 28, 0}, {}, 8800, 8810, 8910, 8900, {{19, 0xFF}, {20, 0xFF}, {21, 0xFF}}, false};
