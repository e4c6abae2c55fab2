// The latency the gateway adds in front of the agent server: a /v1 session list, a pass-through
// GET, each alone and in bursts of 100 back to back, the same GET from 32 clients at once, a pass-through
// answer of more than 10 MB, the first event of an event stream and the first message event of the folder's
// stream after a prompt (answered by the scripted model) through the gateway, each against the same request
// sent straight to the agent server in the same run. Requests alternate between the two, so a busy moment of
// the machine hurts both alike; each goes on a connection of its own, as the gateway answers one request per
// connection. Beside the burst and the large answer, the same through a relay that only copies bytes: the
// least a relay adds. During the large answers the process's resident memory is sampled, and its highest
// value set against its size just before the request.
#include "bench/harness.h"
#include "core/gateway/gateway_lifecycle.h"
#include "core/gateway/gateway_upstream.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/base64.h"
#include "core/support/json.h"
#include "core/support/percent_encoding.h"
#include "core/support/random.h"
#include "core/support/result.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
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
constexpr int large_samples = 60;
constexpr std::size_t large_title = 5 * 1024 * 1024;
constexpr int large_sessions = 2;
constexpr int concurrent_clients = 32;
constexpr int concurrent_rounds = 40;
constexpr int concurrent_warm_up = 4;
constexpr int burst_length = 100;
constexpr int burst_rounds = 12;
constexpr int burst_warm_up = 2;
constexpr int prompt_rounds = 40;
constexpr int prompt_warm_up = 3;
// Before every request of the figures of one request, and before every burst, outside the clock:
// each finds the agent server idle. Within a burst the agent server answers a request that comes
// within about 200 us of its last answer in 2-3 ms, and a later one in about 11 ms, whoever sends
// it; so the burst figures show how much of that the gateway's relay keeps.
constexpr auto settle = 20ms;

struct Endpoint {
    std::uint16_t port = 0;
    std::string authorization;
};

enum class ReadUntil { Closed, FirstEvent };

// A connection with the request sent, or -1.
int send_request(Endpoint const& endpoint, std::string const& method, std::string const& target,
                 std::string const& body) {
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    timeval const limit{30, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(endpoint.port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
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
        return -1;
    }
    return socket;
}

// The Content-Length a response head states, if any.
std::optional<std::size_t> content_length(std::string_view head) {
    std::string lower(head);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t const at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoul(lower.substr(at + 17));
}

// One request on a new connection, read until the answer's stated length, until the server closes
// or, for an event stream, until its first event: the status, 0 on a failure. The body is counted,
// not kept, so that the client's memory does not mix with the gateway's.
int exchange(Endpoint const& endpoint, std::string const& method, std::string const& target,
             std::string const& body = "", ReadUntil until = ReadUntil::Closed) {
    int const socket = send_request(endpoint, method, target, body);
    if (socket < 0)
        return 0;
    // The head and, for a stream, its first event; later bytes are only counted.
    std::string start;
    std::size_t received = 0;
    // The answer is whole at the end of its stated length: the agent server closes its side some
    // milliseconds after it, and the gateway's own client stops reading there too.
    std::optional<std::size_t> length;
    char buffer[65536];
    while (true) {
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        received += static_cast<std::size_t>(count);
        if (start.size() < 4096)
            start.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(count), 4096));
        std::size_t const head_end = start.find("\r\n\r\n");
        if (until == ReadUntil::FirstEvent && head_end != std::string::npos &&
            start.find("\n\n", head_end + 4) != std::string::npos)
            break;
        if (!length && head_end != std::string::npos)
            length = content_length(std::string_view(start).substr(0, head_end));
        if (length && received >= head_end + 4 + *length)
            break;
    }
    ::close(socket);
    if (!start.starts_with("HTTP/1.1 ") || start.size() < 12)
        return 0;
    return std::stoi(start.substr(9, 3));
}

// A field of the process's memory status, in bytes.
std::size_t memory_field(std::string const& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":"))
            return std::stoul(line.substr(name.size() + 1)) * 1024;
    }
    return 0;
}

