#include "core/runtime/runtime_readiness.h"

#include "core/runtime/agent_runtime.h"
#include "core/support/http_client.h"

#include <chrono>
#include <thread>

namespace tamsu {

namespace {

using namespace std::chrono_literals;

// Past this the page's own connect loop takes over, and says what to try.
constexpr auto answer_bound = 30s;
// A try that meets the server before it can answer is given up and sent again.
constexpr auto try_limit = 1s;
constexpr auto pause_between_tries = 10ms;

bool still_current(AppEnv& env, std::uint64_t generation) {
    auto const record = env.agent_runtime.record.lock_or_abort();
    return record->generation == generation && record->base_url;
}

bool answers(std::string const& url) {
    HttpRequest request;
    request.url = url + "/path";
    request.timeout = try_limit;
    request.direct = true;
    request.headers.emplace_back("Authorization",
                                 "Basic " + runtime_basic_credential(runtime_password_value()));
    return exchange_http(request).has_value();
}

} // namespace

void wait_until_runtime_answers(AppEnv& env, std::string const& url, std::uint64_t generation) {
    for (auto const deadline = std::chrono::steady_clock::now() + answer_bound;
         std::chrono::steady_clock::now() < deadline && still_current(env, generation);
         std::this_thread::sleep_for(pause_between_tries)) {
        if (answers(url))
            return;
    }
}

} // namespace tamsu
