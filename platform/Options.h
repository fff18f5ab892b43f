#pragma once
// The program's command line.
#include <string>

struct PlatformOptions {
    std::string root = "./device";
    std::string can = "sim";
    std::string keys = "auto";
    std::string display;          // empty: sdl where a display is available, else headless
    std::string bench;            // empty: no automation socket
    std::string usb;              // empty: <root>/硬盘
    bool storageReady = true;
    std::string canLog;
    bool help = false;            // --help: the usage on standard output, nothing else
};

// Parses argv; false with a message for an unknown option or a bad value.
bool ParsePlatformOptions(int argc, char** argv, PlatformOptions& options, std::string* error);
// The usage with every backend value, lines ending in a line feed.
const char* PlatformUsage();
PlatformOptions& GetPlatformOptions();
// Applies the options: device root (created with its VornKW folder), USB disk, storage word,
// CAN and key device table, CAN log, bench socket. False with a reason.
bool StartPlatform(const PlatformOptions& options, std::string* error);
