#pragma once

// Starting the agent server for the start-up benchmarks, and waiting for its first authenticated
// answer.
#include "core/environment/app_env.h"
#include "core/runtime/agent_launch.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/process_helpers.h"
#include "core/support/base64.h"
#include "core/support/http_client.h"
#include "core/support/result.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace tamsu::bench {

using steady = std::chrono::steady_clock;

inline bool answers_within(std::string const& url, std::string const& password,
                           std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.url = url + "/path";
    request.timeout = timeout;
    request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:" + password));
    auto const response = send_http_request(request);
    return response && response->status == 200;
}

// Asks often enough that the wait adds next to nothing to the time it measures.
inline void wait_for_answer(std::string const& url, std::string const& password) {
    using namespace std::chrono_literals;
    for (auto deadline = steady::now() + 120s; steady::now() < deadline; std::this_thread::sleep_for(2ms)) {
        if (answers_within(url, password, 1s))
            return;
    }
    std::fprintf(stderr, "the agent server did not answer within 120 s\n");
    std::exit(1);
}

// Of this process alone, so that benchmarks run side by side never share one.
inline std::filesystem::path fresh_folder(std::string const& name) {
    auto folder =
        std::filesystem::temp_directory_path() / ("tamsu-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

// The agent server started exactly as the application starts it (its profile, environment,
// workspace and process handling), with the profile prepared before the clock starts: the
// server's own start to its first authenticated answer.
inline double server_as_the_application_starts_it_seconds(std::filesystem::path const& resources,
                                                          std::string const& name) {
    auto const folder = fresh_folder(name);
    auto const env = new_app_env(folder / "app", resources, folder / "Documents", "0.6.8");
    auto const workspace = MUST(prepare_agent_profile(env, std::nullopt));
    std::uint16_t const port = pick_free_port();

    auto const start = steady::now();
    auto server = MUST(start_agent_server(env, port, 1, workspace, LaunchProxy{}, project_config_for(*env)));
    wait_for_answer("http://127.0.0.1:" + std::to_string(port), runtime_password_value());
    double const seconds = seconds_since(start);
    kill_runtime_child(std::move(server));
    std::filesystem::remove_all(folder);
    return seconds;
}

} // namespace tamsu::bench
