/*
 * Answers the view's permission requests and passes its notifications on to the desktop, both
 * gated by the same origin check on the view. The notification's id arrives later through a
 * callback, which then ties the page's closing of it to the desktop's.
 */
#include "desktop_notifications.h"
#include "page_permissions.h"
#include "view_origin.h"

namespace tamsu::platform {

namespace {

gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && shows_own_origin(view))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    // TRUE marks the request as answered, so WebKit's default handling does not run.
    return TRUE;
}

// A page that withdraws a notification withdraws it from the desktop too.
gboolean show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
    auto const& application_name = *static_cast<std::string const*>(data);
    // TRUE here too: with FALSE, WebKit would show the notification itself.
    if (!shows_own_origin(view))
        return TRUE;
    char const* title = webkit_notification_get_title(notification);
    char const* body = webkit_notification_get_body(notification);
    // Held until the callback below has connected its handler and released it.
    g_object_ref(notification);
    show_desktop_notification(application_name, title != nullptr ? title : "", body != nullptr ? body : "",
                              [notification](unsigned id) {
                                  // Id 0 gets no handler; any other travels inside the pointer
                                  // itself, so nothing needs freeing.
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

} // namespace

void connect_page_permissions(WebKitWebView* view, std::string const& application_name) {
    g_signal_connect(view, "permission-request", G_CALLBACK(permission_request), nullptr);
    // Only the string's address is handed over, and the handler just reads it.
    g_signal_connect(view, "show-notification", G_CALLBACK(show_notification),
                     const_cast<std::string*>(&application_name));
}

} // namespace tamsu::platform
