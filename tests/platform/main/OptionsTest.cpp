// The program's command line and the start of the platform from it.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "platform/Bench.h"
#include "platform/Devices.h"
#include "platform/Files.h"
#include "platform/Kernel.h"
#include "platform/Options.h"
#include "tests/support/E2e.h"

namespace {
// Builds the argument list as main receives it: the program name first and a null pointer last,
// which the count leaves out. {"--root", "/r"} becomes a count of 3 with "pump", "--root", "/r"
// and null. The strings are taken by value so that argv can point into writable copies that live
// until the parser returns.
bool Parse(std::vector<std::string> arguments, PlatformOptions& options, std::string* error = nullptr)
{
    // Has to come before the pointers are collected, because inserting moves the strings.
    arguments.insert(arguments.begin(), "pump");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return ParsePlatformOptions(static_cast<int>(arguments.size()), argv.data(), options, error);
}

TEST(PlatformOptions, DefaultsWithoutArguments)
{
    PlatformOptions options;
    ASSERT_TRUE(Parse({}, options));
    EXPECT_EQ(options.root, "./device");
    EXPECT_EQ(options.can, "sim");
    EXPECT_EQ(options.keys, "auto");
    EXPECT_EQ(options.display, "");
    EXPECT_EQ(options.bench, "");
    EXPECT_EQ(options.usb, "");
    EXPECT_TRUE(options.storageReady);
    EXPECT_EQ(options.canLog, "");
}

TEST(PlatformOptions, EveryOptionTakesItsValue)
{
    PlatformOptions options;
    // Each value differs from its default, so an option that was parsed but not stored would show.
    ASSERT_TRUE(Parse({"--root", "/r", "--can", "unix:/tmp/c.sock", "--keys", "evdev:/dev/input/event3", "--display",
                       "fbdev:/dev/fb0", "--bench", "/tmp/b.sock", "--usb", "/media/u", "--storage", "notready",
                       "--can-log", "/tmp/can.log"},
                      options));
    EXPECT_EQ(options.root, "/r");
    EXPECT_EQ(options.can, "unix:/tmp/c.sock");
    EXPECT_EQ(options.keys, "evdev:/dev/input/event3");
    EXPECT_EQ(options.display, "fbdev:/dev/fb0");
    EXPECT_EQ(options.bench, "/tmp/b.sock");
    EXPECT_EQ(options.usb, "/media/u");
    EXPECT_FALSE(options.storageReady);
    EXPECT_EQ(options.canLog, "/tmp/can.log");
}

TEST(PlatformOptions, GoodBackendValues)
{
    // Covers the edges of what is accepted: port 1, an IPv6 address whose own colons stand in
    // brackets, the --can=value form, a repeated option, and an empty --display, which equals its
    // default.
    const std::vector<std::vector<std::string>> good = {
        {"--can", "sim"}, {"--can", "tcp:127.0.0.1:29536"}, {"--can", "tcp:[::1]:1"}, {"--can", "socketcan:can0"},
        {"--keys", "auto"}, {"--keys", "sdl"}, {"--keys", "bench"}, {"--keys", "none"},
        {"--display", "sdl"}, {"--display", "headless"}, {"--display", ""}, {"--storage", "ready"},
        {"--can=unix:/x"}, {"--root", "a", "--root", "b"},
    };
    for (const std::vector<std::string>& arguments : good) {
        // Fresh options for each case, so nothing carries over from the one before.
        PlatformOptions options;
        std::string error;
        EXPECT_TRUE(Parse(arguments, options, &error)) << arguments[0] << " " << error;
    }
    PlatformOptions options;
    ASSERT_TRUE(Parse({"--root", "a", "--root", "b"}, options));
    EXPECT_EQ(options.root, "b");  // the later one wins
}

TEST(PlatformOptions, UnknownOptionsAndBadValuesAreRefused)
{
    // Each entry breaks one rule. Ports 0 and 65536 lie just outside 1 to 65535, "8x" has a letter
    // after the digits, "tcp::80" has no host, and the lone "--can" has no value. Empty values are
    // refused here, unlike the empty --display accepted above.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--bogus", "x"}, {"-r", "x"}, {"stray"}, {"--root"}, {"--root", ""},
        {"--can", "can0"}, {"--can", "unix:"}, {"--can", "tcp:host"}, {"--can", "tcp:host:0"},
        {"--can", "tcp:host:65536"}, {"--can", "tcp::80"}, {"--can", "tcp:host:8x"}, {"--can", "socketcan:"},
        {"--keys", "keyboard"}, {"--keys", "evdev:"}, {"--display", "x11"}, {"--display", "fbdev:"},
        {"--storage", "yes"}, {"--storage", ""}, {"--bench", ""}, {"--usb", ""}, {"--can-log", ""},
        {"--can"},
    };
    for (const std::vector<std::string>& arguments : bad) {
        PlatformOptions options;
        std::string error;
        EXPECT_FALSE(Parse(arguments, options, &error)) << arguments[0];
        // A refusal must also say why.
        EXPECT_FALSE(error.empty()) << arguments[0];
    }
    EXPECT_NE(std::string(PlatformUsage()).find("--can-log FILE"), std::string::npos);
}

TEST(StartPlatform, CreatesTheDeviceRootAndAppliesTheOptions)
{
    testsupport::TempDir dir("pump-start");
    PlatformOptions options;
    // Neither "deep" nor "device" exists yet, so the start has to create the whole path.
    options.root = dir.Join("deep/device");
    options.usb = dir.Join("usb");
    options.storageReady = false;
    options.bench = dir.Join("bench.sock");
    options.canLog = dir.Join("can.log");
    options.can = "sim";
    std::string error;
    ASSERT_TRUE(StartPlatform(options, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.Join("deep/device/VornKW")));
    // canonical() resolves links and relative parts, so two spellings of the same folder compare
    // equal.
    EXPECT_EQ(std::filesystem::canonical(GetDeviceRoot()), std::filesystem::canonical(dir.Join("deep/device")));
    EXPECT_EQ(ReadDeviceStatusWord() & STORAGE_READY_BIT, 0u);
    EXPECT_EQ(GetPlatformOptions().bench, options.bench);

    testsupport::BenchClient bench;
    ASSERT_TRUE(bench.Connect(options.bench));
    // The command travels over the socket named in the options and changes the same status word
    // that the start cleared. It also leaves the bit set, as the storage test expects to find it
    // by default.
    EXPECT_EQ(bench.Command("storage ready"), "ok");
    EXPECT_EQ(ReadDeviceStatusWord() & STORAGE_READY_BIT, STORAGE_READY_BIT);
    // The bench and the log belong to the process, not to the options object, so they are ended
    // here before another test starts the platform.
    StopBench();
    ConfigureCanLog("");
}

TEST(StartPlatform, ReportsARootThatCannotBeMadeAndALogThatCannotBeOpened)
{
    testsupport::TempDir dir("pump-start");
    // A plain file stands where a folder is needed. Nothing can be created beneath it, even by a
    // user whom permissions would not stop.
    std::string blocker = dir.Join("file");
    FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    PlatformOptions options;
    options.root = blocker + "/device";
    std::string error;
    EXPECT_FALSE(StartPlatform(options, &error));
    EXPECT_FALSE(error.empty());

    // The root is usable now, so only the log path can make the start fail.
    options.root = dir.Join("device");
    options.canLog = blocker + "/can.log";
    // Cleared so that the next check cannot pass on the text left by the first failure.
    error.clear();
    EXPECT_FALSE(StartPlatform(options, &error));
    EXPECT_NE(error.find("can.log"), std::string::npos) << error;
}
}  // namespace
