#include "app_scheme.h"
#include "call_reply.h"
#include "core/support/random.h"
#include "file_drag.h"
#include "link_hints.h"
#include "main_loop_tasks.h"
#include "page_bridge.h"
#include "page_permissions.h"
#include "page_restart.h"
#include "processor_painting.h"
#include "tamsu/platform/webview_shell.h"
#include "view_origin.h"
#include "window_automation.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <map>
#include <webkit2/webkit2.h>

namespace tamsu::platform {

namespace {

// Top frames of our own origin only, at document start, so the page finds its bridge before its
// first script runs.
void add_user_script(WebKitUserContentManager* content, std::string const& source, char const* world) {
    char const* const allowlist[] = {own_origin_pattern, nullptr};
    auto const frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    auto const when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), frames, when, allowlist, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), frames, when, world, allowlist, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

class GtkWebviewShell;

struct ShellWindow {
    GtkWebviewShell* shell = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // The call token of the page load in progress or shown; each load gets a new one.
    std::string token;
    // The theme this window asked for; none follows the system.
    std::optional<WindowTheme> theme;
    std::shared_ptr<FileDragTracker> file_drag;
    // Closing waits until the page has written what it still had to save, or the bound passed.
    bool saves_flushed = false;
    bool flushing = false;
};

// How long a closing window waits for its page's saves: a page that hangs does not keep it open.
constexpr guint flush_bound_ms = 2000;
// Answers once every pending save of the page is written; a page without editors answers at once.
constexpr char flush_saves_script[] = "await window.__tamsuFlushSaves?.(); return true;";

class GtkWebviewShell final : public WebviewShell {
  public:
    explicit GtkWebviewShell(ShellOptions options)
        : m_options(std::move(options)), m_automation(started_for_automation()) {
        m_context = webkit_web_context_get_default();
        register_app_scheme(m_context, m_options.assets);
        if (m_automation)
            m_automation_session = std::make_unique<WindowAutomation>(
                m_context, m_options.application_name, m_options.version, [this] { return driven_view(); });
        // Our own pages may show notifications without asking; no other page may.
        GList* allowed = g_list_append(nullptr, webkit_security_origin_new_for_uri(own_origin));
        webkit_web_context_initialize_notification_permissions(m_context, allowed, nullptr);
        g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
        GtkSettings* settings = gtk_settings_get_default();
        gboolean prefers_dark = FALSE;
        if (settings != nullptr)
            g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
        m_system_prefers_dark = prefers_dark != FALSE;
    }

    std::string origin() const override { return own_origin; }

