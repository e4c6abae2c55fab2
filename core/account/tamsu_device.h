#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <optional>
#include <string>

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

} // namespace tamsu
