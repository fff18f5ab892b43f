#pragma once
// The program's shared fonts as the start-up makes them, for tests that draw pages without it.
#include "machine/MachineState.h"

namespace testsupport {

inline void EnsureSharedFonts()
{
    struct Spec {
        const wchar_t* face;
        int weight;
        int height;
    } specs[SHARED_FONTS] = {{L"黑体", 600, 36}, {L"黑体", 600, 22}, {L"黑体", 600, 32}, {L"黑体", 600, 24}, {L"宋体", 400, 28},
                             {L"宋体", 400, 26}, {L"宋体", 400, 24}, {L"黑体", 600, 34}, {L"宋体", 400, 20}};
    for (int i = 0; i < SHARED_FONTS; ++i)
        if (!theMachineState.Fonts[i].GetSafeHandle())
            theMachineState.Fonts[i].CreateFont(specs[i].height, 0, 0, 0, specs[i].weight, 0, 0, 0, 0, 0, 0, 0, 0x20,
                                                specs[i].face);
}

}  // namespace testsupport
