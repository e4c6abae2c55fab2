/*
 * Answers page loads on the application's own URI scheme from a lookup that the caller supplies.
 * Registration gives WebKit the lookup's address, and each request then calls it with the
 * requested path. A hit goes back as an in-memory stream with its content type and optional policy
 * header, a miss as a not-found error.
 */
#include "app_scheme.h"

namespace tamsu::platform {

namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    auto const& assets = *static_cast<AssetLookup const*>(data);
    char const* path = webkit_uri_scheme_request_get_path(request);
    // An empty lookup function makes every request a miss; a null path is looked up as "/".
    auto asset = assets ? assets(path ? path : "/") : std::nullopt;
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes move to a heap string that the GBytes deletes with its last reference, since the
    // stream may still be read after this function returns and `asset` is gone.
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

} // namespace

void register_app_scheme(WebKitWebContext* context, AssetLookup const& assets) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme_name);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme_name);
    // The const_cast only fits the gpointer parameter: serve_request casts back to const.
    webkit_web_context_register_uri_scheme(context, app_scheme_name, serve_request,
                                           const_cast<AssetLookup*>(&assets), nullptr);
}

} // namespace tamsu::platform