// Samples the resident memory every millisecond while it lives, keeping the highest value: the
// kernel's own peak figure may not be resettable, and then it would hold an earlier phase's peak.
class MemorySampler {
  public:
    MemorySampler()
        : m_thread([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  std::size_t const now = memory_field("VmRSS");
                  std::size_t seen = m_highest.load();
                  while (now > seen && !m_highest.compare_exchange_weak(seen, now)) {
                  }
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    std::size_t highest() const { return m_highest.load(); }

  private:
    std::atomic<std::size_t> m_highest{0};
    std::jthread m_thread;
};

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

// Prints both sides' percentiles and their ratios; answers the p50s' ratio.
double print_times(std::string const& name, std::vector<double> const& through,
                   std::vector<double> const& straight) {
    Percentiles const gateway_times = percentiles(through);
    Percentiles const direct_times = percentiles(straight);
    std::printf("%-28s %9.2f %9.2f %9.2f %9.2f %7.2fx %7.2fx\n", name.c_str(), gateway_times.p50,
                direct_times.p50, gateway_times.p99, direct_times.p99, gateway_times.p50 / direct_times.p50,
                gateway_times.p99 / direct_times.p99);
    return gateway_times.p50 / direct_times.p50;
}

struct Pair {
    std::string name;
    std::string gateway_target;
    std::string direct_target;
    ReadUntil until = ReadUntil::Closed;
    int rounds = samples;
    bool sample_memory = false;
};

struct Measured {
    bool ok = false;
    // The peak memory of the process during the requests through the gateway, over its size
    // before them.
    std::size_t gateway_memory = 0;
    // The gateway's p50 over the agent server's.
    double p50_ratio = 0;
};

// Milliseconds per request, through the gateway and straight, alternating.
Measured measure(Pair const& pair, Endpoint const& gateway, Endpoint const& direct) {
    std::vector<double> through;
    std::vector<double> straight;
    Measured measured;
    for (int round = 0; round < warm_up + pair.rounds; ++round) {
        for (bool const via_gateway : {round % 2 == 0, round % 2 != 0}) {
            std::size_t const idle = memory_field("VmRSS");
            std::this_thread::sleep_for(settle);
            std::optional<MemorySampler> sampler;
            if (via_gateway && pair.sample_memory)
                sampler.emplace();
            auto const start = Clock::now();
            int const status = via_gateway ? exchange(gateway, "GET", pair.gateway_target, "", pair.until)
                                           : exchange(direct, "GET", pair.direct_target, "", pair.until);
            double const milliseconds =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::size_t const peak = sampler ? sampler->highest() : 0;
            sampler.reset();
            if (status != 200) {
                std::fprintf(stderr, "%s: status %d %s\n", pair.name.c_str(), status,
                             via_gateway ? "through the gateway" : "from the agent server");
                return measured;
            }
            measured.gateway_memory = std::max(measured.gateway_memory, peak > idle ? peak - idle : 0);
            if (round >= warm_up)
                (via_gateway ? through : straight).push_back(milliseconds);
        }
    }
    measured.p50_ratio = print_times(pair.name, through, straight);
    measured.ok = true;
    return measured;
}

// Bursts of `burst_length` requests sent one after another with no pause, as a client that opens a
// session sends them, each on a connection of its own; the bursts through the gateway and straight
// take turns, the order swapped every round, and every request's time counts.
bool measure_burst(Pair const& pair, Endpoint const& gateway, Endpoint const& direct) {
    std::vector<double> through;
    std::vector<double> straight;
    bool failed = false;
    auto const burst = [&](bool via_gateway, int round) {
        for (int request = 0; request < burst_length && !failed; ++request) {
            auto const start = Clock::now();
            int const status = via_gateway ? exchange(gateway, "GET", pair.gateway_target)
                                           : exchange(direct, "GET", pair.direct_target);
            double const milliseconds =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            failed = status != 200;
            if (failed)
                std::fprintf(stderr, "%s: request %d of a burst: status %d %s\n", pair.name.c_str(), request,
                             status, via_gateway ? "through the gateway" : "from the agent server");
            if (round >= burst_warm_up)
                (via_gateway ? through : straight).push_back(milliseconds);
        }
    };
    (void)interleaved_medians(
        burst_warm_up + burst_rounds, [&](int round) { burst(true, round); },
        [&](int round) { burst(false, round); }, [](int) { std::this_thread::sleep_for(settle); });
    if (failed) {
        std::fprintf(stderr, "%s: a request of a burst failed\n", pair.name.c_str());
        return false;
    }
    (void)print_times(pair.name, through, straight);
    // Each burst's own p50, both sides': a figure carried by a few slow bursts shows here.
    std::printf("  per burst, p50 gw/dir:");
    for (std::size_t first = 0; first + burst_length <= through.size(); first += burst_length) {
        auto const p50_of = [&](std::vector<double> const& times) {
            return percentiles({times.begin() + static_cast<std::ptrdiff_t>(first),
                                times.begin() + static_cast<std::ptrdiff_t>(first + burst_length)})
                .p50;
        };
        std::printf(" %.2f/%.2f", p50_of(through), p50_of(straight));
    }
    std::printf("\n");
    return true;
}

// A relay that does nothing but copy bytes between a client and the agent server, a thread per
// connection: the least any relay adds, and so what the gateway's burst figures are judged beside.
class CopyingRelay {
  public:
    explicit CopyingRelay(std::uint16_t upstream_port) : m_upstream(upstream_port) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 128) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                pollfd wanted{m_listener, POLLIN, 0};
                if (::poll(&wanted, 1, 100) <= 0)
                    continue;
                int const client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    std::thread([this, client] { copy_both_ways(client); }).detach();
            }
        });
    }
    ~CopyingRelay() {
        m_acceptor = {};
        ::close(m_listener);
    }
    std::uint16_t port() const { return m_port; }

  private:
    void copy_both_ways(int client) const {
        int const upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_upstream);
        if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            char buffer[256 * 1024];
            for (bool open = true; open && ::poll(ends, 2, 30'000) > 0;) {
                for (int side = 0; side < 2 && open; ++side) {
                    if (ends[side].revents == 0)
                        continue;
                    ssize_t const count = ::recv(ends[side].fd, buffer, sizeof buffer, 0);
                    open = count > 0 && ::send(ends[1 - side].fd, buffer, static_cast<std::size_t>(count),
                                               MSG_NOSIGNAL) == count;
                }
            }
        }
        ::close(upstream);
        ::close(client);
    }

    std::uint16_t m_upstream;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::jthread m_acceptor;
};

