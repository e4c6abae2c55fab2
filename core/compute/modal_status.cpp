/*
 * Finds out whether the Modal client runs on this computer and whether credentials for it seem to
 * be present. modal_status() runs the program first and looks for credentials only if that
 * succeeded, so `version` and `authenticated` keep their defaults when it is not installed. The
 * hint is set in both incomplete cases and stays empty when everything is in place.
 */
#include "core/compute/modal_status.h"

#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace tamsu {

namespace {

constexpr char const* not_installed_hint =
    "Modal not found \u2014 install it (`pip install modal`) then run `modal token new` in your terminal.";
constexpr char const* not_authenticated_hint =
    "Modal is installed but not authenticated \u2014 run `modal token new` in your terminal.";

// Returns a copy, since the pointer from getenv may not outlive a later change of the environment.
// A value that is not UTF-8 counts as unset.
std::optional<std::string> environment_value(char const* name) {
    char const* value = std::getenv(name);
    if (!value || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

// A token of nothing but white space does not count, and the search goes on to the file in the
// home folder.
bool has_credentials() {
    if (auto token = environment_value("MODAL_TOKEN_ID"); token && !trim_white_space(*token).empty())
        return true;
    auto const home = environment_value("HOME");
    if (!home || home->empty())
        return false;
    struct stat facts {};
    // Only a regular file counts, or a link to one; a folder of that name does not.
    return ::stat((std::filesystem::path(*home) / ".modal.toml").c_str(), &facts) == 0 &&
           S_ISREG(facts.st_mode);
}

} // namespace

ModalStatus modal_status() {
    platform::ProcessOptions options;
    options.program = "modal";
    options.arguments = {"--version"};
    options.environment = platform::Environment::current();
    options.environment->set("PATH", platform::augmented_path_var());
    options.capture_limit = 64 * 1024;
    auto const run = platform::run_captured(std::move(options), std::chrono::seconds(60));
    ModalStatus status;
    // A program that cannot be started and one that exits with an error are treated alike, as not
    // installed. `run` may hold no value, so it is read further only after the early return below.
    status.installed = run && run->status.code == 0;
    if (!status.installed) {
        status.hint = not_installed_hint;
        return status;
    }
    status.version = std::string(trim_white_space(decode_utf8_lossy(run->stdout_text)));
    status.authenticated = has_credentials();
    if (!status.authenticated)
        status.hint = not_authenticated_hint;
    return status;
}

Json modal_status_json(ModalStatus const& status) {
    Json object = Json::object();
    object["installed"] = status.installed;
    object["version"] = status.version ? Json(*status.version) : Json(nullptr);
    object["authenticated"] = status.authenticated;
    object["hint"] = status.hint ? Json(*status.hint) : Json(nullptr);
    return object;
}

} // namespace tamsu
