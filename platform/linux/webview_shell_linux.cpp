#include "core/support/random.h"
#include "desktop_notifications.h"
#include "dropped_paths.h"
#include "page_bridge.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/webview_shell.h"

#include <algorithm>
#include <atomic>
#include <gtk/gtk.h>
#include <map>
#include <webkit2/webkit2.h>

namespace tamsu::platform {

namespace {

constexpr char scheme_name[] = "tamsu";

// Runs `task` on the main loop's thread: at once when called there, else as soon as it is idle.
void invoke_on_main(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `task` on the main loop once the current callback has returned: for what must not happen
// inside a handler of the view that it destroys.
void invoke_later_on_main(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool shows_own_origin(WebKitWebView* view) {
    char const* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && has_own_origin(uri);
}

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

bool started_for_automation() {
    auto const arguments = current_process_arguments();
    return std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end();
}

} // namespace

// The reply of one page call. Its WebKit objects are touched on the main thread only, so
// whoever settles the call hands them to a task posted there.
struct CallReply::Channel {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    std::atomic<bool> settled = false;

    Channel(WebKitScriptMessageReply* message_reply, JSCContext* js_context)
        : reply(webkit_script_message_reply_ref(message_reply)),
          context(JSC_CONTEXT(g_object_ref(js_context))) {}
    Channel(Channel const&) = delete;
    Channel& operator=(Channel const&) = delete;

    void settle(std::optional<std::string> value_json, std::string error) {
        if (settled.exchange(true))
            return;
        invoke_on_main(
            [reply = reply, context = context, value_json = std::move(value_json), error = std::move(error)] {
                if (value_json) {
                    JSCValue* value = jsc_value_new_string(context, value_json->c_str());
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                } else {
                    webkit_script_message_reply_return_error_message(reply, error.c_str());
                }
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            });
    }

    ~Channel() { settle(std::nullopt, "the call was dropped without an answer"); }
};

CallReply::CallReply(std::shared_ptr<Channel> channel) : m_channel(std::move(channel)) {}
CallReply::CallReply(CallReply&&) noexcept = default;
CallReply& CallReply::operator=(CallReply&&) noexcept = default;
CallReply::~CallReply() = default;

void CallReply::resolve(Json const& value) {
    if (m_channel)
        m_channel->settle(to_compact_json(value), {});
}

void CallReply::reject(std::string const& error) {
    if (m_channel)
        m_channel->settle(std::nullopt, error);
}

std::string to_script_literal(Json const& value) {
    std::string const json = to_compact_json(value);
    std::string literal;
    literal.reserve(json.size());
    std::size_t copied = 0;
    // U+2028 and U+2029 end a line in older script parsers; escape them to be safe anywhere.
    for (std::size_t at = json.find('\xE2'); at != std::string::npos; at = json.find('\xE2', at + 1)) {
        if (json.compare(at, 3, "\xE2\x80\xA8") != 0 && json.compare(at, 3, "\xE2\x80\xA9") != 0)
            continue;
        literal.append(json, copied, at - copied);
        literal += json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        copied = at + 3;
    }
    literal.append(json, copied);
    return literal;
}

namespace {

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
    // Files dragged over the window from another program.
    struct FileDrag {
        bool inside = false;
        bool dropping = false;
        // GTK announces the leave before the drop; the leave is told only when no drop followed.
        bool leave_pending = false;
    } file_drag;
};

class GtkWebviewShell final : public WebviewShell {
  public:
    explicit GtkWebviewShell(ShellOptions options)
        : m_options(std::move(options)), m_automation(started_for_automation()) {
        m_context = webkit_web_context_get_default();
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme_name);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme_name);
        webkit_web_context_register_uri_scheme(m_context, scheme_name, &GtkWebviewShell::serve_request, this,
                                               nullptr);
        if (m_automation) {
            webkit_web_context_set_automation_allowed(m_context, TRUE);
            g_signal_connect(m_context, "automation-started",
                             G_CALLBACK(&GtkWebviewShell::automation_started), this);
        }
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
        webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(window->view), FALSE);
        g_signal_connect(window->view, "load-failed", G_CALLBACK(&GtkWebviewShell::load_failed),
                         window.get());
        g_signal_connect(window->view, "decide-policy", G_CALLBACK(&GtkWebviewShell::decide_policy),
                         window.get());
        g_signal_connect(window->view, "permission-request", G_CALLBACK(&GtkWebviewShell::permission_request),
                         nullptr);
        g_signal_connect(window->view, "show-notification", G_CALLBACK(&GtkWebviewShell::show_notification),
                         this);
        // Before WebKit's own handlers, which would hand the page the files' contents but never
        // their paths.
        g_signal_connect(window->view, "drag-motion", G_CALLBACK(&GtkWebviewShell::file_drag_motion),
                         window.get());
        g_signal_connect(window->view, "drag-leave", G_CALLBACK(&GtkWebviewShell::file_drag_leave),
                         window.get());
        g_signal_connect(window->view, "drag-drop", G_CALLBACK(&GtkWebviewShell::file_drag_drop),
                         window.get());
        g_signal_connect(window->view, "drag-data-received",
                         G_CALLBACK(&GtkWebviewShell::file_drag_data_received), window.get());
        std::vector<char const*> allowlist;
        for (auto const& entry : m_options.cors_allowlist)
            allowlist.push_back(entry.c_str());
        allowlist.push_back(nullptr);
        webkit_web_view_set_cors_allowlist(window->view, allowlist.data());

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

