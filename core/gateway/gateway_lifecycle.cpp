/*
 * Starts, stops and reconfigures the gateway and reports its status. The public calls that change
 * it hold state.lifecycle throughout, so that one change runs at a time, while state.lock is held
 * only briefly around the running record. A start first stops the old gateway, then binds a port,
 * starts the accept thread, publishes the running record and last saves the port in the settings.
 * Whoever needs both locks takes lifecycle first.
 */
#include "core/gateway/gateway_lifecycle.h"

#include "core/gateway/gateway_server.h"
#include "core/support/error.h"
#include "core/support/random.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace tamsu {

namespace {

// Tried when the caller asks for no port and the one last used cannot be had.
constexpr std::uint16_t default_port = 4098;

Result<UniqueFd> bind_listener(bool lan, std::uint16_t port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket)
        return last_os_error();
    // A port given up a moment ago (a rebind) can be bound again at once.
    int const yes = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(lan ? INADDR_ANY : INADDR_LOOPBACK);
    if (::bind(socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return last_os_error();
    if (::listen(socket.get(), 128) != 0)
        return last_os_error();
    return socket;
}

// A child being started holds a copy of every descriptor until it runs its program, the listener
// just closed among them: the port given up a moment ago comes free as soon as that child has started.
Result<UniqueFd> bind_released_port(bool lan, std::uint16_t port) {
    // A steady clock keeps the three seconds right even when the system time is changed.
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (true) {
        auto bound = bind_listener(lan, port);
        // errno must still be the one bind_listener left, so no other call may come between. Only
        // a port in use is worth waiting for; other failures return at once.
        if (bound || errno != EADDRINUSE || std::chrono::steady_clock::now() >= give_up)
            return bound;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Asks the socket itself, because after binding port 0 only the system knows which port was
// chosen.
Result<std::uint16_t> bound_port(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return last_os_error();
    return ntohs(address.sin_port);
}

// Whether something accepts connections on 127.0.0.1 at the port, within 200 ms.
bool loopback_port_answers(std::uint16_t port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0)
        return true;
    // A non-blocking connect normally reports EINPROGRESS and goes on in the background; another
    // error is final.
    if (errno != EINPROGRESS)
        return false;
    pollfd wanted{socket.get(), POLLOUT, 0};
    if (::poll(&wanted, 1, 200) != 1)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    // The socket becomes writable when the attempt ends, whether it succeeded or failed, so
    // SO_ERROR has to tell which.
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// The address of the interface the system would send to the internet from; the connect of a UDP
// socket only chooses it, nothing is sent.
std::optional<std::string> lan_address() {
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket)
        return std::nullopt;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    ::inet_pton(AF_INET, "8.8.8.8", &target.sin_addr);
    if (::connect(socket.get(), reinterpret_cast<sockaddr const*>(&target), sizeof target) != 0)
        return std::nullopt;
    // The connect has given the socket a local address, which is the one wanted here.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return std::nullopt;
    return lan_address_of(ntohl(local.sin_addr.s_addr));
}

Json optional_port(std::optional<std::uint16_t> port) {
    return port ? Json(*port) : Json(nullptr);
}

// Only ever sets the flag, so that a later good read does not hide the damage. Saving a new
// configuration clears it.
void note_damage(GatewayState& state, GatewaySettings const& settings) {
    if (settings.mode_unreadable)
        state.settings_damaged.store(true);
}

GatewaySettings read_settings(AppEnv const& env, GatewayState& state) {
    GatewaySettings settings = read_gateway_settings(env);
    note_damage(state, settings);
    return settings;
}

// The stop and start themselves; the caller holds `state.lifecycle`. Answers the port given up.
std::optional<std::uint16_t> stop_running(AppEnv const& env, GatewayState& state) {
    std::optional<RunningGateway> running;
    {
        std::lock_guard const guard(state.lock);
        // Taken out under the lock but joined outside it, so that a status call need not wait for
        // the accept thread to end. From here on the status shows no running gateway.
        running = std::exchange(state.running, std::nullopt);
    }
    if (!running)
        return std::nullopt;
    // Must come before the join, which would otherwise wait for a loop that was not told to end.
    running->context->stop.store(true);
    if (running->accept_thread.joinable())
        running->accept_thread.join();
    std::uint16_t const port = running->port;
    (void)update_gateway_settings(env, [&](GatewaySettings& stored) {
        note_damage(state, stored);
        // The record may name another port than this one, since start_running leaves it alone
        // where something else answers; such an entry stays.
        if (stored.port == port)
            stored.port.reset();
    });
    return port;
}

Result<std::uint16_t> start_running(EnvState const& env, GatewayState& state, GatewaySettings const& settings,
                                    std::optional<std::uint16_t> port) {
    // Both refusals come before stop_running, so a gateway already running is not taken down by a
    // start that cannot succeed.
    if (state.closed)
        return Error("the application is closing");
    if (settings.token.empty())
        return Error("gateway token is not set");
    // The old gateway has to give up its port before the same one can be bound again. A failure
    // after this point leaves no gateway running.
    std::optional<std::uint16_t> const released = stop_running(*env, state);

    UniqueFd listener;
    if (port) {
        // A port asked for is used or the start fails; there is no fallback. Waiting makes sense
        // only for the port this call just released, so a port held by another program fails at
        // once.
        auto bound =
            released == port ? bind_released_port(settings.lan, *port) : bind_listener(settings.lan, *port);
        if (!bound)
            return Error("port " + std::to_string(*port) + " is not available: " + bound.error().text());
        listener = std::move(*bound);
    } else {
        // Without a port asked for, the last one is tried first, so that addresses clients already
        // hold keep working. If 5000 was kept but is taken, 4098 follows, and then a port the
        // system picks.
        std::optional<std::uint16_t> const kept = settings.last_port;
        Result<UniqueFd> bound = Error("no port kept");
        if (kept)
            bound = released == kept ? bind_released_port(settings.lan, *kept)
                                     : bind_listener(settings.lan, *kept);
        // Skipped when the kept port is the default, which has just failed. With no port kept, the
        // comparison holds and the default is tried.
        if (!bound && kept != default_port)
            bound = bind_listener(settings.lan, default_port);
        // Binding port 0 lets the system choose a free one.
        if (!bound)
            bound = bind_listener(settings.lan, 0);
        if (!bound)
            return bound.error().with_prefix("gateway bind failed: ");
        listener = std::move(*bound);
    }
    // The present flags are read first so that only O_NONBLOCK is added. Accepting then returns at
    // once when no connection waits.
    if (::fcntl(listener.get(), F_SETFL, ::fcntl(listener.get(), F_GETFL) | O_NONBLOCK) != 0)
        return last_os_error();
    std::uint16_t const actual = TRY(bound_port(listener.get()));

    // Shared by the accept thread and the running record, so it lives as long as either holds it.
    auto context = std::make_shared<GatewayContext>();
    context->env = env;
    context->auth = std::make_shared<GatewayAuth>(settings.token, settings.mode == "read-only");
    context->asset_resolver = state.asset_lookup;
    context->on_sessions_changed = state.sessions_changed;
    context->limits = state.limits;
    context->admission =
        std::make_unique<GatewayAdmission>(state.limits.max_strangers, state.limits.max_connections);
    RunningGateway running{context, actual, settings.lan, {}};
    try {
        // The thread takes over the listener. If it cannot be started, std::thread throws, and
        // state.running stays empty because it is filled only afterwards.
        running.accept_thread = std::thread(gateway_accept_loop, std::move(listener), context);
    } catch (std::system_error const& error) {
        return Error(error.what());
    }
    {
        std::lock_guard const guard(state.lock);
        state.running = std::move(running);
        // Set only when the port was chosen here and differs from the last one: with 5000 kept and
        // 4098 bound, it holds 5000. A port asked for by the caller counts as no move.
        state.moved_from =
            !port && settings.last_port && *settings.last_port != actual ? settings.last_port : std::nullopt;
    }

    // The record keeps naming a port where something answers, such as another copy's gateway.
    if (settings.port && *settings.port != actual && loopback_port_answers(*settings.port))
        return actual;
    (void)update_gateway_settings(*env, [&](GatewaySettings& stored) {
        note_damage(state, stored);
        stored.port = actual;
        // last_port remembers only ports chosen here, so one asked for does not replace it. After
        // a move the new port becomes the one tried first next time.
        if (!port)
            stored.last_port = actual;
    });
    return actual;
}

} // namespace

std::optional<std::string> lan_address_of(std::uint32_t address) {
    // A host whose route out is loopback, or that has no address yet, offers none another device
    // could reach.
    if ((address >> 24) == 127 || (address >> 24) == 0)
        return std::nullopt;
    // inet_ntop expects network byte order, so the value is turned back.
    in_addr const network{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &network, text, sizeof text) == nullptr)
        return std::nullopt;
    return std::string(text);
}

Result<std::uint16_t> start_gateway(EnvState const& env, GatewayState& state, GatewaySettings const& settings,
                                    std::optional<std::uint16_t> port) {
    std::lock_guard const serial(state.lifecycle);
    return start_running(env, state, settings, port);
}

void stop_gateway(AppEnv const& env, GatewayState& state) {
    std::lock_guard const serial(state.lifecycle);
    stop_running(env, state);
}

void close_gateway(AppEnv const& env, GatewayState& state) {
    std::lock_guard const serial(state.lifecycle);
    // Set while lifecycle is held, so a start still waiting for that lock finds it set and refuses
    // instead of bringing the gateway back.
    state.closed = true;
    stop_running(env, state);
}

void start_gateway_if_enabled(EnvState const& env, GatewayState& state) {
    GatewaySettings const settings = read_settings(*env, state);
    // The result is dropped: when the start fails, the status simply shows the gateway as not
    // running.
    if (settings.enabled && !settings.token.empty())
        (void)start_gateway(env, state, settings, settings.preferred_port);
}

Json gateway_status_core(AppEnv const& env, GatewayState& state) {
    GatewaySettings const settings = read_settings(env, state);
    std::optional<std::uint16_t> port;
    std::optional<std::uint16_t> moved_from;
    {
        // Port and moved_from are copied together, so that they describe the same gateway, and the
        // lock is free again before the address lookup.
        std::lock_guard const guard(state.lock);
        if (state.running) {
            port = state.running->port;
            moved_from = state.moved_from;
        }
    }
    Json status = Json::object();
    status["enabled"] = settings.enabled;
    status["lan"] = settings.lan;
    status["mode"] = settings.mode;
    status["running"] = port.has_value();
    status["port"] = optional_port(port);
    status["configuredPort"] = optional_port(settings.preferred_port);
    status["movedFrom"] = optional_port(moved_from);
    status["loopbackUrl"] = port ? Json("http://127.0.0.1:" + std::to_string(*port)) : Json(nullptr);
    // An address is offered only when the gateway runs, lan is on and the host has one that other
    // devices could reach; otherwise lanUrl is null.
    std::optional<std::string> address = port && settings.lan ? lan_address() : std::nullopt;
    status["lanUrl"] = address ? Json("http://" + *address + ":" + std::to_string(*port)) : Json(nullptr);
    status["token"] = settings.token;
    status["settingsDamaged"] = state.settings_damaged.load();
    return status;
}

Result<Json> set_gateway_config_core(EnvState const& env, GatewayState& state, bool enabled, bool lan,
                                     std::string_view mode, std::optional<std::uint16_t> port) {
    // Port 0 means no preference, the same as giving none.
    std::optional<std::uint16_t> const preferred = port && *port != 0 ? port : std::nullopt;
    // Checked before anything is stored, so an unknown mode changes neither the settings nor the
    // running gateway.
    std::string const chosen_mode = TRY(parse_gateway_mode(mode));
    std::lock_guard const serial(state.lifecycle);
    // Saved before the gateway is touched, so the new settings remain stored even if the start
    // below fails.
    GatewaySettings const settings = TRY(update_gateway_settings(*env, [&](GatewaySettings& stored) {
        stored.enabled = enabled;
        stored.lan = lan;
        stored.mode = chosen_mode;
        stored.mode_unreadable = false;
        stored.preferred_port = preferred;
        // Made only when none exists, so that switching the gateway off and on keeps the token
        // clients already have.
        if (enabled && stored.token.empty())
            stored.token = random_hex(24);
    }));
    state.settings_damaged.store(false);
    if (!enabled) {
        stop_running(*env, state);
        return gateway_status_core(*env, state);
    }
    bool restart = false;
    {
        std::lock_guard const guard(state.lock);
        // Another lan setting needs another bind address, and another preferred port a new
        // listener. Running on 4098, a preference of 5000 restarts, while no preference keeps
        // 4098.
        restart =
            !state.running || state.running->lan != lan || (preferred && *preferred != state.running->port);
        if (!restart) {
            // Token and mode are changed in place, which keeps the listener and its port.
            auto& auth = *state.running->context->auth;
            if (auth.token() != settings.token)
                auth.replace_token(settings.token);
            auth.set_read_only(settings.mode == "read-only");
        }
    }
    // Called after the guard has ended, since start_running takes state.lock itself. The decision
    // still holds, because lifecycle has been held since before it was made.
    if (restart)
        TRY(start_running(env, state, settings, preferred));
    return gateway_status_core(*env, state);
}

Result<Json> regenerate_gateway_token_core(AppEnv const& env, GatewayState& state) {
    std::lock_guard const serial(state.lifecycle);
    // Stored first: if saving fails, the function returns here and the running gateway keeps the
    // old token, in step with the settings.
    GatewaySettings const settings = TRY(update_gateway_settings(env, [&](GatewaySettings& stored) {
        note_damage(state, stored);
        stored.token = random_hex(24);
    }));
    {
        std::lock_guard const guard(state.lock);
        // When nothing runs, storing is enough, as the next start reads the token from its
        // settings.
        if (state.running)
            state.running->context->auth->replace_token(settings.token);
    }
    return gateway_status_core(env, state);
}

} // namespace tamsu
