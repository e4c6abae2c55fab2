/*
 * Signs this computer in to Tamsu with a device code: it requests the codes, makes one poll per
 * call, and saves, reports or deletes the device record. AnswerReader checks the service's JSON
 * strictly, and its first fault becomes the Error of the whole call. map_device_poll_reply judges
 * a status and body without touching the network; poll_device_code puts the request before it and
 * device_poll_task the saving after it. A recognised refusal code comes back as an outcome to act
 * on, while an Error means the exchange gave no usable outcome.
 */
#include "core/account/device_sign_in.h"

#include "core/support/strict_json.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

#include <chrono>

namespace tamsu {

namespace {

constexpr std::chrono::seconds hostname_time_limit{5};

Error refusal(std::uint16_t status) {
    return Error("Tamsu refused the sign-in (HTTP " + std::to_string(status) + ")");
}

Error unexpected_answer(std::string_view reason) {
    return Error("unexpected answer from Tamsu: " + std::string(reason));
}

// Reads one object of known text and count members, each at most once; the reason names
// the first fault.
class AnswerReader {
  public:
    // A repeated key is a fault here. After a failed parse m_value holds nothing of the answer, so
    // find checks for a fault before it looks there.
    explicit AnswerReader(std::string_view text) {
        auto parsed = parse_json(text, DuplicateKeys::Reject);
        if (!parsed) {
            m_fault = parsed.error().text();
            return;
        }
        m_value = std::move(*parsed);
        if (!m_value.is_object())
            m_fault = "invalid type: " + describe_json_value(m_value) + ", expected an object";
    }

    // An empty reason is the only mark of success, so whatever sets m_fault must give it some
    // text.
    bool ok() const { return m_fault.empty(); }
    std::string const& fault() const { return m_fault; }

    std::optional<std::string> text(char const* name, Presence presence) {
        Json const* value = find(name, presence);
        if (value == nullptr)
            return std::nullopt;
        // Optional excuses only a missing member: a `lab_id` sent as 7 or as null is still a fault
        // and fails the whole answer.
        if (!value->is_string())
            return wrong_type(name, *value, "a string");
        return value->get<std::string>();
    }

    std::uint64_t count(char const* name) {
        Json const* value = find(name, Presence::Required);
        if (value == nullptr)
            return 0;
        // Accepts whole numbers from zero up, whether the JSON value holds them as signed or
        // unsigned; -1, 5.0 and "5" are faults. Since a fault also returns 0, the caller must ask
        // ok() before it trusts the number.
        if (!value->is_number_unsigned() &&
            !(value->is_number_integer() && value->get<std::int64_t>() >= 0)) {
            (void)wrong_type(name, *value, "u64");
            return 0;
        }
        return value->get<std::uint64_t>();
    }

  private:
    Json const* find(char const* name, Presence presence) {
        // Once a fault is set, each later lookup finds nothing and reports nothing. Callers can
        // therefore read all their members in a row and check once, and the first reason is not
        // overwritten.
        if (!ok())
            return nullptr;
        auto const found = m_value.find(name);
        if (found == m_value.end()) {
            if (presence == Presence::Required)
                m_fault = std::string("missing field `") + name + "`";
            return nullptr;
        }
        return &*found;
    }

    std::nullopt_t wrong_type(char const* name, Json const& value, char const* expected) {
        m_fault = std::string("invalid type for `") + name + "`: " + describe_json_value(value) +
                  ", expected " + expected;
        return std::nullopt;
    }

