/*
 * Decides at start whether this process becomes the running copy or ends in favour of one already
 * there. The working folder and arguments are packed into one message before the lock is tried,
 * because the same platform call either takes the lock or delivers the message. In the copy that
 * holds the lock, each message received is unpacked and brings the main window forward.
 */
#include "app/single_instance.h"

#include "app/application.h"
#include "core/runtime/debug_log.h"
#include "core/support/utf8.h"
#include "tamsu/platform/dialogs.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/process.h"

#include <cstdio>

namespace tamsu {

std::string hand_over_message(std::filesystem::path const& working_folder,
                              std::vector<std::string> const& arguments) {
    // For the folder "/w" and the arguments "a" and "b" the message is "/w|a|b".
    std::string message = is_valid_utf8(working_folder.native()) ? working_folder.native() : "";
    for (auto const& argument : arguments)
        message += "|" + argument;
    return message;
}

namespace {

void on_hand_over(Application const& app, std::string const& message) {
    std::string const text = decode_utf8_lossy(message);
    auto const bar = text.find('|');
    // In "/w|a|b" the first bar is at 2, so the folder is "/w"; the loop then takes "a" between
    // the bars at 2 and 4, and "b" up to the end. Without a bar the whole text is the folder and
    // the loop does not run.
    std::string const working_folder = text.substr(0, bar);
    std::vector<std::string> arguments;
    for (std::size_t start = bar; start != std::string::npos;) {
        auto const next = text.find('|', start + 1);
        arguments.push_back(text.substr(start + 1, next == std::string::npos ? next : next - start - 1));
        start = next;
    }
    focus_main_window(app, arguments, working_folder);
}

} // namespace

Result<StartDecision> start_as_single_instance(Application& app) {
    auto const app_data = platform::app_data_dir(app.config().identifier);
    if (!app_data)
        return StartDecision::Continue; // the setup hook reports the unknown folder
    // Without the hand-over this copy still works, only beside another: never a reason not to start.
    auto going_on_alone = [&](std::string const& reason) {
        append_runtime_log(*app_data, "single instance: going on alone: " + reason);
        return StartDecision::Continue;
    };
    auto const folder = platform::single_instance_folder(*app_data / "runtime");
    if (!folder)
        return going_on_alone("no folder for the lock: " + folder.error().text());
    // A working folder that cannot be read comes back as an empty path and does not stop the
    // start.
    std::error_code ignored;
    std::string const message =
        hand_over_message(std::filesystem::current_path(ignored), platform::current_process_arguments());
    // The callback refers to the application, which must outlive the hold that delivers the
    // messages.
    auto start = platform::start_single_instance(*folder, app.config().identifier, message,
                                                 [&app](std::string text) { on_hand_over(app, text); });
    if (!start)
        return going_on_alone(start.error().text());
    if (std::holds_alternative<platform::HandedOver>(*start))
        return StartDecision::HandedOver;
    if (auto const* refused = std::get_if<platform::NotHandedOver>(&*start)) {
        // A second copy on the same data folder would write over the first one's files.
        append_runtime_log(*app_data,
                           "single instance: not started beside the running copy: " + refused->reason);
        std::string const title = app.config().product_name + " is already running";
        std::string const text =
            "This start could not be handed over to the running copy, so it ends: " + refused->reason +
            ". Switch to the window of the running copy instead.";
        // Written before the dialog, whose result is ignored, so the reason reaches stderr even if
        // no dialog can be shown.
        std::fprintf(stderr, "%s. %s\n", title.c_str(), text.c_str());
        (void)platform::show_start_message(title, text);
        return StartDecision::NotHandedOver;
    }
    auto state = std::make_shared<SingleInstanceState>();
    // The two other outcomes have returned above; std::get would throw if the hold were not the
    // one left.
    state->hold = std::move(std::get<std::unique_ptr<platform::SingleInstanceHold>>(*start));
    if (!state->hold->hand_over_failure().empty())
        append_runtime_log(*app_data, "single instance: later starts cannot hand over to this copy: " +
                                          state->hold->hand_over_failure());
    // Kept in the application's states, since a hold owned only by this function would be
    // destroyed on return.
    app.states().manage(std::move(state));
    return StartDecision::Continue;
}

void focus_main_window(Application const& app, std::vector<std::string> const&, std::string const&) {
    app.show_and_focus("main");
}

} // namespace tamsu
