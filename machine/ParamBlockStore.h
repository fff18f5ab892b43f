#pragma once
// Values of several bytes in a parameter block, stored as one unit against the transmit
// scheduler. The user-interface thread stores a u16 or u32 between two steps of a sequence
// counter; the CAN thread copies block bytes into a frame and copies again when a store
// overlapped its copy. Neither side takes a lock, and the CAN thread waits for nothing but the
// few byte stores of one value. Single bytes need none of this (every byte is a Relaxed<BYTE>).
#include <atomic>
#include <cstdint>
#include "platform/Relaxed.h"
#include "platform/WinTypes.h"

class CParamBlockSequence {
public:
    // Writer side (the user-interface thread only).
    void BeginStore() noexcept;
    void EndStore() noexcept;
    // Reader side: a value to pass to EndRead; spins while a store is in progress.
    uint32_t BeginRead() const noexcept;
    // True when no store began or ended since BeginRead returned `started`.
    bool EndRead(uint32_t started) const noexcept;

private:
    std::atomic<uint32_t> m_sequence{0};
};

// The one counter for every block of theMachineState.
CParamBlockSequence& ParamBlockSequence();

// Stores `count` bytes into a block as one unit.
void StoreParamBytes(Relaxed<BYTE>* block, const BYTE* bytes, int count);
// Little-endian u16 and u32 into a block as one unit.
void StoreParamU16(Relaxed<BYTE>* at, WORD value);
void StoreParamU32(Relaxed<BYTE>* at, DWORD value);
// `count` block bytes, copied so that no store lies half inside the copy.
void ReadParamBytesStable(const Relaxed<BYTE>* block, BYTE* out, int count);

// Runs `copy` (a copy of block bytes with no other effect) until no store overlapped it.
template <class Copy>
void CopyParamBytesStable(Copy&& copy)
{
    const CParamBlockSequence& sequence = ParamBlockSequence();
    for (;;) {
        const uint32_t started = sequence.BeginRead();
        copy();
        if (sequence.EndRead(started))
            return;
    }
}