// Rounds of `concurrent_clients` requests sent at once, each on a connection of its own, all
// through the gateway or all straight, the sides alternating: every request's time counts.
bool measure_concurrent(std::string const& name, std::string const& gateway_target,
                        std::string const& direct_target, Endpoint const& gateway, Endpoint const& direct) {
    std::vector<double> through;
    std::vector<double> straight;
    for (int round = 0; round < concurrent_warm_up + concurrent_rounds; ++round) {
        for (bool const via_gateway : {round % 2 == 0, round % 2 != 0}) {
            std::this_thread::sleep_for(settle);
            std::vector<double> times(concurrent_clients);
            std::vector<int> statuses(concurrent_clients);
            std::latch ready(concurrent_clients);
            {
                std::vector<std::jthread> clients;
                for (int client = 0; client < concurrent_clients; ++client) {
                    clients.emplace_back([&, client] {
                        ready.arrive_and_wait();
                        auto const start = Clock::now();
                        statuses[client] = via_gateway ? exchange(gateway, "GET", gateway_target)
                                                       : exchange(direct, "GET", direct_target);
                        times[client] =
                            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    });
                }
            }
            if (std::ranges::any_of(statuses, [](int status) { return status != 200; })) {
                std::fprintf(stderr, "%s: a request failed %s\n", name.c_str(),
                             via_gateway ? "through the gateway" : "at the agent server");
                return false;
            }
            if (round >= concurrent_warm_up)
                (via_gateway ? through : straight)
                    .insert((via_gateway ? through : straight).end(), times.begin(), times.end());
        }
    }
    (void)print_times(name, through, straight);
    return true;
}

// Reads `socket` into `seen` until it holds `wanted` after `from`: where `wanted` starts, or nothing
// when the connection ends first.
std::optional<std::size_t> read_until(int socket, std::string& seen, std::string_view wanted,
                                      std::size_t from) {
    char buffer[16384];
    while (true) {
        if (std::size_t const found = seen.find(wanted, from); found != std::string::npos)
            return found;
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return std::nullopt;
        seen.append(buffer, static_cast<std::size_t>(count));
    }
}

// The body of an answer read to its end; empty on a failure.
std::string answer_body(Endpoint const& endpoint, std::string const& method, std::string const& target,
                        std::string const& body) {
    int const socket = send_request(endpoint, method, target, body);
    if (socket < 0)
        return {};
    std::string seen;
    char buffer[16384];
    for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(count));
    ::close(socket);
    std::size_t const head_end = seen.find("\r\n\r\n");
    return head_end == std::string::npos ? std::string() : seen.substr(head_end + 4);
}

struct PromptTargets {
    std::string events;
    std::string prompt;
};

