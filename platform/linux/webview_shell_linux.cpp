#include "core/support/random.h"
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
constexpr char own_origin[] = "tamsu://localhost";
constexpr char channel_name[] = "tamsu";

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

// The page's side of the channel, injected into top frames only. The token keeps frames that
// we did not inject (a previewed workspace page in an iframe) from passing as our own page.
std::string bridge_script(std::string const& token) {
    return R"JS((() => {
  const token = ')JS" +
           token +
           R"JS(';
  const channel = window.webkit.messageHandlers.)JS" +
           channel_name + R"JS(;
  const listeners = new Map();
  const errorText = (error) =>
    typeof error === 'string' ? error : String((error && error.message) || error);
  const bridge = {
    invoke(command, args) {
      return channel.postMessage({ token, command, args: args ?? {} }).then(
        (text) => JSON.parse(text),
        (error) => Promise.reject(errorText(error)),
      );
    },
    listen(event, callback) {
      let callbacks = listeners.get(event);
      if (!callbacks) {
        callbacks = new Set();
        listeners.set(event, callbacks);
      }
      callbacks.add(callback);
      return () => callbacks.delete(callback);
    },
    dispatch(event, payload) {
      for (const callback of [...(listeners.get(event) ?? [])]) {
        try {
          callback(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, '__TAMSU__', { value: Object.freeze(bridge) });
})();)JS";
}

bool has_own_origin(char const* uri) {
    if (uri == nullptr)
        return false;
    std::string_view const text(uri);
    std::string_view const origin(own_origin);
    return text == origin || (text.starts_with(origin) && text[origin.size()] == '/');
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
    for (std::size_t i = 0; i < json.size(); ++i) {
        // U+2028 and U+2029 end a line in older script parsers; escape them to be safe anywhere.
        if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
            literal += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            literal += json[i];
        }
    }
    return literal;
}

namespace {

class GtkWebviewShell;

struct ShellWindow {
    GtkWebviewShell* shell = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

class GtkWebviewShell final : public WebviewShell {
  public:
    explicit GtkWebviewShell(ShellOptions options)
        : m_options(std::move(options)), m_token(random_hex(16)), m_automation(started_for_automation()) {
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
    }

    std::string origin() const override { return own_origin; }

    Result<void> open_window(WindowSpec const& spec) override {
        if (m_windows.contains(spec.label))
            return Error("a window with the label `" + spec.label + "` already exists");
        auto window = std::make_unique<ShellWindow>();
        window->shell = this;
        window->label = spec.label;

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_with_reply(content, channel_name,
                                                                               nullptr);
        g_signal_connect(content,
                         (std::string("script-message-with-reply-received::") + channel_name).c_str(),
                         G_CALLBACK(&GtkWebviewShell::page_message), window.get());
        std::string const script_text = bridge_script(m_token);
        WebKitUserScript* script =
            webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);

        window->view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager", content,
                         "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
        g_object_unref(content);
        std::vector<char const*> allowlist;
        for (auto const& entry : m_options.cors_allowlist)
            allowlist.push_back(entry.c_str());
        allowlist.push_back(nullptr);
        webkit_web_view_set_cors_allowlist(window->view, allowlist.data());

        window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window->window), spec.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window->window), spec.width, spec.height);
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

    int run(std::function<void(RunEvent)> on_event) override {
        m_on_event = std::move(on_event);
        invoke_on_main([this] { m_on_event(RunEvent::Ready); });
        gtk_main();
        m_on_event(RunEvent::Exit);
        return m_exit_code;
    }

    void post(std::function<void()> task) override { invoke_on_main(std::move(task)); }

    void emit(std::string const& event, Json const& payload) override {
        std::string script =
            "window.__TAMSU__?.dispatch(" + to_script_literal(event) + "," + to_script_literal(payload) + ")";
        invoke_on_main([this, script = std::move(script)] {
            for (auto const& [label, window] : m_windows)
                webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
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
        call.from_own_origin = token != parsed->end() && token->is_string() && *token == self->m_token &&
                               has_own_origin(webkit_web_view_get_uri(window->view));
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
        webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                         asset->content_type.c_str());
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
    std::string m_token;
    bool m_automation = false;
    WebKitWebContext* m_context = nullptr;
    std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> m_windows;
    std::function<void(RunEvent)> m_on_event;
    bool m_exit_requested = false;
    int m_exit_code = 0;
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
