// From starting the application to its window's first paint and to its settled first screen, and
// the memory of its process tree once settled and idle, against a bare WebKitGTK window of the
// same size showing a small local page: once painting as the engine does by default, and once
// painting as the application's window chooses to on this machine (on the processor where no GPU
// renders). All are watched from outside on a virtual display of the benchmark's own, by the same
// tests: the first moment the window shows more than two colours, and the last moment its
// picture changed before it stayed the same for a second. Each start is a fresh process. The
// application starts signed out, so that it does not start the agent server, in a home of its
// own that an unmeasured first start has already filled.
// The memory is the proportional one (a page that several processes map is split among them),
// summed over the tree, and broken down by mapping and by process against the window painting
// alike, so that what the application holds over a bare window is named. Where the kernel shows
// physical frames (run as root), a further figure counts each resident page once.
#include "app/app_config.h"
#include "bench/harness.h"
#include "bench/mapping_use.h"
#include "bench/process_tree_use.h"
#include "bench/window_paint_watch.h"
#include "core/support/files.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/process.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tamsu::bench {
namespace {

using namespace std::chrono_literals;
using clock = std::chrono::steady_clock;

constexpr int rounds = 5;
// A first screen that still changes after this long without a change is a rare one.
constexpr auto settled_quiet = 1s;
constexpr char on_own_display[] = "--on-virtual-display";

struct StartFigures {
    double first_paint_ns = 0;
    double settled_ns = 0;
    MappingUse memory;
    std::optional<double> distinct_resident_bytes;
};

[[noreturn]] void give_up(std::string const& why) {
    std::fprintf(stderr, "bench_window_first_paint: %s\n", why.c_str());
    std::exit(1);
}

// Starts the program of `options`, waits for its window to settle, then for its tree to go idle,
// and ends it: politely first, so that the application runs its own stop, then by force.
StartFigures start_once(WindowPaintWatch& watch, platform::ProcessOptions const& options) {
    auto const start = clock::now();
    auto child = MUST(platform::spawn_process(options));
    auto const painted =
        watch.wait_until_settled(120s, settled_quiet, [&] { return child.try_wait().has_value(); });
    if (!painted)
        give_up(options.program.string() + " showed no settled window");
    ProcessTreeUse const use = process_tree_use_once_idle(child.pid(), 1s, 60s);
    MappingUse memory = mapping_use(use);
    std::optional<double> distinct;
    if (auto const bytes = distinct_resident_bytes(use))
        distinct = static_cast<double>(*bytes);
    ::kill(child.pid(), SIGTERM);
    if (!child.wait_for(30s))
        child.kill_group();
    (void)child.wait();
    wait_until_ended(use, 30s);
    auto const since_start = [&](clock::time_point moment) {
        return std::chrono::duration<double, std::nano>(moment - start).count();
    };
    return {since_start(painted->first_paint), since_start(painted->settled), std::move(memory), distinct};
}

void print_against(std::string const& name, double candidate, double reference, char const* reference_name,
                   char const* unit, double unit_size) {
    std::printf("%-40s %10.1f %-3s %8.2fx %s (%.1f %s)\n", name.c_str(), candidate / unit_size, unit,
                candidate / reference, reference_name, reference / unit_size, unit);
}

using Breakdown = std::map<std::string, double>;

// The median of each part over the rounds, a part a round lacks counting as nothing there.
Breakdown median_parts(std::vector<Breakdown> const& rounds_seen) {
    Breakdown names;
    for (auto const& seen : rounds_seen)
        for (auto const& [name, bytes] : seen)
            names.emplace(name, 0);
    for (auto& [name, median] : names) {
        std::vector<double> values;
        for (auto const& seen : rounds_seen) {
            auto const found = seen.find(name);
            values.push_back(found == seen.end() ? 0 : found->second);
        }
        median = median_of(std::move(values));
    }
    return names;
}

// The parts that differ by more than `least`, largest difference first.
void print_breakdown(char const* title, Breakdown const& candidate, Breakdown const& reference,
                     double least) {
    constexpr double mebibyte = 1024.0 * 1024.0;
    std::vector<std::pair<std::string, double>> differences;
    Breakdown all = candidate;
    all.insert(reference.begin(), reference.end());
    for (auto const& [name, unused] : all) {
        auto const part = [&name](Breakdown const& side) {
            auto const found = side.find(name);
            return found == side.end() ? 0.0 : found->second;
        };
        differences.emplace_back(name, part(candidate) - part(reference));
    }
    std::ranges::sort(differences,
                      [](auto const& one, auto const& other) { return one.second > other.second; });
    std::printf("  %s (application, bare window painting alike, difference; MiB)\n", title);
    for (auto const& [name, difference] : differences) {
        if (std::abs(difference) < least)
            continue;
        double const ours = candidate.contains(name) ? candidate.at(name) : 0.0;
        double const theirs = reference.contains(name) ? reference.at(name) : 0.0;
        std::printf("    %-44s %8.1f %8.1f %+8.1f\n", name.c_str(), ours / mebibyte, theirs / mebibyte,
                    difference / mebibyte);
    }
}

int run() {
    auto const config = MUST(parse_app_config(embedded_app_config_json()));
    auto watch = WindowPaintWatch::open();
    if (!watch)
        give_up("cannot watch the display (no display, or no damage extension)");

    auto const folder = std::filesystem::temp_directory_path() /
                        ("tamsu-bench-" + std::to_string(::getpid()) + "-first-paint");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "home");
    MUST(write_file_atomic(folder / "page.html",
                           "<!doctype html><html><head><meta charset=\"utf-8\"><title>Page</title></head>"
                           "<body><h1>A small page</h1><p>Some text, to be painted.</p></body></html>"));

