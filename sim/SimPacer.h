#pragma once
// Runs a simulator up to the host's monotonic clock in whole ticks. After a long stall (the host
// was suspended, a debugger stopped the process) it does not replay more than a second of
// machine time at once.
#include <chrono>
#include <cstdint>
#include "sim/KoraSimulator.h"

namespace kora {

class SimPacer {
public:
    static constexpr uint64_t kMaxCatchUpMs = 1000;

    SimPacer() : m_start(std::chrono::steady_clock::now()) {}

    void CatchUp(KoraSimulator& simulator)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - m_start).count();
        const uint64_t target = static_cast<uint64_t>(elapsed) / KoraSimulator::kTickMs * KoraSimulator::kTickMs;
        if (target <= m_steppedMs)
            return;
        if (target - m_steppedMs > kMaxCatchUpMs)
            m_steppedMs = target - kMaxCatchUpMs;
        simulator.Step(static_cast<uint32_t>(target - m_steppedMs));
        m_steppedMs = target;
    }

private:
    std::chrono::steady_clock::time_point m_start;
    uint64_t m_steppedMs = 0;
};

}  // namespace kora
