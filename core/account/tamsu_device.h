#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The signed-in account. The access token is the user's credential for the maker's service: it
// never goes to a log or to the front end.
struct Device {
    std::string access_token;
    std::string lab_id;
    std::string lab_name;

    bool operator==(Device const&) const = default;
};

// The record in runtime/tamsu-device.json, or nothing when it is missing, unreadable, not a
// record or has an empty access token.
std::optional<Device> read_tamsu_device(AppEnv const& env);

// Writes the record readable by the user alone; errors are those of write_file_atomic.
Result<void> save_tamsu_device(AppEnv const& env, Device const& device);

// Removes the record; a missing one counts as removed.
Result<void> delete_tamsu_device(AppEnv const& env);

// The maker's service: TAMSU_BASE_URL without surrounding white space and trailing "/", else the
// built-in address.
std::string tamsu_base_url();

// The service's answer, whatever its status: judging it is the caller's.
struct TamsuAnswer {
    std::uint16_t status = 0;
    std::string text;
};

// POSTs `body` as compact JSON to the base URL followed by `path`. Errors: "could not create
// HTTP client: ", "could not reach Tamsu: " or "could not read Tamsu's answer: " and the reason.
Result<TamsuAnswer> post_tamsu_json(std::string_view path, Json const& body);

} // namespace tamsu
