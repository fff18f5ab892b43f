/*
 * Makes a store of several bytes look undivided to a reader by means of a counter that is odd
 * during a store and even otherwise. A reader notes an even count, copies, and repeats the copy if
 * the count has moved. All blocks share the counter, so a store to one block also repeats a copy
 * from another.
 */
#include "machine/ParamBlockStore.h"

#include <thread>
#include "machine/LittleEndian.h"

void CParamBlockSequence::BeginStore() noexcept
{
    // A separate load and store instead of an atomic increment is enough only because there is a
    // single writer.
    m_sequence.store(m_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Keeps the byte writes that follow from becoming visible before the odd count.
    std::atomic_thread_fence(std::memory_order_release);
}

void CParamBlockSequence::EndStore() noexcept
{
    // Release order makes the bytes visible before the even count.
    m_sequence.store(m_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

uint32_t CParamBlockSequence::BeginRead() const noexcept
{
    for (int spins = 0;; ++spins) {
        const uint32_t now = m_sequence.load(std::memory_order_acquire);
        if ((now & 1u) == 0)
            return now;
        // A store is a handful of byte writes; only a preempted writer makes this wait longer.
        if (spins > 64)
            std::this_thread::yield();
    }
}

bool CParamBlockSequence::EndRead(uint32_t started) const noexcept
{
    // Keeps the reader's byte copies ahead of the second look at the counter.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Started at 4, a complete store leaves 6, so the copy is rejected.
    return m_sequence.load(std::memory_order_relaxed) == started;
}

CParamBlockSequence& ParamBlockSequence()
{
    static CParamBlockSequence sequence;
    return sequence;
}

void StoreParamBytes(Relaxed<BYTE>* block, const BYTE* bytes, int count)
{
    CParamBlockSequence& sequence = ParamBlockSequence();
    sequence.BeginStore();
    for (int i = 0; i < count; ++i)
        block[i] = bytes[i];
    sequence.EndStore();
}

void StoreParamU16(Relaxed<BYTE>* at, WORD value)
{
    BYTE bytes[2];
    PutU16(bytes, value);
    StoreParamBytes(at, bytes, 2);
}

void StoreParamU32(Relaxed<BYTE>* at, DWORD value)
{
    BYTE bytes[4];
    PutU32(bytes, value);
    StoreParamBytes(at, bytes, 4);
}

void ReadParamBytesStable(const Relaxed<BYTE>* block, BYTE* out, int count)
{
    // A repeated pass overwrites out from the start, so nothing of a rejected copy remains.
    CopyParamBytesStable([&] {
        for (int i = 0; i < count; ++i)
            out[i] = block[i];
    });
}
