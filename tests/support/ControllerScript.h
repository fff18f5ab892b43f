#pragma once
// The controller's side of an end-to-end run: the identifiers of the frames the tests watch, the
// controller's start-up (the three initial-parameter frames, the machine configuration, then the
// status frames with its verdict), and a fixture with the pump program and the test peer that
// plays it, which reads the display's screen, bus and files.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "platform/Devices.h"
#include "tests/support/E2e.h"

namespace testsupport {

namespace frames {
constexpr uint32_t kIdMask = 0x1FFFFFFFu;
inline uint32_t FrameId(const CanFrameRecord& frame) { return frame.id & kIdMask; }

// The display's frames.
constexpr uint32_t CAN_DISPLAY_STATUS = 0x1C1F1704;  // d0 shown group, d1 requested page
constexpr uint32_t CAN_PARAM_STATUS = 0x1C1F1703;
constexpr uint32_t CAN_PARAM_STATUS_2 = 0x1C1F1760;
constexpr uint32_t CAN_DISPLAY_IDENTITY = 0x1C1F1304;
constexpr uint32_t CAN_DISPLAY_FLAGS = 0x1C1F1709;
constexpr uint32_t CAN_INITPARAM_A = 0x1C1F1707;
constexpr uint32_t CAN_INITPARAM_B = 0x1C1F1708;
constexpr uint32_t CAN_INITPARAM_C = 0x1C1F1705;
constexpr uint32_t CAN_INITPARAM_CHECK = 0x1C1F1710;
constexpr uint32_t CAN_INITPARAM_MISSING = 0x1C1F1107;
constexpr uint32_t CAN_DISPLAY_IDENTITY_B = 0x1C1F11FB;
constexpr uint32_t CAN_DISPLAY_VERSION_B = 0x1C1F11F0;
constexpr uint32_t CAN_DISPLAY_INFO_B = 0x1C1F11EF;
// The controller's status frame: d0 the verdict, 0 configured, 1 no initial parameters.
constexpr uint32_t CAN_CONTROLLER_STATUS = 0x1C1F1706;

// The controller's start-up: its initial parameters (block byte 12 = 0x15: no turret angle),
// then the machine configuration.
inline constexpr const char* kInitParamA = "1C1F1707#0102031415161718";
inline constexpr const char* kInitParamB = "1C1F1708#2122232425262728";
inline constexpr const char* kInitParamC = "1C1F1705#3132333435363738";
inline constexpr const char* kMachineConfig = "1C1F1203#2103050100000000";
// A controller status frame with that answer.
std::string StatusFrame(int answer);
}  // namespace frames

// In a grid's `screen` text (cells tab-separated, rows on lines), the cell `columns` to the
// right of the first cell that reads `label`; empty when there is none.
std::string GridCellAfter(const std::string& gridWindow, const std::string& label, int columns = 1);

// The pump program in a temp folder of its own against a test peer that plays the controller.
class ControllerE2e : public ::testing::Test {
protected:
    static constexpr int kTimeoutMs = 20000;  // generous: sanitizer builds start slowly

    explicit ControllerE2e(const std::string& tag) : dir(tag) {}

    // Starts pump and takes its CAN connection.
    void StartAndAcceptCan();
    // Then connects to its bench as well.
    void StartAndConnect();
    void SendLines(std::initializer_list<std::string> lines);
    void SendStatusFrames(int count, int answer);
    // The whole start-up at once, then the verdict "configured" until the switcher shows the
    // run page (the verdict counts once 20 status frames arrived); another first frame of
    // initial parameters may stand in for the usual one.
    void PlayStartUpToTheRunPage(const std::string& initParamA = frames::kInitParamA);
    // Reads the bus (so that it never stalls) while waiting for a display status frame with that
    // requested page, or for the display's line that it has no page of that number (the run page
    // then stands in as page 3).
    bool WaitForRequestedPage(int page);
    // The `screen` object of one window id, or empty when it is not shown.
    std::string ScreenWindow(int id);
    // Reads the bus for that long, or only waits when no controller is connected (the
    // display runs on its built-in simulator).
    void Pause(int ms);
    // Holds a soft key long enough for the key thread's poll, then releases it.
    void PressKey(const std::string& key);
    // Until the switcher shows that page.
    bool WaitForShownPage(int page);
    // A file under the display's root, or nothing when it cannot be read.
    std::vector<uint8_t> ReadDeviceFile(const std::string& relative) const;
    // The language the display starts in (Ch_En.vorn), written before the start.
    void WriteLanguage(uint8_t language);

    TempDir dir;
    PumpProcess pump{dir};
    TestPeer peer{pump.CanSocketPath()};
    std::vector<std::string> extraArguments;  // given to pump after its defaults
};

}  // namespace testsupport
