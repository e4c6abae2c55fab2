/*
 * Connects the page's terminal, ACP agent and command-line shim requests to the functions that do
 * the work. Each command unpacks its arguments, takes the state it needs from the application and
 * turns the outcome into JSON. Many commands share their name with the function they call, and the
 * argument list alone picks the overload, so a worker must not take the same two parameters as its
 * command or the command would call itself.
 */
#include "app/commands/terminal_commands.h"

#include "app/terminals/acp_agents.h"
#include "app/terminals/cli_shim.h"
#include "app/terminals/terminal_env.h"
#include "app/terminals/terminal_probe.h"
#include "app/terminals/terminal_sessions.h"

namespace tamsu {

namespace {

// Result<void> carries no value to convert, so success becomes JSON null while an error is handed
// on unchanged.
Result<Json> null_on_success(Result<void> const& done) {
    if (!done)
        return done.error();
    return nullptr;
}

} // namespace

Result<Json> acp_running(Application& app, CommandArgs const&) {
    Json ids = Json::array();
    for (std::string const& id : tamsu::acp_running(*app.states().get<AcpState>()))
        ids.push_back(id);
    return ids;
}

Result<Json> acp_send(Application& app, CommandArgs const& args) {
    return null_on_success(tamsu::acp_send(app, args.text("agentId"), args.text("line")));
}

// The program and its arguments arrive apart, so nothing here splits or quotes a command line.
Result<Json> acp_start(Application& app, CommandArgs const& args) {
    return null_on_success(
        tamsu::acp_start(app, args.text("agentId"), args.text("command"), args.texts("args")));
}

// No outcome is reported: the answer is null whichever agent was named.
Result<Json> acp_stop(Application& app, CommandArgs const& args) {
    tamsu::acp_stop(*app.states().get<AcpState>(), args.text("agentId"));
    return nullptr;
}

Result<Json> cli_shim_status(Application&, CommandArgs const&) {
    // The places are worked out anew on each call; if that fails, its error is the answer and
    // shim_status is not run.
    return shim_status(TRY(current_shim_places()));
}

Result<Json> install_cli_shim(Application&, CommandArgs const&) {
    return install_shim(TRY(current_shim_places()));
}

Result<Json> terminal_close(Application& app, CommandArgs const& args) {
    return null_on_success(tamsu::terminal_close(app, args.text("id")));
}

Result<Json> terminal_env_prune(Application& app, CommandArgs const& args) {
    prune_terminal_env(*env_state(app), args.texts("open"));
    return nullptr;
}

Result<Json> terminal_event_names(Application&, CommandArgs const& args) {
    return tamsu::terminal_event_names(args.text("id"));
}

Result<Json> terminal_open(Application& app, CommandArgs const& args) {
    // Columns and rows are read as 16-bit numbers, the width of the window size fields in a Linux
    // terminal.
    bool const started = TRY(tamsu::terminal_open(app, args.text("id"), args.optional_text("cwd"),
                                                  args.u16("cols"), args.u16("rows")));
    // The nested braces build an object with one key, such as {"started":true}, and not an array.
    return Json{{"started", started}};
}

Result<Json> terminal_output_parsed(Application& app, CommandArgs const& args) {
    return null_on_success(tamsu::terminal_output_parsed(app, args.text("id")));
}

Result<Json> terminal_probe(Application& app, CommandArgs const&) {
    return tamsu::terminal_probe(app);
}

Result<Json> terminal_resize(Application& app, CommandArgs const& args) {
    return null_on_success(tamsu::terminal_resize(app, args.text("id"), args.u16("cols"), args.u16("rows")));
}

Result<Json> terminal_write(Application& app, CommandArgs const& args) {
    return null_on_success(tamsu::terminal_write(app, args.text("id"), args.text("data")));
}

} // namespace tamsu
