#pragma once

#include "app/shell_plugins.h"
#include "core/updater/update_flow.h"
#include "tamsu/platform/webview_shell.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;

// The event that carries a download's progress to the page: {rid, event, data} with the event
// "Started" (data {contentLength}, 0 when unknown), "Progress" (data {chunkLength}) and
// "Finished". Progress comes at most ten times a second, the pieces in between added up.
inline constexpr std::string_view update_progress_event = "updater:download-progress";

// The updater facility: where updates come from, the key they must be signed with, the folder
// they replace, and the updates that checks have offered, each a resource of the page under its
// id until the page closes it.
struct UpdaterState {
    std::vector<std::string> endpoints;
    std::optional<UpdateKey> key;
    std::string key_error;
    std::optional<std::filesystem::path> install_dir;

    struct Update {
        UpdateOffer offer;
        std::optional<std::string> package; // once downloaded and checked
    };
    std::mutex lock;
    std::map<std::uint64_t, Update> updates;
    std::uint64_t last_id = 0;
    bool busy = false; // a download or an installation runs
};

// Reads the configured endpoints and key; TAMSU_UPDATER_ENDPOINT and TAMSU_UPDATER_PUBKEY take
// their place when set. A key that cannot be read fails the checks, never the start.
Result<StartDecision> start_updater(Application& app);

// The page's operations "plugin:updater|check", "|download", "|install" and
// "|download_and_install", and "plugin:resources|close" for an update's id. Each answers through
// `reply`; the network and the disk are used on a task, never on the main thread.
void check_for_update_call(Application& app, platform::PageCall& call, platform::CallReply reply);
void download_update_call(Application& app, platform::PageCall& call, platform::CallReply reply);
void install_update_call(Application& app, platform::PageCall& call, platform::CallReply reply);
void download_and_install_update_call(Application& app, platform::PageCall& call, platform::CallReply reply);
void close_resource_call(Application& app, platform::PageCall& call, platform::CallReply reply);

} // namespace tamsu
