#pragma once
// The ten fault diagnosis charts: for each symptom its condition boxes (text, condition code and
// place), its value cells and captions, and the lines that join the boxes. Places of boxes and
// cells are in units of two pixels; lines in pixels. Built in, in Chinese.
#include <cstdint>
#include <span>
#include "platform/WinTypes.h"

// Condition code of a box: bit 15 inverts, bits 8 to 14 the item of data group 11, bits 0 to 7
// the mask. Met when (item AND mask) is not 0, or with the invert flag when it is 0.
typedef WORD DiagCondition;
bool IsConditionMet(DiagCondition code, const BYTE* items);

constexpr int DIAG_SYMPTOMS = 10;
constexpr int DIAG_MAX_BOXES = 20;
constexpr int DIAG_MAX_CELLS = 15;
constexpr int DIAG_VALUES = 4;
constexpr int DIAG_BOX_UNITS_HIGH = 17;
constexpr int DIAG_CELL_UNITS_HIGH = 15;

struct DiagBox {
    const wchar_t* text;
    DiagCondition code;
    int x, y, w;
};
// A cell without text is a value cell; the value cells come first.
struct DiagCell {
    const wchar_t* text;
    int x, y, w;
};
struct DiagPoint {
    int x, y;
};
// A polyline: its points in order.
struct DiagLine {
    std::span<const DiagPoint> points;
};
struct DiagChart {
    const wchar_t* title;
    std::span<const DiagBox> boxes;
    // Condition codes beyond the boxes colour nothing; the controller's list holds them.
    std::span<const DiagCondition> extraCodes;
    std::span<const DiagCell> cells;
    int valueCount;
    std::span<const DiagLine> lines;
};

const DiagChart& DiagnosisChart(int symptom);
