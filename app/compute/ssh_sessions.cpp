/*
 * Keeps the table of ssh sign-ins: lists it for the page, sends the user's answer to a waiting ssh
 * process and closes sessions. Each function that touches the table takes its lock, which is not
 * recursive, so none may call another while holding it. Changes are announced by emitting the full
 * list after the lock is released.
 */
#include "app/compute/ssh_sessions.h"

#include "app/application.h"
#include "core/compute/ssh_hosts.h"
#include "core/support/files.h"

#include <cerrno>
#include <cstring>
#include <string.h>

namespace tamsu {

namespace {

Json optional_json(std::optional<std::string> const& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json list_ssh_sessions(SshState& state) {
    // Held while the views are built, so the list shows one consistent moment.
    std::lock_guard const guard(state.lock);
    Json views = Json::array();
    for (auto const& [host, session] : state.sessions) {
        Json view = Json::object();
        view["host"] = host;
        view["status"] = session.status;
        view["prompt"] = optional_json(session.prompt);
        view["notice"] = optional_json(session.notice);
        view["error"] = optional_json(session.error);
        views.push_back(std::move(view));
    }
    return views;
}

Result<void> ssh_connect(std::string_view host) {
    if (!is_valid_ssh_host(host))
        return Error("invalid host");
    // A valid host gets an error too, so the function has no successful outcome.
    return Error("connection sharing is not available on this platform");
}

Result<void> ssh_answer(Application& app, SshState& state, std::string const& host, std::string secret) {
    {
        // The inner block ends this guard before the emit below, where list_ssh_sessions takes the
        // same lock; holding it until then would deadlock.
        std::lock_guard const guard(state.lock);
        auto const found = state.sessions.find(host);
        // A session without an open input can't take an answer, so it is treated like an unknown
        // host. The secret is wiped on this way out as well.
        if (found == state.sessions.end() || found->second.input.get() < 0) {
            ::explicit_bzero(secret.data(), secret.size());
            return Error("no sign-in is in progress");
        }
        secret.push_back('\r');
        // The result is kept and checked only after the wipe, so a failed write clears the secret
        // too. On failure the prompt and status stay as they were.
        auto const written = write_all(found->second.input.get(), secret);
        ::explicit_bzero(secret.data(), secret.size());
        if (!written)
            return Error("could not send the answer to ssh: " + written.error().text());
        // A pipe has no buffer of ours to flush: what was written is on its way.
        found->second.prompt.reset();
        found->second.status = "connecting";
    }
    app.emit("ssh:state", list_ssh_sessions(state));
    return {};
}

void close_ssh_sessions(SshState& state, std::string const& host) {
    std::lock_guard const guard(state.lock);
    auto const found = state.sessions.find(host);
    if (found == state.sessions.end())
        return;
    // The process must be killed before the erase, which destroys the session and the handle
    // needed to reach it.
    if (found->second.process)
        found->second.process->kill_group();
    state.sessions.erase(found);
}

void ssh_disconnect(Application& app, SshState& state, std::string const& host) {
    close_ssh_sessions(state, host);
    app.emit("ssh:state", list_ssh_sessions(state));
}

std::vector<std::string> ssh_session_hosts(SshState& state) {
    std::lock_guard const guard(state.lock);
    // The names are copied out so that the lock is free again when the caller closes each host,
    // which locks anew.
    std::vector<std::string> hosts;
    for (auto const& entry : state.sessions)
        hosts.push_back(entry.first);
    return hosts;
}

} // namespace tamsu