    auto environment = platform::Environment::current();
    environment.set("HOME", (folder / "home").string());
    for (char const* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.unset(name);
    // Nowhere: port 9 of loopback.
    environment.set("TAMSU_BASE_URL", "http://127.0.0.1:9");

    platform::ProcessOptions application;
    application.program = TAMSU_EXECUTABLE;
    application.environment = environment;
    platform::ProcessOptions reference;
    reference.program = TAMSU_REFERENCE_WEBVIEW;
    reference.arguments = {"file://" + (folder / "page.html").string(),
                           std::to_string(config.main_window.width),
                           std::to_string(config.main_window.height)};
    reference.environment = environment;
    platform::ProcessOptions painting_alike = reference;
    painting_alike.arguments.push_back("as-application");
    for (auto const& program : {application.program, reference.program}) {
        if (!std::filesystem::exists(program))
            give_up("build " + program.string() + " first");
    }

    // The first start of each makes the profile and fills the caches that every later one finds.
    std::array const sides = {&application, &reference, &painting_alike};
    for (auto const* side : sides)
        (void)start_once(*watch, *side);
    std::array<std::vector<double>, sides.size()> paint;
    std::array<std::vector<double>, sides.size()> settled;
    std::array<std::vector<double>, sides.size()> memory;
    std::array<std::vector<Breakdown>, sides.size()> by_mapping;
    std::array<std::vector<Breakdown>, sides.size()> by_process;
    std::array<std::vector<double>, sides.size()> distinct_memory;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < sides.size(); ++step) {
            std::size_t const side = (static_cast<std::size_t>(round) + step) % sides.size();
            StartFigures const figures = start_once(*watch, *sides[side]);
            paint[side].push_back(figures.first_paint_ns);
            settled[side].push_back(figures.settled_ns);
            memory[side].push_back(figures.memory.proportional_bytes);
            by_mapping[side].push_back(figures.memory.by_mapping);
            by_process[side].push_back(figures.memory.by_process);
            if (figures.distinct_resident_bytes)
                distinct_memory[side].push_back(*figures.distinct_resident_bytes);
        }
    }
    std::filesystem::remove_all(folder);
    for (std::size_t side : {1u, 2u}) {
        char const* const name =
            side == 1 ? "bare WebKitGTK window" : "bare WebKitGTK window painting as the application";
        print_against("application start to first paint", median_of(paint[0]), median_of(paint[side]), name,
                      "ms", 1e6);
        print_against("application start to settled first screen", median_of(settled[0]),
                      median_of(settled[side]), name, "ms", 1e6);
        print_against("proportional memory of its processes, idle", median_of(memory[0]),
                      median_of(memory[side]), name, "MiB", 1024.0 * 1024.0);
        if (distinct_memory[0].size() == rounds && distinct_memory[side].size() == rounds)
            print_against("its memory, shared pages counted once", median_of(distinct_memory[0]),
                          median_of(distinct_memory[side]), name, "MiB", 1024.0 * 1024.0);
    }
    print_breakdown("by process", median_parts(by_process[0]), median_parts(by_process[2]),
                    0.1 * 1024 * 1024);
    print_breakdown("by mapping", median_parts(by_mapping[0]), median_parts(by_mapping[2]),
                    0.5 * 1024 * 1024);
    return 0;
}

} // namespace
} // namespace tamsu::bench

int main(int argc, char** argv) {
    using namespace tamsu;
    auto const self = MUST(platform::executable_path());
    // A display of its own, so that no other window paints beside the ones it watches.
    if (argc < 2 || std::string_view(argv[1]) != bench::on_own_display) {
        std::vector<std::string> const arguments = {TAMSU_VIRTUAL_DISPLAY, self.string(),
                                                    bench::on_own_display};
        auto const failed = platform::replace_process(TAMSU_VIRTUAL_DISPLAY, arguments);
        std::fprintf(stderr, "bench_window_first_paint: %s\n", failed.text().c_str());
        return 1;
    }
    return bench::run();
}
