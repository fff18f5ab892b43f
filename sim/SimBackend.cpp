#include "sim/SimBackend.h"
#include <chrono>
#include <memory>
#include <mutex>
#include "platform/Devices.h"
#include "sim/KoraSimulator.h"
#include "sim/SimPacer.h"

namespace {

// The controller simulator inside the display's process: each call first runs the simulator up to
// the present in its fixed steps, so the bus looks like a controller working in real time.
class SimCanBackend : public CanBackend {
public:
    explicit SimCanBackend(const kora::SimConfig& config) : m_simulator(config) {}

    bool Receive(CanFrameRecord& frame) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pacer.CatchUp(m_simulator);
        return m_simulator.TakeFrame(frame);
    }

    bool Send(const CanFrameRecord& frame) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pacer.CatchUp(m_simulator);
        m_simulator.OnDisplayFrame(frame);
        return true;
    }

private:
    std::mutex m_mutex;
    kora::KoraSimulator m_simulator;
    kora::SimPacer m_pacer;
};

}  // namespace

void RegisterSimBackend()
{
    RegisterCanBackend("sim", [](const std::string& argument, std::string* error) -> std::unique_ptr<CanBackend> {
        kora::SimConfig config;
        config.startClock = kora::HostLocalTime();
        std::string reason;
        if (!kora::ParseSimOptions(argument, config, &reason)) {
            if (error)
                *error = reason;
            return nullptr;
        }
        return std::make_unique<SimCanBackend>(config);
    });
}