    Result<void> open_window(WindowSpec const& spec) override {
        if (m_windows.contains(spec.label))
            return Error("a window with the label `" + spec.label + "` already exists");
        auto window = std::make_unique<ShellWindow>();
        window->shell = this;
        window->label = spec.label;

        // The channel exists in the bridge's own script world only: no page script and no frame
        // can post to it.
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_with_reply(content, channel_name,
                                                                               bridge_world);
        g_signal_connect(content,
                         (std::string("script-message-with-reply-received::") + channel_name).c_str(),
                         G_CALLBACK(&GtkWebviewShell::page_message), window.get());

        window->view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager", content,
                         "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
        g_object_unref(content);
        // A page restored from history would keep the token of a load that has been replaced.
        WebKitSettings* settings = webkit_web_view_get_settings(window->view);
        webkit_settings_set_enable_page_cache(settings, FALSE);
        withhold_link_hints(settings);
        g_signal_connect(window->view, "load-failed", G_CALLBACK(&GtkWebviewShell::load_failed),
                         window.get());
        g_signal_connect(window->view, "decide-policy", G_CALLBACK(&GtkWebviewShell::decide_policy),
                         window.get());
        connect_page_permissions(window->view, m_options.application_name);
        connect_page_restart(window->view);
        window->file_drag = FileDragTracker::attach(window->view);

        window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window->window), spec.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window->window), spec.width, spec.height);
        if (spec.center)
            gtk_window_set_position(GTK_WINDOW(window->window), GTK_WIN_POS_CENTER);
        if (spec.min_width > 0 || spec.min_height > 0) {
            GdkGeometry hints{};
            hints.min_width = spec.min_width;
            hints.min_height = spec.min_height;
            gtk_window_set_geometry_hints(GTK_WINDOW(window->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->view));
        g_signal_connect(window->window, "delete-event", G_CALLBACK(&GtkWebviewShell::window_closing),
                         window.get());
        g_signal_connect(window->window, "destroy", G_CALLBACK(&GtkWebviewShell::window_destroyed),
                         window.get());

        webkit_web_view_load_uri(window->view, (std::string(own_origin) + spec.path).c_str());
        gtk_widget_show_all(window->window);
        m_windows.emplace(spec.label, std::move(window));
        return {};
    }

    Result<void> close_window(std::string const& label) override {
        TRY(find_window(label));
        // Later, since the call that asks for it comes from the window's own view; through the
        // delete event, so that closing the last window asks to exit like the user closing it.
        invoke_later_on_main([this, label] {
            if (auto found = m_windows.find(label); found != m_windows.end())
                gtk_window_close(GTK_WINDOW(found->second->window));
        });
        return {};
    }

    Result<std::string> window_title(std::string const& label) const override {
        ShellWindow* window = TRY(find_window(label));
        char const* title = gtk_window_get_title(GTK_WINDOW(window->window));
        return std::string(title != nullptr ? title : "");
    }

    Result<bool> is_fullscreen(std::string const& label) const override {
        ShellWindow* window = TRY(find_window(label));
        GdkWindow* surface = gtk_widget_get_window(window->window);
        return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }

    Result<void> set_window_theme(std::string const& label, std::optional<WindowTheme> theme) override {
        ShellWindow* window = TRY(find_window(label));
        window->theme = theme;
        bool const dark = theme ? *theme == WindowTheme::Dark : m_system_prefers_dark;
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
        return {};
    }

    Result<WindowTheme> window_theme(std::string const& label) const override {
        TRY(find_window(label));
        gboolean dark = FALSE;
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        return dark ? WindowTheme::Dark : WindowTheme::Light;
    }

    Result<void> set_zoom(std::string const& label, double factor) override {
        ShellWindow* window = TRY(find_window(label));
        webkit_web_view_set_zoom_level(window->view, factor);
        return {};
    }

    Result<double> zoom(std::string const& label) const override {
        ShellWindow* window = TRY(find_window(label));
        return webkit_web_view_get_zoom_level(window->view);
    }

    void write_clipboard_text(std::string const& text) override {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(),
                               static_cast<gint>(text.size()));
    }

    void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override {
        auto* heap = new std::function<void(std::optional<std::string>)>(std::move(done));
        gtk_clipboard_request_text(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
            [](GtkClipboard*, gchar const* text, gpointer data) {
                std::unique_ptr<std::function<void(std::optional<std::string>)>> callback(
                    static_cast<std::function<void(std::optional<std::string>)>*>(data));
                (*callback)(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
            },
            heap);
    }

    int run(std::function<void(RunEvent)> on_event) override {
        m_on_event = std::move(on_event);
        invoke_on_main([this] { m_on_event(RunEvent::Ready); });
        gtk_main();
        m_on_event(RunEvent::Exit);
        return m_exit_code;
    }

    void post(std::function<void()> task) override { invoke_on_main(std::move(task)); }

    void emit(std::string const& event, Json const& payload) override {
        std::string script = event_script(event, payload);
        invoke_on_main([this, script = std::move(script)] {
            for (auto const& [label, window] : m_windows) {
                if (shows_own_origin(window->view))
                    webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, bridge_world,
                                                        nullptr, nullptr, nullptr, nullptr);
            }
        });
    }

    void show_and_focus(std::string const& label) override {
        invoke_on_main([this, label] {
            if (auto found = m_windows.find(label); found != m_windows.end())
                gtk_window_present(GTK_WINDOW(found->second->window));
        });
    }

    void request_exit(int code) override {
        invoke_on_main([this, code] {
            m_exit_code = code;
            begin_exit();
        });
    }

  private:
    Result<ShellWindow*> find_window(std::string const& label) const {
        auto found = m_windows.find(label);
        if (found == m_windows.end())
            return Error("no window with the label `" + label + "` is open");
        return found->second.get();
    }

    // A new token for the page load that starts, in scripts for that load's document.
    static void install_bridge(ShellWindow& window) {
        window.token = random_hex(16);
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
        webkit_user_content_manager_remove_all_scripts(content);
        add_user_script(content, page_script(pages_paint_on_processor()), nullptr);
        add_user_script(content, channel_script(window.token), bridge_world);
    }

    void open_in_browser(char const* uri) const {
        if (uri != nullptr && is_web_address(uri) && m_options.open_in_browser)
            m_options.open_in_browser(uri);
    }

    // WebKit tells which frame a load is for only when its response arrives, so that is where the
    // top frame is kept on our own origin; a web address goes to the system browser instead.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
        auto* window = static_cast<ShellWindow*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
                return FALSE;
            char const* uri =
                webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            if (uri != nullptr && has_own_origin(uri)) {
                // Before the document exists, so that its scripts start with the new token.
                install_bridge(*window);
                return FALSE;
            }
            webkit_policy_decision_ignore(decision);
            window->shell->open_in_browser(uri);
            return TRUE;
        }
        char const* uri = webkit_uri_request_get_uri(
            webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision))));
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            window->shell->open_in_browser(uri);
            return TRUE;
        }
        // An "about:" page replaces the document without a response to decide on. Frames lose
        // nothing by it: their first empty document needs no navigation.
        if (uri != nullptr && std::string_view(uri).starts_with("about:") &&
            std::string_view(uri) != "about:srcdoc") {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    // A web address that the top frame could not even reach is the system browser's to try; our
    // page stays, without WebKit's error page in its place.
    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
        if (uri != nullptr && has_own_origin(uri))
            return FALSE;
        auto* window = static_cast<ShellWindow*>(data);
        bool const refused_here =
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
        if (!refused_here)
            window->shell->open_in_browser(uri);
        return TRUE;
    }

    // The exit request is announced once; then the windows go and the loop ends.
    void begin_exit() {
        if (!m_exit_requested) {
            m_exit_requested = true;
            m_on_event(RunEvent::ExitRequested);
        }
        std::vector<GtkWidget*> windows;
        for (auto const& [label, window] : m_windows)
            windows.push_back(window->window);
        for (GtkWidget* window : windows)
            gtk_widget_destroy(window);
        if (m_windows.empty() && gtk_main_level() > 0)
            gtk_main_quit();
    }

    // The close goes on once the page answered or the bound passed, whichever comes first.
    struct FlushWait {
        GtkWebviewShell* shell;
        std::string label;
        guint timer = 0;
    };

    void saves_flushed(std::string const& label) {
        auto found = m_windows.find(label);
        if (found == m_windows.end() || found->second->saves_flushed)
            return;
        found->second->saves_flushed = true;
        gtk_window_close(GTK_WINDOW(found->second->window));
    }

    static void page_flushed(GObject* source, GAsyncResult* result, gpointer data) {
        auto* wait = static_cast<FlushWait*>(data);
        // The answer itself carries nothing; a failed script counts as answered too.
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error))
            g_object_unref(value);
        g_clear_error(&error);
        if (wait->timer != 0) {
            g_source_remove(wait->timer);
            wait->shell->saves_flushed(wait->label);
        }
        delete wait;
    }

    static gboolean flush_bound_passed(gpointer data) {
        auto* wait = static_cast<FlushWait*>(data);
        wait->timer = 0;
        // The script's callback still comes, with an error once the view has gone, and frees `wait`.
        wait->shell->saves_flushed(wait->label);
        return G_SOURCE_REMOVE;
    }

    static gboolean window_closing(GtkWidget*, GdkEvent*, gpointer data) {
        auto* window = static_cast<ShellWindow*>(data);
        GtkWebviewShell* self = window->shell;
        if (!window->saves_flushed && shows_own_origin(window->view)) {
            if (!window->flushing) {
                window->flushing = true;
                auto* wait = new FlushWait{self, window->label};
                wait->timer = g_timeout_add(flush_bound_ms, &GtkWebviewShell::flush_bound_passed, wait);
                webkit_web_view_call_async_javascript_function(window->view, flush_saves_script, -1, nullptr,
                                                               nullptr, nullptr, nullptr,
                                                               &GtkWebviewShell::page_flushed, wait);
            }
            return TRUE;
        }
        if (self->m_windows.size() == 1 && !self->m_exit_requested) {
            self->m_exit_requested = true;
            self->m_on_event(RunEvent::ExitRequested);
        }
        return FALSE;
    }

    static void window_destroyed(GtkWidget*, gpointer data) {
        auto* window = static_cast<ShellWindow*>(data);
        GtkWebviewShell* self = window->shell;
        self->m_windows.erase(window->label); // frees `window`
        if (self->m_windows.empty() && gtk_main_level() > 0)
            gtk_main_quit();
    }

    static gboolean page_message(WebKitUserContentManager*, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer data) {
        auto* window = static_cast<ShellWindow*>(data);
        GtkWebviewShell* self = window->shell;
        CallReply call_reply = reply_to_page_message(reply, jsc_value_get_context(message));

        char* json_text = jsc_value_to_json(message, 0);
        auto parsed = parse_json(json_text ? json_text : "", DuplicateKeys::KeepLast);
        g_free(json_text);
        if (!parsed || !parsed->is_object() || !parsed->contains("command") ||
            !(*parsed)["command"].is_string()) {
            call_reply.reject("invalid call: expected {command, args}");
            return TRUE;
        }
        PageCall call;
        call.command = (*parsed)["command"].get<std::string>();
        call.arguments = parsed->value("args", Json::object());
        call.window_label = window->label;
        auto const token = parsed->find("token");
        call.from_own_origin = token != parsed->end() && token->is_string() && !window->token.empty() &&
                               *token == window->token && shows_own_origin(window->view);
        self->m_options.on_call(std::move(call), std::move(call_reply));
        return TRUE;
    }

    // WebDriver drives the first window, which is "main".
    WebKitWebView* driven_view() const {
        if (m_windows.empty())
            return nullptr;
        auto const main_window = m_windows.find("main");
        return (main_window != m_windows.end() ? main_window : m_windows.begin())->second->view;
    }

    ShellOptions m_options;
    bool m_automation = false;
    WebKitWebContext* m_context = nullptr;
    std::unique_ptr<WindowAutomation> m_automation_session;
    std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> m_windows;
    std::function<void(RunEvent)> m_on_event;
    bool m_exit_requested = false;
    int m_exit_code = 0;
    // What the system asked for before any window set a theme of its own.
    bool m_system_prefers_dark = false;
};

} // namespace

namespace {

void set_default_icon(std::string const& png) {
    if (png.empty())
        return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return;
    bool const loaded =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<guchar const*>(png.data()), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    if (loaded)
        gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
    g_object_unref(loader);
}

} // namespace

Result<std::unique_ptr<WebviewShell>> WebviewShell::create(ShellOptions options) {
    paint_on_processor_without_gpu("/dev/dri");
    if (!gtk_init_check(nullptr, nullptr))
        return Error("cannot open the display");
    set_default_icon(options.default_icon_png);
    return std::unique_ptr<WebviewShell>(std::make_unique<GtkWebviewShell>(std::move(options)));
}

} // namespace tamsu::platform
