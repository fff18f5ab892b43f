#pragma once
// What the service pages share: the shown page's timers as the switcher starts them.
#include "platform/WinTypes.h"

constexpr UINT_PTR SERVICE_TIMER_FAST = 1;    // 27 ms
constexpr UINT_PTR SERVICE_TIMER_MEDIUM = 2;  // 243 ms
constexpr UINT_PTR SERVICE_TIMER_SLOW = 3;    // 2008 ms
constexpr int SERVICE_RUN_PAGE = 3;
constexpr int SERVICE_MENU_PAGE = 24;  // the system function menu
