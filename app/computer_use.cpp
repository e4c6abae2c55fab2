/*
 * Builds the page's status object for computer use: whether the provider's script is installed,
 * and fixed "unsupported" entries for what it could do. `available` speaks of the file alone.
 */
#include "app/computer_use.h"

#include "core/runtime/agent_server_process.h"

namespace tamsu {

Json computer_use_status_of(AppEnv const& env) {
    bool available = false;
    if (auto const folder = computer_use_dir(env)) {
        std::error_code error;
        auto const script = *folder / "runtime.ps1";
        // The error-code overloads keep an unreadable path from throwing; it counts as absent. A
        // directory of that name does not count.
        available = std::filesystem::exists(script, error) && !std::filesystem::is_directory(script, error);
    }
    Json status = Json::object();
    status["available"] = available;
    status["platform"] = "linux";
    status["helperAppPath"] = nullptr;
    status["accessibility"] = "unsupported";
    status["screenshots"] = "unsupported";
    status["reason"] =
        available ? Json(nullptr) : Json("this build does not carry the computer-use provider");
    return status;
}

} // namespace tamsu
