#pragma once

#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"
#include "tamsu/platform/process.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;

// An interactive ssh sign-in that waits for the user's password or one-time code.
struct SshSession {
    std::string status;
    std::optional<std::string> prompt;
    std::optional<std::string> notice;
    std::optional<std::string> error;
    // Where answers go: the ssh process's standard input.
    UniqueFd input;
    std::optional<platform::ChildProcess> process;
};

// The sign-in sessions by host, exactly as the front end named it. No path starts one on this
// platform (ssh connection sharing is not offered), so the table stays empty; answering and
// closing work on it all the same.
struct SshState {
    std::mutex lock;
    std::map<std::string, SshSession> sessions;
};

// The sessions' views, ordered by the bytes of their hosts; no input or process leaves here.
Json list_ssh_sessions(SshState& state);

// "invalid host", or that sharing is not available here: nothing is ever started.
Result<void> ssh_connect(std::string_view host);

// Writes the secret and a carriage return to the session's input, then marks the session
// "connecting"; the secret goes nowhere else. Emits "ssh:state" after a delivered answer.
Result<void> ssh_answer(Application& app, SshState& state, std::string const& host, std::string secret);

// Ends and forgets the session of `host`, if any; never fails and emits nothing.
void close_ssh_sessions(SshState& state, std::string const& host);

// `close_ssh_sessions`, then "ssh:state" with what is left.
void ssh_disconnect(Application& app, SshState& state, std::string const& host);

// The hosts of the table, for the stop sequence, which closes them one by one.
std::vector<std::string> ssh_session_hosts(SshState& state);

} // namespace tamsu