// One prompt on a folder's open event stream: the milliseconds from sending the prompt to the
// stream's first message event, or nothing on a failure. The turn runs to its end before the
// answer, so that the next prompt finds the session idle.
std::optional<double> first_message_event(Endpoint const& endpoint, PromptTargets const& targets,
                                          std::string const& prompt) {
    int const stream = send_request(endpoint, "GET", targets.events, "");
    if (stream < 0)
        return std::nullopt;
    std::string seen;
    std::optional<double> milliseconds;
    if (read_until(stream, seen, "server.connected", 0)) {
        std::size_t const connected = seen.size();
        std::this_thread::sleep_for(settle);
        auto const start = Clock::now();
        int const poster = send_request(endpoint, "POST", targets.prompt, prompt);
        auto const event =
            poster >= 0 ? read_until(stream, seen, R"("type":"message.)", connected) : std::nullopt;
        double const elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::string reply;
        bool const accepted =
            poster >= 0 && read_until(poster, reply, "\r\n", 0) && reply.starts_with("HTTP/1.1 2");
        if (poster >= 0)
            ::close(poster);
        if (event && accepted && read_until(stream, seen, "session.idle", *event))
            milliseconds = elapsed;
    }
    ::close(stream);
    return milliseconds;
}

// Prompts alternating between the gateway and the agent server, each on its own open stream of
// the folder's events.
bool measure_prompt_events(std::string const& session, std::string const& folder, Endpoint const& gateway,
                           Endpoint const& direct) {
    std::string const directory = "directory=" + percent_encode(folder);
    PromptTargets const through_targets{"/event", "/session/" + session + "/prompt_async"};
    PromptTargets const straight_targets{"/event?" + directory,
                                         "/session/" + session + "/prompt_async?" + directory};
    std::string const prompt =
        R"({"model":{"providerID":"scripted","modelID":"scripted"},"parts":[{"type":"text","text":"Hello"}]})";
    std::vector<double> through;
    std::vector<double> straight;
    for (int round = 0; round < prompt_warm_up + prompt_rounds; ++round) {
        for (bool const via_gateway : {round % 2 == 0, round % 2 != 0}) {
            auto const milliseconds = via_gateway ? first_message_event(gateway, through_targets, prompt)
                                                  : first_message_event(direct, straight_targets, prompt);
            if (!milliseconds) {
                std::fprintf(stderr, "first event after a prompt: no event %s\n",
                             via_gateway ? "through the gateway" : "from the agent server");
                return false;
            }
            if (round >= prompt_warm_up)
                (via_gateway ? through : straight).push_back(*milliseconds);
        }
    }
    (void)print_times("first event after a prompt", through, straight);
    return true;
}

// The scripted model endpoint, which ends when its standard input closes; its port, or 0.
std::uint16_t start_scripted_model(std::optional<platform::ChildProcess>& model) {
    platform::ProcessOptions options;
    options.program = "node";
    options.arguments = {(std::filesystem::path(TAMSU_FAKES_DIR) / "scripted-model.mjs").string()};
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    auto child = platform::spawn_process(options);
    if (!child)
        return 0;
    model.emplace(std::move(*child));
    std::string output;
    for (auto deadline = Clock::now() + 60s;
         output.find('\n') == std::string::npos && Clock::now() < deadline;) {
        pollfd wanted{model->stdout_pipe().get(), POLLIN, 0};
        if (::poll(&wanted, 1, 500) <= 0)
            continue;
        char chunk[256];
        ssize_t const count = ::read(model->stdout_pipe().get(), chunk, sizeof chunk);
        if (count <= 0)
            break;
        output.append(chunk, static_cast<std::size_t>(count));
    }
    if (!output.starts_with("listening "))
        return 0;
    return static_cast<std::uint16_t>(std::stoi(output.substr(10)));
}

