// The cost of one service password check (the deliberately slow Argon2id hash, about 0.1 s).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include "machine/ServicePasswords.h"
#include "platform/Files.h"

namespace {

void BM_ServicePasswordCheck(benchmark::State& state)
{
    namespace fs = std::filesystem;
    // The process id gives each running process a folder of its own, so two runs at once do not
    // remove each other's files.
    const fs::path root = fs::temp_directory_path() / ("password-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "VornZN");
    fs::copy_file(fs::path(PUMP_SOURCE_DIR) / "resources/VornZN/ServicePasswords.ini",
                  root / "VornZN" / "ServicePasswords.ini", fs::copy_options::overwrite_existing);
    SetDeviceRoot(root.string());
    bool matched = true;
    // The check stands left of &&, so it still runs after a mismatch; the other way round, one
    // failure would leave the remaining iterations timing nothing.
    for (auto _ : state)
        matched = ServicePasswordMatches(ServicePassword::Maintenance, 75962439) && matched;
    if (!matched)
        state.SkipWithError("the shipped default did not match");
    // With an error code, a failed clean-up does not throw.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
BENCHMARK(BM_ServicePasswordCheck)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