    // Only notifications are ever allowed, and only to our own pages; nothing else (camera,
    // microphone, location, ...) is given to any page.
    static gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
        if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && shows_own_origin(view))
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        return TRUE;
    }

    // Notifications of our own pages go to the desktop's notification service; a page that
    // withdraws one withdraws it there too.
    static gboolean show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
        auto* self = static_cast<GtkWebviewShell*>(data);
        if (!shows_own_origin(view))
            return TRUE;
        char const* title = webkit_notification_get_title(notification);
        char const* body = webkit_notification_get_body(notification);
        g_object_ref(notification);
        show_desktop_notification(self->m_options.application_name, title != nullptr ? title : "",
                                  body != nullptr ? body : "", [notification](unsigned id) {
                                      if (id != 0)
                                          g_signal_connect(
                                              notification, "closed",
                                              G_CALLBACK(+[](WebKitNotification*, gpointer shown_id) {
                                                  close_desktop_notification(GPOINTER_TO_UINT(shown_id));
                                              }),
                                              GUINT_TO_POINTER(id));
                                      g_object_unref(notification);
                                  });
        return TRUE;
    }

    // Files dragged in from elsewhere, as the page's drag events with their paths. Drags that a
    // page started, and drags of anything but a URI list, stay WebKit's.
    static bool is_file_drag(GdkDragContext* context) {
        GtkWidget* source = gtk_drag_get_source_widget(context);
        if (source != nullptr && WEBKIT_IS_WEB_VIEW(source))
            return false;
        GdkAtom const uri_list = gdk_atom_intern_static_string("text/uri-list");
        for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
             target = target->next) {
            if (GDK_POINTER_TO_ATOM(target->data) == uri_list)
                return true;
        }
        return false;
    }

    void emit_file_drag(ShellWindow& window, Json payload) {
        std::string const script = event_script(std::string(file_drag_event), payload);
        if (shows_own_origin(window.view))
            webkit_web_view_evaluate_javascript(window.view, script.c_str(), -1, bridge_world, nullptr,
                                                nullptr, nullptr, nullptr);
    }

    static Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

    static gboolean file_drag_motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                                     gpointer data) {
        if (!is_file_drag(context))
            return FALSE;
        auto* window = static_cast<ShellWindow*>(data);
        auto& drag = window->file_drag;
        drag.leave_pending = false;
        if (!drag.inside) {
            // The paths come with the data, which the enter event waits for.
            drag.inside = true;
            gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        } else {
            window->shell->emit_file_drag(*window, {{"type", "over"}, {"position", position(x, y)}});
        }
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        return TRUE;
    }

    static void file_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
        if (!is_file_drag(context))
            return;
        g_signal_stop_emission_by_name(widget, "drag-leave");
        auto* window = static_cast<ShellWindow*>(data);
        if (!window->file_drag.inside)
            return;
        window->file_drag.leave_pending = true;
        GtkWebviewShell* self = window->shell;
        std::string const label = window->label;
        invoke_later_on_main([self, label] {
            auto found = self->m_windows.find(label);
            if (found == self->m_windows.end() || !found->second->file_drag.leave_pending)
                return;
            found->second->file_drag = {};
            self->emit_file_drag(*found->second, {{"type", "leave"}});
        });
    }

    static gboolean file_drag_drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time,
                                   gpointer data) {
        if (!is_file_drag(context))
            return FALSE;
        auto* window = static_cast<ShellWindow*>(data);
        window->file_drag.inside = true;
        window->file_drag.dropping = true;
        window->file_drag.leave_pending = false;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    }

    static void file_drag_data_received(GtkWidget* widget, GdkDragContext* context, int x, int y,
                                        GtkSelectionData* selection, guint, guint time, gpointer data) {
        if (!is_file_drag(context))
            return;
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        auto* window = static_cast<ShellWindow*>(data);
        std::vector<std::string> uris;
        if (gchar** listed = gtk_selection_data_get_uris(selection)) {
            for (gchar** uri = listed; *uri != nullptr; ++uri)
                uris.emplace_back(*uri);
            g_strfreev(listed);
        }
        Json const paths = dropped_paths(uris);
        if (window->file_drag.dropping) {
            window->file_drag = {};
            window->shell->emit_file_drag(*window,
                                          {{"type", "drop"}, {"paths", paths}, {"position", position(x, y)}});
            gtk_drag_finish(context, TRUE, FALSE, time);
        } else if (window->file_drag.inside) {
            window->shell->emit_file_drag(
                *window, {{"type", "enter"}, {"paths", paths}, {"position", position(x, y)}});
        }
    }

    // A new token for the page load that starts, in scripts for that load's document.
    static void install_bridge(ShellWindow& window) {
        window.token = random_hex(16);
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
        webkit_user_content_manager_remove_all_scripts(content);
        add_user_script(content, page_script(), nullptr);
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

    static gboolean window_closing(GtkWidget*, GdkEvent*, gpointer data) {
        auto* window = static_cast<ShellWindow*>(data);
        GtkWebviewShell* self = window->shell;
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
        CallReply call_reply(std::make_shared<CallReply::Channel>(reply, jsc_value_get_context(message)));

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

    static void serve_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<GtkWebviewShell*>(data);
        char const* path = webkit_uri_scheme_request_get_path(request);
        auto asset = self->m_options.assets ? self->m_options.assets(path ? path : "/") : std::nullopt;
        if (!asset) {
            GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        auto* bytes_owner = new std::string(std::move(asset->bytes));
        GBytes* bytes = g_bytes_new_with_free_func(
            bytes_owner->data(), bytes_owner->size(),
            [](gpointer owner) { delete static_cast<std::string*>(owner); }, bytes_owner);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
        if (asset->content_security_policy) {
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Content-Security-Policy",
                                        asset->content_security_policy->c_str());
            // The response takes the headers over.
            webkit_uri_scheme_response_set_http_headers(response, headers);
        }
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* self = static_cast<GtkWebviewShell*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->m_options.application_name.c_str());
        unsigned major = 0, minor = 0, micro = 0;
        std::sscanf(self->m_options.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, major, minor, micro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkWebviewShell::automation_web_view), self);
    }

    // WebDriver drives the first window, which is "main".
    static WebKitWebView* automation_web_view(WebKitAutomationSession*, gpointer data) {
        auto* self = static_cast<GtkWebviewShell*>(data);
        if (self->m_windows.empty())
            return nullptr;
        auto const main_window = self->m_windows.find("main");
        return (main_window != self->m_windows.end() ? main_window : self->m_windows.begin())->second->view;
    }

    ShellOptions m_options;
    bool m_automation = false;
    WebKitWebContext* m_context = nullptr;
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
    if (!gtk_init_check(nullptr, nullptr))
        return Error("cannot open the display");
    set_default_icon(options.default_icon_png);
    return std::unique_ptr<WebviewShell>(std::make_unique<GtkWebviewShell>(std::move(options)));
}

} // namespace tamsu::platform
