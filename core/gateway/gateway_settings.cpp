/*
 * Keeps the gateway's settings as a text file of "key value" lines in the runtime folder. Parsing
 * is lenient: unknown keys and lines without a space are skipped, and text that has lines but no
 * known mode reads as read-only. An update reads, changes, formats and writes under one
 * process-wide lock, while a plain read takes no lock and relies on the file being replaced whole.
 */
#include "core/gateway/gateway_settings.h"

#include "core/environment/runtime_paths.h"
#include "core/support/error.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <mutex>

namespace tamsu {

namespace {

std::mutex& settings_lock() {
    static std::mutex lock;
    return lock;
}

std::filesystem::path settings_path(AppEnv const& env) {
    return runtime_dir(env) / "gateway.txt";
}

// Takes an optional "+" and one to five digits: "+8080" gives 8080, while "70000", "-1" and an
// empty value give none.
std::optional<std::uint16_t> parse_port(std::string_view value) {
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    // Five digits are the most a port needs, and the cap keeps the sum below at 99999 or less, far
    // from overflow.
    if (value.empty() || value.size() > 5)
        return std::nullopt;
    unsigned number = 0;
    for (char const digit : value) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(digit - '0');
    }
    if (number > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(number);
}

std::string port_text(std::optional<std::uint16_t> port) {
    return port ? std::to_string(*port) : std::string();
}

} // namespace

Result<std::string> parse_gateway_mode(std::string_view text) {
    if (text == "full" || text == "read-only")
        return std::string(text);
    return Error("unknown gateway mode \"" + std::string(text) + "\": the modes are " +
                 std::string(gateway_modes_text));
}

GatewaySettings parse_gateway_settings(std::string_view text) {
    GatewaySettings settings;
    if (!is_valid_utf8(text))
        return settings;
    bool any_line = false;
    bool mode_read = false;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // A "port " line written for an absent port loses its space here and is then skipped for
        // having no blank, so the field keeps its default.
        line = trim_white_space(line);
        any_line = any_line || !line.empty();
        std::size_t const blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        std::string_view const key = line.substr(0, blank);
        std::string_view const value = line.substr(blank + 1);
        if (key == "enabled")
            settings.enabled = value == "1";
        else if (key == "lan")
            settings.lan = value == "1";
        else if (key == "mode") {
            // The last mode line decides: a bad one after a good one gives read-only and clears
            // mode_read again.
            auto const mode = parse_gateway_mode(value);
            mode_read = mode.has_value();
            settings.mode = mode ? *mode : "read-only";
        } else if (key == "token")
            settings.token = std::string(value);
        else if (key == "port")
            settings.port = parse_port(value);
        else if (key == "preferredPort")
            settings.preferred_port = parse_port(value);
        else if (key == "lastPort")
            settings.last_port = parse_port(value);
    }
    // Empty or blank text does not come in here and keeps the default mode.
    if (any_line && !mode_read) {
        settings.mode = "read-only";
        settings.mode_unreadable = true;
    }
    return settings;
}

std::string format_gateway_settings(GatewaySettings const& settings) {
    // mode_unreadable has no line of its own: once a damaged file is written again, its read-only
    // mode reads back as an ordinary choice.
    return std::string("enabled ") + (settings.enabled ? "1" : "0") + "\nlan " + (settings.lan ? "1" : "0") +
           "\nmode " + settings.mode + "\ntoken " + settings.token + "\nport " + port_text(settings.port) +
           "\npreferredPort " + port_text(settings.preferred_port) + "\n" +
           (settings.last_port ? "lastPort " + port_text(settings.last_port) + "\n" : "");
}

GatewaySettings read_gateway_settings(AppEnv const& env) {
    auto const text = read_file(settings_path(env));
    return text ? parse_gateway_settings(*text) : GatewaySettings{};
}

Result<GatewaySettings> update_gateway_settings(AppEnv const& env,
                                                std::function<void(GatewaySettings&)> const& change) {
    std::lock_guard const guard(settings_lock());
    GatewaySettings settings = read_gateway_settings(env);
    // Runs with the lock held, so change must not call update_gateway_settings itself: the mutex
    // is not recursive.
    change(settings);
    TRY(ensure_runtime_dir(env));
    TRY(write_file_durably(settings_path(env), format_gateway_settings(settings), FileAccess::OwnerOnly));
    return settings;
}

} // namespace tamsu
