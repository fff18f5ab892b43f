#pragma once
// The service pages seen from outside: pump headless against a test peer that plays the
// controller; pages reached with `request` and the keys, looked at in `screen` and in shots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include "tests/support/ControllerScript.h"
#include "tests/support/ShotImage.h"

namespace service_e2e {

using testsupport::Rgb;
// A pixel of a PNG written by `shot`; all -1 when the file cannot be read.
Rgb ShotPixel(const std::string& png, int x, int y);

class ServiceE2e : public testsupport::ControllerE2e {
protected:
    explicit ServiceE2e(const std::string& tag) : ControllerE2e(tag) {}

    static std::string Text(const std::string& text) { return "\"text\":\"" + text + "\""; }
    // Every shown window of that id (a page's id ranges may overlap), one object after another.
    std::string ScreenWindows(int id)
    {
        const std::string screen = pump.Bench("screen");
        const std::string key = "{\"id\":" + std::to_string(id) + ",";
        std::string found;
        for (size_t at = screen.find(key); at != std::string::npos; at = screen.find(key, at + 1))
            found += screen.substr(at, screen.find('}', at) - at + 1);
        return found;
    }
    // Reads the bus meanwhile, so that the display's sending never stalls.
    bool WaitForWindow(int id, const std::string& part)
    {
        return testsupport::WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return ScreenWindows(id).find(part) != std::string::npos;
            },
            kTimeoutMs, 1);
    }
    bool WaitForPage(int page)
    {
        return testsupport::WaitUntil(
            [&] {
                peer.ReadFramesFor(20);
                return pump.Bench("page") == "ok " + std::to_string(page);
            },
            kTimeoutMs, 1);
    }
    void Request(int page)
    {
        ASSERT_EQ(pump.Bench("request " + std::to_string(page)), "ok");
        ASSERT_TRUE(WaitForPage(page)) << pump.Stderr();
    }
    void PressAndRelease(const std::string& key)
    {
        ASSERT_EQ(pump.Bench("key " + key), "ok");
        peer.ReadFramesFor(150);
        ASSERT_EQ(pump.Bench("key none"), "ok");
        peer.ReadFramesFor(100);
    }
    std::string Shot(const std::string& name)
    {
        const std::string path = dir.Join(name);
        EXPECT_EQ(pump.Bench("shot " + path), "ok");
        return path;
    }
    // Waits until a shot shows that colour at (x, y).
    bool WaitForPixel(int x, int y, Rgb colour, const std::string& name)
    {
        return testsupport::WaitUntil(
            [&] {
                peer.ReadFramesFor(30);
                return ShotPixel(Shot(name), x, y) == colour;
            },
            kTimeoutMs, 1);
    }
};

}  // namespace service_e2e
