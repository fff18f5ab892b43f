#pragma once
// The two stream devices behind "CAN1:" and "KEY1:" and their backends.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/WinTypes.h"

// One frame record as the "CAN1:" driver carries it: identifier (bit 31 marks an extended
// identifier) and eight data bytes, 12 bytes little-endian.
struct CanFrameRecord {
    uint32_t id = 0;
    uint8_t data[8] = {};
};
constexpr uint32_t CAN_EXTENDED_FLAG = 0x80000000u;

// The 12-byte record: bytes 0-3 identifier (u32 little-endian), bytes 4-11 data d0 to d7.
constexpr size_t CAN_FRAME_RECORD_SIZE = 12;
constexpr size_t CAN_RECORD_ID_OFFSET = 0;
constexpr size_t CAN_RECORD_DATA_OFFSET = 4;
void StoreCanFrameRecord(const CanFrameRecord& frame, uint8_t* record);  // 12 bytes
CanFrameRecord LoadCanFrameRecord(const uint8_t* record);
// Bit 31 set, or an identifier that does not fit eleven bits.
bool IsExtendedFrameId(uint32_t id);

// ---- frame text "IIIIIIII#DDDDDDDDDDDDDDDD" (three hex digits: a standard identifier)
std::string FormatFrameLine(const CanFrameRecord& frame);  // no line feed
// Accepts an optional leading candump time stamp and interface name. On failure the reason.
std::optional<CanFrameRecord> ParseFrameLine(std::string_view line, std::string* error = nullptr);
// The same without allocating: false with the reason (a constant text) on failure.
bool ParseFrameLine(std::string_view line, CanFrameRecord& frame, const char** reason = nullptr);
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
// The same, false with a reason when the log file cannot be opened for appending.
bool ConfigureCanLog(const std::string& hostPath, std::string* error);
// Opens the configured CAN backend now, as the driver does when the device starts, so that the
// peer sees the display at once; CreateFile("CAN1:") then uses it. When it fails, the reason is
// returned and CreateFile tries again (and fails if the backend still cannot be opened).
bool StartCanDevice(std::string* error);
