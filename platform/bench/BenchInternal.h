#pragma once
// Internal to platform/bench.
#include <string>

// Runs one command; quitAfterAnswer tells the socket to ask for the end once the answer is out.
std::string RunBenchCommandDeferred(const std::string& line, bool& quitAfterAnswer);
// The number the built-in "request" command keeps (until the page switcher takes it over).
unsigned BenchRequestedPage();
// A text from a client made safe to echo in one answer line.
std::string BenchPrintable(const std::string& text);
