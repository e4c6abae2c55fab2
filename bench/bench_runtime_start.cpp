// Time from `start_agent_runtime` to the server's first authenticated answer, against starting
// `opencode serve` by hand in a prepared folder: the ratio is what the profile's preparation and
// our process handling add to the server's own start.
#include "bench/harness.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/base64.h"
#include "core/support/http_client.h"
#include "core/support/result.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tamsu::bench {
namespace {

using namespace std::chrono_literals;
using clock = std::chrono::steady_clock;

constexpr int rounds = 3;

void wait_for_answer(std::string const& url, std::string const& password) {
    HttpRequest request;
    request.url = url + "/path";
    request.timeout = 1s;
    request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:" + password));
    for (auto deadline = clock::now() + 60s; clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        auto const response = send_http_request(request);
        if (response && response->status == 200)
            return;
    }
    std::fprintf(stderr, "the server did not answer within 60 s\n");
    std::exit(1);
}

std::filesystem::path fresh_folder(std::string const& name) {
    auto folder = std::filesystem::temp_directory_path() / ("tamsu-bench-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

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
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = {"serve", "--hostname", "127.0.0.1", "--port", std::to_string(47300 + round)};
    options.environment = environment;
    options.working_dir = folder / "workspace";

    auto const start = clock::now();
    auto server = MUST(platform::spawn_process(options));
    wait_for_answer("http://127.0.0.1:" + std::to_string(47300 + round), "bench");
    double const seconds = std::chrono::duration<double>(clock::now() - start).count();
    server.kill_group();
    (void)server.wait();
    std::filesystem::remove_all(folder);
    return seconds;
}

double runtime_start_seconds(std::filesystem::path const& resources, int round) {
    auto const folder = fresh_folder("runtime-" + std::to_string(round));
    auto const env = new_app_env(folder / "app", resources, folder / "Documents", "0.6.8");

    auto const start = clock::now();
    std::string const url = MUST(start_agent_runtime(env));
    wait_for_answer(url, runtime_password_value());
    double const seconds = std::chrono::duration<double>(clock::now() - start).count();
    stop_agent_runtime(*env);
    std::filesystem::remove_all(folder);
    return seconds;
}

} // namespace
} // namespace tamsu::bench

int main() {
    using namespace tamsu;
    auto const program = platform::find_sibling_exe("opencode");
    auto const resources = MUST(platform::executable_path()).parent_path().parent_path() / "app";
    if (!program || !std::filesystem::exists(resources / "goal-plugin")) {
        std::fprintf(stderr, "bench_runtime_start: build the application first (opencode and resources)\n");
        return 1;
    }
    double direct = 1e300;
    double runtime = 1e300;
    for (int round = 0; round < tamsu::bench::rounds; ++round) {
        direct = std::min(direct, tamsu::bench::direct_start_seconds(*program, round));
        runtime = std::min(runtime, tamsu::bench::runtime_start_seconds(resources, round));
    }
    tamsu::bench::print_ratio("start_runtime to first authenticated 200", runtime * 1e9,
                              "opencode serve started directly", direct * 1e9);
    return 0;
}
