/*
 * Keeps the signed-in account as a JSON record in the runtime folder and sends JSON requests to
 * the maker's service. Reading checks the whole record before it builds a Device, so a caller gets
 * either a non-empty token or nothing. Saving and deleting work on the same path through
 * device_path. Requests ask tamsu_base_url for the address on each call; a transport failure
 * becomes a worded error, while an answer with an HTTP error status still comes back as an answer.
 */
#include "core/account/tamsu_device.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/http_client.h"
#include "core/support/json.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace tamsu {

namespace {

// Placeholder until the service has its public address; TAMSU_BASE_URL overrides it.
constexpr char const* built_in_base_url = "https://tamsu.invalid";

// Connecting and sending, then reading the answer, each have this long.
constexpr std::chrono::seconds service_time_limit{15};

std::filesystem::path device_path(AppEnv const& env) {
    return runtime_dir(env) / "tamsu-device.json";
}

// An absent member leaves `valid` as it is; a member of another type, null included, sets it to
// false. The flag is never set back to true, so one variable can collect the verdict of several
// calls.
std::optional<std::string> optional_text(Json const& record, char const* name, bool& valid) {
    auto const found = record.find(name);
    if (found == record.end())
        return std::nullopt;
    if (!found->is_string()) {
        valid = false;
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace

std::optional<Device> read_tamsu_device(AppEnv const& env) {
    auto const text = read_file(device_path(env));
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    auto const record = parse_json(*text, DuplicateKeys::Reject);
    if (!record || !record->is_object())
        return std::nullopt;
    bool valid = true;
    auto token = optional_text(*record, "access_token", valid);
    auto lab_id = optional_text(*record, "lab_id", valid);
    auto lab_name = optional_text(*record, "lab_name", valid);
    // Only the token is required: a missing lab id or name becomes an empty text, but one of the
    // wrong type rejects the whole record.
    if (!valid || !token || token->empty())
        return std::nullopt;
    return Device{std::move(*token), lab_id.value_or(""), lab_name.value_or("")};
}

Result<void> save_tamsu_device(AppEnv const& env, Device const& device) {
    Json record = Json::object();
    record["access_token"] = device.access_token;
    record["lab_id"] = device.lab_id;
    record["lab_name"] = device.lab_name;
    return write_file_atomic(device_path(env), to_pretty_json(record), FileAccess::OwnerOnly);
}

Result<void> delete_tamsu_device(AppEnv const& env) {
    // ENOENT counts as success, so deleting twice gives no error.
    if (::unlink(device_path(env).c_str()) != 0 && errno != ENOENT)
        return last_os_error();
    return {};
}

std::string tamsu_base_url() {
    if (char const* value = std::getenv("TAMSU_BASE_URL"); value != nullptr && is_valid_utf8(value)) {
        std::string_view url = trim_white_space(value);
        // All trailing slashes go, so that a path starting with "/" joins with exactly one. A
        // value made of slashes alone ends up empty and falls through to the built-in address.
        while (url.ends_with('/'))
            url.remove_suffix(1);
        if (!url.empty())
            return std::string(url);
    }
    return built_in_base_url;
}

Result<TamsuAnswer> post_tamsu_json(std::string_view path, Json const& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = tamsu_base_url() + std::string(path);
    request.user_agent = "Tamsu Desktop";
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = to_compact_json(body);
    // One limit spans both phases: 2 * 15 = 30 seconds.
    request.timeout = 2 * service_time_limit;
    auto answer = exchange_http(request);
    if (!answer) {
        switch (answer.error().kind) {
        case HttpFailureKind::Setup:
            return Error("could not create HTTP client: " + answer.error().reason);
        case HttpFailureKind::BodyRead:
            return Error("could not read Tamsu's answer: " + answer.error().reason);
        default:
            return Error("could not reach Tamsu: " + answer.error().reason);
        }
    }
    return TamsuAnswer{answer->status, std::move(answer->body)};
}

} // namespace tamsu
