#pragma once
// The two stream devices behind "CAN1:" and "KEY1:" and their backends.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "platform/WinTypes.h"

// One frame record as the "CAN1:" driver carries it: identifier (bit 31 marks an extended
// identifier) and eight data bytes, 12 bytes little-endian.
struct CanFrameRecord {
    uint32_t id = 0;
    uint8_t data[8] = {};
};
constexpr uint32_t CAN_EXTENDED_FLAG = 0x80000000u;

// ---- frame text "IIIIIIII#DDDDDDDDDDDDDDDD" (three hex digits: a standard identifier)
std::string FormatFrameLine(const CanFrameRecord& frame);  // no line feed
// Accepts an optional leading candump time stamp and interface name. On failure the reason.
std::optional<CanFrameRecord> ParseFrameLine(const std::string& line, std::string* error = nullptr);
// One candump log line "(sec.usec) IFACE IIIIIIII#DD..." for --can-log.
std::string FormatCandumpLogLine(const CanFrameRecord& frame, double unixSeconds, const std::string& iface);

// ---- CAN backends: the peer that plays the rest of the bus
class CanBackend {
public:
    virtual ~CanBackend() = default;
    // Takes one waiting frame without blocking; false when none waits or the link is down.
    virtual bool Receive(CanFrameRecord& frame) = 0;
    // Sends one frame; false when the link is down.
    virtual bool Send(const CanFrameRecord& frame) = 0;
};
// A backend scheme ("sim", "unix", "tcp", "socketcan") maps its argument to a backend, or null
// with a reason when it cannot be opened. Programs register schemes of their own ("sim").
using CanBackendFactory = std::function<std::unique_ptr<CanBackend>(const std::string& argument, std::string* error)>;
void RegisterCanBackend(const std::string& scheme, CanBackendFactory factory);
std::unique_ptr<CanBackend> OpenCanBackend(const std::string& spec, std::string* error);

// ---- key backends: one 4-byte key state, idle 0x000000FF
constexpr uint32_t KEY_STATE_IDLE = 0x000000FFu;
class KeyBackend {
public:
    virtual ~KeyBackend() = default;
    // Blocks for at most about 100 ms; returns the present key state, or false when the device failed.
    virtual bool ReadState(uint32_t& state) = 0;
};
using KeyBackendFactory = std::function<std::unique_ptr<KeyBackend>(const std::string& argument, std::string* error)>;
void RegisterKeyBackend(const std::string& scheme, KeyBackendFactory factory);
std::unique_ptr<KeyBackend> OpenKeyBackend(const std::string& spec, std::string* error);

// The key state that the bench (and the window's keyboard) holds for the "bench"/"sdl" backends.
void SetSharedKeyState(uint32_t state);
uint32_t GetSharedKeyState();

// ---- the device table: what "CAN1:" and "KEY1:" open
void ConfigureCanDevice(const std::string& spec);      // default "sim"
void ConfigureKeyDevice(const std::string& spec);      // default "bench"
void ConfigureCanLog(const std::string& hostPath);     // empty: no log
