#pragma once

#include "core/environment/app_env.h"
#include "core/support/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tamsu {

// Reads the agent server's error stream to its end, cutting it into lines at every CR or LF and
// into pieces of 64 KiB within an overlong line; the unfinished last line is passed on too.
// With `ended` (a descriptor that becomes readable when the server has ended), it stops once the
// server is gone and what it wrote has been read, though a process it left keeps the stream.
void pump_runtime_output(int stream, std::function<void(std::string_view)> const& on_line, int ended = -1);

// A server line as the log shows it: lossily decoded, terminal escape sequences removed,
// white space trimmed at both ends.
std::string clean_runtime_line(std::string_view bytes);

// Logs one line with "[opencode] " and keeps it among the last eight; blank lines are dropped.
void handle_runtime_line(AppEnv& env, std::string_view bytes);

// The failure text the output supports: from the newest line that begins with "error" in any
// letter case to the end, else the newest line; at most 500 characters and an ellipsis.
std::optional<std::string> runtime_error_excerpt(std::deque<std::string> const& lines);

// How long the monitor waits for a server that closed its error stream to end, before it kills it.
inline constexpr std::chrono::milliseconds server_end_limit{5000};

// The body of the thread that watches one launched server (`server`) until it ends or its error
// stream closes, then records its end in the slot unless a later launch owns the slot by then.
// The slot's lock is never held while it waits for the process.
void runtime_monitor(EnvState env, UniqueFd stream, std::uint64_t generation, pid_t server);

} // namespace tamsu
