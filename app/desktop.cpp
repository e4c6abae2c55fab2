#include "app/desktop.h"

#include "app/application.h"
#include "app/command_channel.h"
#include "app/preview_server.h"
#include "app/process_end.h"
#include "app/restart.h"
#include "app/setup.h"
#include "app/shell_plugins.h"
#include "app/stop_sequence.h"
#include "core/account/tamsu_device.h"
#include "core/web_assets/asset_resolver.h"
#include "core/web_assets/embedded_assets.h"
#include "tamsu/platform/dialogs.h"
#include "tamsu/platform/exit_signals.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/opener.h"
#include "tamsu/platform/process_tree.h"

#include <cstdio>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr int fatal_exit_code = 101;

int fail_start(std::string const& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    return fatal_exit_code;
}

// Known once the setup hook has made the environment, before the window's page asks for itself.
bool signed_out(Application const& app) {
    return app.states().has<AppEnv>() && !read_tamsu_device(*env_state(app));
}

platform::ShellOptions shell_options(Application& app) {
    platform::ShellOptions options;
    options.application_name = app.config().product_name;
    options.version = app.config().version;
    options.assets = [&app](std::string_view path) -> std::optional<platform::WebAsset> {
        // A page frames the preview server alone, so the server is started before the page is
        // served; without it the page frames nothing.
        std::uint16_t preview_port = 0;
        if (app.states().has<AppEnv>() && app.states().has<PreviewState>()) {
            if (auto server = ensure_preview_server(app, *app.states().get<PreviewState>()))
                preview_port = server->port;
        }
        auto answer = resolve_asset(*app.context().assets, path, PageHost::Desktop, preview_port);
        if (!answer)
            return std::nullopt;
        // The main window's page only: a viewer window opened meanwhile has no sign-in screen.
        if (answer->content_type == "text/html" && path == app.config().main_window.path && signed_out(app))
            mark_sign_in_first(answer->bytes);
        return platform::WebAsset{std::move(answer->bytes), std::move(answer->content_type),
                                  std::move(answer->content_security_policy)};
    };
    options.on_call = [&app](platform::PageCall call, platform::CallReply reply) {
        handle_page_call(app, std::move(call), std::move(reply));
    };
    // Links away from our page open in the system browser; a failure there has nobody to tell.
    options.open_in_browser = [](std::string const& address) {
        (void)platform::open_with_default_handler(address);
    };
    // The window icon is the front end's own 32-pixel favicon.
    if (auto icon = resolve_asset(*app.context().assets, "/favicon-32x32.png", PageHost::Desktop);
        icon && icon->content_type == "image/png")
        options.default_icon_png = std::move(icon->bytes);
    return options;
}

// Runs the application and ends the process with it; returns only when it could not start.
// `restart` gets the process facility's state.
int run_application(std::shared_ptr<RestartState>& restart) {
    std::vector<ShellPlugin> const plugins = desktop_plugins();
    auto states = std::make_unique<StateRegistry>();
    register_component_states(*states);

    auto context = create_context_on_large_stack(embedded_frontend_assets());
    if (!context)
        return fail_start(context.error().text());
    Application app(std::move(*context), std::move(states));

    // The single-instance check comes first, so a second start hands over before it opens a
    // display or a window.
    auto decision = initialize_plugins(plugins, app);
    if (!decision)
        return fail_start("error while building Tamsu: " + decision.error().text());
    if (*decision == StartDecision::HandedOver)
        return 0;
    if (*decision == StartDecision::NotHandedOver)
        return 1;
    if (app.states().has<RestartState>())
        restart = app.states().get<RestartState>();

    auto shell = platform::WebviewShell::create(shell_options(app));
    if (!shell)
        return fail_start("error while building Tamsu: " + shell.error().text());
    app.attach_shell(shell->get());
    app.states().manage(platform::gtk_file_picker());
    // A polite request to end (logging out, `kill`, Ctrl+C in a terminal) ends like a closed
    // window: through the exit request, so that the stop sequence ends every child first.
    // The loop may never come back (a dialog runs one of its own), stop steps and tasks may not
    // return: from the first exit signal or request on, the process ends by the deadline all the same.
    auto const arm_deadline = [&restart] {
        arm_exit_deadline(exit_deadline, [&restart] { end_process(0, restart.get()); });
    };
    platform::route_exit_signals_to_main_loop([&shell, &arm_deadline](int) {
        arm_deadline();
        (*shell)->request_exit(0);
    });

    int const exit_code = (*shell)->run([&](platform::RunEvent event) {
        if (event == platform::RunEvent::Ready) {
            if (auto opened = (*shell)->open_window(app.config().main_window); !opened)
                _exit(fail_start("error while building Tamsu: " + opened.error().text()));
            if (auto set_up = setup_app(app); !set_up)
                _exit(fail_start("Failed to setup app: error encountered during setup hook: " +
                                 set_up.error().text()));
        }
        handle_run_event(app, event, arm_deadline);
    });
    end_process(exit_code, restart.get());
}

} // namespace

int run_desktop() {
    // First, while this process has one thread: whatever it starts ends with it, even when it
    // is killed.
    auto const folder = platform::resource_dir();
    platform::start_descendant_supervisor(folder ? *folder / platform::descendant_supervisor_name
                                                 : std::filesystem::path());
    platform::adopt_orphaned_descendants();
    std::shared_ptr<RestartState> restart;
    return run_application(restart);
}

} // namespace tamsu