    Json m_value;
    std::string m_fault;
};

Result<Device> read_granted_device(std::string_view answer) {
    AnswerReader reader(answer);
    auto token = reader.text("access_token", Presence::Required);
    auto lab_id = reader.text("lab_id", Presence::Optional);
    auto lab_name = reader.text("lab_name", Presence::Optional);
    if (!reader.ok())
        return unexpected_answer(reader.fault());
    // The required token was read if ok() holds, so the optional can be dereferenced from here on.
    if (token->empty())
        return Error("Tamsu sent an empty token");
    return Device{std::move(*token), lab_id.value_or(""), lab_name.value_or("")};
}

// The "error" member of a refusal, when the answer is JSON and it is a string.
std::optional<std::string> error_code(std::string_view answer) {
    // More lenient than AnswerReader: a refusal whose body is not JSON, or repeats a key, is no
    // fault of its own. Without a code the caller falls back to reporting the HTTP status.
    auto const parsed = parse_json(answer, DuplicateKeys::KeepLast);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    auto const found = parsed->find("error");
    if (found == parsed->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

Json to_json(DeviceStart const& start) {
    Json json = Json::object();
    json["device_code"] = start.device_code;
    json["user_code"] = start.user_code;
    json["verification_uri"] = start.verification_uri;
    json["verification_uri_complete"] = start.verification_uri_complete;
    json["expires_in"] = start.expires_in;
    json["interval"] = start.interval;
    return json;
}

std::string_view poll_outcome_name(DevicePollOutcome outcome) {
    switch (outcome) {
    case DevicePollOutcome::Pending:
        return "pending";
    case DevicePollOutcome::SlowDown:
        return "slow_down";
    case DevicePollOutcome::Expired:
        return "expired";
    case DevicePollOutcome::Denied:
        return "denied";
    case DevicePollOutcome::Granted:
        return "granted";
    }
    // Reached only by a value outside the enumeration, as the switch covers each named outcome.
    return "pending";
}

std::string device_label() {
    platform::ProcessOptions options;
    options.program = "hostname";
    auto const ran = platform::run_captured(options, hostname_time_limit);
    if (!ran || !is_valid_utf8(ran->stdout_text))
        return "Tamsu Desktop";
    // The command's output ends in a newline, which must not become part of the label. The view
    // points into ran, so the name is copied before returning.
    std::string_view const name = trim_white_space(ran->stdout_text);
    return name.empty() ? "Tamsu Desktop" : std::string(name);
}

Result<DeviceStart> request_device_code(std::string_view label) {
    auto const answer = TRY(post_tamsu_json("/api/desktop/device/start", Json{{"label", label}}));
    if (answer.status != 200)
        return refusal(answer.status);
    AnswerReader reader(answer.text);
    DeviceStart start;
    // The empty strings are only placeholders that let the reading go on; the check of ok() below
    // keeps a half-filled start from being returned.
    start.device_code = reader.text("device_code", Presence::Required).value_or("");
    start.user_code = reader.text("user_code", Presence::Required).value_or("");
    start.verification_uri = reader.text("verification_uri", Presence::Required).value_or("");
    start.verification_uri_complete =
        reader.text("verification_uri_complete", Presence::Required).value_or("");
    start.expires_in = reader.count("expires_in");
    start.interval = reader.count("interval");
    if (!reader.ok())
        return unexpected_answer(reader.fault());
    return start;
}

Result<DevicePollState> map_device_poll_reply(std::uint16_t status, std::string_view answer) {
    if (status == 200)
        return DevicePollState{DevicePollOutcome::Granted, TRY(read_granted_device(answer))};
    if (status == 400) {
        // A missing code compares unequal to each of the names below, so it ends in the refusal
        // like an unknown one.
        auto const code = error_code(answer);
        if (code == "authorization_pending")
            return DevicePollState{DevicePollOutcome::Pending, {}};
        // The device-code grant's way of asking for a longer pause: the attempt goes on.
        if (code == "slow_down")
            return DevicePollState{DevicePollOutcome::SlowDown, {}};
        if (code == "expired_token")
            return DevicePollState{DevicePollOutcome::Expired, {}};
        if (code == "access_denied")
            return DevicePollState{DevicePollOutcome::Denied, {}};
    }
    // Reached by a status other than 200 and 400, such as 500, and by a 400 with no known code.
    return refusal(status);
}

Result<DevicePollState> poll_device_code(std::string_view device_code) {
    auto const answer = TRY(post_tamsu_json("/api/desktop/device/poll", Json{{"device_code", device_code}}));
    return map_device_poll_reply(answer.status, answer.text);
}

Result<DevicePollOutcome> device_poll_task(EnvState const& env, std::string_view device_code) {
    auto const state = TRY(poll_device_code(device_code));
    if (state.outcome != DevicePollOutcome::Granted)
        return state.outcome;
    // Granted is reported only after the record is saved; if saving fails, the caller gets that
    // error instead.
    TRY(save_tamsu_device(*env, state.device));
    return DevicePollOutcome::Granted;
}

Json tamsu_status_core(AppEnv const& env) {
    auto const device = read_tamsu_device(env);
    Json status = Json::object();
    status["managed"] = true;
    status["signedIn"] = device.has_value();
    // Null both when signed out and when the record has an empty name, which is what
    // read_granted_device stores if the service sends none.
    status["labName"] = device && !device->lab_name.empty() ? Json(device->lab_name) : Json(nullptr);
    return status;
}

Result<void> tamsu_sign_out_core(EnvState const& env) {
    TRY(delete_tamsu_device(*env));
    return {};
}

} // namespace tamsu
