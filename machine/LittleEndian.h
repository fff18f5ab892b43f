/*
 * Builds and splits 16- and 32-bit values byte by byte, low byte first, so neither the address nor
 * the processor's byte order matters.
 */
#pragma once
// Little-endian fields of frames and files. Byte is BYTE or Relaxed<BYTE>.
#include "platform/WinTypes.h"

template <class Byte>
constexpr WORD GetU16(const Byte* bytes)
{
    return static_cast<WORD>(static_cast<BYTE>(bytes[0]) | static_cast<BYTE>(bytes[1]) << 8);
}

template <class Byte>
constexpr DWORD GetU32(const Byte* bytes)
{
    return static_cast<DWORD>(GetU16(bytes)) | static_cast<DWORD>(GetU16(bytes + 2)) << 16;
}

template <class Byte>
void PutU16(Byte* bytes, WORD value)
{
    bytes[0] = static_cast<BYTE>(value);
    bytes[1] = static_cast<BYTE>(value >> 8);
}

// The low half goes first: 0x12345678 is stored as 78 56 34 12.
template <class Byte>
void PutU32(Byte* bytes, DWORD value)
{
    PutU16(bytes, static_cast<WORD>(value));
    PutU16(bytes + 2, static_cast<WORD>(value >> 16));
}