// The agent server's own configuration names the scripted model as its provider.
void use_scripted_model(std::filesystem::path const& app_data, std::uint16_t port) {
    Json config = Json::object();
    config["provider"] = Json::parse(R"({"scripted":{"npm":"@ai-sdk/openai-compatible","name":"Scripted",
        "models":{"scripted":{"name":"Scripted"}}}})");
    config["provider"]["scripted"]["options"] =
        Json::object({{"baseURL", "http://127.0.0.1:" + std::to_string(port) + "/v1"}, {"apiKey", "x"}});
    config["model"] = "scripted/scripted";
    config["small_model"] = "scripted/scripted";
    auto const file = app_data / "runtime/xdg-config/opencode/opencode.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << to_compact_json(config);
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
    std::optional<platform::ChildProcess> model;
    std::uint16_t const model_port = start_scripted_model(model);
    if (model_port == 0) {
        std::fprintf(stderr, "bench_gateway_latency: the scripted model did not start\n");
        return 1;
    }
    auto const folder = std::filesystem::temp_directory_path() / ("tamsu-bench-gateway-" + random_hex(6));
    std::filesystem::create_directories(folder);
    auto const env = new_app_env(folder / "app", resources, folder / "Documents", "bench");
    int outcome = 1;
    GatewayState state;
    use_scripted_model(folder / "app", model_port);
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
            CopyingRelay const relay(direct.port);
            // What the agent server answers through no more than a copy of its bytes, shown as a
            // gateway's figures are.
            Endpoint const copied{relay.port(), direct.authorization};
            // The folder the gateway serves: the straight side names it as the gateway does, so that
            // both ask the agent server the same (the path, and the query with the folder).
            std::string const workspace =
                std::filesystem::canonical(MUST(active_workspace_dir(*env))).string();
            std::string const in_folder = "?directory=" + percent_encode(workspace);
            // A list of some length, as a researcher's is.
            for (int index = 0; index < sessions; ++index)
                (void)exchange(direct, "POST", "/session" + in_folder,
                               R"({"title":"Bench )" + std::to_string(index) + R"("})");
            std::printf("%-28s %9s %9s %9s %9s %8s %8s\n", "gateway vs agent server, ms", "p50 gw", "p50 dir",
                        "p99 gw", "p99 dir", "p50", "p99");
            bool measured =
                measure({"/v1 session list", "/v1/sessions", "/experimental/session" + in_folder}, gateway,
                        direct)
                    .ok &&
                measure({"pass-through GET /session", "/session", "/session" + in_folder}, gateway, direct)
                    .ok &&
                measure_burst(
                    {"burst of 100, /v1 sessions", "/v1/sessions", "/experimental/session" + in_folder},
                    gateway, direct) &&
                measure_burst({"burst of 100, GET /session", "/session", "/session" + in_folder}, gateway,
                              direct) &&
                measure_burst({"burst, a copying relay", "/session" + in_folder, "/session" + in_folder},
                              copied, direct) &&
                measure_concurrent("32 clients, GET /session", "/session", "/session" + in_folder, gateway,
                                   direct) &&
                measure({"first event of /global/event", "/global/event", "/global/event" + in_folder,
                         ReadUntil::FirstEvent},
                        gateway, direct)
                    .ok;
            // A session of the folder the gateway serves, so that both sides' events are that folder's.
            auto const created = parse_json(answer_body(direct, "POST", "/session" + in_folder, "{}"),
                                            DuplicateKeys::KeepLast);
            std::string const session =
                created && created->is_object() ? created->value("id", std::string()) : std::string();
            measured =
                measured && !session.empty() && measure_prompt_events(session, workspace, gateway, direct);
            // Sessions with long titles make the list an answer of more than 10 MB.
            for (int index = 0; index < large_sessions && measured; ++index)
                measured = exchange(direct, "POST", "/session" + in_folder,
                                    R"({"title":")" + std::string(large_title, 'x') + R"("})") == 200;
            // Both sides list the same folder, so both carry the long titles.
            for (auto const& [endpoint, target] :
                 {std::pair{gateway, std::string("/session")}, std::pair{direct, "/session" + in_folder}}) {
                if (measured && answer_body(endpoint, "GET", target, "").size() < 2 * large_title) {
                    std::fprintf(stderr, "bench_gateway_latency: %s answers no 10 MB list\n", target.c_str());
                    measured = false;
                }
            }
            Measured const large =
                measured ? measure({"pass-through 10 MB answer", "/session", "/session" + in_folder,
                                    ReadUntil::Closed, large_samples, true},
                                   gateway, direct)
                         : Measured{};
            if (large.ok)
                std::printf("%-28s %9.2fx straight, at the p50s\n", "10 MB pass-through throughput",
                            1.0 / large.p50_ratio);
            Measured const large_copied =
                large.ok ? measure({"10 MB, a copying relay", "/session" + in_folder, "/session" + in_folder,
                                    ReadUntil::Closed, large_samples},
                                   copied, direct)
                         : Measured{};
            if (large_copied.ok)
                std::printf("%-28s %9.2fx straight, at the p50s\n", "10 MB copying relay throughput",
                            1.0 / large_copied.p50_ratio);
            if (large.ok)
                std::printf("%-28s %9.1f MB over idle (at most 32)\n", "gateway memory, 10 MB relay",
                            static_cast<double>(large.gateway_memory) / (1024.0 * 1024.0));
            outcome = large.ok ? 0 : 1;
        }
        stop_gateway(*env, state);
        stop_agent_runtime(*env);
    }
    model->stdin_pipe().reset();
    (void)model->wait_for(10s);
    // A file the agent server still writes as it goes may fail the removal; the figures stand.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return outcome;
}
