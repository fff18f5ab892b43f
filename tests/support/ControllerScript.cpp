/*
 * Plays the controller's part of an end-to-end test: it sends frames as text lines through the
 * peer, keeps reading the bus while it waits, and judges the display by its bench answers, frames,
 * files and standard error. The start goes in steps: CAN connection, bench, parameters, then
 * status frames until page 3 shows. A failed ASSERT leaves only the helper it stands in, so a step
 * that builds on another asks HasFatalFailure before it goes on.
 */
#include "tests/support/ControllerScript.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace testsupport {

std::string frames::StatusFrame(int answer)
{
    char line[40];
    // The answer fills the first data byte and seven zero bytes follow: 1 gives
    // 1C1F1706#0100000000000000. It must lie within 0 to 255 to keep two digits.
    std::snprintf(line, sizeof line, "1C1F1706#%02X00000000000000", answer);
    return line;
}

// Finds the label cell by cell, then steps right within its row. With the cells oil, 45 and C in a
// row, "oil" and 1 column give 45.
std::string GridCellAfter(const std::string& gridWindow, const std::string& label, int columns)
{
    // The JSON text escapes the separators: a tab is \t, a line feed \n.
    const std::string text = "\"text\":\"";
    const size_t textAt = gridWindow.find(text);
    if (textAt == std::string::npos)
        return std::string();
    size_t at = textAt + text.size();
    for (;;) {
        // A cell ends at an escape or at the closing quote, whichever is nearer; npos is the
        // largest value, so min prefers a real hit.
        const size_t end = std::min(gridWindow.find("\\", at), gridWindow.find('"', at));
        if (end == std::string::npos)
            return std::string();
        const std::string cell = gridWindow.substr(at, end - at);
        if (cell == label)
            break;
        if (gridWindow[end] == '"')
            return std::string();
        // An escape is two characters, the backslash and its letter.
        at = end + 2;
    }
    for (int k = 0; k < columns; ++k) {
        const size_t end = std::min(gridWindow.find("\\", at), gridWindow.find('"', at));
        // Only a tab may be crossed: a line feed or the closing quote means that the row has too
        // few cells.
        if (end == std::string::npos || gridWindow.compare(end, 2, "\\t") != 0)
            return std::string();
        at = end + 2;
    }
    const size_t end = std::min(gridWindow.find("\\", at), gridWindow.find('"', at));
    return end == std::string::npos ? std::string() : gridWindow.substr(at, end - at);
}

void ControllerE2e::StartAndAcceptCan()
{
    ASSERT_TRUE(peer.Listening());
    ASSERT_TRUE(pump.StartOnCan(peer.Spec(), extraArguments));
    ASSERT_TRUE(peer.Accept(kTimeoutMs)) << pump.Stderr();
}

void ControllerE2e::StartAndConnect()
{
    StartAndAcceptCan();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pump.WaitForBench(kTimeoutMs)) << pump.Stderr();
}

void ControllerE2e::SendLines(std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines)
        ASSERT_TRUE(peer.SendLine(line));
}

void ControllerE2e::SendStatusFrames(int count, int answer)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(peer.SendLine(frames::StatusFrame(answer)));
}

void ControllerE2e::PlayStartUpToTheRunPage(const std::string& initParamA)
{
    StartAndConnect();
    if (HasFatalFailure())
        return;
    SendLines({initParamA, frames::kInitParamB, frames::kInitParamC, frames::kMachineConfig});
    if (HasFatalFailure())
        return;
    const std::string configured = frames::StatusFrame(0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Five frames a round reach the 20 that the verdict needs in four rounds.
            for (int i = 0; i < 5; ++i)
                peer.SendLine(configured);
            peer.ReadFramesFor(40);
            return pump.Bench("page") == "ok 3";
        },
        kTimeoutMs, 1))
        << pump.Stderr();
}

bool ControllerE2e::WaitForRequestedPage(int page)
{
    // A number the display has no page for shows the run page as page 3 at once, perhaps before
    // a frame carried the number; the display then says so on standard error.
    const std::string standIn = "no page " + std::to_string(page) + " ";
    return WaitUntil(
        [&] {
            for (const CanFrameRecord& f : peer.ReadFramesFor(20))
                if (frames::FrameId(f) == frames::CAN_DISPLAY_STATUS && f.data[1] == page)
                    return true;
            // The space that ends the searched text keeps page 1 from matching a line about page
            // 12.
            return pump.Stderr().find(standIn) != std::string::npos;
        },
        kTimeoutMs, 1);
}

std::string ControllerE2e::ScreenWindow(int id)
{
    const std::string screen = pump.Bench("screen");
    // The comma after the number keeps id 1 from matching id 12.
    const std::string key = "{\"id\":" + std::to_string(id) + ",";
    const size_t at = screen.find(key);
    if (at == std::string::npos)
        return std::string();
    return screen.substr(at, screen.find('}', at) - at + 1);
}

void ControllerE2e::Pause(int ms)
{
    if (peer.Connected())
        peer.ReadFramesFor(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ControllerE2e::PressKey(const std::string& key)
{
    ASSERT_EQ(pump.Bench("key " + key), "ok");
    Pause(120);
    // The release gets its own pause, so a following press is seen as a new one.
    ASSERT_EQ(pump.Bench("key none"), "ok");
    Pause(120);
}

bool ControllerE2e::WaitForShownPage(int page)
{
    return WaitUntil(
        [&] {
            Pause(20);
            return pump.Bench("page") == "ok " + std::to_string(page);
        },
        kTimeoutMs, 1);
}

std::vector<uint8_t> ControllerE2e::ReadDeviceFile(const std::string& relative) const
{
    const std::string text = ReadTextFile(pump.RootDir() + "/" + relative);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void ControllerE2e::WriteLanguage(uint8_t language)
{
    // The folder is made here because this runs before the program's first start.
    std::filesystem::create_directories(pump.RootDir() + "/VornKW");
    FILE* file = std::fopen((pump.RootDir() + "/VornKW/Ch_En.vorn").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputc(language, file);
    std::fclose(file);
}

}  // namespace testsupport
