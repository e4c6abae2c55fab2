#include "page_bridge.h"
#include "page_restart.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tamsu::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The mark our page reads (and removes) at its start.
constexpr std::string_view restart_mark = "restarted=1";

// A page that ends its process as it starts is loaded again at most this often.
constexpr auto least_between_restarts = std::chrono::seconds(10);

constexpr char last_restart_key[] = "tamsu-last-restart";

std::string marked_address(char const* uri) {
    std::string address = uri != nullptr && has_own_origin(uri) ? uri : std::string(own_origin) + "/";
    std::string fragment;
    if (auto const hash = address.find('#'); hash != std::string::npos) {
        fragment = address.substr(hash);
        address.resize(hash);
    }
    if (address.find(restart_mark) == std::string::npos)
        address += (address.find('?') == std::string::npos ? "?" : "&") + std::string(restart_mark);
    return address + fragment;
}

void web_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // Ended on purpose, by the view's owner.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto const now = Clock::now().time_since_epoch();
    auto* last = static_cast<Clock::duration*>(g_object_get_data(G_OBJECT(view), last_restart_key));
    if (last != nullptr && now - *last < least_between_restarts)
        return;
    g_object_set_data_full(G_OBJECT(view), last_restart_key, new Clock::duration(now),
                           [](gpointer kept) { delete static_cast<Clock::duration*>(kept); });
    webkit_web_view_load_uri(view, marked_address(webkit_web_view_get_uri(view)).c_str());
}

} // namespace

void connect_page_restart(WebKitWebView* view) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&web_process_ended), nullptr);
}

} // namespace tamsu::platform
