#pragma once

#include "core/environment/app_env.h"
#include "core/gateway/gateway_admission.h"
#include "core/gateway/gateway_auth.h"
#include "core/gateway/gateway_http.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tamsu {

// An embedded front-end file as the web client gets it; a page comes with its policy header.
struct WebClientFile {
    std::string bytes;
    std::string content_type;
    std::optional<std::string> content_security_policy;
};

// The embedded front-end file for a URL path.
using GatewayAssetLookup = std::function<std::optional<WebClientFile>(std::string_view path)>;

// What one running gateway shares with its accept thread and every connection thread; it lives
// as long as the last of them.
struct GatewayContext {
    EnvState env;
    std::shared_ptr<GatewayAuth> auth;
    GatewayAssetLookup asset_resolver;
    std::function<void()> on_sessions_changed;
    // Set when the gateway stops: the accept loop and every event relay end.
    std::atomic<bool> stop = false;
    GatewayLimits limits;
    std::unique_ptr<GatewayAdmission> admission;

    // Whether an open relay must end now: the gateway stopped, the token changed since
    // `generation` or the client went away.
    bool relay_must_end(int socket, std::uint64_t generation) const {
        return stop.load() || auth->generation() != generation || client_went_away(socket);
    }
};

// The gateway that listens now.
struct RunningGateway {
    std::shared_ptr<GatewayContext> context;
    std::uint16_t port = 0;
    bool lan = false;
    std::thread accept_thread;
};

// The gateway's shared state: what it needs of the application, given when the state is made.
struct GatewayState {
    GatewayAssetLookup asset_lookup;
    // Tells every window that the gateway created or deleted a session.
    std::function<void()> sessions_changed;
    // Held through a whole start, stop, rebind or renewal, so that they happen one after another;
    // taken before `lock`.
    std::mutex lifecycle;
    // Set by the exit under `lifecycle`: no gateway starts after it.
    bool closed = false;
    // Guards `running`; held only for short decisions and swaps, and taken before a token lock.
    std::mutex lock;
    std::optional<RunningGateway> running;
    // The port the running gateway had last time, when it was taken and another had to be chosen.
    std::optional<std::uint16_t> moved_from;
    // Set when gateway.txt was found without a readable mode (and so taken as read-only), until the
    // user sets a mode again: the settings screen says so.
    std::atomic<bool> settings_damaged = false;
    // The limits a start gives its connections; tests narrow them.
    GatewayLimits limits;

    GatewayState() = default;
    GatewayState(GatewayState const&) = delete;
    GatewayState& operator=(GatewayState const&) = delete;
    // A gateway still running when the state goes (no orderly stop) ends with it.
    ~GatewayState() {
        if (running && running->accept_thread.joinable()) {
            running->context->stop.store(true);
            running->accept_thread.join();
        }
    }
};

} // namespace tamsu
