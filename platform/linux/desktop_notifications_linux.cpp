#include "desktop_notifications.h"

#include <gio/gio.h>
#include <memory>
#include <string_view>
#include <utility>

namespace tamsu::platform {

namespace {

constexpr char service_name[] = "org.freedesktop.Notifications";
constexpr char service_path[] = "/org/freedesktop/Notifications";
// A service that does not answer must not leave the call waiting for the bus's default of 25 s.
constexpr int call_time_limit_ms = 5000;

struct PendingCall {
    std::string method;
    GVariant* parameters = nullptr;
    std::function<void(GVariant*)> done;
};

void call_answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (call->done)
        call->done(answer);
    if (answer != nullptr)
        g_variant_unref(answer);
}

void bus_reached(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (bus == nullptr) {
        if (call->parameters != nullptr)
            g_variant_unref(g_variant_ref_sink(call->parameters));
        if (call->done)
            call->done(nullptr);
        return;
    }
    GVariant* parameters = std::exchange(call->parameters, nullptr);
    std::string const method = call->method;
    // The call takes the floating reference of the parameters.
    g_dbus_connection_call(bus, service_name, service_path, service_name, method.c_str(), parameters, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, call_time_limit_ms, nullptr, &call_answered,
                           call.release());
    g_object_unref(bus);
}

// Calls the service on the session bus once the bus is reached; `done` gets the answer or null.
// `parameters` must be floating (fresh from g_variant_new) or null.
void call_service(char const* method, GVariant* parameters, std::function<void(GVariant*)> done) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &bus_reached,
              new PendingCall{method, parameters, std::move(done)});
}

// A service that reads markup in bodies would take a body's "<" or "&" for markup; the text is
// shown as it is written.
std::string body_as_text(std::string const& body, GVariant* capabilities) {
    bool markup = false;
    if (capabilities != nullptr && g_variant_is_of_type(capabilities, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* names = nullptr;
        g_variant_get(capabilities, "(as)", &names);
        char const* name = nullptr;
        while (g_variant_iter_next(names, "&s", &name))
            markup = markup || std::string_view(name) == "body-markup";
        g_variant_iter_free(names);
    }
    if (!markup)
        return body;
    char* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    std::string text(escaped);
    g_free(escaped);
    return text;
}

void notify(std::string const& application_name, std::string const& title, std::string const& body,
            std::function<void(unsigned id)> shown) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Arguments: application name, id to replace (none), icon, summary, body, actions, hints, and
    // the time to show it (-1: as the service decides).
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", application_name.c_str(), 0u, "", title.c_str(),
                                         body.c_str(), &actions, &hints, -1);
    call_service("Notify", parameters, [shown = std::move(shown)](GVariant* answer) {
        unsigned id = 0;
        if (answer != nullptr && g_variant_is_of_type(answer, G_VARIANT_TYPE("(u)")))
            g_variant_get(answer, "(u)", &id);
        if (shown)
            shown(id);
    });
}

} // namespace

void show_desktop_notification(std::string const& application_name, std::string const& title,
                               std::string const& body, std::function<void(unsigned id)> shown) {
    call_service("GetCapabilities", nullptr,
                 [application_name, title, body, shown = std::move(shown)](GVariant* capabilities) mutable {
                     notify(application_name, title, body_as_text(body, capabilities), std::move(shown));
                 });
}

void close_desktop_notification(unsigned id) {
    if (id != 0)
        call_service("CloseNotification", g_variant_new("(u)", id), {});
}

} // namespace tamsu::platform
