// Under LeakSanitizer: fontconfig keeps what it parsed from its configuration for the life of
// the process, and SDL's desktop-bus helper does the same; neither is a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libSDL2-2.0.so\n";
}
