/*
 * Answers the calls a page makes to the shell by finding the command key in one table and running
 * the body stored there. Most bodies compute a Result<Json>, which answering() turns into a single
 * resolve or reject; the others take the reply over and answer it themselves. Arguments arrive as
 * loose JSON, so small helpers check presence, type and range before a value reaches the shell.
 * Operations on an existing window act on the label of the calling window, not on a label taken
 * from the arguments.
 */
#include "app/shell_operations.h"

#include "app/restart.h"
#include "app/updater_operations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace tamsu {

namespace {

using platform::CallReply;
using platform::PageCall;
using platform::WebviewShell;

constexpr std::string_view viewer_prefix = "viewer-";
// Inclusive upper bound for both width and height; it also keeps the rounded value well inside an
// int.
constexpr int largest_window_side = 16384;

// The canonical text of a UUID: 8-4-4-4-12 hexadecimal digits.
bool is_uuid(std::string_view text) {
    // With the length fixed first, the loop sees exactly 32 digits and 4 dashes, and an empty text
    // fails here.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight digits fill 0 to 7, so the first dash is at 8; groups of four put the next at 13,
        // 18 and 23, leaving 24 to 35 for the last twelve digits.
        bool const dash_here = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because isxdigit is undefined for negative char values. Upper and lower
        // case digits both pass.
        if (dash_here ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// A path inside our own origin; "//host" would name another host.
bool is_own_page_path(std::string_view path) {
    // Browsers read a backslash in a web address as a slash and drop tabs and line breaks, so
    // "/\host" or a tab between two slashes would otherwise turn into "//host".
    return path.starts_with('/') && !path.starts_with("//") && path.find('\\') == std::string_view::npos &&
           std::ranges::none_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// An absent or null side takes the fallback; a value of another type is an error rather than a
// silent default.
Result<int> window_side(Json const& options, char const* key, int fallback) {
    auto const found = options.find(key);
    if (found == options.end() || found->is_null())
        return fallback;
    if (!found->is_number())
        return Error(std::string("the window's ") + key + " must be a number");
    double const value = found->get<double>();
    // Checked before the conversion, since lround has no defined result for a value it cannot
    // hold. NaN compares false with both bounds, hence isfinite. 0.6 is refused although it would
    // round to 1, while 800.5 passes and becomes 801.
    if (!std::isfinite(value) || value < 1 || value > largest_window_side)
        return Error(std::string("the window's ") + key + " is out of range");
    return static_cast<int>(std::lround(value));
}

// Only a missing or non-text value is refused here; an empty text passes, and the caller judges
// the content.
Result<std::string> text_field(Json const& object, char const* key) {
    auto const found = object.find(key);
    if (found == object.end() || !found->is_string())
        return Error(std::string("missing text `") + key + "`");
    return found->get<std::string>();
}

using Body = std::function<void(Application&, WebviewShell&, PageCall&, CallReply)>;

// An operation that answers at once from a value or an error.
template <typename Function> Body answering(Function function) {
    return [function](Application& app, WebviewShell& shell, PageCall& call, CallReply reply) {
        Result<Json> answer = function(app, shell, call);
        if (answer)
            reply.resolve(*answer);
        else
            reply.reject(answer.error().text());
    };
}

// Turns a success without a value into JSON null, so that such operations fit answering(); an
// error is passed on unchanged.
Result<Json> done(Result<void> result) {
    TRY(std::move(result));
    return Json(nullptr);
}

Result<Json> create_viewer_window(Application&, WebviewShell& shell, PageCall& call) {
    auto const options = call.arguments.find("options");
    if (options == call.arguments.end() || !options->is_object())
        return Error("missing the window's options");
    // The whole specification is checked before the shell is asked, so refused options open no
    // window.
    platform::WindowSpec const spec = TRY(viewer_window_spec(*options));
    return done(shell.open_window(spec));
}

Result<Json> set_theme(Application&, WebviewShell& shell, PageCall& call) {
    auto const theme = call.arguments.find("theme");
    // Absent and null mean the same: the window is given no theme of its own choosing, passed on
    // as nullopt.
    if (theme == call.arguments.end() || theme->is_null())
        return done(shell.set_window_theme(call.window_label, std::nullopt));
    if (*theme == "dark")
        return done(shell.set_window_theme(call.window_label, platform::WindowTheme::Dark));
    if (*theme == "light")
        return done(shell.set_window_theme(call.window_label, platform::WindowTheme::Light));
    // dump() can print a value of any JSON type, so a number or "Dark" with a capital also ends in
    // a readable error.
    return Error("unknown theme: " + theme->dump());
}

Result<Json> window_theme(Application&, WebviewShell& shell, PageCall& call) {
    auto const theme = TRY(shell.window_theme(call.window_label));
    return Json(theme == platform::WindowTheme::Dark ? "dark" : "light");
}

Result<Json> set_zoom(Application&, WebviewShell& shell, PageCall& call) {
    auto const value = call.arguments.find("value");
    if (value == call.arguments.end() || !value->is_number())
        return Error("the zoom must be a number");
    // Both limits, 0.1 and 10, are themselves accepted by the check below.
    double const factor = value->get<double>();
    // The page's own zoom keys stay within 0.5 and 3; a wider margin still keeps a page usable.
    if (!std::isfinite(factor) || factor < 0.1 || factor > 10)
        return Error("the zoom is out of range");
    return done(shell.set_zoom(call.window_label, factor));
}

void read_clipboard(Application&, WebviewShell& shell, PageCall&, CallReply reply) {
    // The callback shares ownership of the reply, which therefore stays alive after this function
    // has returned. A clipboard that yields no text resolves to null and is not an error.
    auto shared = std::make_shared<CallReply>(std::move(reply));
    shell.read_clipboard_text(
        [shared](std::optional<std::string> text) { shared->resolve(text ? Json(*text) : Json(nullptr)); });
}

// Operations that need no window of their own, fitted to the table.
template <void (*Operation)(Application&, PageCall&, CallReply)> Body windowless() {
    // The operation is a template argument, so the lambda captures nothing. Ownership of the reply
    // moves to the operation, which has to answer it.
    return [](Application& app, WebviewShell&, PageCall& call, CallReply reply) {
        Operation(app, call, std::move(reply));
    };
}

// Our own pages are allowed notifications from the start (the shell grants them, and them only),
// so the plugin's view of the permission is always the granted one.
Result<Json> notification_granted(Application&, WebviewShell&, PageCall&) {
    return Json(true);
}
Result<Json> notification_state(Application&, WebviewShell&, PageCall&) {
    return Json("granted");
}

std::map<std::string_view, Body, std::less<>> const& operations() {
    // Built on the first call and kept until the program ends. The keys are views of string
    // literals, so they stay valid as long as the table.
    static std::map<std::string_view, Body, std::less<>> const table = {
        {"plugin:app|identifier", answering([](Application& app, WebviewShell&, PageCall&) -> Result<Json> {
             return Json(app.config().identifier);
         })},
        {"plugin:app|name", answering([](Application& app, WebviewShell&, PageCall&) -> Result<Json> {
             return Json(app.config().product_name);
         })},
        {"plugin:app|version", answering([](Application& app, WebviewShell&, PageCall&) -> Result<Json> {
             return Json(app.config().version);
         })},
        {"plugin:app|supports_multiple_windows",
         answering([](Application&, WebviewShell&, PageCall&) -> Result<Json> { return Json(true); })},
        {"plugin:clipboard-manager|read_text", read_clipboard},
        {"plugin:clipboard-manager|write_text",
         answering([](Application&, WebviewShell& shell, PageCall& call) -> Result<Json> {
             // A missing "text" returns from the TRY before the clipboard is written, so its old
             // content stays.
             shell.write_clipboard_text(TRY(text_field(call.arguments, "text")));
             return Json(nullptr);
         })},
        {"plugin:notification|is_permission_granted", answering(notification_granted)},
        {"plugin:notification|permission_state", answering(notification_state)},
        {"plugin:notification|request_permission", answering(notification_state)},
        {"plugin:process|restart", answering([](Application& app, WebviewShell&, PageCall&) -> Result<Json> {
             return done(request_restart(app));
         })},
        {"plugin:resources|close", windowless<close_resource_call>()},
        {"plugin:updater|check", windowless<check_for_update_call>()},
        {"plugin:updater|download", windowless<download_update_call>()},
        {"plugin:updater|download_and_install", windowless<download_and_install_update_call>()},
        {"plugin:updater|install", windowless<install_update_call>()},
        {"plugin:webview|create_webview_window", answering(create_viewer_window)},
        {"plugin:webview|set_webview_zoom", answering(set_zoom)},
        {"plugin:window|close",
         answering([](Application&, WebviewShell& shell, PageCall& call) -> Result<Json> {
             return done(shell.close_window(call.window_label));
         })},
        {"plugin:window|is_fullscreen",
         answering([](Application&, WebviewShell& shell, PageCall& call) -> Result<Json> {
             return Json(TRY(shell.is_fullscreen(call.window_label)));
         })},
        {"plugin:window|set_theme", answering(set_theme)},
        {"plugin:window|theme", answering(window_theme)},
        {"plugin:window|title",
         answering([](Application&, WebviewShell& shell, PageCall& call) -> Result<Json> {
             return Json(TRY(shell.window_title(call.window_label)));
         })},
    };
    return table;
}

} // namespace

// Asks the same table that run_shell_operation uses, so the two cannot disagree about a key.
bool has_shell_operation(std::string_view key) {
    return operations().contains(key);
}

// The bodies get a reference to this function's own `call`, which is gone once it returns; a body
// that answers later must copy what it needs from it.
void run_shell_operation(Application& app, PageCall call, CallReply reply) {
    auto const found = operations().find(call.command);
    if (found == operations().end()) {
        reply.reject(call.command + " is not provided by this shell");
        return;
    }
    // Checked for every operation, even those that ignore the shell, because the bodies take it by
    // reference.
    WebviewShell* shell = app.shell();
    if (shell == nullptr) {
        reply.reject(call.command + " needs a window");
        return;
    }
    found->second(app, *shell, call, std::move(reply));
}

Result<platform::WindowSpec> viewer_window_spec(Json const& options) {
    platform::WindowSpec spec;
    spec.label = TRY(text_field(options, "label"));
    // The prefix test must come first: substr throws when the label is shorter than the prefix. A
    // bare "viewer-" leaves an empty rest, which is_uuid refuses.
    if (!spec.label.starts_with(viewer_prefix) ||
        !is_uuid(std::string_view(spec.label).substr(viewer_prefix.size())))
        return Error("only viewer windows, labelled \"viewer-\" and a UUID, may be created: `" + spec.label +
                     "`");
    spec.path = TRY(text_field(options, "url"));
    if (!is_own_page_path(spec.path))
        return Error("a viewer window shows a page of the application only: `" + spec.path + "`");
    // A title that is absent or not text leaves the specification's default, whereas a bad width
    // or height fails the call.
    auto const title = options.find("title");
    if (title != options.end() && title->is_string())
        spec.title = title->get<std::string>();
    spec.width = TRY(window_side(options, "width", 800));
    spec.height = TRY(window_side(options, "height", 600));
    auto const center = options.find("center");
    // Only a JSON true centres the window; 1 or "true" counts as false.
    spec.center = center != options.end() && center->is_boolean() && center->get<bool>();
    return spec;
}

} // namespace tamsu
