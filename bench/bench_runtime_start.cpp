// Time from `start_agent_runtime` to the server's first authenticated answer, against starting
// `opencode serve` by hand in a prepared folder, and against the server started as the application
// starts it on a profile prepared beforehand. The first ratio is what the profile's preparation
// and our process handling add to the server's own start; the second leaves out what the profile
// itself makes the server do. The third figure is the back end's part of a first start after
// sign-in: `start_agent_runtime` followed by the page's connect loop (an attempt, then its pause
// between attempts) up to the first attempt that gets through.
#include "bench/agent_server_start.h"
#include "bench/harness.h"
#include "core/runtime/runtime_lifecycle.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <array>
#include <filesystem>
#include <functional>

namespace tamsu::bench {
namespace {

// Each start takes seconds and varies by a tenth from one to the next: five rounds keep one slow
// start from deciding the median.
constexpr int rounds = 5;

double direct_start_seconds(std::filesystem::path const& program, int round) {
    auto const folder = fresh_folder("direct-" + std::to_string(round));
    for (char const* home : {"xdg-config", "xdg-data", "xdg-cache", "xdg-state", "workspace"})
        std::filesystem::create_directories(folder / home);
    auto environment = platform::Environment::current();
    environment.set("OPENCODE_SERVER_PASSWORD", "bench");
    environment.set("XDG_CONFIG_HOME", (folder / "xdg-config").string());
    environment.set("XDG_DATA_HOME", (folder / "xdg-data").string());
    environment.set("XDG_CACHE_HOME", (folder / "xdg-cache").string());
    environment.set("XDG_STATE_HOME", (folder / "xdg-state").string());
    std::uint16_t const port = pick_free_port();
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = {"serve", "--hostname", "127.0.0.1", "--port", std::to_string(port)};
    options.environment = environment;
    options.working_dir = folder / "workspace";

    auto const start = steady::now();
    auto server = MUST(platform::spawn_process(options));
    wait_for_answer("http://127.0.0.1:" + std::to_string(port), "bench");
    double const seconds = seconds_since(start);
    server.kill_group();
    (void)server.wait();
    std::filesystem::remove_all(folder);
    return seconds;
}

double runtime_start_seconds(std::filesystem::path const& resources, int round) {
    auto const folder = fresh_folder("runtime-" + std::to_string(round));
    auto const env = new_app_env(folder / "app", resources, folder / "Documents", "0.6.8");

    auto const start = steady::now();
    std::string const url = MUST(start_agent_runtime(env));
    wait_for_answer(url, runtime_password_value());
    double const seconds = seconds_since(start);
    stop_agent_runtime(*env);
    std::filesystem::remove_all(folder);
    return seconds;
}

// The page's connect loop: an attempt as soon as the start answers, then one per pause; an
// attempt gives up after the page's own limit.
double page_connect_seconds(std::filesystem::path const& resources, int round) {
    constexpr auto page_pause = std::chrono::milliseconds(250);
    constexpr auto page_attempt_limit = std::chrono::milliseconds(5000);
    auto const folder = fresh_folder("page-" + std::to_string(round));
    auto const env = new_app_env(folder / "app", resources, folder / "Documents", "0.6.8");

    auto const start = steady::now();
    std::string const url = MUST(start_agent_runtime(env));
    while (!answers_within(url, runtime_password_value(), page_attempt_limit))
        std::this_thread::sleep_for(page_pause);
    double const seconds = seconds_since(start);
    stop_agent_runtime(*env);
    std::filesystem::remove_all(folder);
    return seconds;
}

} // namespace
} // namespace tamsu::bench

int main() {
    using namespace tamsu;
    using namespace tamsu::bench;
    auto const program = platform::find_sibling_exe("opencode");
    auto const resources = MUST(platform::executable_path()).parent_path().parent_path() / "app";
    if (!program || !std::filesystem::exists(resources / "goal-plugin")) {
        std::fprintf(stderr, "bench_runtime_start: build the application first (opencode and resources)\n");
        return 1;
    }
    std::array<std::function<double(int)>, 4> const sides = {
        [&](int round) { return runtime_start_seconds(resources, round); },
        [&](int round) { return direct_start_seconds(*program, round); },
        [&](int round) {
            return server_as_the_application_starts_it_seconds(resources, "as-app-" + std::to_string(round));
        },
        [&](int round) { return page_connect_seconds(resources, round); },
    };
    // Each round starts at a different side, so that a change in the machine's load weighs on all.
    std::array<std::vector<double>, 4> times;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < sides.size(); ++step) {
            std::size_t const side = (static_cast<std::size_t>(round) + step) % sides.size();
            times[side].push_back(sides[side](round) * 1e9);
        }
    }
    double const runtime = median_of(times[0]);
    print_ratio("start_runtime to first authenticated 200", runtime, "opencode serve started directly",
                median_of(times[1]));
    print_ratio("start_runtime to first authenticated 200", runtime,
                "the server as the application starts it, profile ready", median_of(times[2]));
    print_ratio("start_runtime to the page's first connect", median_of(times[3]),
                "the server as the application starts it, profile ready", median_of(times[2]));
    return 0;
}
