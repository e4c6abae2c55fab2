/*
 * Answers what is known of the agent server from the locked record in AppEnv, and makes the
 * password and credential for it.
 */
#include "core/runtime/agent_runtime.h"

#include "core/environment/app_env.h"
#include "core/support/base64.h"
#include "core/support/random.h"

namespace tamsu {

namespace {

Error poisoned_lock() {
    return Error("poisoned lock: another task failed inside");
}

} // namespace

std::optional<std::string> runtime_base_url(AppEnv& env) {
    return env.agent_runtime.record.lock_or_abort()->base_url;
}

Result<std::uint64_t> runtime_started_at_ms(AppEnv& env) {
    auto record = env.agent_runtime.record.lock();
    // A failed lock is an error here, while runtime_failure_state answers as if no failure were
    // recorded.
    if (!record)
        return poisoned_lock();
    return (*record)->started_at.value_or(0);
}

std::optional<Json> runtime_failure_state(AppEnv& env) {
    auto record = env.agent_runtime.record.lock();
    if (!record || !(*record)->failure)
        return std::nullopt;
    Json failure = Json::object();
    failure["exits"] = (*record)->exits;
    failure["message"] = *(*record)->failure;
    return failure;
}

std::string runtime_password_value() {
    // A local static is initialised once even when threads arrive together, so every caller gets
    // the same password.
    static std::string const password = random_hex(16);
    return password;
}

std::string runtime_basic_credential(std::string_view secret) {
    return encode_base64("opencode:" + std::string(secret));
}

} // namespace tamsu
