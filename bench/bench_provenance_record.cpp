// Recording one version of a 5 MB file (environment cache warm) against hashing and copying the
// same file with sha256sum and cp.
#include "bench/harness.h"
#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_recording.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

template <typename Call> double best_of(int rounds, Call call) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto const start = clock_type::now();
        call(round);
        best = std::min(best, std::chrono::duration<double, std::nano>(clock_type::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    using namespace tamsu;
    auto const root =
        std::filesystem::temp_directory_path() / ("tamsu-bench-provenance-" + std::to_string(::getpid()));
    auto const workspace = root / "ws";
    std::filesystem::create_directories(workspace / "data");
    auto const file = workspace / "data/out.bin";
    std::ofstream(file, std::ios::binary) << std::string(5'000'000, 'r');

    std::optional<std::string> const python = std::string("python3");
    (void)capture_environment(workspace, "bench", std::nullopt, python); // warms the caches
    int const rounds = 15;
    double const recording = best_of(rounds, [&](int) {
        FileEdit edit{"data/out.bin", "bench",      std::nullopt, std::nullopt,
                      std::nullopt,   std::nullopt, std::nullopt};
        auto const capture = [&]() -> std::optional<EnvInfo> {
            return capture_environment(workspace, "bench", std::nullopt, python);
        };
        auto const recorded = record_provenance_entry(workspace, std::move(edit), capture, std::nullopt);
        if (!recorded || !recorded->snapshot)
            std::abort();
    });
    double const reference = best_of(rounds, [&](int round) {
        platform::ProcessOptions options;
        options.program = "sh";
        options.arguments = {"-c", "sha256sum \"$0\" >/dev/null && cp \"$0\" \"$1\"", file.string(),
                             (root / ("copy" + std::to_string(round))).string()};
        auto const ran = platform::run_captured(options);
        if (!ran || !ran->status.success())
            std::abort();
    });
    bench::print_ratio("record_provenance_entry (5 MB)", recording, "sha256sum + cp", reference);
    std::filesystem::remove_all(root);
}
