// The latency the gateway adds in front of the agent server: a /v1 session list and a pass-through
// GET through the gateway, each against the same request sent straight to the agent server in the
// same run. Requests alternate between the two, so a busy moment of the machine hurts both alike;
// each goes on a connection of its own, as the gateway answers one request per connection.
#include "core/gateway/gateway_lifecycle.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/base64.h"
#include "core/support/random.h"
#include "core/support/result.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamsu::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int samples = 400;
constexpr int warm_up = 20;
constexpr int sessions = 20;

struct Endpoint {
    std::uint16_t port = 0;
    std::string authorization;
};

// One request on a new connection, read until the server closes: the status, 0 on a failure.
int exchange(Endpoint const& endpoint, std::string const& method, std::string const& target,
             std::string const& body = "") {
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    timeval const limit{30, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(endpoint.port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return 0;
    }
    std::string request = method + " " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + endpoint.authorization +
                          "\r\nConnection: close\r\n";
    if (!body.empty())
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(socket);
        return 0;
    }
    std::string reply;
    char buffer[16384];
    while (true) {
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(socket);
    if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12)
        return 0;
    return std::stoi(reply.substr(9, 3));
}

std::uint16_t port_of(std::string const& url) {
    return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

bool wait_for_answer(Endpoint const& endpoint, std::string const& target) {
    for (auto deadline = Clock::now() + 90s; Clock::now() < deadline; std::this_thread::sleep_for(200ms)) {
        if (exchange(endpoint, "GET", target) == 200)
            return true;
    }
    return false;
}

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

Percentiles percentiles(std::vector<double> times) {
    std::ranges::sort(times);
    auto const at = [&](double share) {
        return times[std::min(times.size() - 1,
                              static_cast<std::size_t>(share * static_cast<double>(times.size())))];
    };
    return {at(0.50), at(0.99)};
}

struct Pair {
    std::string name;
    std::string gateway_target;
    std::string direct_target;
};

// Milliseconds per request, through the gateway and straight, alternating.
bool measure(Pair const& pair, Endpoint const& gateway, Endpoint const& direct) {
    std::vector<double> through;
    std::vector<double> straight;
    for (int round = 0; round < warm_up + samples; ++round) {
        for (bool const via_gateway : {round % 2 == 0, round % 2 != 0}) {
            auto const start = Clock::now();
            int const status = via_gateway ? exchange(gateway, "GET", pair.gateway_target)
                                           : exchange(direct, "GET", pair.direct_target);
            double const milliseconds =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (status != 200) {
                std::fprintf(stderr, "%s: status %d %s\n", pair.name.c_str(), status,
                             via_gateway ? "through the gateway" : "from the agent server");
                return false;
            }
            if (round >= warm_up)
                (via_gateway ? through : straight).push_back(milliseconds);
        }
    }
    Percentiles const gateway_times = percentiles(through);
    Percentiles const direct_times = percentiles(straight);
    std::printf("%-28s %9.2f %9.2f %9.2f %9.2f %7.2fx %7.2fx\n", pair.name.c_str(), gateway_times.p50,
                direct_times.p50, gateway_times.p99, direct_times.p99, gateway_times.p50 / direct_times.p50,
                gateway_times.p99 / direct_times.p99);
    return true;
}

} // namespace
} // namespace tamsu::bench

int main() {
    using namespace tamsu;
    using namespace tamsu::bench;
    auto const program = platform::find_sibling_exe("opencode");
    auto const resources = MUST(platform::executable_path()).parent_path().parent_path() / "app";
    if (!program || !std::filesystem::exists(resources / "goal-plugin")) {
        std::fprintf(stderr, "bench_gateway_latency: build the application first (opencode and resources)\n");
        return 1;
    }
    auto const folder = std::filesystem::temp_directory_path() / ("tamsu-bench-gateway-" + random_hex(6));
    std::filesystem::create_directories(folder);
    auto const env = new_app_env(folder / "app", resources, folder / "Documents", "bench");
    int outcome = 1;
    GatewayState state;
    if (auto const url = start_agent_runtime(env); !url) {
        std::fprintf(stderr, "bench_gateway_latency: %s\n", url.error().text().c_str());
    } else {
        Endpoint const direct{port_of(*url),
                              "Basic " + encode_base64("opencode:" + runtime_password_value())};
        GatewaySettings settings;
        settings.enabled = true;
        settings.token = random_hex(24);
        auto const gateway_port = start_gateway(env, state, settings, std::uint16_t{0});
        if (!gateway_port) {
            std::fprintf(stderr, "bench_gateway_latency: %s\n", gateway_port.error().text().c_str());
        } else if (!wait_for_answer(direct, "/session")) {
            std::fprintf(stderr, "bench_gateway_latency: the agent server did not answer within 90 s\n");
        } else {
            Endpoint const gateway{*gateway_port, "Bearer " + settings.token};
            // A list of some length, as a researcher's is.
            for (int index = 0; index < sessions; ++index)
                (void)exchange(direct, "POST", "/session",
                               R"({"title":"Bench )" + std::to_string(index) + R"("})");
            std::printf("%-28s %9s %9s %9s %9s %8s %8s\n", "gateway vs agent server, ms", "p50 gw", "p50 dir",
                        "p99 gw", "p99 dir", "p50", "p99");
            bool const measured =
                measure({"/v1 session list", "/v1/sessions", "/experimental/session"}, gateway, direct) &&
                measure({"pass-through GET /session", "/session", "/session"}, gateway, direct);
            outcome = measured ? 0 : 1;
        }
        stop_gateway(*env, state);
        stop_agent_runtime(*env);
    }
    std::filesystem::remove_all(folder);
    return outcome;
}
