#pragma once

#include "core/account/tamsu_device.h"
#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tamsu {

// The service's pair of codes for one sign-in, handed to the front end as it came.
struct DeviceStart {
    std::string device_code;
    std::string user_code;
    std::string verification_uri;
    std::string verification_uri_complete;
    std::uint64_t expires_in = 0; // seconds
    std::uint64_t interval = 0;   // seconds between polls
};

Json to_json(DeviceStart const& start);

// The outcome of one poll. SlowDown asks the caller to keep polling, five seconds further apart.
enum class DevicePollOutcome { Pending, SlowDown, Expired, Denied, Granted };
struct DevicePollState {
    DevicePollOutcome outcome;
    Device device; // set when granted
};

// "pending", "slow_down", "expired", "denied" or "granted".
std::string_view poll_outcome_name(DevicePollOutcome outcome);

// The name under which the service lists this computer: the host name, else "Tamsu Desktop".
std::string device_label();

Result<DeviceStart> request_device_code(std::string_view label);
Result<DevicePollState> map_device_poll_reply(std::uint16_t status, std::string_view answer);
Result<DevicePollState> poll_device_code(std::string_view device_code);

// One poll; a grant is saved (the caller relaunches a running agent server to use it).
Result<DevicePollOutcome> device_poll_task(EnvState const& env, std::string_view device_code);

// {managed, signedIn, labName}.
Json tamsu_status_core(AppEnv const& env);

// Deletes the record (the caller relaunches a running agent server without it).
Result<void> tamsu_sign_out_core(EnvState const& env);

} // namespace tamsu
