/*
 * Gives the platform code its shared vocabulary: integers with fixed widths, wide-character text,
 * opaque handles, and plain structs for geometry and time. A colour travels as one 32-bit
 * COLORREF, packed by RGB and unpacked by the three Get functions, which must keep the same byte
 * order.
 */
#pragma once
// The panel platform's basic types, as the display's code names them.
#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef int BOOL;
typedef uint32_t COLORREF;
typedef wchar_t TCHAR;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCTSTR;
typedef wchar_t* LPTSTR;
typedef const wchar_t* LPCWSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// Pastes the L directly onto its argument, so it takes only a literal: a macro name passed here is
// not expanded first.
#define _T(x) L##x
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// A window handle names a window of the stand-in window system; null is none.
struct HWND__;
typedef HWND__* HWND;

// Red lies in the lowest byte, so RGB(0x12, 0x34, 0x56) gives 0x563412. Each part is masked to 8
// bits, so 256 becomes 0.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
