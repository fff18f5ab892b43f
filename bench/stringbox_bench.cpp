// Loading a stringbox.ini of 5,000 entries into the text tables (the start-up and the language
// change both wait for it); budget 20 ms a load.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include "machine/MachineState.h"
#include "platform/Files.h"

namespace {

// 5,000 entries over the sections a Chinese display reads, each closed by the next header.
std::wstring StringBoxText(int entries)
{
    std::wstring text;
    const wchar_t letters[] = {L'L', L'V', L'K', L'T'};
    // Counts entries across sections. With 160 to a section, 5000 fills 31 of the sections used
    // (4960) and puts the last 40 into section 42.
    int written = 0;
    for (int s = 1; s <= 45 && written < entries; ++s) {
        if (s == 27 || s == 40 || (s >= 28 && s <= 35))
            continue;
        text += L"[" + std::to_wstring(s) + L"]\r\n";
        for (int n = 0; n < 160 && written < entries; ++n, ++written) {
            // The key follows from n alone: n = 6 gives K_0_1 and n = 7 gives T_0_7. Keys recur
            // within a section (L_0_0 at n = 0 and again at 40), so the total counts lines, not
            // distinct keys.
            const wchar_t letter = letters[n % 4];
            const int a = letter == L'K' ? n % 6 : letter == L'T' ? 0 : n % 40;
            const int b = letter == L'T' ? n % 10 : n % 5;
            // The doubled backslash writes a backslash and an n into the file, not a line break,
            // so the entry stays on one line.
            text += std::wstring(1, letter) + L"_" + std::to_wstring(a) + L"_" + std::to_wstring(b) + L"=系统压力 " +
                    std::to_wstring(written) + L"\\nbar\r\n";
        }
    }
    return text + L"[end]\r\n";
}

std::string Encode(const std::wstring& text, bool utf16)
{
    if (!utf16)
        return WideToUtf8(text);
    // Byte order mark of little-endian UTF-16; the loop therefore writes the low byte first, 系
    // (U+7CFB) as FB 7C.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : WideToUtf16(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

void LoadStringBox5000(benchmark::State& state)
{
    const bool utf16 = state.range(0) != 0;
    std::string pattern = (std::filesystem::temp_directory_path() / "stringbox-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds the
    // real path.
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "VornZN/languages/CH");
    SetDeviceRoot(root.string());
    const std::string bytes = Encode(StringBoxText(5000), utf16);
    FILE* file = std::fopen((root / "VornZN/languages/CH/stringbox.ini").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    auto hub = std::make_unique<CMachineState>();
    // Language and folder are set before the first load; the folder matches the one the file was
    // just written to.
    hub->Language = 0;
    hub->LanguageFolder = L"\\VornZN\\languages\\CH\\";
    for (auto _ : state) {
        CString result = hub->LoadStringBox();
        if (result != L"OK")
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    std::filesystem::remove_all(root);
}
BENCHMARK(LoadStringBox5000)->Arg(0)->Arg(1)->ArgNames({"utf16"})->Unit(benchmark::kMillisecond);

}  // namespace
