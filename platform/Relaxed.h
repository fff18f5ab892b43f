#pragma once
// A value shared between threads without a lock: every read and write is a whole relaxed
// atomic access, so a reader sees an old or a new value, never a torn one, and the program
// has no data race. A read-modify-write (|=, ++) is a load and a store, as on the panel.
#include <atomic>

template <class T>
class Relaxed {
public:
    constexpr Relaxed() noexcept : m_value() {}
    constexpr Relaxed(T v) noexcept : m_value(v) {}
    Relaxed(const Relaxed& other) noexcept : m_value(other.load()) {}

    T load() const noexcept { return std::atomic_ref<T>(const_cast<T&>(m_value)).load(std::memory_order_relaxed); }
    void store(T v) noexcept { std::atomic_ref<T>(m_value).store(v, std::memory_order_relaxed); }

    // Writes desired only while the value is still expected (one atomic step); false otherwise.
    bool CompareAndSet(T expected, T desired) noexcept
    {
        return std::atomic_ref<T>(m_value).compare_exchange_strong(expected, desired, std::memory_order_relaxed);
    }

    operator T() const noexcept { return load(); }
    Relaxed& operator=(T v) noexcept { store(v); return *this; }
    Relaxed& operator=(const Relaxed& other) noexcept { store(other.load()); return *this; }

    Relaxed& operator|=(T v) noexcept { store(static_cast<T>(load() | v)); return *this; }
    Relaxed& operator&=(T v) noexcept { store(static_cast<T>(load() & v)); return *this; }
    Relaxed& operator^=(T v) noexcept { store(static_cast<T>(load() ^ v)); return *this; }
    Relaxed& operator+=(T v) noexcept { store(static_cast<T>(load() + v)); return *this; }
    Relaxed& operator-=(T v) noexcept { store(static_cast<T>(load() - v)); return *this; }
    Relaxed& operator++() noexcept { store(static_cast<T>(load() + 1)); return *this; }
    T operator++(int) noexcept { T old = load(); store(static_cast<T>(old + 1)); return old; }
    Relaxed& operator--() noexcept { store(static_cast<T>(load() - 1)); return *this; }
    T operator--(int) noexcept { T old = load(); store(static_cast<T>(old - 1)); return old; }

private:
    alignas(std::atomic_ref<T>::required_alignment) T m_value;
};

static_assert(sizeof(Relaxed<unsigned char>) == 1, "shared bytes keep their layout");
