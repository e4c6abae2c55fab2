#pragma once

#include "app/shell_plugins.h"
#include "core/support/result.h"
#include "tamsu/platform/single_instance.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tamsu {

class Application;

// The first copy's hold on the single-instance lock and hand-over socket.
struct SingleInstanceState {
    std::unique_ptr<platform::SingleInstanceHold> hold;
};

// The text a later copy sends: its working folder, then its arguments, all joined with "|".
// A working folder that is not UTF-8 is sent as empty.
std::string hand_over_message(std::filesystem::path const& working_folder,
                              std::vector<std::string> const& arguments);

// Becomes the first copy, or hands this start over to the running one. A start that finds a copy
// running but cannot hand over to it ends, and says why in the debug log and on screen. When the
// lock cannot be had at all this copy goes on alone and says why in the debug log.
Result<StartDecision> start_as_single_instance(Application& app);

// Shows and focuses "main"; the handed-over folder and arguments are not used.
void focus_main_window(Application const& app, std::vector<std::string> const& arguments,
                       std::string const& working_folder);

} // namespace tamsu
