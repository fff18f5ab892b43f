#pragma once
// The automation socket: one command a line, one answer line each ("ok", "ok DATA", "error: ...").
#include <functional>
#include <string>

// A handler gets the text after the command word and returns the whole answer line.
using BenchHandler = std::function<std::string(const std::string& arguments)>;
// Later registrations replace earlier ones (the window system takes over "shot" and "screen",
// the page switcher "page" and "request").
void RegisterBenchCommand(const std::string& command, BenchHandler handler);
// Runs one command line as the socket would; used by the socket thread and by tests. Commands
// run one at a time, whichever client sent them; a handler must not run a bench command itself.
std::string RunBenchCommand(const std::string& line);
// Opens the socket at hostPath and serves it on a thread of its own; false with a reason.
bool StartBench(const std::string& hostPath, std::string* error);
void StopBench();
