#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu::platform {

// The windows, event loop, command channel and named events that the desktop application runs
// in: a GTK main loop with one web view per window, the front end served on a custom scheme.
// Everything but `post`, `emit`, `show_and_focus`, `request_exit` and `CallReply` belongs to the
// main thread.
//
// What the shell guarantees about pages:
// - Only the top frame of a page of our own origin gets `window.__TAMSU__`; frames and pages of
//   any other origin (previews included) get no bridge and cannot reach the command channel.
// - A call counts as from our own origin only when it carries the token of the page load that
//   the window shows and the window shows our own origin; every page load gets a new token.
// - The top frame never leaves our own origin: a load of anything else there is refused, and a
//   web address (http or https) goes to `open_in_browser` instead. New windows are refused the
//   same way.
// - Events reach only windows that show our own origin.
// - Notifications of our own pages are shown by the desktop's notification service.

struct WindowSpec {
    std::string label;
    std::string path; // the page inside our own origin, as "/index.html"
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    // Centred on the screen; else the system places the window.
    bool center = false;
};

enum class WindowTheme { Light, Dark };

// The event that tells a window's page about files dragged onto it from another program, sent to
// that window only. Its payload's `type` is "enter" (with `paths` and `position`), "over" (with
// `position`), "drop" (with `paths` and `position`) or "leave"; `paths` are the local paths of
// the dragged files, `position` is {x, y} in the page's pixels. Pages get the paths, never
// the files' contents.
inline constexpr std::string_view file_drag_event = "window:file-drag";

struct WebAsset {
    std::string bytes;
    std::string content_type;
    // The Content-Security-Policy header a page is served with; none for other files.
    std::optional<std::string> content_security_policy;
};

// A call that a page made through the command channel.
struct PageCall {
    std::string command;
    Json arguments;
    std::string window_label;
    // True only for the top frame of a page of our own origin.
    bool from_own_origin = false;
};

// Settles one page call exactly once, from any thread; the answer reaches the page on the main
// thread. A reply dropped unsettled rejects the call, so no promise in the page hangs.
class CallReply {
  public:
    struct Channel;
    explicit CallReply(std::shared_ptr<Channel> channel);
    CallReply(CallReply&&) noexcept;
    CallReply& operator=(CallReply&&) noexcept;
    CallReply(CallReply const&) = delete;
    CallReply& operator=(CallReply const&) = delete;
    ~CallReply();

    void resolve(Json const& value);
    void reject(std::string const& error);

  private:
    std::shared_ptr<Channel> m_channel;
};

enum class RunEvent { Ready, ExitRequested, Exit };

struct ShellOptions {
    std::string application_name;
    std::string version;
    // Serves the front end's files; called on the main thread for every request.
    std::function<std::optional<WebAsset>(std::string_view path)> assets;
    std::function<void(PageCall, CallReply)> on_call;
    // Opens a web address in the system browser; the top frame never leaves our own origin.
    std::function<void(std::string const& address)> open_in_browser;
    // A PNG that every window without an icon of its own shows.
    std::string default_icon_png;
};

class WebviewShell {
  public:
    // Opens the display; fails when there is none. Started with the argument "--automation", the
    // shell lets a WebDriver session drive its windows; nothing else looks at that argument.
    static Result<std::unique_ptr<WebviewShell>> create(ShellOptions options);
    virtual ~WebviewShell() = default;

    // The origin of our own pages, as "tamsu://localhost".
    virtual std::string origin() const = 0;

    virtual Result<void> open_window(WindowSpec const& spec) = 0;

    // Operations on one open window, by its label; each fails when no such window is open.
    // Closing happens once the current call has returned, as if the user had closed it.
    virtual Result<void> close_window(std::string const& label) = 0;
    virtual Result<std::string> window_title(std::string const& label) const = 0;
    virtual Result<bool> is_fullscreen(std::string const& label) const = 0;
    // GTK has one theme for the whole application: the theme set last wins for every window.
    // Without a theme the window follows the system again.
    virtual Result<void> set_window_theme(std::string const& label, std::optional<WindowTheme> theme) = 0;
    virtual Result<WindowTheme> window_theme(std::string const& label) const = 0;
    // The page's zoom factor; 1 is the page's own size.
    virtual Result<void> set_zoom(std::string const& label, double factor) = 0;
    virtual Result<double> zoom(std::string const& label) const = 0;

    // The system clipboard, as text. Reading answers through `done` on the main thread, with
    // nothing when the clipboard holds no text.
    virtual void write_clipboard_text(std::string const& text) = 0;
    virtual void read_clipboard_text(std::function<void(std::optional<std::string>)> done) = 0;

    // Runs the loop until the last window closes or an exit is requested; calls `on_event` with
    // Ready once, then ExitRequested, and Exit after the loop ended. Returns the exit code.
    virtual int run(std::function<void(RunEvent)> on_event) = 0;

    // Any thread.
    virtual void post(std::function<void()> task) = 0;
    virtual void emit(std::string const& event, Json const& payload) = 0;
    virtual void show_and_focus(std::string const& label) = 0;
    virtual void request_exit(int code) = 0;
};

// A JSON value as a script literal: JSON, with U+2028 and U+2029 escaped as well.
std::string to_script_literal(Json const& value);

} // namespace tamsu::platform
