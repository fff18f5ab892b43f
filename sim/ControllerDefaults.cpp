#include "sim/ControllerDefaults.h"

#include "sim/SimFrames.h"

namespace kora {

// Hino chassis, high-speed water pump, remote control type 1, hydraulic system 1, turret angle
// sensor fitted, five-arm boom, country code 86, pump number 37BC20260512.
const uint8_t kConfiguredInitParams[g1::InitParamBytes] = {
    0x03, 0x10, 0x10, 0x21, 0x12, 0x11, 0x01, 0x11,  // bytes 8-15
    0x21, 86,   0x01, 0x01, 0x02, 0x10, 0x11, 0x10,  // bytes 16-23
    0x11, 0x30, 37,   1,    0xA0, 0x26, 0x35, 0x01,  // bytes 24-31 (28-31: 20260512)
};

namespace {

struct U16Value {
    uint16_t offset;
    uint16_t value;
};

// Factory values of group 3 (pumping parameters, with the controller clock at bytes 8-14).
constexpr U16Value kGroup3Words[] = {
    {4, 680},    {16, 12000}, {18, 45000}, {20, 1200}, {32, 40000}, {34, 15000},
    {76, 10000}, {78, 50000}, {88, 8000},  {90, 48000}, {92, 9000}, {94, 52000},
};

void LoadGroup3(ControllerImage& image)
{
    for (const U16Value& word : kGroup3Words)
        image.Put16(3, word.offset, word.value);
    image.Put(3, 15, 1);
    image.Put(3, 22, 12);
    image.Put(3, 23, 14);
    image.Put32(3, 24, 1234);  // the controller's counter
    image.Put32(3, 28, 150);   // 15.0
    for (uint16_t row = 0; row < 20; ++row)  // page 10's twenty values
        image.Put16(3, static_cast<uint16_t>(36 + 2 * row), static_cast<uint16_t>(2000 + 1500 * row));
    image.Put(3, kStatusByte, 0x14);  // options: bytes 4-5 used, first option row on
}

void LoadGroup4(ControllerImage& image)
{
    for (uint16_t offset = 8; offset < 56; offset += 2)
        image.Put16(4, offset, 500);
    for (uint16_t offset = 68; offset < 76; offset += 2)
        image.Put16(4, offset, 300);
    image.Put(4, 56, 60);  // start displacement, percent
    image.Put(4, 57, 40);  // dead zone, cm
    image.Put(4, 58, 1);   // boom damping on
    image.Put(4, 59, 1);   // damping current middle
    image.Put(4, 76, 3);   // boom length 46 m
    image.Put(4, 77, 1);   // turntable buffer on
    image.Put(4, kStatusByte, 0);
}

// Boom drive current ranges: pairs of lower and upper current, mA.
void LoadCurrentRanges(ControllerImage& image, uint8_t group, uint16_t low, uint16_t high)
{
    for (uint16_t i = 0; i < 28; ++i)
        image.Put16(group, static_cast<uint16_t>(32 + 2 * i), i % 2 == 0 ? low : high);
    image.Put(group, kStatusByte, 0);
}

void LoadGroup7(ControllerImage& image)
{
    for (uint16_t i = 0; i < 28; ++i)  // current slopes, ms
        image.Put16(7, static_cast<uint16_t>(32 + 2 * i), static_cast<uint16_t>(400 + 50 * (i % 4)));
    image.Put(7, kStatusByte, 0);
}

void LoadGroup10(ControllerImage& image)
{
    image.Put(10, 8, 80);         // stop-pumping temperature
    image.Put(10, 9, 40);         // fan working temperature
    image.Put(10, 10, 1);         // cab pedal throttle on
    image.Put16(10, 11, 3000);    // water pump energising time
    image.Put16(10, 13, 40000);   // accumulator energising time
    image.Put(10, 15, 30);        // anti-blocking pipe pressure
    image.Put(10, kStatusByte, 0);
}

}  // namespace

void LoadGroupDefaults(ControllerImage& image, uint8_t group)
{
    switch (group) {
    case 3: LoadGroup3(image); break;
    case 4: LoadGroup4(image); break;
    case 5: LoadCurrentRanges(image, 5, 350, 900); break;
    case 6: LoadCurrentRanges(image, 6, 300, 650); break;
    case 7: LoadGroup7(image); break;
    case 10: LoadGroup10(image); break;
    default: break;
    }
}

void LoadControllerDefaults(ControllerImage& image, bool configured)
{
    image.Put(1, g1::ParamStatus, configured ? 0 : 1);
    for (int i = 0; i < g1::InitParamBytes; ++i)
        image.Put(1, static_cast<uint16_t>(g1::InitParams + i), configured ? kConfiguredInitParams[i] : 0);
    // Controller program versions 3.12a + 2.5b.
    image.Put(1, g1::MachineConfig, 3);
    image.Put(1, g1::MachineConfig + 1, 12);
    image.Put(kExtra, kExtraMachineConfig2, 2);
    image.Put(kExtra, kExtraMachineConfig2 + 1, 5);

    static const uint8_t kSerial[8] = {0x20, 0x26, 0x05, 0x12, 0x0A, 0x37, 0, 0};
    for (uint16_t i = 0; i < 8; ++i)
        image.Put(0, static_cast<uint16_t>(g0::SerialNumber + i), kSerial[i]);
    static const uint8_t kGpsNumber[4] = {78, 56, 34, 12};  // shown as 12345678
    for (uint16_t i = 0; i < 4; ++i)
        image.Put(0, static_cast<uint16_t>(g0::GpsNumber + i), kGpsNumber[i]);
    image.PutFloat(0, g0::GpsLongitude, 112.9f);
    image.PutFloat(0, g0::GpsLatitude, 28.2f);

    image.Put32(0, g0::OverloadCount, 3);
    image.Put32(0, g0::OverloadHours, 1);
    image.Put(0, g0::Boom1Angle, 45);
    image.Put(0, g0::OverloadMinutes, 30);
    image.Put16(0, g0::Boom1Pressure, 180);

    for (const ParamGroupFrames& frames : ParamGroups())
        LoadGroupDefaults(image, frames.group);
}

}  // namespace kora
